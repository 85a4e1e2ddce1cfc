// What the text nodes and bidi-overrides of the FO tree need of the formatting context, in
// one place: the bidi manager, the state of the current line, the last text area, and the
// hand-over of text and inline areas. Without a formatting context each call answers
// "nothing there".
#pragma once

#include <cstdint>

#include "common/KvObject.h"
#include "common/KvName.h"
#include "formatter/FContext.h"
#include "fotree/WhiteSpaceHandling.h"

namespace DroText {
class DRBidiManager;
}

namespace DroEngine {

class Area;
class FObject;

// The context's current bidi manager; null without one.
DroText::DRBidiManager* contextBidiManager(const FObject* fo);
// Makes the manager the context's current one; false when the context cannot hold one.
bool setContextBidiManager(const FObject* fo, DroText::DRBidiManager* manager);

// What the white-space trimming of a text node needs to know of the current line.
LineStartState contextLineStartState(const FObject* fo);
// The last code point of the context's last text area when that area is the trailing
// content of the current line; U_SENTINEL otherwise.
UChar32 contextPrecedingChar(const FObject* fo);
// Whether the context formats content again (measuring or laying it out a second time).
bool contextIsReformatting(const FObject* fo);

// FContext::makeTextAreas with the text and no FO.
void contextMakeTextAreas(FObject* fo, const UnicodeString& text);
// Makes an area of the kind for the FO as the last child of the context's current area and
// opens it; null when there is no current area to hold it.
Area* contextBeginArea(FObject* fo, KvName areaKind);
// Closes the context's current area when the FO generated it.
void contextEndAreaOf(FObject* fo);
// Where the walk stood before the FO it is entering: taken before the tree around the FO
// changes, so that the walk can be run up to the FO again over the nodes inserted before it.
struct WalkMark {
    FObject* fo = nullptr;
    FOVisit visit = FOVisit::kEntering;
};
// An empty mark when the walk is not entering the FO.
WalkMark contextMarkWalk(FObject* fo);
// Puts the walk back to the mark and formats up to the FO again; nothing for an empty mark.
void contextRewalkTo(FObject* fo, WalkMark mark);

} // namespace DroEngine

// What the text nodes and bidi-overrides of the FO tree need of the formatting context, in
// one place: the bidi manager, the state of the current line, the last text area, and the
// hand-over of text and inline areas. Each call answers "nothing there" while the context
// does not hold the item yet.
#pragma once

#include <cstdint>

#include "common/KvObject.h"
#include "common/KvName.h"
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
// Puts the walk back to where it stood before the FO's subtree was changed and runs it up to
// the FO again, so that nodes inserted before it are formatted first.
void contextRewalkTo(FObject* fo);

} // namespace DroEngine

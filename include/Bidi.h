// Bidirectional text in the FO tree: the embedding levels of text nodes, resolved with the
// text library's bidi manager before any area exists, and the reshaping of the tree that puts
// every run of one level into its own chain of fo:bidi-override elements; the embedding that
// each fo:bidi-override opens while it is formatted; and the mirroring of the content of
// bidi-override areas on finished lines.
#pragma once

#include <cstdint>

#include "common/KvName.h"
#include "common/KvObject.h"

class KvNode;

namespace DroText {
class DRBidiManager;
}

namespace DroEngine {

class Area;
class FObject;
class FOBidiOverride;
class TextFO;

class Bidi {
public:
    Bidi() = delete;

    // Opens the element's embedding on the manager (the formatting context's when none is
    // given); a generated element only remembers the status position, its levels are resolved.
    static void enterBidiOverride(FOBidiOverride* fo, DroText::DRBidiManager* manager = nullptr);
    // Closes it again.
    static void leaveBidiOverride(FOBidiOverride* fo, DroText::DRBidiManager* manager = nullptr);

    // The nearest ancestor that starts a bidi context: an fo:bidi-override, a bidi paragraph
    // (not with flags & 3), a bidi isolate (not with flags & 2) or a marker-like FO; null
    // when a paragraph or isolate excluded by the flags, or a non-FO, comes first.
    static FObject* getAncestorFOBidiOverride(FObject* fo, int32_t flags);
    // "rtl", "ltr" or a direction value as written, from the nearest FO that says so.
    static KvName getExplicitDirection(FObject* fo, bool skipRootWritingMode);

    // An embedding-level reset for a paragraph (blocks, leaders) by the FO's direction code;
    // returns the level in force afterwards.
    static int32_t pushResetEmbedLevel(FObject* fo, DroText::DRBidiManager* manager = nullptr);
    static void popResetEmbedLevel(FObject* fo, DroText::DRBidiManager* manager = nullptr);
    // A fresh manager in the context for content formatted away from its place; returns the
    // manager that was current, for popResetEmbedLevel2.
    static KvPtr<DroText::DRBidiManager> pushResetEmbedLevel2(FObject* fo);
    static void popResetEmbedLevel2(FObject* fo, DroText::DRBidiManager* manager);

    // Resolves the levels of the text node and splits the tree at every level change;
    // returns whether the tree changed.
    static bool resolveBidi(DroText::DRBidiManager* manager, TextFO* text);
    // Continues an enclosing bidi-override inside the FO (a block within an override).
    static void succeedBidi(FObject* fo);
    // Mirrors the positions of the content of bidi-override areas of a line whose direction
    // runs against the writing mode; returns whether a position changed.
    static bool reorderBidi(Area* area);

private:
    static FObject* splitFOTree(FObject* stop, TextFO*& text, const UnicodeString& content, int32_t offset);
    static void moveToChild(KvNode* first, KvNode* newParent, KvNode* ref);
};

} // namespace DroEngine

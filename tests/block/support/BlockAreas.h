// Area trees built by hand for the block layout tests: flows, blocks and 12 pt lines, as block
// and line layout will make them.
#pragma once

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"

namespace DroEngine::test {

inline constexpr float kLineHeight = 12.0f;

class BlockAreas {
public:
    // An area of the kind appended to parent (kept alive by it), or kept by the builder when
    // parent is null.
    Area* add(Area* parent, KvNameEnum kind, FObject* fo = nullptr);
    // A block-progression (inline-progression for inline-level areas) extent and an offset.
    static Area* place(Area* area, float offset, float extent);
    // A 12 pt line with no inline content, placed at offset.
    Area* line(Area* parent, float offset) { return place(add(parent, KN_LineArea), offset, kLineHeight); }
    // An FO of a small FO tree, with a few specified values.
    FObject* fo(KvNameEnum element);
    static void specify(FObject* fo, KvNameEnum property, const KvValue& value);

    KvPtr<FOTree> foTree{new FOTree()};
    KvPtr<AreaTree> tree{new AreaTree()};

private:
    std::vector<KvPtr<KvRCObject>> m_kept;
};

// The places a cursor visits until it is empty, forwards or backwards.
struct Place {
    Area* area;
    AreaCursor::Position position;
    bool operator==(const Place&) const = default;
};
std::vector<Place> walkForward(AreaCursor cursor);
std::vector<Place> walkBackward(AreaCursor cursor);

void expectRange(const DRLengthRange& r, float length, float min, float opt, float max);

} // namespace DroEngine::test

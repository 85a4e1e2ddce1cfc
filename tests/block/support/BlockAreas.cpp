/*
 * Builds area and FO trees by hand for layout tests and turns cursor walks into plain lists that
 * can be compared whole. Areas come from one tree and FOs from the other. Whatever has no parent
 * to hold it goes into m_kept, so callers can work with plain pointers while the builder lives.
 */
#include "block/support/BlockAreas.h"

#include <gtest/gtest.h>

#include "fotree/FObject.h"

namespace DroEngine::test {

Area* BlockAreas::add(Area* parent, KvNameEnum kind, FObject* fo)
{
    // This local reference ends on return, so the parent or m_kept has to take its own first.
    KvPtr<Area> area = tree->createArea(KvName(kind), fo);
    if (parent)
        parent->appendChild(area.get());
    else
        m_kept.push_back(KvPtr<KvRCObject>(area.get()));
    return area.get();
}

Area* BlockAreas::place(Area* area, float offset, float extent)
{
    // An area that is not a NormalArea ignores the offset and gets the extent alone.
    if (NormalArea* normal = kvCast<NormalArea>(area))
        normal->setOffset(DRLengthRange(KvLength(offset)));
    if (area->isInline())
        area->setIPDimRange(DRLengthRange(KvLength(extent)));
    else
        area->setBPDimRange(DRLengthRange(KvLength(extent)));
    return area;
}

FObject* BlockAreas::fo(KvNameEnum element)
{
    // A failed creation is reported without stopping the test, and the caller then gets null.
    KvPtr<FObject> made = foTree->createFO(getFONamespaceUri(), KvName(element));
    EXPECT_TRUE(made) << "no FO class";
    m_kept.push_back(KvPtr<KvRCObject>(made.get()));
    return made.get();
}

void BlockAreas::specify(FObject* fo, KvNameEnum property, const KvValue& value)
{
    // Held until return, so the write happens under the FO's own lock.
    KvMutex lock(fo->getSpecifiedLock());
    fo->getSpecifiedValues()->setNamedItem(KvName(property), value);
}

std::vector<Place> walkForward(AreaCursor cursor)
{
    std::vector<Place> places;
    // Bounded, so that a walk that never ends fails instead of hanging.
    for (int i = 0; i < 100 && !cursor.isAreaCursorDone(); ++i, cursor.next())
        places.push_back({cursor.getArea(), cursor.getPosition()});
    return places;
}

std::vector<Place> walkBackward(AreaCursor cursor)
{
    std::vector<Place> places;
    // Stops after 100 places, as walkForward does.
    for (int i = 0; i < 100 && !cursor.isAreaCursorDone(); ++i, cursor.previous())
        places.push_back({cursor.getArea(), cursor.getPosition()});
    return places;
}

void expectRange(const DRLengthRange& r, float length, float min, float opt, float max)
{
    EXPECT_FLOAT_EQ(r.getLength(), length);
    EXPECT_FLOAT_EQ(r.getMinimum(), min);
    EXPECT_FLOAT_EQ(r.getOptimum(), opt);
    EXPECT_FLOAT_EQ(r.getMaximum(), max);
}

} // namespace DroEngine::test

/*
 * Checks the order in which a matrix product applies its factors, and the two ways of reading a
 * rectangle: as edges or as a corner with extents.
 */
#include <gtest/gtest.h>

#include "common/KvGeometry.h"

namespace {

TEST(KvTransMatrix, ProductAppliesTheLeftMatrixFirst)
{
    // (1, 0) is shifted to (11, 0), then turned to (0, 11).
    const KvTransMatrix shiftThenTurn = KvTransMatrix::translation(10, 0) * KvTransMatrix::rotation(90);
    const KvPointT<float> p = shiftThenTurn.apply(1, 0);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 11.0f);

    // Here (1, 0) turns to (0, 1) first and is then shifted to (10, 1).
    const KvTransMatrix turnThenShift = KvTransMatrix::rotation(90) * KvTransMatrix::translation(10, 0);
    const KvPointT<float> q = turnThenShift.apply(1, 0);
    EXPECT_FLOAT_EQ(q.x, 10.0f);
    EXPECT_FLOAT_EQ(q.y, 1.0f);

    // Quarter turns are exact, so rotated boxes keep exact edges.
    const KvTransMatrix half = KvTransMatrix::rotation(180);
    EXPECT_EQ(half, KvTransMatrix(-1, 0, 0, -1, 0, 0));
    EXPECT_TRUE((KvTransMatrix::scaling(2, 4) * KvTransMatrix::scaling(0.5f, 0.25f)).isIdentity());
}

TEST(KvRectT, EdgesAndExtents)
{
    const KvRectT<KvLength> edges(1, 2, 11, 22);
    EXPECT_FLOAT_EQ(edges.getWidth(), 10.0f);
    EXPECT_FLOAT_EQ(edges.getHeight(), 20.0f);
    // w() returns the third value as given, sign included, whereas getWidth() above subtracts: 11
    // - 1 = 10.
    const KvRectT<KvLength> page(5, 5, -3, 4); // corner and signed extents
    EXPECT_FLOAT_EQ(page.w(), -3.0f);
    EXPECT_TRUE(KvRectT<KvLength>().left.isZero());
}

} // namespace

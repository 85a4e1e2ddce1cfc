// Sizes and places the areas of a page from its master: the page viewport, the page reference
// area, each region's viewport and reference area, and the first column of the region-body.
// Positions are distances of an area's content rectangle from its parent's; a dimension left
// at auto follows the parent reference area.
#pragma once

#include "Area.h"

namespace DroEngine {

class FObject;
class FOPageSequence;

class PageGeometry {
public:
    // master is the page's simple-page-master; the page's writing mode must already be set.
    PageGeometry(FObject* master, bool verticalPage) : m_master(master), m_vertical(verticalPage) {}

    void placePageViewport(Area* page) const;
    // Also keeps the page reference area's extents (exchanged when the master is rotated)
    // for the region-body.
    void placePageReferenceArea(Area* pageReference);
    // The reference orientation of a region reference area: the region's own when the page
    // sequence takes it from the region, else the sequence's.
    static int32_t regionOrientation(FOPageSequence* sequence, FObject* region);
    // rv and rra are begun (their border and padding are known); pageReference holds them.
    void placeRegion(Area* pageReference, Area* rv, Area* rra, FObject* region, int32_t rro) const;
    // The main area, the first column (or a carried-over column or span) and its flow area;
    // true when the column's width changed.
    static bool placeFirstColumn(Area* main, Area* column, Area* flowArea, FObject* region);

    // 0, 90, 180 or 270 from a reference-orientation value.
    static int32_t orientationOf(const KvValue& value);
    static bool isPerpendicular(int32_t orientation) noexcept { return orientation == 90 || orientation == 270; }

private:
    // (X, Y) along the page's horizontal and vertical axes before any rotation.
    void putPair(Area* area, KvLength x, KvLength y) const;
    KvLength masterLength(KvNameEnum property) const;

    FObject* m_master;
    bool m_vertical;
    KvLength m_xp{0.0f};
    KvLength m_yp{0.0f};
};

} // namespace DroEngine

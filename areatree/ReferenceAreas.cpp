#include "areatree/ReferenceAreas.h"

#include "fotree/FObject.h"

namespace DroEngine {

KvLength AbsoluteReferenceArea::getPosition(DRSide side) const
{
    const int32_t index = side.getIndex(getWritingMode());
    return index >= 0 ? m_positions[index] : KvLength(0.0f);
}

void AbsoluteReferenceArea::setPosition(DRSide side, KvLength value)
{
    const int32_t index = side.getIndex(getWritingMode());
    if (index >= 0)
        m_positions[index] = value;
}

// Walks back over unnumbered pages instead of recursing, so that a long tree read from a file
// without stored numbers does not go deep.
template <class Get>
static int32_t countOn(const Area* area, Get stored)
{
    int32_t steps = 0;
    for (;;) {
        const PageViewportArea* page = kvCast<PageViewportArea>(area);
        if (!page)
            return (stored(nullptr, area)) + steps;
        if (const int32_t n = stored(page, area); n != 0)
            return n + steps;
        const Area* previous = area->getPreviousSiblingArea();
        if (!previous)
            return 1 + steps;
        area = previous;
        ++steps;
    }
}

int32_t PageViewportArea::getPageNumber() const
{
    return countOn(this, [](const PageViewportArea* page, const Area* area) {
        return page ? page->m_pageNumber : area->getPageNumber();
    });
}

int32_t PageViewportArea::getAbsPageNumber() const
{
    return countOn(this, [](const PageViewportArea* page, const Area* area) {
        return page ? page->m_absPageNumber : area->getAbsPageNumber();
    });
}

UnicodeString PageViewportArea::getFormat() const
{
    return getTrait(FPName(KN_format)).getStringValue();
}

PageViewportArea::PageViewportArea(KvDocument* owner, FObject* generatedBy) : AbsoluteViewportArea(owner, generatedBy)
{
    setAllPositions(KvLength(0.0f));
}

PageViewportArea::~PageViewportArea() = default;

void PageViewportArea::setFOPageMaster(FObject* pageMaster)
{
    m_pageMaster = pageMaster;
}

Area* TableArea::getTableViewportArea() const
{
    Area* parent = getParentArea();
    return (parent && parent->getAreaName() == KN_TableViewportArea) ? parent : nullptr;
}

bool TableColumnArea::isBorderSeparate() const
{
    const Area* parent = getParentArea();
    return parent && parent->getAreaName() == KN_TableArea && parent->isBorderSeparate();
}

bool TableRowGroupArea::isBorderSeparate() const
{
    const Area* parent = getParentArea();
    return parent && parent->getAreaName() == KN_TableArea && parent->isBorderSeparate();
}

} // namespace DroEngine

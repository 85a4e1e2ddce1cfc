// Flow reference areas: stacking finished children into the running content amount, and
// finishing, which resolves the trailing spaces and sizes an automatic dimension from the
// amount.
#include "areatree/ReferenceAreas.h"

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "block/AreaCursor.h"
#include "block/SpaceResolution.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// An automatic dimension stacks as zero.
DRLengthRange zeroDefault(DRLengthRange r) noexcept
{
    // A range whose length is set passes through whole, even if its minimum or maximum is still
    // unset.
    if (!r.getLength().isNaN())
        return r;
    r.normalizeZeroDefault();
    // Without this an unset maximum could enter the running content amount.
    if (r.getMaximum().isNaN())
        r.setMaximum(r.getOptimum());
    return r;
}

// Fills each component on its own: unset, 10, unset, 10 becomes 0, 10, 0, 10. Unlike in
// zeroDefault, an unset maximum becomes zero and not the optimum.
DRLengthRange zeroForUnset(const DRLengthRange& r) noexcept
{
    auto z = [](KvLength v) { return v.isNaN() ? KvLength(0.0f) : v; };
    return DRLengthRange(z(r.getMinimum()), z(r.getOptimum()), z(r.getMaximum()), z(r.getLength()));
}

// The wanted range clamps the content's: its minimum and maximum win where they are tighter,
// and the length follows the optimum.
DRLengthRange clampTo(DRLengthRange v, const DRLengthRange& wanted) noexcept
{
    const KvLength min = wanted.getMinimum(), max = wanted.getMaximum();
    // An unset bound leaves the content alone. Content of 5/5/5 with a wanted minimum of 8 stands
    // at 8/8/5 after this step; the maximum is put right at the end.
    if (!min.isNaN() && min > v.getMinimum()) {
        v.setMinimum(min);
        if (min > v.getOptimum())
            v.setOptimum(min);
    }
    // Lowering the maximum alone could leave the other two above it: 12/12/12 against a wanted
    // maximum of 9 becomes 9/9/9.
    if (!max.isNaN() && max < v.getMaximum()) {
        v.setMaximum(max);
        if (v.getOptimum() > max)
            v.setOptimum(max);
        if (v.getMinimum() > max)
            v.setMinimum(max);
    }
    v.setToOptimum();
    // A maximum the wanted minimum passed follows the optimum up.
    v.normalize();
    return v;
}

// Null gives false, and the name is read only after isArea has shown that the cast holds.
bool isRevisionBar(const KvNode* node)
{
    return node && node->isArea() && static_cast<const Area*>(static_cast<const KvElement*>(node))->getAreaName() == KN_RevisionbarArea;
}

} // namespace

// Made at the first request and owned by this area, so the pointer must not be deleted or kept
// longer than the area.
LineNumberChain* FlowReferenceArea::makeLineNumberChain()
{
    if (!m_lineNumberChain)
        m_lineNumberChain = std::make_unique<LineNumberChain>();
    return m_lineNumberChain.get();
}

void FlowReferenceArea::begin()
{
    m_contentAlignOffset = KvLength(0.0f);
    AbsoluteReferenceArea::begin();
}

// The order matters: trailing spaces are settled before sizeFromContent reads the content amount,
// and content is aligned once the size stands.
void FlowReferenceArea::finish()
{
    refinishDeferredRows();
    const Area* parent = getParentArea();
    // Old bars go before new ones are placed, so that finishing and refinishing, which share this
    // step, do not pile up a second set.
    if (parent && parent->getAreaName() == KN_ColumnReferenceArea && !kvCast<NormalFlowReferenceArea>(this)) {
        removeRevisionBars();
        placeRevisionBars();
    }
    AreaCursor end;
    resolveSpaces(end.initBlock(this, AreaCursor::Position::AfterEdge), SpaceRun::Trailing);
    if (getGeneratedBy())
        sizeFromContent();
    if (kvCast<TableCellArea>(this))
        adjustSideFloatIntrusion();
    else
        alignContent();
    AbsoluteReferenceArea::finish();
    remakeLineNumberAreas();
}

// The caller must have checked that a generating FO exists, as finish does. Areas other than
// containers, captions and side floats keep the dimension they have.
void FlowReferenceArea::sizeFromContent()
{
    FObject* fo = getGeneratedBy();
    const KvNameEnum foName = fo->getFOName();
    const bool blockContainer = foName == KN_block_container;
    const bool caption = foName == KN_table_caption;
    const bool sideFloat = kvCast<SideFloatArea>(this) != nullptr;
    if (!blockContainer && !caption && foName != KN_inline_container && !sideFloat)
        return;
    Area* parent = getParentArea();
    const bool absoluteContainer = blockContainer && parent && parent->isAbsolute();
    const Area* around = getContainingReferenceArea();
    // A viewport is stepped over, so that the side float test below looks at the area around it.
    if (around && around->isViewportArea())
        around = around->getContainingReferenceArea();
    const bool enclosed = (blockContainer || caption) && !kvCast<SideFloatArea>(around);
    const bool turned = isBpIpSwapped();

    const FPName bpd(KN_block_progression_dimension);
    // Under a viewport the FO's own range limits the content. Elsewhere the stored range only
    // helps decide whether to size at all.
    const bool clamp = parent && parent->isViewportArea() && foIsApplicable(fo, bpd);
    const DRLengthRange wanted = clamp ? DRLengthRange(readFOProperty(fo, bpd, this)) : getBPDimRange();
    bool sized;
    // A dimension not given follows the content, except for an all-auto range on a turned enclosed
    // area or an upright absolute container. A given one does so only when its range leaves play,
    // say 10 to 50.
    if (!hasNodeFlag(kBPDimensionGiven))
        sized = !(wanted.isAllAuto() && ((turned && enclosed) || (!turned && absoluteContainer)));
    else
        sized = !wanted.isFixed() && !wanted.isAllAuto();
    if (sized) {
        // Inside a block viewport the whole range of the content stays; elsewhere its length.
        DRLengthRange v = kvCast<BlockViewportArea>(parent) ? m_contentAmount : DRLengthRange(m_contentAmount.getLength());
        setBPDimRange(clamp ? clampTo(v, wanted) : v);
    }
    // Left as they are: turned containers with an absolute parent, and upright enclosed areas.
    if (!hasNodeFlag(kIPDimensionGiven) && ((turned && !absoluteContainer) || (!turned && !enclosed)))
        shrinkToContentWidth(KvLength::autoLength());
}

// Repeats the rows, bars and line numbers of finish but neither resolves spaces nor sizes again;
// alignment waits until the area is finished.
void FlowReferenceArea::refinish()
{
    refinishDeferredRows();
    const Area* parent = getParentArea();
    if (parent && parent->getAreaName() == KN_ColumnReferenceArea && !kvCast<NormalFlowReferenceArea>(this)) {
        removeRevisionBars();
        placeRevisionBars();
    }
    if (isFinished())
        alignContent();
    Area::refinish();
    remakeLineNumberAreas();
}

// The line number chain is not copied here; makeLineNumberChain gives the copy its own on demand.
KvPtr<Area> FlowReferenceArea::clone(bool deep) const
{
    KvPtr<Area> copy = AbsoluteReferenceArea::clone(deep);
    if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(copy.get())) {
        flow->m_contentAlignOffset = m_contentAlignOffset;
        flow->m_contentAmount = m_contentAmount;
        flow->m_contentBreakType = m_contentBreakType;
        flow->m_hasSideFloats = m_hasSideFloats;
    }
    return copy;
}

void FlowReferenceArea::stackFinishedChild(Area* child)
{
    NormalArea* normal = kvCast<NormalArea>(child);
    if (!normal)
        return;
    if (!child->isSimpleNormalArea() || child->hasNodeFlag(kBPDimensionGiven)) {
        const DRLengthRange extent = zeroDefault(child->storedBPDimRange());
        child->setBPDimRange(extent);
        // Assigned, not added: a child at offset 100 with extent 20 puts the amount at 120,
        // whatever was stacked while the child was filled.
        m_contentAmount = normal->getOffset() + extent;
    } else {
        // A plain block's own content was stacked into this area: it ends where that did.
        child->setBPDimRange(m_contentAmount - normal->getOffset());
    }
    // Must come before the space after is read below, since a space found suppressed adds nothing.
    AreaCursor after;
    resolveSpaces(after.initBlock(child, AreaCursor::Position::AfterEdge), SpaceRun::Leading);
    m_contentAmount += DRLengthRange(child->getBorderPlusPadding(DRSide::AFTER));
    const DRSpace space = child->getSpace(DRSide::AFTER);
    if (!space.isSuppressed())
        m_contentAmount += space.getLengthRange();
}

void FlowReferenceArea::addToContentAmount(const Area* child)
{
    if (child)
        m_contentAmount += zeroForUnset(child->storedBPDimRange());
}

void FlowReferenceArea::removeRevisionBars()
{
    if (!hasRevisionBar())
        return;
    KvNode* parent = getParentNode();
    // Bars are looked for among this area's children, or else among the siblings that follow it,
    // and are removed from whichever node holds them.
    const bool own = kvCast<FootnoteReferenceArea>(this) || getColumnCount() == 0 || !parent;
    KvNode* holder = own ? static_cast<KvNode*>(this) : parent;
    for (KvNode* n = own ? getFirstChild() : getNextSibling(); n;) {
        // Fetched before the removal, which takes n out of the sibling list.
        KvNode* following = n->getNextSibling();
        if (isRevisionBar(n))
            holder->removeChild(n);
        n = following;
    }
}

} // namespace DroEngine

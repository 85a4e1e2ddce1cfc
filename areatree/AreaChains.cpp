// Continued chains: copies of areas, the continuation a break makes (splitArea) and its undoing
// (unsplitArea), and the relinking of chains inside a copied subtree.
#include "Area.h"

#include <limits>
#include <memory>
#include <vector>

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

Area* asArea(KvNode* node) noexcept
{
    return (node && node->isArea()) ? static_cast<Area*>(static_cast<KvElement*>(node)) : nullptr;
}

// Assignment of spaces carries a defaulted stretch over; a copy must be exact.
void copySpace(DRSpace& to, const DRSpace& from) noexcept
{
    std::destroy_at(&to);
    std::construct_at(&to, from);
}

// Visits the subtree in document order, a parent before its children. Children are pushed in
// reverse so that the first one is popped first, and the explicit stack keeps deep trees off the
// call stack. A node that is not an area is skipped with everything below it.
template <class F>
void forEachAreaInSubtree(const Area* root, F&& f)
{
    std::vector<const Area*> stack{root};
    while (!stack.empty()) {
        const Area* a = stack.back();
        stack.pop_back();
        f(a);
        std::vector<const Area*> children;
        for (KvNode* n = a->getFirstChild(); n; n = n->getNextSibling())
            if (const Area* child = asArea(n))
                children.push_back(child);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
}

} // namespace

KvPtr<Area> Area::clone(bool deep) const
{
    // The call has to name KvElement: an unqualified cloneNode would come back through
    // Area::cloneNode into clone and never end.
    KvPtr<Area> copy(kvCast<Area>(KvElement::cloneNode(deep).get()));
    if (!copy)
        return copy;
    copy->m_generatedBy = m_generatedBy;
    copy->m_flag2 = m_flag2 | kFlag2Clone;
    copy->m_flag3 = m_flag3;
    copy->m_bpDimRange = m_bpDimRange;
    copy->m_ipDimRange = m_ipDimRange;
    copy->m_selected = m_selected;
    copy->DRBackground::setGraphicImage(DRBackground::getGraphicImage());
    // The original remembers its latest copy through a plain pointer that owns nothing.
    // linkClonedContinued uses it to get from originals to copies, so it must run before the same
    // areas are cloned again.
    const_cast<Area*>(this)->m_clonedArea = copy.get();
    return copy;
}

KvPtr<KvNode> Area::cloneNode(bool deep) const
{
    return KvPtr<KvNode>(clone(deep).get());
}

KvPtr<Area> NormalArea::clone(bool deep) const
{
    // The overrides of clone share one pattern: the base builds the copy, then the class adds its
    // own fields. A field added to a class has to be added to its clone as well, or copies keep
    // the default value.
    KvPtr<Area> copy = Area::clone(deep);
    if (NormalArea* normal = kvCast<NormalArea>(copy.get())) {
        normal->m_offset = m_offset;
        copySpace(normal->m_spaceBefore, m_spaceBefore);
        copySpace(normal->m_spaceAfter, m_spaceAfter);
    }
    return copy;
}

void NormalArea::setSpaces(const DRSpace& before, const DRSpace& after) noexcept
{
    copySpace(m_spaceBefore, before);
    copySpace(m_spaceAfter, after);
}

void NormalArea::setLoadedSpaces(KvLength before, KvLength after) noexcept
{
    // A NaN or zero length leaves the space that is already there untouched instead of overwriting
    // it.
    if (!before.isNaN() && !before.isZero())
        copySpace(m_spaceBefore, DRSpace(before, 1));
    if (!after.isNaN() && !after.isZero())
        copySpace(m_spaceAfter, DRSpace(after, 1));
}

KvPtr<Area> BlockArea::clone(bool deep) const
{
    KvPtr<Area> copy = NormalArea::clone(deep);
    if (BlockArea* block = kvCast<BlockArea>(copy.get())) {
        block->m_startIndent = m_startIndent;
        block->m_endIndent = m_endIndent;
        block->m_intrusionAdjustment[0] = m_intrusionAdjustment[0];
        block->m_intrusionAdjustment[1] = m_intrusionAdjustment[1];
        block->m_extraBeforeOffset = m_extraBeforeOffset;
        block->m_blockValue = m_blockValue;
        block->m_blockFlag = m_blockFlag;
        block->m_edgesSuppressed = m_edgesSuppressed;
    }
    return copy;
}

KvPtr<Area> AbsoluteReferenceArea::clone(bool deep) const
{
    KvPtr<Area> copy = Area::clone(deep);
    if (AbsoluteReferenceArea* reference = kvCast<AbsoluteReferenceArea>(copy.get())) {
        for (int i = 0; i < 4; ++i)
            reference->m_positions[i] = m_positions[i];
        reference->m_referenceOrientation = m_referenceOrientation;
    }
    return copy;
}

KvPtr<Area> GraphicArea::clone(bool deep) const
{
    KvPtr<Area> copy = AbsoluteReferenceArea::clone(deep);
    if (GraphicArea* graphic = kvCast<GraphicArea>(copy.get()))
        graphic->m_graphicImage = m_graphicImage;
    return copy;
}

KvPtr<Area> SideFloatArea::clone(bool deep) const
{
    KvPtr<Area> copy = FlowReferenceArea::clone(deep);
    if (SideFloatArea* side = kvCast<SideFloatArea>(copy.get())) {
        side->m_intrusionAdjustment[0] = m_intrusionAdjustment[0];
        side->m_intrusionAdjustment[1] = m_intrusionAdjustment[1];
        side->m_anchor = m_anchor;
    }
    return copy;
}

KvPtr<Area> TableCellArea::clone(bool deep) const
{
    KvPtr<Area> copy = FlowReferenceArea::clone(deep);
    if (TableCellArea* cell = kvCast<TableCellArea>(copy.get()))
        cell->m_cellBorders = m_cellBorders;
    return copy;
}

// A link that leaves the subtree is cut: the copy becomes the first (or last) of its chain.
void Area::linkClonedContinued() const
{
    // Needs the m_clonedArea pointers that cloning leaves on the originals; an area without a copy
    // is skipped. If the second part of a block lies in the subtree and the first part does not,
    // the copy of the second gets no previous part.
    forEachAreaInSubtree(this, [this](const Area* x) {
        Area* c = x->m_clonedArea;
        if (!c)
            return;
        if (x->hasNodeFlag(kNotFirst) && x->m_previousContinued) {
            const Area* p = x->m_previousContinued;
            c->setPreviousContinued(p->isDescendantOrSelfOf(this) ? p->m_clonedArea : nullptr);
        }
        if (x->hasNodeFlag(kNotLast) && x->m_nextContinued) {
            const Area* n = x->m_nextContinued;
            c->setNextContinued(n->isDescendantOrSelfOf(this) ? n->m_clonedArea : nullptr);
        }
    });
}

// Cuts this area before the given descendant and returns the continuation, working upwards one
// level per call. With a block of lines L1, L2, L3 cut at L2, the block keeps L1 and a copy placed
// after it receives L2 and L3. A null position gives an empty continuation; a position that is
// this area or lies outside it gives null.
KvPtr<Area> Area::splitArea(Area* at)
{
    if (at == this)
        return KvPtr<Area>();
    if (at && !at->isDescendantOf(this))
        return KvPtr<Area>();
    Area* p = at ? asArea(at->getParentNode()) : this;
    if (!p)
        return KvPtr<Area>();
    // Cutting before the first child would leave an empty part behind, so the cut moves up to just
    // before the parent. This area itself is excepted, since the cut may not climb past it.
    if (at && p != this && at == p->getFirstChildArea())
        return splitArea(p);
    Area* g = p->getParentArea();
    if (!g)
        return KvPtr<Area>();

    // A shallow copy is enough, because the children after the cut are moved into it and not
    // duplicated.
    KvPtr<Area> c = p->clone(false);
    if (!c)
        return c;
    // Chain flags written out earlier belong to the first part, not to its copy.
    c->removeTraitAttribute(FPName(KN_is_first));
    c->removeTraitAttribute(FPName(KN_is_last));
    c->setNodeFlag(kIntrusionAdjusted, false);
    if (getAreaName() != KN_BlockViewportArea) {
        if (BlockArea* block = kvCast<BlockArea>(c.get())) {
            // The adjustments copied from the first part were made for its position. NaN and the
            // cleared flags leave the new part without any.
            block->setIntrusionAdjustments(std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::quiet_NaN());
            c->setNodeFlag(kIntrusionFixed, false);
        }
    }

    if (TableCellArea* cell = kvCast<TableCellArea>(p); cell && (p->hasNodeFlag(kBorder) || p->hasNodeFlag(kPadding)))
        cell->takeEdgesAtCut(kvCast<TableCellArea>(c.get()));

    KvNode* next = p->getNextSibling();
    g->insertBefore(c.get(), (next && next->isArea()) ? next : nullptr);

    // The moved run ends at the first node that is not an area.
    for (KvNode* n = at; n && n->isArea();) {
        // The sibling has to be read before appendChild, which takes the node out of its old place
        // and changes its links.
        KvNode* following = n->getNextSibling();
        c->appendChild(n);
        n = following;
    }
    c->setOverflowed(false);

    // An ordinary insertion into a doubly linked list: a chain P, Q becomes P, C, Q. The old next
    // part must be read first, because p's link to it is overwritten below.
    Area* oldNext = p->m_nextContinued;
    c->setPreviousContinued(p);
    c->setNextContinued(oldNext);
    p->setNextContinued(c.get());
    if (oldNext)
        oldNext->setPreviousContinued(c.get());

    // A citation of the first page keeps the first part; one of the last page follows the new part.
    if (p->hasNodeFlag(kIdRegistered))
        moveLastIdMapEntry(getFContext(), p->getID(), p, c.get());
    // Each part of a paginated background shows its own page of the image.
    if (c->hasNodeFlag(kBackground) && c->isBackgroundRepeatPaginate())
        c->initGraphicImage();

    // Side floats stay in the flow area where they were placed.
    if (c->isFlowReferenceArea()) {
        // The floats are collected first, since moving one during the sibling walk would lead the
        // walk into the other parent.
        std::vector<Area*> floats;
        for (KvNode* n = c->getFirstChild(); n; n = n->getNextSibling())
            if (Area* a = asArea(n); a && a->getAreaName() == KN_SideFloatArea)
                floats.push_back(a);
        for (Area* f : floats)
            p->appendChild(f);
    }

    if (p == this)
        return c;
    // The new part is now the point to cut at one level up. It always has p before it there, so
    // the shortcut for first children does not apply to it.
    return splitArea(c.get());
}

void Area::unsplitArea()
{
    if (isLast() || !m_nextContinued)
        return;
    // Parts are folded from the end: with P1, P2, P3 the children of P3 go to P2 and then those of
    // P2 to P1. Called on P2, only P3 is taken back.
    Area* last = getLastContinued();
    while (last != this) {
        Area* q = last->m_previousContinued;
        if (!q)
            break;
        // Keeps the part alive after removeChild, because its chain fields are still written
        // afterwards.
        KvPtr<Area> hold(last);
        for (Area* m = last->getFirstChildArea(); m; m = last->getFirstChildArea()) {
            if (last->getFirstChild() != m)
                break;
            q->appendChild(m);
            // A child cut by the same break now stands directly behind its own first part, so that
            // pair is joined in the same way, down through the levels. Line areas are left as
            // separate lines.
            Area* previous = m->m_previousContinued;
            if (previous && m->hasNodeFlag(kNotFirst) && previous == m->getPreviousSibling() && !m->isLineArea())
                previous->unsplitArea();
        }
        if (TableCellArea* cell = kvCast<TableCellArea>(q))
            cell->rejoinEdgesOf(kvCast<TableCellArea>(last));
        // The id must not go on naming a part that leaves the tree.
        if (last->hasNodeFlag(kIdRegistered))
            moveIdMapEntry(getFContext(), last->getID(), last, q);
        if (KvNode* parent = last->getParentNode())
            parent->removeChild(last);
        last->m_previousContinued = nullptr;
        last->setNodeFlag(kNotFirst, false);
        // q becomes the end of the chain and is the next part to be folded, unless it is this
        // area.
        q->setNextContinued(nullptr);
        last = q;
    }
}

} // namespace DroEngine

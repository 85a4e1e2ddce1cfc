// fo:footnote and fo:footnote-body: the citation stays in the line, the body is laid out once
// in a footnote area at the foot of the page or column (or beside the text as a side note),
// in a nested context.
#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/AreaHooks.h"
#include "fotree/FOInlines.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

namespace {

bool isSideNotePlacement(KvName placement)
{
    return placement == KN_start || placement == KN_end || placement == KN_inside || placement == KN_outside;
}

// The footnote's value, or the region's where the footnote has the initial keyword.
KvName optionOf(FObject* footnote, KvNameEnum property, KvNameEnum initial)
{
    if (!footnote)
        return KvName(initial);
    const FPName name(property);
    KvName value = footnote->getPropertyValue(name).getNameValue();
    if (value.isNull())
        value = KvName(initial);
    if (value != initial)
        return value;
    FContext* ctx = footnote->getFContext();
    FObject* region = ctx ? ctx->pages.currentRegion : nullptr;
    if (!region)
        return value;
    const KvName regional = region->getPropertyValue(name).getNameValue();
    return regional.isNull() ? value : regional;
}

FObject* footnoteOfArea(const Area* area)
{
    const FObject* fo = area ? area->getGeneratedBy() : nullptr;
    return fo ? kvCast<FOFootnote>(fo->getParentFO()) : nullptr;
}

// The nearest block container, itself included, placed absolutely or fixed; the reason names
// the property and its keyword.
KvNode* findAbsoluteContainer(KvNode* node, UnicodeString& reason)
{
    for (KvNode* n = node; n; n = n->getParentNode()) {
        auto* fo = kvCast<FObject>(n);
        if (!fo || fo->getFOName() != KN_block_container)
            continue;
        const KvName position = fo->getAttributeValue(FPName(KN_absolute_position)).getNameValue();
        if (position != KN_absolute && position != KN_fixed)
            continue;
        reason = UnicodeString(u"absolute-position=\"").append(position.toString()).append(u'"');
        return n;
    }
    return nullptr;
}

// The area that made the citation: the last child of the current area.
Area* citationOf(const FContext* ctx)
{
    const Area* current = ctx ? ctx->getCurrentArea() : nullptr;
    return current ? current->getLastChildArea() : nullptr;
}

Area* childOfKind(const Area* parent, KvNameEnum kind)
{
    for (Area* c = parent ? parent->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (c->getAreaName() == kind)
            return c;
    }
    return nullptr;
}

// A footnote area of this body already placed (the walk passes the footnote again): it is
// linked to the new citation. True when one was found.
bool relinkPlacedFootnote(const FObject* body, Area* scan, Area* citation)
{
    for (Area* fra = scan; fra; fra = fra->getNextContinued()) {
        for (Area* c = fra->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
            auto* note = kvCast<FootnoteArea>(c);
            if (!note || note->getGeneratedBy() != body || !note->getAnchor())
                continue;
            Area* old = note->getAnchor();
            if (old->getParentNode() && old->getLastContinued() != citation)
                continue;
            note->setAnchor(citation);
            return true;
        }
    }
    return false;
}

bool liesInHeaderOrFooterOf(const FObject* fo, const FObject* table)
{
    for (const FObject* f = fo; f && f != table; f = f->getParentFO()) {
        if (f->getFOName() == KN_table_header || f->getFOName() == KN_table_footer)
            return true;
    }
    return false;
}

// Footnotes of a repeated table header or footer come before the footnotes deferred from
// earlier pages.
void placeRepeatedCopy(FootnoteArea* note, FObject* body, int32_t cutPage)
{
    note->setFlag2(FootnoteArea::kFlag2RepeatedCopy | FootnoteArea::kFlag2RepeatedCopyMark, true);
    const FObject* table = body->getAncestorFO(KvName(KN_table));
    const int32_t page = note->getParentArea() ? note->getParentArea()->getPageNumber() : 0;
    // Filed on the page being cut, the copy moves on to its row's page: last, so that it
    // takes no note along.
    if (page != 0 && page == cutPage)
        return;
    Area* earliest = nullptr;
    for (Area* p = note->getPreviousSiblingArea(); p; p = p->getPreviousSiblingArea()) {
        auto* before = kvCast<FootnoteArea>(p);
        if (!before || !before->isDeferred() || before->isRepeatedCopy() || !before->isFirst() ||
            before->getGeneratedBy() == note->getGeneratedBy())
            break;
        // A note moved on with its citation belongs to this page: the copy comes after it.
        const Area* cited = before->getLastCitationFragment();
        const int32_t citedPage = cited ? cited->getPageNumber() : 0;
        if (citedPage != 0 && citedPage == page)
            break;
        const FObject* fo = before->getGeneratedBy();
        if (table && fo && fo->getAncestorFO(KvName(KN_table)) == table && liesInHeaderOrFooterOf(fo, table))
            break;
        earliest = p;
    }
    if (earliest)
        note->getParentArea()->insertBefore(note, earliest);
}

} // namespace

// ---- fo:footnote ---------------------------------------------------------------------------

KvNode* FOFootnote::checkParent(KvNode* parent)
{
    UnicodeString reason;
    return checkParentWithReason(parent, reason);
}

KvNode* FOFootnote::checkParentWithReason(KvNode* parent, UnicodeString& reason)
{
    reason.remove();
    if (KvNode* f = parent ? parent->getAncestorOrSelfByName(KvName(KN_float)) : nullptr; f && f->isFO())
        return f;
    if (KvNode* f = parent ? parent->getAncestorOrSelfByName(KvName(KN_footnote)) : nullptr; f && f->isFO())
        return f;
    return findAbsoluteContainer(parent, reason);
}

void FOFootnote::startFormatting()
{
    FContext* ctx = getFContext();
    if (ctx && ctx->notes.footnotesSuppressed)
        ctx->setNextFO(this, FOVisit::kLeaving);
}

KvName FOFootnote::getPlacementOption(FObject* footnote)
{
    const FPName name(KN_footnote_position);
    FContext* ctx = footnote ? footnote->getFContext() : nullptr;
    FObject* region = ctx ? ctx->pages.currentRegion : nullptr;
    KvName value = region ? region->getPropertyValue(name).getNameValue() : KvName();
    if (footnote && footnote->hasPropertyAttribute(name))
        value = footnote->getPropertyValue(name).getNameValue();
    return value.isNull() ? KvName(KN_page) : value;
}

KvName FOFootnote::getAlignOption(FObject* footnote)
{
    return optionOf(footnote, KN_footnote_align, KN_auto);
}

KvName FOFootnote::getKeepOption(FObject* footnote)
{
    return optionOf(footnote, KN_footnote_keep, KN_auto);
}

KvName FOFootnote::getStackOption(FObject* footnote)
{
    return optionOf(footnote, KN_footnote_stacking, KN_block);
}

KvName getFootnoteAlignOption(const Area* area)
{
    FObject* footnote = footnoteOfArea(area);
    return footnote ? FOFootnote::getAlignOption(footnote) : KvName(KN_auto);
}

KvName getFootnoteKeepOption(const Area* area)
{
    FObject* footnote = footnoteOfArea(area);
    return footnote ? FOFootnote::getKeepOption(footnote) : KvName(KN_auto);
}

KvName getFootnoteStackOption(const Area* area)
{
    FObject* footnote = footnoteOfArea(area);
    return footnote ? FOFootnote::getStackOption(footnote) : KvName(KN_block);
}

// ---- fo:footnote-body ----------------------------------------------------------------------

namespace {

bool citedInRowPartBeforeCut(const Area* area, const Area* flow)
{
    for (const Area* a = area; a && a != flow; a = a->getParentArea())
        if (const auto* row = kvCast<TableRowArea>(const_cast<Area*>(a)))
            return row->isFinished() && row->getNextContinued();
    return false;
}

} // namespace

void FOFootnoteBody::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    if (ctx->pages.resolvingPending || ctx->isReformatting()) {
        ctx->setNextFO(this, FOVisit::kLeaving);
        return;
    }
    Area* flow = ctx->getCurrentNormalFlowReferenceArea();
    if (!flow)
        return; // laid out where it stands
    // A cell laid out after its row was cut stands in the row's first part, on a page before
    // the flow's last: its notes stand on its page.
    if (!citedInRowPartBeforeCut(ctx->getCurrentArea(), flow))
        flow = flow->getLastContinued();
    if (!kvCast<NormalFlowReferenceArea>(flow))
        return;

    FObject* footnote = kvCast<FOFootnote>(getParentFO());
    const KvName placement = footnote ? FOFootnote::getPlacementOption(footnote) : KvName(KN_page);
    KvName alignment = footnote ? FOFootnote::getAlignOption(footnote) : KvName(KN_auto);

    if (isSideNotePlacement(placement)) {
        // The flow answers the column count of the main area's row.
        if (alignment == KN_auto && flow->getColumnCount() > 1)
            alignment = KvName(KN_before);
        placeSideNote(placement, alignment);
        return;
    }

    const bool inColumn = placement == KN_column;
    Area* container = inColumn ? flow->getParentArea()
                               : kvCast<Area>(flow->getAncestorByName(KvName(KN_RegionReferenceArea)));
    if (!container)
        return;
    Area* fra = childOfKind(container, KN_FootnoteReferenceArea);
    Area* citation = citationOf(ctx);
    Area* scan = fra;
    if (!scan && !container->isFirst() && container->getPreviousContinued())
        scan = childOfKind(container->getPreviousContinued(), KN_FootnoteReferenceArea);
    if (scan && relinkPlacedFootnote(this, scan, citation)) {
        ctx->setNextFO(this, FOVisit::kLeaving);
        return;
    }

    m_saver.saveAndReset(ctx, /*nested=*/true);
    if (!fra) {
        auto* sequence = kvCast<FOPageSequence>(getFOPageSequence());
        fra = sequence ? sequence->formatFootnoteSeparator(flow, placement) : nullptr;
    } else {
        while (kvCast<FootnoteReferenceArea>(fra->getNextContinued()))
            fra = fra->getNextContinued();
    }
    KvPtr<Area> area = fra ? createArea(KvName(KN_FootnoteArea), fra) : KvPtr<Area>();
    auto* note = kvCast<FootnoteArea>(area.get());
    if (!note) {
        m_saver.restoreKeepingPosition(ctx);
        ctx->setNextFO(this, FOVisit::kLeaving);
        return;
    }
    if (!ctx->tables.duplicatedIdSuffix.isEmpty()) {
        placeRepeatedCopy(note, this, ctx->tables.repeatCutPage);
    } else if (!fra->isFirst() && fra->getPreviousContinued() &&
               fra->getPreviousContinued()->getParentArea() == fra->getParentArea()) {
        if (auto* before = kvCast<FootnoteArea>(note->getPreviousSiblingArea()); before && before->isDeferred())
            note->setDeferred(true);
    }
    ctx->beginArea(note);
    FContext* saved = m_saver.getSaved();
    note->setAnchor(citationOf(saved));
}

void FOFootnoteBody::abortFormatting()
{
    m_saver.release();
    FObject::abortFormatting();
}

void FOFootnoteBody::endFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx || ctx->pages.resolvingPending || ctx->isReformatting() || m_saver.isEmpty())
        return;
    while (ctx->getCurrentArea() && ctx->getCurrentArea()->getGeneratedBy() == this)
        ctx->endArea();
    m_saver.restoreKeepingPosition(ctx);
}

} // namespace DroEngine

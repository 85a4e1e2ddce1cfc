// Span switching: a block that spans all columns of a multi-column region body ends the row of
// columns being filled (balanced to its tallest column) and opens a span row; the first block
// after it that does not span returns to a row of columns. Breaks at the boundary move the new
// row to a new page.
#include <algorithm>
#include <limits>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

namespace {

constexpr int32_t kSpanAll = std::numeric_limits<int32_t>::max();

float lengthOr0(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

bool isWhiteSpaceText(const KvNode* node)
{
    if (!node->isTextNode())
        return false;
    const UnicodeString text = node->getText();
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    }
    return true;
}

// Nodes the break look-up passes over: white-space text, markers and table columns.
bool isPassedOver(const KvNode* node)
{
    if (isWhiteSpaceText(node))
        return true;
    const auto* fo = kvCast<FObject>(node);
    return fo && (fo->isMarker() || fo->getFOName() == KvName(KN_table_column));
}

KvNode* previousNotPassedOver(KvNode* node)
{
    while (node && isPassedOver(node))
        node = node->getPreviousSibling();
    return node;
}

KvNode* nextNotPassedOver(KvNode* node)
{
    while (node && isPassedOver(node))
        node = node->getNextSibling();
    return node;
}

KvName breakValue(FObject* fo, KvNameEnum property)
{
    const KvValue v = fo->getPropertyValue(FPName(property));
    return v.isName() ? v.getNameValue() : KvName(KN_auto);
}

void setAllBP(Area* area, KvLength length)
{
    area->setBPDimRange(DRLengthRange(length));
}

// A span of a region body starts no page: page, even-page and odd-page move the row.
bool isPageBreak(KvName type)
{
    return type == KvName(KN_page) || type == KvName(KN_even_page) || type == KvName(KN_odd_page);
}

// The row the flow area fills spans all columns: a span row, or the first row of a page that a
// page break at a span boundary widened to the whole width.
bool spansAllColumns(Area* flow)
{
    if (flow->getColumnSpan() == kSpanAll)
        return true;
    Area* column = flow->getParentArea();
    return column && column->getAreaName() == KN_ColumnReferenceArea && column->getColumnCount() > 1 &&
           column->storedIPDimRange().getLength().isNaN() && lengthOr0(column->getPosition(DRSide::END)) == 0.0f &&
           !column->getPosition(DRSide::END).isNaN();
}

} // namespace

void FOPageSequence::checkSpanChange(FObject* fo)
{
    FContext* ctx = getFContext();
    if (!ctx || !fo)
        return;
    auto* flow = kvCast<NormalFlowReferenceArea>(ctx->getCurrentReferenceArea());
    if (!flow)
        return;
    if (flow->getColumnCount() == 1 && flow->getColumnSpan() == 0)
        return;
    Area* current = ctx->getCurrentArea();
    const bool isCurrent = current && current->getGeneratedBy() == fo;
    const bool isFloat = fo->getFOName() == KvName(KN_float);
    bool spanAll = false;
    if (!isFloat && fo->getColumnSpan() == kSpanAll) {
        spanAll = true;
    } else if (current && current != flow) {
        for (FObject* a = fo->getParentFO(); a && a->getFOName() != KvName(KN_flow); a = a->getParentFO()) {
            if (a->getColumnSpan() == kSpanAll) {
                spanAll = true;
                break;
            }
        }
    } else if (!isCurrent && !isFloat) {
        // Look ahead: a block whose first content is a spanning block switches before it starts.
        int32_t depth = 0;
        for (KvNode* c = nextNotPassedOver(fo->getFirstChild()); c && depth < kMaxXmlNestingDepth; ++depth) {
            auto* child = kvCast<FObject>(c);
            if (!child || child->isInline())
                break;
            if (child->getColumnSpan() == kSpanAll) {
                spanAll = true;
                break;
            }
            c = nextNotPassedOver(child->getFirstChild());
        }
    }
    if (spanAll != spansAllColumns(flow))
        switchSpan(spanAll, isCurrent, fo);
}

void FOPageSequence::switchSpan(bool spanAll, bool ownArea, FObject* fo)
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    KvPtr<FObject> holdSequence(this);

    // 1. Breaks at the boundary: the break-after of the block before (or of its last blocks)
    // and the break-before of fo (or of its first blocks).
    KvName breakBefore(KN_auto), breakAfter(KN_auto);
    if (!ownArea && fo && fo->isBlock()) {
        int32_t depth = 0;
        for (KvNode* p = previousNotPassedOver(fo->getPreviousSibling()); p && depth < kMaxXmlNestingDepth; ++depth) {
            auto* pfo = kvCast<FObject>(p);
            if (!pfo || pfo->isInline())
                break;
            breakAfter = breakValue(pfo, KN_break_after);
            if (breakAfter != KvName(KN_auto))
                break;
            p = previousNotPassedOver(pfo->getLastChild());
        }
        depth = 0;
        for (FObject* q = fo; q && !q->isInline() && depth < kMaxXmlNestingDepth; ++depth) {
            q->expandShorthands();
            breakBefore = breakValue(q, KN_break_before);
            if (breakBefore != KvName(KN_auto))
                break;
            q = kvCast<FObject>(nextNotPassedOver(q->getFirstChild()));
        }
    }

    // 2. The row being filled.
    KvPtr<Area> cur(ctx->getCurrentArea());
    KvPtr<Area> flow(kvCast<NormalFlowReferenceArea>(FContext::getFlowReferenceArea(cur.get())));
    if (!cur || !flow)
        return;
    // Content moved on to later columns is filled there: the row's last fragment is the one
    // being filled.
    if (cur == flow && flow->getNextContinued()) {
        flow = flow->getLastContinued();
        cur = flow;
    }

    // 3. The open blocks end here; their continuations wait for the new row.
    KvPtr<Area> cont;
    KvPtr<Area> piece;
    if (cur != flow) {
        cont = cur->splitArea(nullptr);
        Area* top = flow->getLastChildArea();
        piece = (top == cont.get()) ? cont : (top ? top->splitArea(cont.get()) : KvPtr<Area>());
        if (piece && piece->getParentArea() == flow.get())
            flow->removeChild(piece.get());
        const bool breaks = breakBefore != KvName(KN_auto) || breakAfter != KvName(KN_auto);
        for (Area* x = cur.get(); x && x != flow.get(); x = x->getParentArea()) {
            if (x->isFinished())
                continue;
            if (breaks) {
                if (auto* normal = kvCast<NormalArea>(x))
                    normal->edgeSpace(true) = DRSpace();
            }
            x->finish();
        }
    }

    // 4.-5. The content is fitted before the row ends.
    ctx->setCurrentArea(flow.get());
    const bool revisionBar = flow->hasRevisionBar();
    if (flow->getFirstChild()) {
        const bool s = spanAll && breakBefore == KvName(KN_auto) && breakAfter == KvName(KN_auto);
        splitOverflow(/*final=*/false, s, !s, nullptr);
        Area* now = ctx->getCurrentNormalFlowReferenceArea();
        if (now && float(now->getContentAmount().getLength()) > float(now->getAmountLimit(nullptr)))
            splitOverflow(/*final=*/false, s, !s, nullptr);
    }

    // 6. The row ends at its tallest column.
    KvPtr<Area> nf(ctx->getCurrentNormalFlowReferenceArea());
    Area* col = nf ? kvCast<ColumnReferenceArea>(nf->getParentArea()) : nullptr;
    Area* main = col ? kvCast<MainReferenceArea>(col->getParentArea()) : nullptr;
    if (!nf || !col || !main)
        return;
    Area* fnra = col->getFirstChildArea();
    while (fnra && fnra->getAreaName() != KN_FootnoteReferenceArea)
        fnra = fnra->getNextSiblingArea();
    if (fnra && hasContinuedNoteArea(nf.get()))
        mergeFootnoteReferenceAreas(nf.get());
    if (!spanAll || col->getColumnNumber() == 1)
        nf->setBPDimRange(DRLengthRange(nf->getContentAmount().getLength()));
    if (!nf->isFinished())
        nf->finish();
    setAllBP(nf.get(), KvLength::autoLength());
    if (fnra)
        fnra->isFinished() ? fnra->refinish() : fnra->finish();
    if (!col->isFinished())
        col->finish();
    float h = 0.0f;
    for (Area* c = col; c; c = c->getPreviousSiblingArea()) {
        h = std::max(h, lengthOr0(c->getContentAmount().getLength()));
        if (c->getColumnNumber() <= 1)
            break;
    }
    for (Area* c = col; c; c = c->getPreviousSiblingArea()) {
        setAllBP(c, KvLength(h));
        c->setPosition(DRSide::AFTER, KvLength::autoLength());
        if (Area* f = getFlowReferenceArea(c))
            f->refinish();
        if (c->getColumnNumber() <= 1)
            break;
    }
    const float rowEnd = h + lengthOr0(col->getPosition(DRSide::BEFORE));

    // 7. A page break at the boundary moves the new row to a new page.
    KvName pageBreak(KN_auto);
    if (breakBefore == KvName(KN_even_page) || breakBefore == KvName(KN_odd_page))
        pageBreak = breakBefore;
    else if (breakAfter == KvName(KN_even_page) || breakAfter == KvName(KN_odd_page))
        pageBreak = breakAfter;
    else if (breakBefore == KvName(KN_page) || breakAfter == KvName(KN_page))
        pageBreak = KvName(KN_page);
    bool samePage = true;
    if (isPageBreak(pageBreak) && rowEnd != 0.0f) {
        const int32_t page = main->getPageNumber();
        if ((pageBreak == KvName(KN_even_page) && page % 2 == 0) || (pageBreak == KvName(KN_odd_page) && page % 2 != 0))
            createPage(nullptr, /*isBlank=*/true, /*isLast=*/false);
        createPage(nullptr, /*isBlank=*/false, /*isLast=*/false);
        if (!ctx->pages.currentFlow)
            makePagesUntilFlowPlaced();
        auto* now = kvCast<FlowFO>(ctx->pages.currentFlow);
        const bool suspended = now && now != m_currentFlow && now->isContinuationPending();
        samePage = suspended;
        if (!ctx->pages.currentFlow)
            return;
    }

    // 8. The new row.
    KvPtr<Area> row;
    KvPtr<Area> nfn;
    float rowStart = 0.0f;
    if (samePage) {
        row = createArea(KvName(spanAll ? KN_SpanReferenceArea : KN_ColumnReferenceArea), main);
        if (!row)
            return;
        if (row->getParentArea() != main)
            main->appendChild(row.get());
        row->begin();
        nfn = createArea(KvName(KN_NormalFlowReferenceArea), row.get());
        if (!nfn)
            return;
        if (nfn->getParentArea() != row.get())
            row->appendChild(nfn.get());
        nfn->begin();
        rowStart = rowEnd;
    } else {
        nfn = kvCast<NormalFlowReferenceArea>(ctx->getCurrentReferenceArea());
        row = nfn ? nfn->getParentArea() : nullptr;
        main = row ? row->getParentArea() : nullptr;
        if (!nfn || !row || !main)
            return;
    }
    row->setPosition(DRSide::BEFORE, KvLength(rowStart));
    row->setPosition(DRSide::AFTER, KvLength(0.0f));
    row->setPosition(DRSide::START, KvLength(0.0f));
    for (DRSide side : {DRSide::BEFORE, DRSide::AFTER, DRSide::START})
        nfn->setPosition(side, KvLength(0.0f));
    nfn->setRevisionBarFlag(revisionBar);
    if (spanAll) {
        for (Area* a : {row.get(), nfn.get()}) {
            a->setPosition(DRSide::END, KvLength(0.0f));
            a->setIPDimRange(DRLengthRange(KvLength::autoLength()));
        }
    } else {
        const KvLength w = MultiColumnReferenceArea::getColumnWidth(main);
        for (Area* a : {row.get(), nfn.get()}) {
            a->setIPDimRange(DRLengthRange(w));
            a->setPosition(DRSide::END, KvLength::autoLength());
        }
    }

    // 9. The walk goes on in the open blocks' continuation, or in the new row's flow.
    if (nfn != flow && cur != flow && piece && cont) {
        nfn->appendChild(piece.get());
        ctx->setCurrentArea(cont.get());
    } else {
        ctx->setCurrentArea(nfn.get());
    }

    // 10. A suspended secondary flow takes the new row up on a later page.
    if (auto* now = kvCast<FlowFO>(ctx->pages.currentFlow);
        now && now != m_currentFlow && now->isContinuationPending() && !now->getContinuationArea())
        now->setContinuationArea(row.get());
}

} // namespace DroEngine

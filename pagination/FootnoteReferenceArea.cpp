// The reference area that stacks the footnotes of a column or region body: on refinish it
// renumbers the citations, runs inline-stacked footnotes on again and hides duplicates.
#include <cmath>
#include <vector>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/QVRObjects.h"

namespace DroEngine {

namespace {

// Skips leading whitespace. If the first real content is text, the result is null and
// formatContentOf() then formats nothing.
FObject* firstContentFO(FObject* fo)
{
    for (KvNode* n = fo ? fo->getFirstChild() : nullptr; n; n = n->getNextSibling()) {
        if (n->isTextNode() && KvChar::isEmptyOrWhitespace(n->getText()))
            continue;
        return n->isFO() ? static_cast<FObject*>(n) : nullptr;
    }
    return nullptr;
}

// Walks fo's content from first to fo's end, fo's own hooks left out.
void formatContentOf(FContext* ctx, FObject* fo, FObject* first)
{
    if (!first)
        return;
    ctx->setNextFO(first, FOVisit::kEntering);
    // The body is empty because each formatNext() call does one step of the formatting and returns
    // false when the content of fo is done.
    while (ctx->formatNext(fo)) {
    }
}

// Ends only because removeArea() takes the last child out of the area each time.
void removeChildAreas(FContext* ctx, Area* area)
{
    while (Area* last = area->getLastChildArea())
        ctx->removeArea(last);
}

// The context of the generating object comes first; the area's own serves areas that have no such
// object.
FContext* contextOf(const Area* area)
{
    const FObject* fo = area->getGeneratedBy();
    return fo ? fo->getFContext() : area->getFContext();
}

// The footnote renumbering state of the context, put back however the renumbering ends.
class RenumberingScope {
public:
    // The last numbered page is set to zero for the renumbering, so its earlier value is reachable
    // only through getSavedPage(), which renumberCitations() compares the notes with. The number
    // map is cleared here and again at the end, so that no entry passes from one renumbering to
    // another.
    RenumberingScope(FContext* ctx, FootnoteReferenceArea* area) : m_ctx(ctx), m_area(area)
    {
        m_page = ctx->numbering.lastNumberedPage;
        ctx->numbering.lastNumberedPage = 0;
        m_saver.saveAndReset(ctx, /*nested=*/true);
        ctx->notes.footnoteCitationArea = area;
        area->getNumberMap().clear();
    }
    ~RenumberingScope()
    {
        m_ctx->numbering.lastNumberedPage = m_page;
        m_area->getNumberMap().clear();
        m_area->setRenumberedFootnote(nullptr);
        m_ctx->notes.footnoteCitationArea = nullptr;
        m_saver.restore(m_ctx);
    }
    // A copy would put the context back a second time when it is destroyed.
    RenumberingScope(const RenumberingScope&) = delete;
    RenumberingScope& operator=(const RenumberingScope&) = delete;
    int32_t getSavedPage() const noexcept { return m_page; }

private:
    FContext* m_ctx;
    FootnoteReferenceArea* m_area;
    int32_t m_page = 0;
    FContextSaver m_saver;
};

// Decides from the reset mode whether this area renumbers its citations. The test colnum < 2 lets
// page-wise modes act once, in the first column or where there are no columns. columnMode tells
// the caller to take only citations of the same column.
bool renumberingWanted(const FContext* ctx, int32_t colnum, int32_t columns, int32_t page, const FootnoteArea* first,
                       bool& columnMode)
{
    columnMode = false;
    const KvName mode = ctx->notes.footnoteResetMode;
    if (mode == KN_none)
        return false;
    if (mode == KN_column) {
        columnMode = columns >= 2;
        // With two or more columns each column counts for itself; with a single column this comes
        // down to the same test as for the page mode.
        return columns >= 2 || colnum < 2;
    }
    if (mode == KN_page)
        return colnum < 2;
    if (mode == KN_even_page)
        return colnum < 2 && (page & 1) == 0;
    if (mode == KN_odd_page)
        return colnum < 2 && (page & 1) != 0;
    // auto: only a footnote moved on to a later column that would skip a number.
    Area* number = nullptr;
    const_cast<FootnoteArea*>(first)->getNoteText(&number);
    const auto* fo = number ? kvCast<QVROFootnoteNumber>(number->getGeneratedBy()) : nullptr;
    // For example, a first note numbered 5 in column 2 is renumbered only while the counter stands
    // at 4.
    return colnum > 1 && fo && ctx->numbering.footnoteCounter == fo->getAssignedNumber() - 1;
}

// The last text of the citation loses a space suppressed at a line end.
void trimSuppressedEnd(FContext* ctx, Area* citation)
{
    Area* last = citation->getLastChildArea();
    // Goes down the last children until it meets a text area or an area without children; in the
    // second case the cast below gives null and nothing is trimmed.
    while (last && !last->isTextArea() && last->getLastChildArea())
        last = last->getLastChildArea();
    auto* text = kvCast<TextArea>(last);
    if (!text)
        return;
    UnicodeString s = text->getTextWithGlyphInfo().getText();
    // A trailing space goes only if the line break suppressed it; one that is still shown must
    // keep its width.
    if (s.isEmpty() || s[s.length() - 1] != u' ' || !text->isSuppressedAtLineBreak())
        return;
    const KvName treatment = text->getTrait(FPName(KN_white_space_treatment)).getNameValue();
    if (treatment != KN_ignore_if_before_linefeed && treatment != KN_ignore_if_surrounding_linefeed)
        return;
    s.truncate(s.length() - 1);
    // If the space was the whole text, the area is removed, so that no empty text area stays
    // behind in the citation.
    if (s.isEmpty()) {
        ctx->removeArea(text);
    } else {
        text->setText(s);
        // The width was measured with the space, so it is taken again from the shortened text
        // before the citation is restacked.
        text->setIPDimRange(text->calcTextWidthRange(0, s.length(), nullptr));
    }
    AreaCursor cursor;
    cursor.initBlock(citation, AreaCursor::Position::BeforeEdge).restackFrom();
}

// The footnote numbers in the body repeat the citation's: their texts follow its new number.
void refreshBodyNumbers(Area* note)
{
    std::vector<Area*> stack{note};
    while (!stack.empty()) {
        Area* a = stack.back();
        stack.pop_back();
        if (auto* text = kvCast<TextArea>(a); text && kvCast<QVROFootnoteNumber>(text->getGeneratedBy())) {
            if (text->refreshNumberText() > 0)
                if (Area* parent = text->getParentArea())
                    if (Area* line = parent->getContainingLineArea())
                        line->refinish();
            // The areas below a number text hold nothing more to refresh, so the walk does not go
            // into them.
            continue;
        }
        for (Area* c = a->getLastChildArea(); c; c = c->getPreviousSiblingArea())
            stack.push_back(c);
    }
}

} // namespace

// Throws away the content of each citation from first to last and formats it again in place, with
// the context pointing to this area, so that the footnote numbers are counted anew. The numbers
// repeated in the note bodies are brought up to date afterwards.
void FootnoteReferenceArea::renumberCitations(Area* first, Area* last)
{
    FContext* ctx = contextOf(this);
    auto* firstNote = kvCast<FootnoteArea>(first);
    if (!ctx || !firstNote)
        return;
    const int32_t page = getPageNumber();
    int32_t colnum = getColumnNumber();
    Area* firstCitation = firstNote->getLastCitationFragment();
    // A second footnote area standing right after another one in a multi-column layout counts as
    // one column further: column 1 becomes 2.
    if (firstCitation && firstCitation->getColumnCount() > 1 && kvCast<FootnoteReferenceArea>(getPreviousSiblingArea()))
        ++colnum;
    const int32_t columns = firstCitation ? firstCitation->getColumnCount() : 1;
    bool columnMode = false;
    if (!renumberingWanted(ctx, colnum, columns, page, firstNote, columnMode))
        return;

    RenumberingScope scope(ctx, this);
    for (Area* a = first; a; a = a->getNextSiblingArea()) {
        auto* note = kvCast<FootnoteArea>(a);
        const bool end = a == last;
        Area* c = note ? note->getLastCitationFragment() : nullptr;
        // Left alone are notes from before the saved page, citations on another page or, in column
        // mode, in another column, and citations that are unfinished or empty.
        if (note && c && note->getPageNumber() >= scope.getSavedPage() && c->getPageNumber() == page &&
            (!columnMode || c->getColumnNumber() == colnum) && c->isFinished() && c->getFirstChildArea()) {
            FObject* inlineFO = c->getGeneratedBy();
            Area* line = c->getContainingLineArea();
            FObject* start = inlineFO ? getFirstChildFO(inlineFO) : nullptr;
            if (start && line) {
                m_renumbered = note;
                // The old content has to go first, or the citation would show its number twice.
                removeChildAreas(ctx, c);
                FContextSaver inner;
                inner.saveAndReset(ctx, /*nested=*/true);
                ctx->setCurrentLineArea(line);
                ctx->beginArea(c);
                formatContentOf(ctx, inlineFO, start);
                // Formatting may have left another area current, and endArea() takes no argument,
                // so the citation is made current again before it is closed.
                ctx->setCurrentArea(c);
                ctx->endArea();
                trimSuppressedEnd(ctx, c);
                // The line is laid out after the trimming so that it works with the citation's
                // final width.
                line->refinish();
                inner.restore(ctx);
                refreshBodyNumbers(note);
            }
        }
        if (end)
            break;
    }
}

// Formats the note bodies again from first to last. The order matters: FootnoteArea::begin()
// places a note after the last line of the one before it, which must therefore already be rebuilt.
void FootnoteReferenceArea::relayoutRunOn(Area* first, Area* last)
{
    FContext* ctx = contextOf(this);
    if (!ctx)
        return;
    FContextSaver saver;
    saver.saveAndReset(ctx, /*nested=*/true);
    for (Area* a = first; a; a = a->getNextSiblingArea()) {
        auto* note = kvCast<FootnoteArea>(a);
        const bool end = a == last;
        // Areas that continue a note begun elsewhere keep their content, since formatting the body
        // from its start would repeat the earlier part here.
        if (note && note->isFirst()) {
            FObject* body = note->getGeneratedBy();
            removeChildAreas(ctx, note);
            // The note is shown and its space reset before it is formatted, so that its finish()
            // can decide afresh whether it repeats an earlier note.
            note->setSuppressed(false);
            note->resetRunOnSpace();
            ctx->pages.currentFlow = nullptr;
            ctx->setCurrentArea(this);
            ctx->beginArea(note);
            formatContentOf(ctx, body, firstContentFO(body));
            // Closes the areas that the content left open, but stops at the note or at this area,
            // so that this area itself is never ended here.
            while (ctx->getCurrentArea() && ctx->getCurrentArea() != this && ctx->getCurrentArea() != note)
                ctx->endArea();
            if (ctx->getCurrentArea() == note)
                ctx->endArea();
        }
        if (end)
            break;
    }
    saver.restore(ctx);
}

// Brings the area up to date after its footnotes have changed. Numbers come first, then the run-on
// layout or the hiding of duplicates, then the restacking, because each step changes sizes that
// the next one uses. Revision bars are taken off before and placed again once the extent is set.
void FootnoteReferenceArea::refinish()
{
    removeRevisionBars();
    Area* first = nullptr;
    Area* last = nullptr;
    for (Area* c = getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        auto* note = kvCast<FootnoteArea>(c);
        // An area without an anchor is passed over as the separator only when it is the first
        // child.
        if (!note || (!note->getAnchor() && c == getFirstChildArea()))
            continue;
        if (!first)
            first = c;
        last = c;
    }
    if (first) {
        if (needsRenumbering())
            renumberCitations(first, last);
        auto* firstNote = static_cast<FootnoteArea*>(first);
        if (getFootnoteStackOption(firstNote) == KN_inline) {
            // An offset on the first note means that it was run on after a note that no longer
            // stands before it, so its place is out of date.
            bool relayout = firstNote->isFirst() && firstNote->getInlineStartOffset() != 0.0f;
            if (!relayout) {
                const Area* next = first->getNextSiblingArea();
                const Area* block = next ? next->getFirstChildArea() : nullptr;
                const Area* line = block ? block->getFirstChildArea() : nullptr;
                // The second note's first line starting at exactly zero shows that it is not run
                // on after the first, which also calls for a new layout.
                relayout = line && line->isLineArea() && float(line->getPosition(DRSide::START)) == 0.0f;
            }
            if (relayout)
                relayoutRunOn(first, last);
        } else {
            // Inline-stacked notes do not need this call, as each note's finish() looks for
            // duplicates while it is laid out again.
            suppressDuplicateFootnotes(this);
        }
    }
    if (NormalArea* lead = kvCast<NormalArea>(getFirstChildArea())) {
        lead->setOffset(DRLengthRange(KvLength(0.0f)));
        AreaCursor cursor;
        cursor.initBlock(this, AreaCursor::Position::BeforeEdge).restackFrom();
    } else {
        // With no child to lead the stack, the cursor has nothing to start from, so the content
        // amount is set to zero directly.
        setRunningContentAmount(DRLengthRange(KvLength(0.0f)));
    }
    // Has to follow the restacking, which settles the running content amount.
    setBPDimRange(getRunningContentAmount());
    placeRevisionBars();
    Area::refinish();
}

void FootnoteReferenceArea::finish()
{
    refinish();
    FlowReferenceArea::finish();
}

// A footnote area that follows another one in a region, or in the last column of a page, belongs
// to the following page: with a parent on page 5 it reports 6.
int32_t FootnoteReferenceArea::getPageNumber() const
{
    const Area* parent = getParentArea();
    if (!parent)
        return 0;
    const Area* previous = getPreviousSiblingArea();
    const bool follows = previous && previous->getAreaName() == getAreaName() &&
                         (kvCast<RegionReferenceArea>(parent) || isLastPageColumn());
    return parent->getPageNumber() + (follows ? 1 : 0);
}

// Adds the extra page only under a region; unlike in getPageNumber(), the last column of a page
// plays no part.
int32_t FootnoteReferenceArea::getAbsPageNumber() const
{
    const Area* parent = getParentArea();
    if (!parent)
        return 0;
    const Area* previous = getPreviousSiblingArea();
    const bool follows = previous && previous->getAreaName() == getAreaName() && kvCast<RegionReferenceArea>(parent);
    return parent->getAbsPageNumber() + (follows ? 1 : 0);
}

} // namespace DroEngine

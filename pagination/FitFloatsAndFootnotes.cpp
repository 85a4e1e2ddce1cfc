// Fitting the before-floats and footnotes of a page against the room the main flow leaves and
// against the places of their anchors and citations: the first one that does not fit moves,
// with every one after it in its reference area, into the continuation of that reference area
// (the next page or column).
#include <cmath>
#include <limits>
#include <set>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTables.h"
#include "fotree/QVRObjects.h"

namespace DroEngine {

namespace {

// Used two ways below: room no larger than this counts as none, and the size test of footnotes
// lets a note overrun by about this much.
constexpr float kTolerance = KvLength::kTolerance;
// The share of the owning area kept for text on a later fragment of a reference area.
constexpr float kTextShareOnLaterFragment = 0.125f;

float num(KvLength l)
{
    // A NaN would make every later comparison come out false, so a misfit would pass unnoticed; it
    // is turned into zero here, before any arithmetic.
    const float v = float(l);
    return std::isnan(v) ? 0.0f : v;
}

float extentOf(const Area* a)
{
    return num(a->getBPDimRange().getLength());
}

float offsetOf(const Area* a)
{
    // Areas that are not normal areas have no offset to read and count as standing at zero.
    const auto* n = kvCast<NormalArea>(a);
    return n ? num(n->getOffset().getLength()) : 0.0f;
}

Area* childOfKind(const Area* parent, KvNameEnum kind)
{
    // Looks at direct children only and returns the first match; a null parent gives null.
    for (Area* c = parent ? parent->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (c->getAreaName() == kind)
            return c;
    }
    return nullptr;
}

Area* normalFlowAbove(const Area* a)
{
    // The search begins at the parent, so an area that is itself a normal flow gets the flow
    // around it, not itself.
    for (Area* p = a ? a->getParentArea() : nullptr; p; p = p->getParentArea()) {
        if (kvCast<NormalFlowReferenceArea>(p))
            return p;
    }
    return nullptr;
}

// Where the anchor's (or citation's) place ends in the flow above it: the after edge of the
// block (or of the line holding it), through the reference areas up to the flow.
float positionInFlow(Area* anchor, Area* flow)
{
    // An inline anchor has no block edge of its own to measure, so its line stands in for it;
    // without a line the anchor itself is measured.
    Area* place = anchor->isInline() ? anchor->getContainingLineArea() : anchor;
    if (!place)
        place = anchor;
    AreaCursor cursor;
    cursor.initBlock(place, AreaCursor::Position::AfterEdge);
    float pos = num(cursor.getEdgeEnd().getLength());
    // Turns a position inside nested reference areas into one in the flow. A place ending at 30 in
    // an area that starts 100 below its parent's before edge is at 130. A multi-column area
    // discards what was summed inside it, as depth in one of its columns says nothing about depth
    // in the flow. An area with swapped directions counts with its whole inline extent instead.
    for (Area* r = place->getContainingReferenceArea(); r && r != flow; r = r->getContainingReferenceArea()) {
        if (kvCast<MultiColumnReferenceArea>(r))
            pos = 0.0f;
        else if (r->isBpIpSwapped())
            pos = num(r->getIPDimRange().getLength());
        else
            pos += num(r->getPosition(DRSide::BEFORE));
    }
    return pos;
}

// A citation in a table footer repeated at breaks stands at the end of the table's first
// fragment, not of the whole table laid out before the cut: it is measured where the footer
// is reserved, right after the header.
float repeatedFooterShift(const Area* citation, const Area* flow)
{
    float shift = 0.0f;
    // Goes up through nested tables and adds a shift for each footer row on the way. With the
    // first body row at 20 and the footer at 500, the shift is 480, so a citation at 510 is tested
    // as if it stood at 30.
    for (const Area* a = citation; a && a != flow; a = a->getParentArea()) {
        const auto* row = kvCast<TableRowArea>(a);
        const auto* table = row && row->isFooterRow() ? kvCast<TableArea>(row->getParentArea()) : nullptr;
        const FOTable* fo = table ? table->getFOTable() : nullptr;
        if (!fo || fo->isOmitFooterAtBreak())
            continue;
        const auto* footer = kvCast<TableRowArea>(table->getFirstFooterRowArea());
        const auto* body = kvCast<TableRowArea>(table->getFirstBodyRowArea());
        // Clamped at zero, so that a footer placed above the body never pushes the citation
        // further down.
        if (footer && body && body->isPrecedingOf(footer))
            shift += std::max(num(footer->getRowPosition().getLength()) - num(body->getRowPosition().getLength()), 0.0f);
    }
    return shift;
}

bool comesAfterInTree(const Area* a, const Area* b)
{
    return a && b && a != b && b->isPrecedingOf(a);
}

// The continuation of a note reference area: its next fragment, or a new empty one placed
// where the flow goes on.
Area* continuationOf(Area* fragment, Area* flow, KvNameEnum ownerKind, Area* owner, bool& made)
{
    // Callers use this flag to decide whether the continuation still needs a separator: an
    // existing fragment is taken as it is, a new one starts empty.
    made = false;
    if (Area* next = fragment->getNextContinued())
        return next;
    KvPtr<Area> cont = fragment->splitArea(nullptr);
    if (!cont)
        return nullptr;
    made = true;
    // If the flow already goes on elsewhere, the new fragment must stand in the column or region
    // of the flow's last fragment. Otherwise it stays where the split left it.
    if (Area* lastFlow = flow->getLastContinued(); lastFlow != flow) {
        Area* target = ownerKind == KN_ColumnReferenceArea ? lastFlow->getParentArea()
                                                           : kvCast<Area>(lastFlow->getAncestorByName(KvName(KN_RegionReferenceArea)));
        if (target && target != owner)
            target->appendChild(cont.get());
    }
    return cont.get();
}

void finishOrRefinish(Area* a)
{
    if (a->isFinished())
        a->refinish();
    else
        a->finish();
}

QVROFootnoteNumber* numberFO(FootnoteArea* note, UnicodeString& text)
{
    Area* number = nullptr;
    // The text is filled in even when the note has no number area and null is returned, so callers
    // may use it in both cases.
    text = note->getNoteText(&number);
    return number ? kvCast<QVROFootnoteNumber>(number->getGeneratedBy()) : nullptr;
}

bool duplicateSuppression(FootnoteArea* note)
{
    FObject* fo = note->getGeneratedBy();
    return fo && fo->getPropertyValue(FPName(KN_suppress_duplicate_footnote), note).isTrue();
}

// The flow needs more columns of height space than it has for pos.
bool needsMoreColumns(float pos, float space, int32_t columnCount)
{
    // With pos 250 and space 100, three columns are enough: 250, 150, 50 ends in column 3. With
    // two columns the count reaches 3 and the answer is true. The bound on c also ends the loop
    // when space is zero or negative.
    int32_t c = 1;
    while (pos > space && c <= columnCount) {
        pos -= space;
        ++c;
    }
    return c > columnCount;
}

// The chain of areas around the flow being fitted. Inside the passes column, main and region are
// set; span stays null unless the column is a span reference area, and that decides how footnote
// citations are compared with the flow.
struct Geometry {
    Area* flow = nullptr;
    Area* column = nullptr;
    Area* span = nullptr;
    Area* main = nullptr;
    Area* region = nullptr;
};

} // namespace

// The before-float area without anchor that holds the separator, or null.
static Area* separatorOf(const Area* fragment)
{
    for (Area* c = fragment ? fragment->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (auto* b = kvCast<BeforeFloatArea>(c); b && !b->getAnchor())
            return c;
    }
    return nullptr;
}

// Before-float pass: one misfit per fragment moves with the floats after it.
static bool fitBeforeFloats(const Geometry& g, Area* breakArea, bool anchorsOnly, bool finalFit)
{
    Area* first = childOfKind(g.region, KN_BeforeFloatReferenceArea);
    bool moved = false;
    int32_t k = 0;
    // The walk also reaches continuations made or filled in the loop body, so floats moved out of
    // one fragment are looked at again in the next and can move on from there.
    for (Area* fragment = first; fragment; fragment = fragment->getNextContinued()) {
        ++k;
        // A misfit can add a fragment to the very chain being walked; the cap ends a chain that
        // keeps growing.
        if (k > 1000)
            break;
        fragment->refinish();
        // Cleared by the first float that stays. Together with a misfit, true therefore means that
        // no float is left in this fragment, which decides below whether the separator moves or is
        // copied.
        bool allFit = true;
        // The separator stands under the floats of its fragment, wherever the floats moved it.
        Area* separator = separatorOf(fragment);
        int32_t n = 0;
        Area* misfit = nullptr;
        for (Area* c = fragment->getFirstChildArea(); c && !misfit; c = c->getNextSiblingArea()) {
            if (!c->isNormalArea())
                continue;
            auto* b = kvCast<BeforeFloatArea>(c);
            if (!b)
                break;
            // The separator is not counted in n, so n is 1 for the first real float.
            if (!b->getAnchor())
                continue;
            ++n;
            Area* anchor = b->getAnchor();
            Area* anchorFlow = normalFlowAbove(anchor);
            bool fails = false;
            bool sizeTest = !anchorsOnly;
            // Anchors are compared with the flow only for the first fragment, the one on this
            // page, and only if they lie in its main area. Later fragments are judged by size
            // alone.
            if (k == 1 && anchorFlow && anchor->isDescendantOf(g.main)) {
                // An anchor in a later flow area sends its float on, except when that flow
                // directly continues this one and the anchor leads in it: then the float may stay
                // ahead of its anchor.
                if (comesAfterInTree(anchorFlow, g.flow))
                    fails = !(anchorFlow->getPreviousContinued() == g.flow && anchor->isLeadingIn(anchorFlow));
                const float pos = positionInFlow(anchor, anchorFlow);
                if (!fails && !anchorsOnly && breakArea && anchorFlow == g.flow && g.flow->getColumnNumber() == 1) {
                    // The float's after position is added to the flow's limit because the floats
                    // behind it would give up that room by moving. With a limit of 300 and 40
                    // behind the float, space is 340: in two columns an anchor at 600 still fits,
                    // one at 700 does not.
                    const float space = num(g.flow->getAmountLimit(nullptr)) + num(b->getPosition(DRSide::AFTER));
                    fails = space <= kTolerance || needsMoreColumns(pos, space, g.flow->getColumnCount());
                }
                sizeTest = sizeTest && !fails;
            }
            if (!fails && sizeTest) {
                // Size is not tested when a break is being placed, nor before the last column
                // unless this is the final fit. The first float stays whatever its size; otherwise
                // one too tall for any page would be passed on from fragment to fragment.
                const bool stays = breakArea || n <= 1 || (!finalFit && g.flow->getColumnNumber() != g.flow->getColumnCount());
                if (!stays) {
                    // On the first fragment floats get what the region has left after the flow's
                    // content and whatever lies behind the main area. Further on an eighth of the
                    // region is kept for text: with limit and extent both 800, floats may reach
                    // 700.
                    const float space = k == 1 ? num(g.region->getAmountLimit(nullptr)) - num(g.main->getPosition(DRSide::AFTER)) -
                                                     num(g.flow->getContentAmount().getLength())
                                               : num(g.region->getAmountLimit(nullptr)) - kTextShareOnLaterFragment * extentOf(g.region);
                    fails = offsetOf(b) + extentOf(b) > space;
                }
            }
            if (fails)
                misfit = b;
            else
                allFit = false;
        }
        if (!misfit)
            continue;
        bool made = false;
        Area* cont = continuationOf(fragment, g.flow, KN_RegionReferenceArea, g.region, made);
        if (!cont)
            break;
        // Moved floats go ahead of those already in the continuation, which come later in order.
        // Inserting them one by one before the same area keeps their own order.
        Area* insertAt = nullptr;
        for (Area* c = cont->getFirstChildArea(); c && !insertAt; c = c->getNextSiblingArea()) {
            if (auto* f = kvCast<BeforeFloatArea>(c); f && f->getAnchor())
                insertAt = c;
        }
        for (Area* m = misfit; m;) {
            // The sibling is read before the move, since afterwards it would be a sibling in the
            // continuation.
            Area* next = m->getNextSiblingArea();
            if (kvCast<BeforeFloatArea>(m) && m != separator)
                cont->insertBefore(m, insertAt);
            m = next;
        }
        // A new continuation takes the separator itself if no float stays behind, otherwise a
        // copy, so that both fragments have one. An existing continuation keeps its own.
        if (made && separator) {
            if (allFit)
                cont->appendChild(separator);
            else if (KvPtr<Area> copy = separator->clone(true))
                cont->appendChild(copy.get());
        }
        // The insertions may have left the separator above some floats; appending it again puts it
        // back under them.
        if (Area* own = separatorOf(cont))
            cont->appendChild(own);
        // A separator with no float left above it is dropped, so that the emptied fragment takes
        // no room.
        if (fragment->getFirstChildArea() && !fragment->getFirstChildArea()->getNextSiblingArea() &&
            !kvCast<BeforeFloatArea>(fragment->getFirstChildArea())->getAnchor())
            fragment->removeChild(fragment->getFirstChildArea());
        finishOrRefinish(fragment);
        finishOrRefinish(cont);
        moved = true;
    }
    // The main area starts right under the first fragment, which has just changed its extent if
    // floats left it.
    if (moved && first)
        g.main->setPosition(DRSide::BEFORE, KvLength(extentOf(first)));
    return moved;
}

// Footnote pass of one level: the column's footnotes (level 0) or the region's (level 1).
static bool fitFootnotes(const Geometry& g, int32_t level, Area* breakArea, bool anchorsOnly, bool honourKeeps,
                         bool finalFit)
{
    Area* owner = level == 0 ? g.column : g.region;
    Area* firstFragment = childOfKind(owner, KN_FootnoteReferenceArea);
    // The flow's generating object is asked for the context first. The context may be null, and
    // the steps on keeps of repeated copies and on the note counter check for that.
    FContext* ctx = g.flow->getGeneratedBy() ? g.flow->getGeneratedBy()->getFContext() : g.flow->getFContext();
    bool moved = false;
    int32_t j = 0;
    // Stops at the first fragment outside this column or region, so notes moved into another owner
    // are not tested again in this pass.
    for (Area* fragment = firstFragment; fragment && fragment->getParentArea() == owner;
         fragment = fragment->getNextContinued()) {
        if (++j > 1000)
            break;
        fragment->refinish();
        bool allFit = true;
        // The first normal area is the separator only if it has no anchor; otherwise it is already
        // a note and scanning starts from the fragment's first child.
        auto* separator = kvCast<FootnoteArea>(fragment->getFirstChildNormalArea());
        if (separator && separator->getAnchor())
            separator = nullptr;
        Area* start = separator ? separator->getNextSiblingArea() : fragment->getFirstChildArea();
        const auto* firstNote = kvCast<FootnoteArea>(start);
        // If the fragment opens with a repeated copy, the page test for copies below is skipped
        // for all its notes.
        const bool copyFirst = firstNote && firstNote->isRepeatedCopy();
        int32_t n = 0;
        FootnoteArea* misfit = nullptr;
        for (Area* a = start; a && !misfit; a = a->getNextSiblingArea()) {
            if (!a->isNormalArea())
                continue;
            auto* f = kvCast<FootnoteArea>(a);
            if (!f)
                break;
            ++n;
            Area* c = f->getLastCitationFragment();
            bool fails = false;
            if (!copyFirst && f->isRepeatedCopy() && ctx) {
                // A repeated row's note stays on the page of its row, not on one before it.
                const int32_t own = fragment->getPageNumber();
                // A fragment without a page number yet is compared with the last numbered page. On
                // page 4, a copy whose citation is on page 5 moves and one cited on page 4 stays;
                // if either page is unknown, the copy moves.
                const int32_t last = own != 0 ? own : ctx->numbering.lastNumberedPage;
                const int32_t page = c ? c->getPageNumber() : 0;
                fails = last == 0 || page == 0 || page > last;
            }
            Area* cflow = c ? normalFlowAbove(c) : nullptr;
            bool sizeTest = true;
            if (!fails && j == 1 && cflow && c->isDescendantOf(g.main)) {
                // Without a span the column numbers decide: a citation whose flow has number 3
                // where there are two columns is past this set of columns. With a span the order
                // in the tree decides.
                if (!g.span)
                    fails = g.flow->getColumnCount() < cflow->getColumnNumber();
                else
                    fails = comesAfterInTree(cflow, g.flow);
                const float pos = fails ? 0.0f : positionInFlow(c, cflow) - repeatedFooterShift(c, cflow);
                // The column's notes depend on the cut in this very flow area: the citation must
                // end within the room the flow has once the notes behind this one have left.
                if (!fails && level == 0 && !anchorsOnly && breakArea && cflow == g.flow) {
                    const float space = num(g.flow->getAmountLimit(nullptr)) + num(f->getPosition(DRSide::AFTER));
                    bool test = true;
                    // Walks back from the citation's line looking for a place whose keep strength
                    // is below the maximum. If there is none, no cut can be made ahead of the
                    // citation, so moving its note would not help and the test is dropped. A
                    // citation deeper than the column's extent is tested in any case.
                    if (honourKeeps && extentOf(g.column) >= pos) {
                        test = false;
                        Area* line = c->getContainingLineArea();
                        AreaCursor cursor;
                        cursor.initBlock(line ? line : c, AreaCursor::Position::BeforeEdge);
                        for (int32_t steps = 0; !cursor.isAreaCursorDone() && steps < 100000; ++steps) {
                            if (getKeepStrength(cursor, ctx) != std::numeric_limits<int32_t>::max()) {
                                test = true;
                                break;
                            }
                            cursor.previous();
                        }
                    }
                    if (test)
                        fails = space <= kTolerance || pos > space;
                }
                // Notes of the region are shared by its columns, so the citation may lie as deep
                // as all columns together reach. The test is made from the first column, where the
                // whole set is still ahead.
                if (!fails && level == 1 && !anchorsOnly && breakArea && cflow == g.flow && g.flow->getColumnNumber() == 1) {
                    const float space = num(g.flow->getAmountLimit(nullptr)) + num(f->getPosition(DRSide::AFTER));
                    fails = space <= kTolerance || needsMoreColumns(pos, space, g.flow->getColumnCount());
                }
                // The keep test: a citation after the flow area (not inside it) pulls its
                // footnote along.
                if (!fails && !anchorsOnly && getFootnoteKeepOption(f) != KN_none && !breakArea &&
                    comesAfterInTree(c, g.flow) && !c->isDescendantOf(g.flow)) {
                    // For a column's notes such a citation is already outside the column. For the
                    // region's notes, column 2 of 2 still belongs to the same set of columns,
                    // while column 1, or a number above the count, is taken as beyond it.
                    if (level == 0)
                        fails = true;
                    else
                        fails = c->getColumnNumber() == 1 || c->getColumnNumber() > c->getColumnCount();
                }
            }
            if (!fails && breakArea)
                sizeTest = false;
            // The first note is exempt from the size test, so a note taller than any page settles
            // somewhere instead of moving on without end. Region notes wait for the last column,
            // as content may still be placed before it.
            if (!fails && sizeTest && !(n <= 1 || anchorsOnly || (level == 1 && g.flow->getColumnCount() != g.flow->getColumnNumber()))) {
                // On the first fragment the flow's content, and for the region also the room above
                // the main area, is taken off. Later ones keep an eighth for text until the final
                // fit: of 800, notes may use 700, so a note at 650 stays with an extent of 40 and
                // moves with 60.
                float space = extentOf(owner) + kTolerance;
                if (j == 1) {
                    if (level == 1)
                        space -= num(g.main->getPosition(DRSide::BEFORE));
                    space -= num(g.flow->getContentAmount().getLength());
                } else if (!finalFit) {
                    space -= kTextShareOnLaterFragment * extentOf(owner);
                }
                fails = offsetOf(f) + extentOf(f) > space + kTolerance;
            }
            if (fails)
                misfit = f;
            else
                allFit = false;
        }
        if (!misfit)
            continue;

        bool made = false;
        Area* cont = continuationOf(fragment, g.flow, level == 0 ? KN_ColumnReferenceArea : KN_RegionReferenceArea, owner, made);
        if (!cont)
            break;
        Area* insertAt = nullptr;
        // Repeated copies at the head of an existing continuation keep their place and the moved
        // notes go in behind them. Clearing their flag makes them ordinary notes for later rounds.
        if (!made) {
            Area* c = cont->getFirstChildNormalArea();
            if (auto* sep = kvCast<FootnoteArea>(c); sep && !sep->getAnchor())
                c = c->getNextSiblingArea();
            for (; c; c = c->getNextSiblingArea()) {
                auto* f = kvCast<FootnoteArea>(c);
                if (!f || !f->isRepeatedCopy())
                    break;
                f->setFlag2(FootnoteArea::kFlag2RepeatedCopy, false);
            }
            insertAt = c;
        } else if (separator) {
            if (allFit) {
                cont->appendChild(separator);
            } else if (KvPtr<Area> copy = separator->clone(true)) {
                cont->appendChild(copy.get());
            }
        } else {
            // Without a separator the misfit becomes the first note of a new fragment, so the
            // offset it had in the old one no longer applies.
            misfit->setOffset(DRLengthRange(KvLength(0.0f)));
        }

        // The misfit's property decides for the whole group of notes that moves with it.
        const bool dup = duplicateSuppression(misfit);
        std::set<UnicodeString> texts;
        if (dup) {
            // Texts ahead of the insertion point are collected first: a moved note that repeats
            // one of them stays hidden.
            for (Area* c = cont->getFirstChildArea(); c && c != insertAt; c = c->getNextSiblingArea()) {
                if (auto* f = kvCast<FootnoteArea>(c); f && f->getAnchor())
                    texts.insert(f->getNoteText(nullptr));
            }
        }
        int32_t running = ctx ? ctx->numbering.footnoteCounter : 0;
        bool renumber = false;
        const bool firstHidden = misfit->isSuppressed();
        Area* firstOrdinary = nullptr;
        for (Area* m = misfit; m;) {
            Area* next = m->getNextSiblingArea();
            auto* note = kvCast<FootnoteArea>(m);
            if (!note || note == separator) {
                m = next;
                continue;
            }
            note->setDeferred(true);
            if (dup) {
                UnicodeString text;
                QVROFootnoteNumber* number = numberFO(note, text);
                const bool known = texts.count(text) != 0;
                if (!note->isSuppressed()) {
                    // A visible note keeps its number, but raises the running one so that notes
                    // revealed after it are numbered beyond it.
                    if (number && number->getAssignedNumber() > running) {
                        running = number->getAssignedNumber();
                        renumber = true;
                    }
                } else if (!known) {
                    // A hidden note whose text has not yet occurred in the continuation must show
                    // there, since the note it duplicated is not in the fragment ahead of it.
                    note->setSuppressed(false);
                    if (number)
                        number->setNumberAssigned(false);
                    // If the misfit itself was hidden, numbering can start with it. With the
                    // counter at 5 and an assigned number of 4 the note becomes 6, and the next
                    // one revealed becomes 7.
                    if (firstHidden && !renumber && number && number->getAssignedNumber() == running - 1)
                        renumber = true;
                    if (renumber && number) {
                        ++running;
                        number->setFootnoteNumber(running);
                    }
                }
                texts.insert(text);
            }
            if (note->isRepeatedCopy()) {
                // Copies go ahead of the ordinary notes moved in this round: A, copy R, B arrive
                // as R, A, B.
                cont->insertBefore(note, firstOrdinary ? firstOrdinary : insertAt);
            } else {
                cont->insertBefore(note, insertAt);
                if (!firstOrdinary)
                    firstOrdinary = note;
            }
            if (auto* notes = kvCast<FootnoteReferenceArea>(cont))
                notes->setNeedsRenumbering(true);
            m = next;
        }
        // Notes that were already behind the insertion point now follow the moved ones, so a
        // visible one that repeats an earlier text is hidden in turn.
        if (dup) {
            for (Area* c = insertAt; c; c = c->getNextSiblingArea()) {
                auto* f = kvCast<FootnoteArea>(c);
                if (!f || !f->getAnchor())
                    continue;
                UnicodeString text;
                QVROFootnoteNumber* number = numberFO(f, text);
                if (!f->isSuppressed() && texts.count(text)) {
                    f->setSuppressed(true);
                    if (number)
                        number->fixFootnoteNumber(-1);
                }
                texts.insert(text);
            }
        }
        // The counter is written back only if this round raised it, so that notes numbered later
        // go on from there.
        if (ctx && renumber)
            ctx->numbering.footnoteCounter = running;
        if (fragment->getFirstChildArea() && !fragment->getFirstChildArea()->getNextSiblingArea() &&
            fragment->getFirstChildArea() == separator)
            fragment->removeChild(separator);
        finishOrRefinish(fragment);
        // A continuation that is a flow is laid out again before it is finished, as notes have
        // just been inserted into it.
        if (auto* flowCont = kvCast<FlowReferenceArea>(cont))
            flowCont->relayoutContent(false);
        finishOrRefinish(cont);
        moved = true;
    }
    return moved;
}

bool FOPageSequence::fitFloatsAndFootnotes(Area* flow, Area* breakArea, bool anchorsOnly, bool honourKeeps, bool finalFit)
{
    FContext* ctx = getFContext();
    // Nothing is moved while the context is reformatting, and false tells the caller that the
    // layout is unchanged.
    if (!ctx || ctx->isReformatting() || !flow)
        return false;
    Geometry g;
    g.flow = flow;
    // The flow must lie directly in a column, the column in a main area and that in a region. Any
    // other nesting has no note areas to fit here and returns false.
    g.column = kvCast<ColumnReferenceArea>(flow->getParentArea());
    if (!g.column)
        return false;
    g.span = kvCast<SpanReferenceArea>(g.column);
    g.main = kvCast<MainReferenceArea>(g.column->getParentArea());
    g.region = g.main ? kvCast<RegionReferenceArea>(g.main->getParentArea()) : nullptr;
    if (!g.main || !g.region)
        return false;
    // Floats go first because moving them changes where the main area begins, which the region's
    // footnote pass subtracts from its room. The later calls stand left of the || so that they run
    // even if an earlier pass moved something.
    bool moved = fitBeforeFloats(g, breakArea, anchorsOnly, finalFit);
    moved = fitFootnotes(g, 0, breakArea, anchorsOnly, honourKeeps, finalFit) || moved;
    moved = fitFootnotes(g, 1, breakArea, anchorsOnly, honourKeeps, finalFit) || moved;
    if (moved)
        fitMainAreaToNotes(flow);
    return moved;
}

} // namespace DroEngine

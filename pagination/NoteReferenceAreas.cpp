// Note reference areas continued beyond their column or page: a continuation is made beside
// the area it continues (the flow had nowhere else to go) and moves on with the flow.
#include <cmath>
#include <vector>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

namespace {

Area* firstChildOfKind(const Area* parent, KvNameEnum kind)
{
    for (Area* c = parent ? parent->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (c->getAreaName() == kind)
            return c;
    }
    return nullptr;
}

// The area directly after first when it is of first's kind: the continuation left beside it.
Area* continuedBeside(const Area* first)
{
    Area* next = first ? first->getNextSiblingArea() : nullptr;
    return next && next->getAreaName() == first->getAreaName() ? next : nullptr;
}

Area* regionOf(const Area* area)
{
    return area ? kvCast<Area>(area->getAncestorByName(KvName(KN_RegionReferenceArea))) : nullptr;
}

float inlineLength(const Area* area)
{
    const float length = float(area->getIPDimRange().getLength());
    return std::isnan(length) ? 0.0f : length;
}

// A note area that moved to a place of another width is laid out again for it.
void reformatForWidth(Area* notes, const Area* place)
{
    if (std::abs(inlineLength(notes) - inlineLength(place)) <= KvLength::kTolerance)
        return;
    if (auto* flow = kvCast<FlowReferenceArea>(notes))
        flow->reformatContent();
}

// A repeated header's or footer's note filed on the page being cut went on with the rest of
// the table: where its citation stands on the note's new page, it is not deferred.
void settleCopiesBesideTheirRows(Area* moved)
{
    const Area* page = moved->getContainingPage();
    for (Area* c = moved->getFirstChildArea(); c && page; c = c->getNextSiblingArea()) {
        auto* note = kvCast<FootnoteArea>(c);
        const Area* citation = note && note->isRepeatedCopy() && note->isDeferred() ? note->getLastCitationFragment() : nullptr;
        if (citation && citation->getContainingPage() == page)
            note->setDeferred(false);
    }
}

// Notes whose citing lines the split carried into the new flow stand on their citations' page.
void settleNotesCarriedInto(Area* moved, const Area* flow)
{
    for (Area* c = moved->getFirstChildArea(); c && flow; c = c->getNextSiblingArea()) {
        auto* note = kvCast<FootnoteArea>(c);
        const Area* citation = note && note->isDeferred() && note->isFirst() && !note->isRepeatedCopy()
                                   ? note->getLastCitationFragment()
                                   : nullptr;
        if (citation && citation->isDescendantOf(flow))
            note->setDeferred(false);
    }
}

// Footnotes that moved on with their citations (a table's rows carried to the next page) are
// not deferred: where nothing in the moved area is, it is the page's own and not continued
// from the page before, which drops its area when no note is left there.
void standAloneWhenNothingIsDeferred(Area* before, Area* moved, FContext* ctx)
{
    if (!before || before->getNextContinued() != moved || moved->getNextContinued())
        return;
    bool holdsNote = false;
    for (Area* c = moved->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        const auto* note = kvCast<FootnoteArea>(c);
        if (!note || !note->getAnchor())
            continue;
        if (note->isDeferred() || !note->isFirst())
            return;
        holdsNote = true;
    }
    if (!holdsNote)
        return;
    before->setNextContinued(nullptr);
    moved->setPreviousContinued(nullptr);
    for (Area* c = before->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (const auto* note = kvCast<FootnoteArea>(c); note && note->getAnchor())
            return;
    }
    if (ctx)
        ctx->removeArea(before);
    else if (Area* owner = before->getParentArea())
        owner->removeChild(before);
}

} // namespace

void FOPageSequence::settleColumnNotesOfFragments(Area* flow)
{
    for (Area* f = flow; f; f = f->getNextContinued()) {
        Area* column = kvCast<ColumnReferenceArea>(f->getParentArea());
        Area* notes = firstChildOfKind(column, KN_FootnoteReferenceArea);
        Area* before = notes ? notes->getPreviousContinued() : nullptr;
        if (!before || before->getParentArea() == column)
            continue;
        // Notes whose citations the split carried into this column stand beside them; an area
        // holding only such whole notes continues nothing.
        bool holdsNote = false;
        bool continues = false;
        for (Area* c = notes->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
            auto* note = kvCast<FootnoteArea>(c);
            if (!note || !note->getAnchor())
                continue;
            const Area* citation = note->isDeferred() && note->isFirst() ? note->getLastCitationFragment() : nullptr;
            if (citation && citation->isDescendantOf(column))
                note->setDeferred(false);
            holdsNote = true;
            continues = continues || note->isDeferred() || !note->isFirst();
        }
        if (holdsNote && !continues) {
            before->setNextContinued(nullptr);
            notes->setPreviousContinued(nullptr);
        }
    }
}

bool FOPageSequence::hasContinuedNoteArea(const Area* flowArea) const
{
    Area* column = flowArea ? flowArea->getParentArea() : nullptr;
    if (!kvCast<ColumnReferenceArea>(column))
        return false;
    if (Area* region = regionOf(column)) {
        if (continuedBeside(firstChildOfKind(region, KN_BeforeFloatReferenceArea)) ||
            continuedBeside(firstChildOfKind(region, KN_FootnoteReferenceArea)))
            return true;
    }
    return continuedBeside(firstChildOfKind(column, KN_FootnoteReferenceArea)) != nullptr;
}

bool FOPageSequence::moveContinuedNoteAreas(Area* prevFlow, Area* newFlow)
{
    Area* prevColumn = prevFlow ? kvCast<ColumnReferenceArea>(prevFlow->getParentArea()) : nullptr;
    if (!prevColumn)
        return false;
    Area* newColumn = newFlow ? kvCast<ColumnReferenceArea>(newFlow->getParentArea()) : nullptr;
    const bool flowGiven = newFlow != nullptr;
    KvPtr<Area> madeColumn;
    KvPtr<Area> madeFlow;
    bool moved = false;

    // Column level: the continued footnotes go to the next column.
    Area* first = firstChildOfKind(prevColumn, KN_FootnoteReferenceArea);
    while (Area* next = continuedBeside(first)) {
        KvPtr<Area> notes(next);
        if (!newFlow && !newColumn) {
            const int32_t k = prevColumn->getColumnNumber();
            Area* row = prevColumn->getParentArea();
            if (!row || k >= prevColumn->getColumnCount())
                break;
            // The column is begun when the flow reaches it.
            madeColumn = createArea(KvName(KN_ColumnReferenceArea), nullptr);
            if (!madeColumn)
                break;
            row->insertBefore(madeColumn.get(), prevColumn->getNextSiblingArea());
            const float width = inlineLength(prevColumn);
            const float separation = float(MultiColumnReferenceArea::getColumnSeparation(row));
            madeColumn->setIPDimRange(DRLengthRange(KvLength(width)));
            madeColumn->setPosition(DRSide::BEFORE, prevColumn->getPosition(DRSide::BEFORE));
            madeColumn->setPosition(DRSide::START,
                                    KvLength(float(k) * (width + (std::isnan(separation) ? 0.0f : separation))));
            madeColumn->setPosition(DRSide::END, KvLength::autoLength());
            madeFlow = createArea(KvName(KN_NormalFlowReferenceArea), madeColumn.get());
            newColumn = madeColumn.get();
            newFlow = madeFlow.get();
            newColumn->appendChild(notes.get());
            reformatForWidth(notes.get(), newColumn);
        } else if (newColumn) {
            newColumn->appendChild(notes.get());
        } else {
            break;
        }
        settleCopiesBesideTheirRows(notes.get());
        moved = true;
    }

    // Region level: continued before-floats and footnotes go to the new flow's region.
    Area* from = regionOf(prevColumn);
    Area* target = flowGiven ? regionOf(newColumn) : nullptr;
    if (from && target && from != target) {
        for (KvNameEnum kind : {KN_BeforeFloatReferenceArea, KN_FootnoteReferenceArea}) {
            std::vector<KvPtr<Area>> moving;
            Area* firstOfKind = firstChildOfKind(from, kind);
            for (Area* a = firstOfKind ? firstOfKind->getNextSiblingArea() : nullptr; a; a = a->getNextSiblingArea()) {
                if (a->getAreaName() == kind)
                    moving.emplace_back(a);
            }
            for (const KvPtr<Area>& a : moving) {
                target->appendChild(a.get());
                reformatForWidth(a.get(), target);
                if (kind == KN_FootnoteReferenceArea) {
                    settleCopiesBesideTheirRows(a.get());
                    settleNotesCarriedInto(a.get(), newFlow);
                }
                moved = true;
            }
            if (kind == KN_FootnoteReferenceArea && moving.size() == 1)
                standAloneWhenNothingIsDeferred(firstOfKind, moving.front().get(), getFContext());
        }
    }
    if (moved && newFlow)
        fitMainAreaToNotes(newFlow);
    return moved;
}

void FOPageSequence::mergeFootnoteReferenceAreas(Area* flowArea)
{
    Area* column = flowArea ? kvCast<ColumnReferenceArea>(flowArea->getParentArea()) : nullptr;
    Area* first = firstChildOfKind(column, KN_FootnoteReferenceArea);
    if (!first)
        return;
    FContext* ctx = getFContext();
    while (Area* next = continuedBeside(first)) {
        KvPtr<Area> hold(next);
        std::vector<KvPtr<Area>> notes;
        for (Area* c = next->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
            if (kvCast<FootnoteArea>(c))
                notes.emplace_back(c);
        }
        // A footnote whose citation went away belongs to nothing any more.
        for (const KvPtr<Area>& note : notes) {
            if (static_cast<FootnoteArea*>(note.get())->getAnchor())
                first->appendChild(note.get());
            else if (ctx)
                ctx->removeArea(note.get());
            else
                next->removeChild(note.get());
        }
        if (ctx)
            ctx->removeArea(next);
        else
            column->removeChild(next);
    }
    first->setNextContinued(nullptr);
    first->refinish();
}

} // namespace DroEngine

// Side notes: footnote bodies laid out in the start or end region of the page, beside the
// line that cites them.
#include <cmath>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

namespace {

float num(KvLength l)
{
    const float v = float(l);
    return std::isnan(v) ? 0.0f : v;
}

Area* pageOf(const Area* a)
{
    for (Area* p = a ? a->getParentArea() : nullptr; p; p = p->getParentArea()) {
        if (kvCast<PageViewportArea>(p))
            return p;
    }
    return nullptr;
}

Area* viewportAbove(const Area* a)
{
    for (Area* p = a ? a->getParentArea() : nullptr; p; p = p->getParentArea()) {
        if (kvCast<RegionViewportArea>(p))
            return p;
    }
    return nullptr;
}

void restackFromTop(Area* area)
{
    AreaCursor cursor;
    cursor.initBlock(area, AreaCursor::Position::BeforeEdge).restackFrom();
}

Area* makeSideNoteReferenceArea(FObject* fo, Area* region, FContext* ctx)
{
    KvPtr<Area> area = fo ? fo->createArea(KvName(KN_SideNoteReferenceArea), region) : KvPtr<Area>();
    if (!area)
        return nullptr;
    if (ctx) {
        Area* current = ctx->getCurrentArea();
        ctx->beginArea(area.get());
        ctx->setCurrentArea(current);
    } else {
        area->begin();
    }
    return area.get();
}

// Where the line holding the citation stands on its page, in the coordinates of its region.
float citationTop(const Area* citation)
{
    const Area* line = citation->isLineArea() ? citation : citation->getContainingLineArea();
    if (!line)
        line = citation;
    const DRSpace before = line->getSpace(DRSide::BEFORE);
    // The space before the line counts unless it is suppressed: a line at 120 with an optimum
    // space of 6 gives 114, and a column at 40 then makes it 154.
    float target = num(line->getPosition(DRSide::BEFORE)) - (before.isSuppressed() ? 0.0f : num(before.getOptimum()));
    for (Area* r = line->getContainingReferenceArea(); r; r = r->getContainingReferenceArea()) {
        // Positions on swapped axes cannot be added to this sum, so the top of the region is used
        // instead.
        if (r->isBpIpSwapped())
            return 0.0f;
        target += num(r->getPosition(DRSide::BEFORE));
        if (kvCast<NormalFlowReferenceArea>(r)) {
            if (Area* column = r->getParentArea())
                target += num(column->getPosition(DRSide::BEFORE));
            break;
        }
    }
    return target;
}

} // namespace

// Takes a page viewport or its page reference area. When the page has no region on that side, the
// page reference area itself is returned, so notes then sit directly in it and both sides can give
// the same area.
Area* findSideRegionArea(Area* page, KvName side)
{
    if (!page)
        return nullptr;
    Area* reference = kvCast<PageViewportArea>(page) ? page->getFirstChildArea() : page;
    if (!kvCast<PageReferenceArea>(reference))
        return nullptr;
    const KvNameEnum sought = reference->getResolvedFloatPosition(side) == KN_start ? KN_region_start : KN_region_end;
    for (Area* c = reference->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (c->getSetupByName() == sought)
            return c;
    }
    return reference;
}

Area* getSideNoteReferenceArea(Area* region)
{
    for (Area* c = region ? region->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (kvCast<SideNoteReferenceArea>(c))
            return c;
    }
    return nullptr;
}

// Leaves a new side note area as the current area, so that what is formatted next goes into it,
// while the saver holds the place of the citation. With no region the method returns before
// saving, so there is nothing to restore.
void FOFootnoteBody::placeSideNote(KvName side, KvName alignment)
{
    FContext* ctx = getFContext();
    Area* region = ctx ? findSideRegionArea(ctx->getCurrentPage(), side) : nullptr;
    if (!region)
        return;
    Area* notes = getSideNoteReferenceArea(region);
    m_saver.saveAndReset(ctx, /*nested=*/true);
    if (!notes) {
        // The sequence, not this footnote body, generates the reference area, since notes of other
        // footnotes share it.
        FObject* sequence = getFOPageSequence();
        KvPtr<Area> made = sequence ? sequence->createArea(KvName(KN_SideNoteReferenceArea), region) : KvPtr<Area>();
        notes = made.get();
        if (notes)
            ctx->beginArea(notes);
    }
    KvPtr<Area> area = notes ? createArea(KvName(KN_SideNoteArea), notes) : KvPtr<Area>();
    auto* note = kvCast<SideNoteArea>(area.get());
    // Without a note area the context is restored and the walk is sent to leave this object
    // instead of entering its content.
    if (!note) {
        m_saver.restoreKeepingPosition(ctx);
        ctx->setNextFO(this, FOVisit::kLeaving);
        return;
    }
    note->setSide(side);
    note->setAlignment(alignment);
    ctx->setCurrentArea(notes);
    ctx->beginArea(note);
    // The saved context still knows the area that was current at the citation; its last child
    // becomes the anchor.
    const Area* current = m_saver.getSaved() ? m_saver.getSaved()->getCurrentArea() : nullptr;
    note->setAnchor(current ? current->getLastChildArea() : nullptr);
}

void SideNoteReferenceArea::finish()
{
    refinish();
    Area::finish();
}

// Notes follow their citations first: when a citation stands on a later page, its note is moved
// there. Then duplicates are suppressed and the notes that stay are laid out.
void SideNoteReferenceArea::refinish()
{
    Area* page = pageOf(this);
    Area* target = nullptr;
    SideNoteArea* moving = nullptr;
    for (Area* c = getFirstChildArea(); c && page && !moving; c = c->getNextSiblingArea()) {
        auto* note = kvCast<SideNoteArea>(c);
        Area* last = note ? note->getLastCitationFragment() : nullptr;
        Area* citedOn = last ? pageOf(last) : nullptr;
        if (!citedOn || citedOn == page)
            continue;
        // Only following pages are searched, so a note cited on an earlier page stays. One call
        // serves a single target page, that of the first such note.
        for (Area* p = page->getNextSiblingArea(); p; p = p->getNextSiblingArea()) {
            if (p == citedOn) {
                target = p;
                moving = note;
                break;
            }
        }
    }
    if (moving) {
        Area* region = findSideRegionArea(target, moving->getSide());
        Area* notes = getSideNoteReferenceArea(region);
        if (!notes && region)
            notes = makeSideNoteReferenceArea(target->getGeneratedBy(), region, nullptr);
        if (notes) {
            // Taken once before the loop, so moved notes keep their order ahead of those already
            // there: A and B moved to a page with C give A, B, C.
            Area* first = notes->getFirstChildArea();
            for (Area* c = moving; c;) {
                // Read before insertBefore relinks c into the other area.
                Area* next = c->getNextSiblingArea();
                auto* note = kvCast<SideNoteArea>(c);
                Area* last = note ? note->getLastCitationFragment() : nullptr;
                if (note && last && pageOf(last) == target) {
                    notes->insertBefore(note, first);
                    if (note == moving)
                        note->setOffset(DRLengthRange(KvLength(0.0f)));
                    note->refinish();
                }
                c = next;
            }
        }
    }
    suppressDuplicateFootnotes(this);
    layoutSideNotes();
    Area::refinish();
}

void SideNoteReferenceArea::layoutSideNotes()
{
    // Refinishing can repeat this layout, so offsets left by an earlier run are cleared before
    // stacking.
    setContentAlignOffset(KvLength(0.0f));
    if (auto* lead = kvCast<NormalArea>(getFirstChildArea()))
        lead->setOffset(DRLengthRange(KvLength(0.0f)));
    restackFromTop(this);
    auto* first = kvCast<SideNoteArea>(getFirstChildArea());
    if (!first)
        return;
    const KvName alignment = first->getAlignment();
    if (alignment == KN_before)
        return;
    const float extent = num(getBPDimRange().getLength());
    const float amount = num(getRunningContentAmount().getLength());
    if (alignment == KN_after) {
        // The first note's alignment decides for the whole area: notes 120 high in an extent of
        // 500 move down by 380.
        setContentAlignOffset(KvLength(extent - amount));
        return;
    }

    // Citation tops are measured in the citing region, notes in this one. The shift is the
    // difference between the two viewports' before positions, such as 60 against 0, taken from the
    // first note that has a citation.
    float shift = 0.0f;
    for (Area* c = first; c; c = c->getNextSiblingArea()) {
        auto* note = kvCast<SideNoteArea>(c);
        Area* last = note ? note->getLastCitationFragment() : nullptr;
        if (!last)
            continue;
        const Area* cited = viewportAbove(last);
        const Area* own = viewportAbove(this);
        if (cited && own) {
            shift = float(cited->getPosition(DRSide::BEFORE)) - float(own->getPosition(DRSide::BEFORE));
            if (std::isnan(shift))
                shift = 0.0f;
        }
        break;
    }
    float bottom = 0.0f;
    for (Area* c = first; c; c = c->getNextSiblingArea()) {
        auto* note = kvCast<SideNoteArea>(c);
        if (!note)
            continue;
        Area* last = note->getLastCitationFragment();
        // A note stands at its citation or directly below the note before, whichever is lower.
        // With targets 100 and 110 and heights of 30, the first gets a gap of 100 and ends at 130,
        // and the second starts at 130 without a gap. A note without a citation follows the
        // previous one.
        const float target = last ? citationTop(last) + shift : bottom;
        note->setExtraBeforeOffset(0.0f);
        if (bottom < target) {
            note->setExtraBeforeOffset(target - bottom);
            note->setSideFloatClearedFlag(true);
            bottom = target;
        }
        note->setOffset(DRLengthRange(KvLength(bottom)));
        bottom += num(note->getBPDimRange().getLength());
    }
    restackFromTop(this);
    float excess = num(getRunningContentAmount().getLength()) - extent;
    if (!(excess > 0.0f))
        return;
    // Overflow is taken out of the gaps from the last note upwards. With gaps of 100 and 50 and an
    // excess of 70, the second drops to 0, 20 remain, and the first becomes 80. Excess beyond the
    // gaps stays.
    for (Area* c = getLastChildArea(); c && excess > 0.0f; c = c->getPreviousSiblingArea()) {
        auto* note = kvCast<SideNoteArea>(c);
        if (!note)
            break;
        const float gap = note->getExtraBeforeOffset();
        if (std::isnan(gap))
            break;
        if (gap < excess) {
            excess -= gap;
            note->setExtraBeforeOffset(0.0f);
            continue;
        }
        note->setExtraBeforeOffset(gap - excess);
        if (!note->getPreviousSiblingArea())
            note->setOffset(DRLengthRange(KvLength(gap - excess)));
        break;
    }
    restackFromTop(this);
}

void FOPageSequence::finishSideNoteAreas(Area* page)
{
    Area* start = getSideNoteReferenceArea(findSideRegionArea(page, KvName(KN_start)));
    Area* end = getSideNoteReferenceArea(findSideRegionArea(page, KvName(KN_end)));
    for (Area* notes : {start, end}) {
        if (!notes || (notes == end && end == start))
            continue;
        // finish() runs refinish() itself before the base class step, so both branches bring notes
        // to their citations' pages and lay them out.
        if (notes->isFinished())
            notes->refinish();
        else
            notes->finish();
    }
}

} // namespace DroEngine

// Footnote reference areas of a region body (or of a column), and the fitting of the main
// area between the before-floats above it and the footnotes below it.
#include <cmath>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

namespace {

// Looks at direct children only and returns the first match, or null if there is none or the
// parent is null.
Area* childOfKind(const Area* parent, KvNameEnum kind)
{
    for (Area* c = parent ? parent->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (c->getAreaName() == kind)
            return c;
    }
    return nullptr;
}

// The note area measures exactly its content; the length it now has.
float sizeToContent(Area* notes)
{
    if (!notes)
        return 0.0f;
    float length = float(notes->getContentAmount().getLength());
    // NaN stands for a length not yet resolved and counts as no content, so the sums built on the
    // result stay usable.
    if (std::isnan(length))
        length = 0.0f;
    notes->setBPDimRange(DRLengthRange(KvLength(length)));
    return length;
}

// The first footnote of a reference area, its separator passed over.
Area* firstFootnote(const Area* notes)
{
    auto* first = kvCast<FootnoteArea>(notes ? notes->getFirstChildNormalArea() : nullptr);
    if (first && !first->getAnchor())
        return kvCast<FootnoteArea>(first->getNextSiblingArea());
    return first;
}

// The footnotes of a region or column asked to stand right under the text: the space the
// text leaves goes below the notes.
void raiseUnder(Area* above, Area* notes, float used, float beforeOfAbove)
{
    Area* first = firstFootnote(notes);
    // The first footnote's alignment decides for the whole note area.
    if (!above || !first || getFootnoteAlignOption(first) != KN_before)
        return;
    const float length = float(above->getBPDimRange().getLength());
    const float free = length - used;
    // Written as a negation so that NaN, from an unresolved extent, returns here as well.
    if (!(free > 0.0f))
        return;
    const float after = float(above->getPosition(DRSide::AFTER));
    // With an extent of 700 and 500 in use, 200 is free: the upper area shrinks to 500, its after
    // position grows by 200, and the notes start at 500 plus the upper area's own offset.
    above->setPosition(DRSide::AFTER, KvLength((std::isnan(after) ? 0.0f : after) + free));
    above->setBPDimRange(DRLengthRange(KvLength(length - free)));
    notes->setPosition(DRSide::BEFORE, KvLength(length - free + beforeOfAbove));
    // The before position is now fixed, so the after side is freed and the space left over falls
    // below the notes.
    notes->setPosition(DRSide::AFTER, KvLength::autoLength());
}

// A column without a flow area, or with an unresolved content length, counts as empty.
float flowContent(const Area* column)
{
    const Area* flow = childOfKind(column, KN_NormalFlowReferenceArea);
    const float used = flow ? float(flow->getContentAmount().getLength()) : 0.0f;
    return std::isnan(used) ? 0.0f : used;
}

} // namespace

// Creates the footnote reference area, begins it and fills in the separator. The returned area is
// still open: it is not ended here. The local KvPtr lets go on return, so the raw pointer is good
// only as long as the area is held elsewhere.
Area* FOPageSequence::formatFootnoteSeparator(Area* area, KvName placement)
{
    FContext* ctx = getFContext();
    if (!ctx || !area)
        return nullptr;
    // Column footnotes go beside the given area in its own parent; for any other placement the
    // enclosing region takes them.
    Area* parent = placement == KN_column ? area->getParentArea()
                                          : kvCast<Area>(area->getAncestorByName(KvName(KN_RegionReferenceArea)));
    if (!parent)
        return nullptr;
    KvPtr<Area> notes = createArea(KvName(KN_FootnoteReferenceArea), parent);
    if (!notes)
        return nullptr;
    notes->setPosition(DRSide::BEFORE, KvLength::autoLength());
    ctx->beginArea(notes.get());
    // The footnotes stand at the after edge of the area.
    notes->setTrait(FPName(KN_display_align), KvValue(KvName(KN_after)));
    // Without this flow the area starts directly with footnotes, which is why firstFootnote()
    // tests for an anchor before it passes over the first child.
    if (FObject* separator = findFlowByName(KvName(KN_xsl_footnote_separator)))
        makeFootnoteSeparatorArea(separator, notes.get());
    return notes.get();
}

// The separator is built as a footnote area like the notes themselves; what tells it apart later
// is that it has no anchor.
void FOPageSequence::makeFootnoteSeparatorArea(FObject* staticContent, Area* parent)
{
    makeSeparatorArea(staticContent, parent, KvName(KN_FootnoteArea));
}

void FOPageSequence::makeSeparatorArea(FObject* staticContent, Area* parent, KvName kind)
{
    FContext* ctx = getFContext();
    if (!ctx || !staticContent || !parent)
        return;
    KvPtr<Area> area = createArea(kind, parent);
    if (!area)
        return;
    ctx->beginArea(area.get());
    formatStaticContent(staticContent);
    // Close what the static content left open, down to the separator's own area.
    while (Area* current = ctx->getCurrentArea()) {
        const bool last = current == area.get();
        ctx->endArea();
        // Also stops if endArea() left the same area current, as the loop would otherwise never
        // end.
        if (last || ctx->getCurrentArea() == current)
            break;
    }
}

// Sizes the floats and footnotes of the region to their content and gives the main area the rest,
// then does the same for flow and notes in the columns. It does nothing unless the area sits in a
// column of a main area within a region.
void FOPageSequence::fitMainAreaToNotes(Area* area)
{
    Area* column = area ? area->getParentArea() : nullptr;
    if (!kvCast<ColumnReferenceArea>(column))
        return;
    Area* main = kvCast<MainReferenceArea>(column->getParentArea());
    Area* region = main ? kvCast<RegionReferenceArea>(main->getParentArea()) : nullptr;
    if (!main || !region)
        return;
    // Kept for the comparison at the end, because the extent is overwritten below.
    const float old = float(main->getBPDimRange().getLength());
    const float regionLength = float(region->getBPDimRange().getLength());

    const float before = sizeToContent(childOfKind(region, KN_BeforeFloatReferenceArea));
    main->setPosition(DRSide::BEFORE, KvLength(before));
    Area* notes = childOfKind(region, KN_FootnoteReferenceArea);
    const float after = sizeToContent(notes);
    main->setPosition(DRSide::AFTER, KvLength(after));
    if (notes)
        notes->setPosition(DRSide::AFTER, KvLength(0.0f));
    // The room taken for content kept with a span row stays taken.
    const float shrunk = kvCast<MainReferenceArea>(main)->getShrinkAmount();
    // A region of 700 with floats of 50, notes of 100 and a shrink amount of 20 leaves 530. The
    // result stops at zero when the notes and floats need more than there is.
    if (!std::isnan(regionLength))
        main->setBPDimRange(DRLengthRange(KvLength(std::max(0.0f, regionLength - before - after - shrunk))));

    // Starts at the given area's column and goes on to the later ones; columns before it are not
    // touched.
    for (Area* c = column; c; c = c->getNextSiblingArea()) {
        Area* flow = childOfKind(c, KN_NormalFlowReferenceArea);
        Area* columnNotes = childOfKind(c, KN_FootnoteReferenceArea);
        if (!flow || !columnNotes)
            continue;
        const float noteLength = sizeToContent(columnNotes);
        flow->setPosition(DRSide::AFTER, KvLength(noteLength));
        columnNotes->setPosition(DRSide::AFTER, KvLength(0.0f));
        const float columnLength = float(c->getBPDimRange().getLength());
        if (!std::isnan(columnLength))
            flow->setBPDimRange(DRLengthRange(KvLength(std::max(0.0f, columnLength - noteLength))));
    }
    // The content is fitted again only if the main area lost room. The tolerance keeps mere
    // rounding differences from starting another fitting.
    if (float(main->getBPDimRange().getLength()) < old - KvLength::kTolerance)
        fitFloatsAndFootnotes(area, nullptr, true, false, false);
}

// Moves footnotes that are aligned before up against the text, first those of the region under the
// main area, then those of each column under its flow.
void FOPageSequence::raiseFootnoteAreas(Area* regionReference)
{
    Area* main = childOfKind(regionReference, KN_MainReferenceArea);
    if (!main)
        return;
    DRLengthRange amount;
    MultiColumnReferenceArea::calcContentAmount(main, amount, -1);
    const float used = std::isnan(float(amount.getLength())) ? 0.0f : float(amount.getLength());
    const float mainBefore = float(main->getPosition(DRSide::BEFORE));
    // The notes are placed within the region while the main area may start lower down, below the
    // before-floats, so its offset is added: 500 of text under an offset of 50 puts the notes at
    // 550. Within a column zero is passed.
    raiseUnder(main, childOfKind(regionReference, KN_FootnoteReferenceArea), used,
               std::isnan(mainBefore) ? 0.0f : mainBefore);
    for (Area* c = main->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        Area* flow = childOfKind(c, KN_NormalFlowReferenceArea);
        if (flow)
            raiseUnder(flow, childOfKind(c, KN_FootnoteReferenceArea), flowContent(c), 0.0f);
    }
}

} // namespace DroEngine

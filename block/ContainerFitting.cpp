// Fitting a container's content to its viewport: the space the content has, condensing it
// (font size, font stretch, word or letter spacing, line spacing) and, for overflow replace,
// the lines cut at their ends and the content that still does not fit removed.
#include <algorithm>
#include <cmath>

#include "areatree/LineNumberChain.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/CondenseLimit.h"
#include "block/FlowSplitting.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "font/DRFontManager.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

using Position = AreaCursor::Position;

constexpr float kTolerance = kFlowTolerance;
// One step of 1/1.05 when the measurement gives nothing better, and at most one of 1/1.2 a
// pass.
constexpr float kSmallStep = 0.952381f;
constexpr float kLargestStep = 0.8333333f;

float num(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

// Every place of the flow in order, descending where the cursor allows.
template <typename Visit>
void walkPlaces(FlowReferenceArea* flow, Visit visit)
{
    AreaCursor c;
    for (c.initBlock(flow, Position::BeforeEdge); !c.isAreaCursorDone();) {
        if (!visit(c))
            return;
        // After a successful descend the cursor already stands on the first place inside, so next
        // must not run as well or that place would be skipped.
        if (c.getPosition() == Position::BeforeEdge && c.descend())
            continue;
        c.next();
    }
}

// Paragraphs and the lines of each: a paragraph starts at the outermost block that is no line
// and after a line that ends with a forced break. perLine is called for every line with the
// paragraph's index.
struct Paragraphs {
    int32_t count = 0;
    int32_t largestBreaks = 0; // L: the most line breaks in one paragraph
};

template <typename PerLine>
Paragraphs countParagraphs(FlowReferenceArea* flow, PerLine perLine)
{
    Paragraphs p;
    const Area* outer = nullptr;
    int32_t lines = 0;
    bool open = false;
    auto end = [&] {
        if (open)
            p.largestBreaks = std::max(p.largestBreaks, lines - 1);
        open = false;
        lines = 0;
    };
    auto start = [&] {
        end();
        open = true;
        ++p.count;
    };
    walkPlaces(flow, [&](const AreaCursor& c) {
        Area* a = c.getArea();
        if (c.getPosition() == Position::BeforeEdge && !a->isLineArea() && kvCast<BlockArea>(a) && !outer) {
            outer = a;
            start();
        } else if (c.getPosition() == Position::AfterEdge && a == outer) {
            end();
            outer = nullptr;
        } else if (c.getPosition() == Position::LineContent) {
            if (!open)
                start();
            ++lines;
            perLine(static_cast<LineArea*>(a), p.count);
            // The line with the break still belongs to the paragraph it ends, and perLine has
            // already run with that index. A block of three lines with a break after the second
            // gives paragraphs of 2 and 1 lines.
            if (endsWithForcedLineBreak(a))
                start();
        }
        return true;
    });
    end();
    // A value of 1 makes condenseToFit try to join two lines into one, which only makes sense for
    // a lone paragraph. With several paragraphs 2 is returned instead, which selects its general
    // branches.
    if (p.largestBreaks == 1 && p.count > 1)
        p.largestBreaks = 2;
    return p;
}

// The limit of condensing for the container's FO. A malformed value is reported and replaced
// on the FO, so that the next pass reads it as it was understood.
CondenseLimit containerLimit(FObject* fo, FPName name, CondenseLimitKind kind)
{
    CondenseLimit limit;
    const KvValue value = fo->getPropertyValue(name, nullptr, fo);
    switch (readCondenseLimit(value, kind, limit)) {
    case CondenseLimitError::None:
        break;
    case CondenseLimitError::FirstToken:
        fo->reportError(DRERR_INVALID_PROPERTY_VALUE, name.getQName().toString(), condenseLimitText(value));
        fo->setOverrideValue(name, KvValue(KvName(KN_none)));
        limit = CondenseLimit();
        break;
    case CondenseLimitError::SecondToken:
        fo->reportError(DRERR_INVALID_PROPERTY_VALUE, name.getQName().toString(), condenseLimitText(value));
        // The part that was understood is written back in the form readFirst accepts for its kind:
        // a length for a font size, a plain number for a stretch.
        fo->setOverrideValue(name, kind == CondenseLimitKind::FontSize ? KvValue(KvLength(limit.limit))
                                                                        : KvValue(double(limit.limit)));
        limit.keyword = KvName();
        break;
    }
    return limit;
}

void justifyLastLine(FObject* fo)
{
    if (fo->getAttributeValue(FPName(KN_text_align_last)).isNull())
        fo->setOverrideValue(FPName(KN_text_align_last), KvValue(KvName(KN_justify)));
}

// The share of the longest paragraph that fits in the lines it should take.
float fittingFactor(float longest, float overflow, float width, float widest, bool& none)
{
    none = false;
    // Without overflow only the widest content matters: a widest of 125 in a width of 100 gives
    // 0.8. The none flag is needed besides the factor, since callers turn a factor near 1 into a
    // small step.
    if (overflow == 0.0f) {
        if (widest <= width + kTolerance) {
            none = true;
            return 1.0f;
        }
        return width / widest;
    }
    if (longest <= 0.0f) {
        none = true;
        return 1.0f;
    }
    // Adding 0.999 before floor rounds up to whole lines but ignores a remainder under a
    // thousandth of a line. With longest 250, overflow 50 and width 100 two lines remain, so the
    // factor is 200 / 250 = 0.8. The result can pass 1: an overflow of 20 leaves three lines and
    // gives 1.2.
    return std::floor((longest - overflow) / width + 0.999f) * width / longest;
}

// Every column of the multi-column area that holds the flow's column; null when there is none.
MultiColumnReferenceArea* multiColumnOf(FlowReferenceArea* flow)
{
    Area* column = flow->getParentArea();
    if (!column || column->getAreaName() != KN_ColumnReferenceArea)
        return nullptr;
    return kvCast<MultiColumnReferenceArea>(column->getParentArea());
}

FlowReferenceArea* flowOfColumn(Area* column)
{
    for (Area* c = column->getFirstChildArea(); c; c = c->getNextSiblingArea())
        if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(c))
            return flow;
    return nullptr;
}

// The columns stacked again row by row, each row as tall as its tallest content.
void layoutColumnRows(MultiColumnReferenceArea* multi)
{
    float rowTop = 0.0f;
    std::vector<Area*> row;
    // Closing a row needs the flows of its columns already stacked, as its height is their largest
    // content amount. With contents of 30 and 50 both columns become 50 tall and the next row
    // starts 50 lower.
    auto closeRow = [&] {
        float tallest = 0.0f;
        for (Area* column : row)
            if (FlowReferenceArea* flow = flowOfColumn(column))
                tallest = std::max(tallest, num(flow->getContentAmount().getLength()));
        for (Area* column : row) {
            column->setBPDimRange(DRLengthRange(KvLength(tallest)));
            if (FlowReferenceArea* flow = flowOfColumn(column))
                flow->setBPDimRange(DRLengthRange(KvLength::autoLength()));
        }
        rowTop += tallest;
        row.clear();
    };
    for (Area* c = multi->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (c->getAreaName() != KN_ColumnReferenceArea)
            continue;
        // Column number 1 starts a new row. The row before it must be closed first, because that
        // advances rowTop, which then gives this column its position.
        if (c->getColumnNumber() == 1 && !row.empty())
            closeRow();
        c->setPosition(DRSide::BEFORE, KvLength(rowTop));
        row.push_back(c);
    }
    if (!row.empty())
        closeRow();
}

void removeArea(FContext* context, Area* area)
{
    if (context)
        context->removeArea(area);
    else if (KvNode* parent = area->getParentNode())
        parent->removeChild(area);
}

// Removes from (and what follows it up to the flow's end).
void removeFrom(FlowReferenceArea* flow, Area* from)
{
    FContext* context = flow->getFContext();
    // The link to the earlier part is cut on both sides, so that the part that stays does not
    // point at an area about to be removed.
    if (Area* previous = from->getPreviousContinued()) {
        previous->setNextContinued(nullptr);
        from->setPreviousContinued(nullptr);
    }
    // Works outwards level by level: node and its later siblings go, then a parent left empty goes
    // with its own later siblings; otherwise the climb continues to the next ancestor that has
    // something after it. The guard bounds the number of rounds.
    Area* node = from;
    for (int32_t guard = 0; node && node != flow && guard < kMaxXmlNestingDepth; ++guard) {
        Area* parent = node->getParentArea();
        for (Area* n = node; n;) {
            Area* following = n->getNextSiblingArea();
            KvPtr<Area> hold(n);
            removeArea(context, n);
            n = following;
        }
        if (!parent || parent == flow)
            return;
        if (!parent->getFirstChildArea()) {
            node = parent;
            continue;
        }
        while (parent != flow && !parent->getNextSiblingArea())
            parent = parent->getParentArea();
        if (!parent || parent == flow)
            return;
        node = parent->getNextSiblingArea();
    }
}

float naturalLineWidths(FlowReferenceArea* flow)
{
    float total = 0.0f;
    walkPlaces(flow, [&](const AreaCursor& c) {
        if (c.getPosition() == Position::LineContent) {
            float w = 0.0f;
            static_cast<const LineArea*>(c.getArea())->measureContentWidth(w, nullptr, nullptr, nullptr);
            total += w;
        }
        return true;
    });
    return total;
}

} // namespace

KvLength FlowReferenceArea::getColumnAmountLimit(bool) const
{
    // The flow's own extent; auto (NaN) when the content sizes it, so that nothing overflows.
    if (!hasNodeFlag(kBPDimensionGiven))
        return KvLength::autoLength();
    return getBPDimRange().getLength();
}

int32_t FlowReferenceArea::countSpaceGaps(DRSpace::SSType type)
{
    std::vector<int32_t> sums;
    countParagraphs(this, [&](LineArea* line, int32_t paragraph) {
        if (static_cast<int32_t>(sums.size()) < paragraph)
            sums.resize(paragraph, 0);
        // Each line adds one beyond its own spaces for the break to the next line, and the
        // subtraction at the end takes off the one after the last line. Two lines with 4 and 3
        // spaces give 5 + 4 - 1 = 8 gaps.
        sums[paragraph - 1] += line->countAreasWithSpaceType(type) + 1;
    });
    int32_t largest = 0;
    for (int32_t s : sums)
        largest = std::max(largest, s);
    return largest > 0 ? largest - 1 : 0;
}

void FlowReferenceArea::squeezeLineSpacing()
{
    const float limit = num(getColumnAmountLimit());
    const float amount = num(getContentAmount().getLength());
    if (amount < limit)
        return;
    float total = 0.0f;
    int32_t n = 0;
    walkPlaces(this, [&](const AreaCursor& c) {
        if (!c.getArea()->isLineArea())
            return true;
        if (c.getPosition() == Position::BeforeEdge) {
            total += num(c.getArea()->getSpace(DRSide::BEFORE).getLength());
            ++n;
        } else if (c.getPosition() == Position::AfterEdge) {
            total += num(c.getArea()->getSpace(DRSide::AFTER).getLength());
        }
        return true;
    });
    const float over = amount - limit;
    float factor;
    // The sign of factor tells two ways of squeezing apart. Spaces that sum to 40 against an
    // excess of 10 are scaled by 0.75. If they sum to less than the excess, factor becomes a
    // negative length: limit 100, amount 130, total 10 and 12 lines give (100 - 130 + 10) / 10 =
    // -2. Fewer than three lines get 0, which also keeps the divisor positive.
    if (total < over)
        factor = n < 3 ? 0.0f : (limit - amount + total) / float(n - 2);
    else
        factor = total > 0.0f ? (total - over) / total : 1.0f;

    // The last space counted gets nothing.
    int32_t seen = 0;
    bool firstLine = true;
    Area* lastLine = nullptr;
    walkPlaces(this, [&](const AreaCursor& c) {
        Area* line = c.getArea();
        if (!line->isLineArea() || !c.isEdge())
            return true;
        const DRSide side = c.getPosition() == Position::BeforeEdge ? DRSide::BEFORE : DRSide::AFTER;
        const DRSpace s = line->getSpace(side);
        DRSpace squeezed;
        // Zero or more is a multiplier, and the space keeps its type. Below zero the factor itself
        // becomes the space, except before the first line, which would otherwise be pulled above
        // the start.
        if (factor >= 0.0f) {
            squeezed = DRSpace(s.getLengthRange() * factor, s.getSpaceType());
        } else if (side == DRSide::BEFORE && firstLine) {
            squeezed = DRSpace(KvLength(0.0f), 0);
        } else {
            squeezed = DRSpace(DRLengthRange(KvLength(factor)), 0);
        }
        if (side == DRSide::BEFORE) {
            firstLine = false;
            ++seen;
        }
        squeezed.setPrecedence(DRSpace::kSemiForce);
        line->setBlockSpace(side, squeezed);
        lastLine = line;
        return true;
    });
    // The last line is known only once the walk is over, so the negative space set after it is
    // replaced by zero here.
    if (lastLine && factor < 0.0f) {
        DRSpace s(KvLength(0.0f), 0);
        s.setPrecedence(DRSpace::kSemiForce);
        lastLine->setBlockSpace(DRSide::AFTER, s);
    }
    (void)seen;

    // Stacked again from the top.
    m_contentAmount = DRLengthRange(KvLength(0.0f));
    // The amount is rebuilt from zero with the new spaces, so the order matters: an area is placed
    // before its content is added and finished after it.
    walkPlaces(this, [&](const AreaCursor& c) {
        Area* a = c.getArea();
        if (c.getPosition() == Position::BeforeEdge) {
            // A list item body starts level with its item, not below what was stacked before it in
            // the item, so the amount goes back to the item's offset before the body is placed.
            if (a->getAreaName() == KN_ListItemBodyArea)
                if (const NormalArea* item = kvCast<NormalArea>(a->getParentArea()))
                    m_contentAmount = item->getOffset();
            placeChild(a);
        } else if (c.getPosition() == Position::AfterEdge) {
            stackFinishedChild(a);
        } else if (c.getPosition() == Position::LineContent || a->isSpecialNormalArea()) {
            addToContentAmount(a);
        }
        return true;
    });
    // An excess that squeezing did not absorb is cut from the recorded amount, so that the amount
    // stays within the limit.
    if (num(m_contentAmount.getLength()) > limit)
        m_contentAmount = DRLengthRange(KvLength(limit));
}

// Makes one step of condensing by the chosen method. A return of 1 means a property was overridden
// on the FO, which takes effect only when the content is laid out again. The line_height method
// returns 0 even after squeezing, as it restacks the existing areas itself.
int32_t FlowReferenceArea::condenseToFit(float totalWidth, float)
{
    FObject* fo = getGeneratedBy();
    if (!fo)
        return 0;
    const KvName method = fo->getPropertyValue(FPName(KN_overflow_condense), nullptr, fo).getNameValue();
    const float width = num(getIPDimRange().getLength());
    float overflow = 0.0f, widest = 0.0f;
    int32_t paragraphs = 0, fitting = 0;
    float longest = measureContent(&overflow, &widest, &paragraphs, &fitting, nullptr, nullptr, nullptr);
    const int32_t breaks = countParagraphs(this, [](LineArea*, int32_t) {}).largestBreaks;

    switch (static_cast<KvNameEnum>(method.isNull() ? KN_auto : method.getCode())) {
    case KN_line_height: {
        // Every column is squeezed before the rows are laid out, because a row's height depends on
        // the tallest of its flows.
        if (MultiColumnReferenceArea* multi = multiColumnOf(this)) {
            for (Area* c = multi->getFirstChildArea(); c; c = c->getNextSiblingArea())
                if (FlowReferenceArea* flow = c->getAreaName() == KN_ColumnReferenceArea ? flowOfColumn(c) : nullptr)
                    if (flow != this)
                        flow->squeezeLineSpacing();
            squeezeLineSpacing();
            layoutColumnRows(multi);
        } else {
            squeezeLineSpacing();
        }
        return 0;
    }
    case KN_word_spacing:
    case KN_letter_spacing: {
        if (breaks == 0)
            return 0;
        const bool word = method == KvName(KN_word_spacing);
        const int32_t n = countSpaceGaps(word ? 2 : 3) + 1 - fitting;
        if (n < 1 || fitting == 0)
            return 0;
        const FPName property(word ? KN_word_spacing : KN_letter_spacing);
        const KvValue current = fo->getPropertyValue(property, nullptr, fo);
        const float s = current.isName(KvName(KN_normal)) ? 0.0f : num(DRSpace(current, 0).getLength());
        float d;
        // One break means two lines to join into one: a totalWidth of 220 in a width of 200 with n
        // = 10 gives d = 2, so a spacing of 0 becomes -2.
        if (breaks == 1) {
            d = (totalWidth - width) / float(n);
            // The lines' minimum widths may fit where their natural widths do not: a reduction
            // that is no reduction would widen the spacing, so the natural widths decide then.
            if (d <= kTolerance)
                d = (naturalLineWidths(this) - width) / float(n);
            if (d <= kTolerance)
                return 0;
        } else if (paragraphs <= 1 || overflow > 0.0f)
            d = overflow / float(n);
        else if (widest > width + kTolerance)
            d = (widest - width) / float(n);
        else
            return 0;
        fo->setOverrideValue(property, KvValue(KvLength(s - d)));
        return 1;
    }
    case KN_font_stretch: {
        if (breaks == 0)
            return 0;
        const CondenseLimit limit = containerLimit(fo, FPName(KN_overflow_condense_limit_letter_spacing),
                                                   CondenseLimitKind::FontStretch);
        float ratio = 1.0f;
        DroFont::DRFontManager::getFontStretchRatio(fo->getPropertyValue(FPName(KN_font_stretch), nullptr, fo), ratio);
        // At the limit the stretch is left alone, and the keyword, if there is one, becomes the
        // container's overflow.
        if (std::fabs(ratio - limit.limit) <= kTolerance) {
            if (limit.keyword.isNull())
                return 0;
            fo->setOverrideValue(FPName(KN_overflow), KvValue(limit.keyword));
            return 1;
        }
        float f;
        if (breaks == 1) {
            // What totalWidth holds beyond longest takes its room first: width 200, totalWidth 230
            // and longest 220 leave 190, so f is 190 / 220, about 0.86.
            float w = width;
            if (longest < totalWidth)
                w -= totalWidth - longest;
            if (longest <= 0.0f)
                return 0;
            f = w / longest;
            // Once the stretch has been overridden, a factor clearly above 1 ends condensing.
            // Without an override the same factor leads to a small step, because the text still
            // breaks into a second line.
            if (fo->hasOverrideValue(FPName(KN_font_stretch)) && f >= 1.001f)
                return 0;
            if (f >= 0.999f)
                f = kSmallStep;
        } else {
            bool none = false;
            f = fittingFactor(longest, overflow, width, widest, none);
            if (none)
                return 0;
            // A factor near or above 1 would change next to nothing although the content does not
            // fit, so a fixed small step is taken. A strong reduction is softened to its square
            // root, 0.64 to 0.8.
            if (f >= 0.999f || f <= 0.001f)
                f = kSmallStep;
            else if (f < kLargestStep)
                f = std::sqrt(f);
        }
        // The factor applies to the present ratio, so the steps of several passes multiply.
        // Raising the result to the limit lets the comparison above match on the next pass and
        // hand over to the keyword.
        float stretch = f * ratio;
        if (stretch >= 1.0f)
            return 0;
        stretch = std::max(stretch, limit.limit);
        fo->setOverrideValue(FPName(KN_font_stretch), KvValue(double(stretch)));
        justifyLastLine(fo);
        return 1;
    }
    case KN_auto:
    case KN_font_size: {
        CondenseLimit limit =
            containerLimit(fo, FPName(KN_overflow_condense_limit_font_size), CondenseLimitKind::FontSize);
        // A fixed line height gains nothing from smaller text once every paragraph fits a line.
        KvValue lineHeight = fo->getPropertyValue(FPName(KN_line_height), nullptr, fo);
        if (lineHeight.isCompound())
            lineHeight = lineHeight.getNamedItem(KvName());
        const bool relative = lineHeight.isNull() || lineHeight.isName(KvName(KN_normal)) || lineHeight.isPlainNumber();
        if (!relative && longest + kTolerance < width)
            return 0;
        // Both figures are reduced when the overflow is more than one width: width 100, longest
        // 550 and overflow 250 become 400 and 150, so fittingFactor gives 300 / 400 = 0.75 instead
        // of 300 / 550, about 0.55.
        if (overflow > width) {
            longest -= overflow - width;
            overflow -= width;
        }
        bool none = false;
        float f = fittingFactor(longest, overflow, width, widest, none);
        if (none)
            return 0;
        // The size shrinks by at most kLargestStep at once: a factor of 0.75 becomes 0.833, which
        // takes a size of 12 to 10 and leaves the rest to later passes.
        if (f > 0.001f && f < 0.999f)
            f = std::max(f, kLargestStep);
        else
            f = kSmallStep;
        const float size = num(fo->getFontSize());
        // A limit above the present size must not enlarge the text. With size 8 and limit 10 the
        // limit becomes 8, smaller is raised to 8, and the keyword takes over.
        if (limit.limit > size)
            limit.limit = size;
        float smaller = size * f;
        if (limit.limit > kTolerance && smaller < limit.limit)
            smaller = limit.limit;
        if (size <= smaller) {
            if (limit.keyword.isNull())
                return 0;
            fo->setOverrideValue(FPName(KN_overflow), KvValue(limit.keyword));
            return 1;
        }
        fo->setOverrideValue(FPName(KN_font_size), KvValue(KvLength(smaller)));
        fo->setNodeFlag(FOFlag::hasFontSize, true);
        justifyLastLine(fo);
        return 1;
    }
    default:
        return 0;
    }
}

void FlowReferenceArea::relayoutLinesToFit()
{
    // Placing and stacking must not react to the overflow while lines are cut.
    const KvValue* held = findTraitAttribute(FPName(KN_overflow));
    const KvValue savedOverflow = held ? *held : KvValue();
    setTraitAttribute(FPName(KN_overflow), KvValue(KvName(KN_auto)));
    const float limit = num(getColumnAmountLimit());
    // The first pass cuts lines while stacking; later passes only stack what is left. Another pass
    // is needed after a removal because m_contentAmount still includes the area that went.
    for (int32_t pass = 0; pass < kMaxCondenseAttempts; ++pass) {
        m_contentAmount = DRLengthRange(KvLength(0.0f));
        Area* firstLine = nullptr;
        Area* beyond = nullptr;
        bool failed = false;
        AreaCursor c;
        for (c.initBlock(this, Position::BeforeEdge); !c.isAreaCursorDone() && !beyond && !failed;) {
            Area* a = c.getArea();
            switch (c.getPosition()) {
            case Position::BeforeEdge:
                if (pass == 0 && a->isLineArea()) {
                    LineArea* line = static_cast<LineArea*>(a);
                    if (!firstLine)
                        firstLine = line;
                    // Only a line wider than the container has content to replace.
                    if (num(line->getRunningContentAmount().getLength()) > num(line->getIPDimRange().getLength()) + kTolerance) {
                        // Replacing content changes the line, so refinish runs before placeChild
                        // takes it. A line that cannot be cut ends the work, and no further areas
                        // are removed.
                        if (!line->replaceOverflowContent()) {
                            failed = true;
                            break;
                        }
                        line->refinish();
                    }
                }
                if (a->getAreaName() == KN_ListItemBodyArea)
                    if (const NormalArea* item = kvCast<NormalArea>(a->getParentArea()))
                        m_contentAmount = item->getOffset();
                placeChild(a);
                if (c.descend())
                    continue;
                break;
            case Position::AfterEdge:
                stackFinishedChild(a);
                break;
            default:
                addToContentAmount(a);
                // The test follows the addition, so the area that crosses the limit is itself the
                // first to go. With a limit of 100 and lines of 30 that is the fourth line, at
                // 120.
                if (num(m_contentAmount.getLength()) > limit + kTolerance)
                    beyond = a;
                break;
            }
            if (!beyond && !failed)
                c.next();
        }
        if (failed || !getFirstChildArea() || !beyond)
            break;
        // If the first line already passes the limit on the first pass, it is kept, and removal
        // starts with its next sibling.
        if (beyond == firstLine) {
            if (Area* next = beyond->getNextSiblingArea())
                removeFrom(this, next);
            break;
        }
        removeFrom(this, beyond);
    }
    // Null means no value was held before, so the temporary auto is removed instead of being
    // replaced by a null value.
    if (savedOverflow.isNull())
        removeTraitAttribute(FPName(KN_overflow));
    else
        setTraitAttribute(FPName(KN_overflow), savedOverflow);
}

} // namespace DroEngine

// How side floats narrow the blocks and lines beside them, and where an area must move to
// clear them. Positions are along the block-progression axis of the flow reference area that
// holds the floats.
#include <algorithm>
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "fotree/FObject.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

// 0.01 mm: floats closer than this neither overlap nor block a fit.
constexpr float kBandTolerance = 0.028346457f;
// 0.001 mm: the least inline space left to an area beside floats.
constexpr float kLeastSpace = 0.0028346457f;

// Lengths may be NaN (auto or not yet computed). Arithmetic here goes through this so that NaN
// becomes the fallback instead of spreading through sums and comparisons.
float num(KvLength v, float fallback = 0.0f)
{
    return v.isNaN() ? fallback : float(v);
}

// Null for a null node, for a node that is not an area and for an area of another kind, so callers
// can walk mixed children. The isArea test must come first because the static casts check nothing.
SideFloatArea* asFloat(KvNode* n)
{
    return n && n->isArea() ? kvCast<SideFloatArea>(static_cast<Area*>(static_cast<KvElement*>(n))) : nullptr;
}

// Null when the nearest containing reference area is not a flow reference area; the callers then
// treat the area as having no floats to avoid.
FlowReferenceArea* floatContext(const Area* area)
{
    return kvCast<FlowReferenceArea>(area->getContainingReferenceArea());
}

// start, or end for every other resolved float value.
bool isStartFloat(const SideFloatArea* s)
{
    return s->getResolvedFloatPosition(s->getTrait(FPName(KN_float)).getNameValue()) == KvName(KN_start);
}

// The float comes before the area in the flow: its anchor precedes it.
bool stopsAt(const SideFloatArea* s, const Area* self)
{
    // True ends the walk in forFloatsBefore. A float that is being placed stops at itself, so it
    // sees just the floats that come earlier in child order.
    if (s == self)
        return true;
    if (!self->isNormalArea())
        return false;
    // An anchor inside the area (a float anchored in a line) counts as before it.
    const Area* anchor = s->getAnchor();
    // A float without an anchor counts as before the area, as does one anchored in the area
    // itself.
    if (!anchor || anchor == self || anchor->isPrecedingOf(self))
        return false;
    for (const Area* a = anchor->getParentArea(); a; a = a->getParentArea())
        if (a == self)
            return false;
    return true;
}

// Calls visit with each side float of the flow that comes before self, in child order, while
// visit answers true.
template <class Visit>
void forFloatsBefore(const FlowReferenceArea* flow, const Area* self, Visit visit)
{
    for (KvNode* n = flow->getFirstChild(); n; n = n->getNextSibling()) {
        const SideFloatArea* s = asFloat(n);
        if (!s)
            continue;
        // The first float that does not come before self ends the walk, so the result relies on
        // the flow keeping its floats in anchor order.
        if (stopsAt(s, self) || !visit(s))
            return;
    }
}

float floatTop(const SideFloatArea* s)
{
    return num(s->getStoredPosition(0));
}

float floatBottom(const SideFloatArea* s)
{
    return floatTop(s) + num(s->storedBPDimRange().getLength());
}

// How far the float extends in from the start or end edge: its width plus its stored offset from
// that edge. A float 100 wide at offset 20 reaches 120, so floats side by side need no adding up.
float floatReach(const SideFloatArea* s, bool start)
{
    return num(s->storedIPDimRange().getLength()) + num(s->getStoredPosition(start ? 2 : 3));
}


// A forced break before the FO: its own break-before or that of its first descendants down
// to the first inline FO, or a break-after of its previous sibling or of that sibling's last
// descendants.
bool forcedBreakBefore(FObject* fo)
{
    auto forced = [](FObject* f, KvNameEnum property) {
        const FPName name(property);
        if (!f->isApplicableProperty(name))
            return false;
        const KvName v = f->getPropertyValue(name).getNameValue();
        return !v.isNull() && v != KvName(KN_auto);
    };
    int32_t guard = 0;
    // Descends through first FO children, since a break on a nested first block also takes effect
    // before the outer one. The guard bounds the depth, and a null FO skips both loops.
    for (FObject* f = fo; f && !f->isInlineLevel() && guard < kMaxXmlNestingDepth; ++guard) {
        if (forced(f, KN_break_before))
            return true;
        KvNode* first = f->getFirstChild();
        while (first && !first->isFO())
            first = first->getNextSibling();
        f = first ? static_cast<FObject*>(first) : nullptr;
    }
    guard = 0;
    // The mirror of the loop above: from the previous sibling down through last FO children,
    // looking for a break-after.
    for (FObject* f = fo ? fo->getPreviousSiblingFO() : nullptr; f && !f->isInlineLevel() && guard < kMaxXmlNestingDepth;
         ++guard) {
        if (forced(f, KN_break_after))
            return true;
        KvNode* last = f->getLastChild();
        while (last && !last->isFO())
            last = last->getPreviousSibling();
        f = last ? static_cast<FObject*>(last) : nullptr;
    }
    return false;
}

// The first side float of the flow belongs to the FO (its FO lies inside it).
bool firstFloatIsInside(const FlowReferenceArea* flow, const FObject* fo)
{
    for (KvNode* n = flow->getFirstChild(); n; n = n->getNextSibling())
        if (const SideFloatArea* s = asFloat(n)) {
            const FObject* own = s->getGeneratedBy();
            return fo && own && own->isDescendantOf(fo);
        }
    return false;
}

// The inline space a narrowed block needs beside the floats: its width once known, else the
// least (then the optimum) of its inline-progression-dimension.
float neededWidth(const Area* area, float fallback)
{
    if (!area->storedIPDimRange().getLength().isNaN())
        return float(area->storedIPDimRange().getLength());
    FObject* fo = area->getGeneratedBy();
    const FPName ipd(KN_inline_progression_dimension);
    if (!fo || !fo->isApplicableProperty(ipd))
        return fallback;
    // The property is resolved against the area, and the getter takes a non-const pointer, hence
    // the cast.
    const DRLengthRange wanted(fo->getPropertyValue(ipd, const_cast<Area*>(area)));
    if (!wanted.getMinimum().isNaN())
        return float(wanted.getMinimum());
    if (!wanted.getOptimum().isNaN())
        return float(wanted.getOptimum());
    return fallback;
}

float textIndentOf(const Area* line)
{
    FObject* fo = line->getGeneratedBy();
    if (!fo)
        return 0.0f;
    return num(fo->getPropertyValue(FPName(KN_text_indent), const_cast<Area*>(line)).getLengthValue());
}

// A line of a list-item label gives up its end indent to the floats instead.
void lowerLabelLineEndIndent(Area* line, float by)
{
    bool inLabel = false;
    // The search starts at the line itself and climbs until a label area is found or the parents
    // run out.
    for (const Area* a = line; a && !inLabel; a = a->getParentArea())
        inLabel = a->getAreaName() == KN_ListItemLabelArea;
    BlockArea* block = kvCast<BlockArea>(line);
    if (!inLabel || !block)
        return;
    const KvLength end = block->getIndent(DRSide::END);
    if (!end.isNaN())
        block->setIndent(DRSide::END, KvLength(float(end) - by));
}

// True when nothing but block anchor areas come before the child, so the child begins where the
// parent's content begins.
bool isFirstChildBesideAnchors(const Area* parent, const Area* child)
{
    for (Area* c = parent->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (c == child)
            return true;
        if (c->getAreaName() != KN_BlockAnchorArea)
            return false;
    }
    return false;
}

} // namespace

// The next position below pos where the space beside the floats may change, taken from float
// bottoms. It is 0 when there is no flow or no float ends below pos; setIntrusionAdjustment takes
// an answer not beyond its position as having nowhere further to go.
KvLength Area::getNextSideFloatSpacePos(KvLength pos, KvName side) const
{
    const FlowReferenceArea* flow = floatContext(this);
    if (!flow)
        return KvLength(0.0f);
    const float p = num(pos);
    float result = 0.0f, highestTop = 0.0f;
    bool found = false;
    const bool selfFloat = kvCast<SideFloatArea>(this) != nullptr;
    forFloatsBefore(flow, this, [&](const SideFloatArea* s) {
        const KvName sSide(isStartFloat(s) ? KN_start : KN_end);
        const float top = floatTop(s), bottom = floatBottom(s);
        // Floats that end at or above p offer no move. For a float being placed, a bottom above
        // the top of an earlier float is no use either, since getSideFloatSpaceStartEndPos refuses
        // positions above such a top.
        if (bottom <= p || (selfFloat && bottom < highestTop)) {
            highestTop = std::max(highestTop, top);
            return true;
        }
        if (result == 0.0f) {
            result = bottom;
        } else if (sSide == side || side == KvName(KN_both)) {
            if (!found || result < bottom) {
                found = true;
                result = bottom;
            }
        } else if (!found && bottom < result) {
            // With no side asked for, the nearest bottom wins: for p = 10 and bottoms 40, 25 and
            // 60 the result goes 40, 25 and stays 25. Once a float on the asked side has been
            // taken, others no longer pull the result up.
            result = bottom;
        }
        highestTop = std::max(highestTop, top);
        return true;
    });
    return KvLength(result);
}

// Measures how far floats reach into the band starting at pos and tells whether the area may stand
// there as far as float order and clear are concerned. Width is left to the caller. A side with no
// overlapping float stays auto, which the caller can tell apart from a reach of zero.
bool Area::getSideFloatSpaceStartEndPos(KvLength pos, KvName clear, KvLength& startIntrusion, KvLength& endIntrusion) const
{
    startIntrusion = endIntrusion = KvLength::autoLength();
    const FlowReferenceArea* flow = floatContext(this);
    if (!flow)
        return true;
    float h = num(storedBPDimRange().getLength());
    // Before layout the area has no height yet; one font size stands in so that the band is not
    // empty and can still meet a float.
    if (!(h > 0.0f))
        h = num(getFontSize());
    const float p = num(pos);
    const bool selfFloat = kvCast<SideFloatArea>(this) != nullptr;
    bool answer = true;
    forFloatsBefore(flow, this, [&](const SideFloatArea* s) {
        // An area does not clear floats generated by its own content. At the first float whose FO
        // does not precede the area's FO, clear is dropped for the rest of the walk and for the
        // final test as well.
        if (clear != KvName(KN_none) && isNormalArea() && !isLineArea() && isFirst()) {
            const FObject* own = getGeneratedBy();
            const FObject* other = s->getGeneratedBy();
            if (own && other && !other->isPrecedingOf(own))
                clear = KvName(KN_none);
        }
        const bool start = isStartFloat(s);
        const float top = floatTop(s), bottom = floatBottom(s);
        // The float starts below p. A float being placed may not stand higher than an earlier
        // float, so the position is refused at once.
        if (p < top) {
            // A float further down that is on neither side (left, right) blocks the band above it.
            const KvName resolved = s->getResolvedFloatPosition(s->getTrait(FPName(KN_float)).getNameValue());
            const bool otherSide = resolved != KvName(KN_start) && resolved != KvName(KN_end);
            if (selfFloat || (!isLineArea() && otherSide && s->getAnchor() && s->getAnchor()->isPrecedingOf(this))) {
                startIntrusion = endIntrusion = KvLength::autoLength();
                answer = false;
                return false;
            }
        }
        // The band and the float must overlap by more than the tolerance at both ends. With p =
        // 100 and a float ending at 100.02 the float counts as passed, so rounding cannot push a
        // line down.
        if (top + kBandTolerance < p + h && p + kBandTolerance < bottom) {
            if (clear == KvName(start ? KN_start : KN_end) || clear == KvName(KN_both)) {
                answer = false;
                return false;
            }
            const float v = floatReach(s, start);
            KvLength& out = start ? startIntrusion : endIntrusion;
            // The largest reach on a side is kept, not the sum, because each reach is measured
            // from the edge: 80 and 120 give 120.
            if (out.isNaN() || float(out) < v)
                out = KvLength(v);
        }
        return true;
    });
    if (!answer)
        return false;
    auto intrudes = [](KvLength v) { return !v.isNaN() && float(v) > 0.0f; };
    if (clear == KvName(KN_start))
        return !intrudes(startIntrusion);
    if (clear == KvName(KN_end))
        return !intrudes(endIntrusion);
    if (clear == KvName(KN_both))
        return !intrudes(startIntrusion) && !intrudes(endIntrusion);
    return true;
}

// Finds where the area can stand beside the floats, moves it down if needed, then stores the start
// and end amounts its content must give up. It may first run on the parent, so positions of
// ancestors can change too. ignoreClear leaves the area's own clear property out.
void Area::setIntrusionAdjustment(bool ignoreClear)
{
    BlockArea* block = kvCast<BlockArea>(this);
    SideFloatArea* selfFloat = kvCast<SideFloatArea>(this);
    if ((!block && !selfFloat) || isInline() || getAreaName() == KN_BlockAnchorArea ||
        (kvCast<BlockViewportArea>(this) && !isFirst()))
        return;
    FlowReferenceArea* flow = floatContext(this);
    if (!flow)
        return;
    const KvName displace = getTrait(FPName(KN_intrusion_displace)).getNameValue();
    // In block mode the area is narrowed as a whole. Floats are treated this way, as are areas
    // with intrusion-displace "block" and reference areas where it is auto or unset.
    const bool blockMode = selfFloat || displace == KvName(KN_block) ||
                           ((displace.isNull() || displace == KvName(KN_auto)) && isReferenceArea());
    const DRSettings* settings = getSettings();
    const bool displaceOption = settings && settings->isBugfixIntrusionDisplace();
    const bool indentMode = displace == KvName(KN_indent);
    const bool listItem = getAreaName() == KN_ListItemArea && !(displaceOption && indentMode);
    auto store = [&](float start, float end) {
        if (selfFloat)
            selfFloat->setIntrusionAdjustments(start, end);
        else
            block->setIntrusionAdjustments(start, end);
        // NaN means that no amount is known and does not count as an intrusion.
        setSideFloatIntrusionFlag((!std::isnan(start) && start != 0.0f) || (!std::isnan(end) && end != 0.0f));
    };
    auto stored = [&](DRSide side) {
        return selfFloat ? selfFloat->getStoredIntrusionAdjustment(side) : block->getStoredIntrusionAdjustment(side);
    };

    bool anyFloat = false;
    for (KvNode* n = flow->hasSideFloats() ? flow->getFirstChild() : nullptr; n && !anyFloat; n = n->getNextSibling())
        anyFloat = asFloat(n) != nullptr;
    // With no floats in the flow nothing is measured and the parent's amounts are passed down. A
    // block-mode area keeps its own amount and takes the parent's just where its own is NaN.
    if (!anyFloat) {
        float start = stored(DRSide::START), end = stored(DRSide::END);
        if (const BlockArea* parent = kvCast<BlockArea>(getParentArea())) {
            if (!blockMode || std::isnan(start))
                start = parent->getStoredIntrusionAdjustment(DRSide::START);
            if (!blockMode || std::isnan(end))
                end = parent->getStoredIntrusionAdjustment(DRSide::END);
        }
        store(start, end);
        return;
    }

    KvName clear(KN_none);
    if (!isLineArea() && !ignoreClear) {
        const KvName c = getTrait(FPName(KN_clear)).getNameValue();
        if (!c.isNull())
            clear = getResolvedFloatPosition(c);
    }
    const bool narrowing = blockMode || isLineArea() || getAreaName() == KN_TableViewportArea ||
                           getAreaName() == KN_TableAndCaptionArea || listItem;
    // An area that neither narrows nor clears is left where it is; its lines deal with the floats
    // themselves.
    if (!narrowing && clear == KvName(KN_none))
        return;

    // Content after a forced break must not sit beside floats from before it, so the break acts
    // like clear="both". The exception is when the first float comes from inside this FO, as it
    // would then push the area below its own float.
    if (!selfFloat && isFirst() && clear != KvName(KN_both) && forcedBreakBefore(getGeneratedBy()) &&
        !firstFloatIsInside(flow, getGeneratedBy()))
        clear = KvName(KN_both);
    float p;
    if (selfFloat) {
        p = num(flow->getRunningContentAmount().getLength());
    } else {
        // The offset is taken back to the outer edge of the before border, and for a line also
        // over its space-before unless that is suppressed, so the band covers what the area really
        // occupies.
        p = num(block->getOffset().getLength()) - num(getBorderPlusPadding(DRSide::BEFORE));
        if (isLineArea() && !block->getSpace(DRSide::BEFORE).isSuppressed())
            p -= num(block->getSpace(DRSide::BEFORE).getLength());
    }
    if (selfFloat)
        setPosition(DRSide::BEFORE, KvLength(p));

    KvLength startIntrusion, endIntrusion;
    float s = 0.0f, e = 0.0f, moved = 0.0f;
    KvName search = clear;
    const float width = num(flow->storedIPDimRange().getLength());
    // Each round moves p down to where the floats change; it stops when they no longer do.
    for (int guard = 0; guard < 10000; ++guard) {
        const bool ok = getSideFloatSpaceStartEndPos(KvLength(p), clear, startIntrusion, endIntrusion);
        if (ok) {
            // A line needs at least half its font size, a float its own width, and a narrowed
            // block what neededWidth gives. An area that is here just for clear uses the half font
            // size too.
            float need = num(getFontSize()) / 2;
            if (selfFloat)
                need = num(storedIPDimRange().getLength(), need);
            else if (narrowing && !isLineArea())
                need = neededWidth(this, need);
            s = num(startIntrusion);
            e = num(endIntrusion);
            // With width 300 and reaches of 120 and 100, 80 is left: a need of 90 moves on, a need
            // of 80 stays. When neither side intrudes the area stays even if it is too wide, as
            // moving down would gain nothing.
            if (need <= width - s - e + kBandTolerance || (s == 0.0f && e == 0.0f))
                break;
        }
        const float next = num(getNextSideFloatSpacePos(KvLength(p), search));
        if (next <= p) {
            // No lower position is left, so the reaches are cut to leave a sliver of space. With
            // width 100, s = 70 and e = 50, e becomes just under 30; had s been 110, e would be 0
            // and s just under 100.
            if (width - s - e < kLeastSpace) {
                e = width - s - kLeastSpace;
                if (e < 0.0f) {
                    e = 0.0f;
                    s = width - kLeastSpace;
                }
            }
            break;
        }
        const float d = next - p;
        p += d;
        moved += d;
        if (selfFloat) {
            setPosition(DRSide::BEFORE, KvLength(p));
        } else {
            // The block offset, the total shift and the flow's running amount must move together.
            // The running amount is raised to at least the new offset, as floats placed later
            // start from it.
            block->setOffset(block->getOffset() + DRLengthRange(KvLength(d)));
            block->setExtraBeforeOffset(moved);
            DRLengthRange amount = flow->getRunningContentAmount();
            amount.toLargerEachValue(block->getOffset());
            flow->setRunningContentAmount(amount);
        }
        setSideFloatClearedFlag(true);
        // The clear side steers the first move alone; later rounds look for enough width at the
        // nearest float bottom.
        search = KvName(KN_none);
        clear = KvName(KN_none);
    }
    // An area that came this far just to clear floats has been moved and stores no amounts.
    if (!narrowing)
        return;

    // Taken from the raw measurement, before indents are counted against it.
    const bool any = !startIntrusion.isNaN() || !endIntrusion.isNaN();
    float start = s, end = e;
    if (!selfFloat) {
        float si = num(getIndent(DRSide::START)), ei = num(getIndent(DRSide::END));
        const bool lineMode = !blockMode && !indentMode;
        const bool indentLine = displaceOption && indentMode && isLineArea();
        if (start != 0.0f) {
            // The first line of a block is already set in by its text indent, so that counts as
            // space given up to the start float.
            if (!displaceOption && lineMode && LineArea::isFirstLineOfBlock(this))
                si += textIndentOf(this);
            if (indentLine) {
                si = 0.0f;
                lowerLabelLineEndIndent(this, start);
            }
            // The indent already keeps content away from the edge, so just the rest is stored: a
            // reach of 120 with an indent of 30 leaves 90, and an indent of 150 leaves 0.
            if (si != 0.0f)
                start = std::max(start - si, 0.0f);
        }
        if (end != 0.0f) {
            if (indentLine) {
                ei = 0.0f;
                lowerLabelLineEndIndent(this, end);
            }
            if (ei != 0.0f)
                end = std::max(end - ei, 0.0f);
        }
        BlockArea* parent = kvCast<BlockArea>(getParentArea());
        if (parent && !parent->isReferenceArea()) {
            // A parent that starts at the same place must be settled first, since its amounts are
            // read just below. The call climbs further while each parent is in turn a first child,
            // and skips clear so that the parent's own clear value is not applied again.
            if (parent->isFirst() && isFirstChildBesideAnchors(parent, this))
                parent->setIntrusionAdjustment(true);
            start = std::max(start, num(parent->getIntrusionAdjustment(DRSide::START)));
            float pe = num(parent->getIntrusionAdjustment(DRSide::END));
            // The parent's end position less this area's own indent is the part the indent does
            // not cover: 50 with an indent of 20 gives 30.
            if (ei != 0.0f)
                pe = num(parent->getPosition(DRSide::END)) - ei;
            end = std::max(end, pe);
        }
        if (getAreaName() == KN_ListItemArea && listItem) {
            static_cast<ListItemArea*>(this)->setListIntrusionCopy(start);
            if (!blockMode) {
                // Only the list flag narrowed the item: it keeps no pair of its own.
                start = end = 0.0f;
                store(start, end);
                setSideFloatIntrusionFlag(false);
                return;
            }
        }
    }
    store(start, end);
    // Must follow store, which sets the flag from the final amounts. Here it stays on when floats
    // overlap the band even if the indents took up the whole intrusion.
    setSideFloatIntrusionFlag(any);
}

} // namespace DroEngine

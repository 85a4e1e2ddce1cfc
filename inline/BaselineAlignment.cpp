// Baseline alignment: the offset of each inline area against its parent's baseline, and the
// walk over a finished line that gathers its content's extents above and below the line's
// baseline, sizes inline containers and the line, and places edge-aligned areas afterwards.
#include "inline/BaselineAlignment.h"

#include <cmath>

#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// In points. Extents within a thousandth of the font size count as equal to it, so float rounding
// in the sums does not bring in a strut.
constexpr float kTolerance = 0.001f;

float orZero(KvLength v)
{
    return v.isNaN() ? 0.0f : float(v);
}

// The FO's value for the area; an area without FO answers its trait.
KvValue property(const Area* area, KvNameEnum name)
{
    return area->getPropertyOrTrait(FPName(name));
}

// Asked again for every area of every line: the FO keeps the name it read.
KvNameEnum propertyName(const Area* area, KvNameEnum name, KvNameEnum fallback)
{
    const KvValue v = FObject::getKeptPropertyOrTrait(const_cast<Area*>(area), name);
    return v.isName() ? static_cast<KvNameEnum>(v.getNameValue().getCode()) : fallback;
}

bool isInlineViewport(const Area* area)
{
    return area && area->isA(InlineViewportArea::getStaticTypeID());
}

// A viewport other than an inline container.
bool isViewport(const Area* area)
{
    return area && area->isViewportArea() && !isInlineViewport(area);
}

bool isInlineContainer(const Area* area)
{
    return isInlineViewport(area) && !area->isA(GraphicViewportArea::getStaticTypeID());
}

KvNameEnum scriptBaseline(const Area* area)
{
    return static_cast<KvNameEnum>(area->getScriptBaselineIdentifier().getCode());
}

// The dominant baseline of a block-level area's own script.
KvNameEnum blockScriptBaseline(const Area* area)
{
    const KvScript script = area->getScript();
    if (!script.isKnown())
        return area->isVerticalText() ? KN_central : KN_alphabetic;
    if (script.isCJK())
        return area->isVerticalText() ? KN_central : KN_ideographic;
    return script.isHangingBaseline() ? KN_hanging : KN_alphabetic;
}

float lineHeightOf(const Area* area)
{
    // The FO as font-size context resolves normal and numbers against its own size.
    Area* a = const_cast<Area*>(area);
    FObject* fo = a->getGeneratedBy();
    const KvValue v = fo ? fo->getPropertyValue(FPName(KN_line_height), a, fo) : a->getTrait(FPName(KN_line_height));
    if (v.isNull())
        return 0.0f;
    const DRSpace space(v, 1);
    return orZero(space.getLength());
}

// The area's font size comes back in size: a container asks for it again for its strut.
float halfLeading(const Area* area, float& size)
{
    // Half the difference goes above and half below: a line height of 14.4 on a 12 pt font gives
    // 1.2, and a line height smaller than the font gives a negative value that pulls the extents
    // in.
    const float lineHeight = lineHeightOf(area);
    size = orZero(area->getFontSize());
    return (lineHeight - size) * 0.5f;
}

float baselineOffsetOf(const Area* area)
{
    return orZero(area->getBaselineOffset());
}

// The alignment-baseline edge an area is aligned to; 0 for none.
KvNameEnum edgeAlignment(const Area* area)
{
    const KvNameEnum b = propertyName(area, KN_alignment_baseline, KN_auto);
    return b == KN_before_edge || b == KN_after_edge ? b : KN_NULL;
}

bool isUseContentLeader(const Area* area)
{
    return area->isLeader() && area->getPropertyOrTrait(FPName(KN_leader_pattern)).getNameValue() == KN_use_content;
}

bool isAtomicInline(const Area* area)
{
    if (!area->getFirstChildArea())
        return true;
    const KvNameEnum kind = area->getAreaName();
    return kind != KN_InlineArea && kind != KN_BidiOverrideArea && !isUseContentLeader(area);
}

void raise(BaselineExtents& to, const BaselineExtents& by)
{
    to.above = std::max(to.above, by.above);
    to.below = std::max(to.below, by.below);
    to.aboveWithLeading = std::max(to.aboveWithLeading, by.aboveWithLeading);
    to.belowWithLeading = std::max(to.belowWithLeading, by.belowWithLeading);
}

void setExtents(BaselineExtents& r, float above, float below, float h)
{
    r.above = above;
    r.below = below;
    r.aboveWithLeading = above + h;
    r.belowWithLeading = below + h;
}

} // namespace

// Positive shifts go toward the before edge. With a parent font size of 12, sub gives -2.4 and
// super gives 4; other names, and values that are neither length nor name, give 0.
KvLength computeBaselineShift(const InlineArea* area)
{
    if (!area)
        return KvLength(0.0f);
    const KvValue v = property(area, KN_baseline_shift);
    if (v.isLength())
        return v.getLengthValue();
    if (!v.isName())
        return KvLength(0.0f);
    const Area* parent = area->getParentArea();
    const float size = parent ? orZero(parent->getFontSize()) : 0.0f;
    const KvNameEnum name = static_cast<KvNameEnum>(v.getNameValue().getCode());
    if (name == KN_sub)
        return KvLength(size / -5.0f);
    if (name == KN_super)
        return KvLength(size / 3.0f);
    return KvLength(0.0f);
}

// The result is q - p + adjust - correction: q is where J lies in the area, p where B lies in the
// reference area, each taken from that area's own baseline. With p = -6, q = -4 and nothing else,
// the area moves 2 toward the before edge so that J meets B.
KvLength computeBaselineOffset(const InlineArea* area)
{
    if (!area)
        return KvLength(0.0f);
    const bool viewportLike = area->isViewportArea();
    const bool text = area->isTextArea();

    // The alignment baseline B.
    const KvNameEnum specifiedB = propertyName(area, KN_alignment_baseline, KN_auto);
    KvNameEnum b = specifiedB;
    // Text aligns by the baseline of its script. Anything else starts with the placeholder
    // baseline, which is replaced by the dominant baseline once the walk over the ancestors has
    // found one.
    if (b == KN_auto)
        b = text ? scriptBaseline(area) : KN_baseline;

    // The adjust baseline J and the adjust length L.
    KvNameEnum j = b;
    float adjust = 0.0f;
    const KvValue adjustValue = property(area, KN_alignment_adjust);
    if (adjustValue.isLength()) {
        adjust = orZero(adjustValue.getLengthValue());
    } else if (adjustValue.isPercentage()) {
        // The base depends on the kind of area: block dimension for a viewport, font size for
        // text, line height for the rest, inline viewports among them. 50% on 12 pt text gives an
        // adjust of 6.
        float base = 0.0f;
        if (isViewport(area))
            base = orZero(area->getBPDimRange().getLength());
        else if (text)
            base = orZero(area->getFontSize());
        else
            base = lineHeightOf(area);
        adjust = float(adjustValue.getRealValue()) / 100.0f * base;
    } else if (adjustValue.isName()) {
        const KvNameEnum name = static_cast<KvNameEnum>(adjustValue.getNameValue().getCode());
        if (name == KN_auto)
            j = text ? scriptBaseline(area) : viewportLike ? KN_auto : b;
        else
            j = name;
    }

    // The reference area R and the dominant baseline D, with the correction S of inline
    // ancestors that share their parent's baseline.
    const Area* reference = nullptr;
    KvNameEnum dominant = KN_NULL;
    float correction = 0.0f;
    // The walk ends at the first ancestor that settles D, but R is fixed by the first one that
    // qualifies, so the two may differ: reset-size sets R and lets the search for D go on. Until R
    // is set, ancestors passed over add their offset to S, because alignBaselines adds those
    // offsets to this area's as well.
    for (const Area* a = area->getParentArea(); a && dominant == KN_NULL; a = a->getParentArea()) {
        const KvNameEnum db = propertyName(a, KN_dominant_baseline, KN_auto);
        switch (db) {
        case KN_auto:
            if (!a->isInline()) {
                dominant = blockScriptBaseline(a);
                if (!reference)
                    reference = a;
            } else if (!reference) {
                // An inline ancestor with a shift or an adjust of its own has left its parent's
                // baseline, so it becomes R and its offset stays in effect. Otherwise its offset
                // goes to S; asking for it may compute it in turn, which ends because each call
                // looks only at ancestors.
                const InlineArea* inlineAncestor = kvCast<InlineArea>(a);
                const bool shifted = inlineAncestor && orZero(computeBaselineShift(inlineAncestor)) != 0.0f;
                if (shifted || !property(a, KN_alignment_adjust).isName(KvName(KN_auto)))
                    reference = a;
                else
                    correction += baselineOffsetOf(a);
            }
            break;
        case KN_use_script:
            dominant = scriptBaseline(a);
            if (!reference)
                reference = a;
            break;
        case KN_no_change:
            if (!reference)
                correction += baselineOffsetOf(a);
            break;
        case KN_reset_size:
            if (!reference)
                reference = a;
            break;
        default:
            dominant = db;
            if (!reference)
                reference = a;
            break;
        }
    }
    if (!reference)
        reference = area->getParentArea();

    // J is resolved apart from B since it was copied before this step. A viewport keeps baseline
    // in J and so aligns by its own baseline.
    if (dominant != KN_NULL) {
        if (b == KN_baseline)
            b = dominant;
        if (j == KN_baseline && !viewportLike)
            j = dominant;
    }
    if (j == KN_auto)
        j = specifiedB == KN_auto || specifiedB == KN_baseline ? KN_baseline : b;

    float p = 0.0f;
    if (b != KN_baseline && reference)
        p = orZero(reference->getBaselineIdentifierOffset(KvName(b))) - orZero(reference->getBaselineBefore());
    float q = 0.0f;
    if (j != KN_baseline || isInlineContainer(area))
        q = orZero(area->getBaselineIdentifierOffset(KvName(j))) - orZero(area->getBaselineBefore());
    return KvLength(q - p + adjust - correction);
}

// A stored offset wins. A computed one includes the shift and is not kept here; alignBaselines
// stores it, and later calls answer that value.
KvLength InlineArea::getBaselineOffset() const
{
    if (!m_baselineOffset.isNaN())
        return m_baselineOffset;
    return KvLength(orZero(computeBaselineOffset(this)) + orZero(computeBaselineShift(this)));
}

// Returns whether x counts toward its parent's extents. The record brings in the flags and leaves
// with the found flags and x's extents, measured from the line's baseline, not from x's own.
bool LineArea::alignBaselines(BaselineExtents& record, Area* x)
{
    if (!x)
        return false;
    if (x->isCSS() && x->isA(InlineAnchorArea::getStaticTypeID()))
        return false;
    const Area* line = x->isLineArea() ? x : x->getContainingLineArea();

    // The offset of x's baseline from the line's.
    float o = 0.0f;
    bool deferred = false;
    const KvNameEnum edge = x->isInline() ? edgeAlignment(x) : KN_NULL;
    if (edge == KN_before_edge) {
        record.foundBeforeEdge = true;
        deferred = record.deferBeforeEdge;
    } else if (edge == KN_after_edge) {
        record.foundAfterEdge = true;
        deferred = record.deferAfterEdge;
    }
    // Offsets are relative to the parent, so they are summed from x up to the line and stored on
    // the way. With shifts disregarded, a superscript raised by 4 keeps 4 in its stored offset
    // while o, and so the extents, leave it out.
    if (!deferred && x->isInline()) {
        float shifts = 0.0f;
        for (Area* a = x; a && a != line && a->isInline(); a = a->getParentArea()) {
            const KvLength offset = a->getBaselineOffset();
            a->setBaselineOffset(offset);
            o += orZero(offset);
            if (record.disregardShifts)
                if (const InlineArea* i = kvCast<InlineArea>(a))
                    shifts += orZero(computeBaselineShift(i));
        }
        o -= shifts;
    }

    float fontSize = 0.0f;
    const float h = halfLeading(x, fontSize);
    if (!x->isInline() && !x->isLineArea()) {
        setExtents(record, 0.0f, 0.0f, 0.0f);
        return true;
    }
    if (x->isTextArea()) {
        setExtents(record, orZero(x->getBaselineBefore()) + o, orZero(x->getBaselineAfter()) - o, h);
        return true;
    }
    if (x->isInline() && isAtomicInline(x)) {
        if (deferred)
            setExtents(record, 0.0f, 0.0f, h);
        else
            setExtents(record, orZero(x->getBaselineBefore()) + o, orZero(x->getBaselineAfter()) - o, h);
    } else {
        // A container: the maxima of its children, then its own strut.
        bool any = false;
        BaselineExtents maxima = record;
        for (Area* child = x->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
            if (child->isLineNumberArea())
                continue;
            // Each child works on a copy so that its extents do not leak into its siblings; only
            // the found flags come back, and since the copy starts with them a set flag stays set.
            BaselineExtents childRecord = record;
            const bool counts = alignBaselines(childRecord, child);
            record.foundBeforeEdge = childRecord.foundBeforeEdge;
            record.foundAfterEdge = childRecord.foundAfterEdge;
            if (!counts)
                continue;
            // The first child that counts replaces the maxima instead of being raised against
            // them, so old values of the record do not take part and a negative extent survives.
            if (!any) {
                maxima.above = childRecord.above;
                maxima.below = childRecord.below;
                maxima.aboveWithLeading = childRecord.aboveWithLeading;
                maxima.belowWithLeading = childRecord.belowWithLeading;
                any = true;
            } else {
                raise(maxima, childRecord);
            }
        }
        if (!x->getFirstChildArea()) {
            // Nothing inside: the record stays as it was, and an empty line keeps its extent.
            return !x->isCSS();
        }
        if (any) {
            record.above = maxima.above;
            record.below = maxima.below;
            record.aboveWithLeading = maxima.aboveWithLeading;
            record.belowWithLeading = maxima.belowWithLeading;
        }
        // The strut keeps the container at least as tall as its own font: children reaching 6 and
        // 2 in a font of altitude 9 and depth 3 are raised to 9 and 3. Extents that already add up
        // to the font size are left as they are.
        if (std::fabs(record.above + record.below - fontSize) > kTolerance) {
            BaselineExtents strut = record;
            const float altitude = orZero(x->getTextAltitude());
            const float depth = orZero(x->getTextDepth());
            setExtents(strut, altitude + o, depth - o, h);
            raise(record, strut);
        }
    }

    if (isInlineContainer(x)) {
        // Taking o out gives the lengths from the container's own baseline. A given dimension is
        // met by splitting the difference: 20 against 9 above and 3 below gives e = 4, so the
        // after baseline lies at 7 and the extents grow by 4 on each side.
        const float top = record.above - o;
        const float bottom = record.below + o;
        const KvLength given = x->storedBPDimRange().getLength();
        if (x->hasNodeFlag(kBPDimensionGiven) && !given.isNaN()) {
            const float e = (float(given) - (top + bottom)) / 2.0f;
            if (!std::isnan(e)) {
                x->setBaselineAfter(KvLength(bottom + e));
                record.above += e;
                record.below += e;
                record.aboveWithLeading += e;
                record.belowWithLeading += e;
            }
        } else {
            x->setBPDimRange(DRLengthRange(KvLength(top + bottom)));
            x->setBaselineAfter(KvLength(bottom));
        }
    } else if (x->isLineArea()) {
        // Line-height stacking counts the half-leading, max-height does not; under other
        // strategies the line keeps the size it had.
        const KvNameEnum strategy = propertyName(x, KN_line_stacking_strategy, KN_max_height);
        if (strategy == KN_line_height) {
            x->setBPDimRange(DRLengthRange(KvLength(record.aboveWithLeading + record.belowWithLeading)));
            x->setBaselineAfter(KvLength(record.belowWithLeading));
        } else if (strategy == KN_max_height) {
            x->setBPDimRange(DRLengthRange(KvLength(record.above + record.below)));
            x->setBaselineAfter(KvLength(record.below));
        }
    }
    return true;
}

// The line has to be sized before areas can be placed against its edges, so the first pass holds
// both kinds back and only notes that they exist. Without any, one pass is enough; otherwise the
// second pass places them and sizes the line again.
void LineArea::alignLineBaselines()
{
    BaselineExtents record;
    record.disregardShifts = propertyName(this, KN_line_height_shift_adjustment, KN_consider_shifts) == KN_disregard_shifts;
    record.deferBeforeEdge = true;
    record.deferAfterEdge = true;
    alignBaselines(record, this);
    if (!record.foundBeforeEdge && !record.foundAfterEdge)
        return;
    record.deferBeforeEdge = !record.foundBeforeEdge;
    record.deferAfterEdge = !record.foundAfterEdge;
    alignBaselines(record, this);
}

} // namespace DroEngine

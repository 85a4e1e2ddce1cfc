// A line whose content is wider than the line: by the overflow of its reference area the text
// is condensed (font size, font stretch, word or letter spacing), the overflow reported, or the
// content replaced by a repeated replacement string.
#include <cmath>
#include <vector>

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/CondenseLimit.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "font/DRFont.h"
#include "font/DRFontManager.h"
#include "formatter/FContext.h"
#include "fotree/AreaHooks.h"
#include "fotree/FObject.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

using Position = AreaCursor::Position;

// Widths that differ by no more than this count as equal, which keeps rounding from being taken
// for overflow.
constexpr float kTolerance = 0.001f;
constexpr DRSpace::SSType kWordSpace = 2;
constexpr DRSpace::SSType kLetterSpace = 3;

// An unset length is NaN and would spoil every sum it enters, so it counts as 0.
float num(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

// The FO whose properties rule the reference area: the one that set it up.
FObject* ownerOf(const Area* reference)
{
    return reference ? reference->getSetupBy() : nullptr;
}

// An override on the owner wins over the value stored on the reference area. Without a reference
// area the answer is auto, for which handleOverflow does nothing.
KvName overflowOf(const Area* reference)
{
    FObject* fo = ownerOf(reference);
    if (fo && fo->hasOverrideValue(FPName(KN_overflow)))
        return fo->getOverrideValue(FPName(KN_overflow)).getNameValue();
    return reference ? reference->getOverflow() : KvName(KN_auto);
}

KvName condenseMethodOf(const Area* reference)
{
    FObject* fo = ownerOf(reference);
    const KvName method = fo ? fo->getPropertyValue(FPName(KN_overflow_condense), nullptr, fo).getNameValue() : KvName();
    return method.isNull() ? KvName(KN_auto) : method;
}

// Types outside 2 to 7 add nothing to the measured width of a text.
bool spaceTypeCounts(DRSpace::SSType type)
{
    return type >= 2 && type <= 7;
}

// The limit of a font method for the line's reference area. A malformed value is reported
// once: the property then reads as no limit on its FO.
CondenseLimit lineCondenseLimit(const Area* reference, KvName method)
{
    // Only the font size method has a limit property of its own. Font stretch and auto both read
    // the letter spacing limit, taken as a limit on the stretch.
    const bool bySize = method == KvName(KN_font_size);
    const FPName name(bySize ? KN_overflow_condense_limit_font_size : KN_overflow_condense_limit_letter_spacing);
    CondenseLimit limit;
    if (!reference)
        return limit;
    // Both limits are inherited: a block around the container may give them.
    const KvValue value = traitOrInherited(reference, name);
    const CondenseLimitError error =
        readCondenseLimit(value, bySize ? CondenseLimitKind::FontSize : CondenseLimitKind::FontStretch, limit);
    if (error == CondenseLimitError::None)
        return limit;
    if (FObject* fo = ownerOf(reference)) {
        fo->reportError(DRERR_INVALID_PROPERTY_VALUE, name.getQName().toString(), condenseLimitText(value));
        fo->setOverrideValue(name, KvValue(KvName(KN_none)));
    }
    // A fresh limit is returned, so nothing that was read from the malformed value gets through.
    return CondenseLimit();
}

// Parts that are unset stay unset instead of turning into numbers.
DRLengthRange scaled(const DRLengthRange& r, float f)
{
    auto s = [f](KvLength l) { return l.isNaN() ? l : KvLength(float(l) * f); };
    return DRLengthRange(s(r.getMinimum()), s(r.getOptimum()), s(r.getMaximum()), s(r.getLength()));
}

// The area is only borrowed, so the list is good while the line keeps its areas.
struct CountedSpace {
    Area* area;
    DRSide side;
};

// The spaces of the type at depth 0 of the line: inline containers of their own width keep
// theirs.
std::vector<CountedSpace> spacesOfType(LineArea* line, DRSpace::SSType type, float& sum)
{
    std::vector<CountedSpace> spaces;
    sum = 0.0f;
    int32_t depth = 0;
    AreaCursor c;
    for (c.initInline(line, Position::BeforeEdge); !c.isAreaCursorDone(); c.next()) {
        Area* a = c.getArea();
        const bool fixed = a->hasNodeFlag(Area::kIPDimensionGiven);
        if (c.getPosition() == Position::BeforeEdge) {
            // The start space is read before the depth goes up and the end space after it has come
            // down. The outer spaces of a container with its own width therefore count, while
            // those inside it do not.
            const DRSpace s = a->getSpace(DRSide::START);
            if (depth == 0 && s.getSpaceType() == type) {
                spaces.push_back({a, DRSide::START});
                sum += num(s.getLength());
            }
            if (fixed)
                ++depth;
        } else if (c.getPosition() == Position::AfterEdge) {
            if (fixed && depth > 0)
                --depth;
            const DRSpace s = a->getSpace(DRSide::END);
            if (depth == 0 && s.getSpaceType() == type) {
                spaces.push_back({a, DRSide::END});
                sum += num(s.getLength());
            }
        }
    }
    return spaces;
}

// Offsets and widths again from the start of the line after spaces changed.
void restackBySpaces(LineArea* line)
{
    // Here pos is the running position from the line's start. An area takes it as its offset on
    // entry, and on exit its width is the distance covered since then.
    DRLengthRange pos(KvLength(0.0f));
    int32_t depth = 0;
    AreaCursor c;
    for (c.initInline(line, Position::BeforeEdge); !c.isAreaCursorDone(); c.next()) {
        Area* a = c.getArea();
        NormalArea* normal = kvCast<NormalArea>(a);
        const bool fixed = a->hasNodeFlag(Area::kIPDimensionGiven);
        if (c.getPosition() == Position::BeforeEdge) {
            DRLengthRange edge = c.getEdgeExtent();
            edge.normalizeZeroDefault();
            pos += edge;
            if (normal && depth == 0)
                normal->setOffset(pos);
            if (fixed)
                ++depth;
        } else if (c.getPosition() == Position::AfterEdge) {
            if (fixed && depth > 0)
                --depth;
            if (normal && depth == 0) {
                // A container with a given width keeps it: the position jumps to its end whatever
                // its content measures.
                if (fixed) {
                    DRLengthRange width = a->storedIPDimRange();
                    width.normalizeZeroDefault();
                    pos = normal->getOffset() + width;
                } else {
                    a->setIPDimRange(pos - normal->getOffset());
                }
            }
            DRLengthRange edge = c.getEdgeExtent();
            edge.normalizeZeroDefault();
            pos += edge;
        } else if (depth == 0) {
            DRLengthRange width = a->storedIPDimRange();
            width.normalizeZeroDefault();
            pos += width;
        }
    }
    // Only the length of the content amount is replaced; minimum, optimum and maximum stay as they
    // were.
    DRLengthRange amount = line->getRunningContentAmount();
    amount.setLength(pos.getLength());
    line->setRunningContentAmount(amount);
}

void condenseSpacing(LineArea* line, DRSpace::SSType type)
{
    float sum = 0.0f;
    const std::vector<CountedSpace> spaces = spacesOfType(line, type, sum);
    const int32_t n = static_cast<int32_t>(spaces.size());
    if (n == 0)
        return;
    // The spaces have to shrink from sum to sum - over. With a sum of 20 and an excess of 5 each
    // is scaled by 0.75. With an excess of 30 the target is -10, which scaling cannot reach in a
    // sensible way, so the spaces are set to equal values instead.
    const float over = num(line->getRunningContentAmount().getLength()) - num(line->getIPDimRange().getLength());
    const bool scale = sum != 0.0f && (sum - over) / sum >= 0.0f;
    float each = 0.0f;
    if (!scale) {
        // Four word spaces sharing -10 get -2.5 each. For letter spaces the two at the ends become
        // 0 and the others share the rest: five spaces with a target of -6 give -2 to each of the
        // middle three. With one or two, each stays 0.
        if (type == kWordSpace)
            each = (sum - over) / float(n);
        else if (n >= 3)
            each = (sum - over) / float(n - 2);
    }
    for (int32_t i = 0; i < n; ++i) {
        Area* a = spaces[i].area;
        DRSpace s = a->getSpace(spaces[i].side);
        DRSpace adjusted = s;
        if (scale) {
            adjusted = DRSpace(scaled(s.getLengthRange(), (sum - over) / sum), s.getSpaceType());
        } else {
            // Letter spaces at both ends of the line vanish; with two or fewer all do.
            const bool end = type == kLetterSpace && (n <= 2 || i == 0 || i == n - 1);
            adjusted = DRSpace(DRLengthRange(KvLength(end ? 0.0f : each)), s.getSpaceType());
        }
        adjusted.setPrecedence(DRSpace::kSemiForce);
        a->setInlineSpace(spaces[i].side, adjusted);
    }
    // New spaces move everything behind them, so offsets and widths are computed again afterwards.
    restackBySpaces(line);
}

// The content amount again from the line's areas as they now measure.
void rebuildContentAmount(LineArea* line)
{
    // The amount starts from zero and the line's areas are run through the line's own begin, add
    // and finish steps again. A special inline area is finished anew before it is added, so that
    // it counts with its changed content.
    line->setRunningContentAmount(DRLengthRange(KvLength(0.0f)));
    AreaCursor c;
    for (c.initInline(line, Position::BeforeEdge); !c.isAreaCursorDone(); c.next()) {
        Area* a = c.getArea();
        switch (c.getPosition()) {
        case Position::BeforeEdge:
            line->beginInlineArea(a);
            break;
        case Position::AfterEdge:
            if (a->isSpecialNonReferenceNormalArea())
                a->refinish();
            line->finishInlineArea(a);
            break;
        default:
            line->addInlineContentWidth(a);
            break;
        }
    }
}

// Sets an inherited-style property on an FO as a specified value; answers the value it had.
KvValue swapSpecified(FObject* fo, FPName name, const KvValue& value)
{
    // A null value removes the property. Passing the returned value back in therefore restores the
    // former state, including that of a property that was not specified. A null FO is accepted and
    // gives null.
    KvValue old;
    if (!fo)
        return old;
    KvMutex lock(fo->getSpecifiedLock());
    KvNamedValueMap* specified = fo->getSpecifiedValues();
    old = specified->getNamedItem(name);
    if (value.isNull())
        specified->removeNamedItem(name);
    else
        specified->setNamedItem(name, value);
    return old;
}

} // namespace

// Measures the content by its natural widths. Width and the two maxima start at 0 here, but extra
// is only added to, so the caller has to set it first. Passing extra keeps graphics and inline
// viewports apart from the text.
void LineArea::measureContentWidth(float& width, float* extra, float* maxIPD, float* maxBPD) const
{
    width = 0.0f;
    if (maxIPD)
        *maxIPD = 0.0f;
    if (maxBPD)
        *maxBPD = 0.0f;
    const bool firstLine = !getPreviousContinued();
    AreaCursor c;
    for (c.initInline(const_cast<LineArea*>(this), Position::BeforeEdge); !c.isAreaCursorDone(); c.next()) {
        if (!c.isContent())
            continue;
        const Area* a = c.getArea();
        if (maxIPD)
            *maxIPD = std::max(*maxIPD, num(a->storedIPDimRange().getLength()));
        if (maxBPD)
            *maxBPD = std::max(*maxBPD, num(a->storedBPDimRange().getLength()));
        if (const TextArea* text = kvCast<TextArea>(a)) {
            if (std::isnan(width))
                continue;
            const DRSpace start = text->getSpace(DRSide::START);
            // On a continued line the start space counts with its specified length, on the first
            // line with its current one.
            if (spaceTypeCounts(start.getSpaceType()))
                width += firstLine ? num(start.getLength()) : num(start.getSpecifiedRange().getLength());
            const DRSpace end = text->getSpace(DRSide::END);
            if (spaceTypeCounts(end.getSpaceType()))
                width += num(end.getLength());
            width += num(text->storedIPDimRange().getLength());
            // A text whose space was suppressed at the line break gets the width of one space
            // character added back.
            if (text->hasTextFlag(TextArea::kTextSuppressedAtLineBreak))
                if (const DroFont::DRFont* font = text->getFont(false))
                    width += font->getCharWidth(0x20, num(text->getTextFontSize()));
            continue;
        }
        // Graphics do not shrink with the fonts, so they go to extra; without extra they are left
        // out of the result.
        if (a->getAreaName() == KN_GraphicViewportArea) {
            if (extra && !std::isnan(*extra))
                *extra += num(a->storedIPDimRange().getLength());
            continue;
        }
        if (a->getAreaName() == KN_InlineViewportArea) {
            if (const FlowReferenceArea* flow = kvCast<FlowReferenceArea>(a->getFirstChildArea())) {
                // The viewport counts with the natural width of its content, not with its own
                // width. Unlike a graphic it is added to the text width when there is no extra.
                const float natural = flow->measureContent(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                if (extra) {
                    if (!std::isnan(*extra))
                        *extra += natural;
                } else {
                    width += natural;
                }
            }
        }
    }
}

// Only start spaces are counted; an end space of the same type is not.
int32_t LineArea::countAreasWithSpaceType(DRSpace::SSType type) const
{
    int32_t n = 0;
    AreaCursor c;
    for (c.initInline(const_cast<LineArea*>(this), Position::BeforeEdge); !c.isAreaCursorDone(); c.next())
        if (c.getPosition() == Position::BeforeEdge && c.getArea()->getSpace(DRSide::START).getSpaceType() == type)
            ++n;
    return n;
}

// Shrinks the texts of the line by the ratio, either in font size or in font stretch, and answers
// whether the limit held at least one of them back. For the font size the limit is a size; for the
// stretch it is the smallest factor. A limit of 0 or less does not apply.
bool LineArea::scaleTextFonts(float ratio, float limit, KvName method)
{
    const bool bySize = method == KvName(KN_font_size);
    const DRSettings* settings = getSettings();
    DroFont::DRFontManager* fonts = settings ? settings->getFontManager() : nullptr;
    bool limited = false;
    AreaCursor c;
    for (c.initInline(this, Position::BeforeEdge); !c.isAreaCursorDone(); c.next()) {
        TextArea* text = c.isContent() ? kvCast<TextArea>(c.getArea()) : nullptr;
        if (!text)
            continue;
        FObject* fo = text->getGeneratedBy();
        const bool element = fo && !fo->isText();
        float factor = ratio;
        if (bySize) {
            const float old = num(text->getTextFontSize());
            float size = old * ratio;
            // With ratio 0.5 and limit 8, a text of size 12 stops at 8 instead of 6, and a text of
            // size 7 stays at 7. Both count as limited.
            if (limit > 0.0f && size < limit) {
                // Condensing never enlarges a text already below the limit.
                size = old < limit ? old : limit;
                limited = true;
            }
            // The spaces follow what the text really did: 12 reduced to 8 gives a factor of about
            // 0.67, not the 0.5 asked for.
            factor = old > 0.0f ? size / old : ratio;
            text->setFontSize(KvLength(size));
            if (const DroFont::DRFont* font = text->getFont(false)) {
                // The block extent and baseline come from the font at the new size, and the text
                // width has to be measured again for the same reason.
                text->setBPDimRange(DRLengthRange(KvLength(font->getAltitude(size) + font->getDepth(size))));
                text->setBaselineAfter(KvLength(font->getDepth(size)));
            }
            text->setTextWidthRange();
            // The FO is changed only when it is an element. A text node's FO keeps its properties,
            // and the new size is then on the area alone.
            if (element) {
                fo->setPropertyValue(FPName(KN_font_size), KvValue(KvLength(size)));
                fo->setNodeFlag(FOFlag::hasFontSize, true);
            }
        } else {
            if (limit > 0.0f && factor < limit) {
                factor = limit;
                limited = true;
            }
            DroFont::DRFont* font = text->getFont(false);
            // The factor applies to the font's present stretch. If no narrower font can be made,
            // the text keeps its font and width, but its spaces are still scaled.
            DroFont::DRFont* narrower = fonts && font ? fonts->createFont(font, font->getStretch() * factor, false) : nullptr;
            if (narrower) {
                text->setFont(narrower);
                text->setTextWidthRange();
                if (element)
                    fo->setPropertyValue(FPName(KN_font_stretch), KvValue(double(narrower->getStretch())));
            }
        }
        // The end space is read into the record that held the scaled start space, so that an
        // unset maximum takes over the start space's stretch.
        DRSpace space = text->getSpace(DRSide::START);
        const DRSpace start(scaled(space.getLengthRange(), factor), space.getSpaceType());
        space = start;
        text->setInlineSpace(DRSide::START, space);
        const DRSpace end = text->getSpace(DRSide::END);
        space = DRSpace(scaled(end.getLengthRange(), factor), end.getSpaceType());
        text->setInlineSpace(DRSide::END, space);
    }
    // Widths and spaces have changed, so the line is stacked again from position 0.
    AreaCursor first;
    first.initInline(this, Position::BeforeEdge);
    if (!first.isAreaCursorDone())
        first.restackLine(KvLength(0.0f));
    return limited;
}

// Condenses the content by the method of the reference area. The answer is the limit's keyword if
// a limit stopped the fonts from shrinking far enough, else a null name. The spacing methods have
// no limit and always give null.
KvName LineArea::condenseToFit()
{
    float x = 0.0f;
    float w = 0.0f;
    measureContentWidth(w, &x, nullptr, nullptr);
    // Written as a negation so that a NaN width also ends here.
    if (!(w > kTolerance))
        return KvName();
    const Area* reference = getContainingReferenceArea();
    const KvName method = condenseMethodOf(reference);
    switch (static_cast<KvNameEnum>(method.getCode())) {
    case KN_font_size:
    case KN_font_stretch:
    case KN_auto: {
        // Only the text can shrink, so it has to absorb the whole excess. With text 200, other
        // content 50 and a line of 220 the excess is 30 and the ratio 170 / 200 = 0.85. If the
        // excess is as large as the text itself, no positive ratio is left and nothing is changed.
        const float over = w + (std::isnan(x) ? 0.0f : x) - num(getIPDimRange().getLength());
        if (over >= w)
            return KvName();
        const CondenseLimit limit = lineCondenseLimit(reference, method);
        const bool limited = scaleTextFonts((w - over) / w, limit.limit, method);
        // The fonts were changed behind the line's back, so its content amount has to be built
        // again before the caller checks it.
        rebuildContentAmount(this);
        return limited ? limit.keyword : KvName();
    }
    case KN_word_spacing:
        condenseSpacing(this, kWordSpace);
        return KvName();
    case KN_letter_spacing:
        condenseSpacing(this, kLetterSpace);
        return KvName();
    default:
        return KvName();
    }
}

// Empties the line and fills it with copies of the replacement string. False means that no text
// with a usable font size was found and the line is untouched. True is also returned when the
// replacement is empty, and the line then stays empty.
bool LineArea::replaceOverflowContent()
{
    FObject* textFO = nullptr;
    AreaCursor c;
    for (c.initInline(this, Position::BeforeEdge); !c.isAreaCursorDone() && !textFO; c.next()) {
        const Area* a = c.getArea();
        if (c.getPosition() != Position::BeforeEdge || !a->isTextArea() || !a->getGeneratedBy())
            continue;
        // The copies are set with this FO's properties; at font size 0 they would have no width
        // and could never fill the line.
        if (std::fabs(num(a->getGeneratedBy()->getFontSize())) > kTolerance)
            textFO = a->getGeneratedBy();
    }
    if (!textFO)
        return false;
    // The FO is held because the areas that refer to it are removed next.
    KvPtr<FObject> holdText(textFO);
    FContext* context = getFContext();
    while (Area* last = getLastChildArea()) {
        if (context)
            context->removeArea(last);
        else
            removeChild(last);
    }
    // The copies are measured from zero, as on a new line.
    m_contentAmount = DRLengthRange(KvLength(0.0f));
    const Area* reference = getContainingReferenceArea();
    // Inherited, as the limits are.
    const UnicodeString replacement =
        reference ? traitOrInherited(reference, FPName(KN_overflow_replace)).getStringValue() : UnicodeString();
    if (replacement.isEmpty() || !context)
        return true;

    FObject* lineFO = getGeneratedBy();
    FObject* owner = ownerOf(reference);
    // The formatter may be in the middle of other work. Its state is put aside here and brought
    // back at the end, after the two swapped properties have been restored.
    FContextSaver saver;
    saver.saveAndReset(context, true);
    // The copies stay on this line, and a replacement that still overflows is not replaced
    // again.
    const KvValue oldWrap = swapSpecified(lineFO, FPName(KN_wrap_option), KvValue(KvName(KN_no_wrap)));
    const KvValue oldOverflow = swapSpecified(owner, FPName(KN_overflow), KvValue(KvName(KN_error_if_overflow)));
    context->setCurrentArea(this);
    context->setCurrentLineArea(this);
    context->setLastTextArea(nullptr);
    // Making text can leave inner areas open. They are closed up to the line, so that each copy
    // starts directly in it and the content amount is complete before it is compared.
    auto closeInner = [&] {
        for (int32_t guard = 0; guard < kMaxXmlNestingDepth && context->getCurrentArea() && context->getCurrentArea() != this;
             ++guard)
            context->endArea();
    };
    const float lineLength = num(getIPDimRange().getLength());
    // The first copy is made in any case and stays even when it is wider than the line, because
    // kept is still null then.
    context->makeTextAreas(replacement, textFO);
    closeInner();
    // Each copy must widen the line, and the line holds at most one copy per point of width.
    Area* kept = nullptr;
    // With a copy 30 wide and a line of 100 the amount grows through 30, 60 and 90 to 120. Before
    // each copy kept marks the end of what was there, so the last one can be taken back. A copy
    // that adds no width ends the loop.
    for (int32_t copies = 1; num(m_contentAmount.getLength()) < lineLength && copies < kMaxReplacementCopies; ++copies) {
        kept = getLastChildNormalArea();
        const float before = num(m_contentAmount.getLength());
        context->makeTextAreas(replacement, textFO);
        closeInner();
        if (std::fabs(num(m_contentAmount.getLength())) <= kTolerance ||
            num(m_contentAmount.getLength()) <= before + kTolerance)
            break;
    }
    // In the example 120 is over 100: the areas behind kept are removed and the amount is read
    // again from the end of kept, which gives 90.
    if (kept && num(m_contentAmount.getLength()) > lineLength + kTolerance) {
        while (Area* last = getLastChildArea()) {
            if (last == kept)
                break;
            context->removeArea(last);
        }
        context->setLastTextArea(kept);
        AreaCursor end(kept, Position::AfterEdge, AreaCursor::Mode::Inline);
        m_contentAmount = end.getEdgeEnd();
    }
    swapSpecified(lineFO, FPName(KN_wrap_option), oldWrap);
    swapSpecified(owner, FPName(KN_overflow), oldOverflow);
    saver.restore(context);
    return true;
}

// Checks a line against its length and acts by the overflow value of its reference area. Lines are
// left alone while the context reformats, and so are lines with the hanging end flag.
void LineArea::handleOverflow()
{
    const FContext* context = getFContext();
    if (context && context->isReformatting())
        return;
    const Area* reference = getContainingReferenceArea();
    bool reachedLimit = false;
    // A second round only follows condensing that stopped at a limit asking for a report.
    for (int32_t round = 0; round < 2; ++round) {
        if (getFlag2(kFlag2LineEndHanging))
            return;
        // A justified line that wraps may shrink to its minimum; when both its minimum and its
        // optimum fit, the alignment need not be known.
        const float room = num(getIPDimRange().getLength()) + kTolerance;
        // Both values are read again in each round, so a line that fits after condensing up to its
        // limit returns here without a report.
        const float optimum = num(m_contentAmount.getOptimum());
        const float minimum = num(m_contentAmount.getMinimum());
        if (optimum <= room && minimum <= room)
            return;
        float width = optimum;
        FObject* fo = getGeneratedBy();
        const bool noWrap = fo && !fo->getWhiteSpaceHandling().wrap;
        // A justified line that may wrap is judged by its minimum: with a length of 100, an
        // optimum of 105 and a minimum of 98 it fits by shrinking its spaces. Without wrapping the
        // optimum counts.
        if (getResolvedTextAlign() == KvName(KN_justify) && !noWrap)
            width = minimum;
        if (width <= room)
            return;
        // In the second round the line is treated as error-if-overflow, whatever its reference
        // area says.
        const KvName overflow = reachedLimit ? KvName(KN_error_if_overflow) : overflowOf(reference);
        const bool unbreakable = isUnbreakable();
        switch (static_cast<KvNameEnum>(overflow.getCode())) {
        case KN_condense: {
            // A line that is neither unbreakable nor marked as overflowed is not condensed,
            // however wide it measures.
            if (!unbreakable && !isOverflowed())
                return;
            // The limit's keyword rules this line only: later lines condense afresh.
            if (condenseToFit() != KvName(KN_error_if_overflow))
                return;
            reachedLimit = true;
            continue;
        }
        case KN_error_if_overflow:
            if (!unbreakable && !isOverflowed())
                return;
            // The report goes to the FO that set up the reference area; without one nothing is
            // reported.
            if (FObject* owner = ownerOf(reference))
                reportAreaOverflow(owner, const_cast<Area*>(reference));
            return;
        case KN_replace:
            // Only an unbreakable line has its content replaced; any other is left as it is.
            if (unbreakable)
                replaceOverflowContent();
            return;
        default:
            return;
        }
    }
}

} // namespace DroEngine

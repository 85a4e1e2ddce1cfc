// Column rules: areas in the columns of a multi-column area whose end border is the rule in the
// gap, made afresh each time the area finishes.
#include <cmath>
#include <vector>

#include "AreaTree.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

constexpr float kTol = KvLength::kTolerance;

float lengthOr0(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

// The rule's length in a column h high: a percentage of h, an expression with h summed in,
// else the length given; a negative length counts back from h.
float ruleLength(const KvValue& v, float h)
{
    // For h of 200, 50% gives 100 and a length of -20 gives 180. NaN becomes 0, and a length more
    // negative than h stays below zero; the caller draws neither.
    float len;
    if (v.isPercentage())
        len = h * float(v.getRealValue()) / 100.0f;
    else if (v.isArray() || v.isCompound())
        len = v.sumItem(KvLength(h)).getLengthValue();
    else
        len = float(v.getRealValue(KU_PT));
    if (std::isnan(len))
        return 0.0f;
    if (len < 0.0f && -len > kTol)
        len += h;
    return len;
}

void removeRules(Area* column)
{
    // The rules are gathered first, since removing a child during the walk would cut the sibling
    // chain being followed.
    std::vector<KvPtr<Area>> old;
    for (Area* c = column->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (c->getAreaName() == KN_ColumnruleArea)
            old.emplace_back(c);
    }
    for (const KvPtr<Area>& a : old)
        column->removeChild(a.get());
}

} // namespace

// With a source object the property is resolved against this area; without one, the area's own
// trait is used.
KvValue MultiColumnReferenceArea::getRuleValue(KvNameEnum name) const
{
    FObject* fo = getColumnSource();
    auto* self = const_cast<MultiColumnReferenceArea*>(this);
    return fo ? fo->getPropertyValue(FPName(name), self, fo) : getTrait(FPName(name));
}

// The width is zero when the style is missing or "none", whatever width was set, and also for NaN
// or negative widths.
KvLength MultiColumnReferenceArea::getColumnRuleWidth() const
{
    const KvValue style = getRuleValue(KN_column_rule_style);
    if (!style.isName() || style.isName(KvName(KN_none)))
        return KvLength(0.0f);
    const float width = getRuleValue(KN_column_rule_width).getLengthValue();
    return KvLength(std::isnan(width) || width < 0.0f ? 0.0f : width);
}

// The rule is an area of its own inside column, with only its end border drawn. The four positions
// below place that border; offset moves it further along for column places that have no column to
// hold it.
void MultiColumnReferenceArea::createColumnRule(Area* column, KvWritingMode writingMode, KvName style, KvLength width,
                                                const KvColor& color, KvLength gap, KvName align, float length,
                                                float columnHeight, float offset)
{
    AreaTree* tree = column ? column->getAreaTree() : nullptr;
    if (!tree)
        return;
    KvPtr<Area> rule = tree->createArea(KvName(KN_ColumnruleArea), nullptr);
    rule->setWritingMode(writingMode);
    // The rule goes in ahead of the first revision bar, so the bars keep their place after it
    // among the children.
    Area* bar = column->getFirstChildArea();
    while (bar && bar->getAreaName() != KN_RevisionbarArea)
        bar = bar->getNextSiblingArea();
    if (bar)
        column->insertBefore(rule.get(), bar);
    else
        column->appendChild(rule.get());
    rule->setNodeFlag(kBorder, true);
    rule->setTrait(FPName(KN_border_end_style), KvValue(style));
    rule->setTrait(FPName(KN_border_end_width), KvValue(width));
    rule->setTrait(FPName(KN_border_end_color), KvValue(color));
    // The end border stands in the middle of the gap after the column.
    rule->setPosition(DRSide::START, KvLength(offset));
    // With a gap of 12 and no offset the end is -6, which is 6 past the column's edge. With an
    // offset of 163 the start is 163 and the end -169.
    rule->setPosition(DRSide::END, KvLength(-offset - lengthOr0(gap) / 2.0f));
    // The height the rule leaves free goes to one side or is halved. A rule of 200 in a column of
    // 300 leaves 100: all before it for "after", all after it for "before", else 50 on each side.
    const float rest = columnHeight - length;
    switch (align.getCode()) {
    case KN_after:
    case KN_bottom:
        rule->setPosition(DRSide::BEFORE, KvLength(rest));
        rule->setPosition(DRSide::AFTER, KvLength(0.0f));
        break;
    case KN_before:
    case KN_top:
        rule->setPosition(DRSide::BEFORE, KvLength(0.0f));
        rule->setPosition(DRSide::AFTER, KvLength(rest));
        break;
    default:
        rule->setPosition(DRSide::BEFORE, KvLength(rest / 2.0f));
        rule->setPosition(DRSide::AFTER, KvLength(rest / 2.0f));
        break;
    }
}

// Each column is cleared of its old rules before new ones are added, so repeated calls do not pile
// them up.
void MultiColumnReferenceArea::drawColumnRules()
{
    const KvValue styleValue = getRuleValue(KN_column_rule_style);
    const KvName style = styleValue.isName() ? styleValue.getNameValue() : KvName(KN_none);
    const KvLength width = getColumnRuleWidth();
    const KvValue colorValue = getRuleValue(KN_column_rule_color);
    // Without a colour of its own the rule takes the area's colour, as a border does.
    const KvColor color = colorValue.isColor() ? colorValue.getColorValue() : getTrait(FPName(KN_color)).getColorValue();
    // When nothing is to be drawn the loop below still runs, because rules from an earlier call
    // must go.
    const bool draw = style != KvName(KN_none) && float(width) > kTol && !color.isTransparent();
    const KvName align = getRuleValue(KN_column_rule_align).getNameValue();
    const KvName display = getRuleValue(KN_column_rule_display).getNameValue();
    const KvValue lengthValue = getRuleValue(KN_column_rule_length);
    const KvLength gap = getColumnGap();
    const int32_t n = getColumnCount();
    const int32_t page = getPageNumber();
    const KvWritingMode mode = getWritingMode();

    Area* previous = nullptr;
    Area* last = nullptr;
    float lastLength = 0.0f;
    // Columns waiting for a later page follow the ones on this page, so the walk ends at the first
    // of them.
    for (Area* c = getFirstChildArea(); c && c->getPageNumber() == page; c = c->getNextSiblingArea()) {
        if (c->getAreaName() != KN_ColumnReferenceArea)
            continue;
        // A new rule goes into this column or the one before it, and both have been cleared by
        // then; clearing later would remove it again.
        removeRules(c);
        last = c;
        const int32_t k = c->getColumnNumber();
        if (draw && k <= n) {
            Area* holder = nullptr;
            // With "gap" a rule needs a column on both sides, so it is made on reaching the second
            // and hung on the first. Otherwise each column short of the last place gets one. Two
            // columns filled out of three give one rule with "gap" and two without.
            if (display == KvName(KN_gap))
                holder = k >= 2 ? previous : nullptr;
            else if (k < n)
                holder = c;
            if (holder) {
                // The height is that of the current column, even when the previous one holds the
                // rule.
                const float h = lengthOr0(c->getBPDimRange().getLength());
                const float len = ruleLength(lengthValue, h);
                if (len > kTol) {
                    createColumnRule(holder, mode, style, width, color, gap, align, len, h, 0.0f);
                    lastLength = len;
                }
            }
        }
        previous = c;
    }
    // Rules for the empty column places after the last column, one pitch further each.
    if (draw && display == KvName(KN_all) && last && last->getColumnNumber() < n - 1 && lastLength > kTol) {
        // These rules hang on the last real column, using the length of the last rule made. With n
        // = 4 and only column 1 present, the loop above made its rule and two more follow here. A
        // gap of 12, width 1 and column 150 make the pitch 163, so the offsets are 163 and 326.
        const int32_t k = last->getColumnNumber();
        const float pitch = lengthOr0(gap) + float(width) + lengthOr0(last->getIPDimRange().getLength());
        const float h = lengthOr0(last->getBPDimRange().getLength());
        for (int32_t i = 1; i <= n - k - 1; ++i)
            createColumnRule(last, mode, style, width, color, gap, align, lastLength, h, float(i) * pitch);
    }
}

} // namespace DroEngine

// Corresponding properties (XSL 1.1 section 5.3): what is derived once all attributes of an
// FO are stored. Border defaults, indents from margins, margins from indents for page masters
// and the region body, the progression dimensions from width and height, and the completion
// of partly given compound values.
#include <array>
#include <cmath>

#include "DRLengthRange.h"
#include "common/KvNameEnum.h"
#include "fotree/FObject.h"
#include "properties/FPAssigner.h"
#include "settings/DRSettings.h"
#include "types/DRSide.h"

using DroCommon::DRSide;

namespace DroEngine {

namespace {

const DRSide kRelativeSides[4] = {DRSide::BEFORE, DRSide::AFTER, DRSide::START, DRSide::END};

FPName sideName(DRSide side, KvNameEnum family)
{
    // Joins side and family into one property name: the start side with border-width gives
    // border-start-width. It works for absolute sides too, so the top side with margin gives
    // margin-top.
    return FPName(DRSide::concatName(side, KvName(family)));
}

bool isNoneOrHidden(const KvValue& style)
{
    return style.isName(KvName(KN_none)) || style.isName(KvName(KN_hidden));
}

// The length a border width or padding contributes: its plain part or length component of a
// compound; the null value when it is no length.
KvValue lengthPart(const KvValue& value)
{
    KvValue v = value;
    if (v.isCompound()) {
        // The length component goes before the plain part. After the units are normalised, a
        // result that is no length becomes null, which addLength skips.
        const KvValue& length = v.getNamedItem(KvName(KN_length));
        v = length.isNull() ? v.getNamedItem(KvName()) : length;
    }
    v = v.normalizeUnit();
    return v.isLength() ? v : KvValue();
}

// A space reduced to one length: its optimum, else its plain part, else 0pt.
KvValue reduceToLength(const KvValue& value)
{
    if (!value.isCompound())
        return value.isNull() ? KvValue(KvLength(0.0f)) : value;
    // Minimum and maximum play no part: a space of 6pt, 12pt and 18pt reduces to 12pt.
    const KvValue& optimum = value.getNamedItem(KvName(KN_optimum));
    if (!optimum.isNull())
        return optimum;
    const KvValue& plain = value.getNamedItem(KvName());
    return plain.isNull() ? KvValue(KvLength(0.0f)) : plain;
}

bool isNegativeNumber(const KvValue& v)
{
    return v.isNumeric() && v.getRealValue() < 0.0;
}

// Sums the terms that are lengths; a term that is no length adds nothing.
void addLength(KvValue& sum, const KvValue& term)
{
    const KvValue length = lengthPart(term);
    if (!length.isNull())
        sum += length;
}

} // namespace

void FPAssigner::resolveBorderProperties()
{
    FObject* fo = m_fo;
    const KvValue medium(settings().getBorderMediumWidth());
    const KvValue color = fo->getPropertyValue(FPName(KN_color));
    const bool tableColumn = fo->getFOName() == KvName(KN_table_column);
    // Every FO with a border or padding comes here: the side names are bound once.
    struct SideNames {
        FPName width, style, color;
    };
    // The twelve names are put together on the first call and shared by all later ones. Their
    // order follows the array of relative sides.
    static const std::array<SideNames, 4> kSideNames = [] {
        std::array<SideNames, 4> names;
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = SideNames{sideName(kRelativeSides[i], KN_border_width), sideName(kRelativeSides[i], KN_border_style),
                                 sideName(kRelativeSides[i], KN_border_color)};
        return names;
    }();
    for (const SideNames& side : kSideNames) {
        const FPName width = side.width;
        const FPName sideColor = side.color;
        const KvValue style = fo->getPropertyValue(side.style);
        // A side without a visible style gets width 0pt even if a width was given, so it adds
        // nothing to indents and margins computed later. A style of none with a width of 3pt ends
        // as 0pt, and its colour is not filled in.
        if (isNoneOrHidden(style)) {
            // A column keeps a width of its own: its cells' collapsed borders read it.
            if (!(tableColumn && fo->hasPropertyValue(width)))
                fo->setPropertyValue(width, KvValue(KvLength(0.0f)));
            continue;
        }
        // For a visible side only what is missing is filled in: the medium width from the settings
        // and the FO's own color. Values already stored stay.
        if (!fo->hasPropertyValue(width))
            fo->setPropertyValue(width, medium);
        if (!fo->hasPropertyValue(sideColor))
            fo->setPropertyValue(sideColor, color);
    }
    if (!fo->hasNodeFlag(FOFlag::hasBorderExtras))
        return;
    for (KvNameEnum extra : {KN_diagonal_border_color, KN_reverse_diagonal_border_color}) {
        if (!fo->hasPropertyValue(FPName(extra)))
            fo->setPropertyValue(FPName(extra), color);
    }
}

// An indent is the margin plus, where they apply, the FO's computed indent, its border width and
// its padding. A margin of 10pt with a computed indent of 20pt, a border of 1pt and a padding of
// 4pt gives 35pt. The border defaults must be resolved before this is called.
void FPAssigner::computeIndentsFromMargins(const KvValue& startMargin, const KvValue& endMargin)
{
    FObject* fo = m_fo;
    bool withParentIndent = true;
    bool withBorderAndPadding = true;
    if (fo->getFOName() == KvName(KN_table)) {
        // For a table the settings decide whether it counts as a reference area, which starts
        // without the surrounding indent. Border and padding are added only in the separate border
        // model.
        withParentIndent = !settings().getTableIsReferenceArea();
        withBorderAndPadding = fo->getPropertyValue(FPName(KN_border_collapse)).isName(KvName(KN_separate));
    } else {
        withParentIndent = !fo->generatesReferenceArea();
    }

    struct Edge {
        const KvValue& margin;
        KvNameEnum indent;
        DRSide side;
    };
    const Edge edges[2] = {{startMargin, KN_start_indent, DRSide::START}, {endMargin, KN_end_indent, DRSide::END}};
    for (const Edge& edge : edges) {
        // A margin that was not given leaves the indent on that side as it is.
        if (edge.margin.isNull())
            continue;
        KvValue add(KvLength(0.0f));
        if (withParentIndent)
            addLength(add, fo->getComputedValue(FPName(edge.indent)));
        if (withBorderAndPadding) {
            addLength(add, fo->getPropertyValue(sideName(edge.side, KN_border_width)));
            addLength(add, fo->getPropertyValue(sideName(edge.side, KN_padding)));
        }
        KvValue indent = edge.margin;
        const double amount = add.getRealValue(KU_PT);
        // If there is nothing to add, or the amount cannot be expressed in points, the margin is
        // used unchanged. The same holds when the sum comes out null.
        if (!std::isnan(amount) && amount != 0.0) {
            const KvValue sum = indent + add;
            if (!sum.isNull())
                indent = sum;
        }
        fo->setPropertyValue(FPName(edge.indent), indent);
    }
}

void FPAssigner::computeMarginsFromIndents(KvWritingMode writingMode)
{
    FObject* fo = m_fo;
    for (DRSide side : kRelativeSides) {
        // The margin to fill is found through the writing mode: under lr-tb the before side is
        // margin-top and the start side margin-left. A margin that already has a value is not
        // touched.
        const FPName margin = sideName(side.toAbsolute(writingMode), KN_margin);
        if (fo->hasPropertyValue(margin))
            continue;
        KvValue value;
        switch (side.getValue()) {
        case DRSide::BEFORE:
            value = fo->getPropertyValue(FPName(KN_space_before));
            break;
        case DRSide::AFTER:
            value = fo->getPropertyValue(FPName(KN_space_after));
            break;
        default: {
            // This reverses the indent computation by taking border and padding off again: an
            // indent of 35pt with a border of 1pt and a padding of 4pt gives a margin of 30pt.
            value = fo->getPropertyValue(FPName(side == DRSide::START ? KN_start_indent : KN_end_indent));
            KvValue inner(KvLength(0.0f));
            addLength(inner, fo->getPropertyValue(sideName(side, KN_border_width)));
            addLength(inner, fo->getPropertyValue(sideName(side, KN_padding)));
            if (inner.getRealValue(KU_PT) != 0.0) {
                const KvValue difference = reduceToLength(value) - inner;
                if (!difference.isNull())
                    value = difference;
            }
            break;
        }
        }
        // The margin is stored as a single length, so a space loses its minimum and maximum here
        // and a null value becomes 0pt.
        fo->setPropertyValue(margin, reduceToLength(value));
    }
}

void FPAssigner::mapDimensionProperties(uint32_t directionCode, const KvValue& width, const KvValue& minWidth,
                                        const KvValue& maxWidth, const KvValue& height, const KvValue& minHeight,
                                        const KvValue& maxHeight)
{
    FObject* fo = m_fo;
    const KvWritingMode writingMode(directionCode);
    struct Dimension {
        KvNameEnum name;
        const KvValue& value;
        const KvValue& minimum;
        const KvValue& maximum;
    };
    const Dimension dimensions[2] = {{KN_width, width, minWidth, maxWidth}, {KN_height, height, minHeight, maxHeight}};
    // Null, percentage and array values are not taken over, so they leave that part of the range
    // as it was.
    auto carried = [](const KvValue& v) { return !v.isNull() && !v.isPercentage() && !v.isArray(); };
    for (const Dimension& d : dimensions) {
        // The writing mode decides which dimension width stands for: inline-progression under
        // lr-tb, block-progression under tb-rl.
        const FPName relative(DRSide::toRelativeName(KvName(d.name), writingMode));
        if (relative.isUndefined())
            continue;
        // The range starts from the relative value already stored. A usable width or height
        // replaces it whole, so the minimum and maximum have to be set afterwards or they would be
        // lost.
        DRLengthRange range(fo->getPropertyValue(relative));
        if (carried(d.value))
            range = DRLengthRange(d.value);
        if (carried(d.minimum))
            range.setMinimum(KvLength(d.minimum));
        if (carried(d.maximum))
            range.setMaximum(KvLength(d.maximum));
        // NaN (auto, none) compares false and stays.
        if (float(range.getMinimum()) < 0.0f)
            range.setMinimum(KvLength(0.0f));
        if (float(range.getOptimum()) < 0.0f)
            range.setOptimum(KvLength(0.0f));
        if (float(range.getMaximum()) < 0.0f)
            range.setMaximum(KvLength(0.0f));
        fo->setPropertyValue(relative, range.toDRValue());
    }
}

bool FPAssigner::hasSpecifiedRelativeCounterpart(KvWritingMode writingMode, FPName absoluteProperty) const
{
    const KvName relativeName = DRSide::toRelativeName(absoluteProperty.getName(), writingMode);
    if (relativeName.isNull())
        return false;
    // The attribute is read and not the stored value, because the walk may have put a value there
    // that came from the absolute property.
    const KvValue attribute = m_fo->getAttributeValue(FPName(relativeName));
    if (attribute.isCompound())
        return attribute.hasNamedItem(KvName(KN_length)) || attribute.hasNamedItem(KvName());
    return !attribute.isNull();
}

void FPAssigner::completeCompoundValue(FPName property, KvValue& value)
{
    if (!value.isCompound() || value.hasNamedItem(KvName()))
        return;
    // A computed value that is not compound supplies all three parts. A compound one supplies each
    // part by name, with its plain part in place of a missing one.
    const KvValue current = m_fo->getComputedValue(property);
    KvValue parts[3];
    static const KvNameEnum names[3] = {KN_minimum, KN_optimum, KN_maximum};
    if (current.isCompound()) {
        const KvValue& plain = current.getNamedItem(KvName());
        for (int i = 0; i < 3; ++i) {
            const KvValue& part = current.getNamedItem(KvName(names[i]));
            parts[i] = part.isNull() ? plain : part;
        }
    } else {
        parts[0] = parts[1] = parts[2] = current;
    }
    for (int i = 0; i < 3; ++i) {
        const KvValue& given = value.getNamedItem(KvName(names[i]));
        // Given parts win over computed ones, and a negative part from either source becomes 0pt.
        // With a minimum of 10pt given and a computed value of 12pt, the result is 10pt, 12pt and
        // 12pt. A part found in neither stays absent.
        KvValue part = given.isNull() ? parts[i] : given;
        if (part.isNull())
            continue;
        if (isNegativeNumber(part))
            part = KvValue(KvLength(0.0f));
        value.setNamedItem(KvName(names[i]), part);
    }
}

} // namespace DroEngine

// Traits of areas: reading them (attribute, loaded-tree defaults, computed from the area, the
// FO's property), writing them with the state bits they mirror, and colour parsing.
#include "Area.h"

#include <algorithm>
#include <cmath>

#include "AreaTree.h"
#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "common/KvScript.h"
#include "common/KvTokenizer.h"
#include "fotree/FObject.h"
#include "properties/PantoneColor.h"
#include "properties/PropertyDefinition.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

// The property groups the trait lookup decides by (their titles are interned at load).
struct TraitGroups {
    KvName borderPaddingBackground{PropertyGroupTitle::kBorderPaddingBackground};
    KvName margin{PropertyGroupTitle::kMarginBlock};
    KvName keepsAndBreaks{PropertyGroupTitle::kKeepsAndBreaks};
};

// Building the groups on the first call, not during static initialisation, keeps them independent
// of the order in which translation units initialise.
const TraitGroups& traitGroups()
{
    static const TraitGroups groups;
    return groups;
}

KvValue lengthValue(KvLength l)
{
    return KvValue(l);
}

KvValue orientationValue(int32_t degrees)
{
    return KvValue(static_cast<double>(degrees), KU_DEG);
}

// Properties a page viewport or page reference area takes from its page master.
bool isPageLevelProperty(KvNameEnum name)
{
    switch (name) {
    case KN_bleed_top:
    case KN_bleed_bottom:
    case KN_bleed_left:
    case KN_bleed_right:
    case KN_crop_offset_top:
    case KN_crop_offset_bottom:
    case KN_crop_offset_left:
    case KN_crop_offset_right:
    case KN_printer_marks:
    case KN_printer_marks_line_width:
    case KN_printer_marks_line_length:
    case KN_printer_marks_line_color:
    case KN_printer_marks_zero_margin:
    case KN_master_name:
    case KN_page_height:
    case KN_page_width:
    case KN_reference_orientation:
    case KN_writing_mode:
        return true;
    default:
        return false;
    }
}

// Properties the region areas of a page take from their region FO.
bool isRegionProperty(KvNameEnum name)
{
    switch (name) {
    case KN_clip:
    case KN_column_count:
    case KN_column_gap:
    case KN_column_rule_style:
    case KN_column_rule_length:
    case KN_column_rule_align:
    case KN_column_rule_display:
    case KN_column_rule_width:
    case KN_column_rule_color:
    case KN_display_align:
    case KN_extent:
    case KN_overflow:
    case KN_reference_orientation:
    case KN_region_name:
    case KN_writing_mode:
        return true;
    default:
        return false;
    }
}

// Being one of these kinds makes an area a candidate for the region's values. getFOTrait() still
// reads the generating FO when there is no region or when that FO is a block-container.
bool isRegionAreaKind(KvNameEnum kind)
{
    switch (kind) {
    case KN_ColumnReferenceArea:
    case KN_MainReferenceArea:
    case KN_NormalFlowReferenceArea:
    case KN_RegionReferenceArea:
    case KN_RegionViewportArea:
    case KN_SpanReferenceArea:
        return true;
    default:
        return false;
    }
}

// An integer, or an angle in degrees, truncated; 0 for anything else.
int64_t orientationDegrees(const KvValue& value)
{
    const double deg = value.isAngle() ? value.getRealValue(KU_DEG) : value.getRealValue(KU_NUMBER);
    if (!std::isfinite(deg))
        return 0;
    // Casting a double outside the int64_t range is undefined, hence the clamp, and the finite
    // check before it stops NaN, which a clamp would let through. The cast drops the fraction, so
    // 89.9 gives 89.
    return static_cast<int64_t>(std::clamp(deg, -1.0e12, 1.0e12));
}

// These traits need kSpecialBorder as well as kBorder, which the shorthand switch at the end of
// setTrait() does not give.
bool isBorderOrSpecialBorderTrait(KvNameEnum name)
{
    switch (name) {
    case KN_border_top_left_radius:
    case KN_border_top_right_radius:
    case KN_border_bottom_left_radius:
    case KN_border_bottom_right_radius:
    case KN_box_shadow:
    case KN_diagonal_border_style:
    case KN_reverse_diagonal_border_style:
        return true;
    default:
        return false;
    }
}

} // namespace

// Only font properties have a default; other names give null. The flag separates the two callers:
// a loaded area gets a normal font-stretch, while an area without a generating FO gets null for
// it.
KvValue Area::getDefaultTrait(FPName name, bool withFontStretch) const
{
    switch (static_cast<KvNameEnum>(name)) {
    case KN_font_family: {
        const DRSettings* settings = getSettings();
        return settings ? KvValue(settings->getDefaultFontFamily()) : KvValue();
    }
    case KN_font_size: {
        const DRSettings* settings = getSettings();
        return settings ? KvValue(settings->getDefaultFontSize()) : KvValue();
    }
    case KN_font_stretch:
        return withFontStretch ? KvValue(KvName(KN_normal)) : KvValue();
    case KN_font_style:
        return KvValue(KvName(KN_normal));
    case KN_font_weight:
        return KvValue(int32_t{400});
    default:
        return KvValue();
    }
}

// The result says whether the trait is handled here, not whether it has a value. For an area
// without a class, out is null and the result is still true, which ends the lookup in getTrait().
bool Area::computeAreaOnlyTrait(FPName name, KvValue& out) const
{
    switch (static_cast<KvNameEnum>(name)) {
    case KN_absolute_page_number:
        out = KvValue(getAbsPageNumber());
        return true;
    case KN_area_class: {
        const KvName cls = getAreaClass();
        out = cls.isNull() ? KvValue() : KvValue(cls);
        return true;
    }
    case KN_block_progression_direction:
        out = KvValue(getWritingMode().getBlockProgressionDirection());
        return true;
    case KN_inline_progression_direction:
        out = KvValue(getWritingMode().getInlineProgressionDirection());
        return true;
    case KN_shift_direction:
        out = KvValue(getWritingMode().getShiftDirection());
        return true;
    case KN_glyph_orientation:
        out = orientationValue(getGlyphOrientation());
        return true;
    case KN_generated_by:
        out = m_generatedBy ? readFOProperty(m_generatedBy.get(), FPName(KN_id), this) : KvValue();
        return true;
    case KN_is_first:
        out = KvValue(isFirst());
        return true;
    case KN_is_last:
        out = KvValue(isLast());
        return true;
    case KN_is_link_area:
        out = KvValue(isLink());
        return true;
    case KN_is_link_destination:
        out = KvValue(isLinkDestination());
        return true;
    case KN_is_reference_area:
        out = KvValue(isReferenceArea());
        return true;
    case KN_is_viewport_area:
        out = KvValue(isViewportArea());
        return true;
    case KN_page_number:
        out = KvValue(getPageNumber());
        return true;
    case KN_left_position:
        out = lengthValue(getPosition(DRSide::LEFT));
        return true;
    case KN_right_position:
        out = lengthValue(getPosition(DRSide::RIGHT));
        return true;
    case KN_top_position:
        out = lengthValue(getPosition(DRSide::TOP));
        return true;
    case KN_bottom_position:
        out = lengthValue(getPosition(DRSide::BOTTOM));
        return true;
    default:
        return false;
    }
}

// Covers properties whose value layout may have changed, so the area's own geometry and state
// answer before the FO's property. False sends getTrait() on to getFOTrait().
bool Area::computePropertyTrait(FPName name, KvValue& out) const
{
    switch (static_cast<KvNameEnum>(name)) {
    case KN_block_progression_dimension:
        out = getBPDimRange().toDRValue();
        return true;
    case KN_inline_progression_dimension:
        out = getIPDimRange().toDRValue();
        return true;
    case KN_width:
        // Width lies along the inline direction in horizontal text and along the block direction
        // in vertical text. An area with inline length 200pt and block length 50pt is 200pt wide
        // in the first case and 50pt wide in the second; height takes the other range.
        out = lengthValue(isVerticalText() ? getBPDimRange().getLength() : getIPDimRange().getLength());
        return true;
    case KN_height:
        out = lengthValue(isVerticalText() ? getIPDimRange().getLength() : getBPDimRange().getLength());
        return true;
    case KN_direction:
        out = KvValue(KvName(getWritingMode().isRTL() ? KN_rtl : KN_ltr));
        return true;
    case KN_writing_mode:
        out = KvValue(getWritingMode().getName());
        return true;
    case KN_reference_orientation:
        out = orientationValue(getReferenceOrientation());
        return true;
    case KN_space_before:
        out = getSpace(DRSide::BEFORE).toDRValue();
        return true;
    case KN_space_after:
        out = getSpace(DRSide::AFTER).toDRValue();
        return true;
    case KN_space_start:
        out = getSpace(DRSide::START).toDRValue();
        return true;
    case KN_space_end:
        out = getSpace(DRSide::END).toDRValue();
        return true;
    case KN_visibility:
        out = KvValue(getVisibility());
        return true;
    case KN_outline_level:
        // Text areas, lines and areas that are not the first report level 0, so an FO split over
        // several areas does not repeat its level on the later ones. For the rest, false lets the
        // FO's property answer.
        if (getAreaName() == KN_TextArea || isLineArea() || !isFirst()) {
            out = KvValue(int32_t{0});
            return true;
        }
        return false;
    default:
        return false;
    }
}

static KvName attributeNamespace(FPName name)
{
    return name.isExtProperty() ? name.getNamespaceUri() : KvName();
}

// Points at the stored value itself, or is null when the area has no such attribute. The namespace
// must be worked out as in setTraitAttribute(), or extension properties would not be found again.
const KvValue* Area::findTraitAttribute(FPName name) const noexcept
{
    if (name.isUndefined())
        return nullptr;
    return findAttributeNS(attributeNamespace(name), name);
}

void Area::setTraitAttribute(FPName name, const KvValue& value)
{
    if (name.isUndefined())
        return;
    // An extension property is stored under its own namespace and prefix, other names without one.
    if (name.isExtProperty())
        setAttributeNS(name.getNamespaceUri(), name.getPrefix(), name, value);
    else
        setAttribute(name, value);
}

void Area::removeTraitAttribute(FPName name)
{
    if (!name.isUndefined())
        removeAttributeNS(attributeNamespace(name), name);
}

KvValue Area::getPropertyOrTrait(FPName name) const
{
    Area* self = const_cast<Area*>(this);
    // The order is the reverse of getTrait(): with a generating FO, its property answers and a
    // trait attribute set on the area is not consulted.
    if (FObject* fo = self->getGeneratedBy())
        return fo->getPropertyValue(name, self);
    return getTrait(name);
}

KvValue Area::getTrait(FPName name) const
{
    if (name.isUndefined())
        return KvValue();
    // An attribute holding null counts as absent, so the search goes on.
    if (const KvValue* attr = findTraitAttribute(name); attr && !attr->isNull())
        return *attr;
    // For a loaded area the tree's attributes are the whole record. Nothing is computed from
    // geometry or read from an FO, and a trait missing there is null unless it has a font default.
    if (isLoaded())
        return getDefaultTrait(name, true);
    KvValue computed;
    // A name is tried in one table only, chosen by whether it is a property.
    if (name.isProperty() ? computePropertyTrait(name, computed) : computeAreaOnlyTrait(name, computed))
        return computed;
    return getFOTrait(name);
}

// Decides which FO answers for a property: the generating one, the page master or the region. Null
// means the property does not apply to this area, often because a neighbouring area carries it.
// The order of the tests matters, as each relies on the earlier ones having taken their cases out.
KvValue Area::getFOTrait(FPName name) const
{
    if (!m_generatedBy)
        return getDefaultTrait(name, false);
    const TraitGroups& groups = traitGroups();
    const KvName group = name.getGroup();
    const bool boxGroup = group == groups.borderPaddingBackground;
    const bool marginGroup = group == groups.margin;
    const KvNameEnum kind = getAreaName();
    const KvNameEnum property = name;
    const FObject* fo = m_generatedBy.get();

    if (isLineArea()) {
        // A line reports neither box traits nor breaks and keeps with its neighbours, since those
        // concern the FO as a whole. Spaces come from the line itself, and the remaining
        // properties, such as fonts, from the FO.
        if (boxGroup)
            return KvValue();
        if (marginGroup && property == KN_space_before)
            return getSpace(DRSide::BEFORE).toDRValue();
        if (marginGroup && property == KN_space_after)
            return getSpace(DRSide::AFTER).toDRValue();
        if (group == groups.keepsAndBreaks
            && (property == KN_break_before || property == KN_break_after || property == KN_keep_with_next
                || property == KN_keep_with_previous))
            return KvValue();
        return readFOProperty(fo, name, this);
    }
    // Below this point only reference areas are left, for which the FO holding a property may
    // differ from the one that generated the area.
    if (!isReferenceArea())
        return readFOProperty(fo, name, this);

    // Both page areas read page-level properties from the master, but margins are reported by the
    // page reference area alone, so that they are not given twice.
    if ((kind == KN_PageReferenceArea || kind == KN_PageViewportArea) && (isPageLevelProperty(property) || marginGroup)) {
        if (marginGroup && kind == KN_PageViewportArea)
            return KvValue();
        return readFOProperty(getFOPageMaster(), name, this);
    }

    // The viewport carries the box and margin traits of the reference area directly inside
    // it, except for a table in the collapsing border model.
    const Area* parent = getParentArea();
    // The last test lets a viewport directly inside another viewport keep its own traits.
    if ((boxGroup || marginGroup) && parent && parent->isViewportArea() && !isViewportArea()) {
        const bool collapsedTable = kind == KN_TableArea && parent->getAreaName() == KN_TableViewportArea
                                    && !parent->isBorderSeparate();
        if (!collapsedTable)
            return KvValue();
    }

    if (isRegionAreaKind(kind)) {
        // Among the region kinds only the region viewport reports box and margin traits, which
        // avoids repeating a region's border on the columns and spans within it.
        if (kind != KN_RegionViewportArea && (boxGroup || marginGroup))
            return KvValue();
        if (isRegionProperty(property) || group.isNull() || boxGroup || marginGroup) {
            const FObject* region = getFORegion();
            // Areas of these kinds may also come from a block-container. Its own properties count
            // then, not those of the region it stands in, so control falls through to the
            // generating FO.
            if (region && fo->getFOName() != KN_block_container)
                return readFOProperty(region, name, this);
        }
        // Reached when no region has answered. A column numbered beyond its parent is hidden: with
        // the parent on page 3, a column on page 4 is.
        if (property == KN_visibility && kind == KN_ColumnReferenceArea && parent
            && getPageNumber() > parent->getPageNumber())
            return KvValue(KvName(KN_hidden));
    } else if (kind == KN_PageViewportArea) {
        // The master's background takes over the whole box group, borders and padding included. A
        // master without a background leaves the group to the generating FO.
        if (boxGroup) {
            const FObject* master = getFOPageMaster();
            if (master && foHasBackground(master))
                return readFOProperty(master, name, this);
        }
    }
    return readFOProperty(fo, name, this);
}

// Stores the value as an attribute first, then updates the flags and fields that the layout
// getters read instead of the attribute. Code that writes the attribute directly, through
// setTraitAttribute(), leaves those mirrors as they were.
void Area::setTrait(FPName name, const KvValue& value)
{
    if (name.isUndefined())
        return;
    setTraitAttribute(name, value);
    const KvNameEnum trait = name;

    if (!name.isProperty()) {
        switch (trait) {
        case KN_is_link_destination:
            setNodeFlag(kLinkDestination, value.isTrue());
            return;
        case KN_is_link_area:
            setNodeFlag(kLink, value.isTrue());
            return;
        case KN_absolute_page_number:
            // Only a page viewport takes the number into its own field; elsewhere the trait stays
            // an attribute.
            if (getAreaName() == KN_PageViewportArea)
                setAbsPageNumber(value.getIntegerValue());
            return;
        case KN_page_number:
            if (getAreaName() == KN_PageViewportArea)
                setPageNumber(value.getIntegerValue());
            return;
        case KN_baseline_after:
            if (isInline() || isLineArea())
                setBaselineAfter(KvLength(value));
            return;
        case KN_baseline_offset:
            if (isInline())
                setBaselineOffset(KvLength(value));
            return;
        case KN_blink:
        case KN_underline_score:
        case KN_overline_score:
        case KN_through_score:
            // Four traits share this bit, and it is set whatever the value is. It tells that a
            // decoration trait was written, not that a line is to be drawn.
            setNodeFlag(kTextDecoration, true);
            return;
        default:
            return;
        }
    }

    switch (trait) {
    case KN_id:
        registerAreaId(getFormatter(), value.getNameValue(), this);
        return;
    case KN_annotation_type:
        setNodeFlag(kAnnotation, true);
        return;
    case KN_outline_level:
        setNodeFlag(kBookmark, true);
        return;
    case KN_script:
        if (TextArea* text = kvCast<TextArea>(this))
            text->setScript(KvScript(value.getNameValue()));
        return;
    case KN_reference_orientation:
        // isAbsolute() is what permits the static_cast. The attribute keeps the angle as given,
        // while the area gets a quarter turn: -90deg is stored as written and set as 270.
        if (isAbsolute())
            static_cast<AbsoluteReferenceArea*>(this)->setReferenceOrientation(normalizeOrientation(orientationDegrees(value)));
        return;
    case KN_visibility:
        // Anything but visible sets the bit, so collapse hides an area too.
        setNodeFlag(kHidden, value.getNameValue() != KN_visible);
        return;
    case KN_writing_mode:
        setWritingMode(KvWritingMode::fromName(value.getNameValue()));
        return;
    default:
        break;
    }
    // Tested before the group, so these traits set their bits whichever property group they belong
    // to.
    if (isBorderOrSpecialBorderTrait(trait)) {
        setNodeFlag(kBorder | kSpecialBorder, true);
        return;
    }
    if (name.getGroup() != traitGroups().borderPaddingBackground)
        return;
    // Going by the shorthand lets one case serve the longhands of all sides. As with the other
    // bits set here, the value is not looked at, so a border style of none sets kBorder as well.
    switch (static_cast<KvNameEnum>(name.getShorthandName())) {
    case KN_background:
        setNodeFlag(kBackground, true);
        return;
    case KN_border:
        setNodeFlag(kBorder, true);
        return;
    case KN_padding:
        setNodeFlag(kPadding, true);
        return;
    default:
        return;
    }
}

void Area::setTrait2(FPName name, const UnicodeString& text)
{
    // Empty text leaves an earlier value in place rather than clearing it.
    if (!text.isEmpty())
        setTrait(name, KvValue(text));
}

void Area::setTrait2(FPName name, KvLength length)
{
    // NaN marks a length that is not set, and it too leaves an earlier value in place.
    if (!length.isNaN())
        setTrait(name, KvValue(length));
}

int32_t Area::getZIndex() const
{
    return getTrait(FPName(KN_z_index)).getIntegerValue();
}

// Reads "name{key: value; key: value}" into a compound of strings. For "x{a: 1; b: {c: 2; d: 3}}"
// the first value ends at the semicolon, giving a = "1". In the second the inner brace raises the
// depth to 1, so the semicolon inside is passed over, and the last brace, met at depth 0, ends it:
// b = "{c: 2; d: 3}". Nested text stays text, to be parsed by another call. Without an opening
// brace the compound is empty.
KvValue Area::parseCompoundText(const UnicodeString& text)
{
    KvValue compound = KvValue::makeCompound();
    const int32_t open = text.indexOf(u'{');
    if (open < 0)
        return compound;
    const int32_t length = text.length();
    int32_t pos = open + 1;
    while (pos < length) {
        // Only the first colon splits key from value, so a value may contain colons unescaped.
        const int32_t colon = text.indexOf(u':', pos);
        if (colon < 0)
            break;
        UnicodeString key(text, pos, colon - pos);
        key.trim();
        int32_t depth = 0;
        int32_t end = colon + 1;
        for (; end < length; ++end) {
            const char16_t c = text.charAt(end);
            if (c == u'\\') {
                // Steps over the escaped character so that it cannot end the value or change the
                // depth. The backslash stays in the value.
                ++end;
                continue;
            }
            if (c == u'{') {
                ++depth;
            } else if (c == u'}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == u';' && depth == 0) {
                break;
            }
        }
        // A backslash as the last character pushes end past the text: with length 10 and the
        // backslash at 9, end becomes 11 and is brought back to 10.
        end = std::min(end, length);
        UnicodeString value(text, colon + 1, end - colon - 1);
        value.trim();
        if (!key.isEmpty())
            compound.setNamedItem(KvName(key), KvValue(value));
        pos = end + 1;
    }
    return compound;
}

void Area::setEscapedNamedItem(KvValue& compound, KvName item, const KvValue& value)
{
    // The child and next items go in as they are. Escaping would turn any braces and semicolons in
    // them from structure into plain characters for parseCompoundText().
    if (!value.isString() || item == KN_child || item == KN_next) {
        compound.setNamedItem(item, value);
        return;
    }
    compound.setNamedItem(item, KvValue(escapeItemText(value.getStringValue())));
}

UnicodeString Area::escapeItemText(UnicodeString text)
{
    // Backslashes must be doubled first, or those added by the later steps would be doubled too.
    // "a;b" becomes "a\;b"; in the wrong order it would be "a\\;b", where the semicolon ends the
    // value. Colons need no escape, as a value is not searched for them.
    text.findAndReplace(UnicodeString(u"\\"), UnicodeString(u"\\\\"));
    text.findAndReplace(UnicodeString(u";"), UnicodeString(u"\\;"));
    text.findAndReplace(UnicodeString(u"{"), UnicodeString(u"\\{"));
    text.findAndReplace(UnicodeString(u"}"), UnicodeString(u"\\}"));
    return text;
}

// The tokens of unparsed text are typed values, never unparsed text again, so this goes one
// level deep.
bool Area::valueHasPercentage(const KvValue& value)
{
    // An array counts as having a percentage without its items being examined, so true means "may
    // depend on a percentage".
    if (value.isPercentage() || value.isArray())
        return true;
    if (!value.isUnparsed())
        return false;
    KvTokenizer tokenizer(value.getStringValue());
    // A null token marks the end of the text. In "10pt 50%" the first token fails the test and the
    // second returns true.
    for (KvValue token = tokenizer.nextTokenValue(); !token.isNull(); token = tokenizer.nextTokenValue())
        if (!token.isUnparsed() && valueHasPercentage(token))
            return true;
    return false;
}

int32_t Area::normalizeOrientation(int64_t degrees) noexcept
{
    // Rounds to the nearest quarter turn, halves away from zero, then wraps into 0 to 270. For
    // 450, 495 / 90 is 5 and 5 & 3 is 1, giving 90. For -90, -135 / 90 truncates to -1 and -1 & 3
    // is 3, giving 270; a plain remainder would stay negative.
    const int64_t quarter = (degrees >= 0 ? degrees + 45 : degrees - 45) / 90;
    return static_cast<int32_t>(quarter & 3) * 90;
}

KvName Area::getID() const
{
    const KvValue id = getTrait(FPName(KN_id));
    return id.isNull() ? KvName() : id.getNameValue();
}

void Area::setID(KvName id)
{
    setTrait(FPName(KN_id), KvValue(id));
}

UnicodeString Area::getAnnotationContents(bool) const
{
    return getTrait(FPName(KN_annotation_contents)).getStringValue();
}

UnicodeString Area::getDestinationType() const
{
    return getTrait(FPName(KN_destination_type)).getStringValue();
}

bool Area::isErrorIfOverflow() const
{
    return getTrait(FPName(KN_overflow)).getNameValue() == KN_error_if_overflow;
}

// Column reference areas and table cells take their FO's visibility on the first call; every
// other area keeps the hidden bit as its traits set it.
KvName Area::getVisibility() const
{
    Area* self = const_cast<Area*>(this);
    // The FO is consulted once. After that the hidden bit alone decides, so a later setTrait() of
    // the visibility takes effect.
    if (!getFlag2(kFlag2VisibilityComputed)) {
        const KvNameEnum kind = getAreaName();
        // The value has to come from getFOTrait(): getTrait() would reach computePropertyTrait(),
        // which calls this method again before the computed flag is set, without end.
        if (m_generatedBy && (kind == KN_ColumnReferenceArea || kind == KN_TableCellArea)) {
            // No value (a page's column reads its region, which has no visibility) is visible.
            const KvName visibility = getFOTrait(FPName(KN_visibility)).getNameValue();
            self->setNodeFlag(kHidden, !visibility.isNull() && visibility != KN_visible);
        }
        self->setFlag2(kFlag2VisibilityComputed, true);
    }
    return KvName(hasNodeFlag(kHidden) ? KN_hidden : KN_visible);
}

void Area::setColorTrait(const KvColor& color)
{
    setTrait(FPName(KN_color), KvValue(color));
}

void Area::setColorAttribute()
{
    // Fixes the colour that getTrait() finds, possibly in the FO, as an attribute of the area
    // itself. An invalid colour writes nothing.
    const KvColor color = getTrait(FPName(KN_color)).getColorValue();
    if (color.isValid())
        setTraitAttribute(FPName(KN_color), KvValue(color));
}

KvValue Area::parseColor(const UnicodeString& text) const
{
    return parseColor(text, getSettings(), false);
}

KvValue Area::parseColor(const UnicodeString& text, DRSettings* settings, bool integerAsRgb)
{
    KvTokenizer tokenizer(text);
    KvValue color = parseColor(tokenizer, settings, integerAsRgb);
    // The whole text must be one colour. "red" gives a colour, but "red 1pt" leaves a token over
    // and comes back as the text it was.
    if (color.isColor() && tokenizer.isAtEnd())
        return color;
    return KvValue(text);
}

KvValue Area::parseColor(KvTokenizer& tokenizer, DRSettings*, bool integerAsRgb)
{
    // Takes one colour and leaves what follows in the tokenizer, so a caller can read a colour
    // from the middle of a longer value.
    KvValue value = KvParser::parseColor(tokenizer, integerAsRgb);
    if (!value.isColor())
        return value;
    const KvColor parsed = value.getColorValue();
    // Only a separation that lacks its alternate or its CMYK values needs more work.
    if (!parsed.isSeparation() || (parsed.hasAlternate() && parsed.hasCMYK()))
        return value;

    // A spot colour the text gave without its alternate or CMYK values: a PANTONE name
    // supplies what is missing.
    KvColor rgb = parsed.getAlternate();
    bool hasRgb = parsed.hasAlternate();
    bool hasCmyk = parsed.hasCMYK();
    float cmyk[4] = {parsed.getCyan(), parsed.getMagenta(), parsed.getYellow(), parsed.getBlack()};
    const UnicodeString pantone = stripPantonePrefix(parsed.getName().toString());
    if (!pantone.isEmpty()) {
        // Values given in the text take precedence; the PANTONE tables fill only the gaps, each
        // looked up separately, so one may be found and the other not.
        if (!hasRgb)
            hasRgb = findPantoneRgbColor(pantone, rgb);
        KvColor found;
        if (!hasCmyk && findPantoneCmykColor(pantone, found)) {
            hasCmyk = true;
            cmyk[0] = found.getCyan();
            cmyk[1] = found.getMagenta();
            cmyk[2] = found.getYellow();
            cmyk[3] = found.getBlack();
        }
    }
    // Built afresh from the name and tint, adding only the parts that are known. The cmyk array
    // may hold values the text never gave, which is why hasCmyk guards its use.
    KvColor color;
    color.setSeparation(parsed.getName(), parsed.getTint());
    if (hasRgb)
        color.setAlternate(rgb);
    if (hasCmyk)
        color.setSeparationCMYK(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
    // setSeparation() was passed a tint whether or not the text had one, so hasTint() is taken
    // from the parsed colour here.
    color.adjustSeparationFlags(hasRgb, parsed.hasTint(), hasCmyk);
    return KvValue(color);
}

} // namespace DroEngine

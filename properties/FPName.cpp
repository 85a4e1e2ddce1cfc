/*
 * Binds a property name to a row of the property table and answers from that row what the property
 * is called, which shorthand covers it and which values it takes. Row 0 stands for no property, so
 * a failed lookup still leaves a valid pointer. Names are looked up whole first and by their parts
 * only after that. checkPropertyValue decides by the type of the value and passes compounds on to
 * checkCompound; both may rewrite the value, so a caller has to go on with the changed one.
 */
#include "properties/FPName.h"

#include "common/KvNameEnum.h"
#include "common/KvNameListInstance.h"
#include "common/KvTokenizer.h"
#include "common/KvValue.h"
#include "common/KvXmlUtil.h"

namespace DroEngine {

namespace {

// The first row is the one for no property. It matches the 0 that the row lookups return for not
// found, so adding a lookup result to the start of the table gives the right pointer in both
// cases.
const PropertyDefinition* undefinedRow() noexcept
{
    return getPropertyRows();
}

// The namespace URIs as names, interned on first use.
struct NamespaceNames {
    KvName extension{kExtensionNamespaceUri};
    KvName trait{kTraitNamespaceUri};
    KvName xml{kXmlNamespaceUri};
};

const NamespaceNames& namespaceNames()
{
    // A static local is built once, on the first call, and safely when several threads make it; no
    // name is interned before it is needed.
    static const NamespaceNames names;
    return names;
}

// The groups getShorthandName decides by.
struct ShorthandGroups {
    KvName areaAlignment{PropertyGroupTitle::kAreaAlignment};
    KvName blockAndLine{PropertyGroupTitle::kBlockAndLine};
    KvName aural{PropertyGroupTitle::kAural};
    KvName borderPaddingBackground{PropertyGroupTitle::kBorderPaddingBackground};
    KvName font{PropertyGroupTitle::kFont};
    KvName hyphenation{PropertyGroupTitle::kHyphenation};
    KvName marginBlock{PropertyGroupTitle::kMarginBlock};
    KvName keepsAndBreaks{PropertyGroupTitle::kKeepsAndBreaks};
    KvName shorthand{PropertyGroupTitle::kShorthand};
};

const ShorthandGroups& shorthandGroups()
{
    static const ShorthandGroups groups;
    return groups;
}

// The position of the '.' that splits a compound name, or -1.
int32_t compoundDot(const UnicodeString& text) noexcept
{
    const int32_t dot = text.indexOf(u'.');
    // A dot in first place has no main part before it, so ".optimum" is not a compound, while
    // "space-before.optimum" splits at 12.
    return dot >= 1 ? dot : -1;
}

// Integer properties whose values below 1 mean 1.
bool hasFloorOfOne(KvNameEnum name) noexcept
{
    switch (name) {
    case KN_column_count:
    case KN_column_number:
    case KN_grouping_size:
    case KN_hyphenation_ladder_count:
    case KN_hyphenation_minimum_character_count:
    case KN_hyphenation_push_character_count:
    case KN_hyphenation_remain_character_count:
    case KN_initial_page_number:
    case KN_number_columns_repeated:
    case KN_number_columns_spanned:
    case KN_number_rows_spanned:
    case KN_orphans:
    case KN_widows:
        return true;
    default:
        return false;
    }
}

bool isPlainNumberValue(const KvValue& v) noexcept
{
    // Numbers without a unit. A percentage or a length is a number as well, but its unit keeps it
    // out.
    return v.isInteger() || (v.isNumber() && v.getUnitType() == KU_NUMBER);
}

bool isPlainZero(const KvValue& v) noexcept
{
    // The one plain number that can stand for a length, as 0 needs no unit.
    return isPlainNumberValue(v) && v.getRealValue(KU_NUMBER) == 0.0;
}

// An absolute length, a percentage, a list (a deferred sum) or, where allowed, auto.
bool isLengthItem(const KvValue& v, bool allowAuto) noexcept
{
    return v.isLength() || v.isPercentage() || v.isArray() || (allowAuto && v.isName(KN_auto));
}

// A keep is a strength given as a number, or one of the two keywords.
bool isKeepItem(const KvValue& v) noexcept
{
    return isPlainNumberValue(v) || v.isName(KN_always) || v.isName(KN_auto);
}

// A length unit the check accepts: absolute lengths and px; em and ex are resolved by the
// evaluator before any value is checked.
bool isCheckedLengthUnit(KvUnitType unit) noexcept
{
    return kvIsAbsoluteLengthUnit(unit) || unit == KU_PX;
}

// The row of a prefixed or compound name, 0 for none. Out of line: the common names need none
// of its text handling. Only names already interned can be rows, so the parts are looked up
// without interning anything.
[[gnu::noinline]] int32_t rowFromParts(KvName name) noexcept
{
    // Building the partial names can throw, and an exception leaving a noexcept function would end
    // the program; a failure counts as not found instead.
    try {
        const UnicodeString& text = name.toString();
        const UnicodeString local = KvXmlUtil::getLocalPartFromQName(text);
        // A different length means that a prefix was cut off. Without one, the local part is the
        // full name that init has already looked up, so it is not tried again.
        if (local.length() != text.length()) {
            if (const int32_t row = findPropertyRow(KvName::find(local)); row != 0)
                return row;
        }
        const int32_t dot = compoundDot(local);
        if (dot < 0)
            return 0;
        // The last attempt, the part before the dot: a prefixed "space-before.optimum" ends at the
        // row of space-before. The component itself is not checked here; takesComponent does that.
        return findPropertyRow(KvName::find(UnicodeString(local, 0, dot)));
    } catch (...) {
        return 0;
    }
}

} // namespace

static_assert(sizeof(FPName) == sizeof(void*), "FPName is one pointer, copied by value");

FPName::FPName() noexcept : m_row(undefinedRow()) {}

void FPName::bindOther(KvName name) noexcept
{
    m_row = undefinedRow();
    init(name);
}

FPName::FPName(const KvValue& value) : m_row(undefinedRow())
{
    // A value without a usable name gives row 0, which callers see through isProperty().
    init(value.toDRName());
}

FPName::FPName(KvName namespaceUri, KvName localName) : m_row(undefinedRow())
{
    construct(namespaceUri, localName);
}

int32_t FPName::rowNumber() const noexcept
{
    // The index in the table, which the lookups of initial values and keyword lists take as their
    // key.
    return static_cast<int32_t>(m_row - getPropertyRows());
}

// Returns whether a row was found. The row is reset first, so an object bound before does not keep
// its old property when the new name is unknown.
bool FPName::init(KvName name) noexcept
{
    const PropertyDefinition* rows = getPropertyRows();
    m_row = rows;
    if (name.isNull())
        return false;
    const int32_t row = findPropertyRow(name);
    if (row != 0) {
        m_row = rows + row;
        return true;
    }
    // rowFromParts gives 0 for an unknown name, which makes this row 0 again and the result false.
    m_row = rows + rowFromParts(name);
    return m_row != rows;
}

void FPName::construct(KvName namespaceUri, KvName localName)
{
    // The local name alone finds the row, so the namespace is checked afterwards: a standard
    // property given with a namespace, or an extension property given with the wrong one, goes
    // back to row 0.
    init(localName);
    // A standard row has no namespace: no lookup of the prefixed ones' URIs.
    const bool matches = m_row->prefix == KvNameEnum{} ? namespaceUri.isNull() : getNamespaceUri() == namespaceUri;
    if (!matches)
        m_row = undefinedRow();
}

KvName FPName::prefixedNamespaceUri() const
{
    switch (m_row->prefix) {
    case KN_qvr:
        return namespaceNames().extension;
    case KN_trait:
        return namespaceNames().trait;
    case KN_xml:
        return namespaceNames().xml;
    default:
        return KvName();
    }
}

KvName FPName::getQName() const
{
    // A property without a prefix has the same qualified and local name, so no text is built for
    // it.
    if (m_row->prefix == KvNameEnum{})
        return getLocalName();
    return KvName(KvXmlUtil::makeQName(getPrefix(), getLocalName()));
}

KvValue FPName::getInitialValue() const
{
    return getPropertyInitialValue(rowNumber());
}

// Decides by the group of the row first and by the name within the group second; the properties of
// the remaining groups are handled by the switch at the end. Null means that no shorthand covers
// the property.
KvName FPName::getShorthandName() const
{
    const KvNameEnum name = m_row->localName;
    if (name == KvNameEnum{})
        return KvName();
    const ShorthandGroups& g = shorthandGroups();
    const KvName group(m_row->group);
    if (group == g.areaAlignment) {
        switch (name) {
        case KN_alignment_adjust:
        case KN_alignment_baseline:
        case KN_baseline_shift:
        case KN_dominant_baseline:
            return KN_vertical_align;
        default:
            return KvName();
        }
    }
    if (group == g.blockAndLine) {
        switch (name) {
        case KN_line_height:
            return KN_font;
        case KN_linefeed_treatment:
        case KN_white_space_collapse:
        case KN_white_space_treatment:
        case KN_wrap_option:
            return KN_white_space;
        default:
            return KvName();
        }
    }
    if (group == g.aural) {
        switch (name) {
        case KN_cue_after:
        case KN_cue_before:
            return KN_cue;
        case KN_pause_after:
        case KN_pause_before:
            return KN_pause;
        default:
            return KvName();
        }
    }
    if (group == g.borderPaddingBackground) {
        // background-*, padding-*, border-*: the third letter tells them apart.
        const UnicodeString& text = getLocalName().toString();
        // The length is tested before the letter is read: a shorter name yields 0 here and so has
        // no shorthand.
        switch (text.length() > 2 ? text.charAt(2) : 0) {
        case u'c':
            return KN_background;
        case u'd':
            return KN_padding;
        case u'r':
            return KN_border;
        default:
            return KvName();
        }
    }
    if (group == g.font)
        return KN_font;
    // Country and language are the two of this group that belong to a shorthand; the others, which
    // control hyphenation itself, have none.
    if (group == g.hyphenation)
        return (name == KN_country || name == KN_language) ? KvName(KN_lang) : KvName();
    if (group == g.marginBlock)
        return KN_margin;
    if (group == g.keepsAndBreaks) {
        switch (name) {
        case KN_break_after:
        case KN_keep_with_next:
            return KN_page_break_after;
        case KN_break_before:
        case KN_keep_with_previous:
            return KN_page_break_before;
        case KN_keep_together:
            return KN_page_break_inside;
        default:
            return KvName();
        }
    }
    if (group == g.shorthand) {
        // A shorthand can itself be part of a wider one: border-top leads to border. One that is
        // not gives its own name, so code that climbs from shorthand to shorthand has to stop when
        // the name no longer changes.
        switch (name) {
        case KN_background_position:
            return KN_background;
        case KN_border_bottom:
        case KN_border_color:
        case KN_border_left:
        case KN_border_right:
        case KN_border_style:
        case KN_border_top:
        case KN_border_width:
            return KN_border;
        default:
            return isShorthand() ? getLocalName() : KvName();
        }
    }
    switch (name) {
    case KN_absolute_position:
    case KN_relative_position:
        return KN_position;
    case KN_border_separation:
        return KN_border_spacing;
    case KN_page_height:
    case KN_page_width:
        return KN_size;
    default:
        return KvName();
    }
}

bool FPName::takesEnumToken(KvName keyword) const noexcept
{
    const KvNameListInstance* list = getPropertyKeywords(rowNumber());
    // A property without keywords has no list, and the answer is then false.
    return list && list->contains(keyword);
}

bool FPName::takesComponent(KvName component) const noexcept
{
    // The first flag that is set decides. Space comes before the length range because it takes the
    // same three lengths and two more components.
    if (has(PF_SPACE)) {
        return component == KN_conditionality || component == KN_maximum || component == KN_minimum ||
               component == KN_optimum || component == KN_precedence;
    }
    if (has(PF_LENGTH_RANGE))
        return component == KN_maximum || component == KN_minimum || component == KN_optimum;
    if (has(PF_LENGTH_CONDITIONAL))
        return component == KN_conditionality || component == KN_length;
    if (has(PF_LENGTH_BP_IP))
        return component == KN_block_progression_direction || component == KN_inline_progression_direction;
    if (has(PF_KEEP))
        return component == KN_within_column || component == KN_within_line || component == KN_within_page;
    return false;
}

// Returns whether the property takes the value, and may replace the value by its proper form on
// the way. failedComponent is written for compounds alone, so it has to be set beforehand if it is
// read after other failures.
bool FPName::checkPropertyValue(KvValue& value, KvName* failedComponent, int32_t) const
{
    switch (value.getValueType()) {
    case KV_COLOR:
        return takesColor() && value.getColorValue().isValid();

    case KV_INTEGER: {
        const int32_t n = value.getIntegerValue();
        // The order of the tests matters: a property that takes integers keeps the number as it
        // is, and only one that takes no plain number reads it as a colour or as a zero length.
        if (any(PF_INTEGER | PF_ANGLE)) {
            // Values that are too small are corrected and not refused: column-count 0 becomes 1,
            // and maximum-repeats -1 becomes 0.
            if (hasFloorOfOne(m_row->localName) && n < 1)
                value = KvValue(int32_t{1});
            else if (m_row->localName == KN_maximum_repeats && n < 0)
                value = KvValue(int32_t{0});
            return true;
        }
        if (takesReal())
            return true;
        if (takesColor()) {
            // A 24-bit RGB value; negative numbers are no colour either.
            if (n < 0 || n > 0xFFFFFF)
                return false;
            value = KvValue(KvColor::fromRGB24(static_cast<uint32_t>(n)));
            return true;
        }
        // Only 0 may lack a unit. It becomes a real length here, so later code does not meet a
        // bare number; 5 without a unit is refused.
        if (takesLength() && n == 0) {
            value = KvValue(KvLength(0.0f));
            return true;
        }
        return false;
    }

    case KV_NUMBER: {
        const KvUnitType unit = value.getUnitType();
        if (unit == KU_NUMBER || unit == KU_NONE) {
            if (takesNumber())
                return true;
            const double real = value.getRealValue(KU_NUMBER);
            if (takesColor()) {
                // Written as a negated range so that NaN fails too. The upper bound is 2 to the
                // power of 24 and is excluded: 16777215.9 still passes and is cut to 0xFFFFFF, and
                // the conversion below stays within its range.
                if (!(real >= 0.0 && real < 16777216.0))
                    return false;
                value = KvValue(KvColor::fromRGB24(static_cast<uint32_t>(real)));
                return true;
            }
            if (takesLength() && real == 0.0) {
                value = KvValue(KvLength(0.0f));
                return true;
            }
            return false;
        }
        if (unit == KU_PERCENT)
            return takesPercentage();
        if (isCheckedLengthUnit(unit))
            return takesLength();
        if (kvIsAngleUnit(unit))
            return takesAngle();
        if (kvIsTimeUnit(unit))
            return takesTime();
        if (kvIsFrequencyUnit(unit))
            return takesFrequency();
        if (kvIsResolutionUnit(unit))
            return takesDpi();
        return false;
    }

    case KV_NAME:
        // A name passes if it is one of the property's keywords, or if the property takes free
        // text anyway.
        return takesEnumToken(value.getNameValue()) || takesStringNameEtc();

    case KV_STRING:
        return takesStringNameEtc();

    case KV_UNPARSED: {
        if (takesListSyntax()) {
            if (takesStringNameEtc())
                return true;
            KvTokenizer tokenizer(value.getStringValue());
            // Only the names in the list are compared with the keywords; numbers and other tokens
            // pass. A null token ends the list, and the token type then tells the end of the text
            // from a bad token.
            for (;;) {
                const KvValue token = tokenizer.nextTokenValue();
                if (token.isNull())
                    return tokenizer.getTokenType() != KvTokenizer::TT_ERROR;
                if (token.isName() && !takesEnumToken(token.getNameValue()))
                    return false;
            }
        }
        if (takesCsvSyntax()) {
            UnicodeString text = value.getStringValue();
            text.trim();
            // An empty list of families is no font at all; the check is made for font-family
            // alone.
            if (text.isEmpty() && m_row->localName == KN_font_family)
                return false;
            KvTokenizer tokenizer(text);
            // The body is empty because the call itself moves on: items are consumed until one
            // comes back empty.
            while (!tokenizer.nextSeparatedValue(u',').isEmpty()) {
            }
            // Stopped early on an empty item ("a,,b") unless the text is used up.
            return tokenizer.isAtEnd();
        }
        if (has(PF_CSV2))
            return true;
        return takesStringNameEtc();
    }

    case KV_COMPOUND:
        return checkCompound(value, failedComponent);

    case KV_ARRAY:
        // A deferred sum (10% + 2pt): resolved against its base when the length is read.
        return takesLength() || takesPercentage();

    default:
        return false;
    }
}

// Checks the components one by one against the flags of the property and stops at the first that
// does not fit. Zeros that were turned into lengths before that point stay so in value.
bool FPName::checkCompound(KvValue& value, KvName* failedComponent) const
{
    for (;;) {
        // The entries are read from this copy because value itself is changed inside the loop.
        const KvValue snapshot = value;
        const KvNamedValueMap* map = snapshot.getNamedValueMap();
        // A compound without components has nothing that could fail.
        if (!map)
            return true;
        bool restart = false;
        for (const KvNamedValueMap::Entry& entry : *map) {
            const KvName component = entry.name;
            const KvValue& item = entry.value;
            bool ok = false;
            bool zeroToLength = false;
            switch (static_cast<KvNameEnum>(component)) {
            case KvNameEnum{}:
                // The entry without a component name is the value of the whole property. Numbers
                // are tested before lengths, so for a property that takes both, 0 stays a number
                // and is not made a length.
                if (takesNumber() && isPlainNumberValue(item))
                    ok = true;
                else if (takesLength() && isLengthItem(item, true))
                    ok = true;
                else if (takesLength() && isPlainZero(item))
                    ok = zeroToLength = true;
                else if (takesKeep() && isKeepItem(item))
                    ok = true;
                break;
            case KN_minimum:
            case KN_optimum:
            case KN_maximum:
                if (takesNumber() && isPlainNumberValue(item))
                    ok = true;
                else if (any(PF_LENGTH_RANGE | PF_SPACE)) {
                    // The lengths of a range or space may be auto, a percentage or a deferred sum;
                    // a bare 0 is accepted and marked for conversion.
                    if (isLengthItem(item, true))
                        ok = true;
                    else if (isPlainZero(item))
                        ok = zeroToLength = true;
                }
                break;
            case KN_length:
                if (has(PF_LENGTH_CONDITIONAL)) {
                    // Unlike the range components, this one does not take auto.
                    if (isLengthItem(item, false))
                        ok = true;
                    else if (isPlainZero(item))
                        ok = zeroToLength = true;
                }
                break;
            case KN_block_progression_direction:
            case KN_inline_progression_direction:
                // Stricter than the others: a percentage or a bare 0 is refused, just a length
                // passes.
                ok = has(PF_LENGTH_BP_IP) && item.isLength();
                break;
            case KN_conditionality:
                ok = any(PF_LENGTH_CONDITIONAL | PF_SPACE) && (item.isName(KN_discard) || item.isName(KN_retain));
                break;
            case KN_precedence:
                ok = has(PF_SPACE) && (isPlainNumberValue(item) || item.isName(KN_force));
                break;
            case KN_within_line:
            case KN_within_column:
            case KN_within_page:
                if (has(PF_KEEP)) {
                    if (item.isCompound()) {
                        // A keep given as a whole compound stands for the value itself.
                        const KvValue inner = item;
                        // The inner value replaces the whole compound, so its sibling components
                        // are dropped. With within-page holding a compound of within-line always,
                        // value becomes that inner compound and is checked from the start; each
                        // round goes one level deeper, so the loop ends with the nesting.
                        value = inner;
                        restart = true;
                        ok = true;
                    } else {
                        ok = isKeepItem(item);
                    }
                }
                break;
            default:
                break;
            }
            // An unknown component arrives here with ok still false, so it is refused like a known
            // one with a wrong value.
            if (!ok) {
                if (failedComponent)
                    *failedComponent = component;
                return false;
            }
            if (restart)
                break;
            // Done after the component has passed: a minimum of 0 becomes a zero length in value,
            // the same form checkPropertyValue gives a bare 0.
            if (zeroToLength)
                value.setNamedItem(component, KvValue(KvLength(0.0f)));
        }
        if (!restart)
            return true;
    }
}

// Splits at the first dot and keeps a prefix with the main part. "space-before.optimum" gives
// "space-before", and a name without a dot is its own main part.
KvName FPName::getMainPartFromCompoundName(KvName name)
{
    const UnicodeString& text = name.toString();
    const int32_t dot = compoundDot(text);
    return dot < 0 ? name : KvName(UnicodeString(text, 0, dot));
}

// The counterpart for the text behind the first dot: "optimum" for "space-before.optimum", and
// null for a name that is no compound.
KvName FPName::getSubPartFromCompoundName(KvName name)
{
    const UnicodeString& text = name.toString();
    const int32_t dot = compoundDot(text);
    return dot < 0 ? KvName() : KvName(UnicodeString(text, dot + 1));
}

KvName FPName::makeCompoundName(KvName main, KvName sub)
{
    // A null sub part gives the main name without a dot, so the two parts of a name that is no
    // compound go back together unchanged.
    if (sub.isNull())
        return main;
    UnicodeString text = main.toString();
    text.append(u'.').append(sub.toString());
    return KvName(text);
}

bool FPName::isInheritEtcKeyword(KvName name) noexcept
{
    return name == KN_inherit;
}

void FPName::cleanup()
{
    clearPropertyTable();
}

} // namespace DroEngine

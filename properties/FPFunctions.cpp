// The functions of the property-expression language and the keyword resolution of the
// evaluator: what a function call or a keyword means for the property being evaluated.
#include <algorithm>
#include <cmath>

#include <unicode/locid.h>

#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "common/KvUtil.h"
#include "common/KvWritingMode.h"
#include "properties/FPEvaluator.h"
#include "properties/PantoneColor.h"
#include "settings/DRSettings.h"
#include "types/DRSide.h"

namespace DroEngine {

namespace {

// A colour component of rgb(): 0-255, a percentage of 255.
bool rgbComponent(const KvValue& v, int& out)
{
    // A percentage arrives as its fraction, so 50% is 0.5 * 255 = 127.5, which rounds to 128; a
    // plain number is taken on the 0-255 scale as it stands.
    double x;
    if (v.isPercentage())
        x = v.getRealValue(KU_NUMBER) * 255.0;
    else if (v.isPlainNumber())
        x = v.getRealValue(KU_NONE);
    else
        return false;
    // NaN would pass through the clamp unchanged and has no defined result in lround, so
    // non-finite input is refused before the conversion.
    if (!std::isfinite(x))
        return false;
    // Out-of-range components are pulled in and not refused: 300 gives 255 and -5 gives 0.
    out = static_cast<int>(std::lround(std::clamp(x, 0.0, 255.0)));
    return true;
}

// A component of 0-1 (CMYK, grey, tint, ICC): a plain number, or a percentage as its fraction.
bool unitComponent(const KvValue& v, float& out)
{
    // There is no clamp here, so 1.5 is handed on as 1.5. On failure out stays untouched, which
    // evalIccColor relies on to keep its default tint of 1.
    if (!v.isPlainNumber() && !v.isPercentage())
        return false;
    const double x = v.getRealValue(KU_NUMBER);
    if (!std::isfinite(x))
        return false;
    out = static_cast<float>(x);
    return true;
}

// Converts a[first] to a[last], both included, into out from index 0, so out needs last - first +
// 1 slots. It stops at the first bad component with the earlier ones already written, so out as a
// whole is meaningful only when the result is true.
bool unitComponents(const KvValue* a, int first, int last, float* out)
{
    for (int i = first; i <= last; ++i)
        if (!unitComponent(a[i], out[i - first]))
            return false;
    return true;
}

UnicodeString upperCased(const UnicodeString& text)
{
    // The locale is fixed because upper-casing depends on it: under Turkish rules the i of
    // "#registration" would become a dotted capital and the comparison with "#REGISTRATION" would
    // fail.
    UnicodeString s(text);
    s.toUpper(icu::Locale::getEnglish());
    return s;
}

bool isFontSizeProperty(KvNameEnum p) noexcept
{
    return p == KN_font_size || p == KN_annotation_font_size || p == KN_line_number_font_size ||
           p == KN_line_continued_mark_font_size;
}

bool isFontWeightProperty(KvNameEnum p) noexcept
{
    return p == KN_font_weight || p == KN_annotation_font_weight || p == KN_line_number_font_weight ||
           p == KN_line_continued_mark_font_weight;
}

// The properties that share the thin, medium and thick widths of the settings. Column rules,
// change bars and text lines are among them, not just borders.
bool isBorderWidthProperty(KvNameEnum p) noexcept
{
    switch (p) {
    case KN_border_after_width:
    case KN_border_before_width:
    case KN_border_bottom_width:
    case KN_border_end_width:
    case KN_border_left_width:
    case KN_border_right_width:
    case KN_border_start_width:
    case KN_border_top_width:
    case KN_change_bar_width:
    case KN_column_rule_width:
    case KN_diagonal_border_width:
    case KN_reverse_diagonal_border_width:
    case KN_revision_bar_width:
    case KN_text_line_width:
        return true;
    default:
        return false;
    }
}

// The properties whose keywords are looked up as colour names. A new colour property has to be
// added here, or resolveKeywordValue hands its colour names back as plain keywords.
bool isColorKeywordProperty(KvNameEnum p) noexcept
{
    switch (p) {
    case KN_color:
    case KN_background_color:
    case KN_border_after_color:
    case KN_border_before_color:
    case KN_border_bottom_color:
    case KN_border_end_color:
    case KN_border_left_color:
    case KN_border_right_color:
    case KN_border_start_color:
    case KN_border_top_color:
    case KN_change_bar_color:
    case KN_column_rule_color:
    case KN_annotation_color:
    case KN_annotation_text_color:
    case KN_diagonal_border_color:
    case KN_reverse_diagonal_border_color:
    case KN_revision_bar_color:
    case KN_line_number_color:
    case KN_line_number_background_color:
    case KN_line_continued_mark_color:
    case KN_line_continued_mark_background_color:
    case KN_outline_color:
    case KN_printer_marks_line_color:
    case KN_text_line_color:
        return true;
    default:
        return false;
    }
}

// Font sizes of the absolute-size keywords, as steps of 1.2 from medium. xxx-small and
// xxx-large (CSS Fonts 4) take the next step beyond xx-small and xx-large.
bool fontSizeStep(KvNameEnum keyword, int& step) noexcept
{
    // Leaves step alone and returns false for a keyword that is no absolute size; the caller takes
    // that as a keyword the property does not have.
    switch (keyword) {
    case KN_xxx_small: step = -4; return true;
    case KN_xx_small: step = -3; return true;
    case KN_x_small: step = -2; return true;
    case KN_small: step = -1; return true;
    case KN_medium: step = 0; return true;
    case KN_large: step = 1; return true;
    case KN_x_large: step = 2; return true;
    case KN_xx_large: step = 3; return true;
    case KN_xxx_large: step = 4; return true;
    default: return false;
    }
}

// Ordered from narrowest to widest: wider and narrower move by one entry, so the order carries the
// meaning.
constexpr KvNameEnum kStretchKeywords[] = {
    KN_ultra_condensed, KN_extra_condensed, KN_condensed, KN_semi_condensed, KN_normal,
    KN_semi_expanded, KN_expanded, KN_extra_expanded, KN_ultra_expanded,
};

// The numeric weight that bolder and lighter start from. Bold is 700, a number is limited to
// 0-1000 and loses its fraction, and whatever else comes in, the name normal included, counts as
// 400.
int32_t weightOf(const KvValue& v)
{
    if (v.isName(KvName(KN_bold)))
        return 700;
    if (v.isNumeric()) {
        const double w = v.getRealValue(KU_NONE);
        if (std::isfinite(w))
            return static_cast<int32_t>(std::clamp(w, 0.0, 1000.0));
    }
    return 400;
}

// Writing modes that are recognised but not laid out as asked: resolveKeywordValue reports them
// and goes on with lr-tb, whereas a keyword it does not know at all gives null.
bool isUnsupportedWritingMode(KvNameEnum keyword) noexcept
{
    switch (keyword) {
    case KN_bt_lr:
    case KN_bt_rl:
    case KN_lr_alternating_rl_bt:
    case KN_lr_alternating_rl_tb:
    case KN_lr_bt:
    case KN_lr_inverting_rl_bt:
    case KN_lr_inverting_rl_tb:
    case KN_rl_bt:
    case KN_tb_lr:
    case KN_tb_lr_in_lr_pairs:
        return true;
    default:
        return false;
    }
}

} // namespace

// A name that is no colour comes back as a name and not as null, so callers have to test for a
// colour before they use the result as one.
KvValue colorFromName(KvName name)
{
    const KvColor c(name);
    return c.isValid() ? KvValue(c) : KvValue(name);
}

KvValue getSystemFontProperty(KvName, FPName)
{
    return KvValue();
}

// Has to agree with evalFunctionCall: a name accepted here without a case of its own there is read
// to its closing parenthesis and gives null.
bool FPEvaluator::isPropertyFunctionName(KvName name) noexcept
{
    switch (static_cast<KvNameEnum>(name)) {
    case KN_abs:
    case KN_ceiling:
    case KN_floor:
    case KN_round:
    case KN_min:
    case KN_max:
    case KN_rgb:
    case KN_cmyk:
    case KN_device_cmyk:
    case KN_rgb_icc:
    case KN_system_color:
    case KN_system_font:
    case KN_url:
    case KN_from_parent:
    case KN_from_nearest_specified_value:
    case KN_from_page_master_region:
    case KN_from_table_column:
    case KN_inherited_property_value:
    case KN_merge_property_values:
    case KN_body_start:
    case KN_label_end:
    case KN_proportional_column_width:
    case KN_format:
    case KN_local:
    case KN_rect:
        return true;
    default:
        return false;
    }
}

// The count is tested before an argument is touched. Callers pass the number of arguments read, so
// a fourth argument makes rgb() fail and is not silently dropped.
KvValue FPEvaluator::makeRgbColor(const KvValue* args, int32_t count)
{
    int rgb[3];
    if (count != 3)
        return KvValue();
    for (int i = 0; i < 3; ++i)
        if (!rgbComponent(args[i], rgb[i]))
            return KvValue();
    KvColor c;
    c.setRGB(rgb[0], rgb[1], rgb[2]);
    return KvValue(c);
}

// Needs exactly four components, in the order cyan, magenta, yellow, black. One that is neither a
// number nor a percentage makes the whole colour null.
KvValue FPEvaluator::makeCmykColor(const KvValue* args, int32_t count)
{
    float cmyk[4];
    if (count != 4 || !unitComponents(args, 0, 3, cmyk))
        return KvValue();
    KvColor c;
    c.setCMYK(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
    return KvValue(c);
}

// Expects the tokenizer to stand just behind the opening parenthesis. It reads the arguments up to
// the closing one, then computes the value from them by function; a syntax error or an argument
// without a value makes the whole call null.
KvValue FPEvaluator::evalFunctionCall(KvName function, KvTokenizer& tok, FPName property)
{
    const KvNameEnum fn = function;
    // The content of url() is read raw, before the argument loop, because an unquoted URI holds
    // characters such as ':' and '/' that are not part of the expression syntax.
    if (fn == KN_url) {
        UnicodeString raw;
        if (!tok.readRawText(u')', raw))
            return KvValue();
        return KvValue::makeUri(KvUtil::unquoteUri(raw));
    }

    // Arguments: under the property for the numeric functions, under the undefined property
    // (names stay names, numbers keep their units) for the others.
    const bool underProperty = fn == KN_abs || fn == KN_ceiling || fn == KN_floor || fn == KN_round ||
                               fn == KN_min || fn == KN_max || fn == KN_body_start || fn == KN_label_end ||
                               fn == KN_proportional_column_width || fn == KN_format || fn == KN_local ||
                               fn == KN_rect;
    const FPName argProperty = underProperty ? property : FPName();
    // Slots that receive no argument stay null, so the cases below can look at args[0] and args[1]
    // without checking the count first.
    KvValue args[kMaxFunctionArgs];
    // Arguments beyond kMaxFunctionArgs are still evaluated and counted in read, but not kept.
    // Checks of the exact count use read; code that walks the array uses stored.
    int32_t read = 0;   // arguments read
    int32_t stored = 0; // arguments kept
    if (tok.nextToken() != ')') {
        tok.pushBack();
        // Set after a '|': the next argument is then merged into the previous one and does not
        // take a slot of its own.
        bool join = false;
        for (;;) {
            KvValue arg;
            bool taken = false;
            // rgb-icc: a '#' before the profile name belongs to it (#CMYK is one name).
            if (fn == KN_rgb_icc && !join && (read == 0 || read == 3)) {
                // The profile name can stand in two places: first, when there is no RGB fallback,
                // or fourth, after the three RGB components. Elsewhere the token is left to
                // evalItem.
                const int32_t t = tok.nextToken();
                if (t == '#') {
                    // The name has to start where the '#' ends, so "#CMYK" is accepted while "#
                    // CMYK" makes the call null.
                    const int32_t hashEnd = tok.getPosition();
                    if (tok.nextToken() != KvTokenizer::TT_NAME || tok.getTokenStart() != hashEnd)
                        return KvValue();
                    arg = KvValue::makeUnparsed(UnicodeString(u"#") + tok.getTokenText());
                    taken = true;
                } else if (t == KvTokenizer::TT_COLOR && read == 3) {
                    arg = KvValue::makeUnparsed(tok.getTokenText()); // a profile name of hex digits
                    taken = true;
                } else {
                    tok.pushBack();
                }
            }
            if (!taken)
                arg = evalItem(tok, argProperty);
            if (arg.isNull())
                return KvValue();
            if (join) {
                // a|b: the two arguments as one text, read again.
                if (read <= kMaxFunctionArgs) {
                    // A join follows an argument already read, so read is at least 1 here. It is
                    // not raised, so a|b counts as one argument, and a|b|c is built as a|b first
                    // and then joined with c. When the previous argument was beyond the limit and
                    // not kept, the join is dropped as well.
                    KvValue& prev = args[read - 1];
                    const UnicodeString joined = prev.toString() + UnicodeString(u"|") + arg.toString();
                    // A joined argument is one token's worth; a run of joins would be read
                    // again and again as it grows.
                    if (joined.length() > kMaxPropertyTokenLength)
                        return KvValue();
                    prev = KvParser::parse(joined, KvParser::MODE_COLOR);
                }
                join = false;
            } else {
                if (stored < kMaxFunctionArgs)
                    args[stored++] = arg;
                ++read;
            }
            const int32_t t = tok.nextToken();
            if (t == ')')
                break;
            if (t == ',')
                continue;
            if (t == '|') {
                join = true;
                continue;
            }
            // The arguments of rect() may also be separated by space alone. The token just read is
            // then the start of the next argument and goes back; the end of the text or a bad
            // token still makes the call null.
            if (fn == KN_rect && t != KvTokenizer::TT_END && t != KvTokenizer::TT_ERROR) {
                tok.pushBack();
                continue;
            }
            return KvValue();
        }
    }

    switch (fn) {
    case KN_abs:
        return args[0].abs();
    case KN_ceiling:
        return args[0].ceiling();
    case KN_floor:
        return args[0].floor();
    case KN_round:
        return args[0].round();
    case KN_min:
    case KN_max: {
        // checkPropertyValue may rewrite what it is given, for example a bare 0 to a zero length,
        // so it works on copies. Both sides are brought to the form the property takes before they
        // are compared; an argument the property does not take is returned as it was read.
        KvValue a = args[0];
        KvValue b = args[1];
        if (!property.checkPropertyValue(a))
            return args[0];
        if (!property.checkPropertyValue(b))
            return args[1];
        if (fn == KN_min)
            return b < a ? b : a;
        return a < b ? b : a;
    }
    case KN_rgb:
        return makeRgbColor(args, read);
    case KN_cmyk:
    case KN_device_cmyk:
        return makeCmykColor(args, read);
    case KN_rgb_icc:
        // Gets stored and not read, because evalIccColor copies that many entries out of args.
        return evalIccColor(property, args, stored);
    case KN_system_color: {
        // Both a quoted and an unquoted name are accepted. A name that is no known colour comes
        // back as a name, as colorFromName leaves it.
        const KvName name = args[0].isText() || args[0].isName() ? args[0].getNameValue() : KvName();
        return name.isNull() ? KvValue() : colorFromName(name);
    }
    case KN_from_parent:
    case KN_from_nearest_specified_value:
    case KN_from_page_master_region:
    case KN_from_table_column:
    case KN_inherited_property_value:
    case KN_merge_property_values: {
        // The property being evaluated is the default. An argument replaces it only if it names a
        // known property that is no shorthand; otherwise it is ignored. from-page-master-region
        // takes no argument at all.
        FPName target = property;
        if (fn == KN_from_page_master_region) {
            if (read > 0)
                return KvValue();
        } else if (read > 0) {
            const FPName named(args[0]);
            if (named.isProperty() && !named.isShorthand())
                target = named;
        }
        // A shorthand takes the call to its components when it is expanded.
        if (target.isShorthand())
            return KvValue::makeUnparsed(function.toString() + UnicodeString(u"()"));
        // From here on target is no shorthand. The read is noted before the context is tested, so
        // it is noted as well when there is no context and the call gives null.
        noteContextRead();
        if (!m_context)
            return KvValue();
        switch (fn) {
        case KN_from_parent:
            return m_context->fromParent(target);
        case KN_from_nearest_specified_value:
            return m_context->fromNearestSpecifiedValue(target);
        case KN_from_page_master_region:
            return m_context->fromPageMasterRegion(target);
        case KN_from_table_column:
            return m_context->fromTableColumn(target);
        case KN_inherited_property_value:
            return m_context->getComputedValue(target, nullptr, nullptr);
        default:
            return m_context->mergePropertyValues(target);
        }
    }
    case KN_body_start:
        noteContextRead();
        return m_context ? m_context->bodyStart() : KvValue();
    case KN_label_end:
        noteContextRead();
        return m_context ? m_context->labelEnd() : KvValue();
    case KN_proportional_column_width:
        noteContextRead();
        // Has a meaning for column-width alone and needs its factor; further arguments are
        // ignored.
        if (!m_context || property.getName() != KN_column_width || read < 1)
            return KvValue();
        return m_context->proportionalColumnWidth(args[0]);
    default:
        // system-font, format, local, rect: read as one primary, no value.
        return KvValue();
    }
}

// Brings the arguments into one layout first: slots 0-2 the RGB fallback, slot 3 the profile name,
// the components from slot 4 on. The profile name then decides how the components are read. The
// highest slot read is a[9], so kMaxFunctionArgs must be at least 10.
KvValue FPEvaluator::evalIccColor(FPName, const KvValue* given, int32_t count)
{
    KvValue a[kMaxFunctionArgs];
    count = std::clamp<int32_t>(count, 0, kMaxFunctionArgs);
    for (int32_t i = 0; i < count; ++i)
        a[i] = given[i];

    // The RGB fallback; without one the profile name comes first.
    KvColor fallback;
    // Three leading values that form an RGB colour are the fallback. A profile name in front can't
    // be converted to a component, which is how the form without a fallback is recognised.
    const KvValue rgb = count >= 3 ? makeRgbColor(a, 3) : KvValue();
    if (rgb.isColor()) {
        fallback = rgb.getColorValue();
    } else {
        // Moves everything up by three, from the top down so that no entry is overwritten before
        // it is copied. For rgb-icc(#CMYK, 0, 0, 0, 1) the name goes from slot 0 to 3 and the
        // components from 1-4 to 4-7.
        for (int32_t i = kMaxFunctionArgs - 1; i >= 3; --i)
            a[i] = a[i - 3];
        a[0] = a[1] = a[2] = KvValue();
    }
    const bool hasFallback = fallback.isValid();
    const UnicodeString profileText = a[3].isNull() ? UnicodeString() : a[3].getStringValue();
    // The upper-case form serves the comparisons with the built-in names; an ICC profile further
    // down is set with the spelling of the document.
    const UnicodeString profile = upperCased(profileText);

    KvColor c;
    // Five slots, because a spot colour reads its tint and four CMYK components in one go.
    float comp[5] = {};
    if (profile == u"#CMYK") {
        // Slots 4-7 must all convert: a built-in CMYK colour with a missing component is refused,
        // while an ICC profile below puts 0 for a bad one.
        if (!unitComponents(a, 4, 7, comp))
            return KvValue();
        c.setCMYK(comp[0], comp[1], comp[2], comp[3]);
        c.setAlternate(fallback);
        return KvValue(c);
    }
    if (profile == u"#GRAYSCALE") {
        if (!unitComponent(a[4], comp[0]))
            return KvValue();
        c.setGray(comp[0]);
        c.setAlternate(fallback);
        return KvValue(c);
    }
    // Registration has no colour name argument, so the tint is in slot 4 and the CMYK values in
    // 5-8, one slot earlier than for a named spot colour. Both are optional, but the CMYK values
    // count only when all four are there.
    if (profile == u"#REGISTRATION") {
        float tint = 1.0f;
        const bool hasTint = unitComponent(a[4], tint);
        const bool hasCMYK = unitComponents(a, 5, 8, comp);
        c.setSeparation(KvName(), hasTint ? tint : 1.0f);
        if (hasCMYK)
            c.setSeparationCMYK(comp[0], comp[1], comp[2], comp[3]);
        c.setAlternate(fallback);
        c.adjustSeparationFlags(hasFallback, hasTint, hasCMYK);
        return KvValue(c);
    }
    // Here the fallback is the colour itself: rgb-icc(255, 0, 0, #RGB) is plain red, and so is the
    // call without a profile name. Without a fallback nothing is left to return.
    if (profile == u"#RGB" || profile.isEmpty())
        return hasFallback ? KvValue(fallback) : KvValue();
    if (profile == u"#SEPARATION" || profile == u"#SPOTCOLOR") {
        // The colour name is required in slot 4. A number there means that the name was left out,
        // so the call gives null.
        if (a[4].isNull() || a[4].isNumeric())
            return KvValue();
        const UnicodeString name = a[4].getStringValue();
        float tint = 1.0f;
        const bool hasTint = unitComponent(a[5], tint);
        // Starts at the tint's slot, so the tint has to be valid too before the CMYK values count.
        // With 0.5, 0, 0.2, 0.8, 0 in slots 5-9, comp[0] is the tint 0.5 and comp[1] to comp[4]
        // are the CMYK values.
        const bool hasCMYK = unitComponents(a, 5, 9, comp);
        KvColor alternate = fallback;
        KvColor tableCmyk;
        bool fromTable = false;
        const UnicodeString rest = stripPantonePrefix(name);
        // The table is asked only if something is left of the name behind the prefix; for other
        // names neither lookup nor the unknown-colour report takes place.
        if (!rest.isEmpty()) {
            KvColor found;
            const bool rgbFound = findPantoneRgbColor(rest, found);
            // A fallback written in the document keeps its place; the table's RGB value fills in
            // only where there is none.
            if (rgbFound && !hasFallback)
                alternate = found;
            const bool cmykFound = findPantoneCmykColor(rest, tableCmyk);
            fromTable = rgbFound || cmykFound;
            // Clears whatever a failed lookup may have written, because isCMYK() on this colour
            // decides below whether it is used.
            if (!cmykFound)
                tableCmyk = KvColor();
            if (!fromTable)
                reportError(DRERR_UNKNOWN_PANTONE_COLOR, name);
        }
        // Reported, but not fatal: the spot colour is still made, with its name and tint and no
        // values for a replacement.
        if (!hasFallback && !hasCMYK && !fromTable)
            reportError(DRERR_NO_SEPARATION_COLOR_VALUE, name);
        c.setSeparation(name.isEmpty() ? KvName() : KvName(name), tint);
        // Components from the document win over the table's.
        const bool useTableCmyk = !hasCMYK && tableCmyk.isCMYK();
        if (hasCMYK)
            c.setSeparationCMYK(comp[1], comp[2], comp[3], comp[4]);
        else if (useTableCmyk)
            c.setSeparationCMYK(tableCmyk.getCyan(), tableCmyk.getMagenta(), tableCmyk.getYellow(), tableCmyk.getBlack());
        c.setAlternate(alternate);
        // What the table supplied counts as given, so that the flags keep it.
        c.adjustSeparationFlags(alternate.isValid(), hasTint, hasCMYK || useTableCmyk);
        return KvValue(c);
    }
    // Any other name is an ICC colour profile.
    float icc[4] = {};
    // n is the number of components given, at most four, and the first empty slot ends them. A
    // component that can't be converted becomes 0 and still counts, so the later ones keep their
    // places.
    int n = 0;
    for (int i = 4; i < 8 && !a[i].isNull(); ++i, ++n)
        if (!unitComponent(a[i], icc[n]))
            icc[n] = 0.0f;
    c.setICC(KvName(profileText), icc, n);
    c.setAlternate(fallback);
    return KvValue(c);
}

// Has three kinds of result: a replacement value, the keyword itself when it stands as it is or
// needs a context that is not there, and null when the property has no such keyword. The groups of
// properties are tested in turn and the first match decides.
KvValue FPEvaluator::resolveKeywordValue(KvName keyword, FPName property)
{
    const KvNameEnum p = property.getName();
    const KvNameEnum k = keyword;
    const KvValue self(keyword);

    if (isFontSizeProperty(p)) {
        if (k == KN_larger || k == KN_smaller) {
            noteContextRead();
            if (!m_context)
                return self;
            // Relative to the computed size from the context: 10pt becomes 12pt for larger, and
            // 12pt becomes 10pt for smaller.
            const KvValue inherited = m_context->getComputedValue(property, nullptr, nullptr).normalizeUnit();
            return k == KN_larger ? inherited * KvValue(1.2) : inherited / KvValue(1.2);
        }
        int step = 0;
        if (!fontSizeStep(k, step))
            return KvValue();
        // With a default size of 10pt, x-large is step 2 and gives 10 * 1.44 = 14.4pt, and small
        // is step -1 and gives about 8.33pt. The base is the setting and not the inherited size.
        const double size = settings().getDefaultFontSize().toPoints() * std::pow(1.2, step);
        return KvValue(size, KU_PT);
    }
    if (isFontWeightProperty(p)) {
        if (k == KN_normal)
            return KvValue(int32_t{400});
        if (k == KN_bold)
            return KvValue(int32_t{700});
        if (k != KN_bolder && k != KN_lighter)
            return KvValue();
        noteContextRead();
        if (!m_context)
            return self;
        // The base is font-weight also for the annotation and line-number weights, not their own
        // property.
        const int32_t base = weightOf(m_context->getComputedValue(FPName(KN_font_weight), nullptr, nullptr));
        // Steps of 200 within 100-900: from 400 bolder gives 600, from 800 it gives 900 and not
        // 1000, and from 200 lighter gives 100.
        return KvValue(k == KN_bolder ? std::min(base + 200, 900) : std::max(base - 200, 100));
    }
    if (p == KN_font_stretch && (k == KN_wider || k == KN_narrower)) {
        noteContextRead();
        if (!m_context)
            return self;
        const KvValue current = m_context->getComputedValue(property, nullptr, nullptr);
        // A stretch given as a number is scaled, so 100% becomes 120% for wider; one given as a
        // keyword moves along the table instead.
        if (current.isNumeric())
            return k == KN_wider ? current * KvValue(1.2) : current / KvValue(1.2);
        const KvNameEnum name = current.isName() ? static_cast<KvNameEnum>(current.getNameValue()) : KN_normal;
        const auto* end = std::end(kStretchKeywords);
        const auto* at = std::find(std::begin(kStretchKeywords), end, name);
        // A name that is not in the table is treated as normal, so at is a valid entry from here
        // on.
        if (at == end)
            at = std::find(std::begin(kStretchKeywords), end, KN_normal);
        // Stops at the ends: ultra-expanded stays for wider and ultra-condensed for narrower. In
        // between, condensed becomes semi-condensed for wider.
        if (k == KN_wider && at + 1 != end)
            ++at;
        else if (k == KN_narrower && at != std::begin(kStretchKeywords))
            --at;
        return KvValue(*at);
    }
    if (isBorderWidthProperty(p)) {
        if (k == KN_thin)
            return KvValue(settings().getBorderThinWidth());
        if (k == KN_medium)
            return KvValue(settings().getBorderMediumWidth());
        if (k == KN_thick)
            return KvValue(settings().getBorderThickWidth());
        return self;
    }
    if (p == KN_background_position_horizontal || p == KN_background_position_vertical) {
        // The axis is not checked: top gives 0% for the horizontal position just as left does.
        if (k == KN_left || k == KN_top)
            return KvValue(0.0, KU_PERCENT);
        if (k == KN_center)
            return KvValue(50.0, KU_PERCENT);
        if (k == KN_right || k == KN_bottom)
            return KvValue(100.0, KU_PERCENT);
        return self;
    }
    // left and right are relative here whatever the writing mode: start and end.
    if (p == KN_clear || p == KN_float || p == KN_text_align || p == KN_text_align_last || p == KN_text_align_first ||
        p == KN_text_align_string) {
        if (k == KN_left)
            return KvValue(KN_start);
        if (k == KN_right)
            return KvValue(KN_end);
        return self;
    }
    if (p == KN_caption_side) {
        if (k != KN_top && k != KN_bottom && k != KN_left && k != KN_right)
            return self;
        // The four physical sides become relative ones, which depends on the writing mode, so this
        // needs the context; without one the physical keyword is returned unchanged.
        noteContextRead();
        if (!m_context)
            return self;
        const KvValue wm = m_context->getComputedValue(FPName(KN_writing_mode), nullptr, nullptr);
        return KvValue(DroCommon::DRSide(keyword).toRelative(KvWritingMode::fromName(wm.getNameValue())).getName());
    }
    if (p == KN_line_height) {
        // The result is a plain number, a factor and not a length.
        if (k == KN_normal)
            return KvValue(static_cast<double>(settings().getNormalLineHeight()), KU_NUMBER);
        return self;
    }
    if (p == KN_page_height || p == KN_page_width) {
        if (k != KN_auto && k != KN_indefinite)
            return KvValue();
        return KvValue(p == KN_page_height ? settings().getDefaultPageHeight() : settings().getDefaultPageWidth());
    }
    if (p == KN_writing_mode) {
        // The short forms lr, rl and tb become the full names, so later code has three values to
        // deal with and not six.
        if (k == KN_lr || k == KN_lr_tb)
            return KvValue(KN_lr_tb);
        if (k == KN_rl || k == KN_rl_tb)
            return KvValue(KN_rl_tb);
        if (k == KN_tb || k == KN_tb_rl)
            return KvValue(KN_tb_rl);
        if (isUnsupportedWritingMode(k)) {
            reportError(DRERR_NOT_YET_SUPPORTED, property.getQName().toString(), keyword.toString());
            return KvValue(KN_lr_tb);
        }
        return KvValue();
    }
    // Has to come before the general colour case: text-line-color is in that list too, and auto
    // would be looked up there as a colour name instead of meaning the current colour.
    if (p == KN_text_line_color && k == KN_auto)
        return resolveCurrentColor(KvValue(KvColor::getCurrentColor()), property);
    if (isColorKeywordProperty(p))
        return resolveCurrentColor(colorFromName(keyword), property);
    return self;
}

} // namespace DroEngine

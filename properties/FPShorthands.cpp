// Shorthand expansion: the shorthand attributes of an FO become attributes of their component
// properties, which the evaluation walk then meets like any other (XSL 1.1 section 7.31).
// All shorthands of an FO add to one result, written back at the end, so that an explicit
// component always wins over a shorthand.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/KvNameEnum.h"
#include "fotree/FObject.h"
#include "properties/FPAssigner.h"
#include "properties/FPEvaluator.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

using Tokens = std::vector<KvValue>;

// One component a shorthand gives; the result lists them as they are put.
struct Component {
    // The same name may stand in the list several times when shorthands overlap.
    // expandShorthandProperties() writes the entry that was put last, so the order of puts
    // matters.
    KvNameEnum name;
    KvValue value;
};
using Components = std::vector<Component>;

// The shorthands that hand "inherit" and the inheritance functions, given alone, to every
// component unevaluated.
bool isDeferringShorthand(KvNameEnum name) noexcept
{
    // A shorthand not listed here, such as margin or padding, has an inherit value sent through
    // splitShorthandTokens() instead. One added here also needs its deferred case in
    // expandShorthandProperties(), because tokens then holds a single unevaluated value that the
    // token parsers are not meant to read.
    switch (name) {
    case KN_background:
    case KN_background_position:
    case KN_border:
    case KN_border_top:
    case KN_border_bottom:
    case KN_border_left:
    case KN_border_right:
    case KN_font:
    case KN_lang:
    case KN_page_break_after:
    case KN_page_break_before:
    case KN_page_break_inside:
    case KN_position:
    case KN_size:
    case KN_vertical_align:
    case KN_white_space:
        return true;
    default:
        return false;
    }
}

// border() uses this to tell a style from a colour: a name that is neither a width keyword nor
// listed here lands in the colour slot, so a style left out of the list would be put as a border
// colour.
bool isBorderStyleKeyword(KvNameEnum name) noexcept
{
    switch (name) {
    case KN_none:
    case KN_hidden:
    case KN_dotted:
    case KN_dashed:
    case KN_solid:
    case KN_double:
    case KN_groove:
    case KN_ridge:
    case KN_inset:
    case KN_outset:
    case KN_dot_dash:
    case KN_dot_dot_dash:
    case KN_wave:
    case KN_triple:
    case KN_double_wave:
    case KN_thick_thin:
    case KN_thin_thick:
    case KN_thin_thick_thin:
    case KN_emboss:
    case KN_imprint:
        return true;
    default:
        return false;
    }
}

bool isNumberToken(const KvValue& token) noexcept
{
    // isNumber() also holds for values with a unit, which is why size() goes on to test the unit
    // type. A length such as 10pt therefore counts here as well as a bare integer.
    return token.isInteger() || token.isNumber();
}

KvValue nameValue(KvNameEnum name)
{
    return KvValue(KvName(name));
}

// The token of each of top, right, bottom and left under the four-side rule.
void fourSides(const Tokens& tokens, const KvValue* sides[4])
{
    // The row is the token count less one, the columns are top, right, bottom and left. Two tokens
    // "1pt 2pt" use row 1, {0, 1, 0, 1}: top and bottom get 1pt, right and left 2pt. With three
    // tokens, left repeats right.
    static const int order[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    // Needs at least one token, since the unsigned size() - 1 would wrap on an empty list;
    // expandShorthandProperties() skips empty lists. With five or more tokens the first four are
    // used and the caller sets the error. The pointers handed out point into tokens, so they hold
    // until that vector changes.
    const size_t row = tokens.size() >= 4 ? 3 : tokens.size() - 1;
    for (int i = 0; i < 4; ++i)
        sides[i] = &tokens[static_cast<size_t>(order[row][i])];
}

// Working state for one shorthand attribute. A new one is built for each, so error starts false,
// while result is shared by all shorthands of the FO. It is initialised as an aggregate, so the
// order of the first five members must match the braces in expandShorthandProperties().
struct Expansion {
    FObject* fo;
    FPAssigner& assigner;
    FPEvaluator& evaluator;
    KvWritingMode writingMode;
    Components& result;
    // Set when the value is not acceptable. The caller then reports the whole shorthand and sets
    // its attribute to null; components put before or after the error was noticed stay in result.
    bool error = false;

    // Does not look for an earlier entry of the same name: duplicates are settled after the walk,
    // in favour of the last one.
    void put(KvNameEnum component, const KvValue& value) { result.push_back(Component{component, value}); }
    void putAll(std::initializer_list<KvNameEnum> components, const KvValue& value)
    {
        for (KvNameEnum c : components)
            put(c, value);
    }
    // Looks at the attributes of the FO itself. Components that other shorthands have put are not
    // seen, because they wait in result until the walk ends, so the answer does not depend on
    // which of two shorthands comes first.
    bool hasAttribute(KvNameEnum name) const { return fo->hasPropertyAttribute(FPName(name)); }
    // Takes the absolute name and lets the assigner find its relative counterpart for this writing
    // mode. A true answer makes sides() and border() leave the absolute component out, so that the
    // relative one the FO specifies is not overridden.
    bool relativeGiven(KvNameEnum absolute) const
    {
        return assigner.hasSpecifiedRelativeCounterpart(writingMode, FPName(absolute));
    }

    // The methods below read tokens[0] or call fourSides(), so they rely on the caller never
    // passing an empty list.
    void margin(const Tokens& tokens);
    void sides(const Tokens& tokens, const KvNameEnum relative[4], const KvNameEnum absolute[4], bool perSide);
    void pair(const Tokens& tokens, KvNameEnum first, KvNameEnum second);
    void borderRadius(const Tokens& tokens, const KvValue& whole);
    void borderSpacing(const Tokens& tokens);
    void keywords(KvNameEnum shorthand, const Tokens& tokens, const KvValue& whole);
    void language(const Tokens& tokens);
    void background(const Tokens& tokens);
    void backgroundPosition(const Tokens& tokens);
    void border(KvNameEnum shorthand, const Tokens& tokens, bool deferred);
    void size(const Tokens& tokens, const DRSettings& settings);
};

void Expansion::margin(const Tokens& tokens)
{
    if (tokens.size() == 1) {
        // Only the sides that no space or indent gives already.
        const KvValue& t = tokens[0];
        // A single token is spread by writing-relative side, so the physical side behind before,
        // after, start and end has to be worked out first. In vertical text before is the right
        // side and start is the top; in horizontal text before is the top and start is left or,
        // for right-to-left, right.
        const bool vertical = writingMode.isVerticalText();
        const bool rtl = writingMode.isRTL();
        if (!hasAttribute(KN_space_before))
            put(vertical ? KN_margin_right : KN_margin_top, t);
        if (!hasAttribute(KN_space_after))
            put(vertical ? KN_margin_left : KN_margin_bottom, t);
        // Either a space or an indent on the start side suppresses the margin there. With
        // margin="10pt" and start-indent given in left-to-right horizontal text, top, bottom and
        // right get 10pt and margin-left is not put.
        if (!hasAttribute(KN_space_start) && !hasAttribute(KN_start_indent))
            put(vertical ? KN_margin_top : rtl ? KN_margin_right : KN_margin_left, t);
        if (!hasAttribute(KN_space_end) && !hasAttribute(KN_end_indent))
            put(vertical ? KN_margin_bottom : rtl ? KN_margin_left : KN_margin_right, t);
        return;
    }
    // Two or more tokens name physical sides, so they go to the four absolute margins with no
    // regard to the writing mode or to space and indent attributes.
    static const KvNameEnum absolute[4] = {KN_margin_top, KN_margin_right, KN_margin_bottom, KN_margin_left};
    const KvValue* values[4];
    fourSides(tokens, values);
    for (int i = 0; i < 4; ++i)
        put(absolute[i], *values[i]);
    if (tokens.size() > 4)
        error = true;
}

// padding, border-width, border-style, border-color and qvr:crop-offset. relative is null when
// one token also goes to the absolute sides; perSide: a side is skipped when the element has
// the shorthand of that side (border-top ...).
void Expansion::sides(const Tokens& tokens, const KvNameEnum relative[4], const KvNameEnum absolute[4], bool perSide)
{
    // With one token the four values are equal, so the relative names can take it without a look
    // at the writing mode. It also means that the differing order of the relative and absolute
    // arrays does no harm; they must not be paired by index.
    if (tokens.size() == 1 && relative) {
        for (int i = 0; i < 4; ++i)
            put(relative[i], tokens[0]);
        return;
    }
    // Must keep the top, right, bottom, left order of the absolute arrays and of fourSides(), as
    // one index serves all three.
    static const KvNameEnum sideShorthands[4] = {KN_border_top, KN_border_right, KN_border_bottom, KN_border_left};
    const KvValue* values[4];
    fourSides(tokens, values);
    for (int i = 0; i < 4; ++i) {
        // For border-width="1pt 2pt" on an element that also has border-top, the top width is
        // skipped here, so border-top decides it, while right and left get 2pt and bottom 1pt.
        // Without a relative array, as for the crop offsets, no side is skipped.
        if (relative && ((perSide && hasAttribute(sideShorthands[i])) || relativeGiven(absolute[i])))
            continue;
        put(absolute[i], *values[i]);
    }
    if (tokens.size() > 4)
        error = true;
}

void Expansion::pair(const Tokens& tokens, KvNameEnum first, KvNameEnum second)
{
    put(first, tokens[0]);
    // A lone token serves both: pause="5s" gives 5s before and after. With three or more, the
    // first two are still put and the error is set.
    put(second, tokens.size() > 1 ? tokens[1] : tokens[0]);
    if (tokens.size() > 2)
        error = true;
}

// whole is the attribute value before splitting. It is needed because a component takes one value,
// and two radii have to travel as a single one.
void Expansion::borderRadius(const Tokens& tokens, const KvValue& whole)
{
    // Two radii go to every corner together: each corner is then elliptical.
    const KvValue& value = tokens.size() == 1 ? tokens[0] : whole;
    putAll({KN_border_top_left_radius, KN_border_top_right_radius, KN_border_bottom_left_radius,
            KN_border_bottom_right_radius},
           value);
    if (tokens.size() > 2)
        error = true;
}

void Expansion::borderSpacing(const Tokens& tokens)
{
    // A zero without a unit is turned into a zero length, since both components of the separation
    // are lengths. Other tokens pass unchanged.
    auto length = [](const KvValue& t) {
        return t.isPlainNumber() && t.getRealValue(KU_NUMBER) == 0.0 ? KvValue(KvLength(0.0f)) : t;
    };
    // Both directions go into one compound value because border-separation is one property. The
    // first token is the inline direction and the second the block direction: "2pt 4pt" gives 2pt
    // inline and 4pt block, a single "2pt" gives 2pt to both.
    KvValue separation = KvValue::makeCompound();
    separation.setNamedItem(KvName(KN_inline_progression_direction), length(tokens[0]));
    separation.setNamedItem(KvName(KN_block_progression_direction),
                            length(tokens.size() > 1 ? tokens[1] : tokens[0]));
    put(KN_border_separation, separation);
    if (tokens.size() > 2)
        error = true;
}

void Expansion::keywords(KvNameEnum shorthand, const Tokens& tokens, const KvValue& whole)
{
    // The null name stands for anything but exactly one name token. It matches no keyword below,
    // so a list of two keywords or a number ends in the error branches, except for vertical-align,
    // which accepts it.
    const KvNameEnum keyword = tokens.size() == 1 && tokens[0].isName() ? KvNameEnum(tokens[0].getNameValue()) : KvNameEnum{};
    switch (shorthand) {
    case KN_position: {
        // Both components are put whatever the keyword, so one shorthand settles the pair:
        // relative gives relative and auto, fixed gives static and fixed, static gives static and
        // auto. An unknown keyword returns before either is put.
        KvNameEnum relative = KN_static;
        KvNameEnum absolute = KN_auto;
        if (keyword == KN_relative)
            relative = KN_relative;
        else if (keyword == KN_absolute || keyword == KN_fixed)
            absolute = keyword;
        else if (keyword != KN_static) {
            error = true;
            return;
        }
        put(KN_relative_position, nameValue(relative));
        put(KN_absolute_position, nameValue(absolute));
        return;
    }
    case KN_page_break_before:
    case KN_page_break_after: {
        // One keyword sets a break and a keep, and at most one of them leaves auto. For
        // page-break-before, left gives break-before even-page and keep-with-previous auto, while
        // avoid gives break-before auto and keep-with-previous always.
        KvNameEnum breakValue = KN_auto;
        KvNameEnum keep = KN_auto;
        switch (keyword) {
        case KN_auto:
            break;
        case KN_always:
        case KN_page:
            breakValue = KN_page;
            break;
        case KN_avoid:
            keep = KN_always;
            break;
        case KN_left:
        case KN_even_page:
            breakValue = KN_even_page;
            break;
        case KN_right:
        case KN_odd_page:
            breakValue = KN_odd_page;
            break;
        default:
            error = true;
            return;
        }
        const bool before = shorthand == KN_page_break_before;
        put(before ? KN_break_before : KN_break_after, nameValue(breakValue));
        put(before ? KN_keep_with_previous : KN_keep_with_next, nameValue(keep));
        return;
    }
    case KN_page_break_inside:
        if (keyword != KN_auto && keyword != KN_avoid) {
            error = true;
            return;
        }
        put(KN_keep_together, nameValue(keyword == KN_avoid ? KN_always : KN_auto));
        return;
    case KN_white_space: {
        if (keyword != KN_normal && keyword != KN_nowrap && keyword != KN_pre) {
            error = true;
            return;
        }
        // nowrap differs from normal in wrap-option alone; pre changes all four components. This
        // is why three lines test pre and the last one tests normal: pre and nowrap both end up
        // with no-wrap.
        const bool pre = keyword == KN_pre;
        put(KN_linefeed_treatment, nameValue(pre ? KN_preserve : KN_treat_as_space));
        put(KN_white_space_collapse, nameValue(pre ? KN_false : KN_true));
        put(KN_white_space_treatment, nameValue(pre ? KN_preserve : KN_ignore_if_surrounding_linefeed));
        put(KN_wrap_option, nameValue(keyword == KN_normal ? KN_wrap : KN_no_wrap));
        return;
    }
    case KN_vertical_align: {
        // These are the values for the plain baseline keyword. Each other case changes one of
        // them, and all four components are then put, so the result is complete whichever keyword
        // was given.
        KvNameEnum baseline = KN_baseline;
        KvNameEnum shift = KN_baseline;
        KvValue adjust = nameValue(KN_auto);
        switch (keyword) {
        case KN_baseline:
            break;
        case KN_top:
            baseline = KN_before_edge;
            break;
        case KN_bottom:
            baseline = KN_after_edge;
            break;
        case KN_middle:
            baseline = KN_middle;
            break;
        case KN_text_top:
            baseline = KN_text_before_edge;
            break;
        case KN_text_bottom:
            baseline = KN_text_after_edge;
            break;
        // Subscript and superscript move the baseline shift and leave the alignment baseline
        // alone; both keywords are valid baseline-shift values under the same names.
        case KN_sub:
        case KN_super:
            shift = keyword;
            break;
        default:
            // Lengths, percentages and other values with no case above are passed on whole as
            // alignment-adjust. No error is set here, unlike in the other shorthands of this
            // method.
            adjust = whole;
            break;
        }
        put(KN_alignment_baseline, nameValue(baseline));
        put(KN_alignment_adjust, adjust);
        put(KN_baseline_shift, nameValue(shift));
        put(KN_dominant_baseline, nameValue(KN_auto));
        return;
    }
    default:
        return;
    }
}

void Expansion::language(const Tokens& tokens)
{
    if (tokens.size() != 1) {
        error = true;
        return;
    }
    const UnicodeString text = tokens[0].isText() ? tokens[0].getStringValue() : tokens[0].toString();
    const int32_t dash = text.indexOf(u'-');
    // A tag without a dash is all language, and the country is put as none rather than left out,
    // so that the shorthand settles both components.
    if (dash < 0) {
        put(KN_language, KvValue::makeUnparsed(text));
        put(KN_country, nameValue(KN_none));
        return;
    }
    // For "en-US" the dash is at 2: the first two characters give the language "en", and the text
    // from position 3 gives the country "US".
    put(KN_language, KvValue::makeUnparsed(UnicodeString(text, 0, dash)));
    put(KN_country, KvValue::makeUnparsed(UnicodeString(text, dash + 1)));
}

// Fills a slot once; a second token for it is an error.
void fillSlot(KvValue& slot, const KvValue& token, bool& error)
{
    // A null value marks an empty slot. On a second token the first one is kept and the error is
    // set.
    if (slot.isNull())
        slot = token;
    else
        error = true;
}

// The position rules that background and background-position share: left and right take the
// horizontal slot (moving a "center" found there to the vertical one), top and bottom the
// vertical one, center and numbers the horizontal one, else the vertical one.
void placePosition(KvValue& horizontal, KvValue& vertical, const KvValue& token, bool& error)
{
    // A number or any other non-name leaves the null name, which fails both keyword tests and
    // reaches the last line.
    const KvNameEnum name = token.isName() ? KvNameEnum(token.getNameValue()) : KvNameEnum{};
    if (name == KN_top || name == KN_bottom) {
        fillSlot(vertical, token, error);
        return;
    }
    if (name == KN_left || name == KN_right) {
        // "center left" comes here: center took the horizontal slot as the first token, and left
        // now pushes it to the vertical one. Without the move, left would find its slot taken and
        // the value would be refused, although "left center" is accepted.
        if (horizontal.isName(KvName(KN_center)) && vertical.isNull()) {
            vertical = horizontal;
            horizontal = token;
            return;
        }
        fillSlot(horizontal, token, error);
        return;
    }
    // A second center or number falls to the vertical slot, so "10pt 20pt" reads as horizontal,
    // then vertical. A third finds that slot filled and sets the error.
    fillSlot(horizontal.isNull() ? horizontal : vertical, token, error);
}

void completeWithCenter(KvValue& horizontal, KvValue& vertical)
{
    // The test is true when exactly one slot is filled. With both empty nothing is added, so a
    // background without a position puts no position component.
    if (horizontal.isNull() != vertical.isNull()) {
        (horizontal.isNull() ? horizontal : vertical) = nameValue(KN_center);
    }
}

// Tokens may come in any order: the kind of each token picks its slot, and a slot filled twice is
// an error. The slots are put after the walk, once the position pair is known.
void Expansion::background(const Tokens& tokens)
{
    KvValue color, image, repeat, attachment, horizontal, vertical;
    for (const KvValue& token : tokens) {
        if (token.isColor()) {
            fillSlot(color, token, error);
        } else if (isNumberToken(token)) {
            placePosition(horizontal, vertical, token, error);
        } else if (token.isName()) {
            switch (static_cast<KvNameEnum>(token.getNameValue())) {
            case KN_repeat:
            case KN_no_repeat:
            case KN_repeat_x:
            case KN_repeat_y:
                fillSlot(repeat, token, error);
                break;
            case KN_fixed:
            case KN_scroll:
                fillSlot(attachment, token, error);
                break;
            case KN_top:
            case KN_bottom:
            case KN_left:
            case KN_right:
            case KN_center:
                placePosition(horizontal, vertical, token, error);
                break;
            case KN_transparent:
                fillSlot(color, token, error);
                break;
            case KN_none:
                fillSlot(image, token, error);
                break;
            default:
                // A name with no case above is a colour if colorFromName() knows it, and an image
                // otherwise. The order matters: the position, repeat and attachment keywords have
                // to be taken out first.
                fillSlot(colorFromName(token.getNameValue()).isColor() ? color : image, token, error);
                break;
            }
        } else {
            fillSlot(image, token, error);
        }
    }
    completeWithCenter(horizontal, vertical);
    const std::pair<KvNameEnum, const KvValue*> slots[] = {
        {KN_background_color, &color},
        {KN_background_image, &image},
        {KN_background_repeat, &repeat},
        {KN_background_attachment, &attachment},
        {KN_background_position_horizontal, &horizontal},
        {KN_background_position_vertical, &vertical},
    };
    for (const auto& [component, value] : slots) {
        // Slots left empty put nothing, so background="red" gives background-color alone and the
        // other background components are not reset.
        if (!value->isNull())
            put(component, *value);
    }
}

// Stricter than the position part of background: tokens that are neither numbers nor position
// keywords are errors, and any error keeps both components from being put.
void Expansion::backgroundPosition(const Tokens& tokens)
{
    KvValue horizontal, vertical;
    for (const KvValue& given : tokens) {
        // An expression that summed to a deferred percentage has no side to tell.
        const KvValue token = given.isArray() ? nameValue(KN_center) : given;
        const KvNameEnum name = token.isName() ? KvNameEnum(token.getNameValue()) : KvNameEnum{};
        if (isNumberToken(token)) {
            // The horizontal number has to come first, so "top 10pt" is an error here, whereas
            // placePosition() alone would take 10pt as the horizontal value.
            if (horizontal.isNull() && !vertical.isNull()) {
                error = true;
                continue;
            }
            placePosition(horizontal, vertical, token, error);
        } else if (name == KN_top || name == KN_bottom || name == KN_left || name == KN_right || name == KN_center) {
            placePosition(horizontal, vertical, token, error);
        } else {
            error = true;
        }
    }
    if (error)
        return;
    completeWithCenter(horizontal, vertical);
    // After the completion the two slots are both filled or both null, so one test is enough.
    if (horizontal.isNull())
        return;
    put(KN_background_position_horizontal, KvValue::makeUnparsed(horizontal.toString()));
    put(KN_background_position_vertical, KvValue::makeUnparsed(vertical.toString()));
}

void Expansion::border(KvNameEnum shorthand, const Tokens& tokens, bool deferred)
{
    KvValue width, style, color;
    if (deferred) {
        // The deferred value is not evaluated, so it cannot be sorted by kind; width, style and
        // color all receive it and go through the same tests below.
        width = style = color = tokens[0];
    } else {
        for (const KvValue& token : tokens) {
            if (token.isColor()) {
                fillSlot(color, token, error);
            } else if (isNumberToken(token)) {
                fillSlot(width, token, error);
            } else if (token.isName()) {
                const KvNameEnum name = token.getNameValue();
                // Names are tried as width, then style, and what remains is taken as a colour
                // without checking that it is one.
                if (name == KN_thin || name == KN_medium || name == KN_thick)
                    fillSlot(width, token, error);
                else if (isBorderStyleKeyword(name))
                    fillSlot(style, token, error);
                else
                    fillSlot(color, token, error);
            } else {
                error = true;
            }
        }
    }

    // The general border goes to the relative names of all four sides. A part is left out when the
    // FO has border-width, border-style or border-color, since that narrower shorthand supplies
    // the component. A part missing from the value, such as the colour in border="1pt solid", is
    // not put.
    if (shorthand == KN_border) {
        if (!width.isNull() && !hasAttribute(KN_border_width))
            putAll({KN_border_before_width, KN_border_after_width, KN_border_start_width, KN_border_end_width}, width);
        if (!style.isNull() && !hasAttribute(KN_border_style))
            putAll({KN_border_before_style, KN_border_after_style, KN_border_start_style, KN_border_end_style}, style);
        if (!color.isNull() && !hasAttribute(KN_border_color))
            putAll({KN_border_before_color, KN_border_after_color, KN_border_start_color, KN_border_end_color}, color);
        return;
    }
    struct SideNames {
        KvNameEnum shorthand, width, style, color;
    };
    static const SideNames sides[] = {
        {KN_border_top, KN_border_top_width, KN_border_top_style, KN_border_top_color},
        {KN_border_bottom, KN_border_bottom_width, KN_border_bottom_style, KN_border_bottom_color},
        {KN_border_left, KN_border_left_width, KN_border_left_style, KN_border_left_color},
        {KN_border_right, KN_border_right_width, KN_border_right_style, KN_border_right_color},
    };
    // Finds the row of the shorthand being expanded. A side shorthand puts absolute names, so each
    // part is tested for a specified relative counterpart: border-top="1pt solid" with
    // border-before-width given puts the top style but not, in horizontal text, the top width.
    for (const SideNames& side : sides) {
        if (side.shorthand != shorthand)
            continue;
        if (!width.isNull() && !relativeGiven(side.width))
            put(side.width, width);
        if (!style.isNull() && !relativeGiven(side.style))
            put(side.style, style);
        if (!color.isNull() && !relativeGiven(side.color))
            put(side.color, color);
    }
}

// The length of a page size in points, relative units resolved for the FO; NaN when it is
// none.
double pageLength(const KvValue& value, FObject* fo)
{
    // Resolution happens in the context of the size property, as the unit may depend on the FO.
    // The comparisons in size() rely on the NaN case being false.
    const KvValue resolved = resolveRelativeUnits(value, FPName(KN_size), fo);
    return resolved.getRealValue(KU_PT);
}

void Expansion::size(const Tokens& tokens, const DRSettings& settings)
{
    KvValue width, height;
    int32_t lengths = 0;
    KvNameEnum orientation{};
    for (const KvValue& token : tokens) {
        if (token.isName(KvName(KN_auto))) {
            // auto stands for both lengths, so it is refused once a length has been read. Setting
            // lengths to 2 makes a length that follows an error as well.
            if (lengths != 0) {
                error = true;
                continue;
            }
            width = KvValue(settings.getDefaultPageWidth());
            height = KvValue(settings.getDefaultPageHeight());
            lengths = 2;
        } else if (token.isName(KvName(KN_landscape)) || token.isName(KvName(KN_portrait))) {
            // The orientation may stand anywhere among the tokens and does not count as a length;
            // if given twice, the last one holds.
            orientation = token.getNameValue();
        } else if (token.isNumber() && kvIsLengthUnit(token.getUnitType())) {
            if (lengths == 0)
                width = token;
            else if (lengths == 1)
                height = token;
            else
                error = true;
            ++lengths;
        } else {
            error = true;
        }
    }
    // Reached when no size was given, as in size="landscape": the default page is used and then
    // turned if needed. A single length, below, makes a square page.
    if (lengths == 0) {
        width = KvValue(settings.getDefaultPageWidth());
        height = KvValue(settings.getDefaultPageHeight());
    } else if (lengths == 1) {
        height = width;
    }
    if (orientation != KvNameEnum{}) {
        const bool landscape = orientation == KN_landscape;
        bool swap;
        // With equal units the bare numbers compare correctly, without resolving relative units.
        // For "210mm 297mm landscape", 210 < 297 asks for a swap and the page becomes 297mm wide
        // and 210mm high. With mixed units both are first brought to points.
        if (width.getUnitType() == height.getUnitType()) {
            const double w = width.getRealValue();
            const double h = height.getRealValue();
            swap = w != h && (landscape ? w < h : h < w);
        } else {
            const double w = pageLength(width, fo);
            const double h = pageLength(height, fo);
            swap = landscape ? w <= h : h < w;
        }
        if (swap)
            std::swap(width, height);
    }
    // Anything below a thousandth of a millimetre is no page.
    const double minimum = KvValue(0.001, KU_MM).getRealValue(KU_PT);
    // Written as "greater than" so that a NaN from pageLength() fails and sets the error; turning
    // the test round would let it through. Width and height are judged separately, so one may be
    // put while the other is refused.
    if (pageLength(width, fo) > minimum)
        put(KN_page_width, width);
    else
        error = true;
    if (pageLength(height, fo) > minimum)
        put(KN_page_height, height);
    else
        error = true;
}

// Writes one component back: an explicit plain attribute wins, a compound one (written with
// components only) gets what it lacks from the shorthand. A component the FO has no attribute
// for is added to added, for the caller to append.
void writeComponent(FObject* fo, FPName component, const KvValue& value, std::vector<KvAttribute>& added)
{
    if (!fo->hasPropertyAttribute(component)) {
        added.push_back(KvAttribute{component.getNamespaceUri(), component.getLocalName(), component.getPrefix(), value});
        return;
    }
    KvValue attribute = fo->getAttributeValue(component);
    // A plain value that the FO has for the component wins over the shorthand, so there is nothing
    // to write.
    if (!attribute.isCompound())
        return;
    bool changed = false;
    if (!value.isCompound()) {
        // The null name holds the value that applies to the compound as a whole. If keep-together
        // was written with components only, page-break-inside="avoid" stores always under the null
        // name and leaves the given components as they are.
        if (!attribute.hasNamedItem(KvName())) {
            attribute.setNamedItem(KvName(), value);
            changed = true;
        }
    } else {
        // Item by item, an entry of the shorthand is taken only when the attribute lacks it, so
        // explicit components are never replaced.
        for (const KvNamedValueMap::Entry& entry : *value.getNamedValueMap()) {
            if (!attribute.hasNamedItem(entry.name)) {
                attribute.setNamedItem(entry.name, entry.value);
                changed = true;
            }
        }
    }
    if (changed)
        fo->setPropertyAttribute(component, attribute);
}

} // namespace

// Works in two phases: a walk over the stored attributes that collects components in result, then
// one pass that writes the last value put for each name. Nothing is written to a component during
// the walk, so the tests for explicit attributes see what the FO was given.
void FPAssigner::expandShorthandProperties()
{
    FObject* fo = m_fo;
    // A second call returns at once. Without the flag, a repeated expansion would meet the
    // components written by the first one as if they were explicit attributes.
    if (fo->hasNodeFlag(FOFlag::shorthandsExpanded))
        return;
    FPEvaluator evaluator(fo);
    // Needed before the walk because margin() and the relative counterpart tests depend on it.
    const KvWritingMode writingMode =
        KvWritingMode::fromName(fo->getComputedValue(FPName(KN_writing_mode)).getNameValue());
    Components result;
    // A border gives twelve components, padding four or eight: room for them at once.
    result.reserve(16);
    Tokens tokens;

    // The relative arrays run before, after, start, end, and the absolute ones top, right, bottom,
    // left. The second order is the one fourSides() fills, so a changed absolute array would send
    // values to the wrong sides.
    static const KvNameEnum relativePadding[4] = {KN_padding_before, KN_padding_after, KN_padding_start, KN_padding_end};
    static const KvNameEnum absolutePadding[4] = {KN_padding_top, KN_padding_right, KN_padding_bottom, KN_padding_left};
    static const KvNameEnum relativeWidth[4] = {KN_border_before_width, KN_border_after_width, KN_border_start_width,
                                                KN_border_end_width};
    static const KvNameEnum absoluteWidth[4] = {KN_border_top_width, KN_border_right_width, KN_border_bottom_width,
                                                KN_border_left_width};
    static const KvNameEnum relativeStyle[4] = {KN_border_before_style, KN_border_after_style, KN_border_start_style,
                                                KN_border_end_style};
    static const KvNameEnum absoluteStyle[4] = {KN_border_top_style, KN_border_right_style, KN_border_bottom_style,
                                                KN_border_left_style};
    static const KvNameEnum relativeColor[4] = {KN_border_before_color, KN_border_after_color, KN_border_start_color,
                                                KN_border_end_color};
    static const KvNameEnum absoluteColor[4] = {KN_border_top_color, KN_border_right_color, KN_border_bottom_color,
                                                KN_border_left_color};
    static const KvNameEnum cropOffsets[4] = {KN_crop_offset_top, KN_crop_offset_right, KN_crop_offset_bottom,
                                              KN_crop_offset_left};

    // Only shorthand attributes are rewritten during the walk (in place), so the indices hold.
    for (int32_t i = 0; i < fo->getStoredAttributeCount(); ++i) {
        const KvAttribute& attribute = fo->getAttributeAt(i);
        const FPName name(attribute.namespaceUri, attribute.localName);
        // A shorthand that was refused has had its attribute set to null, and such an attribute
        // has nothing to expand.
        if (!name.isShorthand() || attribute.value.isNull())
            continue;
        // Copied, because attribute refers into the stored attributes and the error branches below
        // overwrite that same entry.
        const KvValue value = attribute.value;
        const KvNameEnum shorthand = name.getName();
        const bool deferred = isDeferringShorthand(shorthand) && isDeferredInheritValue(value);
        tokens.clear();
        if (deferred) {
            tokens.push_back(value);
        } else if (const int32_t count = splitShorthandTokens(tokens, name, value, evaluator); count < 0) {
            // The shorthand's own text is reported, once, rather than pieces of it in the
            // components it would have given.
            if (count == kMalformedShorthand) {
                fo->reportError(DRERR_INVALID_PROPERTY_VALUE, name.getQName().toString(), value.toString());
                fo->setPropertyAttribute(name, KvValue());
            }
            // Any other negative count gives no components and leaves the attribute as it stands,
            // without a report from here.
            continue;
        }
        // Besides skipping a value without tokens, this guards the reads of tokens[0] and the
        // size() - 1 in fourSides().
        if (tokens.empty())
            continue;

        Expansion x{fo, *this, evaluator, writingMode, result};
        switch (shorthand) {
        case KN_margin:
            x.margin(tokens);
            break;
        case KN_padding:
            x.sides(tokens, relativePadding, absolutePadding, false);
            break;
        case KN_border_width:
            x.sides(tokens, relativeWidth, absoluteWidth, true);
            break;
        case KN_border_style:
            x.sides(tokens, relativeStyle, absoluteStyle, true);
            break;
        case KN_border_color:
            x.sides(tokens, relativeColor, absoluteColor, true);
            break;
        case KN_crop_offset:
            // Crop offsets have no relative names, so the null pointer sends even a single token
            // to the four absolute sides and turns the skipping tests off.
            x.sides(tokens, nullptr, cropOffsets, false);
            break;
        case KN_cue:
            x.pair(tokens, KN_cue_before, KN_cue_after);
            break;
        case KN_pause:
            x.pair(tokens, KN_pause_before, KN_pause_after);
            break;
        case KN_border_radius:
            x.borderRadius(tokens, value);
            break;
        case KN_border_spacing:
            x.borderSpacing(tokens);
            break;
        case KN_position:
            if (deferred)
                x.putAll({KN_relative_position, KN_absolute_position}, value);
            else
                x.keywords(shorthand, tokens, value);
            break;
        case KN_page_break_before:
            if (deferred)
                x.putAll({KN_break_before, KN_keep_with_previous}, value);
            else
                x.keywords(shorthand, tokens, value);
            break;
        case KN_page_break_after:
            if (deferred)
                x.putAll({KN_break_after, KN_keep_with_next}, value);
            else
                x.keywords(shorthand, tokens, value);
            break;
        case KN_page_break_inside:
            if (deferred)
                x.put(KN_keep_together, value);
            else
                x.keywords(shorthand, tokens, value);
            break;
        case KN_white_space:
            if (deferred)
                x.putAll({KN_linefeed_treatment, KN_white_space_collapse, KN_white_space_treatment, KN_wrap_option},
                         value);
            else
                x.keywords(shorthand, tokens, value);
            break;
        case KN_vertical_align:
            if (deferred)
                x.putAll({KN_alignment_baseline, KN_alignment_adjust, KN_baseline_shift, KN_dominant_baseline}, value);
            else
                x.keywords(shorthand, tokens, value);
            break;
        case KN_lang:
            if (deferred)
                x.putAll({KN_language, KN_country}, value);
            else
                x.language(tokens);
            break;
        case KN_background:
            if (deferred)
                x.putAll({KN_background_color, KN_background_image, KN_background_repeat, KN_background_attachment,
                          KN_background_position_horizontal, KN_background_position_vertical},
                         value);
            else
                x.background(tokens);
            break;
        case KN_background_position:
            if (deferred)
                x.putAll({KN_background_position_horizontal, KN_background_position_vertical}, value);
            else
                x.backgroundPosition(tokens);
            break;
        case KN_border:
        case KN_border_top:
        case KN_border_bottom:
        case KN_border_left:
        case KN_border_right:
            x.border(shorthand, tokens, deferred);
            break;
        case KN_size:
            if (deferred)
                x.putAll({KN_page_width, KN_page_height}, value);
            else
                x.size(tokens, settings());
            break;
        case KN_font: {
            KvValue font = KvValue::makeCompound();
            // The parser names the font components itself and returns whether the value was wrong.
            // What it stored in the compound is put in either case.
            x.error = expandFontShorthand(tokens, font, evaluator);
            for (const KvNamedValueMap::Entry& entry : *font.getNamedValueMap())
                x.put(entry.name, entry.value);
            break;
        }
        default:
            // column-rule is accepted and gives nothing.
            break;
        }
        if (x.error) {
            fo->reportError(DRERR_INVALID_PROPERTY_VALUE, name.getQName().toString(), value.toString());
            fo->setPropertyAttribute(name, KvValue());
        }
    }

    // In name-code order, and the last value put for a component wins, as in a map of them:
    // the order of (code, position) keys, the values left where they are.
    std::vector<uint64_t> order;
    order.reserve(result.size());
    // The name code fills the upper 32 bits and the position the lower 32, so equal names become
    // neighbours in the order they were put. Code 7 at positions 2 and 9 gives two adjacent keys,
    // the one for position 9 last.
    for (size_t i = 0; i < result.size(); ++i)
        order.push_back((uint64_t(uint32_t(result[i].name)) << 32) | i);
    std::sort(order.begin(), order.end());
    std::vector<KvAttribute> added;
    added.reserve(result.size());
    for (size_t k = 0; k < order.size(); ++k) {
        // A key followed by one with the same code has been superseded, so it is skipped and the
        // last of the run is written.
        if (k + 1 < order.size() && (order[k + 1] >> 32) == (order[k] >> 32))
            continue;
        const Component& c = result[static_cast<size_t>(order[k] & 0xffffffffu)];
        writeComponent(fo, FPName(c.name), c.value, added);
    }
    // The names in added are distinct and new to the FO: duplicates were dropped above, and
    // writeComponent() adds a component only when the FO has no attribute for it. That lets them
    // be appended in one batch.
    if (!added.empty()) {
        fo->notePropertyWrite();
        fo->appendNewAttributes(added.data(), static_cast<uint32_t>(added.size()));
    }
    fo->setNodeFlag(FOFlag::shorthandsExpanded, true);
}

} // namespace DroEngine

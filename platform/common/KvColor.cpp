/*
 * Turns colour keywords and numeric components into KvColor values, reduces a colour to one 24-bit
 * RGB equivalent and writes it as text. A keyword given as a KvName goes through a small cache
 * before the search of the sorted table. The setters that choose a type reset the whole value
 * first, while setSeparationCMYK, setAlternate and adjustSeparationFlags refine a colour already
 * set and so must come after them. m_rgb holds either an RGB colour itself or the alternate of
 * another type, and getRGB24 prefers it to a value computed from the components.
 */
#include "common/KvColor.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/KvNameTable.h"

namespace {

// One keyword in lower case with its colour as 0xRRGGBB. The lookup is exact, so the gray and grey
// spellings need separate entries, and an entry out of strcmp order could make itself or others
// impossible to find.
struct NamedColor {
    const char* name;
    uint32_t rgb;
};

// The XSL and CSS colour keywords (the CSS extended colour list), sorted for binary search.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4}, {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4}, {"black", 0x000000}, {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E}, {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C}, {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B}, {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F}, {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080},
    {"green", 0x008000}, {"greenyellow", 0xADFF2F}, {"grey", 0x808080},
    {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90}, {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899}, {"lightslategrey", 0x778899}, {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080},
    {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090},
    {"slategrey", 0x708090}, {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4}, {"tan", 0xD2B48C}, {"teal", 0x008080},
    {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
};

// Upper limit for a text that fromName looks up, and the size of its stack buffer. The longest
// table entry, lightgoldenrodyellow, has 20 characters; a keyword longer than the limit would be
// rejected before the search.
constexpr size_t kMaxColorNameLength = 32;

// The test is negated because a comparison with NaN is false: NaN becomes 0 here and does not
// reach the rounding in unitToByte.
float clamp01(float v) noexcept
{
    if (!(v > 0.0f)) // NaN too
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Clamping comes before the cast, which would otherwise wrap 256 to 0 and -1 to 255.
uint8_t clampByte(int v) noexcept
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Rounds to the nearest step, halves upwards: 0.5 gives 127.5 and so 128. The clamp keeps the
// result within a byte.
uint8_t unitToByte(float v) noexcept
{
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f));
}

// Plain arithmetic conversion without a colour profile: each channel is the complement of its ink,
// scaled by what black leaves over. For c=1, m=0.5, y=0, k=0.2 the scale is 0.8, which gives 0,
// 102 and 204, or 0x0066CC.
uint32_t cmykToRGB(float c, float m, float y, float k) noexcept
{
    const float w = 1.0f - clamp01(k);
    const uint32_t r = unitToByte((1.0f - clamp01(c)) * w);
    const uint32_t g = unitToByte((1.0f - clamp01(m)) * w);
    const uint32_t b = unitToByte((1.0f - clamp01(y)) * w);
    return (r << 16) | (g << 8) | b;
}

// Writes the shortest decimal digits that read back as the same float, without an exponent.
// std::to_chars ignores the locale, so the decimal point stays a full stop and cannot be confused
// with the commas between arguments. The buffer has room for the longest fixed form of a float.
void appendFloat(UnicodeString& out, float v)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    out.append(UnicodeString(buf, static_cast<int32_t>(res.ptr - buf), US_INV));
}

void appendHexByte(UnicodeString& out, uint32_t b)
{
    static const char16_t kHex[] = u"0123456789ABCDEF";
    out.append(kHex[(b >> 4) & 0xF]);
    out.append(kHex[b & 0xF]);
}

// A name as a quoted literal unless it is a plain ASCII identifier.
void appendNameArgument(UnicodeString& out, const UnicodeString& name)
{
    bool plain = !name.isEmpty();
    for (int32_t i = 0; plain && i < name.length(); ++i) {
        const char16_t c = name.charAt(i);
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool other = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
        // Digits, hyphen and full stop count only after the first character: Spot-1 stays plain,
        // while 1st is quoted. The loop stops at the first character that fails, and an empty name
        // is quoted as well.
        plain = letter || (i > 0 && other);
    }
    if (plain) {
        out.append(name);
        return;
    }
    const char16_t q = name.indexOf(u'\'') >= 0 ? u'"' : u'\'';
    out.append(q).append(name).append(q);
}

} // namespace

// Folds the text to lower case ASCII, tries the three special keywords that have no RGB value,
// then searches the table. Empty, overlong, non-ASCII and unknown texts all give the invalid
// colour. The text is not trimmed, so surrounding spaces prevent a match.
KvColor KvColor::fromName(const UnicodeString& text)
{
    const int32_t n = text.length();
    if (n == 0 || static_cast<size_t>(n) > kMaxColorNameLength)
        return KvColor();
    char lower[kMaxColorNameLength + 1];
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = text.charAt(i);
        // Rejecting non-ASCII here keeps the narrowing to char below lossless; otherwise a wide
        // character could be cut down to a letter and match a keyword.
        if (c >= 0x80)
            return KvColor();
        lower[i] = static_cast<char>((c >= u'A' && c <= u'Z') ? c + 32 : c);
    }
    lower[n] = '\0';
    if (std::strcmp(lower, "transparent") == 0)
        return getTransparent();
    if (std::strcmp(lower, "currentcolor") == 0)
        return getCurrentColor();
    if (std::strcmp(lower, "invert") == 0)
        return getInvertColor();
    const auto* end = std::end(kNamedColors);
    // lower_bound gives the first entry not less than the key, which may be a different name or
    // the end of the table, hence the equality test that follows.
    const auto* it = std::lower_bound(std::begin(kNamedColors), end, lower,
                                      [](const NamedColor& e, const char* key) { return std::strcmp(e.name, key) < 0; });
    if (it == end || std::strcmp(it->name, lower) != 0)
        return KvColor();
    return fromRGB24(it->rgb);
}

// Colour keywords come back with every colour and border property, so the answers are kept
// per name code in direct-mapped slots, each one word (code, type, RGB) that any thread
// reads and writes whole. Only the colours a keyword can give are kept: RGB, the special
// colours and none.
KvColor::KvColor(KvName name)
{
    // Static storage starts out zeroed, so an unused slot carries code 0. That is why code 0 is
    // neither looked up nor stored below.
    static std::atomic<uint64_t> s_slots[256];
    const uint32_t code = static_cast<uint32_t>(name.getCode());
    // The multiplication spreads neighbouring codes, and the top 8 bits of the 32-bit product
    // select one of the 256 slots. Two codes that share a slot overwrite each other, which costs a
    // new lookup but cannot give a wrong colour, since the full code is compared.
    std::atomic<uint64_t>& slot = s_slots[(code * 0x9E3779B1u) >> 24];
    // Relaxed order is enough because the word is complete in itself: no other memory has to be
    // visible along with it.
    const uint64_t word = slot.load(std::memory_order_relaxed);
    if (code != 0 && (word >> 32) == code) {
        switch (static_cast<Type>((word >> 24) & 0xFF)) {
        case RGB:
            setRGB24(static_cast<uint32_t>(word & 0xFFFFFF));
            return;
        case TRANSPARENT:
            *this = getTransparent();
            return;
        case CURRENT:
            *this = getCurrentColor();
            return;
        case INVERT:
            *this = getInvertColor();
            return;
        default:
            // An INVALID answer is cached too, so a name that is no colour keyword does not repeat
            // the string lookup. The members already hold their defaults, which are the invalid
            // colour.
            return; // no colour
        }
    }
    *this = fromName(KvNameTable::getSharedNameString(name.getCode()));
    // A type that needs more than 24 bits of data, such as CMYK, could not be rebuilt from the
    // word and must not be stored.
    const bool kept = m_type == INVALID || m_type == RGB || m_type == TRANSPARENT || m_type == CURRENT ||
                      m_type == INVERT;
    if (code != 0 && kept) {
        const uint32_t rgb = m_type == RGB ? (uint32_t(m_rgb[0]) << 16) | (uint32_t(m_rgb[1]) << 8) | m_rgb[2] : 0;
        // Layout is code in bits 32 to 63, type in 24 to 31 and RGB in 0 to 23. For red with code
        // 5 the word is 0x0000000501FF0000.
        slot.store((uint64_t(code) << 32) | (uint64_t(m_type) << 24) | rgb, std::memory_order_relaxed);
    }
}

KvColor KvColor::fromRGB24(uint32_t rgb) noexcept
{
    KvColor c;
    c.setRGB24(rgb);
    return c;
}

KvColor KvColor::fromRGB(int r, int g, int b) noexcept
{
    KvColor c;
    c.setRGB(r, g, b);
    return c;
}

// The reset drops the flags, name, tint and components of an earlier colour. Without it, two equal
// RGB colours with different pasts would compare unequal.
void KvColor::setRGB(int r, int g, int b) noexcept
{
    *this = KvColor();
    m_type = RGB;
    m_rgb[0] = clampByte(r);
    m_rgb[1] = clampByte(g);
    m_rgb[2] = clampByte(b);
}

void KvColor::setRGB24(uint32_t rgb) noexcept
{
    setRGB(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

void KvColor::setCMYK(float c, float m, float y, float k) noexcept
{
    *this = KvColor();
    m_type = CMYK;
    m_flags = F_CMYK;
    m_comp[0] = clamp01(c);
    m_comp[1] = clamp01(m);
    m_comp[2] = clamp01(y);
    m_comp[3] = clamp01(k);
}

void KvColor::setGray(float level) noexcept
{
    *this = KvColor();
    m_type = GRAY;
    m_comp[0] = clamp01(level);
}

// Starts a new separation colour, so it must precede setSeparationCMYK and setAlternate, whose
// data it would erase.
void KvColor::setSeparation(KvName name, float tint) noexcept
{
    *this = KvColor();
    m_type = SEPARATION;
    m_flags = F_TINT;
    m_name = name;
    m_tint = clamp01(tint);
}

// Adds to the present colour instead of resetting it, which keeps the name, tint and alternate.
// The components are stored for full tint; getRGB24 applies the tint. Colours of other types are
// left alone.
void KvColor::setSeparationCMYK(float c, float m, float y, float k) noexcept
{
    if (m_type != SEPARATION)
        return;
    m_flags |= F_CMYK;
    m_comp[0] = clamp01(c);
    m_comp[1] = clamp01(m);
    m_comp[2] = clamp01(y);
    m_comp[3] = clamp01(k);
}

// Components keep their range, unlike those of the other setters, because an ICC colour space need
// not run from 0 to 1. The count is limited to the array size, and a negative count becomes 0, in
// which case the pointer is not read. Non-finite values become 0; a NaN would make the colour
// unequal to itself.
void KvColor::setICC(KvName profile, const float* components, int count) noexcept
{
    *this = KvColor();
    m_type = ICC;
    m_name = profile;
    count = std::clamp(count, 0, kMaxIccComponents);
    m_count = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i)
        m_comp[i] = std::isfinite(components[i]) ? components[i] : 0.0f;
}

// An RGB colour is left alone because m_rgb is its own value, and the invalid and special colours
// take no alternate. Any valid colour may be passed, since its RGB equivalent is what gets stored;
// a special colour therefore counts as black.
void KvColor::setAlternate(const KvColor& rgb) noexcept
{
    if (m_type == RGB || m_type == INVALID || m_type >= TRANSPARENT || !rgb.isValid())
        return;
    const uint32_t v = rgb.getRGB24();
    m_rgb[0] = static_cast<uint8_t>(v >> 16);
    m_rgb[1] = static_cast<uint8_t>(v >> 8);
    m_rgb[2] = static_cast<uint8_t>(v);
    m_flags |= F_ALTERNATE;
}

// Clears the data along with each flag, because operator== compares the stored values as well.
// Dropping the alternate makes getRGB24 fall back to the CMYK components, and dropping those too
// leaves a grey derived from the tint.
void KvColor::adjustSeparationFlags(bool hasAlternate, bool hasTint, bool hasCMYK) noexcept
{
    if (m_type != SEPARATION)
        return;
    if (!hasAlternate) {
        m_flags &= static_cast<uint8_t>(~F_ALTERNATE);
        m_rgb[0] = m_rgb[1] = m_rgb[2] = 0;
    }
    if (!hasTint) {
        m_flags &= static_cast<uint8_t>(~F_TINT);
        m_tint = 1.0f;
    }
    if (!hasCMYK) {
        m_flags &= static_cast<uint8_t>(~F_CMYK);
        std::fill(std::begin(m_comp), std::end(m_comp), 0.0f);
    }
}

KvColor KvColor::getAlternate() const noexcept
{
    if (!hasAlternate())
        return KvColor();
    return fromRGB(m_rgb[0], m_rgb[1], m_rgb[2]);
}

// The order of preference is the stored RGB value, then a conversion from the components.
uint32_t KvColor::getRGB24() const noexcept
{
    const uint32_t own = (static_cast<uint32_t>(m_rgb[0]) << 16) | (static_cast<uint32_t>(m_rgb[1]) << 8) | m_rgb[2];
    if (m_type == RGB || hasAlternate())
        return m_type >= TRANSPARENT ? 0 : own;
    switch (m_type) {
    case CMYK:
        return cmykToRGB(m_comp[0], m_comp[1], m_comp[2], m_comp[3]);
    case GRAY: {
        const uint32_t g = unitToByte(m_comp[0]);
        return (g << 16) | (g << 8) | g;
    }
    case SEPARATION: {
        // Scaling each ink by the tint models a lighter print of the spot colour: full cyan at
        // tint 0.5 gives red 128. Without components the tint alone sets a grey, so 0.25 gives 191
        // in each channel and full tint gives black.
        if (hasCMYK())
            return cmykToRGB(m_comp[0] * m_tint, m_comp[1] * m_tint, m_comp[2] * m_tint, m_comp[3] * m_tint);
        const uint32_t g = unitToByte(1.0f - m_tint);
        return (g << 16) | (g << 8) | g;
    }
    case ICC:
        // The profile itself is not consulted; the component count decides the reading. Four or
        // more are taken as CMYK, three as RGB, one or two as grey from the first, and none as
        // black.
        if (m_count >= 4)
            return cmykToRGB(m_comp[0], m_comp[1], m_comp[2], m_comp[3]);
        if (m_count == 3)
            return (static_cast<uint32_t>(unitToByte(m_comp[0])) << 16) |
                   (static_cast<uint32_t>(unitToByte(m_comp[1])) << 8) | unitToByte(m_comp[2]);
        if (m_count >= 1) {
            const uint32_t g = unitToByte(m_comp[0]);
            return (g << 16) | (g << 8) | g;
        }
        return 0;
    default:
        return 0;
    }
}

UnicodeString KvColor::toString() const
{
    UnicodeString out;
    switch (m_type) {
    case INVALID:
        return out;
    case TRANSPARENT:
        return UnicodeString(u"transparent");
    case CURRENT:
        return UnicodeString(u"currentColor");
    case INVERT:
        return UnicodeString(u"invert");
    case RGB:
        out.append(u'#');
        for (uint8_t b : m_rgb)
            appendHexByte(out, b);
        return out;
    default:
        break;
    }
    // The short cmyk() form has no place for an alternate, so a CMYK colour with one is written as
    // rgb-icc() below.
    if (m_type == CMYK && !hasAlternate()) {
        out.append(u"cmyk(");
        for (int i = 0; i < 4; ++i) {
            if (i)
                out.append(u',');
            appendFloat(out, m_comp[i]);
        }
        return out.append(u')');
    }
    out.append(u"rgb-icc(");
    // The alternate comes first, each byte followed by a comma, so a grey of 0.5 with a red
    // alternate becomes rgb-icc(255,0,0,#Grayscale,0.5). Without an alternate the colour space
    // name is the first argument.
    if (hasAlternate()) {
        for (uint8_t b : m_rgb)
            out.append(UnicodeString::fromUTF8(std::to_string(b))).append(u',');
    }
    const auto appendComponents = [&](int from, int count) {
        for (int i = from; i < from + count; ++i) {
            out.append(u',');
            appendFloat(out, m_comp[i]);
        }
    };
    switch (m_type) {
    case CMYK:
        out.append(u"#CMYK");
        appendComponents(0, 4);
        break;
    case GRAY:
        out.append(u"#Grayscale");
        appendComponents(0, 1);
        break;
    case SEPARATION:
        if (m_name.isNull()) {
            out.append(u"#Registration");
        } else {
            out.append(u"#Separation,");
            appendNameArgument(out, m_name.toString());
        }
        // The arguments are positional: components must be preceded by a tint, so it is written
        // even when only they were given. It is then 1 unless it was set.
        if (hasTint() || hasCMYK()) {
            out.append(u',');
            appendFloat(out, m_tint);
        }
        if (hasCMYK())
            appendComponents(0, 4);
        break;
    case ICC:
        appendNameArgument(out, m_name.toString());
        appendComponents(0, m_count);
        break;
    default:
        break;
    }
    return out.append(u')');
}

// Compares the representation, not the appearance: a CMYK colour differs from the RGB colour it
// converts to, and floats must match exactly.
bool operator==(const KvColor& a, const KvColor& b) noexcept
{
    if (a.m_type != b.m_type || a.m_flags != b.m_flags || a.m_count != b.m_count || a.m_name != b.m_name ||
        a.m_tint != b.m_tint)
        return false;
    return std::equal(std::begin(a.m_rgb), std::end(a.m_rgb), std::begin(b.m_rgb)) &&
           std::equal(std::begin(a.m_comp), std::end(a.m_comp), std::begin(b.m_comp));
}

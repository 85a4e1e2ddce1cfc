/*
 * Turns text-transform keywords into a set of flags and applies such a set to a text in place.
 * TextFO folds a single keyword directly and sends longer values through the tokenizer;
 * transformText then receives the flags with the language, writing direction and preceding
 * character in its context. Case changes come first, then full-width forms, then the quotation
 * marks. Nothing is kept between calls.
 */
#include "fotree/TextTransform.h"

#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "common/KvTokenizer.h"

namespace DroEngine {

namespace {

// Negative values are rejected first, so a preceding character below zero counts as no letter.
bool isCased(UChar32 c) noexcept
{
    return c >= 0 && (u_isULowercase(c) || u_isUUppercase(c) || u_istitle(c));
}

// A word that the text before it on the line began keeps the lower case of its continuation.
void uncapitalizeContinuedWord(UnicodeString& text, UChar32 precedingChar)
{
    // Called after title-casing. If "un" ends the text before and this text is "believable",
    // title-casing gives "Believable", and the cased "n" in front turns it back. After a space the
    // capital stays.
    const UChar32 first = text.char32At(0);
    if (!(u_isUUppercase(first) || u_istitle(first)) || !isCased(precedingChar))
        return;
    const UChar32 lower = u_tolower(first);
    if (lower != first)
        text.replace(0, U16_LENGTH(first), lower);
}

void replaceAll(UnicodeString& text, UChar from, UChar to)
{
    // One unit replaces one unit, so the length read here stays right throughout the loop.
    const int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        if (text.charAt(i) == from)
            text.setCharAt(i, to);
    }
}

} // namespace

int32_t foldTextTransformKeyword(int32_t flags, KvName keyword) noexcept
{
    using namespace TextTransformFlag;
    // The last case keyword wins: "uppercase capitalize" leaves capitalize alone. Case and width
    // are independent, so "uppercase fullwidth" keeps both, while the two width keywords clear
    // each other. Any other keyword, none included, leaves the flags as they were.
    switch (static_cast<KvNameEnum>(keyword)) {
    case KN_uppercase:
        return (flags & ~caseMask) | uppercase;
    case KN_lowercase:
        return (flags & ~caseMask) | lowercase;
    case KN_capitalize:
        return (flags & ~caseMask) | capitalize;
    case KN_fullwidth:
        return (flags & ~fullwidthIfVertical) | fullwidth;
    case KN_fullwidth_if_vertical:
        return (flags & ~fullwidth) | fullwidthIfVertical;
    default:
        return flags;
    }
}

int32_t textTransformFlags(const UnicodeString& value)
{
    int32_t flags = 0;
    KvTokenizer tokens(value);
    // An error token ends the reading but keeps the flags gathered so far; tokens that are not
    // names are skipped.
    for (int32_t type = tokens.nextToken(); type != KvTokenizer::TT_END && type != KvTokenizer::TT_ERROR;
         type = tokens.nextToken()) {
        if (type == KvTokenizer::TT_NAME)
            flags = foldTextTransformKeyword(flags, tokens.getTokenValue().getNameValue());
    }
    return flags;
}

bool transformText(UnicodeString& text, int32_t flags, const TextTransformContext& context)
{
    using namespace TextTransformFlag;
    if (KvChar::isEmptyOrWhitespace(text))
        return false;
    const bool convertQuotes =
        context.convertDoublePrimeQuotation && std::strcmp(context.language.getISO3Language(), "jpn") == 0;
    // Most texts have no transformation: spare them the copy.
    if ((flags & kTextTransformChanges) == 0 && !convertQuotes)
        return false;
    // Case mapping depends on the locale: Turkish uppercases "i" to a dotted capital. A text
    // without a language is treated as English.
    const icu::Locale& locale =
        context.language.isEmpty() ? icu::Locale::getEnglish() : context.language.getLocale();
    const UnicodeString original(text);

    if (flags & uppercase)
        text.toUpper(locale);
    if (flags & lowercase)
        text.toLower(locale);
    if (flags & capitalize) {
        text.toTitle(nullptr, locale);
        if (context.textNode && !text.isEmpty())
            uncapitalizeContinuedWord(text, context.precedingChar);
    }
    // This only sets the plain flag, so it has to come before the test of that flag below.
    if ((flags & fullwidthIfVertical) && context.vertical)
        flags |= fullwidth;
    if (flags & fullwidth)
        KvChar::toZenkaku(text);
    if (convertQuotes) {
        // Vertical text gets the double prime forms and horizontal text the curly ones, so each
        // direction also undoes marks written for the other.
        if (context.vertical) {
            replaceAll(text, 0x201C, 0x301D);
            replaceAll(text, 0x201D, 0x301F);
        } else {
            replaceAll(text, 0x301D, 0x201C);
            replaceAll(text, 0x301F, 0x201D);
        }
    }
    // Tells whether the text differs, not whether a flag was set: "ABC" with uppercase gives
    // false.
    return text != original;
}

} // namespace DroEngine

/*
 * Maps names, characters and texts to ICU script codes and answers typographic questions about
 * such a code. Both name constructors go through codeOfName and then the range-checking integer
 * constructor, so a failed lookup ends as kUnknown. The character and text lookups ask ICU for the
 * Script property. The predicates and getA() start from m_code, the one piece of state, so no
 * order of calls is needed; isZenkakuScript also weighs the width of the character it is given.
 */
#include "common/KvScript.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "common/KvChar.h"

namespace {

int32_t codeOfName(const UnicodeString& name) noexcept
{
    // Script names are short ASCII words; anything longer or not ASCII names no script.
    char buffer[64];
    const int32_t n = name.length();
    // One byte is kept for the terminator, so names of up to 63 units pass.
    if (n == 0 || n >= static_cast<int32_t>(sizeof buffer))
        return KvScript::kUnknown;
    for (int32_t i = 0; i < n; ++i) {
        const UChar u = name.charAt(i);
        // A NUL inside the name would end the C string early, and "Latn" followed by NUL and more
        // text would pass for Latin.
        if (u == 0 || u > 0x7E)
            return KvScript::kUnknown;
        buffer[i] = static_cast<char>(u);
    }
    buffer[n] = '\0';
    // The property-value lookup takes ISO 15924 codes and Unicode names alike, and unlike
    // uscript_getCode never reads a name as a locale.
    return u_getPropertyValueEnum(UCHAR_SCRIPT, buffer);
}

// USCRIPT_UNKNOWN is ICU's own script value, not kUnknown (-1), for which this answers false;
// getA() therefore tests isKnown() as well.
bool isNeutral(int32_t code) noexcept
{
    return code == USCRIPT_COMMON || code == USCRIPT_INHERITED || code == USCRIPT_UNKNOWN;
}

} // namespace

KvScript::KvScript(KvName name) noexcept : KvScript(codeOfName(name.toString())) {}

KvScript::KvScript(const UnicodeString& name) noexcept : KvScript(codeOfName(name)) {}

KvName KvScript::getScriptCode() const
{
    if (!isKnown())
        return KvName();
    const char* code = uscript_getShortName(static_cast<UScriptCode>(m_code));
    if (code == nullptr)
        return KvName();
    return KvName(code);
}

KvScript KvScript::getScript(UChar32 c) noexcept
{
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode code = uscript_getScript(c, &status);
    return U_FAILURE(status) ? KvScript() : KvScript(static_cast<int32_t>(code));
}

KvScript KvScript::getScriptFromText(const UnicodeString& text, bool unknownWhenNone) noexcept
{
    const int32_t n = text.length();
    for (int32_t i = 0; i < n;) {
        const UChar32 c = text.char32At(i);
        // Steps over both units of a surrogate pair, so that the trail unit is not looked up as a
        // character of its own.
        i += U16_LENGTH(c);
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode code = uscript_getScript(c, &status);
        // In "12 Привет" the digits and the space are Common and are passed over; the first letter
        // gives Cyrillic (8).
        if (U_SUCCESS(status) && !isNeutral(code))
            return KvScript(static_cast<int32_t>(code));
    }
    return unknownWhenNone ? KvScript() : KvScript(kDefault);
}

bool KvScript::isCJK() const noexcept
{
    switch (m_code) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
    case USCRIPT_HANGUL:
    case USCRIPT_BOPOMOFO:
    case USCRIPT_JAPANESE:
    case USCRIPT_KOREAN:
    case USCRIPT_SIMPLIFIED_HAN:
    case USCRIPT_TRADITIONAL_HAN:
    case USCRIPT_HAN_WITH_BOPOMOFO:
        return true;
    default:
        return false;
    }
}

bool KvScript::isCJKJustify() const noexcept
{
    return isCJK() && m_code != USCRIPT_HANGUL && m_code != USCRIPT_KOREAN;
}

bool KvScript::isJA() const noexcept
{
    return isKanaScript() || m_code == USCRIPT_JAPANESE;
}

bool KvScript::isKanaScript() const noexcept
{
    return m_code == USCRIPT_HIRAGANA || m_code == USCRIPT_KATAKANA || m_code == USCRIPT_KATAKANA_OR_HIRAGANA;
}

bool KvScript::isZenkakuScript(UChar32 c) const noexcept
{
    const UEastAsianWidth w = KvChar::getEastAsianWidth(c);
    if (KvChar::isZenkaku(w))
        return true;
    // An Ambiguous character is thus full-width under Jpan but not under Latn.
    return KvChar::isZenkakuAmbiguous(w) && isCJK();
}

bool KvScript::isHangingBaseline() const noexcept
{
    switch (m_code) {
    case USCRIPT_DEVANAGARI:
    case USCRIPT_BENGALI:
    case USCRIPT_GURMUKHI:
    case USCRIPT_TIBETAN:
        return true;
    default:
        return false;
    }
}

UChar32 KvScript::getA() const noexcept
{
    if (!isKnown() || m_code == USCRIPT_LATIN || isNeutral(m_code))
        return 'A';
    // The CJK writing systems have no sample of their own; their letters are Han's.
    int32_t code = m_code;
    if (code == USCRIPT_JAPANESE || code == USCRIPT_SIMPLIFIED_HAN || code == USCRIPT_TRADITIONAL_HAN ||
        code == USCRIPT_HAN_WITH_BOPOMOFO)
        code = USCRIPT_HAN;
    else if (code == USCRIPT_KOREAN)
        code = USCRIPT_HANGUL;
    else if (code == USCRIPT_KATAKANA_OR_HIRAGANA)
        code = USCRIPT_HIRAGANA;
    UChar buffer[4];
    UErrorCode status = U_ZERO_ERROR;
    // A sample longer than the 4 units makes ICU report an overflow error, which gives 'A'. One
    // that just fills the buffer lacks its terminator, but that is only a warning, and U16_NEXT
    // goes by length.
    const int32_t length = uscript_getSampleString(static_cast<UScriptCode>(code), buffer, 4, &status);
    if (U_FAILURE(status) || length <= 0)
        return 'A';
    UChar32 c;
    int32_t i = 0;
    U16_NEXT(buffer, i, length, c);
    return c;
}

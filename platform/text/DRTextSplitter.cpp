#include "text/DRTextSplitter.h"

#include <cstring>

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include "common/KvChar.h"

using DroCommon::DRLang;

namespace DroText {

namespace {

constexpr int16_t kAny = -1;

bool isKana(UScriptCode s)
{
    return s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA || s == USCRIPT_KATAKANA_OR_HIRAGANA;
}

bool isPunctuation(int8_t type)
{
    switch (type) {
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
        return true;
    default:
        return false;
    }
}

bool isFullWidth(UChar32 c)
{
    const auto width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_FULLWIDTH || width == U_EA_WIDE;
}

// Characters that are a run of their own whatever the switches: layout handles tabs and
// forced line ends by themselves.
bool isAlwaysAlone(UChar32 c)
{
    return c == 0x09 || KvChar::isLineEnd(c);
}

// KvLang keeps languages in their two-letter form.
bool langIs(const DRLang& lang, const char* code)
{
    return std::strcmp(lang.getLanguage(), code) == 0;
}

bool isCJKLang(const DRLang& lang)
{
    return langIs(lang, "ja") || langIs(lang, "ko") || langIs(lang, "zh");
}

}  // namespace

DRTextSplitter::DRTextSplitter(const DRLang& lang) : m_cjkLang(getDefaultCJKLang(lang)), m_lang(lang) {}

void DRTextSplitter::setString(const UnicodeString& text)
{
    m_text = text;
    m_run.remove();
    m_runStart = 0;
    m_next = 0;
}

void DRTextSplitter::setScriptLang(KvScript script, const DRLang& defaultLang, const DRLang& lang)
{
    const bool own = script.getCode() == USCRIPT_COMMON || script.getCode() == USCRIPT_INHERITED;
    m_textScript = own ? KvScript() : script;
    m_lang = lang.isEmpty() ? defaultLang : lang;
}

bool DRTextSplitter::splitText()
{
    const int32_t length = m_text.length();
    m_runStart = m_next;
    if (m_next >= length) {
        m_run.remove();
        return false;
    }
    const uint32_t switches = m_switches;
    const bool separateCJK = (switches & (kHani | kKana)) != 0;
    const bool byCategory = (switches & (kHankakuPunct | kZenkakuPunct)) != 0;
    auto isAlone = [&](UChar32 c) {
        if (isAlwaysAlone(c))
            return true;
        if ((switches & kWordspace) && (c == 0x20 || c == 0xA0))
            return true;
        if ((switches & kFixedWidthSpace) && ((c >= 0x2000 && c <= 0x200A) || c == 0x205F))
            return true;
        if ((switches & kZenkakuMidDot) && (c == 0xB7 || c == 0x30FB || c == 0xFF65))
            return true;
        if ((switches & kHangingStart) && m_lang.isHangingStartChar(c))
            return true;
        if ((switches & kHangingLast) && m_lang.isHangingLastChar(c))
            return true;
        if (byCategory && isPunctuation(u_charType(c)))
            return (switches & (isFullWidth(c) ? kZenkakuPunct : kHankakuPunct)) != 0;
        return false;
    };
    bool hasKana = false;
    bool hasHan = false;
    using Key = RunKey;
    auto keyOfAny = [&](UChar32 c) {
        Key k{kAny, kAny, 0, 0, false};
        if (isAlone(c)) {
            k.alone = true;
            return k;
        }
        UErrorCode status = U_ZERO_ERROR;
        // Basic Latin: its letters are Latin, the rest common to all scripts.
        const UScriptCode script = c < 0x80 ? (((c | 0x20) >= u'a' && (c | 0x20) <= u'z') ? USCRIPT_LATIN : USCRIPT_COMMON)
                                            : uscript_getScript(c, &status);
        if (script == USCRIPT_INHERITED)
            return k;  // marks and joiners stay with what they follow
        if (script != USCRIPT_COMMON && U_SUCCESS(status)) {
            k.realScript = static_cast<int16_t>(script);
            k.script = k.realScript;
            if (isKana(script))
                k.script = separateCJK ? USCRIPT_KATAKANA : USCRIPT_HAN;
        }
        if (switches & kLowerCase) {
            if (u_isULowercase(c))
                k.lower = 1;
            else if (u_isUAlphabetic(c))
                k.lower = 2;
        }
        if (switches & kAlphabetic)
            k.alpha = u_isalnum(c) ? 1 : 2;
        return k;
    };
    // Basic Latin is most text: its keys are worked out once for the switches and language.
    if (!m_asciiKeysSet || m_asciiSwitches != switches || !(m_asciiLang == m_lang)) {
        m_asciiPlain = true;
        for (UChar32 c = 0; c < 0x80; ++c) {
            const Key k = keyOfAny(c);
            m_asciiKeys[c] = k;
            m_asciiJoinsLatin[c] = !k.alone && (k.script == kAny || k.script == USCRIPT_LATIN);
            m_asciiPlain = m_asciiPlain && k.lower == 0 && k.alpha == 0;
        }
        m_asciiSwitches = switches;
        m_asciiLang = m_lang;
        m_asciiKeysSet = true;
    }
    auto keyOf = [&](UChar32 c) { return c < 0x80 ? m_asciiKeys[c] : keyOfAny(c); };

    const char16_t* units = m_text.getBuffer();
    int32_t i = m_next;
    UChar32 c;
    U16_NEXT(units, i, length, c);
    Key run = keyOf(c);
    auto note = [&](const Key& k) {
        hasKana = hasKana || (k.realScript != kAny && isKana(static_cast<UScriptCode>(k.realScript)));
        hasHan = hasHan || k.realScript == USCRIPT_HAN;
    };
    note(run);
    // Whether k joins the run (its script, case and letter kind agree), taking what it sets.
    auto joins = [&run](const Key& k) {
        if (k.alone)
            return false;
        if (k.script != kAny) {
            if (run.script == kAny) {
                run.script = k.script;
                run.realScript = k.realScript;
            } else if (run.script != k.script) {
                return false;
            }
        }
        if (k.lower != 0) {
            if (run.lower == 0)
                run.lower = k.lower;
            else if (run.lower != k.lower)
                return false;
        }
        if (k.alpha != 0) {
            if (run.alpha == 0)
                run.alpha = k.alpha;
            else if (run.alpha != k.alpha)
                return false;
        }
        return true;
    };
    if (!run.alone) {
        while (i < length) {
            if (units[i] < 0x80) {
                // Basic Latin, from its keys worked out above: neither kana nor Han, so
                // nothing to note. A Latin run whose keys set nothing more takes it in by table.
                if (m_asciiPlain && run.script == USCRIPT_LATIN) {
                    while (i < length && units[i] < 0x80 && m_asciiJoinsLatin[units[i]])
                        ++i;
                    if (i < length && units[i] < 0x80)
                        break;
                    continue;
                }
                if (!joins(m_asciiKeys[units[i]]))
                    break;
                ++i;
                continue;
            }
            int32_t j = i;
            U16_NEXT(units, j, length, c);
            const Key k = keyOf(c);
            if (!joins(k))
                break;
            note(k);
            i = j;
        }
    }

    if (run.realScript == kAny) {
        m_runScript = m_textScript.isKnown() ? m_textScript : m_script;
        m_runLang = langFor(m_runScript);
    } else if (run.script == USCRIPT_HAN && hasHan && (hasKana || langIs(m_lang, "ja"))) {
        // Japanese text: Han with kana, or Han in text whose own language is Japanese.
        m_runScript = KvScript(USCRIPT_JAPANESE);
        m_runLang = langIs(m_lang, "ja") ? m_lang : DRLang("ja");
    } else {
        m_runScript = KvScript(run.realScript);
        m_runLang = langFor(m_runScript);
    }
    // Unassigned and private-use characters say nothing about the text that follows.
    if (run.realScript != kAny && run.realScript != USCRIPT_UNKNOWN)
        m_script = m_runScript;
    m_run.setTo(m_text, m_runStart, i - m_runStart);
    m_next = i;
    return true;
}

void DRTextSplitter::splitBack(int32_t length)
{
    const int32_t runLength = m_run.length();
    if (length < 1 || length >= runLength)
        return;
    // Never between the two halves of a surrogate pair.
    if (U16_IS_TRAIL(m_run.charAt(length)) && U16_IS_LEAD(m_run.charAt(length - 1)) && ++length >= runLength)
        return;
    m_run.truncate(length);
    m_next = m_runStart + length;
}

bool DRTextSplitter::isAround(int32_t edge, char16_t c) const
{
    if (m_run.isEmpty())
        return false;
    return (edge > 0 && m_text.charAt(edge - 1) == c) || (edge < m_text.length() && m_text.charAt(edge) == c);
}

void DRTextSplitter::resetSplitter()
{
    m_script = KvScript(KvScript::kDefault);
}

KvScript DRTextSplitter::setScript(KvScript script)
{
    const KvScript previous = m_script;
    m_script = script;
    return previous;
}

// The language a run of the script is set in: kana are Japanese and Hangul Korean whatever
// the text's language says; Han takes the text's language when it is a CJK one, else the
// splitter's CJK language.
DRLang DRTextSplitter::langFor(KvScript script) const
{
    switch (script.getCode()) {
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
    case USCRIPT_JAPANESE:
        return langIs(m_lang, "ja") ? m_lang : DRLang("ja");
    case USCRIPT_HANGUL:
    case USCRIPT_KOREAN:
        return langIs(m_lang, "ko") ? m_lang : DRLang("ko");
    case USCRIPT_BOPOMOFO:
        return langIs(m_lang, "zh") ? m_lang : DRLang("zh-TW");
    case USCRIPT_HAN:
        return isCJKLang(m_lang) ? m_lang : m_cjkLang;
    default:
        return m_lang;
    }
}

DRLang DRTextSplitter::getDefaultCJKLang(const DRLang& lang)
{
    if (langIs(lang, "ko"))
        return DRLang("ko");
    if (!langIs(lang, "zh"))
        return DRLang("ja");
    const char* country = lang.getCountry();
    for (const char* region : {"TW", "HK", "MO", "SG"}) {
        if (std::strcmp(country, region) == 0)
            return lang;
    }
    return DRLang("zh-CN");
}

}  // namespace DroText

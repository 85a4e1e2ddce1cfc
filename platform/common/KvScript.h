// A writing script, numbered as ICU numbers scripts (UScriptCode).
//
// The numbering is ICU's unchanged: 8 is Cyrillic, 14 Greek, 25 Latin, 38 Thai, 0 Common.
// The engine has no "no particular script" of its own: text without a script of its own
// (digits, punctuation, spaces: ICU's Common and Inherited) takes the script of the text around
// it, and Latin (25, kDefault) where there is none. So code 25 is both Latin and the script
// that stands for "nothing in particular"; text of that script is set with the document's
// ordinary fonts and rules. ICU's Common (0) is what getScript() answers for a single neutral
// character; it never labels a run of text.
#pragma once

#include <compare>
#include <cstdint>

#include <unicode/uscript.h>

#include "common/KvName.h"

class KvScript {
public:
    static constexpr int32_t kUnknown = -1;
    static constexpr int32_t kCommon = USCRIPT_COMMON;
    static constexpr int32_t kLatin = USCRIPT_LATIN;
    // The script of text that has no script of its own (see above).
    static constexpr int32_t kDefault = kLatin;

    constexpr KvScript() noexcept = default;
    constexpr explicit KvScript(int32_t code) noexcept
        : m_code(code >= 0 && code < USCRIPT_CODE_LIMIT ? code : kUnknown) {}
    // The script of a name: an ISO 15924 code ("Latn", "Jpan") or a Unicode script name
    // ("Latin"), in any case. Any other name, auto and none among them, is the unknown script.
    explicit KvScript(KvName name) noexcept;
    explicit KvScript(const UnicodeString& name) noexcept;

    constexpr int32_t getCode() const noexcept { return m_code; }
    constexpr bool isKnown() const noexcept { return m_code != kUnknown; }
    constexpr bool isDefault() const noexcept { return m_code == kDefault; }
    // The ISO 15924 code of the script as a name ("Latn"); the null name for the unknown one.
    KvName getScriptCode() const;

    // The script of one character (ICU's Script property: Common for digits and punctuation).
    static KvScript getScript(UChar32 c) noexcept;
    // The script of the first character of the text that has a script of its own; when none
    // has, kDefault, or the unknown script when unknownWhenNone is set.
    static KvScript getScriptFromText(const UnicodeString& text, bool unknownWhenNone) noexcept;

    // Han, kana, Hangul, Bopomofo and the CJK writing systems Jpan, Kore, Hans, Hant, Hanb.
    bool isCJK() const noexcept;
    // The CJK scripts justified between every two characters: isCJK() except Hangul and Kore,
    // whose text is justified at word spaces.
    bool isCJKJustify() const noexcept;
    // Japanese: Hiragana, Katakana, their union Hrkt and Jpan. Han alone is not; the text
    // splitter labels the Han runs of Japanese text Jpan.
    bool isJA() const noexcept;
    // Hiragana, Katakana and Hrkt.
    bool isKanaScript() const noexcept;
    // Whether text of this script sets the character full-width: every Wide or Fullwidth
    // character, and in CJK scripts the Ambiguous ones too.
    bool isZenkakuScript(UChar32 c) const noexcept;
    // Scripts aligned on a hanging baseline: Devanagari, Bengali, Gurmukhi and Tibetan.
    bool isHangingBaseline() const noexcept;
    // A representative letter of the script (ICU's sample character), 'A' when ICU has none.
    UChar32 getA() const noexcept;

    friend constexpr bool operator==(KvScript a, KvScript b) noexcept { return a.m_code == b.m_code; }
    friend constexpr auto operator<=>(KvScript a, KvScript b) noexcept { return a.m_code <=> b.m_code; }

private:
    int32_t m_code = kUnknown;
};

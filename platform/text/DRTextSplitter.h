// Cuts a text into runs that one font and one shaping call can take: runs of one script and
// one language, with the characters that layout treats apart (tabs, line ends, and whatever
// the separation switches name) in runs of their own.
#pragma once

#include <cstdint>

#include "common/KvObject.h"
#include "common/KvScript.h"
#include "types/DRLang.h"

namespace DroText {

class DRTextSplitter : public KvRCObject {
    KV_DECLARE_TYPE(DRTextSplitter, KvRCObject, 0x6b1d3e61u)

public:
    // lang: the language of the text until setScriptLang names one; its CJK language
    // (getDefaultCJKLang) is the one Han runs take when the text's language is not CJK.
    explicit DRTextSplitter(const DroCommon::DRLang& lang = DroCommon::DRLang());

    // The text to split; splitting starts again at its beginning.
    void setString(const UnicodeString& text);
    // The script and language of the text: a known script (the unknown one means auto) stands
    // for the characters that have no script of their own; lang is the text's language, and
    // defaultLang takes its place when lang names none.
    void setScriptLang(KvScript script, const DroCommon::DRLang& defaultLang, const DroCommon::DRLang& lang);

    // Separation switches: each puts the characters it names apart from their neighbours.
    // Lower-case letters apart from other letters (small-capital emulation).
    void setLowerCaseSeparation(bool on) { setSwitch(kLowerCase, on); }
    // Each half-width punctuation character a run of its own (punctuation spacing).
    void setHankakuPunctSeparation(bool on) { setSwitch(kHankakuPunct, on); }
    // Each full-width punctuation character a run of its own (punctuation trimming).
    void setZenkakuPunctSeparation(bool on) { setSwitch(kZenkakuPunct, on); }
    // Letters and digits apart from the other characters of their script.
    void setAlphabeticSeparation(bool on) { setSwitch(kAlphabetic, on); }
    // Each word space (U+0020, U+00A0) a run of its own.
    void setWordspaceSeparation(bool on) { setSwitch(kWordspace, on); }
    // Each fixed-width space (U+2000 to U+200A, U+205F) a run of its own.
    void setFixedWidthSpaceSeparation(bool on) { setSwitch(kFixedWidthSpace, on); }
    // Han ideographs apart from kana (by default Japanese text is one run).
    void setHaniSeparation(bool on) { setSwitch(kHani, on); }
    // Kana apart from Han ideographs.
    void setKanaSeparation(bool on) { setSwitch(kKana, on); }
    // Each middle dot (U+00B7, U+30FB, U+FF65) a run of its own.
    void setZenkakuMidDotSeparation(bool on) { setSwitch(kZenkakuMidDot, on); }
    // Each character that may hang at a line start (DRLang::isHangingStartChar) a run of its own.
    void setHangingStartSeparation(bool on) { setSwitch(kHangingStart, on); }
    // Each character that may hang at the end (DRLang::isHangingLastChar) a run of its own.
    void setHangingLastSeparation(bool on) { setSwitch(kHangingLast, on); }
    // Whether runs end at word spaces.
    bool isWordSplitting() const { return (m_switches & kWordspace) != 0; }

    // Moves to the next run; false (and an empty run) when the text is used up.
    bool splitText();
    // Keeps the first length code units of the current run and gives the rest back: the next
    // splitText starts after them. A length outside 1 .. run length - 1 changes nothing.
    void splitBack(int32_t length);

    // The current run: its script, its language, its text and its start in the text. Han
    // joined with kana, and Han in Japanese text, is labelled Jpan.
    KvScript getScript() const { return m_runScript; }
    const DroCommon::DRLang& getLang() const { return m_runLang; }
    const UnicodeString& getSplitString() const { return m_run; }
    int32_t getSplitPoint() const { return m_runStart; }

    // A zero-width joiner or non-joiner stands at the start of the run or just before it
    // (Prev), at its end or just after it (Next): shaping must join across the run's edge.
    bool isPrevZeroWidthJoiner() const { return isAround(m_runStart, 0x200D); }
    bool isNextZeroWidthJoiner() const { return isAround(m_runStart + m_run.length(), 0x200D); }
    bool isPrevZeroWidthNonJoiner() const { return isAround(m_runStart, 0x200C); }
    bool isNextZeroWidthNonJoiner() const { return isAround(m_runStart + m_run.length(), 0x200C); }

    // Forgets the script carried over from the texts before (a new block starts).
    void resetSplitter();
    // Sets the script that runs without a script of their own take; returns the one before.
    KvScript setScript(KvScript script);

    // The CJK language that stands for a language: Japanese and Korean stand for themselves,
    // Chinese for Chinese of its country (zh-CN when it names none of CN, TW, HK, MO, SG);
    // every other language gives Japanese.
    static DroCommon::DRLang getDefaultCJKLang(const DroCommon::DRLang& lang);

private:
    enum Switch : uint32_t {
        kLowerCase = 1u << 0,
        kHankakuPunct = 1u << 1,
        kZenkakuPunct = 1u << 2,
        kAlphabetic = 1u << 3,
        kWordspace = 1u << 4,
        kFixedWidthSpace = 1u << 5,
        kHani = 1u << 6,
        kKana = 1u << 7,
        kZenkakuMidDot = 1u << 8,
        kHangingStart = 1u << 9,
        kHangingLast = 1u << 10,
    };
    void setSwitch(uint32_t bit, bool on) { m_switches = on ? (m_switches | bit) : (m_switches & ~bit); }
    // Whether the code unit at edge - 1 or at edge (around a run edge) is c.
    bool isAround(int32_t edge, char16_t c) const;
    DroCommon::DRLang langFor(KvScript script) const;

    UnicodeString m_text;
    UnicodeString m_run;
    int32_t m_runStart = 0;
    int32_t m_next = 0;
    KvScript m_runScript{KvScript::kDefault};
    DroCommon::DRLang m_runLang;

    KvScript m_script{KvScript::kDefault};  // carried from run to run
    KvScript m_textScript;                  // given for the text; unknown for auto
    DroCommon::DRLang m_cjkLang;
    DroCommon::DRLang m_lang;

    uint32_t m_switches = 0;

    // What decides where a run ends, for one character. A field of 0 (kAny for the script)
    // fits any run: the character joins the run around it.
    struct RunKey {
        int16_t script;      // script as runs compare it (Han and kana share one unless separated)
        int16_t realScript;  // the character's own script
        uint8_t lower;       // 1 lower-case letter, 2 other letter, 0 any
        uint8_t alpha;       // 1 letter or digit, 2 other, 0 any
        bool alone;          // a run of its own
    };
    // The keys of Basic Latin under the switches and language they were worked out for.
    RunKey m_asciiKeys[128] = {};
    // Which of them a Latin run takes in without changing, where no key sets a case or letter kind.
    bool m_asciiJoinsLatin[128] = {};
    bool m_asciiPlain = false;
    uint32_t m_asciiSwitches = 0;
    DroCommon::DRLang m_asciiLang;
    bool m_asciiKeysSet = false;
};

}  // namespace DroText

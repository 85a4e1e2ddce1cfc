// The spaces East Asian typesetting puts between two neighbouring texts, or takes away:
// automatic spacing between ideographs and Latin letters or digits, per-language spacing
// around punctuation, an opening mark hanging at a line start, and the trimming of the blank
// half of full-width brackets and punctuation. Each call decides one boundary afresh.
#include <cmath>
#include <cstring>

#include <unicode/uchar.h>

#include "AreaRoot.h"
#include "areatree/NormalAreas.h"
#include "font/DRFont.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "common/KvScript.h"
#include "fotree/FObject.h"
#include "settings/DRSettings.h"
#include "text/DRText.h"
#include "types/DRLang.h"

namespace DroEngine {

namespace {

// Space types this routine writes.
constexpr DRSpace::SSType kAutoSpace = 4;
// The four types must stay consecutive, 4 to 7, because resetSide recognises this routine's own
// spaces by that range.
constexpr DRSpace::SSType kTrimSpace = 5;
constexpr DRSpace::SSType kPunctuationSpace = 6;
constexpr DRSpace::SSType kHangingSpace = 7;

// Automatic-spacing kinds (FObject::getTextAutospace bits).
constexpr uint16_t kIdeographNumeric = 2;
constexpr uint16_t kIdeographAlpha = 4;
constexpr uint16_t kIdeographParenthesis = 8;
constexpr uint16_t kIdeographPunctuation = 16;

// Punctuation-trim bits (FObject::getPunctuationTrim).
constexpr uint16_t kTrimStart = 2;
constexpr uint16_t kTrimEnd = 8;
// Takes effect only at a break, where it is turned into kTrimEnd; kTrimEnd in turn trims only when
// no character follows on the line.
constexpr uint16_t kTrimEndAuto = 16;
constexpr uint16_t kTrimEndExceptFullStop = 32;
constexpr uint16_t kTrimAdjacent = 64;
constexpr uint16_t kTrimAll = 128;

// Hanging-punctuation bits (FObject::getHangingPunctuation).
constexpr uint16_t kHangFirst = 2;
constexpr uint16_t kHangStart = 8;

// The contextual bit of the kerning mode.
constexpr uint16_t kKerningContextual = 0x1000;

// Stands for no character on that side, because the area is null or its text is empty. It lies
// outside the Unicode range, so no real character can equal it.
constexpr UChar32 kNone = -1;

bool isLineEnd(UChar32 c)
{
    return KvChar::isLineEnd(c);
}

// A line-end character counts as absent too, so a boundary next to one is treated like the edge of
// a line rather than as two adjacent characters.
bool present(UChar32 c)
{
    return c != kNone && !isLineEnd(c);
}

// Punctuation and white space are excluded, so a full-width bracket is not a letter here: it
// attracts no automatic space and is left to the trimming step.
bool isFullWidthLetter(UChar32 c)
{
    return c != kNone && KvChar::isZenkaku(c) && !KvChar::isPunct(c) && !u_isUWhiteSpace(c);
}

// Middle dot, full-width colon and semicolon: trimmed by a quarter em under trim all.
bool isMiddlePunctuation(UChar32 c)
{
    return c == 0x30FB || c == 0xFF1A || c == 0xFF1B;
}

bool isAsciiOrHalfWidth(UChar32 c)
{
    return c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F);
}

bool isAsciiDigit(UChar32 c)
{
    return c >= 0x30 && c <= 0x39;
}

UChar32 lastChar(const TextArea* area)
{
    if (!area)
        return kNone;
    const UnicodeString t = area->getText();
    if (t.isEmpty())
        return kNone;
    // Steps back by code point, not by UTF-16 unit, so a character stored as a surrogate pair is
    // read whole. A selector that is alone in the text has nothing before it and is returned as it
    // is.
    int32_t i = t.moveIndex32(t.length(), -1);
    UChar32 c = t.char32At(i);
    // An ideographic variation selector stands for the character before it.
    if (c >= 0xE0100 && c <= 0xE01EF && i > 0)
        c = t.char32At(t.moveIndex32(i, -1));
    return c;
}

UChar32 firstChar(const TextArea* area)
{
    if (!area)
        return kNone;
    const UnicodeString t = area->getText();
    return t.isEmpty() ? kNone : t.char32At(0);
}

// The FO an element of the text belongs to: a text node's parent.
const FObject* elementFO(const TextArea* area)
{
    // Two text nodes with the same parent thus compare as the same element. When the parent is not
    // an FO, the text node itself is the result; a null area gives null.
    const FObject* fo = area ? area->getGeneratedBy() : nullptr;
    if (fo && fo->isTextNode())
        if (const KvNode* parent = fo->getParentNode(); parent && parent->isFO())
            return static_cast<const FObject*>(parent);
    return fo;
}

// The area must not be null. Without a font the factor is 1, and an unresolved (NaN) font size
// gives an em of 0, so NaN does not spread into the sums of the callers.
float emOf(const TextArea* area)
{
    const DroFont::DRFont* font = area->getFont(false);
    const float size = area->getTextFontSize();
    return (font ? font->getEmWidthFactor() : 1.0f) * (std::isnan(size) ? 0.0f : size);
}

void resetSide(TextArea* area, DRSide side)
{
    const DRSpace space = area->getSpace(side);
    const DRSpace::SSType type = space.getSpaceType();
    // A space of another type was not written by this routine and must survive. Without this
    // reset, a repeated call for the same boundary would add its space on top of the earlier one.
    if (type < kAutoSpace || type > kHangingSpace)
        return;
    DRSpace zero(KvLength(0.0f), 0);
    zero.init(0);
    area->setInlineSpace(side, zero);
    area->setJustifySpace(side);
}

// Adds to the space already on that side, whereas the hanging steps replace it with a newly built
// one.
void addSpace(TextArea* area, DRSide side, float length, DRSpace::SSType type)
{
    DRSpace space = area->getSpace(side);
    space.addTextSpace(KvValue(KvLength(length)), type);
    area->setInlineSpace(side, space);
}

void trimSpace(TextArea* area, DRSide side, float t)
{
    DRSpace space = area->getSpace(side);
    space.setTrimmingSpace(KvLength(t), kTrimSpace);
    area->setInlineSpace(side, space);
}

// Japanese text: a Japanese script, or punctuation and ideographs (scripts shared with
// Chinese) in text whose language is Japanese.
bool isJapaneseText(const TextArea* area, UChar32 c)
{
    if (area->getScript().isJA())
        return true;
    // Areas of such characters may carry the default script: the character decides.
    const KvScript own = KvScript::getScript(c);
    // A character of another script, such as a Latin letter, is decided here and never reaches the
    // language test, even in Japanese text.
    if (!own.isCJK() && own.getCode() != USCRIPT_COMMON)
        return false;
    auto japanese = [](const char* code) { return std::strcmp(code, "ja") == 0 || std::strcmp(code, "jpn") == 0; };
    // The language of the generating FO decides when there is one; the area's own language is
    // asked only without it.
    if (FObject* fo = area->getGeneratedBy())
        return japanese(fo->getLanguageCode().data());
    return japanese(area->getLang().getLanguage());
}

// The kind of automatic space the other character o asks for; firstIsOther: o is c1.
uint16_t autospaceKind(UChar32 o, bool oIsFirst)
{
    switch (KvChar::getCategory(o)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
        return kIdeographAlpha;
    case U_DECIMAL_DIGIT_NUMBER:
        return kIdeographNumeric;
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
        // The general category does not separate these marks finely enough, so the line-break
        // class decides. Side matters for brackets: a closing one counts only before the ideograph
        // and an opening one only after it, so the space falls outside the bracketed text.
        switch (KvChar::getLineBreak(o)) {
        case U_LB_CLOSE_PUNCTUATION:
        case U_LB_CLOSE_PARENTHESIS:
            return oIsFirst ? kIdeographParenthesis : 0;
        case U_LB_OPEN_PUNCTUATION:
            return oIsFirst ? 0 : kIdeographParenthesis;
        case U_LB_EXCLAMATION:
        case U_LB_POSTFIX_NUMERIC:
        case U_LB_PREFIX_NUMERIC:
        case U_LB_BREAK_SYMBOLS:
            return kIdeographPunctuation;
        case U_LB_INFIX_NUMERIC:
            // A full stop or comma of this class counts only when it comes before the ideograph;
            // after an ideograph it stays attached without a space.
            return oIsFirst ? kIdeographPunctuation : 0;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// Step 2; true when a space was added.
bool applyAutospace(TextArea* next, TextArea* previous, UChar32 c1, UChar32 c2, FObject* f, FObject* pf,
                    const DRSettings* settings)
{
    // Exactly one of the two must be a full-width letter. For an ideograph followed by "A", o is
    // "A", the kind is kIdeographAlpha, and the space goes to the end of the ideograph's area.
    const bool firstIsLetter = isFullWidthLetter(c1);
    if (firstIsLetter == isFullWidthLetter(c2))
        return false;
    const UChar32 o = firstIsLetter ? c2 : c1;
    if (KvChar::isZenkaku(o) || !DroText::DRText::isJAutoSpaceScript(KvScript::getScript(o)))
        return false;
    const uint16_t kind = autospaceKind(o, !firstIsLetter);
    if (kind == 0 || !f)
        return false;
    int32_t mode = 0;
    uint16_t mask = 0;
    // Within one element only f's setting counts, and mode stays 0, which also switches off the
    // width comparison below. Across elements, a mode above 6 accepts a kind that either FO
    // allows.
    if (!next || !pf || elementFO(next) == elementFO(previous)) {
        mask = f->getTextAutospace();
    } else {
        mode = settings ? settings->getTextAutospaceMode() : 0;
        mask = f->getTextAutospace();
        if (mode > 6)
            mask |= pf->getTextAutospace();
    }
    if ((kind & mask) == 0)
        return false;
    // The ideograph's area both carries the space and supplies the em, so the width does not
    // depend on the font size of the Latin text beside it.
    TextArea* letter = firstIsLetter ? previous : next;
    const float ratio = settings ? settings->getJAutospaceRatio() : 0.25f;
    float width = f->getAutospaceWidth(KvLength(emOf(letter)), ratio);
    // The wider of the two FOs' widths wins, and a NaN from f gives way to a usable value from pf.
    if (mode > 6 && pf) {
        const float other = pf->getAutospaceWidth(KvLength(emOf(letter)), ratio);
        if (!std::isnan(other) && (std::isnan(width) || other > width))
            width = other;
    }
    // Returning false here lets the caller still try punctuation spacing; only a space really
    // added rules that out.
    if (std::isnan(width) || width == 0.0f)
        return false;
    addSpace(letter, firstIsLetter ? DRSide::END : DRSide::START, width, kAutoSpace);
    return true;
}

void applyPunctuationSpacing(TextArea* next, TextArea* previous, UChar32 c1, UChar32 c2)
{
    // Both areas must exist, which the caller ensures by requiring a character on each side. The
    // language of next selects the table for both directions.
    const AreaRoot* root = kvCast<AreaRoot>(next->getAreaRoot());
    const DroCommon::DRLang language = next->getLang();
    if (!root || !root->hasEUSpaceInfo(language))
        return;
    // The tables are keyed by one UTF-16 unit, so characters above U+FFFF are passed over rather
    // than cut short.
    if (c2 <= 0xFFFF && (KvChar::isPunct(c2) || KvChar::isSymbol(c2))) {
        float v = NAN;
        // For "5" before "%" the digit rule is asked first. NaN means it has no entry, and the
        // general rule follows; an entry of 0 is an answer and suppresses the general rule.
        if (isAsciiDigit(c1))
            v = root->getSpaceBetweenDigitAndPunctuation(language, char16_t(c2), previous);
        if (std::isnan(v))
            v = root->getSpaceStartPunctuation(language, char16_t(c2), previous);
        if (!std::isnan(v) && v != 0.0f)
            addSpace(previous, DRSide::END, v, kPunctuationSpace);
    }
    // Independent of the block above: between two punctuation marks, both the end of previous and
    // the start of next may receive a space.
    if (c1 <= 0xFFFF && (KvChar::isPunct(c1) || KvChar::isSymbol(c1))) {
        float v = NAN;
        if (isAsciiDigit(c2))
            v = root->getSpaceBetweenPunctuationAndDigit(language, char16_t(c1), next);
        if (std::isnan(v))
            v = root->getSpaceEndPunctuation(language, char16_t(c1), next);
        if (!std::isnan(v) && v != 0.0f)
            addSpace(next, DRSide::START, v, kPunctuationSpace);
    }
}

// The space kept between adjacent punctuation when it is trimmed, for an em of e.
float punctuationSpacing(FObject* fo, float e, const DRSettings* settings)
{
    const float ratio = settings ? settings->getJPunctTrimRatio() : 0.5f;
    // For an em of 12, a plain 0.25 gives 3, 25% gives 3, and 1ex gives 6, an ex being taken as
    // half an em. A value of no handled kind, or one that resolves to NaN, falls back to the
    // ratio.
    KvValue v = fo ? fo->getPropertyValue(FPName(KN_punctuation_spacing), nullptr, fo) : KvValue();
    float a = NAN;
    if (v.isPlainNumber())
        a = float(v.getRealValue()) * e;
    else if (v.isPercentage())
        a = float(v.getRealValue()) / 100.0f * e;
    else if (v.getValueType() == KV_NUMBER && v.getUnitType() == KU_EX)
        a = float(v.getRealValue()) * 0.5f * e;
    else if (v.getValueType() == KV_ARRAY)
        a = v.sumItem(KvLength(e)).getLengthValue();
    else if (v.isLength())
        a = v.getLengthValue();
    else
        a = ratio * e;
    return std::isnan(a) ? e * ratio : a;
}

void applyTrimming(TextArea* next, TextArea* previous, UChar32 c1, UChar32 c2, FObject* f, FObject* pf, bool atBreak,
                   bool lineStart, const DRSettings* settings)
{
    // t1 governs the start of next and t2 the end of previous. With no FO for previous, both sides
    // follow f.
    uint16_t t1 = f ? f->getPunctuationTrim() : 0;
    uint16_t t2 = pf ? pf->getPunctuationTrim() : t1;
    const uint16_t all = t1 | t2;
    // Trim all skips the script and language tests. Otherwise both sides must be full-width, a
    // missing side counting as such; with the adjacent-half setting and an adjacent trim bit, one
    // side is enough.
    if (!(all & kTrimAll)) {
        // Both tests only decide whether to go on; the width test first, it needs no language.
        const bool full1 = !present(c1) || (previous && previous->getScript().isZenkakuScript(c1));
        const bool full2 = !present(c2) || (next && next->getScript().isZenkakuScript(c2));
        const bool half = (all & kTrimAdjacent) && settings && settings->getPunctuationTrimJ_adjacentHalf();
        if (half ? !(full1 || full2) : !(full1 && full2))
            return;
        // The language matters only between two present characters, where one Japanese side is
        // enough; at a line edge the test passes.
        if (present(c1)) {
            const bool ja = (previous && isJapaneseText(previous, c1)) || !present(c2) || (next && isJapaneseText(next, c2));
            if (!ja)
                return;
        }
    }
    bool close = present(c1) && KvChar::isCloseParenEtc(c1) && previous && previous->isSingleEmWideChar();
    bool open = present(c2) && KvChar::isOpenParenEtc(c2) && next && next->isSingleEmWideChar();
    if (f && (f->getKerningMode() & kKerningContextual))
        t1 |= kTrimAdjacent;
    // Middle punctuation has blank on both sides, so it counts as closing when it is c1 and as
    // opening when it is c2, losing a quarter em at each.
    if (t1 & kTrimAll) {
        if (present(c1) && isMiddlePunctuation(c1) && previous && previous->isSingleEmWideChar())
            close = true;
        if (present(c2) && isMiddlePunctuation(c2) && next && next->isSingleEmWideChar())
            open = true;
    }
    if (atBreak && (t1 & kTrimEndAuto))
        t1 |= kTrimEnd;
    // Bits gained above do not make a boundary that asked for no trimming trimmed.
    if (all == 0 || (!open && !close))
        return;

    // The trim applies to the whole area's edge, so it is limited to an area holding just the one
    // mark.
    if (open && next->getText().length() == 1) {
        const float e = emOf(next);
        const float a = punctuationSpacing(f, e, settings);
        float t = 0.0f;
        if (t1 & kTrimAll) {
            t = isMiddlePunctuation(c2) ? -0.25f * e : -0.5f * e;
        } else {
            if (lineStart && (t1 & kTrimStart))
                t = -0.5f * e;
            if (present(c1) && (t1 & kTrimAdjacent)) {
                if (KvChar::isOpenParenEtc(c1) || isMiddlePunctuation(c1))
                    t = -0.5f * e;
                else if (!isAsciiOrHalfWidth(c1)) {
                    // With e = 12 and a = 6, an opening mark after a closing one gets -3; the
                    // closing side gets the same, so 6 of the 12 blank units remain. After an
                    // ideograph, a - 0.5e gives 0, and a spacing of 0 would give -6.
                    if (KvChar::isCloseParenEtc(c1))
                        t = (a - e) * 0.5f;
                    else if (!KvChar::isPunct(c1))
                        t = a - 0.5f * e;
                }
            }
        }
        trimSpace(next, DRSide::START, t);
    }
    if (close && previous->getText().length() == 1) {
        const float e = emOf(previous);
        const float a = punctuationSpacing(pf, e, settings);
        uint16_t u = t2;
        // Works on the copy u, so the end trim gained at a break stays limited to this side.
        if (pf && atBreak && (t2 & kTrimEndAuto))
            u |= kTrimEnd;
        float t = 0.0f;
        if (u & kTrimAll) {
            t = isMiddlePunctuation(c1) ? -0.25f * e : -0.5f * e;
        } else {
            // Overrides the end bit in both directions: an ideographic or full-width full stop
            // loses it, even if it was just gained at a break, while another closing mark gains
            // it.
            if (u & kTrimEndExceptFullStop) {
                if (c1 == 0x3002 || c1 == 0xFF0E)
                    u &= uint16_t(~kTrimEnd);
                else
                    u |= kTrimEnd;
            }
            if ((u & kTrimEnd) && !present(c2))
                t = -0.5f * e;
            // Mirrors the opening side: a closing mark before another closing mark loses its full
            // blank half, and one before an opening mark takes its half of the shared reduction.
            if (present(c2) && (u & kTrimAdjacent)) {
                if (KvChar::isCloseParenEtc(c2) || isMiddlePunctuation(c2))
                    t = -0.5f * e;
                else if (!isAsciiOrHalfWidth(c2)) {
                    if (KvChar::isOpenParenEtc(c2))
                        t = (a - e) * 0.5f;
                    else if (!KvChar::isPunct(c2))
                        t = a - 0.5f * e;
                }
            }
        }
        trimSpace(previous, DRSide::END, t);
    }
}

} // namespace

// Either area may be null, but not usefully both: a null previous means that next starts a line, a
// null next that previous ends one. Call it in text order, because step 6 reads the start space
// that the preceding boundary's call left on previous.
void computeTextAreaSpacing(TextArea* next, TextArea* previous, int32_t atBreakMode)
{
    if (!next && !previous)
        return;
    const bool atBreak = atBreakMode != 0;

    // 1. What an earlier call decided for this boundary goes.
    if (previous)
        resetSide(previous, DRSide::END);
    if (next)
        resetSide(next, DRSide::START);

    const UChar32 c1 = lastChar(previous);
    const UChar32 c2 = firstChar(next);
    // At the end of a line there is no next, so the text's own FO supplies the properties.
    FObject* f = next ? next->getGeneratedBy() : previous->getGeneratedBy();
    FObject* pf = previous ? previous->getGeneratedBy() : nullptr;
    const DRSettings* settings = (next ? next : previous)->getSettings();

    // 2., 3.
    if (c1 != kNone && c2 != kNone && !applyAutospace(next, previous, c1, c2, f, pf, settings))
        applyPunctuationSpacing(next, previous, c1, c2);

    // 4., 5. An opening mark hangs into the start of its line.
    const bool lineStart = c1 == kNone || isLineEnd(c1);
    if (next && lineStart && f && next->getContainingLineArea()) {
        const KvScript script = next->getScript();
        if (c2 != kNone && next->getLang().isHangingStartChar(c2, script)) {
            // The first-line bit becomes the ordinary start bit only on the first line of a block,
            // so a single test below covers both.
            uint16_t h = f->getHangingPunctuation();
            if ((h & kHangFirst) && LineArea::isFirstLineOfBlock(next->getContainingLineArea()))
                h |= kHangStart;
            if (h & kHangStart) {
                // The range is one character, which takes two UTF-16 units above U+FFFF. An
                // unmeasurable width leaves the mark unhung.
                const float w = next->calcTextWidthRange(0, U16_LENGTH(c2), nullptr).getLength();
                if (!std::isnan(w)) {
                    // A mark 12 wide gets a start space of -12 and so sits just before the line's
                    // start edge. This replaces the side's space outright, so trimming has to come
                    // afterwards or it would be lost.
                    DRSpace hang(DRLengthRange(KvLength(-w)), kHangingSpace);
                    hang.init(kHangingSpace);
                    next->setInlineSpace(DRSide::START, hang);
                }
            }
        }
    }

    // 6. A text hanging at its line start takes no further space at its end.
    if (previous) {
        const DRSpace start = previous->getSpace(DRSide::START);
        // The zero spaces also replace any automatic or punctuation space added above. They keep
        // the hanging type, so resetSide clears them when the boundary is computed again.
        if (start.getSpaceType() == kHangingSpace && !start.isSuppressed() && float(start.getLength()) != 0.0f) {
            DRSpace zero(KvLength(0.0f), kHangingSpace);
            zero.init(kHangingSpace);
            previous->setInlineSpace(DRSide::END, zero);
            if (next)
                next->setInlineSpace(DRSide::START, zero);
        }
    }

    // 7.
    applyTrimming(next, previous, c1, c2, f, pf, atBreak, lineStart, settings);
}

} // namespace DroEngine

// The break inside one text of a full line: an ICU break iterator runs over the text and its
// neighbouring texts in the line, the engine's own rules (numeric expressions, joiners, soft
// hyphens, keep-all and break-all, user break characters) decide first, and the last
// candidate that still fits the width is taken.
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "fotree/WhiteSpaceHandling.h"
#include "inline/JapaneseLineBreak.h"
#include "inline/LatinPairRule.h"
#include "inline/TextPrefixWidths.h"
#include "settings/DRSettings.h"
#include "settings/DRHyphenation.h"

namespace DroEngine {

namespace {

using Position = AreaCursor::Position;

constexpr UChar kSoftHyphen = 0x00AD;

// char32At and moveIndex32 of a text's units, inline: the search asks them at every position.
inline UChar32 codePointAt(const UChar* s, int32_t length, int32_t i)
{
    if (i < 0 || i >= length)
        return 0xFFFF;
    if (!U16_IS_SURROGATE(s[i]))
        return s[i];
    UChar32 c;
    U16_GET(s, 0, i, length, c);
    return c;
}

int32_t nextIndex(const UChar* s, int32_t length, int32_t i)
{
    if (i < 0)
        i = 0;
    if (i < length)
        U16_FWD_1(s, i, length);
    return std::min(i, length);
}

bool isBreakSpace(UChar32 c)
{
    return c == 0x20 || c == 0x200B;
}

bool isLetterMarkOrDigit(UChar32 c)
{
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) != 0;
}

bool isAsciiLetterOrDigit(UChar32 c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isCurrency(UChar32 c)
{
    return u_charType(c) == U_CURRENCY_SYMBOL;
}

ULineBreak lineBreakClass(UChar32 c)
{
    return static_cast<ULineBreak>(u_getIntPropertyValue(c, UCHAR_LINE_BREAK));
}

bool isJoiner(UChar32 c)
{
    // No word joiner in Basic Latin: most characters need no property look-up.
    return c >= 0x80 && (c == 0x200D || c == 0x2060 || lineBreakClass(c) == U_LB_WORD_JOINER);
}

// The pair rules of two Basic Latin characters (mapped as the search maps them), without
// the user's break characters: each pair worked out when first met, then read back at every
// space and punctuation mark. Kept as the rule + 1 (0: not worked out yet); threads racing on
// a pair store the same answer.
int32_t basicLatinPairRule(UChar32 a, UChar32 b)
{
    static std::atomic<int8_t> kept[128][128] = {};
    std::atomic<int8_t>& slot = kept[a][b];
    const int8_t k = slot.load(std::memory_order_relaxed);
    if (k != 0)
        return k - 1;
    const int32_t rule = getJapaneseBreakRule(a, b, a, b, nullptr);
    slot.store(static_cast<int8_t>(rule + 1), std::memory_order_relaxed);
    return rule;
}

bool hasUserBreakCharacters(const FContext* context)
{
    if (!context)
        return false;
    const FContext::LineState& sets = context->lines;
    return !sets.appendedNonStarters.empty() || !sets.appendedNonEndOfLine.empty() ||
           !sets.exceptedNonStarters.empty() || !sets.exceptedNonEndOfLine.empty();
}

// The iterator's boundaries asked at rising positions: its own forward steps from the text's
// start, one per boundary passed, instead of a search of its cache around every position
// asked (a search from a position first runs back to a safe point).
// The text is handed to the iterator when first asked about: many searches never are.
class RisingBoundaries {
public:
    RisingBoundaries(icu::BreakIterator* iterator, const UnicodeString& text) : m_iterator(iterator), m_text(text) {}
    ~RisingBoundaries()
    {
        // The cached iterator must not keep pointing at this search's text.
        if (m_textSet)
            m_iterator->setText(UnicodeString());
    }
    RisingBoundaries(const RisingBoundaries&) = delete;
    RisingBoundaries& operator=(const RisingBoundaries&) = delete;
    bool isBoundary(int32_t position)
    {
        if (!m_textSet) {
            m_iterator->setText(m_text);
            m_textSet = true;
        }
        if (position > m_next) {
            // Stepping on holds only while the iterator still stands where this left it.
            if (m_next < 0 || m_iterator->current() != m_next)
                m_next = m_iterator->first();
            while (m_next != icu::BreakIterator::DONE && m_next < position)
                m_next = m_iterator->next();
            if (m_next == icu::BreakIterator::DONE)
                m_next = std::numeric_limits<int32_t>::max();
        }
        return m_next == position;
    }

private:
    icu::BreakIterator* m_iterator;
    const UnicodeString& m_text;
    bool m_textSet = false;
    int32_t m_next = -1; // the first boundary at or after the last position asked; -1: none asked
};


bool isLatinGroup(KvScript script)
{
    switch (script.getCode()) {
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_ARMENIAN:
    case USCRIPT_GEORGIAN:
        return true;
    default:
        return false;
    }
}

// The last element of a numeric expression that starts at i (a prefix, digits, closing
// punctuation, a postfix), or -1 when none starts there.
int32_t numericExpressionEnd(const UnicodeString& x, int32_t i)
{
    const int32_t n = x.length();
    // Letters (AL) and spaces (SP) of Basic Latin neither open nor are numbers: most text.
    if (i < n) {
        const UChar u = x[i];
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u' ')
            return -1;
    }
    int32_t k = i;
    bool prefix = false;
    if (k < n) {
        const UChar32 c = x.char32At(k);
        const ULineBreak lb = lineBreakClass(c);
        if (lb == U_LB_OPEN_PUNCTUATION || lb == U_LB_PREFIX_NUMERIC || isCurrency(c)) {
            prefix = true;
            k = x.moveIndex32(k, 1);
            while (k < n && lineBreakClass(x.char32At(k)) == U_LB_OPEN_PUNCTUATION)
                k = x.moveIndex32(k, 1);
        }
    }
    int32_t lastDigit = -1;
    while (k < n && lineBreakClass(x.char32At(k)) == U_LB_NUMERIC) {
        lastDigit = k;
        k = x.moveIndex32(k, 1);
    }
    if (lastDigit < 0)
        return -1;
    int32_t last = lastDigit;
    bool ending = false;
    while (k < n && lineBreakClass(x.char32At(k)) == U_LB_CLOSE_PUNCTUATION) {
        last = k;
        ending = true;
        k = x.moveIndex32(k, 1);
    }
    if (k < n) {
        const UChar32 c = x.char32At(k);
        if (lineBreakClass(c) == U_LB_POSTFIX_NUMERIC) {
            last = k;
            ending = true;
        } else if (isCurrency(c)) {
            int32_t m = x.moveIndex32(k, 1);
            while (m < n && lineBreakClass(x.char32At(m)) == U_LB_OPEN_PUNCTUATION)
                m = x.moveIndex32(m, 1);
            if (m >= n || lineBreakClass(x.char32At(m)) != U_LB_NUMERIC) {
                last = k;
                ending = true;
            }
        }
    }
    return (prefix || ending) ? last : -1;
}

// The outermost start edge directly before the area: where a break before it would fall.
AreaCursor outerStartEdge(Area* area)
{
    AreaCursor c(area, Position::BeforeEdge, AreaCursor::Mode::Inline);
    for (AreaCursor p = AreaCursor(c).previous(); p.getPosition() == Position::BeforeEdge; p.previous())
        c = p;
    return c;
}

// The start edge of whatever follows the area in the line; empty when nothing does.
AreaCursor boundaryAfter(Area* area)
{
    AreaCursor c(area, Position::AfterEdge, AreaCursor::Mode::Inline);
    while (c.getPosition() == Position::AfterEdge)
        c.next();
    return c.getPosition() == Position::BeforeEdge ? c : AreaCursor();
}

int32_t keepTogetherWithinLine(const Area* area)
{
    // Inherited: lines broken again once the FO is done still see a block's keep.
    return parseKeepValue(traitOrInherited(area, FPName(KN_keep_together))).withinLine;
}

bool equalsInAllMembers(const DRLengthRange& a, const DRLengthRange& b)
{
    auto same = [](KvLength x, KvLength y) {
        return (x.isNaN() && y.isNaN()) || std::fabs(float(x) - float(y)) <= 1e-5f;
    };
    return same(a.getMinimum(), b.getMinimum()) && same(a.getOptimum(), b.getOptimum()) &&
           same(a.getMaximum(), b.getMaximum()) && same(a.getLength(), b.getLength());
}

void addEach(DRLengthRange& r, float amount)
{
    r += DRLengthRange(KvLength(amount));
}

// The language the search uses: the text's, English when it has none.
DroCommon::DRLang searchLanguage(const Area* text)
{
    DroCommon::DRLang language = text->getLang();
    if (language.isEmpty()) {
        static const DroCommon::DRLang english(KvLang("en"));
        language = english;
    }
    return language;
}

// The text's inherited value: its FO computes it, the area's own trait stands without FO.
KvValue textProperty(const TextArea* text, KvNameEnum name)
{
    return FObject::getKeptPropertyOrTrait(const_cast<TextArea*>(text), name);
}

int32_t traitCount(const TextArea* text, KvNameEnum name, int32_t fallback)
{
    const KvValue v = textProperty(text, name);
    return v.isNumeric() ? int32_t(v.getRealValue()) : fallback;
}

HyphenationParameters hyphenationParametersOf(const TextArea* text)
{
    HyphenationParameters p;
    p.hyphenate = true;
    p.remainCount = traitCount(text, KN_hyphenation_remain_character_count, 2);
    p.pushCount = traitCount(text, KN_hyphenation_push_character_count, 2);
    p.minimumWordLength = traitCount(text, KN_hyphenation_minimum_character_count, 1);
    return p;
}

// Whether the word in [start, end) of the text can be hyphenated: the hyphenator the
// settings hand out answers.
bool canHyphenateWord(const LineArea* line, const TextArea* text, int32_t start, int32_t end)
{
    DRSettings* settings = line ? line->getSettings() : nullptr;
    DRHyphenation* hyphenator = settings ? settings->getHyphenator() : nullptr;
    if (!hyphenator || !text)
        return false;
    const UnicodeString t = text->getText();
    int32_t from = std::max(0, start);
    while (from < end && from < t.length() && isBreakSpace(t[from]))
        ++from;
    if (from >= end)
        return false;
    return hyphenator->hasDictionary(searchLanguage(text)) &&
           hyphenator->hyphenateWord(UnicodeString(t, from, end - from), searchLanguage(text), end - from, 1, 1,
                                     nullptr, nullptr, nullptr, nullptr);
}

// Nothing but edges comes before the place in its line.
bool isFirstContent(const AreaCursor& at)
{
    return AreaCursor(at).previousContent().isAreaCursorDone();
}

// Keeps the cached iterator from pointing at a text that goes away.
struct IteratorText {
    icu::BreakIterator* iterator;
    ~IteratorText()
    {
        if (iterator)
            iterator->setText(UnicodeString());
    }
};

} // namespace

int32_t LineArea::findLineBreak(TextArea* text, float width, UnicodeString& first, UnicodeString& rest, uint32_t flags)
{
    first.remove();
    rest.remove();
    setBreakFlags(false, false);
    if (!text)
        return 0;
    FContext* context = getFContext();
    DRSettings* settings = getSettings();
    const bool noEmergencySplit = context && context->lines.noEmergencySplit;
    // The language serves quotation marks and the character iterator only: asked when needed.
    std::optional<DroCommon::DRLang> languageRead;
    auto language = [&]() -> const DroCommon::DRLang& {
        if (!languageRead)
            languageRead = searchLanguage(text);
        return *languageRead;
    };
    const KvScript script = text->getScript();
    bool cjk = script.isCJK();
    bool hyphenate = textProperty(text, KN_hyphenate).isTrue();
    if (text->getSoftHyphenTreatment(true) == KN_preserve || cjk)
        hyphenate = false;
    const UnicodeString t = text->getText();
    FObject* fo = text->getGeneratedBy();
    bool suppressSpaces = false;
    if ((flags & 2) && fo) {
        const KvNameEnum treatment = fo->getWhiteSpaceHandling().whiteSpaceTreatment;
        suppressSpaces = treatment == KN_ignore_if_before_linefeed || treatment == KN_ignore_if_surrounding_linefeed;
    }
    const AreaCursor at(text, Position::TextContent, AreaCursor::Mode::Inline);

    // The prefix: texts directly before, enough for a pair past white space.
    UnicodeString prefix;
    const TextArea* previousText = nullptr;
    {
        AreaCursor back(at);
        for (back.previousContent(); back.getPosition() == Position::TextContent; back.previousContent()) {
            const UnicodeString s = back.getArea()->getText();
            prefix.insert(0, s);
            if (!previousText)
                previousText = kvCast<TextArea>(back.getArea());
            if (!KvChar::isEmptyOrWhitespace(s) && prefix.length() > 1)
                break;
        }
    }
    // The usable end and the suffix.
    int32_t usableEnd = t.length();
    UnicodeString suffix;
    std::vector<TextArea*> following;
    if (suppressSpaces && usableEnd > 0 && isBreakSpace(t[usableEnd - 1])) {
        while (usableEnd > 0 && isBreakSpace(t[usableEnd - 1]))
            --usableEnd;
    } else {
        AreaCursor forth(at);
        for (forth.nextContent(); forth.getPosition() == Position::TextContent; forth.nextContent()) {
            TextArea* next = kvCast<TextArea>(forth.getArea());
            if (!next)
                break;
            if (!following.empty() && getKeepStrength(outerStartEdge(next), context) < kKeepUnbreakablePair)
                break;
            following.push_back(next);
            suffix += next->getText();
        }
    }
    if (prefix.length() == 1 && prefix[0] == 0xFFFC && !t.isEmpty()) {
        switch (lineBreakClass(t.char32At(0))) {
        case U_LB_CLOSE_PUNCTUATION:
        case U_LB_EXCLAMATION:
        case U_LB_HYPHEN:
        case U_LB_NONSTARTER:
        case U_LB_QUOTATION:
        case U_LB_CLOSE_PARENTHESIS:
            prefix = UnicodeString(script.getA());
            break;
        default:
            break;
        }
    }
    const KvScript previousScript = previousText && !prefix.isEmpty() ? previousText->getScript() : KvScript();
    const KvScript nextScript = !following.empty() ? following.front()->getScript() : KvScript();
    if ((previousText && previousScript.isCJK()) || (!following.empty() && nextScript.isCJK()))
        cjk = true;

    const UnicodeString x = UnicodeString(prefix).append(t).append(suffix);
    UnicodeString w;
    if (!cjk) {
        w = holdsQuotationMarks(x) ? mapQuotationMarks(x, language()) : x;
    } else {
        const bool replace = text->getLineBreak() != KN_strict;
        w = prepareJapaneseBreakText(prefix, replace).append(prepareJapaneseBreakText(t, replace)).append(suffix);
    }
    if (w.length() != x.length())
        w = x;

    // Inherited: a block around the inline that holds the text may give it.
    const KvName wordBreak = textProperty(text, KN_word_break).getNameValue();
    const bool keepAll = wordBreak == KN_keep_all;
    const bool breakAll = wordBreak == KN_break_all && isLatinGroup(script);
    if (keepAll)
        hyphenate = false;
    float hyphenationLimit = std::numeric_limits<float>::quiet_NaN();
    if (hyphenate && fo) {
        const float zone = fo->getHyphenationLength();
        if (!std::isnan(zone))
            hyphenationLimit = width - zone;
    }
    const bool useCharIterator = breakAll || ((flags & 4) && !noEmergencySplit);
    icu::BreakIterator* iterator = nullptr;
    if (settings)
        iterator = useCharIterator ? settings->getCharBreakIterator(language()) : settings->getBreakIterator(script);
    RisingBoundaries boundaries(iterator, w);
    const bool userBreaks = hasUserBreakCharacters(context);

    const int32_t tStart = prefix.length();
    const int32_t tEnd = tStart + t.length();
    const int32_t usableEndX = tStart + usableEnd;
    int32_t cur = 0;
    if (useCharIterator ||
        (previousText && settings && settings->getBreakIterator(previousScript) != settings->getBreakIterator(script)))
        cur = tStart;
    int32_t rangeEnd = x.length();
    if (!following.empty() && settings && settings->getBreakIterator(nextScript) != settings->getBreakIterator(script))
        rangeEnd = tEnd;

    DRLengthRange origin;
    at.getPositionInReferenceArea(origin);
    // The hyphen's width, measured at the first soft hyphen or joiner point: most texts have none.
    float hyphenWidth = 0.0f;
    bool hyphenMeasured = false;
    auto hyphenWidthOnce = [&] {
        if (!hyphenMeasured) {
            hyphenMeasured = true;
            const UnicodeString hyphenText = getHyphenationCharacterText(text);
            hyphenWidth = hyphenText.isEmpty() ? 0.0f : float(text->getStringWidth(hyphenText).getOptimum());
        }
        return hyphenWidth;
    };
    const bool byMinimum = (flags & 16) != 0;
    auto compared = [byMinimum](const DRLengthRange& r) { return float(byMinimum ? r.getMinimum() : r.getOptimum()); };
    // The width of the line up to position pos of x (inside the text or its suffix). The
    // candidates are many: each text's prefixes are measured in one sweep.
    TextPrefixWidths textWidths(text);
    std::vector<TextPrefixWidths> followingWidths;
    followingWidths.reserve(following.size());
    for (TextArea* next : following)
        followingWidths.emplace_back(next);
    auto widthUpTo = [&](int32_t pos) {
        DRLengthRange r = origin;
        if (pos <= tEnd) {
            r += textWidths.upTo(pos - tStart);
        } else {
            r += textWidths.upTo(-1);
            int32_t start = tEnd;
            for (size_t i = 0; i < following.size(); ++i) {
                const int32_t length = following[i]->getText().length();
                if (pos <= start + length) {
                    r += followingWidths[i].upTo(pos - start);
                    break;
                }
                r += followingWidths[i].upTo(-1);
                start += length;
            }
        }
        r.normalize();
        return r;
    };

    std::vector<int32_t> breaks; // earlier recorded breaks, oldest first
    breaks.reserve(32);          // a line's words, without growing step by step
    int32_t lastBreak = -1;
    DRLengthRange lastBreakWidth = origin;
    int32_t segmentStart = cur;
    int32_t spacesOnlyBreak = -1;
    bool nonFit = false;
    int32_t failPosition = -1;
    DRLengthRange failWidth;
    // Every thousandth step of a search that found no break yet checks it is still within
    // one and a half widths of the line.
    int32_t stepsToCheck = 1000;
    auto checkDue = [&stepsToCheck] {
        if (--stepsToCheck > 0)
            return false;
        stepsToCheck = 1000;
        return true;
    };
    const UChar* xs = x.getBuffer();
    const UChar* ws = w.getBuffer();
    const int32_t xLength = x.length();
    const int32_t wLength = w.length();
    while (cur < x.length()) {
        // Inside a Latin word (a letter, then a letter or digit, unmapped): no break and no
        // numeric expression starts there, whatever the rules below; only the bound on the
        // search still applies.
        if (!useCharIterator && !userBreaks && cur + 1 < xLength) {
            const UChar a = xs[cur];
            const UChar b = xs[cur + 1];
            if (((a >= u'a' && a <= u'z') || (a >= u'A' && a <= u'Z')) && isAsciiLetterOrDigit(b) && ws[cur] == a &&
                ws[cur + 1] == b) {
                const int32_t cand = cur + 1;
                if (cand > rangeEnd)
                    break;
                if (checkDue() && lastBreak < 0 && cand > tStart &&
                    float(widthUpTo(std::min(cand, tEnd)).getOptimum()) > 1.5f * width)
                    break;
                cur = cand;
                continue;
            }
        }
        const int32_t cand = nextIndex(xs, xLength, cur);
        if (cand > rangeEnd)
            break;
        if (checkDue() && lastBreak < 0 && cand > tStart &&
            float(widthUpTo(std::min(cand, tEnd)).getOptimum()) > 1.5f * width)
            break;
        const UChar32 a = codePointAt(xs, xLength, cur);
        const bool atEnd = cand >= x.length();
        const UChar32 b = atEnd ? 0 : codePointAt(xs, xLength, cand);
        if (!useCharIterator) {
            const int32_t last = numericExpressionEnd(x, cur);
            if (last > cur) {
                cur = last;
                continue;
            }
        }
        bool allowed;
        if (atEnd) {
            allowed = true;
        } else if (keepAll && isLetterMarkOrDigit(a) && isLetterMarkOrDigit(b)) {
            allowed = false;
        } else if (!useCharIterator && isAsciiLetterOrDigit(a) && isAsciiLetterOrDigit(b) &&
                   codePointAt(ws, wLength, cur) == a && codePointAt(ws, wLength, cand) == b &&
                   (!userBreaks || checkUserBreakCharacters(a, b, *context) == kBreakUndecided)) {
            // Inside a Latin word: letters and digits never break between them (UAX #14 LB23,
            // LB25, LB28), so neither the pair rules nor the break iterator need asking.
            allowed = false;
        } else if (KvChar::isInseparableChar(a, b)) {
            allowed = false;
        } else {
            const UChar32 mappedA = codePointAt(ws, wLength, cur);
            const UChar32 mappedB = codePointAt(ws, wLength, cand);
            int32_t rule;
            if (mappedA < 0x80 && mappedB < 0x80) {
                rule = userBreaks ? checkUserBreakCharacters(a, b, *context) : kBreakUndecided;
                if (rule == kBreakUndecided)
                    rule = basicLatinPairRule(mappedA, mappedB);
            } else {
                rule = getJapaneseBreakRule(a, b, mappedA, mappedB, userBreaks ? context : nullptr);
            }
            const int32_t latin =
                rule == kBreakUndecided && iterator && !useCharIterator ? latinPairRule(ws, cand, wLength) : -1;
            if (latin >= 0)
                allowed = latin == 1;
            else if (rule == kBreakUndecided)
                allowed = iterator ? boundaries.isBoundary(cand) : (isBreakSpace(a) || useCharIterator);
            else
                allowed = rule == kBreakAllowed;
        }
        if (allowed && breakAll && isBreakSpace(b))
            allowed = false;
        if (!allowed) {
            cur = cand;
            continue;
        }
        if (cand <= tStart) {
            segmentStart = cand;
            cur = cand;
            continue;
        }
        if (!std::isnan(hyphenationLimit) && float(origin.getOptimum()) >= hyphenationLimit)
            hyphenate = false;
        if (isJoiner(a) || (!atEnd && isJoiner(b))) {
            cur = cand;
            continue;
        }
        const bool hyphenPoint = a == kSoftHyphen || (hyphenate && a == 0x200C);
        int32_t position = cand;
        if (suppressSpaces && isBreakSpace(a)) {
            while (position > segmentStart && position > tStart && isBreakSpace(x[position - 1]))
                --position;
            // Spaces that open the text go with the break even when the word before them
            // lies in the text ahead, so the next line does not start with them.
            if (position <= segmentStart || position <= tStart) {
                spacesOnlyBreak = cand;
                segmentStart = cand;
                cur = cand;
                continue;
            }
        }
        DRLengthRange wr = widthUpTo(position);
        if (hyphenPoint)
            addEach(wr, hyphenWidthOnce());
        bool fits = compared(wr) <= width;
        if (position > usableEndX || (cand >= rangeEnd && (flags & 512)))
            fits = false;
        if (!fits) {
            nonFit = true;
            failPosition = position;
            failWidth = wr;
            break;
        }
        if (!equalsInAllMembers(wr, origin) || (flags & 512)) {
            if (lastBreak >= 0)
                breaks.push_back(lastBreak);
            lastBreak = position;
            lastBreakWidth = wr;
        }
        segmentStart = cand;
        cur = cand;
    }

    int32_t chosen = lastBreak;
    bool hanging = false;
    bool squeezed = false;
    const bool closingEnd = (flags & 1) != 0;
    if (nonFit) {
        bool blocked = false;
        if (failPosition >= usableEndX && !closingEnd) {
            const AreaCursor after = boundaryAfter(text);
            if (!after.isAreaCursorDone()) {
                const int32_t k = getKeepStrength(after, context);
                blocked = k >= kKeepUnbreakablePair || (keepAll && failPosition > usableEndX) ||
                          k > keepTogetherWithinLine(text);
            }
        }
        if (blocked && lastBreak == usableEndX)
            chosen = breaks.empty() ? -1 : breaks.back();
        if (!closingEnd && (failPosition <= tEnd || (flags & 8)) && float(failWidth.getMinimum()) <= width &&
            !breakAll && lastBreak >= 0) {
            const float slack = width - float((flags & (16 | 64)) ? lastBreakWidth.getMinimum() : lastBreakWidth.getOptimum());
            if (float(failWidth.getOptimum()) - width <= slack + 0.001f &&
                !canHyphenateWord(this, text, std::max(0, lastBreak - tStart), std::max(0, failPosition - tStart))) {
                chosen = failPosition;
                squeezed = true;
            }
        }
        // The word of the last recorded segment, the one that ends at the chosen break.
        const int32_t segmentFrom = breaks.empty() ? tStart : std::max(breaks.back(), tStart);
        if (!squeezed && chosen >= 0 && chosen > tStart && chosen < tEnd &&
            canHyphenateWord(this, text, segmentFrom - tStart, chosen - tStart))
            chosen = breaks.empty() ? -1 : breaks.back();
        // The word that straddles the line end, hyphenated by the hyphenator.
        if (!squeezed && hyphenate) {
            const bool inText = lastBreak >= tStart;
            const int32_t wordStart = inText ? lastBreak - tStart : 0;
            const int32_t wordEnd = std::min(failPosition, tEnd) - tStart;
            DRLengthRange hyphenated;
            UnicodeString kept;
            UnicodeString moved;
            if (wordEnd > wordStart &&
                hyphenateAtLineEnd(text, width, inText ? lastBreakWidth : origin, wordStart, wordEnd, kept, moved,
                                   hyphenated, hyphenationParametersOf(text)) &&
                !violatesHyphenationKeep(this)) {
                first = kept;
                rest = moved;
                return 3;
            }
        }
        if ((flags & 4) && (chosen < 0 || chosen <= tStart)) {
            if (noEmergencySplit) {
                if (spacesOnlyBreak < 0 || cjk)
                    chosen = failPosition;
            } else if (useCharIterator && isFirstContent(at)) {
                chosen = failPosition;
                hanging = true;
            }
        }
    }

    setBreakFlags(hanging && !useCharIterator, squeezed);
    int32_t p = chosen < 0 ? -1 : chosen - tStart;
    if (p >= t.length()) {
        if (isEndHanging())
            return -3;
        if (flags & 8)
            return -2;
        if (noEmergencySplit && p == t.length())
            return -2;
        p = -1;
        for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
            if (*it > tStart && *it < tEnd) {
                p = *it - tStart;
                break;
            }
        }
    }
    if (p > 0) {
        first = UnicodeString(t, 0, p);
        int32_t q = p;
        if (suppressSpaces)
            while (q < t.length() && isBreakSpace(t[q]))
                ++q;
        rest = UnicodeString(t, q);
        if (rest.isEmpty())
            return (usableEnd == 0 || q > p) ? -2 : -1;
        return q > p ? 2 : 1;
    }
    if (p < 0 && spacesOnlyBreak > tStart && spacesOnlyBreak <= tEnd) {
        // Nothing but spaces before the break: they go with the break.
        rest = UnicodeString(t, spacesOnlyBreak - tStart);
        return rest.isEmpty() ? -2 : 2;
    }
    if (p < 0 && !nonFit)
        return -1;
    if (p < 0 && failPosition > tEnd)
        return -5;
    // No break inside the text, and it does not fit.
    if (breakAll)
        return -4;
    if (isFirstContent(at))
        return 0;
    if (keepAll)
        return float(failWidth.getMinimum()) > width ? -4 : 0;
    return getKeepStrength(outerStartEdge(text), context) < kKeepUnbreakablePair ? -4 : 0;
}

bool LineArea::hasNoWeakerBreakBefore(int32_t keep, const AreaCursor& cursor) const
{
    if (keep == kKeepAuto)
        return true;
    if (keep >= kKeepUnbreakablePair)
        return false;
    FContext* context = getFContext();
    DRSettings* settings = getSettings();
    AreaCursor c(cursor);
    for (c.previous(); !c.isAreaCursorDone(); c.previous()) {
        if (c.getPosition() == Position::BeforeEdge) {
            if (getKeepStrength(c, context) < keep)
                return false;
            continue;
        }
        if (c.getPosition() != Position::TextContent)
            continue;
        const TextArea* text = kvCast<TextArea>(c.getArea());
        if (!text || text->isUnbreakable() || keepTogetherWithinLine(text) >= keep)
            continue;
        const UnicodeString t = text->getText();
        if (t.length() < 2 || !settings)
            continue;
        const KvScript script = text->getScript();
        const UnicodeString prepared = script.isCJK() ? prepareJapaneseBreakText(t, text->getLineBreak() != KN_strict)
                                                      : holdsQuotationMarks(t) ? mapQuotationMarks(t, searchLanguage(text)) : t;
        icu::BreakIterator* iterator = settings->getBreakIterator(script);
        if (!iterator)
            continue;
        IteratorText guard{iterator};
        iterator->setText(prepared.length() == t.length() ? prepared : t);
        iterator->first();
        for (int32_t b = iterator->next(); b != icu::BreakIterator::DONE && b < t.length(); b = iterator->next()) {
            const UChar32 before = t.char32At(t.moveIndex32(b, -1));
            const UChar32 after = t.char32At(b);
            if (context) {
                const int32_t user = checkUserBreakCharacters(before, after, *context);
                if (user == kNoBreak)
                    continue;
                if (user == kBreakAllowed)
                    return false;
            }
            if (lineBreakClass(after) == U_LB_WORD_JOINER && lineBreakClass(before) != U_LB_ZWSPACE)
                continue;
            if (before == 0x200D || before == 0x2060 || after == 0x200D || after == 0x2060)
                continue;
            return false;
        }
    }
    return true;
}

} // namespace DroEngine

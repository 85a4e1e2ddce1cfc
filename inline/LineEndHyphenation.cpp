// Hyphenation of the word at a line end through the hyphenator, the limits every hyphen at a
// line end obeys (hyphenation-ladder-count, hyphenation-keep), and the Thai cell count.
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "settings/DRHyphenation.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

using Position = AreaCursor::Position;

constexpr float kTolerance = 0.001f;
constexpr DRSpace::SSType kLetterSpacing = 3;

// An unset length is NaN and would spread through every sum it enters, so it counts as 0 here.
float orZero(KvLength v)
{
    return v.isNaN() ? 0.0f : float(v);
}

bool isBreakSpace(UChar c)
{
    return c == 0x20 || c == 0x200B;
}

KvValue lineProperty(const Area* line, KvNameEnum name)
{
    return line->getPropertyOrTrait(FPName(name));
}

// The ladder count of the line; 0 for no-limit.
int32_t ladderCountOf(const Area* line)
{
    const KvValue v = lineProperty(line, KN_hyphenation_ladder_count);
    return v.isNumeric() ? int32_t(v.getRealValue()) : 0;
}

// Places a cursor behind the line's last edge and steps back once to the last content. Content
// other than text is passed on as null. The const_cast is needed because the cursor takes a
// mutable area.
bool endsHyphenated(const Area* line)
{
    AreaCursor end;
    end.initInline(const_cast<Area*>(line), Position::AfterEdge);
    end.previousContent();
    return textEndsWithHyphen(end.getPosition() == Position::TextContent ? kvCast<TextArea>(end.getArea()) : nullptr);
}

float spaceOrZero(const DRSpace& space)
{
    return space.isSuppressed() ? 0.0f : orZero(space.getLength());
}

// Adds a letter space to every member of c that is set.
void addEach(DRLengthRange& c, const DRLengthRange& s, int32_t times)
{
    // An unset (NaN) member stays unset, and an unset spacing leaves its member as it was, so NaN
    // never enters a set value.
    auto add = [times](KvLength v, KvLength w) { return v.isNaN() || w.isNaN() ? v : KvLength(float(v) + float(w) * float(times)); };
    c = DRLengthRange(add(c.getMinimum(), s.getMinimum()), add(c.getOptimum(), s.getOptimum()),
                      add(c.getMaximum(), s.getMaximum()), add(c.getLength(), s.getLength()));
}

} // namespace

// Counts the characters that take a cell of their own. The range is clamped to the text, and an
// empty or reversed range gives 0. Marks such as U+0E34 sit on the preceding consonant and add
// nothing: U+0E01 U+0E34 U+0E19 gives 2 cells.
int32_t countThaiCells(const UnicodeString& text, int32_t start, int32_t end)
{
    start = std::max(start, 0);
    end = std::min(end, text.length());
    int32_t cells = 0;
    for (int32_t i = start; i < end;) {
        const UChar32 c = text.char32At(i);
        // A surrogate pair advances by two units, so it is counted once.
        i += U16_LENGTH(c);
        if (c < 0x0E00 || c > 0x0E7F)
            ++cells;
        else if ((c >= 0x0E01 && c <= 0x0E33 && c != 0x0E2F && c != 0x0E31) || (c >= 0x0E3F && c <= 0x0E46) ||
                 (c >= 0x0E4F && c <= 0x0E5B))
            ++cells;
    }
    return cells;
}

// Walks back from the line before this one and stops at the first line without a final hyphen or
// at an area that is no line. The line itself is not counted; null gives 0.
int32_t countPrecedingHyphenatedLines(const Area* line)
{
    int32_t count = 0;
    for (const Area* a = line ? line->getPreviousContinued() : nullptr; a && a->isLineArea(); a = a->getPreviousContinued()) {
        if (!endsHyphenated(a))
            break;
        ++count;
    }
    return count;
}

// Returns -1 if one more hyphen would exceed the ladder, otherwise the number of hyphenated lines
// directly before. A negative ladder means "read it from the line", and 0 means no limit. With
// ladder 2, one preceding hyphen returns 1, but two return -1 because 2 + 1 > 2.
int32_t checkHyphenationLadder(const Area* line, int32_t ladder)
{
    const int32_t m = countPrecedingHyphenatedLines(line);
    if (m < 1)
        return m;
    if (ladder < 0)
        ladder = ladderCountOf(line);
    if (ladder <= 0)
        return m;
    return m + 1 > ladder ? -1 : m;
}

// True if a hyphen here would end the last line of a column, or with mode page the last line of
// the page's last column. The next line does not exist yet, so it is assumed to be as high as this
// one.
bool violatesHyphenationKeep(const Area* line)
{
    if (!line)
        return false;
    const KvValue keep = lineProperty(line, KN_hyphenation_keep);
    const KvNameEnum mode = keep.isName() ? static_cast<KvNameEnum>(keep.getNameValue().getCode()) : KN_auto;
    if (mode == KN_auto || (mode == KN_page && !line->isLastPageColumn()) || (mode != KN_page && mode != KN_column))
        return false;
    const FlowReferenceArea* flow = kvCast<FlowReferenceArea>(line->getContainingReferenceArea());
    const NormalArea* normal = kvCast<NormalArea>(line);
    if (!flow || !normal)
        return false;
    const float limit = orZero(flow->getAmountLimit(const_cast<Area*>(line)));
    const DRSpace after = line->getSpace(DRSide::AFTER);
    const DRSpace before = line->getSpace(DRSide::BEFORE);
    const float height = orZero(line->storedBPDimRange().getLength());
    // Lower edge of this line. A conditional or suppressed space after it takes no room in this
    // sum.
    const float end = orZero(normal->getOffset().getLength()) + height +
                      (after.isConditional() || after.isSuppressed() ? 0.0f : orZero(after.getLength()));
    // The line itself does not fit, so it cannot be the last one in this column.
    if (end > limit + kTolerance)
        return false;
    // With limit 100, end 90, height 12 and no spaces, next is 102: no further line fits and the
    // hyphen would stand at the column end.
    const float next = end + spaceOrZero(before) + height + spaceOrZero(after);
    if (next <= limit || line->isUnbreakable())
        return false;
    KeepStrengths strength = parseKeepValue(lineProperty(line, KN_keep_together));
    // In the last column a column break is also a page break, so the stronger page keep applies to
    // it.
    if (strength.withinColumn < strength.withinPage && line->isLastPageColumn())
        strength.withinColumn = strength.withinPage;
    if (strength.withinColumn == kKeepAlways)
        return false;
    // Counts this line and the lines before it. With fewer than orphans lines (2 if not numeric)
    // the keep is not enforced.
    int32_t lines = 0;
    for (const Area* a = line; a && a->isLineArea(); a = a->getPreviousContinued())
        ++lines;
    const KvValue orphans = lineProperty(line, KN_orphans);
    return lines >= (orphans.isNumeric() ? int32_t(orphans.getRealValue()) : 2);
}

// Combines both limits for a line. The ladder test matches checkHyphenationLadder: ladder <= m is
// the same as m + 1 > ladder.
bool isHyphenationForbiddenAtLineEnd(const Area* line)
{
    if (violatesHyphenationKeep(line))
        return true;
    const int32_t m = countPrecedingHyphenatedLines(line);
    const int32_t ladder = ladderCountOf(line);
    return m > 0 && ladder > 0 && ladder <= m;
}

// Splits the word at start so that its first part plus hyphen fits into width; lastFit is the
// line's range without that word. On success first and rest receive the text before and after the
// break and range the resulting line range. The early exits leave these outputs untouched, while a
// failed search clears first and rest.
bool LineArea::hyphenateAtLineEnd(TextArea* text, float width, const DRLengthRange& lastFit, int32_t start,
                                  int32_t end, UnicodeString& first, UnicodeString& rest, DRLengthRange& range,
                                  const HyphenationParameters& parameters)
{
    if (!text)
        return false;
    DroCommon::DRLang language = text->getLang();
    if (language.isEmpty())
        language = DroCommon::DRLang(KvLang("en"));
    DRSettings* settings = getSettings();
    DRHyphenation* hyphenator = settings ? settings->getHyphenator() : nullptr;
    if (!hyphenator || !hyphenator->hasDictionary(language))
        return false;
    FContext* context = getFContext();
    DRHyphenation::Dictionary dictionary = hyphenator->openDictionary(language, getFormatter());
    if (!dictionary || checkHyphenationLadder(this, parameters.ladderCount) < 0)
        return false;

    UnicodeString t = text->getText();
    end = std::min(end, t.length());
    int32_t s = std::max(start, 0);
    while (s < end && isBreakSpace(t[s]))
        ++s;
    if (s >= end)
        return false;

    // w0 is the range the split parts are added to; startTest only decides whether there is room
    // to try at all.
    DRLengthRange w0 = lastFit;
    DRLengthRange startTest = lastFit;
    int32_t prepended = 0;
    int32_t appended = 0;
    if (s == 0 && end >= 1 && text->hasLetterSpacing()) {
        // A letter-spaced word is one text area a character: gather it from the neighbours.
        Area* after = text->getNextSiblingArea();
        for (TextArea* n = kvCast<TextArea>(after); n && n->getScript() == text->getScript(); n = kvCast<TextArea>(after)) {
            const UnicodeString c = n->getText();
            if (c.countChar32() != 1 || !hyphenator->isWordCharacter(dictionary, c.char32At(0)))
                break;
            t.append(c);
            appended += c.length();
            after = n->getNextSiblingArea();
        }
        Area* before = text->getPreviousSiblingArea();
        for (TextArea* p = kvCast<TextArea>(before); p && p->getScript() == text->getScript(); p = kvCast<TextArea>(before)) {
            const UnicodeString c = p->getText();
            if (c.countChar32() != 1 || !hyphenator->isWordCharacter(dictionary, c.char32At(0)))
                break;
            t.insert(0, c);
            prepended += c.length();
            // The gathered character is measured again as part of the word, so its width must
            // leave the base or it would count twice.
            w0 = w0 - p->storedIPDimRange();
            before = p->getPreviousSiblingArea();
        }
        end = t.length();
        startTest = w0;
        if (const TextArea* stop = kvCast<TextArea>(before); stop && stop->getText() == UnicodeString(u' '))
            startTest = w0 - stop->storedIPDimRange();
    }

    // Forced mode skips the room test and records every split whatever its width, so the last and
    // shortest one remains.
    const bool force = width < 1.0f && context && context->isReformatting();
    if (!force && float(startTest.getLengthByDeviation(0.5f)) >= width)
        return false;

    const int32_t from = s;
    while (s < end && !hyphenator->isWordCharacter(dictionary, t.char32At(s)))
        s += U16_LENGTH(t.char32At(s));
    while (end > s && !hyphenator->isWordCharacter(dictionary, t.char32At(end - 1)))
        --end;
    if (s >= end)
        return false;
    // Skipped spaces and leading non-word characters stay on the line ahead of the word, so their
    // width joins the base.
    if (s != from || from != start)
        w0 = w0 + text->calcTextWidthRange(std::max(start, 0), s - std::max(start, 0), nullptr);
    const UnicodeString word(t, s, end - s);
    const int32_t n = word.length();
    // k is the longest first part allowed. A word of 10 with pushCount 3 starts at 7; a word that
    // is too short gets 0 and skips the loop.
    int32_t k = n < parameters.minimumWordLength ? 0 : n - parameters.pushCount;

    const UnicodeString hyphen = getHyphenationCharacterText(text);
    bool recorded = false;
    UnicodeString recordedFirst;
    UnicodeString recordedRest;
    DRLengthRange recordedRange;
    // Every round lowers k by at least one.
    while (k >= parameters.remainCount && k > 0) {
        UnicodeString a;
        UnicodeString b;
        // Leaves the loop instead of returning, so a split recorded earlier is still considered
        // below.
        if (!hyphenator->hyphenateWordEx(dictionary, word, k, parameters.pushCount, parameters.remainCount, &a, &b, nullptr))
            break;
        // Taken before the gathered characters are cut off, because k counts positions in the
        // whole word.
        const int32_t aLength = a.length();
        DRLengthRange c = w0 + text->getStringWidth(a + hyphen);
        c.normalize();
        if (a.countChar32() > 1)
            for (const DRSpace& space : {text->getSpace(DRSide::START), text->getSpace(DRSide::END)})
                if (space.getSpaceType() == kLetterSpacing)
                    addEach(c, space.getLengthRange(), a.countChar32());
        // Gathered characters still belong to the neighbouring areas, so they are removed from the
        // returned texts after the width was measured with them.
        if (prepended > 0)
            a.remove(0, std::min(prepended, std::max(0, a.length() - 1)));
        if (appended > 0)
            b.truncate(std::max(0, b.length() - appended));
        const UnicodeString candidateFirst = UnicodeString(t, 0, s) + a + hyphen;
        const UnicodeString candidateRest = b + UnicodeString(t, s + n);
        if (width >= float(c.getOptimum())) {
            // The recorded split is longer and fits only below its optimum. It wins if the current
            // split deviates more from width; the minus sign makes the opposite deviations
            // comparable.
            if (recorded && c.getDeviation(KvLength(width)) > -recordedRange.getDeviation(KvLength(width))) {
                first = recordedFirst;
                rest = recordedRest;
                range = recordedRange;
            } else {
                first = candidateFirst;
                rest = candidateRest;
                range = c;
            }
            return true;
        }
        if (width >= float(c.getMinimum()) || force) {
            recorded = true;
            recordedFirst = candidateFirst;
            recordedRest = candidateRest;
            recordedRange = c;
        }
        // The next round looks for a shorter first part: a part of 4 found with k at 7 continues
        // at 3. If the part is longer than k, k itself is lowered, as otherwise the loop might not
        // end.
        k = aLength > k ? k - 1 : aLength - 1;
    }
    // No split fits at its optimum. The recorded one is used only if ending the line before the
    // word would deviate more, or in forced mode.
    if (recorded && (lastFit.getDeviation(KvLength(width)) > -recordedRange.getDeviation(KvLength(width)) || force)) {
        first = recordedFirst;
        rest = recordedRest;
        range = recordedRange;
        return true;
    }
    first.remove();
    rest.remove();
    return false;
}

} // namespace DroEngine

// Splitting a text area at a line break, the hyphen a break adds, and the mark of a line that
// continues on the next one.
#include <unicode/uchar.h>

#include <algorithm>
#include <limits>

#include "AreaRoot.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "font/DRFont.h"
#include "font/DRFontManager.h"
#include "fotree/FObject.h"
#include "fotree/TextFO.h"
#include "settings/DRSettings.h"
#include "text/DRTextSplitter.h"

namespace DroEngine {

namespace {

constexpr UChar kSoftHyphen = 0x00AD;
constexpr UChar kHyphen = 0x2010;

// The font can show c (spaces count as shown).
bool fontShows(const TextArea* area, UChar c)
{
    const DroFont::DRFont* font = area->getFont(false);
    return font && !font->getAvailableString(UnicodeString(c), false, true).isEmpty();
}

// Refreshes the width range alone; the justification spaces stay as they were.
void remeasure(TextArea* area)
{
    area->setIPDimRange(area->calcTextWidthRange(0, -1, nullptr));
}

void setActualText(TextArea* area, const UnicodeString& text)
{
    // A plain attribute: the actual text is no property, so a trait of that name would be dropped.
    area->setAttribute(KvName(KN_actual_text), KvValue(text));
    area->setTextFlag(TextArea::kTextActualText, true);
}

// What may stand in only one of the two texts at a break: white space, soft hyphens and hyphens.
bool isSkippable(UChar c)
{
    return u_isUWhiteSpace(c) || c == kSoftHyphen || c == kHyphen || c == u'-';
}

// Where the second part starts in the source text of the FO: the first text is matched
// against the source from the area's offset, passing over what breaking added or dropped.
template <class Hyphen>
int32_t matchSourceOffset(const UnicodeString& source, int32_t from, const UnicodeString& first,
                          const UnicodeString& second, Hyphen&& hyphen, int32_t fallback)
{
    int32_t i = std::max(from, 0);
    int32_t j = 0;
    const int32_t n = source.length();
    // Mostly the first text stands in the source as it is: the walk below would match it unit
    // by unit to the same end.
    if (i <= n && first.length() <= n - i && source.compare(i, first.length(), first) == 0) {
        i += first.length();
        // White space dropped at the break is passed, but not a space the second part itself
        // begins with. For "one two" split into "one" and "two", i goes from 3 to 4.
        while (i < n && u_isUWhiteSpace(source[i]) && (second.isEmpty() || source[i] != second[0]))
            ++i;
        return i;
    }
    // Moves i and j only when it succeeds, and returning false leaves both in place, so the next
    // rule starts from the same spot.
    auto passOver = [&](auto skip) {
        // Passes skippable characters of the source, then of the first text, until one matches.
        int32_t k = i;
        while (k < n && skip(source[k]) && (j >= first.length() || source[k] != first[j]))
            ++k;
        if (k < n && j < first.length() && source[k] == first[j]) {
            i = k + 1;
            ++j;
            return true;
        }
        int32_t m = j;
        while (m < first.length() && skip(first[m]) && (i >= n || first[m] != source[i]))
            ++m;
        if (m < first.length() && i < n && first[m] == source[i]) {
            j = m + 1;
            ++i;
            return true;
        }
        // The rest of the first text is all skippable, such as an added hyphen. With source
        // "example" and first "exam-", j moves past the '-' while i stays at 4, where the second
        // part starts.
        if (m >= first.length() && m > j) {
            j = m;
            return true;
        }
        return false;
    };
    while (i < n) {
        if (j >= first.length()) {
            while (i < n && u_isUWhiteSpace(source[i]) && (second.isEmpty() || source[i] != second[0]))
                ++i;
            return i;
        }
        if (source[i] == first[j]) {
            ++i;
            ++j;
            continue;
        }
        if (passOver(isSkippable))
            continue;
        // Before anything has matched, letters may be passed too, to find where the first text
        // begins.
        if (j == 0 && passOver([](UChar c) { return u_isalpha(c) != 0; }))
            continue;
        // What is left is a hyphenation character that isSkippable does not know. The fallback
        // counts it as one unit the source lacks, hence one less: a start of 10 and a first text
        // of 5 units give 14, not 15.
        if (first.tempSubString(j) == hyphen())
            return fallback - 1;
        // Neither text could be skipped to a match, so the two units are taken as one replacing
        // the other.
        ++i;
        ++j;
    }
    return j >= first.length() ? i : fallback;
}

} // namespace

UnicodeString getHyphenationCharacterText(const Area* area)
{
    return Area::getHyphenationCharacter(area);
}

// Splits area into first and second and returns the new part, or null when there is no area or the
// split gives no text area. kind chooses how the texts are cut and which flags record it. Both
// parts are then measured again and the new one gets its place in the source text.
KvPtr<TextArea> splitAtHyphenationPoint(TextArea* area, const UnicodeString& first, const UnicodeString& second,
                                        int32_t kind)
{
    if (!area)
        return KvPtr<TextArea>();
    // Kept because area's text is overwritten below, while both parts are still compared with the
    // whole.
    const UnicodeString whole = area->getText();
    KvPtr<Area> split = area->splitArea(nullptr);
    KvPtr<TextArea> next(kvCast<TextArea>(split.get()));
    if (!next)
        return next;
    // The joiner flags at the seam belonged to the undivided text, so they are cleared on both
    // sides.
    next->setTextFlag(TextArea::kTextJoinerBefore | TextArea::kTextNonJoinerBefore, false);
    area->setTextFlag(TextArea::kTextJoinerAfter | TextArea::kTextNonJoinerAfter | TextArea::kTextEndReplaced, false);
    // The hyphenation character, read where a part needs it: most breaks add none.
    UnicodeString hyphenText;
    bool hyphenRead = false;
    auto hyphen = [&]() -> const UnicodeString& {
        if (!hyphenRead) {
            hyphenText = getHyphenationCharacterText(area);
            hyphenRead = true;
        }
        return hyphenText;
    };
    // Counted from the end, so units between first and second fall out: with 12 units and a second
    // part of 5, the tail starts at 7.
    const int32_t tail = std::max(0, whole.length() - second.length());
    switch (kind) {
    case 2: {
        // The new part is cut before area is shortened, since it reads its text from area; the
        // other cases keep this order too.
        next->truncateTextFrom(*area, tail, second.length());
        area->truncateText(0, first.length());
        // Looks at the unit just before the second part and sets the flag only if the font can
        // show it.
        const int32_t p = whole.lastIndexOf(second);
        if (p >= 1 && fontShows(area, whole[p - 1]))
            area->setTextFlag(TextArea::kTextSuppressedAtLineBreak, true);
        break;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
        int32_t p = whole.lastIndexOf(second);
        // p is used only when second really ends the text and something stands before it.
        if (p >= 1 && p == whole.length() - second.length()) {
            next->truncateTextFrom(*area, p, second.length());
        } else {
            // The second part is no clean tail of the text: soft hyphens in its leading word
            // were taken out.
            UnicodeString cleaned;
            int32_t k = 0;
            for (; k < second.length() && (second[k] == kSoftHyphen || u_isalpha(second[k])); ++k)
                if (second[k] != kSoftHyphen)
                    cleaned += second[k];
            cleaned += second.tempSubString(k);
            // For a second part "am", soft hyphen, "ple x", cleaned is "ample x". If the whole
            // ends with that, p is where it starts; otherwise -1 sends the actual texts through
            // the prefix search below.
            p = whole.endsWith(cleaned) ? whole.length() - cleaned.length() : -1;
            next->setText(second);
        }
        area->setText(first);
        area->setTextFlag(TextArea::kTextHyphenated, true);
        if (p < 0) {
            // The first part without the hyphen added to it; max keeps the length from going
            // negative.
            UnicodeString prefix(first, 0, std::max(0, first.length() - hyphen().length()));
            if (!whole.startsWith(prefix)) {
                int32_t good = 0;
                // Steps by code point so that no surrogate pair is cut, and keeps the longest
                // proper prefix of first that the whole also starts with.
                for (int32_t q = first.moveIndex32(0, 1); q < first.length(); q = first.moveIndex32(q, 1)) {
                    if (!whole.startsWith(UnicodeString(first, 0, q)))
                        break;
                    good = q;
                }
                if (good > 0)
                    prefix = UnicodeString(first, 0, good);
                setActualText(area, prefix);
            }
            setActualText(next.get(), UnicodeString(whole, std::min(prefix.length(), whole.length())));
        } else {
            // The first part's actual text is the source up to the second part, without the added
            // hyphen and, unless they are preserved, without soft hyphens.
            UnicodeString source(whole, 0, p);
            if (!area->hasTextFlag(TextArea::kTextPreserveSoftHyphen) &&
                area->getSoftHyphenTreatment(true) != KN_preserve)
                source.findAndReplace(UnicodeString(kSoftHyphen), UnicodeString());
            if (!area->hasTextFlag(TextArea::kTextActualText) || area->getActualText() != source)
                setActualText(area, source);
        }
        break;
    }
    case 7:
        // first may end in units the whole does not have, so area gets it by setText instead of
        // being cut; the flag records the replaced end, which replaceLastCharByHyphen looks at.
        next->truncateTextFrom(*area, tail, second.length());
        area->setText(first);
        area->setTextFlag(TextArea::kTextEndReplaced, true);
        break;
    default:
        next->truncateTextFrom(*area, first.length(), second.length());
        area->truncateText(0, first.length());
        break;
    }
    remeasure(area);
    remeasure(next.get());
    next->setOffset(DRLengthRange(KvLength(0.0f)));
    next->setBaselineAfter(area->getBaselineAfter());
    // Assumes first stands unchanged in the source. An area made from a TextFO gets a matched
    // offset instead, with this one as the fallback.
    const int32_t offset = area->getStartPosition() + first.length();
    next->setStartPosition(offset);
    if (const TextFO* source = kvCast<TextFO>(area->getGeneratedBy()))
        next->setStartPosition(
            matchSourceOffset(source->text(), area->getStartPosition(), first, second, hyphen, offset));
    return next;
}

// Acts only on a text ending in a soft hyphen, and measures the area again since the replacement
// may differ in width and length.
void replaceLastCharByHyphen(TextArea* area)
{
    if (!area)
        return;
    // Preserved soft hyphens stay, except where the split itself replaced the end of the text.
    if (area->hasTextFlag(TextArea::kTextPreserveSoftHyphen) && !area->hasTextFlag(TextArea::kTextEndReplaced))
        return;
    UnicodeString text = area->getText();
    if (text.isEmpty() || text[text.length() - 1] != kSoftHyphen)
        return;
    text.truncate(text.length() - 1);
    text += getHyphenationCharacterText(area);
    area->setText(text);
    // The area now ends with a hyphenation character the source does not have.
    area->setTextFlag(TextArea::kTextHyphenated, true);
    remeasure(area);
}

// Fills in mark from the continued-mark properties of the line's object, falling back to that
// object's ordinary font, then places it beyond the line's end edge. A missing argument, an empty
// text or a line without a generating object leaves mark unchanged.
void makeContinuedMarkArea(TextArea* mark, LineArea* line, const UnicodeString& text)
{
    if (!mark || !line || text.isEmpty())
        return;
    FObject* fo = line->getGeneratedBy();
    if (!fo)
        return;
    mark->setFlag2(Area::kFlag2ContinuedMark, true);
    auto property = [fo](KvNameEnum name) { return fo->getPropertyValue(FPName(name)); };
    UnicodeString family = property(KN_line_continued_mark_font_family).getStringValue();
    if (family.isEmpty())
        family = property(KN_font_family).getStringValue();
    KvLength size = property(KN_line_continued_mark_font_size).getLengthValue();
    // NaN fails every comparison, so it needs a test of its own beside the one for zero and
    // negative sizes.
    if (size.isNaN() || size <= 0.0f)
        size = fo->getFontSize();
    KvName style = property(KN_line_continued_mark_font_style).getNameValue();
    if (style.isNull())
        style = property(KN_font_style).getNameValue();
    int32_t weight = property(KN_line_continued_mark_font_weight).getIntegerValue();
    if (weight <= 0)
        weight = property(KN_font_weight).getIntegerValue();

    // The script of the first run that is not common text.
    KvScript script;
    DroCommon::DRLang language;
    UChar32 ch = 0xFFFF;
    const Area* before = mark->getPreviousSiblingArea();
    DroText::DRTextSplitter splitter;
    splitter.setString(text);
    splitter.setScriptLang(KvScript(), DroCommon::DRLang(), before ? before->getLang() : fo->getLanguage());
    while (splitter.splitText()) {
        const UnicodeString run = splitter.getSplitString();
        if (run.isEmpty())
            break;
        // Common characters such as punctuation say nothing about the font needed. If all runs are
        // common, script and language stay at their defaults and ch stays 0xFFFF.
        if (splitter.getScript().getCode() != KvScript::kCommon) {
            script = splitter.getScript();
            language = splitter.getLang();
            ch = run.char32At(0);
            break;
        }
    }
    DroFont::DRFont* font = nullptr;
    if (DRSettings* settings = fo->getSettings(); settings && settings->getFontManager())
        font = settings->getFontManager()->selectFontEx(family, line->getWritingMode().getCode(), script, language,
                                                        ch, DroFont::kSelectNormal, weight, style);
    // The object's own font steps in when there is no font manager or it finds nothing.
    if (!font)
        font = fo->getFont(script.getCode(), language, false, ch, 0);
    mark->setScript(script);
    mark->setTextFont(text, font, size);
    mark->setWritingMode(line->getWritingMode());

    const KvColor color = property(KN_line_continued_mark_color).getColorValue();
    mark->setColorTrait(color.isValid() ? color : line->getColor());
    const KvColor background = property(KN_line_continued_mark_background_color).getColorValue();
    if (background.isValid() && !background.isTransparent())
        mark->setTrait(FPName(KN_background_color), KvValue(background));

    // Script and font must be set by now, because measuring uses both; the width read for the
    // position below depends on it.
    mark->setTextWidthRange();
    const float altitude = font ? font->getAltitude(size) : 0.0f;
    const float depth = font ? font->getDepth(size) : 0.0f;
    mark->setBPDimRange(DRLengthRange(KvLength(altitude + depth)));
    mark->setBaselineAfter(KvLength(depth));

    const Area* block = line->getParentArea();
    KvLength gap = property(KN_line_continued_mark_offset).getLengthValue();
    if (gap.isNaN())
        gap = KvLength(0.0f);
    const float width = mark->getIPDimRange().getLength();
    const float padding = block ? float(block->getPadding(DRSide::END)) : 0.0f;
    const float border = block ? float(block->getBorderWidth(DRSide::END)) : 0.0f;
    // A negative distance from the end edge puts the mark outside the block's padding and border:
    // padding 3, border 1, gap 2 and width 10 give -16.
    mark->setPosition(DRSide::END, KvLength(-(padding + border + gap + width)));
    // NaN leaves the start side open, so the end distance alone places the mark.
    mark->setPosition(DRSide::START, KvLength(std::numeric_limits<float>::quiet_NaN()));
    // Vertical text centres the mark across the line: a line of 20 and a mark of 12 give an offset
    // of 4.
    if (mark->isVerticalText())
        mark->setBaselineOffset(KvLength((line->getBPDimRange().getLength() - mark->getBPDimRange().getLength()) * 0.5f));
    else
        mark->setBaselineOffset(KvLength(0.0f));
}

} // namespace DroEngine

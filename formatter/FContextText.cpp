// Text into text areas: runs by script, language and break class, a font per run with
// fallback for missing glyphs, one continued chain of text areas per FO and call.
#include <cstdio>

#include "AreaRoot.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "common/KvAssert.h"
#include "common/KvChar.h"
#include "common/KvMessage.h"
#include "common/KvNameEnum.h"
#include "font/DRFont.h"
#include "font/DRFontManager.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "fotree/WhiteSpaceHandling.h"
#include "settings/DRSettings.h"
#include "text/DRText.h"
#include "text/DRTextSplitter.h"

namespace DroEngine {

namespace {

bool isCitationFO(const FObject* fo)
{
    switch (static_cast<KvNameEnum>(fo->getFOName().getCode())) {
    case KN_page_number:
    case KN_page_number_citation:
    case KN_page_number_citation_last:
    case KN_footnote_number:
    case KN_footnote_number_citation:
        return true;
    default:
        return false;
    }
}

bool isLineSeparator(UChar32 c)
{
    return KvChar::isLineEnd(c);
}

bool isSingleLineSeparator(const UnicodeString& text)
{
    return text.length() == 1 && isLineSeparator(text[0]);
}

// Text areas hold a forced line end as a single line feed.
bool isForcedLineEnd(const Area* area)
{
    const auto* text = kvCast<TextArea>(area);
    return text && text->getText() == UnicodeString(u'\n');
}

// How many characters open the run that the FO drops at a line start: after a forced line end
// as after any other line break, when its white-space handling drops spaces after line feeds.
int32_t suppressedAtLineStart(FObject* fo, const UnicodeString& run)
{
    if (!fo->getWhiteSpaceHandling().dropsLineStartSpace())
        return 0;
    int32_t n = 0;
    while (n < run.length() && !U16_IS_SURROGATE(run[n]) && fo->isSuppressedAtLineBreak(run[n]))
        ++n;
    return n;
}

bool isAlphabetic(UChar32 c)
{
    return u_isalpha(c) != 0;
}

bool isCombiningMark(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// The character a font must have for the run: spaces of fixed width stand for a space, and
// so do zero-width controls of scripts that shape with their neighbours.
// A preserved line feed or separator is a forced break, shown by no glyph.
bool isLineSeparatorChar(UChar32 c)
{
    return c != 0x0C && KvChar::isLineEnd(c);
}

UChar32 referenceCharacter(UChar32 c, KvScript script)
{
    // A tab is laid out as the space to the next tab stop.
    if (KvChar::isFixedWidthSpaceChar(c) || c == 0x09 || isLineSeparatorChar(c))
        return 0x20;
    if (KvChar::isZeroWidthControlCode(c) && !DroText::DRText::isIndependentScript(script))
        return 0x20;
    return c;
}

// Characters that need no glyph of their own when a run is cut at the first missing one.
bool needsNoGlyph(UChar32 c, bool preserveSoftHyphen)
{
    return KvChar::isFixedWidthSpaceChar(c) || c == 0x09 || isLineSeparatorChar(c) || KvChar::isZeroWidthControlCode(c) ||
           (c == 0xAD && !preserveSoftHyphen);
}

void setUpSplitter(DroText::DRTextSplitter& splitter, FObject* fo, Area* current, bool smallCaps,
                   const DroCommon::DRLang& language)
{
    const DRSettings* settings = fo->getSettings();
    const uint16_t trim = fo->getPunctuationTrim();
    const uint16_t ligature = fo->getLigatureMode();
    const uint16_t hanging = fo->getHangingPunctuation();
    const AreaRoot* root = current ? kvCast<AreaRoot>(current->getAreaRoot()) : nullptr;
    splitter.setLowerCaseSeparation(smallCaps);
    splitter.setHankakuPunctSeparation(root && root->hasEUSpaceInfo(language));
    splitter.setZenkakuPunctSeparation(true);
    splitter.setAlphabeticSeparation(trim == 3);
    splitter.setWordspaceSeparation((ligature & 2) != 0);
    splitter.setFixedWidthSpaceSeparation(settings && settings->getFixedWidthSpaceTreatment() != FWST_FALSE);
    splitter.setHaniSeparation(fo->getEastAsianVariant() != 0);
    splitter.setKanaSeparation((ligature & 4) != 0 || (fo->getJustifyTrim() & 0x20) != 0);
    splitter.setZenkakuMidDotSeparation((trim & 0x80) != 0);
    splitter.setHangingStartSeparation((hanging & 0x0A) != 0);
    splitter.setHangingLastSeparation((hanging & 0x34) != 0);
}

} // namespace

int32_t FContext::makeTextAreas(const UnicodeString& text, FObject* fo)
{
    if (!fo)
        fo = getCurrentFO();
    if (!fo || text.isEmpty() || !m_currentArea)
        return 0;
    const bool citation = isCitationFO(fo);
    if (!citation) {
        const Area* reference = getCurrentReferenceArea();
        if (!reference || !reference->isFlowReferenceArea())
            return 0;
    }
    if (!bidi.textSplitter)
        bidi.textSplitter = new DroText::DRTextSplitter;
    DroText::DRTextSplitter& splitter = *bidi.textSplitter;
    KvPtr<FObject> hold(fo);
    const DroCommon::DRLang language = fo->getLanguage();
    splitter.setString(text);
    splitter.setScriptLang(KvScript(fo->getPropertyValue(FPName(KN_script)).getNameValue()), DroCommon::DRLang(),
                           language);

    TextSpacing spacing;
    bool smallCaps = false;
    if (!citation) {
        spacing = fo->getTextSpacing(m_currentArea.get());
        if (fo->getPropertyValue(FPName(KN_font_variant)).getNameValue() != KN_normal) {
            const DroFont::DRFont* font = fo->getFont(KvScript::kDefault, DroCommon::DRLang(), false, 0xFFFF, 0);
            smallCaps = font && font->getSmallCapsScale() != 1.0f;
        }
        setUpSplitter(splitter, fo, m_currentArea.get(), smallCaps, language);
        // Word spacing sits on the spaces' own areas.
        if (spacing.wordSpacing.getSpaceType() != 0)
            splitter.setWordspaceSeparation(true);
    }
    const bool letterSpaced = spacing.letterSpacing.getSpaceType() != 0;
    const DroFont::DRFontManager* fonts = fo->getSettings() ? fo->getSettings()->getFontManager() : nullptr;
    const bool fallbackAllowed = fonts && fonts->isFontFallback();
    const KvLength fontSize = fo->getFontSize();

    int32_t made = 0;
    TextArea* previous = nullptr;
    while (splitter.splitText()) {
        UnicodeString run = splitter.getSplitString();
        const KvScript script = splitter.getScript();
        const DroCommon::DRLang runLanguage = splitter.getLang();
        if (previous && !previous->isFinished()) {
            if (m_currentArea == previous)
                endArea();
            const UnicodeString before = previous->getText();
            // A single letter before letters of its script stays in one word with them.
            const bool sameWord = before.countChar32() == 1 && isAlphabetic(before.char32At(0)) &&
                                  previous->getScript() == script && !run.isEmpty() && isAlphabetic(run.char32At(0));
            if (fo->isText() && !sameWord)
                breakCurrentLine(/*force=*/false, LineBreakMode::kNormal);
        }
        if (run.isEmpty())
            break;
        if (!m_currentArea)
            break;
        if (!citation && isForcedLineEnd(previous ? previous : m_lastTextArea.get())) {
            if (const int32_t n = suppressedAtLineStart(fo, run)) {
                // Dropped: what follows in the run comes back as a run of its own.
                if (n < run.length())
                    splitter.splitBack(n);
                continue;
            }
        }
        if (letterSpaced) {
            // One character (with its combining marks) per area: the letter spaces go between.
            int32_t cut = run.moveIndex32(0, 1);
            while (cut < run.length() && isCombiningMark(run.char32At(cut)))
                cut = run.moveIndex32(cut, 1);
            if (cut < run.length()) {
                splitter.splitBack(cut);
                run.truncate(cut);
            }
        }

        KvPtr<Area> created = fo->createArea(KvName(KN_TextArea), m_currentArea.get());
        TextArea* area = kvCast<TextArea>(created.get());
        DR_ASSERT(area, "a text area is made for every run");
        if (!area)
            break;
        if (previous) {
            previous->setNextContinued(area);
            area->setPreviousContinued(previous);
            area->setWritingMode(previous->getWritingMode());
            area->setNodeFlag(Area::kHidden, previous->hasNodeFlag(Area::kHidden));
        }
        area->setScript(script);

        if (citation)
            run = text;
        else if (isSingleLineSeparator(run))
            run = UnicodeString(u'\n');
        if (smallCaps) {
            if (u_islower(run.char32At(0)))
                run.toUpper(runLanguage.getLocale());
            else
                area->setTrait(FPName(KN_font_variant), KvValue(KvName(KN_normal)));
        }
        area->setStartPosition(splitter.getSplitPoint());
        area->setTextFlag(TextArea::kTextFallbackAllowed, fallbackAllowed);

        // The font for the run's first character; the run ends before the first later
        // character it lacks.
        const UChar32 first = run.char32At(0);
        DroFont::DRFont* font = fo->getFont(script.getCode(), runLanguage, false, referenceCharacter(first, script), 0);
        const bool preserveSoftHyphen = area->hasTextFlag(TextArea::kTextPreserveSoftHyphen);
        bool startsMissing = font && !font->hasGlyph(referenceCharacter(first, script));
        if (font && !startsMissing && !citation) {
            const UChar* units = run.getBuffer();
            const int32_t length = run.length();
            int32_t i = U16_LENGTH(first);
            while (i < length) {
                // Latin-1 the font has, read straight from its map.
                while (i < length && units[i] < 0x100 && font->hasGlyph(units[i]))
                    ++i;
                if (i >= length)
                    break;
                const int32_t at = i;
                UChar32 c;
                U16_NEXT(units, i, length, c);
                // The font's own map first: most characters have a glyph.
                if (!font->hasGlyph(c) && !needsNoGlyph(c, preserveSoftHyphen)) {
                    splitter.splitBack(at);
                    run.truncate(at);
                    break;
                }
            }
        }
        if (font && startsMissing && !citation) {
            // Missing glyphs: a fallback font when one has the character, else the chosen
            // font; every such character is reported, and the run ends after the last.
            DroFont::DRFont* primary = font;
            DroFont::DRFont* fallback = fallbackAllowed
                ? fo->getFont(script.getCode(), runLanguage, false, first, DroFont::kSelectFallback)
                : nullptr;
            const bool fallbackHasIt = fallback && fallback->hasGlyph(first);
            if (fallbackHasIt)
                font = fallback;
            int32_t end = 0;
            for (int32_t i = 0; i < run.length(); i = run.moveIndex32(i, 1)) {
                const UChar32 c = run.char32At(i);
                if (needsNoGlyph(c, preserveSoftHyphen) || primary->hasGlyph(c))
                    break;
                if (fallbackHasIt && !fallback->hasGlyph(c))
                    break;
                reportFontIssue(fo, fallbackHasIt ? fallback : primary, c, fallbackHasIt ? 1 : 0);
                end = run.moveIndex32(i, 1);
            }
            if (end > 0 && end < run.length()) {
                splitter.splitBack(end);
                run.truncate(end);
            }
        }
        if (splitter.isPrevZeroWidthJoiner())
            area->setTextFlag(TextArea::kTextJoinerBefore, true);
        if (splitter.isNextZeroWidthJoiner())
            area->setTextFlag(TextArea::kTextJoinerAfter, true);
        if (splitter.isPrevZeroWidthNonJoiner())
            area->setTextFlag(TextArea::kTextNonJoinerBefore, true);
        if (splitter.isNextZeroWidthNonJoiner())
            area->setTextFlag(TextArea::kTextNonJoinerAfter, true);
        area->setTextFont(run, font, fontSize);
        area->setTextWidthRange();

        const float altitude = font ? font->getAltitude(fontSize) : 0.0f;
        const float depth = font ? font->getDepth(fontSize) : 0.0f;
        area->setBPDimRange(DRLengthRange(KvLength(altitude + depth)));
        area->setBaselineAfter(KvLength(depth));
        area->applyLetterAndWordSpacing(spacing);
        computeTextAreaSpacing(area, kvCast<TextArea>(m_lastTextArea.get()), 0);
        beginArea(area);
        ++made;
        previous = area;
        if (citation)
            break;
    }
    if (m_currentArea && kvCast<TextArea>(m_currentArea.get()) && m_currentArea->getGeneratedBy() == fo)
        endArea();
    return made;
}

int32_t FContext::makeTextAreasForFO(FObject* fo, const UnicodeString& text)
{
    if (!fo)
        return 0;
    UnicodeString handled(text);
    fo->getWhiteSpaceHandling().apply(handled);
    if (handled.isEmpty())
        return 0;
    return makeTextAreas(handled, nullptr);
}

void FContext::reportFontIssue(FObject* fo, const DroFont::DRFont* font, UChar32 ch, int32_t kind)
{
    if (!fo || !font || (kind != 0 && kind != 1))
        return;
    Formatter* formatter = fo->getFormatter();
    DroFont::DRFontManager* fonts = fo->getSettings() ? fo->getSettings()->getFontManager() : nullptr;
    if (!formatter || !fonts)
        return;
    const int32_t level = kind == 0 ? fonts->getMissingGlyphReportLevel() : fonts->getFallbackGlyphReportLevel();
    if (level <= 0)
        return;
    if (!fonts->setMissingGlyph(font, ch) && !fonts->isReportEveryOccurrence())
        return;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
    const UnicodeString shown = u_iscntrl(ch) ? UnicodeString(u' ') : UnicodeString().append(ch);
    const UnicodeString pattern(kind == 0 ? u"Missing glyph {1} ({2}) in ''{0}''."
                                          : u"Fallbacked glyph {1} ({2}) to ''{0}''.");
    const KvMessage message(pattern, font->getFontName(), UnicodeString(code), shown);
    const int32_t errorCode = level == 1 ? (kind == 0 ? 23426 : 23427) : (kind == 0 ? 23042 : 23043);
    formatter->issueError(KvError(errorCode, message.toString(), UnicodeString(), fo->getSourceLineNumber(),
                                  fo->getSourceColumnNumber(), UnicodeString()),
                          false);
}

} // namespace DroEngine

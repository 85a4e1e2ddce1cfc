// Text areas: their text, font and measured width, and the refresh of citation texts.
#include "areatree/NormalAreas.h"

#include <cmath>
#include <string>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "Formatter.h"

#include "areatree/FOAccess.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvNameEnum.h"
#include "font/DRFont.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/FObject.h"
#include "fotree/NumberText.h"
#include "fotree/QVRObjects.h"
#include "settings/DRSettings.h"
#include "text/DRText.h"
#include "text/DRTextSplitter.h"

namespace DroEngine {

namespace {

constexpr DRSpace::SSType kWordSpace = 2;
constexpr DRSpace::SSType kLetterSpace = 3;

} // namespace

KvPtr<Area> TextArea::clone(bool deep) const
{
    KvPtr<Area> copy = InlineArea::clone(deep);
    if (TextArea* text = kvCast<TextArea>(copy.get())) {
        text->m_script = m_script;
        text->m_text = m_text;
        text->m_font = m_font;
        text->m_fontSize = m_fontSize;
        text->m_textFlags = m_textFlags;
        text->m_eastAsianVariant = m_eastAsianVariant;
        text->m_fontFeatureTag = m_fontFeatureTag;
        text->m_fontFeatureValue = m_fontFeatureValue;
        text->m_startPosition = m_startPosition;
        // A copy of a number is refreshed after pagination like the area it copies.
        if (FObject* fo = getGeneratedBy()) {
            switch (static_cast<KvNameEnum>(fo->getFOName().getCode())) {
            case KN_page_number:
            case KN_page_number_citation:
            case KN_footnote_number:
            case KN_footnote_number_citation:
                if (FContext* context = fo->getFContext(); context && !context->isReformatting())
                    context->addPendingArea(text);
                break;
            default:
                break;
            }
        }
    }
    return copy;
}

void TextArea::setUpFlagsFromFO()
{
    FObject* fo = getGeneratedBy();
    if (!fo)
        return;
    setTextFlag(kTextPreserveSoftHyphen,
                fo->getKeptPropertyValue(KN_soft_hyphen_treatment).getNameValue() == KN_preserve);
    const bool vertical = KvWritingMode(foWritingModeCode(fo) & 3u).isVerticalText();
    const KvValue orientation =
        fo->getKeptPropertyValue(vertical ? KN_glyph_orientation_vertical : KN_glyph_orientation_horizontal);
    bool given = false;
    if (vertical)
        given = !orientation.isNull() && !orientation.isName(KvName(KN_auto));
    else
        given = !orientation.isNull() && !orientation.isName() && orientation.getRealValue(KU_DEG) != 0.0;
    setTextFlag(kTextGlyphOrientation, given);
    // The paragraph direction: shaping takes it for text of no direction of its own.
    setTextFlag(kTextRightToLeft, fo->getPropertyValue(FPName(KN_direction)).getNameValue() == KN_rtl);
    // Pair kerning and the two ligature kinds travel with the area to its measurement.
    setFlag2(kFlag2KerningMark, (fo->getKerningMode() & 0x800) != 0);
    const uint16_t ligatures = fo->getLigatureMode();
    setFlag2(kFlag2LatinLigatures, (ligatures & 2) != 0);
    setFlag2(kFlag2KanaLigatures, (ligatures & 4) != 0);
    m_eastAsianVariant = fo->getEastAsianVariant();
    const FontFeature feature = fo->getFontFeature();
    m_fontFeatureTag = feature.tag;
    m_fontFeatureValue = feature.value;
}

int32_t TextArea::getGlyphOrientation() const
{
    auto rounded = [](const KvValue& value) {
        const double degrees = value.isNull() || value.isName() ? 0.0 : value.getRealValue(KU_DEG);
        return std::isfinite(degrees) && std::fabs(degrees) < 1e6 ? roundGlyphOrientation(static_cast<int32_t>(degrees)) : 0;
    };
    if (isLoaded())
        return rounded(getTrait(FPName(KN_glyph_orientation)));
    FObject* fo = getGeneratedBy();
    const bool possible =
        fo && hasTextFlag(kTextGlyphOrientation) && DroText::DRText::isGlyphOrientationPossible(m_script);
    if (!isVerticalText())
        return possible ? rounded(fo->getPropertyValue(FPName(KN_glyph_orientation_horizontal))) : 0;
    if (possible)
        return rounded(fo->getPropertyValue(FPName(KN_glyph_orientation_vertical)));
    return hasVerticalForm(0xFFFF) ? 0 : 90;
}

void TextArea::begin()
{
    // The text's own height and baseline come with it: the inline begin does not run.
    Area::begin();
    initTextDecoration(FPName(KN_text_decoration), nullptr, nullptr);
    if (LineArea* line = kvCast<LineArea>(getContainingLineArea())) {
        line->beginInlineArea(this);
        line->addInlineContentWidth(this);
    }
}

void TextArea::finish()
{
    LineArea* line = kvCast<LineArea>(getContainingLineArea());
    if (line)
        line->finishInlineArea(this);
    // A text in a line still open gets its glyphs when the line finishes.
    if (line && line->isFinished())
        finishText();
    Area::finish();
    setColorAttribute();
}

void TextArea::finishText()
{
    if (!m_text.isFinished())
        m_text.finishText();
    while (KvNode* child = getFirstChild())
        removeChild(child);
    if (!m_text.hasGlyphIDInfo())
        return;
    AreaTree* tree = getAreaTree();
    if (!tree)
        return;
    Area* previous = nullptr;
    for (const auto& record : m_text.getGlyphIDInfo()) {
        if (record.isEmpty())
            continue;
        KvPtr<Area> glyph = tree->createArea(KvName(KN_GlyphArea), nullptr);
        if (!glyph)
            continue;
        // A glyph has no extent of its own: its record says where it goes.
        glyph->setBPDimRange(DRLengthRange(KvLength::autoLength()));
        glyph->setIPDimRange(DRLengthRange(KvLength::autoLength()));
        glyph->setAttribute(KvName(KN_length), KvValue(static_cast<int32_t>(record.length)));
        glyph->setAttribute(KvName(KN_glyph), KvValue(UnicodeString(std::to_string(record.glyph).c_str(), -1, US_INV)));
        glyph->setAttribute(KvName(KN_advance), KvValue(record.advance));
        if (record.xOffset != 0)
            glyph->setAttribute(KvName(KN_x_offset), KvValue(record.xOffset));
        if (record.nominalAdvance != record.advance)
            glyph->setAttribute(KvName(KN_nominal_advance), KvValue(record.nominalAdvance));
        if (record.yOffset != 0)
            glyph->setAttribute(KvName(KN_y_offset), KvValue(record.yOffset));
        if (previous) {
            previous->setNextContinued(glyph.get());
            glyph->setPreviousContinued(previous);
        }
        appendChild(glyph.get());
        previous = glyph.get();
    }
}

UnicodeString TextArea::getText() const
{
    if (m_text.length() > 0)
        return m_text.getText();
    const KvValue* stored = findTraitAttribute(FPName(KN_text));
    return stored ? stored->getStringValue() : UnicodeString();
}

void TextArea::setText(const UnicodeString& text)
{
    m_text.setText(text);
}

void TextArea::setTextWithFlags(const UnicodeString& text, uint32_t flags)
{
    m_text.setText(text, flags);
}

void TextArea::setTextFont(const UnicodeString& text, DroFont::DRFont* font, KvLength size)
{
    uint32_t flags = m_text.getFlags();
    auto set = [&flags](uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); };
    using Glyphs = DroFont::DRStringWithGlyphInfo;
    set(Glyphs::kPreserveSoftHyphen, hasTextFlag(kTextPreserveSoftHyphen));
    set(Glyphs::kJoinerBefore, hasTextFlag(kTextJoinerBefore));
    set(Glyphs::kJoinerAfter, hasTextFlag(kTextJoinerAfter));
    set(Glyphs::kNonJoinerBefore, hasTextFlag(kTextNonJoinerBefore));
    set(Glyphs::kNonJoinerAfter, hasTextFlag(kTextNonJoinerAfter));
    set(Glyphs::kRightToLeft, hasTextFlag(kTextRightToLeft));
    m_text.setText(text, flags);
    m_font = font;
    m_fontSize = size;
}

DroFont::DRFont* TextArea::getFont(bool fromTraits) const
{
    return (m_font && !fromTraits) ? m_font : InlineArea::getFont(fromTraits);
}

void TextArea::applyLetterAndWordSpacing(const TextSpacing& spacing)
{
    // The spacing stands beside the text as its spaces, half on each side, so that line
    // layout can resolve it at line ends and condensing and justification can adjust it.
    // Letter-spaced text comes one character per area.
    if (spacing.letterSpacing.getSpaceType() == kLetterSpace) {
        setInlineSpace(DRSide::START, spacing.letterSpacing);
        setInlineSpace(DRSide::END, spacing.letterSpacing);
    }
    const UnicodeString& text = m_text.getText();
    const bool wordSpace = !text.isEmpty() && (text[0] == u' ' || text[0] == u'\u00A0');
    if (spacing.wordSpacing.getSpaceType() != kWordSpace || !wordSpace)
        return;
    setInlineSpace(DRSide::START, spacing.wordSpacing);
    setInlineSpace(DRSide::END, spacing.wordSpacing);
    // A given maximum replaces the stretch the space measured.
    if (!spacing.wordSpacing.isMaximumDefaulted()) {
        DRLengthRange range = storedIPDimRange();
        range.setMaximum(range.getOptimum());
        setIPDimRange(range);
    }
}

namespace {

// The citation's reference: its own ref-id trait (a suffixed copy), else its FO's.
KvName idTraitOf(const TextArea* area, FObject* fo, KvNameEnum property)
{
    KvName id = area->getTrait(FPName(property)).getNameValue();
    if (id.isNull())
        id = fo->getPropertyValue(FPName(property)).getNameValue();
    return id;
}

// The footnote's own number as the footnote was given it: while the context re-formats, the
// query answers the assigned number without counting again.
UnicodeString footnoteNumberText(TextArea* area, FContext* ctx, int32_t& number)
{
    const bool was = ctx->isReformatting();
    ctx->setReformatting(true);
    const UnicodeString text = area->getFormattedPageNumber(nullptr, &number, Area::PageNumberType::kFootnote, 0);
    ctx->setReformatting(was);
    return transformedText(area->getGeneratedBy(), text);
}

// The page part (counted from the first-page reference's page as 1 when there is one) and the
// column part the citation asks for.
UnicodeString citedNumberText(FObject* fo, const Area* cited, const Area* base)
{
    const bool physical = fo->getPropertyValue(FPName(KN_physical_page_number)).isTrue();
    const Area::PageNumberType kind = physical ? Area::PageNumberType::kAbsolutePage : Area::PageNumberType::kPage;
    const int32_t origin = base ? base->getUnformattedPageNumber(kind) : 0;
    const KvName show = fo->getPropertyValue(FPName(KN_number_type)).getNameValue();
    UnicodeString text;
    if (show != KN_column)
        text = transformedText(fo, cited->getFormattedPageNumber(nullptr, nullptr, kind, origin));
    if (show == KN_column || show == KN_page_and_column)
        text += transformedText(fo, cited->getFormattedPageNumber(nullptr, nullptr, Area::PageNumberType::kColumn, 0));
    return text;
}

// The folio prefix of the cited page in place of the placeholder's: the text areas before the
// number in the citation's inline area.
void setNumberPrefix(TextArea* number, const Area* cited, FObject* fo, FContext* ctx)
{
    const bool physical = fo->getPropertyValue(FPName(KN_physical_page_number)).isTrue();
    UnicodeString prefix;
    cited->getFormattedPageNumber(&prefix, nullptr,
                                  physical ? Area::PageNumberType::kAbsolutePage : Area::PageNumberType::kPage, 0);
    for (Area* before = number->getPreviousSiblingArea(); before;) {
        Area* previous = before->getPreviousSiblingArea();
        auto* text = kvCast<TextArea>(before);
        if (!text || text->getGeneratedBy() != fo)
            break;
        if (prefix.isEmpty() || previous) {
            ctx->removeArea(text);
        } else if (text->getText() != prefix) {
            text->setText(prefix);
            text->setTextWidthRange();
        }
        before = previous;
    }
}

bool isSecondPass(const FContext* ctx, const Area* area)
{
    const AreaTree* tree = area ? kvCast<AreaTree>(area->getOwnerDocument()) : nullptr;
    const Formatter* formatter = tree ? tree->getFormatter() : nullptr;
    return ctx && formatter && formatter->isSecondPass();
}

// The area stands in content that overflowed its page and waits there to move on: some area
// around it already counts a later page than the page that holds it. Once the document is
// complete nothing moves any more, and the page that holds it counts.
bool waitsForLaterPage(const FContext* ctx, const Area* area, const Area* page)
{
    const FObject* at = ctx->getCurrentFO();
    if (at && at->getFOName() == KN_root)
        return false;
    const int32_t number = page->getAbsPageNumber();
    for (const Area* a = area; a && a != page; a = a->getParentArea()) {
        if (a->getAbsPageNumber() > number)
            return true;
    }
    return false;
}

// The page a citation of the last area of id shows: none while that area may still move on
// (its FO is not done, outside the second pass); a strategy other than all steps back over
// blank pages (non-blank) or pages without normal content (normal).
const Area* lastCitedPage(const TextArea* area, FObject* fo, FContext* ctx, KvName id)
{
    const Area* cited = id.isNull() ? nullptr : ctx->getLastIdMap()->getNamedItemFast(id).getObject<Area>();
    if (!cited)
        return nullptr;
    if (kvCast<AreaRoot>(cited)) {
        const FObject* at = ctx->getCurrentFO();
        if (at && at->getFOName() == KN_root)
            cited = cited->getLastChildArea();
        if (!cited)
            return nullptr;
    }
    if (!isSecondPass(ctx, area)) {
        const FObject* citedFO = cited->getGeneratedBy();
        if (!citedFO || citedFO->hasNodeFlag(FOFlag::beingFormatted) || !citedFO->hasNodeFlag(FOFlag::formatted))
            return nullptr;
    }
    const Area* page = cited->getContainingPage();
    if (!page || (!isSecondPass(ctx, area) && waitsForLaterPage(ctx, cited, page)))
        return nullptr;
    const KvName strategy = fo->getPropertyValue(FPName(KN_page_citation_strategy)).getNameValue();
    if (strategy != KN_normal && strategy != KN_non_blank)
        return page;
    // The walk ends at the sequence's or document's first page.
    for (;;) {
        const auto* viewport = kvCast<PageViewportArea>(page);
        if (viewport && (strategy == KN_non_blank ? !viewport->isFlowEmpty() : viewport->hasNormalContent()))
            break;
        const Area* previous = page->getPreviousSiblingArea();
        if (!kvCast<PageViewportArea>(previous))
            break;
        page = previous;
    }
    return page;
}

// Makes the text areas of a citation's number again inside its inline area, for the cited
// page: the folio prefix and suffix of that page's sequence come with it. The walk is nested
// and re-formatting, so nothing made here waits or counts again. False when the area stands in
// no inline area of a line, for the caller to replace the text in place.
bool remakeNumberText(TextArea* area, const UnicodeString& text, const UnicodeString& prefix, Area* cited)
{
    FObject* fo = area->getGeneratedBy();
    FContext* ctx = fo ? fo->getFContext() : nullptr;
    Area* inline_ = area->getParentArea();
    Area* line = area->getContainingLineArea();
    if (!ctx || !inline_ || !line || !inline_->isInline() || inline_->getGeneratedBy() != fo)
        return false;
    KvPtr<Area> holdArea(area);
    KvPtr<Area> holdInline(inline_);
    FContextSaver saver;
    saver.saveAndReset(ctx, true);
    const bool wasReformatting = ctx->isReformatting();
    ctx->setCurrentArea(inline_);
    ctx->setCurrentLineArea(line);
    while (Area* child = inline_->getLastChildArea())
        ctx->removeArea(child);
    ctx->setCurrentFO(fo, FOVisit::kEntering);
    ctx->setReformatting(true);
    const NumberTextResult made = appendNumberText(fo, prefix, text, cited, false);
    for (AreaCursor c = AreaCursor().initInline(inline_, AreaCursor::Position::BeforeEdge); !c.isAreaCursorDone();
         c.next())
        if (auto* t = kvCast<TextArea>(c.getArea()); t && c.getPosition() == AreaCursor::Position::TextContent)
            t->finishText();
    if (made.lastTextArea)
        removeDuplicateCitation(made.lastTextArea);
    AreaCursor cursor;
    cursor.initInline(line, AreaCursor::Position::BeforeEdge).restackFrom();
    line->setFlag2(Area::kFlag2BidiReordered, false);
    line->refinish();
    // Cleared before the restore: a re-formatting context would be copied back whole, pending
    // list included, while the list is being walked.
    ctx->setReformatting(wasReformatting);
    saver.restore(ctx);
    return true;
}

// A citation's number and prefix for the cited area: made again with the page's folio, else
// replaced in place.
void refreshCitation(TextArea* area, const UnicodeString& text, const Area* cited, FObject* fo, FContext* ctx)
{
    const bool physical = fo->getPropertyValue(FPName(KN_physical_page_number)).isTrue();
    UnicodeString prefix;
    cited->getFormattedPageNumber(&prefix, nullptr,
                                  physical ? Area::PageNumberType::kAbsolutePage : Area::PageNumberType::kPage, 0);
    if (remakeNumberText(area, text, prefix, const_cast<Area*>(cited)))
        return;
    setNumberPrefix(area, cited, fo, ctx);
    area->replaceText(text);
}

} // namespace

void TextArea::replaceText(const UnicodeString& text)
{
    // A number in a script of its own (Thai or Devanagari digits, say) takes a font for it.
    FObject* fo = getGeneratedBy();
    KvScript script;
    DroCommon::DRLang language;
    if (fo && !text.isEmpty()) {
        const DRSettings* settings = fo->getSettings();
        DroText::DRTextSplitter splitter(settings ? settings->getDefaultCJK() : DroCommon::DRLang());
        splitter.setString(text);
        for (int32_t runs = 0; runs < text.length() && splitter.splitText(); ++runs) {
            const int32_t code = splitter.getScript().getCode();
            if (code != KvScript::kCommon && code != KvScript::kUnknown && code != USCRIPT_INHERITED) {
                script = splitter.getScript();
                language = splitter.getLang();
                break;
            }
        }
    }
    DroFont::DRFont* font = nullptr;
    if (script.getCode() != KvScript::kUnknown && script.getCode() != getScript().getCode())
        font = fo->getFont(script.getCode(), language, false, 0xFFFF, 0);
    if (font) {
        setTextFont(text, font, fo->getFontSize());
        setScript(script);
    } else {
        setText(text);
    }
    setTextWidthRange();
    applyNumberLetterSpacing(getGeneratedBy(), this, text);
    // Shaped again: the glyphs of the old text would still be drawn.
    finishText();
    if (Area* line = getContainingLineArea()) {
        removeDuplicateCitation(this);
        AreaCursor cursor;
        cursor.initInline(line, AreaCursor::Position::BeforeEdge).restackFrom();
        // Aligned and justified again with the new widths; the breaks stay.
        line->refinish();
    }
}

bool removeDuplicateCitation(TextArea* area)
{
    Area* citation = area ? area->getParentArea() : nullptr;
    while (citation && citation->getAreaName() == KN_BidiOverrideArea)
        citation = citation->getParentArea();
    FObject* fo = citation ? citation->getGeneratedBy() : nullptr;
    if (!fo || fo->getFOName() != KN_page_number_citation ||
        !fo->getPropertyValue(FPName(KN_suppress_duplicate_page_number)).isTrue())
        return false;
    const UnicodeString text = citation->getInnerText();
    Area* holder = citation->getParentArea();
    while (holder && !holder->isLineArea() && holder->getParentArea() && holder->getInnerText() == text)
        holder = holder->getParentArea();
    if (!holder)
        return false;
    // The child of the holder that holds the citation, and the last earlier citation beside it.
    Area* own = citation;
    while (own->getParentArea() != holder)
        own = own->getParentArea();
    Area* earlier = nullptr;
    for (Area* c = holder->getFirstChildArea(); c && c != own; c = c->getNextSiblingArea()) {
        if (c->getGeneratedBy() && c->getGeneratedBy()->getFOName() == KN_page_number_citation)
            earlier = c;
    }
    if (!earlier || earlier->getInnerText() != text)
        return false;
    FContext* ctx = fo->getFContext();
    if (!ctx)
        return false;
    while (Area* between = earlier->getNextSiblingArea()) {
        const bool last = between == own;
        ctx->removeArea(between);
        if (last)
            break;
    }
    return true;
}

int32_t TextArea::refreshNumberText()
{
    FObject* fo = getGeneratedBy();
    FContext* context = fo ? fo->getFContext() : nullptr;
    if (!fo || !context)
        return 0;
    const KvName name = fo->getFOName();
    const UnicodeString current = m_text.getText();

    if (auto* number = kvCast<QVROFootnoteNumber>(fo)) {
        int32_t n = 0;
        const UnicodeString text = footnoteNumberText(this, context, n);
        if (text.isEmpty() || text == current)
            return 0;
        number->setFootnoteNumber(n);
        replaceText(text);
        return 1;
    }

    const KvName id = idTraitOf(this, fo, KN_ref_id);
    const Area* target = id.isNull() ? nullptr : context->findAreaById(id);

    if (auto* scaling = kvCast<FOScalingValueCitation>(fo)) {
        const UnicodeString text = target ? scaling->scalingText(target) : UnicodeString();
        const UnicodeString shown = text.isEmpty() ? UnicodeString(u' ') : text;
        const bool changed = shown != current;
        if (changed)
            replaceText(shown);
        if (!target)
            return -1;
        return changed ? 1 : 0;
    }

    if (name == KN_footnote_number_citation) {
        // A number not laid out yet stays pending, to be reported when it never is.
        if (!target)
            return -1;
        const UnicodeString text = textInside(target);
        if (!text.isEmpty() && text != current) {
            replaceText(text);
            return 1;
        }
        if (context->notes.footnoteResetMode != KN_auto && target->getColumnNumber() > target->getColumnCount())
            return -1;
        return 0;
    }

    if (name != KN_page_number && name != KN_page_number_citation && name != KN_page_number_citation_last)
        return 0;

    const KvName originId = idTraitOf(this, fo, KN_origin_id);
    const Area* base = originId.isNull() ? nullptr : context->findAreaById(originId);
    if (name == KN_page_number) {
        // A number in content that waits to move on shows the page it moves to, once it is there.
        const Area* page = getContainingPage();
        if (page && !isSecondPass(context, this) && waitsForLaterPage(context, this, page))
            return -1;
        const UnicodeString text = citedNumberText(fo, this, base);
        if (text == current || text.isEmpty())
            return 0;
        replaceText(text);
        return 1;
    }
    // A first-page reference that names no area leaves the citation unresolved.
    if (!originId.isNull() && !base)
        return -1;
    if (name == KN_page_number_citation_last) {
        const Area* page = lastCitedPage(this, fo, context, id);
        if (!page)
            return -1;
        const UnicodeString text = citedNumberText(fo, page, base);
        if (text == current)
            return 0;
        refreshCitation(this, text, page, fo, context);
        return 1;
    }
    const Area* page = target ? target->getContainingPage() : nullptr;
    if (!page || (!isSecondPass(context, this) && waitsForLaterPage(context, target, page)))
        return -1;
    const UnicodeString text = citedNumberText(fo, target, base);
    if (text == current)
        return 0;
    refreshCitation(this, text, target, fo, context);
    return 1;
}

} // namespace DroEngine

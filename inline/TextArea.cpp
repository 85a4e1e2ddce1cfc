// Text areas: their text, font and measured width, and the refresh of citation texts.
#include "areatree/NormalAreas.h"

#include <cmath>
#include <string>

#include "AreaTree.h"

#include "areatree/FOAccess.h"
#include "common/KvNameEnum.h"
#include "font/DRFont.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/FObject.h"
#include "fotree/NumberText.h"
#include "text/DRText.h"

namespace DroEngine {

KvPtr<Area> TextArea::clone(bool deep) const
{
    KvPtr<Area> copy = InlineArea::clone(deep);
    if (TextArea* text = kvCast<TextArea>(copy.get())) {
        text->m_script = m_script;
        text->m_text = m_text;
        text->m_font = m_font;
        text->m_fontSize = m_fontSize;
        text->m_textFlags = m_textFlags;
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
                fo->getPropertyValue(FPName(KN_soft_hyphen_treatment)).getNameValue() == KN_preserve);
    const bool vertical = KvWritingMode(foWritingModeCode(fo) & 3u).isVerticalText();
    const KvValue orientation =
        fo->getPropertyValue(FPName(vertical ? KN_glyph_orientation_vertical : KN_glyph_orientation_horizontal));
    bool given = false;
    if (vertical)
        given = !orientation.isNull() && !orientation.isName(KvName(KN_auto));
    else
        given = !orientation.isNull() && !orientation.isName() && orientation.getRealValue(KU_DEG) != 0.0;
    setTextFlag(kTextGlyphOrientation, given);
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
    // Letter spacing adds its optimum between every two characters, word spacing at every
    // space; the ranges a justified line may use come with line layout.
    const UnicodeString& text = m_text.getText();
    const int32_t characters = text.countChar32();
    int32_t spaces = 0;
    for (int32_t i = 0; i < text.length(); ++i)
        if (text[i] == u' ')
            ++spaces;
    const float letter = spacing.letterSpacing.getOptimum();
    const float word = spacing.wordSpacing.getOptimum();
    float extra = 0.0f;
    if (characters > 1 && !std::isnan(letter))
        extra += letter * static_cast<float>(characters - 1);
    if (spaces > 0 && !std::isnan(word))
        extra += word * static_cast<float>(spaces);
    if (extra == 0.0f)
        return;
    DRLengthRange range = storedIPDimRange();
    const float width = range.getOptimum() + extra;
    setIPDimRange(DRLengthRange(KvLength(width)));
}

int32_t TextArea::refreshNumberText()
{
    FObject* fo = getGeneratedBy();
    if (!fo)
        return -1;
    const KvName name = fo->getFOName();
    const Area* target = this;
    KvName id = getTrait(FPName(KN_ref_id)).getNameValue();
    if (id.isNull())
        id = fo->getPropertyValue(FPName(KN_ref_id)).getNameValue();
    if (name != KN_page_number) {
        FContext* context = fo->getFContext();
        target = (context && !id.isNull()) ? context->findAreaById(id) : nullptr;
        if (!target)
            return -1;
    }
    // A scaling citation takes the graphic's scale, a footnote citation the number's text.
    if (auto* scaling = kvCast<FOScalingValueCitation>(fo)) {
        const UnicodeString text = scaling->scalingText(target);
        m_text.setText(text.isEmpty() ? UnicodeString(u' ') : text);
        setTextWidthRange();
        return 0;
    }
    if (name == KN_footnote_number_citation) {
        m_text.setText(textInside(target));
        setTextWidthRange();
        return 1;
    }
    if (name == KN_page_number_citation_last) {
        if (FContext* context = fo->getFContext()) {
            const KvValue last = context->getLastIdMap()->getNamedItemFast(id);
            if (const Area* lastArea = last.getObject<Area>())
                target = lastArea;
        }
    }
    if (!target->getContainingPage())
        return -1;
    const UnicodeString number = target->getFormattedPageNumber(PageNumberType::kPage, 0);
    m_text.setText(number);
    setTextWidthRange();
    applyNumberLetterSpacing(fo, this, number);
    // The last area of an id may still move to a later page.
    return name == KN_page_number_citation_last ? 1 : 0;
}

} // namespace DroEngine

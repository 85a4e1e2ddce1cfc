#include "fotree/TextFO.h"

#include "Bidi.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "common/KvWritingMode.h"
#include "fotree/ContextAccess.h"
#include "fotree/FOMarkers.h"
#include "fotree/TextSplitting.h"
#include "fotree/TextTransform.h"
#include "fotree/WhiteSpaceHandling.h"
#include "properties/FPName.h"
#include "settings/DRSettings.h"
#include "text/DRBidiManager.h"

namespace DroEngine {

namespace {

// The FO whose start follows the text: the next sibling FO, else the parent.
FObject* followingFO(const FObject* fo)
{
    for (KvNode* node = fo->getNextSibling(); node; node = node->getNextSibling())
        if (node->isFO())
            return static_cast<FObject*>(node);
    return fo->getParentFO();
}

// Most texts come out of preparation untouched, still sharing the source's buffer: that
// needs no comparison unit by unit.
bool sameText(const UnicodeString& a, const UnicodeString& b)
{
    return a.length() == b.length() && (a.getBuffer() == b.getBuffer() || a == b);
}

int32_t textTransformFlagsOf(const KvValue& value)
{
    // One keyword (the common case, "none" above all) needs no tokenizing of its text.
    if (value.isName())
        return foldTextTransformKeyword(0, value.getNameValue());
    return textTransformFlags(value.toString());
}

} // namespace

KvName TextFO::getFOName() const
{
    return KvName(KN__text);
}

KvPtr<KvNode> TextFO::cloneNode(bool) const
{
    KvPtr<TextFO> copy(new TextFO(getOwnerDocument(), m_text));
    copy->copyNodeState(*this);
    copyFOStateTo(*copy);
    return copy;
}

void TextFO::resetSourceText(const UnicodeString& head)
{
    const FPName name = sourceTextName();
    if (hasPropertyValue(name))
        setPropertyValue(name, KvValue(head));
}

void TextFO::beforeFormatting()
{
    KvNode* parent = getParentNode();
    // The stored text itself unless a source text was kept: only a split needs a copy.
    UnicodeString kept;
    const UnicodeString& current = hasPropertyValue(sourceTextName()) ? (kept = getSourceText()) : textOrCopy(kept);
    const int32_t first = parent ? findLongTextSplit(current) : -1;
    if (first > 0) {
        const UnicodeString source(current);
        // Every piece is made now (cutting one piece off per visit copied the rest each time),
        // each as soon as its end is found, while its characters are still in the cache.
        KvNode* next = getNextSibling();
        for (int32_t at = first; at < source.length();) {
            const int32_t cut = findLongTextSplit(source.tempSubString(at));
            const int32_t end = cut < 0 ? source.length() : at + cut;
            KvPtr<KvNode> copy = cloneNode(true);
            parent->insertBefore(copy.get(), next);
            copy->setText(source.tempSubString(at, end - at));
            at = end;
        }
        const UnicodeString head = source.tempSubString(0, first);
        setText(head);
        resetSourceText(head);
    }
    FObject::beforeFormatting();
}

bool TextFO::prepareText(DroText::DRBidiManager* manager)
{
    UnicodeString text = getSourceText();
    const WhiteSpaceHandling handling = getWhiteSpaceHandling();
    const LineStartState line = contextLineStartState(this);
    trimLeadingLineSpace(handling, text, line);
    if (!isBidiDone()) {
        const FObject* next = followingFO(this);
        if (next && next->isBlock())
            trimTrailingSpaceBeforeBlock(handling, text);
    }
    const UnicodeString source(text);
    if (applyTextTransform(this, text))
        trimLeadingLineSpace(handling, text, line);
    // Most texts come through unchanged, still sharing the stored text.
    if (text.length() != m_text.length() || text.getBuffer() != m_text.getBuffer())
        setText(text);
    bool empty = text.isEmpty();

    // A later visit (after a page split, in measuring) starts again from the text before
    // transformation, so that it is not transformed twice.
    const FPName sourceName = sourceTextName();
    if (!hasPropertyValue(sourceName) && !sameText(source, text))
        setPropertyValue(sourceName, KvValue(source));

    if (!isBidiDone()) {
        DroText::DRBidiManager* bidi = manager ? manager : contextBidiManager(this);
        const WalkMark mark = bidi ? contextMarkWalk(this) : WalkMark();
        if (bidi && Bidi::resolveBidi(bidi, this)) {
            empty = getText().isEmpty();
            // Overrides made in front of the node are entered before it goes on.
            contextRewalkTo(this, mark);
        }
    }
    return !empty;
}

void TextFO::startFormatting()
{
    const UnicodeString text = getText();
    if (!text.isEmpty())
        contextMakeTextAreas(this, text);
}

int32_t TextFO::getTextTransformFlags(FObject* fo)
{
    const FPName textTransform(KN_text_transform);
    // Its keywords evaluate to themselves, so the initial value needs no evaluation.
    if (!FObject::isTextTransformGiven())
        return textTransformFlagsOf(textTransform.getInitialValue());
    // A text node has no value of its own: with nothing set on it and a parent that is no
    // marker content, its inherited value is the one the parent gives, asked there at once
    // (the parent keeps it for all its texts) rather than through the node's own cache.
    FObject* source = fo;
    if (fo->isText() && !fo->hasPropertyValue(textTransform) && !fo->hasPropertyAttribute(textTransform)) {
        FObject* parent = fo->getParentFO();
        if (parent && !FOMarker::isMarkerLike(parent, false))
            source = parent;
    }
    return textTransformFlagsOf(source->getPropertyValue(textTransform, nullptr, fo));
}

bool TextFO::applyTextTransform(FObject* fo, UnicodeString& text)
{
    if (!fo || KvChar::isEmptyOrWhitespace(text))
        return false;
    const int32_t flags = getTextTransformFlags(fo);
    const DRSettings* settings = fo->getSettings();
    const bool convertQuotes = settings && settings->getConvertDoublePrimeQuotation();
    // Nothing to do: return before the language, the writing mode and the line are looked up.
    if ((flags & kTextTransformChanges) == 0 && !convertQuotes)
        return false;
    TextTransformContext context;
    context.language = fo->getLanguage();
    context.textNode = fo->isText();
    if (context.textNode && (flags & TextTransformFlag::capitalize))
        context.precedingChar = contextPrecedingChar(fo);
    const KvValue writingMode = fo->getPropertyValue(FPName(KN_writing_mode), nullptr, fo);
    context.vertical = KvWritingMode::fromName(writingMode.getNameValue()).isVerticalText();
    context.convertDoublePrimeQuotation = convertQuotes;
    return transformText(text, flags, context);
}

// ---- fo:character -----------------------------------------------------------------------

KvName FOCharacter::getFOName() const
{
    return KvName(KN_character);
}

UnicodeString FOCharacter::getText() const
{
    if (!hasNodeFlag(FOFlag::propertiesResolved))
        return getAttributeValue(FPName(KN_character)).getStringValue();
    return text();
}

void FOCharacter::startFormatting()
{
    const UnicodeString text = getText();
    if (text.isEmpty())
        return;
    if (contextBeginArea(this, KvName(KN_InlineArea)))
        contextMakeTextAreas(this, text);
}

void FOCharacter::endFormatting()
{
    contextEndAreaOf(this);
}

FO_PROPERTY_GROUPS(FOCharacter, Au, BPB, F, H, MI, RP)
FO_PROPERTIES(FOCharacter, KN_alignment_adjust, KN_treat_as_word_space, KN_alignment_baseline, KN_baseline_shift,
              KN_character, KN_color, KN_dominant_baseline, KN_text_depth, KN_text_altitude,
              KN_glyph_orientation_horizontal, KN_glyph_orientation_vertical, KN_id, KN_keep_with_next,
              KN_keep_with_previous, KN_letter_spacing, KN_line_height, KN_score_spaces, KN_suppress_at_line_break,
              KN_text_decoration, KN_text_shadow, KN_text_transform, KN_visibility, KN_word_spacing)

} // namespace DroEngine

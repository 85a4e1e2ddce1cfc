// Text nodes of the FO tree: the character data under an FO, and fo:character, the element
// that stands for one character.
#pragma once

#include "fotree/FObject.h"

namespace DroText {
class DRBidiManager;
}

namespace DroEngine {

class TextFO : public FObject {
    KV_DECLARE_TYPE(TextFO, FObject, 0xBB228E52u)

public:
    TextFO(KvDocument* owner, const UnicodeString& text) : FObject(owner), m_text(text) {}

    // A text node of the DOM, so that it is written, walked and skipped as text.
    KvNodeType getNodeType() const override { return KV_TEXT_NODE; }
    UnicodeString getNodeName() const override { return UNICODE_STRING_SIMPLE("#text"); }
    KvName getFOName() const override;
    // A copy of the text alone, with its bidi level unset; the deep flag changes nothing.
    KvPtr<KvNode> cloneNode(bool deep) const override;

    UnicodeString getText() const override { return m_text; }
    void setText(const UnicodeString& text) override { m_text = text; }
    const UnicodeString& text() const noexcept { return m_text; }
    // What getText() answers, without a copy where that is the stored text (text nodes; an
    // fo:character answers its attribute until its properties are resolved).
    const UnicodeString& textOrCopy(UnicodeString& copy) const
    {
        if (getNodeType() == KV_TEXT_NODE)
            return m_text;
        copy = getText();
        return copy;
    }

    bool isText() const override { return true; }
    bool isInline() const override { return true; }

    bool isBidiDone() const noexcept { return m_bidiLevel >= 0; }
    void bidiDone(int32_t level) noexcept { m_bidiLevel = level; }
    int32_t getBidiLevel() const noexcept { return m_bidiLevel; }

    // Splits a very long text after a line feed or space, the rest going into a copy that
    // the walk enters next; then FObject::beforeFormatting.
    void beforeFormatting() override;
    // Hands the text to the formatting context.
    void startFormatting() override;
    void endFormatting() override {}

    // The text-node part of FObject::beforeFormatting: white-space handling, the trimming at
    // line starts and before blocks, text-transform, keeping the unprocessed text for later
    // visits, and bidi resolution with the manager (the context's when none is given).
    // Returns false when the text ended up empty, so that no line is needed for it.
    bool prepareText(DroText::DRBidiManager* manager = nullptr);
    // After a split has left the node only a head of its text: a saved unprocessed text, if
    // any, becomes that head, so that a later visit does not bring back what went to the tail.
    void resetSourceText(const UnicodeString& head);

    // The FO's text-transform applied to the text in place; whether the text changed.
    static bool applyTextTransform(FObject* fo, UnicodeString& text);
    // The text-transform bit set of the FO (see TextTransformFlag).
    static int32_t getTextTransformFlags(FObject* fo);

private:
    UnicodeString m_text;
    int32_t m_bidiLevel = -1;
};

class FOCharacter : public TextFO {
    KV_DECLARE_TYPE(FOCharacter, TextFO, 0x44E8A07Eu)

public:
    explicit FOCharacter(KvDocument* owner) : TextFO(owner, UnicodeString()) {}

    // An element of the document, unlike the text nodes.
    KvNodeType getNodeType() const override { return KV_ELEMENT_NODE; }
    UnicodeString getNodeName() const override { return FObject::getNodeName(); }
    KvName getFOName() const override;
    KvPtr<KvNode> cloneNode(bool deep) const override { return FObject::cloneNode(deep); }
    bool isValidChild(KvNode*, KvNode*) override { return false; }
    // The character attribute as written until the properties are resolved (which stores the
    // character as the text), the stored text afterwards.
    UnicodeString getText() const override;
    // An inline area holding the character.
    void startFormatting() override;
    void endFormatting() override;
    FO_DECLARE_PROPERTY_LISTS()
};

} // namespace DroEngine

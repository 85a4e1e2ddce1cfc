// Inline-level FO classes: inlines and containers, links, leaders, graphics and foreign
// objects, wrappers, floats and footnotes, page numbers and citations.
#pragma once

#include "formatter/FContext.h"
#include "fotree/ContainerFitState.h"
#include "fotree/FOBidiOverride.h"
#include "common/KvScript.h"
#include "fotree/FObject.h"
#include "fotree/NumberText.h"

namespace DroEngine {

// The object replacement character that an atomic inline stands for in gathered text.
inline UnicodeString objectReplacementText()
{
    return UnicodeString(char16_t(0xFFFC));
}

class FOInline : public FObject {
    FO_DECLARE_CLASS(FOInline, FObject, 0xA72430BAu, KN_inline)
    bool isInline() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
    // An inline area, or the anchor of its fo:footnote.
    void startFormatting() override;
    void endFormatting() override;
};

class FOInlineContainer : public FObject {
    FO_DECLARE_CLASS(FOInlineContainer, FObject, 0x0CCE14F2u, KN_inline_container)
    bool isInline() const override { return true; }
    bool isInlineBlock() const override { return true; }
    bool generatesReferenceArea() const override { return true; }
    UnicodeString getText() const override { return objectReplacementText(); }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()
    // An inline viewport with a flow reference area; leaving applies the overflow policy.
    void startFormatting() override;
    void endFormatting() override;

private:
    ContainerFitState m_fitState;
};

class FOExternalGraphic : public FObject {
    FO_DECLARE_CLASS(FOExternalGraphic, FObject, 0xBD5C0E66u, KN_external_graphic)
    bool isInline() const override { return true; }
    UnicodeString getText() const override { return objectReplacementText(); }
    bool isValidChild(KvNode*, KvNode*) override { return false; }
    FO_DECLARE_PROPERTY_LISTS()
    // A graphic viewport with its graphic area.
    void startFormatting() override;
    void endFormatting() override;
};

class FOInstreamForeignObject : public FObject {
    FO_DECLARE_CLASS(FOInstreamForeignObject, FObject, 0x2444889Cu, KN_instream_foreign_object)
    bool isInline() const override { return true; }
    UnicodeString getText() const override { return objectReplacementText(); }
    // Takes an element of another namespace as its content.
    bool canAppendChild(KvNode* child) override;
    // Only before the foreign element.
    bool canHaveText() const override { return getLastChild() == nullptr; }
    FO_DECLARE_PROPERTY_LISTS()
    // Drops the white space in front of the foreign element and opens a graphic viewport
    // with its graphic area; the foreign content is not walked.
    void startFormatting() override;
    void endFormatting() override;
};

class FOBasicLink : public FObject {
    FO_DECLARE_CLASS(FOBasicLink, FObject, 0x8854347Cu, KN_basic_link)
    bool isInline() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
    // Opens the link's inline area, marked as a link when its destination was recorded.
    void startFormatting() override;
    void endFormatting() override;
};

class FOLeader : public FObject {
    FO_DECLARE_CLASS(FOLeader, FObject, 0x92BE9498u, KN_leader)
    bool isInline() const override { return true; }
    bool isBidiIsolate() const override { return true; }
    UnicodeString getText() const override { return objectReplacementText(); }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()

    bool isBidiDone() const noexcept { return m_bidiDone; }
    void bidiDone(int32_t) noexcept { m_bidiDone = true; }

    // Opens the leader area in Latin script with a reset embedding level; dots become text,
    // and only use-content walks the children.
    void startFormatting() override;
    // Closes the area and restores the embedding and the script the start hook changed.
    void endFormatting() override;

private:
    bool m_bidiDone = false;
    // The splitter's script before the start hook, while the leader is open.
    KvScript m_savedScript;
    bool m_scriptSaved = false;
};

class FOWrapper : public FObject {
    FO_DECLARE_CLASS(FOWrapper, FObject, 0xA726805Au, KN_wrapper)
    bool isNeutral() const override { return true; }
    // What the wrapper's parent would take in its place, and itself inline, block or neutral.
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override;
    FO_DECLARE_PROPERTIES()
    // A wrapper with an id or index key and no content of its own gets an empty area for them.
    void startFormatting() override;
    void endFormatting() override;
    // Every child is a marker, an empty wrapper or white-space text (see the .cpp).
    bool isContentEmpty() const;
};

class FOFloat : public FObject {
    FO_DECLARE_CLASS(FOFloat, FObject, 0x60DE3ADAu, KN_float)
    ~FOFloat() override;
    bool isNeutral() const override { return true; }
    bool isOutOfLine() const override { return true; }
    UnicodeString getText() const override { return objectReplacementText(); }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    // Inside fo:footnote only within fo:footnote-body: else the footnote is answered.
    KvNode* checkParent(KvNode* parent) override;
    KvNode* checkParentWithReason(KvNode* parent, UnicodeString& reason) override;
    FO_DECLARE_PROPERTIES()
    // An anchor in the flow and the float's area (before-float or side float); the content
    // is formatted in a nested context.
    void startFormatting() override;
    void endFormatting() override;
    // The nested context holds the walk, which holds this FO: an abort lets both go.
    void abortFormatting() override;
    KvName getFloatValue() const noexcept { return m_floatValue; }

private:
    void startBeforeFloat(FContext* ctx);
    void startSideFloat(FContext* ctx);
    void endBeforeFloat(FContext* ctx);
    void endSideFloat(FContext* ctx);

    KvName m_floatValue;
    FContextSaver m_saver;
};

class FOFootnote : public FObject {
    FO_DECLARE_CLASS(FOFootnote, FObject, 0xE680C5A8u, KN_footnote)
    bool isInline() const override { return true; }
    bool isOutOfLine() const override { return true; }
    UnicodeString getText() const override { return objectReplacementText(); }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    // A footnote inside a float, another footnote or an absolutely positioned container.
    KvNode* checkParent(KvNode* parent) override;
    KvNode* checkParentWithReason(KvNode* parent, UnicodeString& reason) override;
    FO_DECLARE_PROPERTY_LISTS()
    // Skips the whole footnote while footnotes are suppressed (repeated table headers).
    void startFormatting() override;

    // The footnote options of an fo:footnote: the footnote's own value, or the region's where
    // the footnote keeps the initial one. The placement takes the region's value first and
    // the footnote's attribute, when written, over it.
    static KvName getPlacementOption(FObject* footnote);
    static KvName getAlignOption(FObject* footnote);
    static KvName getKeepOption(FObject* footnote);
    static KvName getStackOption(FObject* footnote);
};

// The options for a footnote area: read from the fo:footnote above the area's FO, else auto,
// auto and block.
KvName getFootnoteAlignOption(const Area* area);
KvName getFootnoteKeepOption(const Area* area);
KvName getFootnoteStackOption(const Area* area);

class FOFootnoteBody : public FObject {
    FO_DECLARE_CLASS(FOFootnoteBody, FObject, 0x553A254Au, KN_footnote_body)
    bool isBidiIsolate() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()
    // Lays the body out once, in a footnote area of the page or column (or a side note), in
    // a nested context; the end hook closes it and brings the citation's context back.
    void startFormatting() override;
    void endFormatting() override;
    // The nested context holds the walk, which holds this FO: an abort lets both go.
    void abortFormatting() override;
    // A side note beside the citing line, in the start or end region of the page.
    void placeSideNote(KvName side, KvName alignment);

private:
    FContextSaver m_saver;
};

class FOPageNumber : public FObject {
    FO_DECLARE_CLASS(FOPageNumber, FObject, 0xE3AE255Cu, KN_page_number)
    bool isInline() const override { return true; }
    bool isPageNumber() const override { return true; }
    UnicodeString getText() const override { return objectReplacementText(); }
    FO_DECLARE_PROPERTY_LISTS()
    // The number of the page it lands on, in one unbreakable inline area.
    void startFormatting() override;
};

class FOPageNumberCitation : public FObject {
    FO_DECLARE_CLASS(FOPageNumberCitation, FObject, 0xCCE42472u, KN_page_number_citation)
    bool isInline() const override { return true; }
    bool isPageNumber() const override { return true; }
    UnicodeString getText() const override { return objectReplacementText(); }
    FO_DECLARE_PROPERTY_LISTS()
    // The page of the first area of ref-id; a placeholder as wide as an assumed number while
    // the target is not laid out.
    void startFormatting() override;

protected:
    // The placeholder of a citation whose target is not known yet, from the current area.
    struct Placeholder {
        UnicodeString shown;
        UnicodeString measured;
        UnicodeString prefix;
    };
    Placeholder makePlaceholder(Area* current);
    // After the number of an unresolved citation: the shown text in place of the measured,
    // the text registered as pending, the prefix made a space.
    void registerUnresolved(const NumberTextResult& made, const Placeholder& placeholder);
};

class FOPageNumberCitationLast : public FOPageNumberCitation {
    FO_DECLARE_CLASS(FOPageNumberCitationLast, FOPageNumberCitation, 0xEC20E5EEu, KN_page_number_citation_last)
    FO_DECLARE_PROPERTY_LISTS()
    // Always laid out as a placeholder: the last area of an FO is known after pagination.
    void startFormatting() override;
};

class FOScalingValueCitation : public FObject {
    FO_DECLARE_CLASS(FOScalingValueCitation, FObject, 0xB3FE4CF6u, KN_scaling_value_citation)
    bool isInline() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
    // The percentage by which the graphic of ref-id was scaled; "100" until it is laid out.
    void startFormatting() override;
    bool isValidChild(KvNode*, KvNode*) override { return false; }

public:
    // The citation's text for the area cited: its scale as a formatted number, or empty when
    // the area is no graphic.
    UnicodeString scalingText(const Area* cited);
};

} // namespace DroEngine

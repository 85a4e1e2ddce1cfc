// Blocks and block containers: the two FO classes that open block-level areas of their own.
#pragma once

#include <vector>

#include "Area.h"
#include "fotree/ContainerFitState.h"
#include "fotree/FObject.h"

namespace DroEngine {

class FOBlock : public FObject {
public:
    FO_DECLARE_CLASS(FOBlock, FObject, 0x669EAFD6u, KN_block)
    bool isBlock() const override { return true; }
    bool isLineContainer() const override { return true; }
    bool isBidiParagraph() const override { return true; }
    // A block stands for a line feed in gathered text.
    UnicodeString getText() const override { return UnicodeString(char16_t(0x000A)); }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()

    // A block area with a fresh bidi paragraph; leaving ends the open line and the area.
    void startFormatting() override;
    void endFormatting() override;
};

class FOBlockContainer : public FObject {
public:
    FO_DECLARE_CLASS(FOBlockContainer, FObject, 0xEF1A865Eu, KN_block_container)
    ~FOBlockContainer() override;
    bool isBlock() const override { return true; }
    bool generatesReferenceArea() const override { return true; }
    UnicodeString getText() const override { return UnicodeString(char16_t(0x2029)); }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()

    // Set once a block-level child has been accepted.
    bool hasBlockChild() const noexcept { return m_hasBlockChild; }

    // A viewport (in the flow, absolute or fixed) with a flow or a row of columns in it;
    // leaving splits the columns, closes the areas and applies the overflow policy.
    void startFormatting() override;
    void endFormatting() override;
    void abortFormatting() override;
    void resetFormatting() override;
    // condense, error-if-overflow, repeat or replace, for the flow area of a container.
    static void handleOverflow(ContainerFitState& state, FObject* fo, Area* flow);
    const ContainerFitState& getFitState() const noexcept { return m_fitState; }

private:
    void clearSavedState();
    // The multi-column area's columns after the content was spread over them; answers the
    // flow area with the most content.
    Area* finishColumns(Area* flow);

    Area* m_savedCurrentArea = nullptr;
    std::vector<KvPtr<Area>> m_savedPendingAreas;
    ContainerFitState m_fitState;
    bool m_hasBlockChild = false;
};

} // namespace DroEngine

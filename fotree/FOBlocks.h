// Blocks and block containers: the two FO classes that open block-level areas of their own.
#pragma once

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
};

class FOBlockContainer : public FObject {
public:
    FO_DECLARE_CLASS(FOBlockContainer, FObject, 0xEF1A865Eu, KN_block_container)
    bool isBlock() const override { return true; }
    bool generatesReferenceArea() const override { return true; }
    UnicodeString getText() const override { return UnicodeString(char16_t(0x2029)); }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()

    // Set once a block-level child has been accepted.
    bool hasBlockChild() const noexcept { return m_hasBlockChild; }

private:
    bool m_hasBlockChild = false;
};

} // namespace DroEngine

// Lists: the list block, its items and their label and body.
#pragma once

#include "fotree/FObject.h"

namespace DroEngine {

class FOListBlock : public FObject {
    FO_DECLARE_CLASS(FOListBlock, FObject, 0xE8569E02u, KN_list_block)
    bool isBlock() const override { return true; }
    UnicodeString getText() const override { return UnicodeString(char16_t(0x2029)); }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()
    // Opens its area, then lets an overflowing page split before the items; closed at the end.
    void startFormatting() override;
    void endFormatting() override;
};

class FOListItem : public FObject {
    FO_DECLARE_CLASS(FOListItem, FObject, 0x97E2CA72u, KN_list_item)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()
    // Opens its area, then lets an overflowing page split before its content; closed at the end.
    void startFormatting() override;
    void endFormatting() override;
};

class FOListItemLabel : public FObject {
    FO_DECLARE_CLASS(FOListItemLabel, FObject, 0x0096DC58u, KN_list_item_label)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()
    // Opens its area; closed at the end.
    void startFormatting() override;
    void endFormatting() override;
};

class FOListItemBody : public FObject {
    FO_DECLARE_CLASS(FOListItemBody, FObject, 0xFF9EF162u, KN_list_item_body)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()
    // Opens its area; closed at the end.
    void startFormatting() override;
    void endFormatting() override;
};

} // namespace DroEngine

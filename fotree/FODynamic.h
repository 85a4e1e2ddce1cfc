// The dynamic-effects FO classes: multi-switch, multi-case, multi-toggle, multi-properties and
// multi-property-set.
#pragma once

#include "fotree/FObject.h"

namespace DroEngine {

class FOMultiSwitch : public FObject {
    FO_DECLARE_CLASS(FOMultiSwitch, FObject, 0x56165BF4u, KN_multi_switch)
    bool isNeutral() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()
};

class FOMultiCase : public FObject {
    FO_DECLARE_CLASS(FOMultiCase, FObject, 0xF3B6F432u, KN_multi_case)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
    // Only the first case shown in its multi-switch is formatted: a hidden case skips its
    // content, a shown one the cases after it.
    void startFormatting() override;
    void endFormatting() override;
};

class FOMultiToggle : public FObject {
    FO_DECLARE_CLASS(FOMultiToggle, FObject, 0xCFDA886Eu, KN_multi_toggle)
    bool isInline() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTY_GROUPS()
};

class FOMultiProperties : public FObject {
    FO_DECLARE_CLASS(FOMultiProperties, FObject, 0x536A0E36u, KN_multi_properties)
    bool isNeutral() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()
};

class FOMultiPropertySet : public FObject {
    FO_DECLARE_CLASS(FOMultiPropertySet, FObject, 0x1CECFC54u, KN_multi_property_set)
    FO_DECLARE_PROPERTIES()
};

} // namespace DroEngine

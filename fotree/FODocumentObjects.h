// The FO classes around the content: the root, declarations and colour profiles, the bookmark
// tree, change bars and the initial property set.
#pragma once

#include "fotree/FObject.h"

namespace DroEngine {

class FORoot : public FObject {
    FO_DECLARE_CLASS(FORoot, FObject, 0x0E3C38EEu, KN_root)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()

    // A fo:layout-master-set was offered as a child, whether or not it was accepted.
    bool hasLayoutMasterSet() const noexcept { return m_layoutMasterSetOffered; }

private:
    bool m_layoutMasterSetOffered = false;
};

class FODeclarations : public FObject {
    FO_DECLARE_CLASS(FODeclarations, FObject, 0x8F32C23Cu, KN_declarations)
    // Takes elements of other namespaces as they come.
    bool canAppendChild(KvNode* child) override;
    bool isValidChild(KvNode* child, KvNode* previous) override;
};

class FOColorProfile : public FObject {
    FO_DECLARE_CLASS(FOColorProfile, FObject, 0xDCFEF0FEu, KN_color_profile)
    FO_DECLARE_PROPERTIES()
};

class FOBookmarkTree : public FObject {
    FO_DECLARE_CLASS(FOBookmarkTree, FObject, 0x28B5EC37u, KN_bookmark_tree)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
};

class FOBookmark : public FObject {
    FO_DECLARE_CLASS(FOBookmark, FObject, 0x6476A528u, KN_bookmark)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()
};

class FOBookmarkTitle : public FObject {
    FO_DECLARE_CLASS(FOBookmarkTitle, FObject, 0xCD8D6E73u, KN_bookmark_title)
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
};

class FOChangeBarBegin : public FObject {
    FO_DECLARE_CLASS(FOChangeBarBegin, FObject, 0xC600C694u, KN_change_bar_begin)
    bool isChangeBar() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
};

class FOChangeBarEnd : public FObject {
    FO_DECLARE_CLASS(FOChangeBarEnd, FObject, 0xD70F4023u, KN_change_bar_end)
    bool isChangeBar() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
};

class FOInitialPropertySet : public FObject {
    FO_DECLARE_CLASS(FOInitialPropertySet, FObject, 0x0D56A2E4u, KN_initial_property_set)
    FO_DECLARE_PROPERTY_LISTS()
};

} // namespace DroEngine

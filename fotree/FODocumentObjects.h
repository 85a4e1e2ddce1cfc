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
    // Reports a document without fo:layout-master-set and closes the area root.
    void endFormatting() override;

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
    void startFormatting() override;
    // Enters the profile in the area root under its key (a reserved name in its upper-case
    // form; an empty name is the first reserved one); a name already there is reported.
    void registerColorProfile(UnicodeString name, UnicodeString src, KvName renderingIntent);

    // The reserved profile names, in upper case; the first stands for an empty name.
    static const UnicodeString& reservedName(int32_t index);
    static constexpr int32_t kReservedNameCount = 3;
};

class FOBookmarkTree : public FObject {
    FO_DECLARE_CLASS(FOBookmarkTree, FObject, 0x28B5EC37u, KN_bookmark_tree)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
    // Skipped in the first of two passes: the bookmarks are built once, in the second.
    void startFormatting() override;
};

class FOBookmark : public FObject {
    FO_DECLARE_CLASS(FOBookmark, FObject, 0x6476A528u, KN_bookmark)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()
    // Records the destination and goes one bookmark level down (up again at the end).
    void startFormatting() override;
    void endFormatting() override;
};

class FOBookmarkTitle : public FObject {
    FO_DECLARE_CLASS(FOBookmarkTitle, FObject, 0xCD8D6E73u, KN_bookmark_title)
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
    // Enters its bookmark in the area root's bookmark tree; its content is not walked.
    void startFormatting() override;
};

class FOChangeBarBegin : public FObject {
    FO_DECLARE_CLASS(FOChangeBarBegin, FObject, 0xC600C694u, KN_change_bar_begin)
    bool isChangeBar() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
    // Opens a change bar of its class as the innermost record of the context's chain.
    void startFormatting() override;
};

class FOChangeBarEnd : public FObject {
    FO_DECLARE_CLASS(FOChangeBarEnd, FObject, 0xD70F4023u, KN_change_bar_end)
    bool isChangeBar() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
    // Ends the innermost open change bar of its class; bars of other classes stay open.
    void startFormatting() override;
};

class FOInitialPropertySet : public FObject {
    FO_DECLARE_CLASS(FOInitialPropertySet, FObject, 0x0D56A2E4u, KN_initial_property_set)
    FO_DECLARE_PROPERTY_LISTS()
    // After line content it is reported through its parent and not formatted.
    void beforeFormatting() override;
};

} // namespace DroEngine

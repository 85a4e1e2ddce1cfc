// Pagination FO classes: the layout master set with its page masters and references, page
// sequences with their wrappers, titles and folio prefixes and suffixes.
#pragma once

#include <algorithm>
#include <vector>

#include "fotree/FObject.h"

namespace DroEngine {

class FOLayoutMasterSet : public FObject {
    FO_DECLARE_CLASS(FOLayoutMasterSet, FObject, 0x0484DA40u, KN_layout_master_set)
    bool isValidChild(KvNode* child, KvNode* previous) override;
};

class PageMasterFO : public FObject {
    FO_DECLARE_BASE(PageMasterFO, FObject, 0x2CCB5265u)
};

class PageMasterRegionFO : public PageMasterFO {
    FO_DECLARE_BASE(PageMasterRegionFO, PageMasterFO, 0x42ABE1F6u)
    bool generatesReferenceArea() const override { return true; }
};

class FOSimplePageMaster : public PageMasterRegionFO {
    FO_DECLARE_CLASS(FOSimplePageMaster, PageMasterRegionFO, 0x228A54F6u, KN_simple_page_master)
    // Any number of region bodies, each other region at most once, in any order.
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()
};

class FOPageSequenceMaster : public PageMasterFO {
    FO_DECLARE_CLASS(FOPageSequenceMaster, PageMasterFO, 0xC3CCEBC0u, KN_page_sequence_master)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
};

class FOSinglePageMasterReference : public PageMasterFO {
    FO_DECLARE_CLASS(FOSinglePageMasterReference, PageMasterFO, 0xD7843536u, KN_single_page_master_reference)
    FO_DECLARE_PROPERTIES()
};

class FORepeatablePageMasterReference : public PageMasterFO {
    FO_DECLARE_CLASS(FORepeatablePageMasterReference, PageMasterFO, 0x558CF322u,
                     KN_repeatable_page_master_reference)
    FO_DECLARE_PROPERTIES()
};

class FORepeatablePageMasterAlternatives : public PageMasterFO {
    FO_DECLARE_CLASS(FORepeatablePageMasterAlternatives, PageMasterFO, 0x9DF8148Eu,
                     KN_repeatable_page_master_alternatives)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
};

class FOConditionalPageMasterReference : public PageMasterFO {
    FO_DECLARE_CLASS(FOConditionalPageMasterReference, PageMasterFO, 0xC5DC83A8u,
                     KN_conditional_page_master_reference)
    FO_DECLARE_PROPERTIES()
};

class FOPageSequence : public FObject {
    FO_DECLARE_CLASS(FOPageSequence, FObject, 0x888EC606u, KN_page_sequence)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()

public:
    // Properties whose values come from the region of the page master once pages are made
    // (from-page-master-region), in the order they were asked for.
    void addDefaultFromPageMasterRegion(KvName name);
    bool isDefaultFromPageMasterRegion(KvName name) const noexcept;

private:
    std::vector<KvName> m_fromPageMasterRegion;
};

class FOPageSequenceWrapper : public FObject {
    FO_DECLARE_CLASS(FOPageSequenceWrapper, FObject, 0x23F2068Au, KN_page_sequence_wrapper)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
};

class FOTitle : public FObject {
    FO_DECLARE_CLASS(FOTitle, FObject, 0x4D3811A4u, KN_title)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
};

class FOFolioPrefix : public FObject {
    FO_DECLARE_CLASS(FOFolioPrefix, FObject, 0xE1EC8AAEu, KN_folio_prefix)
    bool isFolioPrefixOrSuffix() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
};

class FOFolioSuffix : public FObject {
    FO_DECLARE_CLASS(FOFolioSuffix, FObject, 0xAC94C732u, KN_folio_suffix)
    bool isFolioPrefixOrSuffix() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
};

} // namespace DroEngine

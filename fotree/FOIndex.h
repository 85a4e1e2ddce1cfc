// The index FO classes: index ranges, key references and page-citation lists with their
// separators, prefixes and suffixes.
#pragma once

#include "formatter/FContext.h"
#include "fotree/FObject.h"

namespace DroEngine {

class FOIndexRangeBegin : public FObject {
    FO_DECLARE_CLASS(FOIndexRangeBegin, FObject, 0xE4FA2C4Cu, KN_index_range_begin)
    bool isNeutral() const override { return true; }
    FO_DECLARE_PROPERTIES()
    // Opens the empty area that carries the range's id and index key.
    void startFormatting() override;
};

class FOIndexRangeEnd : public FObject {
    FO_DECLARE_CLASS(FOIndexRangeEnd, FObject, 0x0C540B2Cu, KN_index_range_end)
    bool isNeutral() const override { return true; }
    FO_DECLARE_PROPERTIES()
};

class FOIndexKeyReference : public FObject {
    FO_DECLARE_CLASS(FOIndexKeyReference, FObject, 0x6F32E952u, KN_index_key_reference)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
};

class FOIndexPageCitationList : public FObject {
    FO_DECLARE_CLASS(FOIndexPageCitationList, FObject, 0xB0C6BFCEu, KN_index_page_citation_list)
    bool isInline() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
    // Its children are formatted only by the building of the citations.
    void startFormatting() override;
};

// The separators, prefix and suffix hold inline content and text.
class FOIndexPageCitationListSeparator : public FObject {
    FO_DECLARE_CLASS(FOIndexPageCitationListSeparator, FObject, 0xCDEA2FD4u, KN_index_page_citation_list_separator)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
};

class FOIndexPageCitationRangeSeparator : public FObject {
    FO_DECLARE_CLASS(FOIndexPageCitationRangeSeparator, FObject, 0x2BBCFFF4u,
                     KN_index_page_citation_range_separator)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
};

class FOIndexPageNumberPrefix : public FObject {
    FO_DECLARE_CLASS(FOIndexPageNumberPrefix, FObject, 0xF7C860A0u, KN_index_page_number_prefix)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
};

class FOIndexPageNumberSuffix : public FObject {
    FO_DECLARE_CLASS(FOIndexPageNumberSuffix, FObject, 0x42AEA198u, KN_index_page_number_suffix)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
};

// The bookkeeping of index keys in the document state. Entering an FO with an index key
// opens an entry; the first area begun inside it is attached; leaving it (or the
// fo:index-range-end of a range) closes it into an entry with its first and last area.
void openIndexKey(FContext::DocumentState& indexKeyLists, FObject* fo);
void attachIndexRangeArea(FContext::DocumentState& indexKeyLists, Area* area);
void closeIndexKey(FContext::DocumentState& indexKeyLists, FObject* fo, FContext* ctx);
// The area goes: entries starting at it go, entries ending at it are open again.
void removeIndexKeyEntries(FContext::DocumentState& indexKeyLists, Area* area);

// Lays out the page citations of the list from the index-key entries closed so far: one
// number per page, sorted, duplicates removed, runs of three or more pages merged into
// ranges when the list asks, with separators, prefixes, suffixes and links.
void buildIndexPageCitationList(FContext::DocumentState& indexKeyLists, FObject* listFO);

} // namespace DroEngine

/*
 * Judges the children of the index formatting objects and starts the formatting of a range begin
 * and of a citation list. The child checks look at the new child and the sibling before it, so the
 * order of the content is enforced one step at a time. A citation list steers the walk past its
 * children and passes itself, with the shared document state, to the builder, which lays out the
 * citations.
 */
#include "fotree/FOIndex.h"

namespace DroEngine {

namespace {

bool isInlineOrNeutral(const KvNode* child)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && (fo->isInline() || fo->isNeutral());
}

} // namespace

void FOIndexRangeBegin::startFormatting()
{
    setIdTraits();
}

void FOIndexPageCitationList::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    ctx->setNextFO(this, FOVisit::kLeaving);
    buildIndexPageCitationList(ctx->document, this);
}


bool FOIndexKeyReference::isValidChild(KvNode* child, KvNode* previous)
{
    // A prefix has to come first and a suffix may follow it or stand alone. Prefix then suffix
    // passes, while suffix then prefix, or either one twice, is refused.
    if (hasFOName(child, KvName(KN_index_page_number_prefix)))
        return !previous;
    if (hasFOName(child, KvName(KN_index_page_number_suffix)))
        return !previous || hasFOName(previous, KvName(KN_index_page_number_prefix));
    return false;
}

bool FOIndexPageCitationList::isValidChild(KvNode* child, KvNode* previous)
{
    // The previous sibling alone carries the order: list separator, range separator, then any
    // number of key references. Both separators are optional, and once a key reference is in,
    // neither can be added.
    if (hasFOName(child, KvName(KN_index_key_reference)))
        return !previous || hasFOName(previous, KvName(KN_index_key_reference)) ||
               hasFOName(previous, KvName(KN_index_page_citation_list_separator)) ||
               hasFOName(previous, KvName(KN_index_page_citation_range_separator));
    if (hasFOName(child, KvName(KN_index_page_citation_list_separator)))
        return !previous;
    if (hasFOName(child, KvName(KN_index_page_citation_range_separator)))
        return !previous || hasFOName(previous, KvName(KN_index_page_citation_list_separator));
    return false;
}

bool FOIndexPageCitationListSeparator::isValidChild(KvNode* child, KvNode*)
{
    return isInlineOrNeutral(child);
}

bool FOIndexPageCitationRangeSeparator::isValidChild(KvNode* child, KvNode*)
{
    return isInlineOrNeutral(child);
}

bool FOIndexPageNumberPrefix::isValidChild(KvNode* child, KvNode*)
{
    return isInlineOrNeutral(child);
}

bool FOIndexPageNumberSuffix::isValidChild(KvNode* child, KvNode*)
{
    return isInlineOrNeutral(child);
}

FO_PROPERTIES(FOIndexRangeBegin, KN_id, KN_index_class, KN_index_key)
FO_PROPERTIES(FOIndexRangeEnd, KN_ref_id)
FO_PROPERTIES(FOIndexKeyReference, KN_page_number_treatment, KN_ref_index_key)
FO_PROPERTIES(FOIndexPageCitationList, KN_merge_sequential_page_numbers, KN_merge_ranges_across_index_key_references,
              KN_merge_pages_across_index_key_references)

} // namespace DroEngine

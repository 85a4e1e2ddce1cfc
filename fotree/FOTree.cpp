/*
 * Turns parsed element names into formatting objects and keeps the document-wide records that
 * outlive single objects: ids, pending link destinations and the tables whose saved walk positions
 * are still held. Two constant tables pair element names with maker functions; they become hash
 * maps on first use, and createElementNS reaches them through createFO. Elements of foreign
 * namespaces fall back to the plain document factory, while an unknown name in either known
 * namespace is reported and yields null. Errors go through the formatter and are dropped when
 * there is none. Saved walk positions must be released before the tree goes, because they and
 * their tables hold each other.
 */
#include "fotree/FOTree.h"

#include <iterator>

#include "Formatter.h"
#include "common/KvParser.h"
#include "common/KvXmlUtil.h"
#include "formatter/FContext.h"
#include "fotree/FOBlocks.h"
#include "fotree/FODocumentObjects.h"
#include "fotree/FODynamic.h"
#include "fotree/FOFlows.h"
#include "fotree/FOIndex.h"
#include "fotree/FOInlines.h"
#include "fotree/FOLists.h"
#include "fotree/FOMarkers.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTables.h"
#include "fotree/QVRObjects.h"
#include "fotree/TextFO.h"

namespace DroEngine {

namespace {

using FOMaker = FObject* (*)(KvDocument*);

// One instantiation per class gives a plain function pointer, which lets the tables below be
// compile-time constants. The object comes back without a holder, so the caller must put it in a
// KvPtr at once, as createFO does.
template <class T>
FObject* makeFO(KvDocument* owner)
{
    return new T(owner);
}

struct FOElement {
    KvNameEnum name;
    FOMaker make;
};

// The order of rows does not matter, since they are hashed before use. Shared bases such as
// FOTableHeaderFooter have no row: only classes that stand for an element can be made by name.
constexpr FOElement kFOElements[] = {
    {KN_basic_link, makeFO<FOBasicLink>},
    {KN_bidi_override, makeFO<FOBidiOverride>},
    {KN_block, makeFO<FOBlock>},
    {KN_block_container, makeFO<FOBlockContainer>},
    {KN_bookmark, makeFO<FOBookmark>},
    {KN_bookmark_title, makeFO<FOBookmarkTitle>},
    {KN_bookmark_tree, makeFO<FOBookmarkTree>},
    {KN_change_bar_begin, makeFO<FOChangeBarBegin>},
    {KN_change_bar_end, makeFO<FOChangeBarEnd>},
    {KN_character, makeFO<FOCharacter>},
    {KN_color_profile, makeFO<FOColorProfile>},
    {KN_conditional_page_master_reference, makeFO<FOConditionalPageMasterReference>},
    {KN_declarations, makeFO<FODeclarations>},
    {KN_external_graphic, makeFO<FOExternalGraphic>},
    {KN_float, makeFO<FOFloat>},
    {KN_flow, makeFO<FOFlow>},
    {KN_flow_assignment, makeFO<FOFlowAssignment>},
    {KN_flow_map, makeFO<FOFlowMap>},
    {KN_flow_name_specifier, makeFO<FOFlowNameSpecifier>},
    {KN_flow_source_list, makeFO<FOFlowSourceList>},
    {KN_flow_target_list, makeFO<FOFlowTargetList>},
    {KN_folio_prefix, makeFO<FOFolioPrefix>},
    {KN_folio_suffix, makeFO<FOFolioSuffix>},
    {KN_footnote, makeFO<FOFootnote>},
    {KN_footnote_body, makeFO<FOFootnoteBody>},
    {KN_index_key_reference, makeFO<FOIndexKeyReference>},
    {KN_index_page_citation_list, makeFO<FOIndexPageCitationList>},
    {KN_index_page_citation_list_separator, makeFO<FOIndexPageCitationListSeparator>},
    {KN_index_page_citation_range_separator, makeFO<FOIndexPageCitationRangeSeparator>},
    {KN_index_page_number_prefix, makeFO<FOIndexPageNumberPrefix>},
    {KN_index_page_number_suffix, makeFO<FOIndexPageNumberSuffix>},
    {KN_index_range_begin, makeFO<FOIndexRangeBegin>},
    {KN_index_range_end, makeFO<FOIndexRangeEnd>},
    {KN_initial_property_set, makeFO<FOInitialPropertySet>},
    {KN_inline, makeFO<FOInline>},
    {KN_inline_container, makeFO<FOInlineContainer>},
    {KN_instream_foreign_object, makeFO<FOInstreamForeignObject>},
    {KN_layout_master_set, makeFO<FOLayoutMasterSet>},
    {KN_leader, makeFO<FOLeader>},
    {KN_list_block, makeFO<FOListBlock>},
    {KN_list_item, makeFO<FOListItem>},
    {KN_list_item_body, makeFO<FOListItemBody>},
    {KN_list_item_label, makeFO<FOListItemLabel>},
    {KN_marker, makeFO<FOMarker>},
    {KN_multi_case, makeFO<FOMultiCase>},
    {KN_multi_properties, makeFO<FOMultiProperties>},
    {KN_multi_property_set, makeFO<FOMultiPropertySet>},
    {KN_multi_switch, makeFO<FOMultiSwitch>},
    {KN_multi_toggle, makeFO<FOMultiToggle>},
    {KN_page_number, makeFO<FOPageNumber>},
    {KN_page_number_citation, makeFO<FOPageNumberCitation>},
    {KN_page_number_citation_last, makeFO<FOPageNumberCitationLast>},
    {KN_page_sequence, makeFO<FOPageSequence>},
    {KN_page_sequence_master, makeFO<FOPageSequenceMaster>},
    {KN_page_sequence_wrapper, makeFO<FOPageSequenceWrapper>},
    {KN_region_after, makeFO<FORegionAfter>},
    {KN_region_before, makeFO<FORegionBefore>},
    {KN_region_body, makeFO<FORegionBody>},
    {KN_region_end, makeFO<FORegionEnd>},
    {KN_region_name_specifier, makeFO<FORegionNameSpecifier>},
    {KN_region_start, makeFO<FORegionStart>},
    {KN_repeatable_page_master_alternatives, makeFO<FORepeatablePageMasterAlternatives>},
    {KN_repeatable_page_master_reference, makeFO<FORepeatablePageMasterReference>},
    {KN_retrieve_marker, makeFO<FORetrieveMarker>},
    {KN_retrieve_table_marker, makeFO<FORetrieveTableMarker>},
    {KN_root, makeFO<FORoot>},
    {KN_scaling_value_citation, makeFO<FOScalingValueCitation>},
    {KN_simple_page_master, makeFO<FOSimplePageMaster>},
    {KN_single_page_master_reference, makeFO<FOSinglePageMasterReference>},
    {KN_static_content, makeFO<FOStaticContent>},
    {KN_table, makeFO<FOTable>},
    {KN_table_and_caption, makeFO<FOTableAndCaption>},
    {KN_table_body, makeFO<FOTableBody>},
    {KN_table_caption, makeFO<FOTableCaption>},
    {KN_table_cell, makeFO<FOTableCell>},
    {KN_table_column, makeFO<FOTableColumn>},
    {KN_table_footer, makeFO<FOTableFooter>},
    {KN_table_header, makeFO<FOTableHeader>},
    {KN_table_row, makeFO<FOTableRow>},
    {KN_title, makeFO<FOTitle>},
    {KN_wrapper, makeFO<FOWrapper>},
};
// A row dropped or added by accident stops the build here. Only the number of rows is checked, not
// that each name is paired with the right class.
static_assert(std::size(kFOElements) == 81, "the XSL-FO namespace has 81 elements");

// Element and class names differ for two rows: space_after_punctuation makes the End class and
// space_before_punctuation the Start class.
constexpr FOElement kExtensionElements[] = {
    {KN_document_info, makeFO<QVRODocumentInfo>},
    {KN_footnote_number, makeFO<QVROFootnoteNumber>},
    {KN_footnote_number_citation, makeFO<QVROFootnoteNumberCitation>},
    {KN_output_volume_info, makeFO<QVROOutputVolumeInfo>},
    {KN_space_after_punctuation, makeFO<QVROSpaceEndPunctuation>},
    {KN_space_before_punctuation, makeFO<QVROSpaceStartPunctuation>},
    {KN_space_between_digit_and_punctuation, makeFO<QVROSpaceBetweenDigitAndPunctuation>},
    {KN_space_between_punctuation_and_digit, makeFO<QVROSpaceBetweenPunctuationAndDigit>},
};
static_assert(std::size(kExtensionElements) == 8, "the extension namespace has 8 elements");

using FOMakerMap = std::unordered_map<int32_t, FOMaker>;

template <size_t N>
FOMakerMap buildMakers(const FOElement (&table)[N])
{
    // Asking for two buckets per row, 162 for the 81 FO elements, keeps the map at most half full,
    // so it is not rehashed while being filled.
    FOMakerMap map(2 * N);
    for (const FOElement& e : table)
        map.emplace(static_cast<int32_t>(e.name), e.make);
    return map;
}

// Uses find rather than indexing, so an unknown name gives null and adds nothing to the shared
// map.
FOMaker findMaker(const FOMakerMap& makers, KvName name)
{
    auto it = makers.find(name.getCode());
    return it == makers.end() ? nullptr : it->second;
}

} // namespace

FOTree::FOTree(Formatter* formatter) : m_formatter(formatter), m_idMap(8)
{
    m_idMap.max_load_factor(1.0f);
}

// The positions go first: a saved position holds its table and the table holds the position, so
// neither count would reach zero until that ring is broken.
FOTree::~FOTree()
{
    releaseSavedWalkPositions();
    m_pendingDestinations.clear();
    m_idMap.clear();
}

// Null is ignored, and a table passed twice keeps its single entry. The hold stored as the value
// keeps the raw pointer used as the key valid.
void FOTree::holdSavedWalkPosition(FObject* table)
{
    if (table)
        m_savedPositionHolders.emplace(table, KvPtr<FObject>(table));
}

void FOTree::releaseSavedWalkPositions()
{
    // Taken out first: releasing a position may release the last hold on other tables.
    std::unordered_map<FObject*, KvPtr<FObject>> holders;
    // The member is empty from here on, so a second call finds nothing to do. The local holds keep
    // each table alive through the loop and are dropped together on return.
    holders.swap(m_savedPositionHolders);
    for (auto& [fo, hold] : holders) {
        if (auto* table = kvCast<FOTable>(fo))
            table->releaseSavedWalkPosition();
    }
}

KvPtr<FObject> FOTree::createFO(KvName namespaceUri, KvName localName)
{
    // Both maps are built once, at the first call, and shared by all trees; the language makes
    // that first build thread-safe.
    static const FOMakerMap foMakers = buildMakers(kFOElements);
    static const FOMakerMap extensionMakers = buildMakers(kExtensionElements);
    FOMaker make = nullptr;
    if (namespaceUri == getFONamespaceUri())
        make = findMaker(foMakers, localName);
    else if (namespaceUri == getExtensionNamespaceUri())
        make = findMaker(extensionMakers, localName);
    return make ? KvPtr<FObject>(make(this)) : KvPtr<FObject>();
}

KvPtr<KvElement> FOTree::createElementNS(KvName namespaceUri, KvName prefix, KvName localName)
{
    const KvName fo = getFONamespaceUri();
    // A wrong first element is reported but still created: a document that starts with fo:block
    // gets the error naming fo:root and then its block. The test applies as long as no document
    // element is set.
    if (!getDocumentElement() && !(namespaceUri == fo && localName == KN_root))
        reportFactoryError(DRERR_NOT_GIVEN, UNICODE_STRING_SIMPLE("fo:root"));
    if (namespaceUri != fo && namespaceUri != getExtensionNamespaceUri())
        return KvDocument::createElementNS(namespaceUri, prefix, localName);
    KvPtr<FObject> element = createFO(namespaceUri, localName);
    // The returned pointer takes its own hold on the object before the local one lets go.
    if (element)
        return KvPtr<KvElement>(element.get());
    // An unknown FO element is reported by local name alone, an extension element with its prefix.
    if (namespaceUri == fo)
        reportFactoryError(DRERR_UNKNOWN_FO_ELEMENT, localName.toString());
    else
        reportFactoryError(DRERR_UNKNOWN_EXTENSION_ELEMENT, KvXmlUtil::makeQName(prefix, localName));
    return nullptr;
}

// The overload with three names would hide the base's version with two, so this one passes the
// call on.
KvPtr<KvElement> FOTree::createElementNS(KvName namespaceUri, KvName qualifiedName)
{
    return KvDocument::createElementNS(namespaceUri, qualifiedName);
}

KvPtr<KvNode> FOTree::createTextNodeElement(const UnicodeString& text, KvNode* parent)
{
    // Only text below an FO becomes a TextFO that can be formatted; under another parent, or none,
    // it stays an ordinary text node.
    if (parent && parent->isA(FObject::getStaticTypeID()))
        return KvPtr<KvNode>(new TextFO(this, text));
    return createTextNode(text);
}

FObject* FOTree::getRootFO() const
{
    // Null also when the document element is foreign or another FO, which can happen because
    // createElementNS only reports a wrong first element.
    KvElement* element = getDocumentElement();
    if (!element || !element->isFO() || element->getFOName() != KN_root)
        return nullptr;
    return kvCast<FObject>(element);
}

FObject* FOTree::findFOById(KvName id) const
{
    auto it = m_idMap.find(id);
    return it == m_idMap.end() ? nullptr : it->second;
}

// False only while the context is reformatting. True does not mean something was queued: a
// destination without a name and any destination in the second pass also return true. A null
// context counts as not reformatting.
bool FOTree::addPendingDestination(FContext* context, const UnicodeString& destination)
{
    if (context && context->isReformatting())
        return false;
    const KvValue parsed = KvParser::parseInternalDestination(destination, 1);
    const KvName name = parsed.getNamedItem(KvName(KN_name)).getNameValue();
    if (name.isNull() || (m_formatter && m_formatter->isSecondPass()))
        return true;
    // No search for an earlier entry is made, so a destination named by two links is queued twice.
    m_pendingDestinations.push_back(name);
    return true;
}

void FOTree::parserWarning(const KvError& warning)
{
    if (m_formatter)
        m_formatter->issueError(warning, false);
}

void FOTree::reportFactoryError(DREngineErrorCode code, const UnicodeString& argument)
{
    // Leaves before the message is built, since without a formatter nobody would receive it.
    if (!m_formatter)
        return;
    // No FO exists yet to carry a position: the formatter takes the parser's.
    m_formatter->issueError(KvError(code, Formatter::generateErrorMessage(code, argument)), false);
}

} // namespace DroEngine

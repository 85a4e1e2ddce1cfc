// The FO document: element factory, class identities, serial numbers, inspection output and
// applicable properties.
#include <gtest/gtest.h>

#include <sstream>

#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOBlocks.h"
#include "fotree/FOInlines.h"
#include "fotree/FOTables.h"
#include "fotree/QVRObjects.h"
#include "fotree/TextFO.h"
#include "properties/FPName.h"
#include "settings/DRSettings.h"
#include "fotree/support/FOTestSupport.h"

namespace DroEngine::test {
namespace {

// This is an opening tag without its end, so a test that uses it appends its own content and
// closes with </fo:root>. It binds the fo prefix and no other; tests that need the extension
// namespace bound write their own root element instead.
const std::string kRootStart = std::string("<fo:root xmlns:fo='") + kFONamespace + "'>";

// One expected row of the factory test. The extension flag picks the namespace the element is
// created in, the prefix that is asked for, and the prefix that must come back.
struct ClassCase {
    const char* element;
    bool extension;
    const char* typeName;
    uint32_t typeID;
};

// The type IDs are written out as literals rather than read from the classes, so a class whose ID
// changes fails here. Class names mostly follow the element name with the hyphens dropped, but not
// by rule: space-after-punctuation maps to QVROSpaceEndPunctuation, so a new row needs the real
// class name.
constexpr ClassCase kClasses[] = {
    {"basic-link", false, "FOBasicLink", 0x8854347C},
    {"bidi-override", false, "FOBidiOverride", 0x4FC21AE8},
    {"block", false, "FOBlock", 0x669EAFD6},
    {"block-container", false, "FOBlockContainer", 0xEF1A865E},
    {"bookmark", false, "FOBookmark", 0x6476A528},
    {"bookmark-title", false, "FOBookmarkTitle", 0xCD8D6E73},
    {"bookmark-tree", false, "FOBookmarkTree", 0x28B5EC37},
    {"change-bar-begin", false, "FOChangeBarBegin", 0xC600C694},
    {"change-bar-end", false, "FOChangeBarEnd", 0xD70F4023},
    {"character", false, "FOCharacter", 0x44E8A07E},
    {"color-profile", false, "FOColorProfile", 0xDCFEF0FE},
    {"conditional-page-master-reference", false, "FOConditionalPageMasterReference", 0xC5DC83A8},
    {"declarations", false, "FODeclarations", 0x8F32C23C},
    {"external-graphic", false, "FOExternalGraphic", 0xBD5C0E66},
    {"float", false, "FOFloat", 0x60DE3ADA},
    {"flow", false, "FOFlow", 0x5F06FA5C},
    {"flow-assignment", false, "FOFlowAssignment", 0x08C60E0A},
    {"flow-map", false, "FOFlowMap", 0xE4EEC520},
    {"flow-name-specifier", false, "FOFlowNameSpecifier", 0x219C692E},
    {"flow-source-list", false, "FOFlowSourceList", 0x9706959C},
    {"flow-target-list", false, "FOFlowTargetList", 0xC716A968},
    {"folio-prefix", false, "FOFolioPrefix", 0xE1EC8AAE},
    {"folio-suffix", false, "FOFolioSuffix", 0xAC94C732},
    {"footnote", false, "FOFootnote", 0xE680C5A8},
    {"footnote-body", false, "FOFootnoteBody", 0x553A254A},
    {"index-key-reference", false, "FOIndexKeyReference", 0x6F32E952},
    {"index-page-citation-list", false, "FOIndexPageCitationList", 0xB0C6BFCE},
    {"index-page-citation-list-separator", false, "FOIndexPageCitationListSeparator", 0xCDEA2FD4},
    {"index-page-citation-range-separator", false, "FOIndexPageCitationRangeSeparator", 0x2BBCFFF4},
    {"index-page-number-prefix", false, "FOIndexPageNumberPrefix", 0xF7C860A0},
    {"index-page-number-suffix", false, "FOIndexPageNumberSuffix", 0x42AEA198},
    {"index-range-begin", false, "FOIndexRangeBegin", 0xE4FA2C4C},
    {"index-range-end", false, "FOIndexRangeEnd", 0x0C540B2C},
    {"initial-property-set", false, "FOInitialPropertySet", 0x0D56A2E4},
    {"inline", false, "FOInline", 0xA72430BA},
    {"inline-container", false, "FOInlineContainer", 0x0CCE14F2},
    {"instream-foreign-object", false, "FOInstreamForeignObject", 0x2444889C},
    {"layout-master-set", false, "FOLayoutMasterSet", 0x0484DA40},
    {"leader", false, "FOLeader", 0x92BE9498},
    {"list-block", false, "FOListBlock", 0xE8569E02},
    {"list-item", false, "FOListItem", 0x97E2CA72},
    {"list-item-body", false, "FOListItemBody", 0xFF9EF162},
    {"list-item-label", false, "FOListItemLabel", 0x0096DC58},
    {"marker", false, "FOMarker", 0xB9BE9A62},
    {"multi-case", false, "FOMultiCase", 0xF3B6F432},
    {"multi-properties", false, "FOMultiProperties", 0x536A0E36},
    {"multi-property-set", false, "FOMultiPropertySet", 0x1CECFC54},
    {"multi-switch", false, "FOMultiSwitch", 0x56165BF4},
    {"multi-toggle", false, "FOMultiToggle", 0xCFDA886E},
    {"page-number", false, "FOPageNumber", 0xE3AE255C},
    {"page-number-citation", false, "FOPageNumberCitation", 0xCCE42472},
    {"page-number-citation-last", false, "FOPageNumberCitationLast", 0xEC20E5EE},
    {"page-sequence", false, "FOPageSequence", 0x888EC606},
    {"page-sequence-master", false, "FOPageSequenceMaster", 0xC3CCEBC0},
    {"page-sequence-wrapper", false, "FOPageSequenceWrapper", 0x23F2068A},
    {"region-after", false, "FORegionAfter", 0x2BD08BAA},
    {"region-before", false, "FORegionBefore", 0xF070835C},
    {"region-body", false, "FORegionBody", 0x48D6229E},
    {"region-end", false, "FORegionEnd", 0xDEFE33CA},
    {"region-name-specifier", false, "FORegionNameSpecifier", 0xC0B6A8E0},
    {"region-start", false, "FORegionStart", 0x69E639BA},
    {"repeatable-page-master-alternatives", false, "FORepeatablePageMasterAlternatives", 0x9DF8148E},
    {"repeatable-page-master-reference", false, "FORepeatablePageMasterReference", 0x558CF322},
    {"retrieve-marker", false, "FORetrieveMarker", 0x3E683B62},
    {"retrieve-table-marker", false, "FORetrieveTableMarker", 0x08E20CBE},
    {"root", false, "FORoot", 0x0E3C38EE},
    {"scaling-value-citation", false, "FOScalingValueCitation", 0xB3FE4CF6},
    {"simple-page-master", false, "FOSimplePageMaster", 0x228A54F6},
    {"single-page-master-reference", false, "FOSinglePageMasterReference", 0xD7843536},
    {"static-content", false, "FOStaticContent", 0x839E3EE6},
    {"table", false, "FOTable", 0x997A1744},
    {"table-and-caption", false, "FOTableAndCaption", 0xF7BC22F0},
    {"table-body", false, "FOTableBody", 0x841C7D6A},
    {"table-caption", false, "FOTableCaption", 0x56E82668},
    {"table-cell", false, "FOTableCell", 0x45DAE4F4},
    {"table-column", false, "FOTableColumn", 0x1C16ABEA},
    {"table-footer", false, "FOTableFooter", 0x321211DC},
    {"table-header", false, "FOTableHeader", 0x26D4B7B2},
    {"table-row", false, "FOTableRow", 0x92B6FB08},
    {"title", false, "FOTitle", 0x4D3811A4},
    {"wrapper", false, "FOWrapper", 0xA726805A},
    {"document-info", true, "QVRODocumentInfo", 0x628E2213},
    {"footnote-number", true, "QVROFootnoteNumber", 0xA8CD8D3A},
    {"footnote-number-citation", true, "QVROFootnoteNumberCitation", 0x0B34FB64},
    {"output-volume-info", true, "QVROOutputVolumeInfo", 0x5A8DADB9},
    {"space-after-punctuation", true, "QVROSpaceEndPunctuation", 0xC2D6FACF},
    {"space-before-punctuation", true, "QVROSpaceStartPunctuation", 0x5405F5A7},
    {"space-between-digit-and-punctuation", true, "QVROSpaceBetweenDigitAndPunctuation", 0x793654AD},
    {"space-between-punctuation-and-digit", true, "QVROSpaceBetweenPunctuationAndDigit", 0xDA19ADD7},
};

// Creates an element per table row through the tree's factory and compares class name, type ID,
// names and namespace with that row. SCOPED_TRACE puts the element name into a failure message,
// since the loop shares the same assertions for all rows.
TEST(FOTreeTest, EveryElementBecomesItsClass)
{
    // The count is 81 formatting objects plus 8 extension elements. It catches a row lost from the
    // table, which the loop would not notice, and has to be raised together with any row added.
    ASSERT_EQ(std::size(kClasses), 89u);
    KvPtr<Formatter> formatter = newFormatter();
    FOTree* tree = formatter->getFOTree();
    // A root first, so that no element below counts as a misplaced document element.
    tree->appendChild(tree->createElementNS(getFONamespaceUri(), KvName(KN_fo), KvName(KN_root)).get());
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.element);
        const KvName ns = c.extension ? getExtensionNamespaceUri() : getFONamespaceUri();
        // Extension rows ask for the prefix x, so they can tell a fixed prefix from a copied one:
        // x:document-info has to come back as qvr:document-info. The fo rows ask for the prefix
        // they expect anyway.
        KvPtr<KvElement> element = tree->createElementNS(ns, KvName(c.extension ? "x" : "fo"), KvName(c.element));
        ASSERT_TRUE(element);
        EXPECT_EQ(utf8(element->getTypeName()), c.typeName);
        EXPECT_EQ(element->getTypeID(), c.typeID);
        // The object has to answer to its own ID and, on the next line, to that of the FObject
        // base, so isA() is tested at both ends of the class chain.
        EXPECT_TRUE(element->isA(c.typeID));
        EXPECT_TRUE(element->isA(FObject::getStaticTypeID()));
        EXPECT_TRUE(element->isFO());
        EXPECT_EQ(element->getLocalName(), KvName(c.element));
        EXPECT_EQ(element->getNamespaceUri(), ns);
        // The prefix is the class's own, whatever the document wrote.
        EXPECT_EQ(element->getPrefix(), KvName(c.extension ? KN_qvr : KN_fo));
        EXPECT_EQ(utf8(element->getNodeName()), std::string(c.extension ? "qvr:" : "fo:") + c.element);
        if (c.extension) {
            EXPECT_TRUE(utf8(element->getTypeName()).starts_with("QVRO"));
        }
    }
    // Checked once after the loop: creating the whole table, root included, must not have left an
    // error with the formatter.
    EXPECT_FALSE(formatter->hasError());
}

// Objects are made with createFO() on a bare tree, without a formatter, and asked about the IDs of
// their base classes. IDs that are missing from kClasses belong to bases that no element in that
// table creates directly.
TEST(FOTreeTest, TypeHierarchies)
{
    KvPtr<FOTree> tree(new FOTree);
    KvPtr<FObject> last = tree->createFO(getFONamespaceUri(), KvName(KN_page_number_citation_last));
    EXPECT_TRUE(last->isA(0xEC20E5EE));
    // 0xCCE42472 is the table's ID for page-number-citation, so the citation of the last page is a
    // kind of page-number-citation. It is not a kind of page-number, whose ID 0xE3AE255C has to be
    // refused below.
    EXPECT_TRUE(last->isA(0xCCE42472));
    EXPECT_TRUE(last->isA(0x568F5384));
    EXPECT_TRUE(last->isA(KvElement::getStaticTypeID()));
    EXPECT_FALSE(last->isA(0xE3AE255C));

    KvPtr<FObject> digit = tree->createFO(getExtensionNamespaceUri(), KvName(KN_space_between_punctuation_and_digit));
    // The first ID is the element's own from the table, the other three are ancestors. The last
    // one, 0x568F5384, was also accepted by the page number citation above, so the two classes
    // share that base. The ID is streamed in hexadecimal because the assertion text alone would
    // not tell which pass failed.
    for (uint32_t id : {0xDA19ADD7u, 0x7A2DBF4Bu, 0x3FEE9D84u, 0x568F5384u})
        EXPECT_TRUE(digit->isA(id)) << std::hex << id;
    EXPECT_TRUE(digit->isQVRO());

    KvPtr<FObject> header = tree->createFO(getFONamespaceUri(), KvName(KN_table_header));
    EXPECT_TRUE(header->isA(0xC5403EB9));
    KvPtr<FObject> master = tree->createFO(getFONamespaceUri(), KvName(KN_simple_page_master));
    EXPECT_TRUE(master->isA(0x42ABE1F6) && master->isA(0x2CCB5265));
    EXPECT_TRUE(master->generatesReferenceArea());
    KvPtr<FObject> character = tree->createFO(getFONamespaceUri(), KvName(KN_character));
    // An fo:character answers to isText() and isInline() and, as the next line checks, is still an
    // element. Code that needs to know whether it holds a text node therefore cannot rely on
    // isText(); the text nodes further down are recognised by isTextNode().
    EXPECT_TRUE(character->isA(0xBB228E52) && character->isText() && character->isInline());
    EXPECT_TRUE(character->isElement());
}

// The predicates are asked of freshly created objects without parent, attributes or formatting, so
// the answers come from the class alone.
TEST(FOTreeTest, KindPredicatesOfTheContentModels)
{
    KvPtr<FOTree> tree(new FOTree);
    // Each call makes a new object. The returned pointer lives to the end of the full expression,
    // which is enough for a single question; the loop below keeps it in a variable because it asks
    // several things and then prints the name. Two calls for KN_block in one assertion are two
    // different blocks.
    auto fo = [&](KvNameEnum name) { return tree->createFO(getFONamespaceUri(), KvName(name)); };
    EXPECT_TRUE(fo(KN_footnote)->isInline());
    EXPECT_TRUE(fo(KN_footnote)->isOutOfLine());
    EXPECT_TRUE(fo(KN_float)->isNeutral());
    EXPECT_TRUE(fo(KN_index_page_citation_list)->isInline());
    EXPECT_TRUE(fo(KN_multi_toggle)->isInline());
    // These four fit none of the three kinds. The disjunction has to be false as a whole, so a
    // class that starts to answer yes to any one of the predicates fails here with its node name.
    for (KvNameEnum none : {KN_multi_case, KN_list_item, KN_list_item_label, KN_list_item_body}) {
        KvPtr<FObject> f = fo(none);
        EXPECT_FALSE(f->isBlock() || f->isInline() || f->isNeutral()) << utf8(f->getNodeName());
    }
    EXPECT_TRUE(fo(KN_block)->isLineContainer() && fo(KN_block)->isBidiParagraph());
    EXPECT_TRUE(fo(KN_table_and_caption)->isBlock());
    EXPECT_TRUE(fo(KN_inline_container)->isInlineBlock());
    EXPECT_TRUE(fo(KN_change_bar_end)->isChangeBar());
    EXPECT_TRUE(fo(KN_retrieve_table_marker)->isRetrieveMarker() && fo(KN_retrieve_table_marker)->isNeutral());
    // The argument changes the answer for a bidi-override: it is accepted with false and refused
    // with true. Both calls are needed to pin that down.
    EXPECT_TRUE(fo(KN_bidi_override)->isBlockOrBdo(false));
    EXPECT_FALSE(fo(KN_bidi_override)->isBlockOrBdo(true));
    // An element without content still returns one character as its text, and which one depends on
    // the class: a line feed for a block, U+2029 PARAGRAPH SEPARATOR for a list block, and U+FFFC
    // OBJECT REPLACEMENT CHARACTER for a leader.
    EXPECT_EQ(fo(KN_block)->getText(), UnicodeString(char16_t(0x0A)));
    EXPECT_EQ(fo(KN_list_block)->getText(), UnicodeString(char16_t(0x2029)));
    EXPECT_EQ(fo(KN_leader)->getText(), UnicodeString(char16_t(0xFFFC)));
}

// The prefix rule of the factory test again, this time through the parser: the document binds x to
// the extension namespace and writes x:document-info, and the node in the tree is still named
// qvr:document-info.
TEST(FOTreeTest, ExtensionPrefixIsFixedWhateverTheDocumentBinds)
{
    LoadedFO fo = loadFO(std::string("<fo:root xmlns:fo='") + kFONamespace + "' xmlns:x='" + kExtensionNamespaceUri +
                         "'><x:document-info/><fo:layout-master-set/></fo:root>");
    // Reading the first message is fine here although the list is normally empty, because the
    // streamed part of an assertion is evaluated on failure only, and then there is an error to
    // show.
    ASSERT_TRUE(fo.errors.empty()) << fo.messages()[0];
    KvNode* info = fo.tree->getRootFO()->getFirstChild();
    ASSERT_TRUE(info && info->isA(QVRODocumentInfo::getStaticTypeID()));
    EXPECT_EQ(info->getPrefix(), KvName(KN_qvr));
    EXPECT_EQ(utf8(info->getNodeName()), "qvr:document-info");
}

// Numbers are handed out as objects are created, so a parsed document is numbered in document
// order: root 0, layout-master-set 1, declarations 2. A deep clone goes on from there with root 3
// and children 4 and 5, which leaves 6 as the next number.
TEST(FOTreeTest, SerialNumbersCountInOrderOfCreationClonesIncluded)
{
    LoadedFO fo = loadFO(kRootStart + "<fo:layout-master-set/><fo:declarations/></fo:root>");
    FObject* root = fo.tree->getRootFO();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getFOId(), 0);
    EXPECT_EQ(kvCast<FObject>(root->getFirstChild())->getFOId(), 1);
    EXPECT_EQ(kvCast<FObject>(root->getLastChild())->getFOId(), 2);
    // The same value is stored twice on purpose, once as an attribute and once in the map of
    // specified values. The clone can then show which of the two stores is carried over.
    root->setAttribute(KvName(KN_media_usage), KvValue(KvName(KN_paginate)));
    root->getSpecifiedValues()->setNamedItem(KvName(KN_media_usage), KvValue(KvName(KN_paginate)));
    KvPtr<KvNode> copy = root->cloneNode(true);
    FObject* rootCopy = kvCast<FObject>(copy.get());
    ASSERT_TRUE(rootCopy && rootCopy->isA(0x0E3C38EE));
    // The copied root is numbered before its children, as when parsing. Its last child has 5, so
    // the first one took 4.
    EXPECT_EQ(rootCopy->getFOId(), 3);
    EXPECT_EQ(kvCast<FObject>(rootCopy->getLastChild())->getFOId(), 5);
    // The element is copied with its attributes; the property maps are not.
    EXPECT_TRUE(rootCopy->hasAttribute(KvName(KN_media_usage)));
    EXPECT_TRUE(rootCopy->getSpecifiedValues()->isEmpty());
    EXPECT_EQ(fo.tree->getNextFOId(), 6u);
    EXPECT_TRUE(fo.errors.empty());

    // Outside an FO document an FO has no serial number.
    KvPtr<KvDocument> plain(new KvDocument);
    KvPtr<FOBlock> block(new FOBlock(plain.get()));
    // Zero is a real serial number, that of the first object, so the missing number is -1. Code
    // that asks whether an object has a number must test for a negative value, not for zero.
    EXPECT_EQ(block->getFOId(), -1);
}

// Saving the tree adds the flag word and the serial number to the elements as attributes. The test
// looks for single attributes in the output instead of comparing the whole text, so their order
// does not matter. The closing quote in a search string keeps fo-id="1" from matching a longer
// number.
TEST(FOTreeTest, InspectionAttributes)
{
    LoadedFO fo = loadFO(kRootStart + "<fo:layout-master-set/></fo:root>");
    FObject* root = fo.tree->getRootFO();
    FObject* masters = kvCast<FObject>(root->getFirstChild());
    // Flags and direction code go onto the root before the child is entered, because the child's
    // expected flag word includes the direction code it inherits at that moment. Setting them
    // after beforeFormatting() would change the second expected value.
    root->setNodeFlag(FOFlag::hasBorder | FOFlag::hasPadding, true);
    root->setDirectionCode(3);
    masters->beforeFormatting();
    masters->afterFormatting();
    const std::string xml = saveToString(fo.tree.get());
    // Flag words in upper-case hexadecimal: the loaded bit and the engine's own. The visited
    // child has its properties resolved (inheriting the root's direction code) and is formatted.
    EXPECT_NE(xml.find("qvr:fo-flags=\"14C01\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("qvr:fo-id=\"0\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("qvr:fo-flags=\"F01\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("qvr:fo-id=\"1\""), std::string::npos) << xml;
    // The source document binds the fo prefix alone, so this declaration has to be added when the
    // tree is written; otherwise the qvr attributes would have no namespace.
    EXPECT_NE(xml.find(std::string("xmlns:qvr=\"") + kExtensionNamespaceUri + "\""), std::string::npos) << xml;

    // An FO outside an FO document writes its flags and no serial number.
    KvPtr<KvDocument> plain(new KvDocument);
    KvPtr<FOBlock> block(new FOBlock(plain.get()));
    plain->appendChild(block.get());
    // Called on the spot, so the stream stays local and the result can be const.
    const std::string plainXml = [&] {
        std::ostringstream out;
        plain->save(out);
        return out.str();
    }();
    // The prefix is left out of the search, so the test does not depend on it. The flag word is 0,
    // without the loaded bit, because this block was constructed directly and not read by the
    // parser. The missing fo-id goes with a getFOId() of -1.
    EXPECT_NE(plainXml.find("fo-flags=\"0\""), std::string::npos) << plainXml;
    EXPECT_EQ(plainXml.find("fo-id"), std::string::npos) << plainXml;
}

TEST(FOTreeTest, VerboseInspectionWritesTheSpecifiedValues)
{
    LoadedFO fo = loadFO(kRootStart + "</fo:root>");
    FObject* root = fo.tree->getRootFO();
    // The value goes into the map of specified values and not into the attributes. A media-usage
    // attribute in the output can therefore come from nowhere but the map.
    root->getSpecifiedValues()->setNamedItem(KvName(KN_media_usage), KvValue(KvName(KN_paginate)));
    DRSettings* settings = fo.formatter->getSettings();
    // The setting has to be on while the tree is being written, so it encloses just the save and
    // is switched back before the result is examined.
    settings->setVerboseXmlOutput(true);
    const std::string verbose = saveToString(fo.tree.get());
    settings->setVerboseXmlOutput(false);
    // The search starts at the colon and leaves the prefix open. The namespace the attribute
    // belongs to is checked by the next line.
    EXPECT_NE(verbose.find(":media-usage=\"paginate\""), std::string::npos) << verbose;
    EXPECT_NE(verbose.find(kTraitNamespaceUri), std::string::npos) << verbose;
}

// Inspection attributes behave differently from extension elements: an element keeps the prefix
// qvr whatever is bound, while these attributes use the prefix the document has already bound to
// the extension namespace, here x.
TEST(FOTreeTest, InspectionUsesTheDocumentsPrefixForTheExtensionNamespace)
{
    LoadedFO fo = loadFO(std::string("<fo:root xmlns:fo='") + kFONamespace + "' xmlns:x='" + kExtensionNamespaceUri +
                         "'/>");
    const std::string xml = saveToString(fo.tree.get());
    EXPECT_NE(xml.find("x:fo-id=\"0\""), std::string::npos) << xml;
}

// Three ways in which building the tree can go wrong, each in its own document. Comparing the
// whole message list also proves that exactly one error was reported.
TEST(FOTreeTest, FactoryErrors)
{
    LoadedFO notRoot = loadFO(std::string("<fo:block xmlns:fo='") + kFONamespace + "'/>");
    ASSERT_EQ(notRoot.messages(), std::vector<std::string>{"fo:root is not given."});
    EXPECT_EQ(notRoot.errors[0].getCode(), DRERR_NOT_GIVEN);
    EXPECT_EQ(notRoot.errors[0].getLineNumber(), 1);
    ASSERT_TRUE(notRoot.tree->getDocumentElement());
    EXPECT_TRUE(notRoot.tree->getDocumentElement()->isA(FOBlock::getStaticTypeID()));
    // The misplaced block is kept as the document element, but getRootFO() gives null for it. Code
    // that runs after a failed load has to allow for a document element without a root FO.
    EXPECT_EQ(notRoot.tree->getRootFO(), nullptr);

    LoadedFO unknown = loadFO(kRootStart + "\n  <fo:flowx><fo:block/></fo:flowx><fo:layout-master-set/></fo:root>");
    ASSERT_EQ(unknown.messages(), std::vector<std::string>{"Unknown FO element: 'flowx'."});
    EXPECT_EQ(unknown.errors[0].getLineNumber(), 2);
    EXPECT_EQ(unknown.errors[0].getColumnNumber(), 3);
    // Neither the unknown element nor its content enters the tree.
    EXPECT_EQ(unknown.tree->getRootFO()->getChildCount(), 1);

    LoadedFO extension = loadFO(std::string("<fo:root xmlns:fo='") + kFONamespace + "' xmlns:x='" +
                                kExtensionNamespaceUri + "'><x:foo/></fo:root>");
    // Here the message quotes the name with the prefix the document used, whereas the message for
    // an unknown FO gives the local name alone.
    EXPECT_EQ(extension.messages(), std::vector<std::string>{"Unknown extension element: 'x:foo'."});
    EXPECT_FALSE(extension.tree->getRootFO()->hasChildNodes());
}

// What a node becomes depends on where it stands: text directly under an FO is a TextFO, while
// foreign markup and the text inside it stay plain library nodes, even within an FO tree.
TEST(FOTreeTest, ForeignElementsAndTextNodes)
{
    LoadedFO fo = loadFO(kRootStart +
                         "<fo:layout-master-set/><fo:page-sequence><fo:flow><fo:block>text<fo:instream-foreign-object>"
                         "<svg xmlns='http://www.w3.org/2000/svg'><text>svg text</text></svg>"
                         "</fo:instream-foreign-object></fo:block></fo:flow></fo:page-sequence></fo:root>");
    ASSERT_TRUE(fo.errors.empty()) << fo.messages()[0];
    // Down from the root: the page sequence as its last child, then the flow, then the block. The
    // steps are not checked for null, so the error check above has to come first.
    KvNode* block = fo.tree->getRootFO()->getLastChild()->getFirstChild()->getFirstChild();
    ASSERT_TRUE(block->isA(FOBlock::getStaticTypeID()));
    KvNode* text = block->getFirstChild();
    EXPECT_TRUE(text->isA(TextFO::getStaticTypeID()));
    EXPECT_TRUE(text->isTextNode());
    EXPECT_TRUE(text->isA(FObject::getStaticTypeID()) && text->isFO());
    EXPECT_EQ(utf8(text->getText()), "text");
    // The block's last child is the instream-foreign-object, and its first child is the svg
    // element.
    KvNode* svg = block->getLastChild()->getFirstChild();
    ASSERT_TRUE(svg && svg->isElement());
    EXPECT_FALSE(svg->isFO());
    EXPECT_EQ(utf8(svg->getTypeName()), "KvElement");
    // Text under a plain element is the library's text node.
    KvNode* svgText = svg->getFirstChild()->getFirstChild();
    EXPECT_TRUE(svgText->isTextNode());
    EXPECT_FALSE(svgText->isFO());
}

// All three calls return true, but two entries result: the empty destination is accepted without
// being recorded. White space around a name is trimmed, so " target " is stored as "target". No
// context is passed here; the last test of the file passes one that is re-formatting and gets
// false.
TEST(FOTreeTest, PendingDestinations)
{
    KvPtr<FOTree> tree(new FOTree);
    EXPECT_TRUE(tree->addPendingDestination(nullptr, UNICODE_STRING_SIMPLE("#target")));
    EXPECT_TRUE(tree->addPendingDestination(nullptr, UNICODE_STRING_SIMPLE(" target ")));
    EXPECT_TRUE(tree->addPendingDestination(nullptr, UnicodeString()));
    ASSERT_EQ(tree->getPendingDestinations().size(), 2u);
    EXPECT_EQ(tree->getPendingDestinations()[1], KvName("target"));
    tree->clearPendingList();
    EXPECT_TRUE(tree->getPendingDestinations().empty());
}

// A question to isApplicableProperty() and the answer it must give for that element.
struct ApplicableCase {
    KvNameEnum element;
    KvNameEnum property;
    bool applies;
};

TEST(FOTreeTest, ApplicableProperties)
{
    // Rows are paired so that a wrong group shows up: margin-left applies to a block and not to an
    // inline, writing-mode to a block-container and not to a block, id to a wrapper and not to a
    // multi-toggle.
    constexpr ApplicableCase kCases[] = {
        {KN_block, KN_hyphenate, true},          // through Common Hyphenation Properties
        {KN_block, KN_margin_left, true},        // through Common Margin Properties-Block
        {KN_block, KN_span, true},
        {KN_block, KN_writing_mode, false},
        {KN_inline, KN_space_start, true},       // through Common Margin Properties-Inline
        {KN_inline, KN_margin_left, false},
        {KN_inline, KN_span, false},
        {KN_wrapper, KN_id, true},
        {KN_wrapper, KN_color, false},
        {KN_wrapper, KN_font_size, false},
        {KN_wrapper, KN_margin_left, false},
        {KN_multi_toggle, KN_role, true},        // the accessibility group and nothing else
        {KN_multi_toggle, KN_id, false},
        {KN_table_header, KN_border_before_precedence, true},
        {KN_table_footer, KN_visibility, true},
        {KN_block_container, KN_writing_mode, true},
        {KN_block_container, KN_top, true},      // absolute position group
        {KN_region_body, KN_column_count, true},
        {KN_layout_master_set, KN_id, false},
    };
    KvPtr<FOTree> tree(new FOTree);
    for (const ApplicableCase& c : kCases) {
        KvPtr<FObject> fo = tree->createFO(getFONamespaceUri(), KvName(c.element));
        EXPECT_EQ(fo->isApplicableProperty(FPName(c.property)), c.applies)
            << utf8(fo->getNodeName()) << " " << utf8(KvName(c.property).toString());
    }
    KvPtr<FObject> info = tree->createFO(getExtensionNamespaceUri(), KvName(KN_document_info));
    EXPECT_TRUE(info->isApplicableProperty(FPName(KN_name)));
    // The wrapper's own list has a single entry, which agrees with the rows above where id applies
    // and color, font-size and margin-left do not.
    EXPECT_EQ(tree->createFO(getFONamespaceUri(), KvName(KN_wrapper))->getApplicableProperties().count, 1);
}

// While the context is re-formatting, errors reported by an FO are dropped. The guard lifts that
// state for its scope, and the test proves both halves by reporting x inside the scope and y
// outside it.
TEST(FOTreeTest, ReformatFlagGuardClearsAndRestores)
{
    KvPtr<Formatter> formatter = newFormatter();
    KvPtr<FContext> context(new FContext);
    // The guard is given nothing but the FO, so the context has to be attached to the formatter
    // that owns the tree before the guard can reach its flag.
    formatter->setContext(context.get());
    FOTree* tree = formatter->getFOTree();
    KvPtr<FObject> block = tree->createFO(getFONamespaceUri(), KvName(KN_block));
    context->setReformatting(true);
    {
        ReformatFlagGuard guard(block.get());
        EXPECT_FALSE(context->isReformatting());
        block->reportError(DRERR_UNKNOWN_PROPERTY, UNICODE_STRING_SIMPLE("x"));
    }
    EXPECT_TRUE(context->isReformatting());
    // The flag is set again by now, so this report must vanish. The single error popped below is
    // the one about x, and the formatter has none left after it.
    block->reportError(DRERR_UNKNOWN_PROPERTY, UNICODE_STRING_SIMPLE("y"));
    ASSERT_TRUE(formatter->hasError());
    KvError error = formatter->popError();
    EXPECT_EQ(utf8(error.getSource()), "DroEngine::FOBlock");
    EXPECT_EQ(utf8(error.getMessage()), "Unknown property: 'x'.");
    EXPECT_FALSE(formatter->hasError());
    // With a context that is re-formatting the call returns false, unlike the calls without a
    // context in PendingDestinations.
    EXPECT_FALSE(tree->addPendingDestination(context.get(), UNICODE_STRING_SIMPLE("a")));
}

} // namespace
} // namespace DroEngine::test

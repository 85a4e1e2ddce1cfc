// Tree building: which children each FO takes, what is reported for the rest, and where.
#include <gtest/gtest.h>

#include "common/KvNameEnum.h"
#include "fotree/FOBlocks.h"
#include "fotree/FODocumentObjects.h"
#include "fotree/support/FOTestSupport.h"
#include "properties/FPName.h"

namespace DroEngine::test {
namespace {

// Feeds small FO documents, built as strings, to loadFO and checks both the errors collected and
// the tree that results. Two helpers wrap a fragment in a valid skeleton, so a test spells out
// only the part it is about. A parameterised table compares the complete list of messages for each
// document. The tests after it look at what messages cannot show: source class, line and column,
// which nodes were kept, and flags noted on the parent while its children were added.
std::string root(const std::string& content)
{
    // Beginning with a std::string makes each following + a string concatenation. The start tag
    // binds both prefixes, so fragments may use fo: and qvr: without declaring them. No line break
    // is added here, so line numbers in the reports depend on the content alone.
    return std::string("<fo:root xmlns:fo='") + kFONamespace + "' xmlns:qvr='" + kExtensionNamespaceUri + "'>" +
           content + "</fo:root>";
}

// Wraps content in the smallest skeleton that draws no report of its own, so whatever is reported
// comes from the content. Tests that walk the tree reach the flow as first child of the root's
// last child, so adding elements around it here would break those walks.
std::string inFlow(const std::string& content)
{
    // The empty layout-master-set has to come first: a page-sequence as first child of the root is
    // refused, as the RootFirstChild case shows, and that extra message would then appear in every
    // case built on this helper.
    return root("<fo:layout-master-set/><fo:page-sequence><fo:flow>" + content + "</fo:flow></fo:page-sequence>");
}

// One row of the table below: a document together with everything that loading it must report.
struct ModelCase {
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique in the table
    // and made of letters, digits and underscores only.
    const char* name;
    // The complete document, already wrapped by root() or inFlow().
    std::string document;
    // The full expected list in the order of reporting. An empty list is an expectation too: the
    // document must load without any message.
    std::vector<std::string> messages;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ModelCase. Without it a failing case would be printed as the raw bytes of the struct instead
// of its name.
void PrintTo(const ModelCase& c, std::ostream* out)
{
    *out << c.name;
}

// Needs no state of its own; it only ties the parameter type to the test suite.
class ContentModelTest : public testing::TestWithParam<ModelCase> {};

// One body serves all rows. A new case needs only a new row in the table, with no further test
// code.
TEST_P(ContentModelTest, ReportsExactlyTheRefusedChildren)
{
    const ModelCase& c = GetParam();
    LoadedFO fo = loadFO(c.document);
    // Comparing whole vectors makes a missing, an additional or a reordered message fail, not only
    // a wrong wording.
    EXPECT_EQ(fo.messages(), c.messages);
}

// Shows both trimming and shortening. The two leading spaces are dropped, then 32 characters are
// kept and three dots added: 'This text is far longer than thi...'.
const std::string kLongText = "  This text is far longer than thirty-two characters  ";

// The element named after "after" is the last one accepted, since a refused child leaves no trace.
// In PageSequence the static-content refused behind the flow is followed by another flow, which is
// taken, and the block is then reported after 'fo:flow'. With nothing accepted before it, an
// element is reported "as first child", while text gets no such addition. Change bars may be named
// as the previous element, yet do not use up the first place: a marker or initial-property-set
// following one is still taken. Messages appear in document order, so nested refusals stand
// between those of their ancestors.
INSTANTIATE_TEST_SUITE_P(
    Models, ContentModelTest,
    testing::Values(
        ModelCase{"RootOrder",
                  root("<fo:layout-master-set/><fo:declarations/><fo:layout-master-set/>"),
                  {"Unexpected FO element: 'fo:layout-master-set' after 'fo:declarations' in 'fo:root'."}},
        ModelCase{"RootFirstChild", root("<fo:page-sequence/>"),
                  {"Unexpected FO element: 'fo:page-sequence' as first child of 'fo:root'."}},
        ModelCase{"RootExtensionElementsAreSkipped",
                  root("<qvr:document-info/><fo:layout-master-set/><qvr:output-volume-info/><fo:declarations/>"
                       "<fo:page-sequence><fo:flow/></fo:page-sequence>"),
                  {}},
        ModelCase{"RootDocumentInfoAfterPageSequence",
                  root("<fo:layout-master-set/><fo:page-sequence/><qvr:document-info/>"),
                  {"Unexpected FO element: 'qvr:document-info' after 'fo:page-sequence' in 'fo:root'."}},
        ModelCase{"TextInFlow", inFlow(kLongText),
                  {"Unexpected text: 'This text is far longer than thi...' in 'fo:flow'."}},
        ModelCase{"TextAfterBlockInFlow", inFlow("<fo:block/>short"),
                  {"Unexpected text: 'short' after 'fo:block' in 'fo:flow'."}},
        ModelCase{"WhiteSpaceBetweenBlocks", inFlow("\n  <fo:block/>\n  \t<fo:block/>\n"), {}},
        ModelCase{"MarkersFirstInFlow",
                  inFlow("<fo:marker/><fo:marker/><fo:block/><fo:marker/>"),
                  {"Unexpected FO element: 'fo:marker' after 'fo:block' in 'fo:flow'."}},
        ModelCase{"StaticContentRefusesMarkers",
                  root("<fo:layout-master-set/><fo:page-sequence><fo:static-content><fo:marker/><fo:block/>"
                       "</fo:static-content><fo:flow/></fo:page-sequence>"),
                  {"Unexpected FO element: 'fo:marker' as first child of 'fo:static-content'."}},
        ModelCase{"InlineInFlow", inFlow("<fo:inline/>"),
                  {"Unexpected FO element: 'fo:inline' as first child of 'fo:flow'."}},
        ModelCase{"ForeignElementsUnderForeignObject",
                  inFlow("<fo:block><fo:instream-foreign-object>\n  <svg xmlns='http://www.w3.org/2000/svg'/>\n"
                         "  <svg xmlns='http://www.w3.org/2000/svg'/>\n</fo:instream-foreign-object></fo:block>"),
                  {}},
        ModelCase{"ForeignObjectTakesNoFOAndNoTextAfterItsContent",
                  inFlow("<fo:block><fo:instream-foreign-object><svg xmlns='http://www.w3.org/2000/svg'/>"
                         "<svg xmlns='http://www.w3.org/2000/svg'/>late text<fo:block/>"
                         "</fo:instream-foreign-object></fo:block>"),
                  {"Unexpected text: 'late text' after 'svg' in 'fo:instream-foreign-object'.",
                   "Unexpected FO element: 'fo:block' after 'svg' in 'fo:instream-foreign-object'."}},
        ModelCase{"ForeignAndUnqualifiedElementsInBlock",
                  inFlow("<fo:block><x:y xmlns:x='urn:other'/><plain/></fo:block>"),
                  {"Unexpected element: 'plain' as first child of 'fo:block'."}},
        ModelCase{"ChangeBarsAreAcceptedEverywhereAndNeverCountAsPrevious",
                  root("<fo:change-bar-begin/><fo:layout-master-set><fo:simple-page-master><fo:region-body>"
                       "<fo:change-bar-end/></fo:region-body></fo:simple-page-master></fo:layout-master-set>"
                       "<fo:page-sequence><fo:flow><fo:change-bar-begin/><fo:marker/><fo:change-bar-end/>"
                       "<fo:block><fo:change-bar-begin/><fo:initial-property-set/></fo:block></fo:flow>"
                       "</fo:page-sequence>"),
                  {}},
        ModelCase{"BlockInitialPropertySetFirstOnly", inFlow("<fo:block>text<fo:initial-property-set/></fo:block>"),
                  {"Unexpected FO element: 'fo:initial-property-set' after '#text' in 'fo:block'."}},
        ModelCase{"BlockContainer",
                  inFlow("<fo:block-container><fo:block/><fo:marker/><fo:inline/><fo:wrapper/></fo:block-container>"),
                  {"Unexpected FO element: 'fo:marker' after 'fo:block' in 'fo:block-container'.",
                   "Unexpected FO element: 'fo:inline' after 'fo:block' in 'fo:block-container'."}},
        ModelCase{"PageSequence",
                  root("<fo:layout-master-set/><fo:page-sequence><fo:title/><fo:title/><fo:static-content/>"
                       "<fo:flow/><fo:static-content/><fo:flow/><fo:block/></fo:page-sequence>"),
                  {"Unexpected FO element: 'fo:title' after 'fo:title' in 'fo:page-sequence'.",
                   "Unexpected FO element: 'fo:static-content' after 'fo:flow' in 'fo:page-sequence'.",
                   "Unexpected FO element: 'fo:block' after 'fo:flow' in 'fo:page-sequence'."}},
        ModelCase{"LayoutMasters",
                  root("<fo:layout-master-set><fo:simple-page-master><fo:region-before/><fo:region-body/>"
                       "<fo:region-body/><fo:region-before/><fo:region-after/></fo:simple-page-master>"
                       "<fo:page-sequence-master><fo:repeatable-page-master-alternatives>"
                       "<fo:conditional-page-master-reference/><fo:single-page-master-reference/>"
                       "</fo:repeatable-page-master-alternatives></fo:page-sequence-master><fo:flow-map/>"
                       "<fo:block/></fo:layout-master-set>"),
                  {"Unexpected FO element: 'fo:region-before' after 'fo:region-body' in 'fo:simple-page-master'.",
                   "Unexpected FO element: 'fo:single-page-master-reference' after "
                   "'fo:conditional-page-master-reference' in 'fo:repeatable-page-master-alternatives'.",
                   "Unexpected FO element: 'fo:block' after 'fo:flow-map' in 'fo:layout-master-set'."}},
        ModelCase{"FlowAssignment",
                  root("<fo:layout-master-set><fo:flow-map><fo:flow-assignment><fo:flow-target-list/>"
                       "<fo:flow-source-list/><fo:flow-source-list/><fo:flow-target-list/></fo:flow-assignment>"
                       "</fo:flow-map></fo:layout-master-set>"),
                  {"Unexpected FO element: 'fo:flow-target-list' as first child of 'fo:flow-assignment'.",
                   "Unexpected FO element: 'fo:flow-source-list' after 'fo:flow-source-list' in "
                   "'fo:flow-assignment'."}},
        ModelCase{"Lists",
                  inFlow("<fo:list-block><fo:marker/><fo:list-item><fo:marker/><fo:list-item-body/>"
                         "<fo:list-item-label/><fo:list-item-body/><fo:list-item-label/></fo:list-item>"
                         "<fo:wrapper><fo:block/><fo:marker/></fo:wrapper></fo:list-block>"),
                  {"Unexpected FO element: 'fo:list-item-body' after 'fo:marker' in 'fo:list-item'.",
                   "Unexpected FO element: 'fo:list-item-label' after 'fo:list-item-body' in 'fo:list-item'.",
                   "Unexpected FO element: 'fo:wrapper' after 'fo:list-item' in 'fo:list-block'."}},
        ModelCase{"WrapperTakesWhatItsParentTakes",
                  root("<fo:layout-master-set/><fo:page-sequence><fo:flow><fo:block><fo:list-block>"
                       "<fo:list-item><fo:list-item-label><fo:wrapper><fo:block/><fo:inline/>text</fo:wrapper>"
                       "</fo:list-item-label></fo:list-item></fo:list-block></fo:block></fo:flow>"
                       "</fo:page-sequence>"),
                  {"Unexpected FO element: 'fo:inline' after 'fo:block' in 'fo:wrapper'.",
                   "Unexpected text: 'text' after 'fo:block' in 'fo:wrapper'."}},
        ModelCase{"Bookmarks",
                  root("<fo:layout-master-set/><fo:bookmark-tree><fo:bookmark><fo:bookmark/><fo:bookmark-title>"
                       "Title</fo:bookmark-title><fo:bookmark-title/><fo:bookmark/></fo:bookmark></fo:bookmark-tree>"),
                  {"Unexpected FO element: 'fo:bookmark' as first child of 'fo:bookmark'.",
                   "Unexpected FO element: 'fo:bookmark-title' after 'fo:bookmark-title' in 'fo:bookmark'."}},
        ModelCase{"MultiProperties",
                  inFlow("<fo:multi-properties><fo:multi-property-set/><fo:multi-property-set/><fo:wrapper/>"
                         "<fo:wrapper/><fo:multi-property-set/></fo:multi-properties>"),
                  {"Unexpected FO element: 'fo:wrapper' after 'fo:wrapper' in 'fo:multi-properties'.",
                   "Unexpected FO element: 'fo:multi-property-set' after 'fo:wrapper' in 'fo:multi-properties'."}},
        ModelCase{"DeclarationsTakeForeignElements",
                  root("<fo:layout-master-set/><fo:declarations><x:meta xmlns:x='urn:meta'/><fo:color-profile/>"
                       "<qvr:space-before-punctuation/><fo:block/></fo:declarations>"),
                  {"Unexpected FO element: 'fo:block' after 'qvr:space-before-punctuation' in 'fo:declarations'."}},
        ModelCase{"NoChildrenButChangeBars",
                  inFlow("<fo:block><fo:page-number><fo:change-bar-begin/><fo:inline/></fo:page-number></fo:block>"),
                  {"Unexpected FO element: 'fo:inline' after 'fo:change-bar-begin' in 'fo:page-number'."}},
        ModelCase{"TextUnderRoot", root("  \n stray text \n<fo:layout-master-set/>"),
                  {"Unexpected text: 'stray text' in 'fo:root'."}},
        ModelCase{"Footnote",
                  inFlow("<fo:block><fo:footnote><fo:footnote-body/><fo:inline/><fo:footnote-body><fo:block/>"
                         "</fo:footnote-body></fo:footnote></fo:block>"),
                  {"Unexpected FO element: 'fo:footnote-body' as first child of 'fo:footnote'."}},
        ModelCase{"TableRowGroupOrder",
                  inFlow("<fo:table><fo:marker/><fo:table-column/><fo:table-header/><fo:table-footer/>"
                         "<fo:table-body/><fo:table-body/><fo:table-header/></fo:table>"
                         "<fo:table><fo:table-footer/><fo:table-header/><fo:table-body/><fo:table-column/>"
                         "</fo:table>"
                         "<fo:table><fo:table-caption/><fo:table-body><fo:table-cell><fo:block/></fo:table-cell>"
                         "<fo:table-row/></fo:table-body></fo:table>"),
                  {"Unexpected FO element: 'fo:table-header' after 'fo:table-body' in 'fo:table'.",
                   "Unexpected FO element: 'fo:table-header' after 'fo:table-footer' in 'fo:table'.",
                   "Unexpected FO element: 'fo:table-column' after 'fo:table-body' in 'fo:table'.",
                   "Unexpected FO element: 'fo:table-caption' as first child of 'fo:table'.",
                   "Unexpected FO element: 'fo:table-row' after 'fo:table-cell' in 'fo:table-body'."}},
        ModelCase{"TableHeaderTakesCellsOrRetrievedMarkers",
                  inFlow("<fo:table><fo:table-header><fo:table-cell/><fo:table-cell/><fo:retrieve-table-marker/>"
                         "</fo:table-header><fo:table-body/></fo:table>"
                         "<fo:table><fo:table-footer><fo:retrieve-table-marker/><fo:table-cell/><fo:table-row/>"
                         "</fo:table-footer><fo:table-body/></fo:table>"),
                  {"Unexpected FO element: 'fo:retrieve-table-marker' after 'fo:table-cell' in 'fo:table-header'.",
                   "Unexpected FO element: 'fo:table-cell' after 'fo:retrieve-table-marker' in 'fo:table-footer'."}},
        ModelCase{"TableRowsCellsAndCaptions",
                  inFlow("<fo:table-and-caption><fo:table-caption><fo:marker/><fo:block/><fo:inline/>"
                         "</fo:table-caption><fo:table><fo:table-body><fo:table-row><fo:marker/><fo:table-cell>"
                         "<fo:marker/><fo:block/><fo:marker/></fo:table-cell><fo:retrieve-table-marker/>"
                         "<fo:marker/></fo:table-row></fo:table-body></fo:table><fo:table-caption/>"
                         "</fo:table-and-caption>"),
                  {"Unexpected FO element: 'fo:inline' after 'fo:block' in 'fo:table-caption'.",
                   "Unexpected FO element: 'fo:marker' after 'fo:block' in 'fo:table-cell'.",
                   "Unexpected FO element: 'fo:retrieve-table-marker' as descendant of 'fo:table-row'.",
                   "Unexpected FO element: 'fo:marker' after 'fo:table-cell' in 'fo:table-row'.",
                   "Unexpected FO element: 'fo:table-caption' after 'fo:table' in 'fo:table-and-caption'."}},
        ModelCase{"TableFOsNeedTheirParents",
                  inFlow("<fo:table-body/><fo:block><fo:table-cell/></fo:block><fo:table><fo:table-body>"
                         "<fo:marker><fo:table-row/><fo:table-cell/><fo:table-column/></fo:marker>"
                         "<fo:table-row><fo:table-column/></fo:table-row></fo:table-body></fo:table>"),
                  {"Unexpected FO element: 'fo:table-body' as first child of 'fo:flow'.",
                   "Unexpected FO element: 'fo:table-cell' as first child of 'fo:block'.",
                   "Unexpected FO element: 'fo:table-column' as descendant of 'fo:marker'.",
                   "Unexpected FO element: 'fo:table-column' as first child of 'fo:table-row'."}}),
    [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

// Checks who reports a refusal and at which position, for an element and for text within the same
// flow.
TEST(ContentModelPositionTest, RefusedElementsAndTextAreReportedWhereTheyStand)
{
    LoadedFO fo = loadFO(inFlow("\n<fo:block/>\n    <fo:inline/>\n  words\n"));
    // Stops the test here if a report is missing, because both entries are indexed below.
    ASSERT_EQ(fo.errors.size(), 2u);
    // The refused FO reports itself, at its own start tag.
    EXPECT_EQ(utf8(fo.errors[0].getSource()), "DroEngine::FOInline");
    EXPECT_EQ(fo.errors[0].getLineNumber(), 3);
    // Columns count from 1: four spaces, then the tag at column 5.
    EXPECT_EQ(fo.errors[0].getColumnNumber(), 5);
    // Text is reported by its parent, at the text.
    EXPECT_EQ(utf8(fo.errors[1].getSource()), "DroEngine::FOFlow");
    EXPECT_EQ(fo.errors[1].getLineNumber(), 3);
    // The inline's tag fills columns 5 to 16, so the text can only start beyond it.
    EXPECT_GT(fo.errors[1].getColumnNumber(), 5);
    // The flow keeps its own position.
    FObject* flow = kvCast<FObject>(fo.tree->getRootFO()->getLastChild()->getFirstChild());
    EXPECT_EQ(flow->getSourceLineNumber(), 1);
}

// White space between blocks leaves no node and no report; where text may stand, in a block
// or in foreign XML, a white-space text stays, whatever its length.
TEST(ContentModelPositionTest, WhiteSpaceTextsStayOnlyWhereTextMayStand)
{
    // 70000 is more than 65535, so a length cut to 16 bits would show up as a wrong count below.
    const std::string longSpace(70000, ' ');
    // White space stands in both kinds of place. Directly in the flow there are four runs: before,
    // between and after the blocks, the last one 70000 long. Inside the first two blocks and the
    // svg there are four more, and these have to survive.
    LoadedFO fo = loadFO(inFlow("\n\t<fo:block> </fo:block>\r\n<fo:block>" + longSpace +
                                "</fo:block>\n<fo:block><fo:instream-foreign-object><svg xmlns=\"urn:x\">"
                                "\n <g/> </svg></fo:instream-foreign-object></fo:block>" + longSpace));
    // Even the 70000 spaces at the end of the flow are dropped without a message.
    EXPECT_TRUE(fo.errors.empty());
    KvNode* flow = fo.tree->getRootFO()->getLastChild()->getFirstChild();
    // Three blocks and none of the four runs around them. The walks below rely on this count, so
    // the test ends here if it is wrong.
    ASSERT_EQ(flow->getChildCount(), 3);
    // The count alone would not notice a text node standing in for a block, so each child's type
    // is checked. The cast is tested before isBlock() is called on its result.
    for (KvNode* block = flow->getFirstChild(); block; block = block->getNextSibling())
        ASSERT_TRUE(kvCast<FObject>(block) && kvCast<FObject>(block)->isBlock());
    // Kept as written: the trimming seen in messages does not touch the text in the tree.
    EXPECT_EQ(utf8(flow->getFirstChild()->getFirstChild()->getText()), " ");
    // The first child alone has to hold the full length, so the run may not be split over several
    // text nodes.
    EXPECT_EQ(flow->getFirstChild()->getNextSibling()->getFirstChild()->getText().length(), 70000);
    // Third block, then its instream-foreign-object, then the svg.
    KvNode* svg = flow->getLastChild()->getFirstChild()->getFirstChild();
    // The text before the g element, the g element, and the text after it.
    ASSERT_EQ(svg->getChildCount(), 3);
    // Both the line break and the space behind it are kept.
    EXPECT_EQ(utf8(svg->getFirstChild()->getText()), "\n ");
    EXPECT_EQ(utf8(svg->getLastChild()->getText()), " ");
}

// Checks that the flag on the root follows the layout-master-set, and that a refused child does
// not enter the tree.
TEST(ContentModelPositionTest, RootRemembersTheLayoutMasterSetOffered)
{
    // The second layout-master-set comes after the declarations and is refused, as in the
    // RootOrder case.
    LoadedFO offered = loadFO(root("<fo:layout-master-set/><fo:declarations/><fo:layout-master-set/>"));
    auto* rootFO = kvCast<FORoot>(offered.tree->getRootFO());
    ASSERT_TRUE(rootFO);
    // Refusing the second one must not clear what the first one set.
    EXPECT_TRUE(rootFO->hasLayoutMasterSet());
    // Three children were offered and two accepted; the refused one is not among the children.
    EXPECT_EQ(rootFO->getChildCount(), 2);

    // The only child is refused here, but the root itself is still built and can be asked.
    LoadedFO missing = loadFO(root("<fo:page-sequence/>"));
    EXPECT_FALSE(kvCast<FORoot>(missing.tree->getRootFO())->hasLayoutMasterSet());
}

// Tells apart a container that merely has an accepted child from one whose child is an fo:block.
TEST(ContentModelPositionTest, BlockContainerNotesItsBlockChildren)
{
    LoadedFO fo = loadFO(inFlow("<fo:block-container><fo:wrapper/></fo:block-container>"
                                "<fo:block-container><fo:block/></fo:block-container>"));
    // The fragment has no other children, so the first and last child of the flow are the two
    // containers.
    KvNode* flow = fo.tree->getRootFO()->getLastChild()->getFirstChild();
    // The wrapper is a valid child, as the BlockContainer case shows, but does not count as a
    // block.
    EXPECT_FALSE(kvCast<FOBlockContainer>(flow->getFirstChild())->hasBlockChild());
    EXPECT_TRUE(kvCast<FOBlockContainer>(flow->getLastChild())->hasBlockChild());
}

} // namespace
} // namespace DroEngine::test

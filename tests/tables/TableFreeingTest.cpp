// FOs of a long table freed with the pages that showed them, while the table goes on: a
// freed cell leaves its grid slots free, and what later fragments still lay out again stays.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AreaTree.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvXmlParser.h"
#include "formatter/FContext.h"
#include "fotree/FOMarkers.h"
#include "properties/FPName.h"
#include "tables/support/TableTestSupport.h"

namespace DroEngine::test {
namespace {

// A 200pt region body and rows of one 12pt line: the header and 15 body rows a page.
std::string document(const std::string& content)
{
    return std::string("<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' xmlns:qvr='") + kExtensionNamespaceUri +
           "'><fo:layout-master-set><fo:simple-page-master master-name='p' page-width='400pt' "
           "page-height='240pt'><fo:region-body margin='20pt'/></fo:simple-page-master></fo:layout-master-set>"
           "<fo:page-sequence master-reference='p'><fo:flow flow-name='xsl-region-body' "
           "font-family='DejaVu Sans' font-size='10pt' line-height='12pt'>" +
           content + "</fo:flow></fo:page-sequence></fo:root>";
}

std::string cell(const std::string& text, const std::string& attributes = "")
{
    return "<fo:table-cell " + attributes + "><fo:block>" + text + "</fo:block></fo:table-cell>";
}

// Header, 40 body rows in column 1; body rows 14-17 also hold, in columns 2 and 3, one cell
// each spanning the cut before row 16: the first repeats its content at the continuation.
std::string spanningTable(const std::string& tableAttributes = "")
{
    std::string fo = "<fo:table " + tableAttributes +
                     "><fo:table-column column-width='100pt' number-columns-repeated='3'/>"
                     "<fo:table-header><fo:table-row>" +
                     cell("Head") + "</fo:table-row></fo:table-header><fo:table-body>";
    for (int i = 1; i <= 40; ++i) {
        fo += "<fo:table-row>" + cell(std::to_string(i));
        if (i == 14)
            fo += cell("repeated", "number-rows-spanned='4' qvr:repeat-at-continued='true'") +
                  cell("plain", "number-rows-spanned='4'");
        fo += "</fo:table-row>";
    }
    return fo + "</fo:table-body></fo:table>";
}

// Pulls pages as a host does, handing each back, up to and including page n.
void pullTo(const TableDocument& doc, int n)
{
    if (n == 1)
        doc.formatter->startFormatting();
    for (int pulls = 0; pulls < 100; ++pulls) {
        Area* page = doc.formatter->nextPage();
        ASSERT_NE(page, nullptr) << "the job ended before page " << n;
        ASSERT_FALSE(doc.formatter->hasError());
        doc.formatter->setDoneOutput(page);
        if (page->getAbsPageNumber() >= n)
            return;
    }
    FAIL() << "page " << n << " never came";
}

bool attached(const KvNode* node)
{
    return node->getParentNode() != nullptr;
}

TEST(TableFreeing, AFreedCellLeavesItsSlotsFreeWhileHeaderAndRepeatedContentStay)
{
    TableDocument doc = loadDocument(document(spanningTable()));
    const KvPtr<FOTable> table(doc.table());
    // Grid rows: the header is row 1, body row i is row i + 1.
    const KvPtr<FOTableCell> head(doc.cell(0));
    const KvPtr<FOTableCell> first(doc.cell(1));
    const KvPtr<FOTableCell> repeated(doc.cell(15));
    const KvPtr<FOTableCell> plain(doc.cell(16));
    const KvPtr<FObject> repeatedBlock(kvCast<FObject>(repeated->getFirstChild()));
    const KvPtr<FObject> plainBlock(kvCast<FObject>(plain->getFirstChild()));
    const KvPtr<FOTableCell> row16(doc.cell(18));
    ASSERT_TRUE(repeatedBlock && plainBlock);

    pullTo(doc, 1);
    ASSERT_EQ(row16->getTableRowNumber(), 17);
    pullTo(doc, 2);
    EXPECT_EQ(table->getCell(2, 1), first.get()) << "nothing is freed before page 1 is two pages behind";
    pullTo(doc, 3);
    // Page 1 (header, body rows 1-15) is freed.
    for (int row = 2; row <= 16; ++row)
        EXPECT_EQ(table->getCell(row, 1), nullptr) << "grid row " << row;
    EXPECT_FALSE(attached(first.get()));
    EXPECT_EQ(table->getCell(17, 1), row16.get()) << "page 2 stays";
    EXPECT_TRUE(attached(row16.get()));
    EXPECT_EQ(table->getCell(1, 1), head.get()) << "the header is walked again while the table goes on";
    EXPECT_TRUE(attached(head.get()));
    // The cells spanning the cut go on on page 2: both stay; the content of the one that
    // repeats it stays with it, the other's is freed with page 1.
    for (int row = 15; row <= 18; ++row) {
        EXPECT_EQ(table->getCell(row, 2), repeated.get()) << "grid row " << row;
        EXPECT_EQ(table->getCell(row, 3), plain.get()) << "grid row " << row;
    }
    EXPECT_TRUE(attached(repeatedBlock.get()));
    EXPECT_FALSE(attached(plainBlock.get()));
    // The body still answers the number of its first row.
    EXPECT_EQ(doc.table()->getFirstTableBody()->getTableRowNumber(), 2);

    // To the end: every page is pulled and handed back.
    for (int pulls = 0; pulls < 10 && doc.formatter->nextPage(); ++pulls) {
    }
    EXPECT_FALSE(doc.formatter->hasError());
}

TEST(TableFreeing, MarkersOfAFreedTableAreLookedForInTheTableAroundIt)
{
    // A marker in a table nested in a cell: once the inner table is freed, the marker's
    // table is the outer one (its own would be gone).
    std::string rows;
    for (int i = 1; i <= 40; ++i)
        rows += "<fo:table-row>" + cell(std::to_string(i)) + "</fo:table-row>";
    const std::string inner = "<fo:table><fo:table-column column-width='80pt'/><fo:table-body><fo:table-row>"
                              "<fo:table-cell><fo:block><fo:marker marker-class-name='m'>M</fo:marker>in"
                              "</fo:block></fo:table-cell></fo:table-row></fo:table-body></fo:table>";
    const std::string fo = "<fo:table><fo:table-column column-width='100pt'/><fo:table-body><fo:table-row>"
                           "<fo:table-cell>" + inner + "</fo:table-cell></fo:table-row>" + rows +
                           "</fo:table-body></fo:table>";
    TableDocument doc = loadDocument(document(fo));
    const KvPtr<FOTable> outer(doc.table(0));
    const KvPtr<FOTable> nested(doc.table(1));
    const KvPtr<FOMarker> marker(doc.find<FOMarker>(KN_marker));
    ASSERT_TRUE(outer && nested && marker);
    pullTo(doc, 1);
    EXPECT_EQ(marker->getEnclosingTable(), nested.get());
    pullTo(doc, 3);
    EXPECT_FALSE(attached(nested.get()));
    EXPECT_EQ(marker->getEnclosingTable(), outer.get());
}

TEST(TableFreeing, ATableEnteredAgainOnPagesOfAnotherWidthIsLetGoAtTheEnd)
{
    // Pages of two widths in turn: each continuation is entered again on its page.
    std::string rows;
    for (int i = 1; i <= 60; ++i)
        rows += "<fo:table-row>" + cell(std::to_string(i)) + "</fo:table-row>";
    const std::string xml =
        "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
        "<fo:simple-page-master master-name='wide' page-width='400pt' page-height='240pt'>"
        "<fo:region-body margin='20pt'/></fo:simple-page-master>"
        "<fo:simple-page-master master-name='narrow' page-width='300pt' page-height='240pt'>"
        "<fo:region-body margin='20pt'/></fo:simple-page-master>"
        "<fo:page-sequence-master master-name='turn'><fo:repeatable-page-master-alternatives>"
        "<fo:conditional-page-master-reference master-reference='wide' odd-or-even='odd'/>"
        "<fo:conditional-page-master-reference master-reference='narrow' odd-or-even='even'/>"
        "</fo:repeatable-page-master-alternatives></fo:page-sequence-master></fo:layout-master-set>"
        "<fo:page-sequence master-reference='turn'><fo:flow flow-name='xsl-region-body' "
        "font-family='DejaVu Sans' font-size='10pt' line-height='12pt'><fo:table width='100%'>"
        "<fo:table-column column-width='proportional-column-width(1)'/><fo:table-body>" +
        rows + "</fo:table-body></fo:table></fo:flow></fo:page-sequence></fo:root>";
    for (const bool handBack : {false, true}) {
        TableDocument doc = loadDocument(xml);
        const KvPtr<FOTable> table(doc.table());
        doc.formatter->startFormatting();
        int pages = 0;
        for (; pages < 100; ++pages) {
            Area* page = doc.formatter->nextPage();
            if (!page)
                break;
            if (handBack)
                doc.formatter->setDoneOutput(page);
        }
        EXPECT_GE(pages, 4);
        EXPECT_FALSE(doc.formatter->hasError());
        doc.formatter->clearTrees();
        EXPECT_EQ(table->getRefCount(), 1) << "the table and a fragment of it hold each other; pages handed back: "
                                           << handBack;
    }
}

TEST(TableFreeing, AHeaderRepeatedIntoTheLastFragmentMeetsThatFragmentsFirstBodyRow)
{
    // Collapsed borders: rows from 20 on have a 5pt border, the rows before 1pt. The header
    // of the last fragment meets a 5pt row, as the one before it meets a 1pt row; it must
    // not take the border of the table's first body row, whose page may be freed by then.
    std::string fo = "<fo:table border-collapse='collapse'><fo:table-column column-width='100pt'/>"
                     "<fo:table-header><fo:table-row>" + cell("Head", "border='1pt solid black'") +
                     "</fo:table-row></fo:table-header><fo:table-body>";
    for (int i = 1; i <= 40; ++i)
        fo += "<fo:table-row>" + cell(std::to_string(i), i < 20 ? "border='1pt solid black'" : "border='5pt solid black'") +
              "</fo:table-row>";
    fo += "</fo:table-body></fo:table>";
    TableDocument doc = loadDocument(document(fo));
    doc.format();
    std::vector<TableArea*> fragments;
    collectTables(doc.formatter->getAreaTree()->getAreaRoot(), fragments);
    ASSERT_GE(fragments.size(), 3u);
    auto headerHeight = [](const TableArea* t) {
        const Area* header = t->getFirstHeaderRowArea();
        return header ? float(header->getBPDim()) : 0.0f;
    };
    const auto* firstRow = kvCast<TableRowArea>(fragments[1]->getFirstBodyRowArea());
    ASSERT_TRUE(firstRow && firstRow->getTableRowNumber() < 20) << "the second fragment starts with a 1pt row";
    EXPECT_NEAR(headerHeight(fragments.back()) - headerHeight(fragments[1]), 2.0f, 0.01f);
}

TEST(TableFreeing, ATableBeingLaidOutIsReadNoFurtherThanItsRows)
{
    // Rows already freed are only gone for good when the rows still to come are not read in
    // ahead: the questions a row's layout asks stay within what is read. (The separate model
    // keeps an automatic table from the cut while rows are laid out, whose decision for a
    // collapsing one reads the table whole.)
    std::string rows;
    for (int i = 1; i <= 3000; ++i)
        rows += "<fo:table-row>" + cell(std::to_string(i)) + cell("x") + "</fo:table-row>\n";
    const std::string fo = "<fo:table border-collapse='separate' border='1pt solid'><fo:table-column "
                           "column-width='100pt' "
                           "number-columns-repeated='2'/><fo:table-header><fo:table-row>" +
                           cell("Head") + cell("Head") + "</fo:table-row></fo:table-header><fo:table-body>" + rows +
                           "</fo:table-body></fo:table>";
    std::istringstream in(document(fo));
    KvPtr<Formatter> formatter(new Formatter());
    FOTree* tree = formatter->getFOTree();
    tree->load(in);
    formatter->startFormatting();
    FContext* ctx = formatter->getFContext();
    ASSERT_NE(ctx, nullptr);
    FOTableRow* row = nullptr;
    for (int steps = 0; steps < 1000 && !row; ++steps) {
        ASSERT_NE(ctx->formatNext(nullptr), nullptr);
        auto* walked = kvCast<FOTableRow>(ctx->getWalkNode());
        if (walked && walked->getTableRowNumber() >= 6)
            row = walked;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(tree->getParser()->isDone()) << "the rows' layout read the table whole";
    FOTable* table = getAncestorTable(row);
    ASSERT_NE(table, nullptr);
    const int32_t n = row->getTableRowNumber();
    EXPECT_EQ(table->getRowGroupOfRow(n), row->getParentFO());
    EXPECT_FALSE(table->isLastRowOfGroup(n));
    EXPECT_FALSE(table->isLastVisualRow(n));
    EXPECT_FALSE(table->holdsMarkers());
    EXPECT_FALSE(tree->getParser()->isDone()) << "a question about the rows read the table whole";
    formatter->clearTrees();
}

TEST(TableFreeing, ALongFixedTableIsNotReadWholeWhereItStartsNorWhereItIsEnteredAgain)
{
    // The first page is narrower: the continuation carried onto the second is entered again
    // there. Neither the table's start (with its body as its first group, or after a header)
    // nor that entry may read the rows still to come.
    std::string rows;
    for (int i = 1; i <= 3000; ++i)
        rows += "<fo:table-row>" + cell(std::to_string(i)) + cell("x") + "</fo:table-row>\n";
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header ? "after a header" : "the body first");
        const std::string xml =
            "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
            "<fo:simple-page-master master-name='first' page-width='400pt' page-height='240pt'>"
            "<fo:region-body margin='20pt' margin-left='80pt'/></fo:simple-page-master>"
            "<fo:simple-page-master master-name='rest' page-width='400pt' page-height='240pt'>"
            "<fo:region-body margin='20pt'/></fo:simple-page-master>"
            "<fo:page-sequence-master master-name='s'><fo:single-page-master-reference master-reference='first'/>"
            "<fo:repeatable-page-master-reference master-reference='rest'/></fo:page-sequence-master>"
            "</fo:layout-master-set><fo:page-sequence master-reference='s'><fo:flow flow-name='xsl-region-body' "
            "font-family='DejaVu Sans' font-size='10pt' line-height='12pt'><fo:table table-layout='fixed' "
            "width='100%'><fo:table-column column-width='proportional-column-width(1)' "
            "number-columns-repeated='2'/>" +
            (header ? "<fo:table-header><fo:table-row>" + cell("Head") + cell("Head") + "</fo:table-row></fo:table-header>"
                    : std::string()) +
            "<fo:table-body>" + rows + "</fo:table-body></fo:table></fo:flow></fo:page-sequence></fo:root>";
        std::istringstream in(xml);
        KvPtr<Formatter> formatter(new Formatter());
        FOTree* tree = formatter->getFOTree();
        tree->load(in);
        formatter->startFormatting();
        for (int pages = 0; pages < 3; ++pages) {
            Area* page = formatter->nextPage();
            ASSERT_NE(page, nullptr);
            formatter->setDoneOutput(page);
        }
        EXPECT_FALSE(formatter->hasError());
        EXPECT_FALSE(tree->getParser()->isDone()) << "the table was read whole";
        formatter->clearTrees();
    }
}

} // namespace
} // namespace DroEngine::test

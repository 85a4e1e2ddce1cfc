// The formatting context's state: copies and savers carry each subsystem's struct whole, and
// a broken guarantee of the code stops the program with the assertion's message.
#include <gtest/gtest.h>

#include <sstream>

#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"
#include "text/DRBidiManager.h"
#include "text/DRTextSplitter.h"

using namespace DroEngine;

namespace {

// A formatted start of a document: its FOs and a few areas to point the context's state at.
struct StateFixture {
    // Declared first, so it is destroyed last: the areas below are released while the formatter
    // and its trees still exist.
    KvPtr<Formatter> formatter{new Formatter()};
    // These three are plain pointers into the formatter's FO tree and are not owned here; they are
    // good only while that tree keeps its nodes.
    FObject* sequence = nullptr;
    FObject* flow = nullptr;
    FObject* block = nullptr;
    KvPtr<Area> page;
    KvPtr<Area> blockArea;
    KvPtr<Area> line;
    KvPtr<Area> text;

    StateFixture()
    {
        // There is no white space between the elements, so taking the first or last child below
        // gives an element and not a text node.
        std::istringstream in("<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
                              "<fo:simple-page-master master-name='p'><fo:region-body/></fo:simple-page-master>"
                              "</fo:layout-master-set><fo:page-sequence master-reference='p'>"
                              "<fo:flow flow-name='xsl-region-body'><fo:block id='b'>x</fo:block></fo:flow>"
                              "</fo:page-sequence></fo:root>");
        formatter->getFOTree()->load(in);
        // Loading can be incremental, and the stream is local to this constructor, so the document
        // is read to its end before the stream goes away.
        formatter->getFOTree()->loadAll();
        formatter->clearError();
        // Starts the job but pulls no page: the areas the tests point at are the ones made by hand
        // below.
        formatter->startFormatting();
        // The root's children are the layout-master-set and then the page-sequence, hence the last
        // child here and first children from there on.
        sequence = kvCast<FObject>(formatter->getFOTree()->getRootFO()->getLastChild());
        flow = kvCast<FObject>(sequence->getFirstChild());
        block = kvCast<FObject>(flow->getFirstChild());
        AreaTree* tree = formatter->getAreaTree();
        // Builds one chain, page over block over line over text, and hangs it under the area root.
        // The parent links matter: a pending text area is later found by asking about its page.
        page = tree->createArea(KvName(KN_PageViewportArea), sequence);
        static_cast<PageViewportArea*>(page.get())->setAbsPageNumber(4);
        tree->getAreaRoot()->appendChild(page.get());
        blockArea = tree->createArea(KvName(KN_BlockArea), block);
        page->appendChild(blockArea.get());
        line = tree->createArea(KvName(KN_LineArea), block);
        blockArea->appendChild(line.get());
        text = tree->createArea(KvName(KN_TextArea), block);
        line->appendChild(text.get());
    }
    FContext* ctx() const { return formatter->getFContext(); }

    // Every field of every struct, and the context's own members, away from its default.
    void fillEveryField(FContext* c) const
    {
        c->document.openChangeBars = KvValue(3);
        c->document.bookmarkLevel = 2;
        c->document.documentInfo = KvValue(KvName("info"));
        c->document.markers = {KvPtr<FObject>(block)};
        c->document.openIndexKeys = {FContext::OpenIndexKey{KvPtr<FObject>(block), KvPtr<Area>(text.get())}};
        c->document.indexKeyEntries = {FContext::IndexKeyEntry{KvName("k"), KvName("c"), KvPtr<FObject>(block),
                                                               KvPtr<Area>(text.get()), KvPtr<Area>(text.get())}};

        c->pages.pageSequence = sequence;
        c->pages.currentPageMaster = sequence;
        c->pages.currentSubSequence = flow;
        c->pages.chosenConditional = flow;
        c->pages.currentRegion = flow;
        c->pages.currentFlow = flow;
        c->pages.absolutePageCount = 4;
        c->pages.pagesInSequence = 3;
        c->pages.repeatCount = 2;
        c->pages.pageCountMark = 1;
        c->pages.firstPageNumber = 7;
        c->pages.currentPageNumber = 9;
        c->pages.pageTitle = UnicodeString(u"Title");
        c->pages.resolvingPending = true;
        c->pages.relayoutFlag = true;

        c->lines.appendedNonStarters = {0x3001};
        c->lines.exceptedNonStarters = {0x3002};
        c->lines.appendedNonEndOfLine = {0x300c};
        c->lines.exceptedNonEndOfLine = {0x300d};
        c->lines.measuring = true;

        // The two text services are objects of their own, so a saver that puts in others can be
        // told from one that leaves them by comparing the manager's pointer.
        c->bidi.textSplitter = new DroText::DRTextSplitter;
        c->bidi.manager = new DroText::DRBidiManager(1);

        c->notes.footnoteInitialNumber = 5;
        c->notes.footnoteResetMode = KvName(KN_page);
        c->notes.footnotesSuppressed = true;
        c->notes.footnoteCitationArea = text.get();
        c->notes.footnoteNumberText = UnicodeString(u"1");
        c->notes.holdFootnoteCounter = true;

        c->numbering.footnoteCounter = 6;
        c->numbering.lastNumberedArea = line;
        c->numbering.lastNumberedPage = 4;
        c->numbering.lastNumberedColumn = 2;

        c->tables.duplicatedIdSuffix = UnicodeString(u"-x");
        c->tables.tableFlag = true;
        c->tables.headerFooterRewalk = true;
        c->tables.tableRowValue = 8;
        c->tables.tableQueue = {KvValue(1), KvValue(2)};

        c->setCurrentFO(block, FOVisit::kLeaving);
        c->setCurrentArea(text.get());
        c->setCurrentLineArea(line.get());
        c->setCurrentPage(page.get());
        c->setLastTextArea(text.get());
        c->setNested(true);
        // Both tests that use this take the pending area out again at their end.
        c->addPendingArea(text.get());
    }
};

// Compares what a position copy must carry. The document, bidi and numbering structs are left out
// on purpose: the callers expect different results for them after a position copy, a full copy and
// each kind of saver, and check them on their own.
void expectPositionEqual(const FContext& a, const FContext& b)
{
    EXPECT_TRUE(a.pages == b.pages);
    EXPECT_TRUE(a.lines == b.lines);
    EXPECT_TRUE(a.notes == b.notes);
    EXPECT_TRUE(a.keeps == b.keeps);
    EXPECT_TRUE(a.tables == b.tables);
    EXPECT_EQ(a.getCurrentFO(), b.getCurrentFO());
    EXPECT_EQ(a.getVisit(), b.getVisit());
    EXPECT_EQ(a.getCurrentArea(), b.getCurrentArea());
    EXPECT_EQ(a.getCurrentLineArea(), b.getCurrentLineArea());
    EXPECT_EQ(a.getCurrentPage(), b.getCurrentPage());
    EXPECT_EQ(a.getLastTextArea(), b.getLastTextArea());
    EXPECT_EQ(a.isNested(), b.isNested());
    EXPECT_EQ(a.isReformatting(), b.isReformatting());
}

TEST(FContextState, PositionCopiesTakeThePositionStructsAndFullCopiesEverything)
{
    StateFixture f;
    FContext* ctx = f.ctx();
    f.fillEveryField(ctx);
    // Default-made structs to compare with: a position copy must leave these parts untouched, not
    // carry over the filled values.
    const FContext::DocumentState noDocument{};
    const FContext::NumberingState noNumbering;

    KvPtr<FContext> position = ctx->clonePosition();
    expectPositionEqual(*position, *ctx);
    EXPECT_TRUE(position->document == noDocument);
    EXPECT_TRUE(position->numbering == noNumbering);
    // The source context does have a manager, so null shows that it was left behind.
    EXPECT_EQ(position->getBidiManager(), nullptr);
    EXPECT_TRUE(position->isPendingEmpty());

    KvPtr<FContext> full = ctx->clone();
    expectPositionEqual(*full, *ctx);
    EXPECT_TRUE(full->document == ctx->document);
    EXPECT_TRUE(full->bidi == ctx->bidi);
    EXPECT_TRUE(full->numbering == ctx->numbering);
    EXPECT_EQ(full->getIdMap(), ctx->getIdMap());
    EXPECT_EQ(full->getLastIdMap(), ctx->getLastIdMap());
    // The pending area is the text area, three levels below the page; asking about the page finds
    // it through its ancestors.
    EXPECT_TRUE(full->hasPendingContent(f.page.get()));
    ctx->removePendingArea(f.text.get());
}

TEST(FContextState, SaversRestoreWhatTheNestedWalkChanged)
{
    StateFixture f;
    FContext* ctx = f.ctx();
    f.fillEveryField(ctx);
    // Filling set the nested flag. It is cleared before the snapshot, so that the flag seen inside
    // the saver's scope comes from the saver and its return to false can be checked.
    ctx->setNested(false);
    const KvPtr<FContext> before = ctx->clone();

    // A nested walk that changes everything: the position and the text services come back,
    // what runs through the document (index keys, numbering) stays as the walk left it.
    {
        // With true the saver does more than remember: on construction it marks the context
        // nested, empties the open change bars and puts another bidi manager in place, which the
        // next three checks show before anything else is changed.
        FContextSaver saver(ctx, true);
        EXPECT_TRUE(ctx->isNested());
        EXPECT_TRUE(ctx->document.openChangeBars.isNull());
        EXPECT_NE(ctx->getBidiManager(), before->getBidiManager());
        ctx->pages = {};
        ctx->lines = {};
        ctx->notes = {};
        ctx->tables = {};
        // Was 2 and stays 0 after the scope, while the change bars in the same struct come back as
        // 3: the document struct is restored in part, not whole.
        ctx->document.bookmarkLevel = 0;
        ctx->numbering.footnoteCounter = 10;
        ctx->setCurrentArea(f.blockArea.get());
        ctx->setCurrentFO(f.flow, FOVisit::kEntering);
    }
    // The saver's destructor ran at the closing brace, so the context is already restored here.
    expectPositionEqual(*ctx, *before);
    EXPECT_TRUE(ctx->bidi == before->bidi);
    EXPECT_EQ(ctx->document.openChangeBars, before->document.openChangeBars);
    EXPECT_EQ(ctx->document.bookmarkLevel, 0);
    // The counter was 6 before the walk; 10 is the nested walk's value, kept.
    EXPECT_EQ(ctx->numbering.footnoteCounter, 10);

    // Re-formatting: everything comes back.
    ctx->setReformatting(true);
    // A new snapshot is needed, since the first walk left its bookmark level and footnote counter
    // behind and the re-formatting flag is now set.
    const KvPtr<FContext> reformatting = ctx->clone();
    {
        // The flag on the context makes the difference: document and numbering, which the walk
        // above kept changed, are cleared here and must come back too.
        FContextSaver saver(ctx, false);
        ctx->document = {};
        ctx->numbering = {};
        ctx->pages = {};
    }
    expectPositionEqual(*ctx, *reformatting);
    EXPECT_TRUE(ctx->document == reformatting->document);
    EXPECT_TRUE(ctx->numbering == reformatting->numbering);
    ctx->removePendingArea(f.text.get());
}

TEST(FContextAssertionsDeathTest, BeginningNoAreaStopsWithTheAssertionsMessage)
{
#if !(defined(DROENGINE_ASSERTIONS) && DROENGINE_ASSERTIONS)
    GTEST_SKIP() << "assertions are compiled out of this build";
#endif
    // In this style the child process runs the test program again up to this statement instead of
    // going on from a bare fork, which is the more dependable way when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A bare context without formatter or document is enough, because the assertion must stop the
    // program before the area is used.
    KvPtr<FContext> ctx(new FContext);
    // The statement runs in a child process, and the text is matched as a pattern against what the
    // child writes to standard error.
    EXPECT_DEATH(ctx->beginArea(nullptr), "assertion failed: beginArea needs an area");
}

} // namespace

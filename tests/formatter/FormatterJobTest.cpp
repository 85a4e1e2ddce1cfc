// The formatting job: start, page pull, freeing of output, abort, two passes and loading as
// the walk goes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AreaTree.h"
#include "EngineVersion.h"
#include "Formatter.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "common/KvXmlParser.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"

using namespace DroEngine;

namespace {

using Trace = std::vector<std::string>;

std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// Writes a line such as "start x" into a shared trace for the hooks it overrides, so a test can
// compare the order of the walk as a plain list of strings. The trace is borrowed, not owned, and
// must exist whenever a hook runs.
class TraceFO : public FObject {
    KV_DECLARE_TYPE(TraceFO, FObject, 0x7e57f002u)

public:
    TraceFO(KvDocument* owner, std::string label, Trace* trace, KvNameEnum name)
        : FObject(owner), m_label(std::move(label)), m_trace(trace), m_name(name)
    {
    }
    // The name comes from the constructor, which lets one class stand in for the root, the page
    // sequence and the blocks.
    KvName getFOName() const override { return KvName(m_name); }
    bool isBlock() const override { return m_name == KN_block; }
    void beforeFormatting() override
    {
        // Before and after pass on to FObject before they record; start, end and abort record
        // without calling the base.
        FObject::beforeFormatting();
        record("before");
    }
    void startFormatting() override
    {
        // Recorded before the callback runs, so whatever the callback sets off, a nested pull
        // included, shows up after this entry in the trace.
        record("start");
        if (onStart)
            onStart();
    }
    void endFormatting() override { record("end"); }
    void afterFormatting() override
    {
        FObject::afterFormatting();
        record("after");
    }
    void abortFormatting() override { record("abort"); }

    // Lets a test run code in the middle of the walk. An empty std::function throws when called,
    // hence the check in startFormatting.
    std::function<void()> onStart;

private:
    void record(const char* what) { m_trace->push_back(std::string(what) + " " + m_label); }

    std::string m_label;
    Trace* m_trace;
    KvNameEnum m_name;
};

// fo:root { fo:page-sequence "ps" { block "x" { block "y" } } } built by hand.
struct JobFixture {
    KvPtr<Formatter> formatter{new Formatter()};
    Trace trace;
    TraceFO* root = nullptr;
    TraceFO* sequence = nullptr;
    TraceFO* x = nullptr;
    TraceFO* y = nullptr;

    JobFixture()
    {
        // The FO tree itself is the parent here, which makes "r" the document element that
        // startFormatting looks for.
        root = add(formatter->getFOTree(), "r", KN_root);
        sequence = add(root, "ps", KN_page_sequence);
        x = add(sequence, "x", KN_block);
        y = add(x, "y", KN_block);
    }
    TraceFO* add(KvNode* parent, const char* label, KvNameEnum name)
    {
        // The smart pointer covers the node until the parent has taken it. The returned raw
        // pointer is borrowed and stays usable as long as the node is in the tree.
        KvPtr<TraceFO> fo(new TraceFO(formatter->getFOTree(), label, &trace, name));
        parent->appendChild(fo.get());
        return fo.get();
    }
    // Finished pages numbered from 1, appended to the area root.
    std::vector<Area*> addPages(int count)
    {
        std::vector<Area*> pages;
        Area* areaRoot = formatter->getAreaTree()->getAreaRoot();
        for (int i = 1; i <= count; ++i) {
            KvPtr<Area> page = formatter->getAreaTree()->createArea(KvName(KN_PageViewportArea), nullptr);
            // Numbering starts at 1 on each call, so a second call on the same job would repeat
            // page numbers.
            static_cast<PageViewportArea*>(page.get())->setAbsPageNumber(i);
            // getTotalPages leaves out an unfinished last page, so pages are marked finished to be
            // counted.
            page->setFinished(true);
            areaRoot->appendChild(page.get());
            // Content, so that freeing has something to take; an emptied page is passed over.
            page->appendChild(formatter->getAreaTree()->createArea(KvName(KN_BlockArea), nullptr).get());
            // The pointers are borrowed from the area tree. A test that lets pages be freed has to
            // take its own references first.
            pages.push_back(page.get());
        }
        return pages;
    }
};

// A missing fo:root is thrown to the caller and not put in the error queue, so hasError stays
// false and a later pull simply finds no page. The three cases reach that state by an empty tree,
// a wrong document element and trees that are gone.
TEST(FormatterJob, StartWithoutRootThrows14341AndQueuesNothing)
{
    struct Case {
        const char* name;
        std::function<void(Formatter&)> prepare;
    };
    const Case cases[] = {
        {"empty FO tree", [](Formatter&) {}},
        {"document element is not fo:root",
         [](Formatter& f) {
             std::istringstream in("<fo:block xmlns:fo='http://www.w3.org/1999/XSL/Format'/>");
             f.getFOTree()->load(in);
             f.getFOTree()->loadAll();
             // Drops whatever loading may have queued, so that the hasError check below speaks for
             // startFormatting alone.
             f.clearError();
         }},
        {"trees cleared", [](Formatter& f) { f.clearTrees(); }},
    };
    for (const Case& c : cases) {
        KvPtr<Formatter> f(new Formatter());
        c.prepare(*f);
        try {
            f->startFormatting();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const KvError& e) {
            EXPECT_EQ(e.getCode(), 14341) << c.name;
            EXPECT_EQ(utf8(e.getMessage()), "Formatting error 14341.") << c.name;
            EXPECT_EQ(utf8(e.getSource()), "DroEngine::Formatter::startFormatting") << c.name;
        }
        EXPECT_FALSE(f->hasError()) << c.name;
        EXPECT_EQ(f->nextPage(), nullptr) << c.name;
    }
}

TEST(FormatterJob, StartEntersTheFirstPageSequenceAndNoMore)
{
    JobFixture f;
    f.formatter->startFormatting();
    // The walk stops right after "start ps": x and y are not entered until a page is pulled.
    EXPECT_EQ(f.trace, (Trace{"before r", "start r", "before ps", "start ps"}));
    Area* areaRoot = f.formatter->getAreaTree()->getAreaRoot();
    ASSERT_NE(areaRoot, nullptr);
    EXPECT_EQ(areaRoot->getGeneratedBy(), f.root);
    EXPECT_EQ(f.formatter->getFContext()->getCurrentArea(), areaRoot);
    // A next page is reported as possible while the walk is still open, even though no page exists
    // yet; it is no promise that nextPage will return one.
    EXPECT_TRUE(f.formatter->hasNextPage());
    EXPECT_EQ(f.formatter->getTotalPages(), 0);
}

TEST(FormatterJob, QueuedErrorStopsThePullUntilCleared)
{
    JobFixture f;
    f.formatter->startFormatting();
    f.formatter->pushError(KvError(10761, UnicodeString(u"bad"), UnicodeString(), 1, 1, UnicodeString()));
    // A copy, not a reference, since the trace may go on growing while it is compared.
    const Trace before = f.trace;
    EXPECT_EQ(f.formatter->nextPage(), nullptr);
    EXPECT_EQ(f.trace, before) << "the walk must not advance while an error is queued";

    f.formatter->clearError();
    // No pages without pagination: the pull walks to the end and finds none.
    EXPECT_EQ(f.formatter->nextPage(), nullptr);
    // "after r" is the last hook of a complete walk, so seeing it at the end shows that the pull
    // ran through the whole tree once the error was cleared.
    EXPECT_EQ(f.trace.back(), "after r");
    EXPECT_FALSE(f.formatter->hasNextPage());
    EXPECT_EQ(f.formatter->nextPage(), nullptr);
}

TEST(FormatterJob, PagesArePulledInOrderAndLookupsNeverFormat)
{
    JobFixture f;
    f.formatter->startFormatting();
    std::vector<Area*> pages = f.addPages(3);
    const Trace before = f.trace;

    // Numbers outside 1 to 3 give null. In particular 4, the page that would come next, does not
    // start any formatting; the trace comparison below confirms it.
    for (int n : {0, -1, 4, 1000})
        EXPECT_EQ(f.formatter->getPage(n), nullptr) << n;
    EXPECT_EQ(f.formatter->getPage(2), pages[1]);
    EXPECT_EQ(f.formatter->getTotalPages(), 3);

    EXPECT_EQ(f.formatter->nextPage(), pages[0]);
    EXPECT_EQ(f.formatter->nextPage(), pages[1]);
    EXPECT_EQ(f.formatter->getCurrentAbsPageNumber(), 2);
    EXPECT_EQ(f.formatter->getPage(1), pages[0]) << "backwards from the current page";
    // The renderer looks ahead to page 3 while the current page is 2. This does not move the pull
    // position, as the nextPage call below still returns page 3.
    EXPECT_EQ(f.formatter->getPageForRender(3), pages[2]);
    EXPECT_EQ(f.formatter->getRenderPage(), pages[2]);
    EXPECT_EQ(f.trace, before) << "finished pages are answered without formatting";
    EXPECT_EQ(f.formatter->nextPage(), pages[2]);
    EXPECT_TRUE(f.formatter->hasNextPage()) << "the walk has not ended";
    // The finished pages are used up, so this pull has to walk the rest of the tree. It finds no
    // further page, and from then on hasNextPage is false.
    EXPECT_EQ(f.formatter->nextPage(), nullptr);
    EXPECT_EQ(f.trace.back(), "after r");
    EXPECT_FALSE(f.formatter->hasNextPage());

    // An unfinished last page does not count.
    pages[2]->setFinished(false);
    // The same three pages are attached, but with the last one reopened the count falls from 3 to
    // 2.
    EXPECT_EQ(f.formatter->getTotalPages(), 2);
}

TEST(FormatterJob, OutputPagesAreFreedOnceNothingNeedsThem)
{
    JobFixture f;
    f.formatter->startFormatting();
    std::vector<Area*> pages = f.addPages(4);
    // These references keep the areas alive after the formatter lets go of them; without them the
    // parent check below could read a destroyed page.
    std::vector<KvPtr<Area>> hold(pages.begin(), pages.end());
    // A freed page shows itself by having lost its parent, since the references above prevent its
    // destruction.
    auto attached = [&](int i) { return pages[i]->getParentNode() != nullptr; };

    // Ignored: null and areas that are no pages.
    f.formatter->setDoneOutput(nullptr);
    f.formatter->setDoneOutput(f.formatter->getAreaTree()->getAreaRoot());

    ASSERT_EQ(f.formatter->nextPage(), pages[0]);
    f.formatter->setDoneOutput(pages[0]);
    // Page 2 waits for text from later pages: page 1 must stay.
    KvPtr<Area> citation = f.formatter->getAreaTree()->createArea(KvName(KN_BlockArea), nullptr);
    pages[1]->appendChild(citation.get());
    // The area already hangs under page 2 when it is registered, so the pending entry can be
    // traced to that page.
    f.formatter->getFContext()->addPendingArea(citation.get());
    ASSERT_EQ(f.formatter->nextPage(), pages[1]);
    f.formatter->setDoneOutput(pages[1]);
    ASSERT_EQ(f.formatter->nextPage(), pages[2]);
    // Page 1 has been output and is two pages behind the current one, yet it stays because page 2,
    // its neighbour, still has pending content.
    EXPECT_TRUE(attached(0)) << "freed although the next page has pending content";

    // With nothing pending, the next pull catches up on the backlog: pages 1 and 2 go together.
    // Page 3 has been output as well but stays, being directly before the current page 4.
    f.formatter->getFContext()->removePendingArea(citation.get());
    f.formatter->setDoneOutput(pages[2]);
    ASSERT_EQ(f.formatter->nextPage(), pages[3]);
    EXPECT_FALSE(attached(0));
    EXPECT_FALSE(attached(1));
    EXPECT_TRUE(attached(2)) << "the page before the current page stays";
    EXPECT_TRUE(attached(3));
    EXPECT_EQ(f.formatter->getAreaTree()->getAreaRoot()->getAttribute(KvName(KN_page)).getIntegerValue(), 1);
    // The lookup goes by absolute page number and not by position: page 3 is found although it is
    // now the first page left under the root.
    EXPECT_EQ(f.formatter->getPage(3), pages[2]);
}

TEST(FormatterJob, KeptTreesFreeNothing)
{
    JobFixture f;
    // Set before the start, this overrides setDoneOutput: pages handed back below remain attached
    // to the area tree.
    f.formatter->setKeepDomTree(true);
    f.formatter->startFormatting();
    std::vector<Area*> pages = f.addPages(3);
    for (Area* page : pages) {
        ASSERT_EQ(f.formatter->nextPage(), page);
        f.formatter->setDoneOutput(page);
    }
    // The three pages are consumed, so this fourth pull ends the walk.
    f.formatter->nextPage();
    // The argument is not the new state: isDoneFormatting reads true after false has been passed.
    f.formatter->setDoneFormatting(false);
    EXPECT_TRUE(f.formatter->isDoneFormatting());
    for (Area* page : pages)
        EXPECT_NE(page->getParentNode(), nullptr);
    EXPECT_EQ(f.formatter->getPage(1), pages[0]) << "forwards from the first page";
}

TEST(FormatterJob, AbortOutsideNextPageRunsTheHooksAtOnce)
{
    JobFixture f;
    f.formatter->startFormatting();
    // Drops the entries of the start so that the comparison below holds the abort hooks alone.
    f.trace.clear();
    f.formatter->abortFormatting();
    // The open objects are aborted from the innermost outwards. The blocks x and y were not
    // entered yet and so get no abort call.
    EXPECT_EQ(f.trace, (Trace{"abort ps", "abort r"}));
    EXPECT_FALSE(f.formatter->hasNextPage());
    EXPECT_EQ(f.formatter->nextPage(), nullptr);
    // The pull after the abort adds nothing: the trace still holds the two abort entries.
    EXPECT_EQ(f.trace.size(), 2u);
}

TEST(FormatterJob, AbortInsideANestedNextPageWaitsForTheOutermost)
{
    JobFixture f;
    // Runs inside the outer nextPage, which is in the middle of starting x. The abort is therefore
    // a request at this point and its hooks must not run yet.
    f.x->onStart = [&] {
        f.formatter->abortFormatting();
        // The nested pull does not honour the request; it stops at the queued error.
        f.y->onStart = [&] { f.formatter->pushError(KvError(1, UnicodeString(u"e"), UnicodeString(), -1, -1, UnicodeString())); };
        // This pull walks on from x into y, whose callback queues an error, and that error is what
        // makes it return null.
        EXPECT_EQ(f.formatter->nextPage(), nullptr);
        f.trace.push_back("nested returned");
        // With the error gone, the abort request is what is left to end the outer pull.
        f.formatter->clearError();
    };
    f.formatter->startFormatting();
    f.trace.clear();
    EXPECT_EQ(f.formatter->nextPage(), nullptr);
    // "nested returned" stands before the first abort entry, which shows that the hooks waited for
    // the outer pull. They then unwind the four open objects from y up to r.
    EXPECT_EQ(f.trace, (Trace{"before x", "start x", "before y", "start y", "nested returned", "abort y", "abort x",
                              "abort ps", "abort r"}));
    EXPECT_FALSE(f.formatter->hasNextPage());
}

// Searches depth first in document order and returns the first match, or null. The start node
// itself is not tested, and nodes that are not FOs are passed over along with their children,
// which also makes the cast below valid.
FObject* firstFONamed(KvNode* node, KvNameEnum name)
{
    for (KvNode* c = node->getFirstChild(); c; c = c->getNextSibling()) {
        if (!c->isFO())
            continue;
        auto* fo = static_cast<FObject*>(c);
        if (fo->getFOName() == KvName(name))
            return fo;
        if (FObject* found = firstFONamed(c, name))
            return found;
    }
    return nullptr;
}

// A footnote body and a float format their content in a nested context that holds the walk,
// and the walk holds them: an abort inside that content must still let the trees go.
TEST(FormatterJob, AnAbortInsideANoteOrAFloatLetsTheTreesGo)
{
    for (const char* outOfLine :
         {"<fo:footnote><fo:inline>1</fo:inline><fo:footnote-body><fo:block>note</fo:block></fo:footnote-body>"
          "</fo:footnote>",
          "<fo:float float='before'><fo:block>float</fo:block></fo:float>",
          "<fo:float float='start'><fo:block>float</fo:block></fo:float>"}) {
        SCOPED_TRACE(outOfLine);
        std::istringstream in(std::string("<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'>"
                                          "<fo:layout-master-set><fo:simple-page-master master-name='p'>"
                                          "<fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
                                          "<fo:page-sequence master-reference='p'><fo:flow flow-name='xsl-region-body'>"
                                          "<fo:block>text") +
                              outOfLine + "</fo:block></fo:flow></fo:page-sequence></fo:root>");
        KvPtr<Formatter> formatter(new Formatter());
        formatter->getFOTree()->load(in);
        formatter->getFOTree()->loadAll();
        // The footnote case is found by its body; the two float cases have none and fall back to
        // the fo:float itself.
        FObject* nested = firstFONamed(formatter->getFOTree(), KN_footnote_body);
        if (!nested)
            nested = firstFONamed(formatter->getFOTree(), KN_float);
        ASSERT_NE(nested, nullptr);
        // Searched from the nested object, so this is the block of the note or float and not the
        // flow's own block, which comes earlier in the document.
        FObject* inner = firstFONamed(nested, KN_block);
        ASSERT_NE(inner, nullptr);
        Trace trace;
        KvPtr<TraceFO> probe(new TraceFO(formatter->getFOTree(), "probe", &trace, KN_block));
        // The abort request is raised while the nested content is being formatted, the situation
        // in which the context and the walk refer to each other.
        probe->onStart = [&] { formatter->abortFormatting(); };
        inner->appendChild(probe.get());
        // Taken before formatting, so that the object can still be asked for its reference count
        // after the trees are gone.
        KvPtr<FObject> hold(nested);
        formatter->startFormatting();
        EXPECT_EQ(formatter->nextPage(), nullptr);
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "abort probe");
        formatter->clearTrees();
        probe = nullptr;
        // The trees are cleared and the probe is released, so the test's own reference has to be
        // the last one. A higher count means that something still holds the object.
        EXPECT_EQ(hold->getRefCount(), 1) << "the nested context still holds the FO";
    }
}

// The page a flow is stranded on stays open for the rest of the flow; a job cleared before
// the sequence ends must still let the trees go.
TEST(FormatterJob, AJobClearedWhileAFlowIsStrandedLetsTheTreesGo)
{
    // The sequence offers the 'body' master once and then repeats 'nobody', whose region is named
    // 'none'. A flow for xsl-region-body that outgrows the first page therefore finds no region on
    // the following ones.
    std::string doc = "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
                      "<fo:simple-page-master master-name='body' page-height='40pt'><fo:region-body/>"
                      "</fo:simple-page-master><fo:simple-page-master master-name='nobody' page-height='40pt'>"
                      "<fo:region-body region-name='none'/></fo:simple-page-master>"
                      "<fo:page-sequence-master master-name='seq'><fo:single-page-master-reference "
                      "master-reference='body'/><fo:repeatable-page-master-reference master-reference='nobody'/>"
                      "</fo:page-sequence-master></fo:layout-master-set><fo:page-sequence master-reference='seq'>"
                      "<fo:flow flow-name='xsl-region-body'>";
    // Eight blocks of a line each are meant to be more than one 40pt page can hold, which forces
    // the flow onto the second master.
    for (int i = 0; i < 8; ++i)
        doc += "<fo:block>text</fo:block>";
    std::istringstream in(doc + "</fo:flow></fo:page-sequence></fo:root>");
    KvPtr<Formatter> formatter(new Formatter());
    formatter->getFOTree()->load(in);
    formatter->getFOTree()->loadAll();
    // An own reference from before the start, used to count the holders that are left after
    // clearing.
    KvPtr<FObject> sequence(firstFONamed(formatter->getFOTree(), KN_page_sequence));
    ASSERT_NE(sequence, nullptr);
    formatter->startFormatting();
    EXPECT_EQ(formatter->nextPage(), nullptr);
    ASSERT_TRUE(formatter->hasError());
    // Taking the error out does not finish the job: the flow is still stranded when the trees are
    // cleared on the next line.
    EXPECT_EQ(formatter->popError().getCode(), 10244);
    formatter->clearTrees();
    EXPECT_EQ(sequence->getRefCount(), 1) << "the stranded page still holds the sequence";
}

TEST(FormatterJob, RendererPageCountIsBoundedWithoutAFormattingThread)
{
    JobFixture f;
    // Asked before the start, the count is 0 at once.
    EXPECT_EQ(f.formatter->getTotalPagesForRenderer(), 0);
    f.formatter->startFormatting();
    std::vector<Area*> pages = f.addPages(3);
    // Page 1 is freed further down, and its parent is read after that, so the test needs
    // references of its own.
    std::vector<KvPtr<Area>> hold(pages.begin(), pages.end());
    ASSERT_EQ(f.formatter->nextPage(), pages[0]);
    // Three finished pages exist but one has been pulled, and the renderer's count follows the
    // pull. getTotalPages would count all three.
    EXPECT_EQ(f.formatter->getTotalPagesForRenderer(), 1);

    // The first remaining page waits for later text and has no page before it: the count
    // cannot be answered until formatting moves on, which nothing does here.
    f.formatter->setDoneOutput(pages[0]);
    ASSERT_EQ(f.formatter->nextPage(), pages[1]);
    ASSERT_EQ(f.formatter->nextPage(), pages[2]);
    // Confirms the set-up: page 1 has been freed, so page 2 is now the first remaining page.
    ASSERT_EQ(pages[0]->getParentNode(), nullptr);
    KvPtr<Area> citation = f.formatter->getAreaTree()->createArea(KvName(KN_BlockArea), nullptr);
    pages[1]->appendChild(citation.get());
    f.formatter->getFContext()->addPendingArea(citation.get());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.formatter->getTotalPagesForRenderer(), 0);
    // A bounded wait is what counts here. Nothing else can resolve the pending area, so a call
    // that waited for it without a limit would hang the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // Runs the walk to its end, so that the number of pages is final.
    f.formatter->nextPage();
    f.formatter->setDoneFormatting(false);
    // The freed page 1 is included: two pages are attached, yet the total is 3. The area that is
    // still pending no longer holds back the answer once formatting is done.
    EXPECT_EQ(f.formatter->getTotalPagesForRenderer(), 3);
}

TEST(FormatterJob, ClearTreesTwiceIsHarmless)
{
    JobFixture f;
    f.formatter->startFormatting();
    f.addPages(2);
    f.formatter->nextPage();
    f.formatter->clearTrees();
    // After the first call both trees are null, so the second one has to cope with having nothing
    // to release. The calls below check that the queries and the pull give empty answers in this
    // state too.
    f.formatter->clearTrees();
    EXPECT_EQ(f.formatter->getFOTree(), nullptr);
    EXPECT_EQ(f.formatter->getAreaTree(), nullptr);
    EXPECT_EQ(f.formatter->getPage(), nullptr);
    EXPECT_EQ(f.formatter->getPage(1), nullptr);
    EXPECT_EQ(f.formatter->getTotalPages(), 0);
    EXPECT_FALSE(f.formatter->hasNextPage());
    EXPECT_EQ(f.formatter->nextPage(), nullptr);
}

// Pulls every page of the job, handing each back; the count of pages.
int pullPages(Formatter* formatter)
{
    int pages = 0;
    // A null ends the loop whether the walk is over or an error has been queued, so callers need
    // to check hasError afterwards.
    while (Area* page = formatter->nextPage()) {
        // Handing a page back allows the formatter to free it on a later pull, so the page must
        // not be used beyond the loop.
        formatter->setDoneOutput(page);
        ++pages;
    }
    return pages;
}

std::string blocksDocument(int blocks, bool complete)
{
    std::string doc = "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
                      "<fo:simple-page-master master-name='p'><fo:region-body/></fo:simple-page-master>"
                      "</fo:layout-master-set><fo:page-sequence master-reference='p'><fo:flow flow-name='xsl-region-body'>";
    for (int i = 0; i < blocks; ++i)
        doc += "<fo:block>Block " + std::to_string(i) + "</fo:block>\n";
    if (complete)
        doc += "</fo:flow></fo:page-sequence></fo:root>";
    return doc;
}

TEST(FormatterJob, TheWalkReadsTheDocumentAsItGoes)
{
    std::istringstream in(blocksDocument(20000, true));
    KvPtr<Formatter> formatter(new Formatter());
    FOTree* tree = formatter->getFOTree();
    // There is no loadAll here: the tree goes on reading the stream during the pulls, so the
    // stream has to outlive them.
    tree->load(in);
    formatter->startFormatting();
    EXPECT_FALSE(tree->getParser()->isDone()) << "the document should not be read whole to start";
    // Each block is a line high, so the flow moves on over many pages.
    EXPECT_GT(pullPages(formatter.get()), 100);
    EXPECT_FALSE(formatter->hasError());
    EXPECT_TRUE(tree->getParser()->isDone());
    // The root's last child is the page sequence, after the layout master set, and the first child
    // of that is the flow.
    FObject* flow = kvCast<FObject>(tree->getRootFO()->getLastChild()->getFirstChild());
    ASSERT_NE(flow, nullptr);
    FObject* last = kvCast<FObject>(flow->getLastChild());
    ASSERT_NE(last, nullptr);
    // Blocks are numbered from 0, so the last of 20000 is 19999. Together with the flag below it
    // shows that the document's end was both read and formatted.
    EXPECT_EQ(utf8(last->getInnerText()), "Block 19999");
    EXPECT_TRUE(last->hasNodeFlag(FOFlag::formatted));
}

TEST(FormatterJob, TwoHundredThousandBlocksWalkToTheEnd)
{
    std::istringstream in(blocksDocument(200000, true));
    KvPtr<Formatter> formatter(new Formatter());
    formatter->getFOTree()->load(in);
    formatter->startFormatting();
    EXPECT_GT(pullPages(formatter.get()), 1000);
    EXPECT_FALSE(formatter->hasError());
    EXPECT_FALSE(formatter->hasNextPage());
    EXPECT_TRUE(formatter->getFContext()->hasWalkEnded());
    // Clearing is part of the test: letting go of a tree with this many siblings has to complete
    // as well.
    formatter->clearTrees();
}

TEST(FormatterJob, ADocumentThatBreaksOffReportsItsParserErrorOnce)
{
    std::istringstream in(blocksDocument(3000, false));
    KvPtr<Formatter> formatter(new Formatter());
    formatter->getFOTree()->load(in);
    formatter->startFormatting();
    // The pages made before the document broke off are handed out first.
    EXPECT_GT(pullPages(formatter.get()), 1);
    // The loop in pullPages ended on this error and not on the end of the walk.
    ASSERT_TRUE(formatter->hasError());
    const KvError error = formatter->popError();
    EXPECT_EQ(error.getCode(), KV_XML_ERROR_SYNTAX);
    EXPECT_GT(error.getLineNumber(), 3000);
    // The error has been popped, and a further pull returns null without queuing it again.
    EXPECT_EQ(formatter->nextPage(), nullptr);
    EXPECT_FALSE(formatter->hasError());
}

TEST(FormatterJob, TheSecondPassQueuesOnlyForcedErrorsAndKeepsTheIdMaps)
{
    // An unknown FO element is reported while the document loads, in each pass.
    std::istringstream in("<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
                          "<fo:simple-page-master master-name='p'><fo:region-body/></fo:simple-page-master>"
                          "</fo:layout-master-set><fo:page-sequence master-reference='p'>"
                          "<fo:flow flow-name='xsl-region-body'><fo:blok/></fo:flow></fo:page-sequence></fo:root>");
    KvPtr<Formatter> formatter(new Formatter());
    FOTree* tree = formatter->getFOTree();
    // The temporary pointer ends with this statement, so it is the tree's hold on the parser that
    // keeps it for the following calls.
    tree->setParser(KvPtr<KvXmlParser>(new KvXmlParser()).get());
    formatter->prepareTwoPassFormatting(TwoPassState::kFirstPass);
    // Preparing the first pass switches the parser away from reading in steps.
    EXPECT_FALSE(tree->getParser()->isIncremental());
    tree->load(in);
    formatter->startFormatting();
    while (formatter->nextPage()) {
    }
    // In the first pass the unknown fo:blok is queued as an ordinary error. It is cleared so that
    // the check after the second pass starts from an empty queue.
    EXPECT_TRUE(formatter->hasError());
    formatter->clearError();
    KvPtr<Area> target = formatter->getAreaTree()->createArea(KvName(KN_BlockArea), nullptr);
    // A marker entry: it has to be found again after the second pass has been prepared and after
    // it has run.
    formatter->setIdAreaMap(KvName("target"), target.get());
    // Remembered before the second pass is prepared, and used below for comparison only. The map
    // kept from the first pass holds this root under the default-constructed name.
    Area* firstRoot = formatter->getAreaTree()->getAreaRoot();

    formatter->prepareTwoPassFormatting(TwoPassState::kSecondPass);
    EXPECT_EQ(formatter->getTwoPassPhase(), TwoPassState::kSecondPass);
    EXPECT_EQ(formatter->getAreaFromID(KvName("target")), target.get());
    EXPECT_EQ(formatter->getFContext()->getLastIdMap()->getNamedItem(KvName()).getObject<Area>(), firstRoot);
    // No second load is needed; preparing the pass has made the tree ready to be walked again.
    formatter->startFormatting();
    while (formatter->nextPage()) {
    }
    // The same fo:blok is met again but stays out of the queue, as it is not a forced error in
    // this pass.
    EXPECT_FALSE(formatter->hasError()) << formatter->getError().getCode() << " " << utf8(formatter->getError().getMessage());
    EXPECT_EQ(formatter->getAreaFromID(KvName("target")), target.get());
    const KvError e(10769, UnicodeString(u"Unresolved"), UnicodeString(), -1, -1, UnicodeString());
    // One and the same error is issued twice: without force it is dropped, with force it is
    // queued.
    formatter->issueError(e, false);
    EXPECT_FALSE(formatter->hasError());
    formatter->issueError(e, true);
    EXPECT_TRUE(formatter->hasError());
}

TEST(FormatterJob, DuplicatedIdSuffixesAreHandedOutAgainInOrder)
{
    KvPtr<Formatter> formatter(new Formatter());
    formatter->addDuplicatedIdSuffix(UnicodeString(u"-a"));
    formatter->addDuplicatedIdSuffix(UnicodeString(u"-b"));
    // Preparing a first pass moves the reading position back to the first suffix and keeps the
    // list itself.
    formatter->prepareTwoPassFormatting(TwoPassState::kFirstPass);
    EXPECT_EQ(utf8(formatter->refDuplicatedIdSuffix()), "-a");
    EXPECT_EQ(utf8(formatter->refDuplicatedIdSuffix()), "-b");
    // Two suffixes were added, so a third read runs past the end and throws instead of returning
    // an empty string.
    EXPECT_THROW(formatter->refDuplicatedIdSuffix(), std::out_of_range);
    formatter->prepareTwoPassFormatting(TwoPassState::kFirstPass);
    EXPECT_EQ(utf8(formatter->refDuplicatedIdSuffix()), "-a");
}

TEST(FormatterJob, GeneratorNamesTheEngineAndItsVersion)
{
    const std::string generator = utf8(Formatter::getGenerator());
    EXPECT_NE(generator.find("DroEngine"), std::string::npos);
    EXPECT_NE(generator.find(engineVersion()), std::string::npos);
}

} // namespace

TEST(FormatterJob, TheExportedTwoPassStateIsThePhaseAsAnInt)
{
    struct Case {
        int32_t given;
        TwoPassState phase;
        int32_t exported;
    };
    // Values other than the two passes are single-pass formatting.
    const Case cases[] = {{1, TwoPassState::kFirstPass, 1}, {2, TwoPassState::kSecondPass, 2},
                          {0, TwoPassState::kSinglePass, 0}, {7, TwoPassState::kSinglePass, 0}};
    for (const Case& c : cases) {
        KvPtr<Formatter> formatter(new Formatter());
        // Takes a plain int instead of a TwoPassState. A 7, for example, becomes kSinglePass and
        // is exported as 0, not as 7.
        formatter->prepareTwoPassFormatting(c.given);
        EXPECT_EQ(formatter->getTwoPassPhase(), c.phase) << c.given;
        EXPECT_EQ(formatter->getTwoPassState(), c.exported) << c.given;
    }
}

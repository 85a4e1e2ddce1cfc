// Error messages and the error queue of the formatter.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Formatter.h"
#include "common/KvXmlParser.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"
#include "settings/DRSettings.h"

using namespace DroEngine;

namespace {

// Turns engine strings into std::string, so that a failed comparison prints readable text. The
// result is returned by value and does not depend on the local buffer.
std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// One row of the table: a code, its three arguments and the finished message. An empty argument
// counts as not given, and for some codes that selects another form of the sentence.
struct MessageCase {
    int code;
    const char16_t* a;
    const char16_t* b;
    const char16_t* c;
    const char16_t* expected;
};

// Several codes have more than one row, because the sentence depends on which arguments are
// filled. 10755 with an empty second argument says "as first child of", and with "fo:declarations"
// there it says "after 'fo:declarations' in". A new form needs its own row.
const MessageCase kMessages[] = {
    // No template: the code in decimal, without grouping.
    {12345, u"x", u"", u"", u"Formatting error 12345."},
    {14341, u"FOTree is null.", u"", u"", u"Formatting error 14341."},
    {11154, u"first-starting-within-page", u"first-starting", u"", u"Formatting error 11154."},
    // Quoting: double quotes of an argument become apostrophes unless it holds an apostrophe.
    {10242, u"a\"b", u"", u"", u"Next page-master with master-name=\"a'b\" is not found."},
    {10242, u"it's \"x\"", u"", u"", u"Next page-master with master-name=\"it's \"x\"\" is not found."},
    {10248, u"m\"1", u"f\"2", u"", u"Incorrect flow-map (same flow-name): flow-map-name=\"m\"1\", flow-name=\"f'2\"."},
    {10775, u"psm", u"a\"", u"b", u"Ambiguous conditional-page-master-references are found in fo:page-sequence-master "
                                  u"master-name=\"psm\", master-reference=\"a'\" and \"b\"."},
    // Doubled apostrophes in a template stand for one; apostrophes in an argument stay.
    {10754, u"colr", u"", u"", u"Unknown property: 'colr'."},
    {10764, u"flow-name", u"fo:flow", u"", u"Missing required property value: 'flow-name' on fo:flow."},
    {10250, u"a''b", u"", u"", u"Duplicated change-bar-class: 'a''b'."},
    {10241, u"fo:root", u"", u"", u"fo:root is not given."},
    {10785, u"{1}", u"x", u"", u"{1} is not given."},
    {14337, u"x.xml", u"", u"", u"Invalid Option Setting file.\nx.xml"},
    {14850, u"fo:block", u"3", u"12pt", u"Area overflow: fo:block Page 3 (12pt)."},
    // Concatenated forms take the arguments as they are, braces and apostrophes included.
    {10753, u"flowx", u"", u"", u"Unknown FO element: 'flowx'."},
    {11146, u"x:{0}''", u"", u"", u"Unknown extension element: 'x:{0}'''."},
    {11147, u"span", u"", u"", u"Unspecified or ambiguous property: span."},
    {10755, u"fo:layout-master-set", u"fo:declarations", u"fo:root",
     u"Unexpected FO element: 'fo:layout-master-set' after 'fo:declarations' in 'fo:root'."},
    {10755, u"fo:page-sequence", u"", u"fo:root", u"Unexpected FO element: 'fo:page-sequence' as first child of 'fo:root'."},
    {10758, u"foo", u"", u"fo:block", u"Unexpected element: 'foo' as first child of 'fo:block'."},
    {11139, u"foo", u"fo:inline", u"fo:block", u"Unexpected element: 'foo' after 'fo:inline' in 'fo:block'."},
    {10756, u"fo:footnote", u"fo:block-container", u"", u"Unexpected FO element: 'fo:footnote' as descendant of 'fo:block-container'."},
    {10756, u"fo:footnote", u"fo:block-container", u"absolute-position=\"absolute\"",
     u"Unexpected FO element: 'fo:footnote' as descendant of 'fo:block-container with absolute-position=\"absolute\"'."},
    {10759, u"foo", u"fo:float", u"x", u"Unexpected element: 'foo' as descendant of 'fo:float with x'."},
    {10760, u"Hello", u"", u"fo:flow", u"Unexpected text: 'Hello' in 'fo:flow'."},
    {10760, u"Hello", u"fo:block", u"fo:flow", u"Unexpected text: 'Hello' after 'fo:block' in 'fo:flow'."},
    {10774, u"fo:region-body", u"", u"", u"Expected FO element: 'fo:region-body'."},
    {10774, u"fo:region-body", u"", u"fo:simple-page-master",
     u"Expected FO element: 'fo:region-body' as first child of 'fo:simple-page-master'."},
    {10779, u"x", u"fo:region-before", u"fo:simple-page-master",
     u"Expected element: 'x' after 'fo:region-before' in 'fo:simple-page-master'."},
    // Forms chosen by which arguments are empty.
    {10761, u"font-size", u"", u"negative length", u"Invalid property value: font-size: negative length."},
    {10761, u"font-size", u"-1\"pt", u"", u"Invalid property value: font-size=\"-1'pt\"."},
    {10761, u"font-size", u"", u"", u"Invalid property value: font-size=\"\"."},
    {10771, u"writing-mode", u"", u"", u"Not yet supported: writing-mode."},
    {10771, u"writing-mode", u"tb-lr", u"", u"Not yet supported: writing-mode=tb-lr."},
    {11151, u"white-space-tab-treatment", u"", u"", u"Deprecated property: 'white-space-tab-treatment'."},
    {11151, u"old", u"new", u"", u"Deprecated property: 'old'. Please use new instead."},
};

TEST(FormatterMessages, TableOfCodes)
{
    for (const MessageCase& c : kMessages) {
        // The cast lets the table hold plain numbers, among them 12345, for which the generic
        // sentence is expected.
        const UnicodeString got = Formatter::generateErrorMessage(static_cast<DREngineErrorCode>(c.code),
                                                                  UnicodeString(c.a), UnicodeString(c.b),
                                                                  UnicodeString(c.c));
        EXPECT_EQ(utf8(got), utf8(UnicodeString(c.expected))) << "code " << c.code;
    }
}

TEST(FormatterErrors, TypeAndSettings)
{
    KvPtr<Formatter> f(new Formatter());
    // The IDs are compared as literal numbers, so a changed ID fails here even if the code still
    // agrees with itself.
    EXPECT_EQ(Formatter::getStaticTypeID(), 0xd671d814u);
    EXPECT_TRUE(f->isA(0xd18d040au));
    EXPECT_TRUE(f->isA(0xdf537371u));
    EXPECT_EQ(utf8(f->getTypeName()), "Formatter");
    // A formatter made without settings still has some.
    ASSERT_NE(f->getSettings(), nullptr);

    KvPtr<DRSettings> settings(new DRSettings());
    KvPtr<Formatter> g(new Formatter(settings, true));
    EXPECT_EQ(g->getSettings(), settings.get());
    // One reference is the test's own and one the formatter's. Releasing the formatter must bring
    // the count back to 1, or the settings would outlive their last user.
    EXPECT_EQ(settings->getRefCount(), 2);
    g = nullptr;
    EXPECT_EQ(settings->getRefCount(), 1);

    // A document's fonts stay with the settings only when the new job keeps them.
    DroFont::DRFontManager* fonts = settings->getFontManager();
    ASSERT_NE(fonts, nullptr);
    const int32_t before = fonts->getRegisteredFontCount();
    // The font has to be really added, or the counts compared below would be equal whether fonts
    // were kept or dropped.
    ASSERT_GE(fonts->appendFont(u"DejaVu Sans", FS_FONT_LOCAL, u"Document Sans"), 0);
    const int32_t added = fonts->getRegisteredFontCount();
    ASSERT_GT(added, before);
    // The keeping formatter must come first: both share the same settings, and the dropping one
    // takes the document's font out of them. Merely constructing a formatter with false is enough
    // to bring the count back.
    KvPtr<Formatter> keeping(new Formatter(settings, true));
    EXPECT_EQ(fonts->getRegisteredFontCount(), added);
    KvPtr<Formatter> dropping(new Formatter(settings, false));
    EXPECT_EQ(fonts->getRegisteredFontCount(), before);
}

TEST(FormatterErrors, IssueCompletesAndQueuesInOrder)
{
    KvPtr<Formatter> f(new Formatter());
    EXPECT_FALSE(f->hasError());
    // Popping an empty queue does not throw; it gives a KvError whose isError is false, and
    // callers tell the end of the queue by that.
    EXPECT_FALSE(f->popError().isError());

    // The message is left empty, so the formatter has to fill in a general one, while source,
    // line, column and address must pass through unchanged.
    f->issueError(KvError(10761, UnicodeString(), u"DroEngine::FOBlock", 4, 9, u"file:///a.fo"), false);
    f->issueError(KvError(10754, u"second"), false);
    f->issueError(KvError(14850, u"third"), false);
    ASSERT_TRUE(f->hasError());

    // Only looks at the oldest error. The copy is checked field by field, and the first pop
    // afterwards must give the same code again.
    const KvError first = f->getError();
    EXPECT_EQ(first.getCode(), 10761);
    EXPECT_EQ(utf8(first.getMessage()), "Formatting error.");
    EXPECT_EQ(utf8(first.getSource()), "DroEngine::FOBlock");
    EXPECT_EQ(first.getLineNumber(), 4);
    EXPECT_EQ(first.getColumnNumber(), 9);
    EXPECT_EQ(utf8(first.getUri()), "file:///a.fo");

    EXPECT_EQ(f->popError().getCode(), 10761); // getError left it in place
    EXPECT_EQ(f->popError().getCode(), 10754);
    EXPECT_EQ(f->popError().getCode(), 14850);
    EXPECT_FALSE(f->hasError());
    EXPECT_FALSE(f->popError().isError());

    f->issueError(KvError(10754, u"x"), false);
    f->clearError();
    EXPECT_FALSE(f->hasError());
    // Looking into an empty queue gives the same kind of non-error as popping from it.
    EXPECT_FALSE(f->getError().isError());
}

TEST(FormatterErrors, PositionFromTheParserOnlyWhileLoading)
{
    std::string fo = "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\">\n"
                     "<fo:layout-master-set><fo:simple-page-master master-name=\"p\">"
                     "<fo:region-body/></fo:simple-page-master></fo:layout-master-set>\n"
                     "<fo:page-sequence master-reference=\"p\"><fo:flow flow-name=\"xsl-region-body\">\n";
    // Each paragraph is 31 characters, so this adds 620,000. The length is what keeps the parser
    // from reaching the end during load; with a short document the check that loading is still
    // going on could fail and the test would show nothing.
    for (int i = 0; i < 20000; ++i)
        fo += "<fo:block>Paragraph</fo:block>\n";
    fo += "</fo:flow></fo:page-sequence></fo:root>\n";
    std::istringstream in(fo);

    KvPtr<Formatter> f(new Formatter());
    FOTree* tree = f->getFOTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getFormatter(), f.get());
    tree->load(in, nullptr, u"file:///doc.fo");
    ASSERT_TRUE(tree->isLoading()) << "the document must be loaded incrementally";
    // Drops whatever loading has reported so far, so that the two errors issued next are the first
    // ones popped.
    f->clearError();

    f->issueError(KvError(10761, u"m"), false);
    // This one brings its own line, column and address, which must win over the parser's even
    // though loading is still going on.
    f->issueError(KvError(10761, u"m", UnicodeString(), 3, 4, u"file:///other.fo"), false);
    const KvError during = f->popError();
    // The parser's present position can be compared with the one put into the error because
    // nothing between the issue and this check reads further into the document.
    EXPECT_EQ(during.getLineNumber(), tree->getParser()->getLineNumber());
    EXPECT_EQ(during.getColumnNumber(), tree->getParser()->getColumnNumber());
    EXPECT_GT(during.getLineNumber(), 0);
    EXPECT_EQ(utf8(during.getUri()), "file:///doc.fo");
    const KvError ownPosition = f->popError();
    EXPECT_EQ(ownPosition.getLineNumber(), 3);
    EXPECT_EQ(utf8(ownPosition.getUri()), "file:///other.fo");

    tree->loadAll();
    ASSERT_FALSE(tree->isLoading());
    f->clearError();
    // The same error as the first one above, now issued after loading has ended. It gets -1 for
    // line and column, meaning no position, but still the address of the document.
    f->issueError(KvError(10761, u"m"), false);
    const KvError after = f->popError();
    EXPECT_EQ(after.getLineNumber(), -1);
    EXPECT_EQ(after.getColumnNumber(), -1);
    EXPECT_EQ(utf8(after.getUri()), "file:///doc.fo");
}

TEST(FormatterErrors, FatalErrorsAreThrownNotQueued)
{
    KvPtr<Formatter> f(new Formatter());
    // Both codes are issued with true as the second argument. That argument alone does not force a
    // throw: the next test passes true as well and finds 10768, 11264 and 14850 in the queue.
    for (int code : {10242, 14341}) {
        try {
            f->issueError(KvError(code, UnicodeString(), u"DroEngine::Formatter::startFormatting"), true);
            // Reached only if nothing was thrown; without it a call that returned normally would
            // pass unnoticed.
            ADD_FAILURE() << code << " must be thrown";
        } catch (const KvError& thrown) {
            EXPECT_EQ(thrown.getCode(), code);
            // The thrown error is completed just like a queued one: the empty message is filled in
            // and the source kept.
            EXPECT_EQ(utf8(thrown.getMessage()), "Formatting error.");
            EXPECT_EQ(utf8(thrown.getSource()), "DroEngine::Formatter::startFormatting");
        }
    }
    // A thrown error must not be queued as well, or a host would report it twice.
    EXPECT_FALSE(f->hasError());
}

TEST(FormatterErrors, ReformattingDropsFormattingErrorsButDuplicateIds)
{
    KvPtr<Formatter> f(new Formatter());
    KvPtr<FContext> context(new FContext());
    f->setContext(context);
    // Set after the context was handed over: the formatter looks at the flag when an error is
    // issued and does not take it over in setContext.
    context->setReformatting(true);
    // 10240..11263 are dropped, 10768 is not; other categories are not affected.
    for (int code : {10241, 10761, 10768, 11145, 11263, 11264, 14850})
        f->issueError(KvError(code, u"m"), true);
    std::vector<int> queued;
    while (f->hasError())
        queued.push_back(f->popError().getCode());
    // What is left keeps the order of issue.
    EXPECT_EQ(queued, (std::vector<int>{10768, 11264, 14850}));

    context->setReformatting(false);
    // With the flag off, a code that was just dropped is queued again.
    f->issueError(KvError(10761, u"m"), false);
    EXPECT_EQ(f->popError().getCode(), 10761);
}

TEST(FormatterErrors, ConcurrentIssueKeepsEveryErrorInOrderPerThread)
{
    KvPtr<Formatter> f(new Formatter());
    constexpr int kThreads = 8;
    constexpr int kPerThread = 400;
    // Tells the reader that more errors may still come. It is atomic because this thread writes it
    // while the reader polls it.
    std::atomic<bool> producing{true};
    // Only the reader touches this until it is joined, so it needs no lock. Thread 2 with sequence
    // 5 is stored as 2 * 400 + 5 = 805, and 805 / 400 and 805 % 400 give the two numbers back.
    std::vector<int> popped; // thread * kPerThread + sequence, in pop order
    std::thread reader([&] {
        // The order of the two tests matters. Once the flag reads false all writers have finished,
        // so an empty queue seen after that is empty for good; asked the other way round, an error
        // queued between the two tests could be left behind.
        while (producing.load() || f->hasError()) {
            const KvError e = f->popError();
            // While the writers run, the queue is often empty for a moment and the pop gives a
            // non-error, which must not be counted.
            if (e.isError())
                popped.push_back(e.getColumnNumber() * kPerThread + e.getLineNumber());
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&f, t] {
            for (int i = 0; i < kPerThread; ++i)
                f->issueError(KvError(10761, u"m", UnicodeString(), i, t), false);
        });
    for (std::thread& w : writers)
        w.join();
    // May be cleared only after every writer is joined; earlier, the reader could stop while
    // errors were still to come.
    producing = false;
    reader.join();

    // All 3200 errors must arrive. This stops the test at once, because the order check below
    // means little if some are lost or doubled.
    ASSERT_EQ(popped.size(), static_cast<size_t>(kThreads * kPerThread));
    std::vector<int> next(kThreads, 0);
    for (int v : popped) {
        const int t = v / kPerThread;
        // Each thread's numbers must come as 0, 1, 2 and so on. How the threads mix with each
        // other is left open.
        EXPECT_EQ(v % kPerThread, next[t]++) << "thread " << t;
    }
}

} // namespace

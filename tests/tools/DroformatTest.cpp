/*
 * Runs the droformat command on small documents and judges it from outside, by its exit status and
 * the text it prints. Across the cases the status follows one scale: 0 for a clean run, 1 for a
 * run that finished with something to report, 2 for one that was refused or failed. A typical test
 * writes an input, runs the command and looks for a fragment of the message; tests of the results
 * also read the written file back. Temporary files have fixed names in one shared folder, so a
 * name used by two tests, or left by an earlier run, is the same file.
 */
#include <gtest/gtest.h>

#include "DroformatRunner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using droformat_test::RunResult;
using droformat_test::runDroformat;

fs::path writeTemp(const std::string& name, const std::string& text)
{
    return droformat_test::writeTemp("droformat-test", name, text);
}

// Each row is one command line with the status and a fragment of the output it must give. Usage
// errors such as an unknown option, a second input or an option without its value share status 2
// with an input that cannot be opened.
TEST(Droformat, ArgumentsAndExitCodes)
{
    struct Case {
        const char* args;
        int status;
        const char* expect;
    };
    const Case cases[] = {
        {"--help", 0, "usage: droformat"},
        {"--version", 0, "droformat "},
        {"", 2, "no input document"},
        {"--bogus x.fo", 2, "unknown option"},
        {"a.fo b.fo", 2, "more than one input"},
        {"x.fo -o", 2, "needs a value"},
        {"/nonexistent/dir/x.fo", 2, ""},
    };
    for (const Case& c : cases) {
        RunResult r = runDroformat(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        // Looks for a fragment, so the wording around it may change without breaking the test.
        EXPECT_NE(r.output.find(c.expect), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST(Droformat, MalformedXmlReportsItsPosition)
{
    fs::path in = writeTemp("bad.fo", "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\">\n"
                                      "  <fo:layout-master-set>\n"
                                      "  </fo:root>\n");
    RunResult r = runDroformat("'" + in.string() + "' --fo-tree -");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("bad.fo:3:"), std::string::npos) << r.output;
}

TEST(Droformat, WritesTheFoTreeOfTheBundledExample)
{
    fs::path out = droformat_test::tempFolder("droformat-test") / "hello.fo-tree.xml";
    // Without this, a tree left by an earlier run could satisfy the checks below even if this run
    // wrote nothing. Removing a file that does not exist is not an error.
    fs::remove(out);
    RunResult r = runDroformat(std::string("'") + DROENGINE_SOURCE_DIR + "/examples/hello.fo' --fo-tree '" +
                         out.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    std::ifstream f(out);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. If the file was not written, the text stays empty and both searches fail.
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("fo:page-sequence"), std::string::npos);
    EXPECT_NE(text.find("fo-id=\"0\""), std::string::npos);
}

} // namespace

namespace {

TEST(Droformat, SettingsFileErrorsAreReported)
{
    fs::path hello = fs::path(DROENGINE_SOURCE_DIR) / "examples" / "hello.fo";
    // Well-formed XML, but formatter-settings stands at the root instead of inside
    // option-settings. The good file further down wraps the same element properly, so the two runs
    // together show that the root element makes the difference.
    fs::path wrongRoot = writeTemp("wrong-root.xml", "<formatter-settings/>\n");
    RunResult r = runDroformat("'" + hello.string() + "' -s '" + wrongRoot.string() + "' --fo-tree /dev/null");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("14337"), std::string::npos) << r.output;

    fs::path good = writeTemp("good.xml", "<option-settings><formatter-settings pxpi=\"72\"/></option-settings>\n");
    r = runDroformat("'" + hello.string() + "' -s '" + good.string() + "' --fo-tree /dev/null");
    EXPECT_EQ(r.status, 0) << r.output;

    // A settings file that was asked for and cannot be read stops the run; it does not fall back
    // to defaults.
    r = runDroformat("'" + hello.string() + "' -s /nonexistent/settings.xml --fo-tree /dev/null");
    EXPECT_EQ(r.status, 2) << r.output;
}

} // namespace

namespace {

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string and no error, so check the run that should have written it before comparing two
// results.
std::string readFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// On Linux /dev/full can be opened but fails each write with "No space left on device", so these
// cases reach errors that appear only when data is written out, after a successful open. The last
// row fails earlier, at the open, because its folder does not exist.
TEST(Droformat, AFailedWriteIsReportedWithTheFileAndExits2)
{
    const std::string hello = std::string("'") + DROENGINE_SOURCE_DIR + "/examples/hello.fo'";
    struct Case {
        const char* args;
        const char* named;
    };
    // In the third row the FO tree is written without trouble and only the area tree fails: one
    // good output must not hide the failure of the other.
    const Case cases[] = {
        {"-o /dev/full", "area tree to /dev/full: No space left on device"},
        {"--fo-tree /dev/full", "FO tree to /dev/full: No space left on device"},
        {"--fo-tree /dev/null -o /dev/full", "area tree to /dev/full"},
        {"-o /nonexistent/dir/out.xml", "area tree to /nonexistent/dir/out.xml: No such file or directory"},
    };
    for (const Case& c : cases) {
        RunResult r = runDroformat(hello + " " + c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << c.args << "\n" << r.output;
    }
    // Standard output on a full device: standard error goes to a file of its own.
    const fs::path err = droformat_test::tempFolder("droformat-test") / "stdout-full.err";
    for (const char* flag : {"-o", "--fo-tree"}) {
        // This goes straight to the shell because standard output itself is redirected to the full
        // device. The message can then be read only from standard error, which is kept in a
        // separate file. The single quotes hold paths with spaces together.
        const std::string cmd = std::string("'") + DROFORMAT_BIN + "' " + hello + " " + flag + " - > /dev/full 2> '" +
                                err.string() + "'";
        // On POSIX std::system returns a wait status, not the exit code. WEXITSTATUS has a meaning
        // only once WIFEXITED holds, hence the order of the two.
        const int st = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << flag;
        EXPECT_NE(readFile(err).find("to standard output"), std::string::npos) << flag << "\n" << readFile(err);
    }
}

// Names one file in four ways: its own path, a symbolic link, a hard link and a path through "..".
// Comparing path strings would catch only the first, so the command has to recognise the file
// itself. With two output flags that makes eight runs, and each must leave the input as it was.
TEST(Droformat, AnOutputNamingTheInputIsRefusedAndTheInputKept)
{
    const fs::path dir = droformat_test::tempFolder("droformat-test");
    const std::string text = readFile(fs::path(DROENGINE_SOURCE_DIR) / "examples" / "hello.fo");
    const fs::path in = writeTemp("self.fo", text);
    const fs::path link = dir / "self-link.fo";
    const fs::path hard = dir / "self-hard.fo";
    // Creating a link throws if the name is already taken, so links from an earlier run go first.
    // Removing a symbolic link removes the link and not the file it points to.
    fs::remove(link);
    fs::remove(hard);
    fs::create_symlink(in, link);
    fs::create_hard_link(in, hard);
    const std::string viaDots = (dir / ".." / dir.filename() / "self.fo").string();
    for (const std::string& out : {in.string(), link.string(), hard.string(), viaDots}) {
        for (const char* flag : {"-o", "--fo-tree"}) {
            RunResult r = runDroformat("'" + in.string() + "' " + flag + " '" + out + "'");
            EXPECT_EQ(r.status, 2) << flag << " " << out << "\n" << r.output;
            EXPECT_NE(r.output.find("is the input document"), std::string::npos) << r.output;
            // Opening a file for writing normally empties it, so the refusal has to come before
            // the output is opened. A check made later would still print the message but fail
            // here.
            EXPECT_EQ(readFile(in), text) << flag << " " << out;
        }
    }
    // The settings file has the same protection as the input, with a message of its own.
    const std::string settings = "<option-settings><formatter-settings pxpi=\"72\"/></option-settings>\n";
    const fs::path kept = writeTemp("kept-settings.xml", settings);
    RunResult r = runDroformat("'" + in.string() + "' -s '" + kept.string() + "' -o '" + kept.string() + "'");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("is the settings file"), std::string::npos) << r.output;
    EXPECT_EQ(readFile(kept), settings);
}

} // namespace

namespace {

std::string foDocument(const std::string& blockAttributes, const std::string& blockText)
{
    return "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
           "<fo:simple-page-master master-name=\"p\"><fo:region-body/></fo:simple-page-master>"
           "</fo:layout-master-set><fo:page-sequence master-reference=\"p\"><fo:flow flow-name=\"xsl-region-body\">\n"
           "<fo:block " + blockAttributes + ">" + blockText + "</fo:block></fo:flow></fo:page-sequence></fo:root>\n";
}

TEST(Droformat, IllFormedUtf16IsAnXmlErrorAtItsPosition)
{
    // UTF-16LE with a byte order mark; the block text is X, a lone U+D800, Y.
    std::string bytes = "\xFF\xFE";
    // The character 1 is only a marker. It occurs nowhere else in the document, and the loop below
    // swaps it for the three UTF-16 units under test.
    const std::string text = foDocument("", "\x01");
    for (char c : text) {
        if (c == '\x01') {
            // The length is given because the bytes contain zeros; built from the literal alone,
            // the string would end after the first byte. Low byte first, 58 00 is X, 00 D8 is
            // U+D800 and 59 00 is Y.
            bytes += std::string("\x58\x00\x00\xD8\x59\x00", 6);
            continue;
        }
        // Adding a zero high byte turns a character into UTF-16LE only while it is ASCII, so
        // foDocument must not gain other characters.
        bytes += c;
        bytes += '\0';
    }
    const fs::path in = writeTemp("lone-surrogate.fo", bytes);
    RunResult r = runDroformat("'" + in.string() + "' -o /dev/null");
    EXPECT_EQ(r.status, 2) << r.output;
    // X is at column 12, so the surrogate after it is at column 13. Columns count characters here,
    // not bytes.
    EXPECT_NE(r.output.find("lone-surrogate.fo:2:13: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("lone surrogate"), std::string::npos) << r.output;
}

TEST(Droformat, QuotedValuesInMessagesAreCut)
{
    // One mebibyte, 1,048,576 characters, far beyond the 1024 bytes allowed for a line of output
    // below.
    const std::string huge(1 << 20, 'x');
    const fs::path in = writeTemp("huge-value.fo", foDocument("font-family=\"" + huge + ",,\"", "A"));
    RunResult r = runDroformat("'" + in.string() + "' -o /dev/null");
    // The text shown on failure is shortened as well, so that a broken cut does not flood the test
    // log.
    EXPECT_EQ(r.status, 1) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find("font-family=\"xxx"), std::string::npos) << r.output.substr(0, 2000);
    // Every line is measured, since the long value could turn up in any message and not just the
    // first.
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LT(line.size(), 1024u) << line.substr(0, 200);
}

TEST(Droformat, ADroppedEntityReferenceIsAWarningWithItsPosition)
{
    const std::string doc = foDocument("", "a&ext;b");
    const fs::path in = writeTemp("external-entity.fo", "<!DOCTYPE fo:root [<!ENTITY ext SYSTEM 'chapter.xml'>]>\n" + doc);
    RunResult r = runDroformat("'" + in.string() + "' -o /dev/null");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("external-entity.fo:3:13: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("chapter.xml"), std::string::npos) << r.output;
}

// The second cell of row 1 spans two rows and so takes column 2 of both row 1 and row 2. The cell
// in row 2 asks for column 2 by number and lands on the same place, which gives row=2 col=2. The
// position 2:12 is where fo:table starts, not where the cell is.
TEST(Droformat, OverlappingTableCellsAreReportedAtTheirTable)
{
    const std::string cell = "<fo:table-cell><fo:block/></fo:table-cell>";
    const fs::path in = writeTemp("overlap.fo",
                                  foDocument("", "<fo:table><fo:table-column/><fo:table-body><fo:table-row>" + cell +
                                                     "<fo:table-cell number-rows-spanned='2'><fo:block/></fo:table-cell>"
                                                     "</fo:table-row><fo:table-row><fo:table-cell column-number='2'>"
                                                     "<fo:block/></fo:table-cell></fo:table-row></fo:table-body>"
                                                     "</fo:table>"));
    RunResult r = runDroformat("'" + in.string() + "' -o /dev/null");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("overlap.fo:2:12: 11148 Overlapped table cell: row=2 col=2."), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("10755"), std::string::npos) << r.output;
}

// One link points at an existing id and two at the same missing one. The missing id is reported
// once, however many links use it, yet all three links are still marked in the area tree.
TEST(Droformat, LinksAreMarkedAndAnUnresolvedDestinationIsReportedOnce)
{
    const fs::path in = writeTemp("links.fo", foDocument("id=\"top\"",
                                                          "<fo:basic-link internal-destination=\"top\">up</fo:basic-link> "
                                                          "<fo:basic-link internal-destination=\"gone\">a</fo:basic-link>"
                                                          "<fo:basic-link internal-destination=\"gone\">b</fo:basic-link>"));
    const fs::path out = in.parent_path() / "links.xml";
    RunResult r = runDroformat("'" + in.string() + "' -o '" + out.string() + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string message = "11145 Unresolved internal-destination: \"gone\".";
    const size_t first = r.output.find(message);
    EXPECT_NE(first, std::string::npos) << r.output;
    // Searches on from just after the first hit. If there was none, npos + 1 wraps to 0 and the
    // search finds nothing again, so only the check above fails.
    EXPECT_EQ(r.output.find(message, first + 1), std::string::npos) << r.output;
    std::ifstream file(out);
    const std::string tree((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t links = 0;
    for (size_t at = tree.find("is-link-area=\"true\""); at != std::string::npos;
         at = tree.find("is-link-area=\"true\"", at + 1))
        ++links;
    EXPECT_EQ(links, 3u) << tree;
    // The attributes must follow each other exactly in this order, so a new attribute written
    // between them breaks the match.
    EXPECT_NE(tree.find("<BlockArea id=\"top\" is-first=\"true\" is-last=\"true\" is-link-destination=\"true\""),
              std::string::npos)
        << tree;
}

} // namespace

namespace {

// Formats a document, reads the area tree back and writes it again: both files are the same.
TEST(Droformat, SavedAreaTreeReadsBackUnchanged)
{
    const fs::path dir = droformat_test::tempFolder("droformat-test");
    for (const char* input : {"examples/hello.fo", "tests/data/areatree/round-trip.fo"}) {
        const fs::path a = dir / "round-a.xml";
        const fs::path b = dir / "round-b.xml";
        RunResult r = runDroformat(std::string("'") + DROENGINE_SOURCE_DIR + "/" + input + "' --quiet -o '" + a.string() + "'");
        // Status 1 is accepted here, as the document may give rise to warnings, but reading the
        // saved tree back must be clean. Both are ASSERTs because the two inputs share the same
        // file names: going on after a failure could compare files from the previous pass.
        ASSERT_NE(r.status, 2) << input << "\n" << r.output;
        r = runDroformat("--area-tree '" + a.string() + "' -o '" + b.string() + "'");
        ASSERT_EQ(r.status, 0) << input << "\n" << r.output;
        EXPECT_EQ(readFile(a), readFile(b)) << input;
    }
    // The file now holds the tree of the last input in the list, so round-trip.fo must stay last
    // for the checks below.
    const std::string saved = readFile(dir / "round-a.xml");
    // In the saved title the semicolon and both braces each have a backslash in front.
    EXPECT_NE(saved.find("bookmark-tree.title=\"Part\\; one \\{a\\}\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("document-info.author=\"A. Writer\""), std::string::npos);
    EXPECT_NE(saved.find("color-profile._CMYK="), std::string::npos);
}

TEST(Droformat, AreaTreeInputMustBeAnAreaRoot)
{
    // The first row has the right element name but no namespace, the second the right namespace
    // but another element. The last row refers to an external entity inside an attribute value,
    // which XML forbids, so the document is not well-formed.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"<AreaRoot/>", "holds no area tree"}, // no namespace
        {"<BlockArea xmlns='urn:x-droengine:area-tree'/>", "holds no area tree"},
        {"<AreaRoot xmlns='urn:x-droengine:area-tree'>", ""}, // not well-formed
        {"<!DOCTYPE r [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><AreaRoot xmlns='urn:x-droengine:area-tree' v='&e;'/>", ""},
    };
    for (const auto& c : cases) {
        const fs::path in = writeTemp("not-area.xml", c.text);
        RunResult r = runDroformat("--area-tree '" + in.string() + "' -o /dev/null");
        EXPECT_EQ(r.status, 2) << c.text << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_EQ(runDroformat("in.fo --area-tree x.xml").status, 2);
}

} // namespace

namespace {

// A page citing content of a later page is written once the number is known.
TEST(Droformat, ForwardCitationsAreWrittenResolved)
{
    // The two page breaks make three pages: the citations on page 1, an empty block on page 2 and
    // the id "later" on page 3. The root carries the id "doc", so the citation of its last page
    // also has to wait for the end of the document.
    const std::string fo =
        "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" id=\"doc\"><fo:layout-master-set>"
        "<fo:simple-page-master master-name=\"p\"><fo:region-body/></fo:simple-page-master>"
        "</fo:layout-master-set><fo:page-sequence master-reference=\"p\"><fo:flow flow-name=\"xsl-region-body\">"
        "<fo:block>see <fo:page-number-citation ref-id=\"later\"/> of <fo:page-number-citation-last ref-id=\"doc\"/>"
        "</fo:block><fo:block break-before=\"page\"/><fo:block break-before=\"page\" id=\"later\">here</fo:block>"
        "</fo:flow></fo:page-sequence></fo:root>\n";
    const fs::path in = writeTemp("forward.fo", fo);
    const fs::path out = in.parent_path() / "forward.xml";
    RunResult r = runDroformat("'" + in.string() + "' -o '" + out.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    std::ifstream file(out);
    const std::string tree((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // The space after the element name keeps longer names that begin the same way out of the
    // count. More than three would mean that a page held back for its numbers was written twice.
    EXPECT_EQ(count(tree, "<PageViewportArea "), 3u) << "every page once";
    // Both citations on the first page read 3: the cited block's page and the document's last.
    const std::string first = tree.substr(0, tree.find("<PageViewportArea ", tree.find("<PageViewportArea ") + 1));
    // The text up to the second page element is page 1 with whatever comes before it, so numbers
    // on later pages are not counted.
    EXPECT_EQ(count(first, " text=\"3\""), 2u) << first;
}

} // namespace

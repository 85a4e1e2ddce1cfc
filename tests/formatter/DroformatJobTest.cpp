// droformat runs the formatting job: exit codes, errors at their positions, the area tree.
#include <gtest/gtest.h>

#include "DroformatRunner.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using droformat_test::RunResult;

// The arguments are one command line, so a caller quotes its own paths. The result holds the exit
// status and the output as one string; with "-o -" the tests look for both the area tree and the
// error lines in it.
RunResult run(const std::string& args)
{
    return droformat_test::runDroformat(args);
}

// Keeps a path with spaces together as one argument. An apostrophe in the path would end the
// quoting early, so the names used here must not have one.
std::string quoted(const fs::path& p)
{
    return "'" + p.string() + "'";
}

// Tests share one directory name, and a name used twice means the same file: each case that writes
// job.fo has to run before the next one is written.
fs::path writeTemp(const std::string& name, const std::string& text)
{
    return droformat_test::writeTemp("droformat-job-test", name, text);
}

const char* const kHead = "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'>\n"
                          "<fo:layout-master-set><fo:simple-page-master master-name='p'><fo:region-body/>"
                          "</fo:simple-page-master></fo:layout-master-set>\n"
                          "<fo:page-sequence master-reference='p'><fo:flow flow-name='xsl-region-body'>\n";
const char* const kTail = "</fo:flow></fo:page-sequence></fo:root>\n";

TEST(DroformatJob, RunsTheJobAndReportsAsErrorsCome)
{
    struct Case {
        const char* name;
        std::string body;
        const char* extraArgs;
        int status;
        const char* expect;
    };
    const Case cases[] = {
        {"clean", "<fo:block>x</fo:block>\n", "", 0, "version=\"301.4\""},
        {"clean, two passes", "<fo:block>x</fo:block>\n", "--two-pass", 0, "<AreaRoot"},
        // Reported while the walk reads the document, at its position.
        {"unknown element", "<fo:block/>\n<fo:blok/>\n", "", 1, ":5:1: 10753 Unknown FO element: 'blok'."},
        {"unknown element, two passes", "<fo:blok/>\n", "--two-pass", 1, ":4:1: 10753"},
    };
    for (const Case& c : cases) {
        const fs::path in = writeTemp("job.fo", std::string(kHead) + c.body + kTail);
        const RunResult r = run(quoted(in) + " -o - " + c.extraArgs);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find(c.expect), std::string::npos) << c.name << "\n" << r.output;
        if (c.status == 1 && std::string(c.extraArgs) == "--two-pass") {
            // The second pass does not repeat what the first reported.
            const std::string code = "10753";
            // First and last occurrence at the same place means the code appears once. Absence
            // would also compare equal, which is why the text is looked for before this.
            EXPECT_EQ(r.output.find(code), r.output.rfind(code)) << c.name << "\n" << r.output;
        }
    }
}

TEST(DroformatJob, InvalidPropertyValuesAreReportedAsTheirFOsAreEntered)
{
    // The inline has no line to go into, so only its entering hook runs: that is enough.
    const std::string body = "<fo:block font-size='huge'>x</fo:block>\n"
                             "  <fo:block>a <fo:inline color='notacolour' font-weight='heavy'>b</fo:inline></fo:block>\n";
    const fs::path in = writeTemp("invalid.fo", std::string(kHead) + body + kTail);
    const RunResult r = run(quoted(in) + " -o /dev/null");
    EXPECT_EQ(r.status, 1) << r.output;
    for (const char* expect : {"invalid.fo:4:1: 10761 Invalid property value: font-size=\"huge\".",
                               "invalid.fo:5:15: 10761 Invalid property value: color=\"notacolour\".",
                               "invalid.fo:5:15: 10761 Invalid property value: font-weight=\"heavy\"."}) {
        const size_t at = r.output.find(expect);
        EXPECT_NE(at, std::string::npos) << expect << "\n" << r.output;
        if (at != std::string::npos) {
            EXPECT_EQ(r.output.find(expect, at + 1), std::string::npos) << "reported twice: " << expect;
        }
    }
}

TEST(DroformatJob, ADocumentThatBreaksOffIsReportedAndCannotRun)
{
    const fs::path in = writeTemp("broken.fo", std::string(kHead) + "<fo:block>x</fo:block>\n<fo:block>");
    const RunResult r = run(quoted(in) + " -o /dev/null");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("broken.fo:5:"), std::string::npos) << r.output;
}

TEST(DroformatJob, WritesTheAreaTreeFile)
{
    const fs::path in = writeTemp("out.fo", std::string(kHead) + "<fo:block>x</fo:block>\n" + kTail);
    const fs::path out = in.parent_path() / "out.xml";
    // A file left by an earlier run would satisfy the checks below even if nothing were written
    // now.
    fs::remove(out);
    const RunResult r = run(quoted(in) + " -o " + quoted(out));
    EXPECT_EQ(r.status, 0) << r.output;
    std::ifstream file(out);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<!--"), std::string::npos) << text;
    EXPECT_NE(text.find("<AreaRoot"), std::string::npos) << text;
    // The unwritable place is a failure to run.
    EXPECT_EQ(run(quoted(in) + " -o /nonexistent/dir/out.xml").status, 2);
}

} // namespace

#include <gtest/gtest.h>

#include "DroformatRunner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using droformat_test::RunResult;
using droformat_test::runDroformat;

fs::path writeTemp(const std::string& name, const std::string& text)
{
    return droformat_test::writeTemp("droformat-test", name, text);
}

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
    fs::path out = fs::temp_directory_path() / "droformat-test" / "hello.fo-tree.xml";
    fs::create_directories(out.parent_path());
    fs::remove(out);
    RunResult r = runDroformat(std::string("'") + DROENGINE_SOURCE_DIR + "/examples/hello.fo' --fo-tree '" +
                         out.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    std::ifstream f(out);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("fo:page-sequence"), std::string::npos);
    EXPECT_NE(text.find("fo-id=\"0\""), std::string::npos);
}

} // namespace

namespace {

TEST(Droformat, SettingsFileErrorsAreReported)
{
    fs::path hello = fs::path(DROENGINE_SOURCE_DIR) / "examples" / "hello.fo";
    fs::path wrongRoot = writeTemp("wrong-root.xml", "<formatter-settings/>\n");
    RunResult r = runDroformat("'" + hello.string() + "' -s '" + wrongRoot.string() + "' --fo-tree /dev/null");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("14337"), std::string::npos) << r.output;

    fs::path good = writeTemp("good.xml", "<option-settings><formatter-settings pxpi=\"72\"/></option-settings>\n");
    r = runDroformat("'" + hello.string() + "' -s '" + good.string() + "' --fo-tree /dev/null");
    EXPECT_EQ(r.status, 0) << r.output;

    r = runDroformat("'" + hello.string() + "' -s /nonexistent/settings.xml --fo-tree /dev/null");
    EXPECT_EQ(r.status, 2) << r.output;
}

} // namespace

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(Droformat, AFailedWriteIsReportedWithTheFileAndExits2)
{
    const std::string hello = std::string("'") + DROENGINE_SOURCE_DIR + "/examples/hello.fo'";
    struct Case {
        const char* args;
        const char* named;
    };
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
    const fs::path err = fs::temp_directory_path() / "droformat-test" / "stdout-full.err";
    for (const char* flag : {"-o", "--fo-tree"}) {
        const std::string cmd = std::string("'") + DROFORMAT_BIN + "' " + hello + " " + flag + " - > /dev/full 2> '" +
                                err.string() + "'";
        const int st = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << flag;
        EXPECT_NE(readFile(err).find("to standard output"), std::string::npos) << flag << "\n" << readFile(err);
    }
}

TEST(Droformat, AnOutputNamingTheInputIsRefusedAndTheInputKept)
{
    const fs::path dir = fs::temp_directory_path() / "droformat-test";
    fs::create_directories(dir);
    const std::string text = readFile(fs::path(DROENGINE_SOURCE_DIR) / "examples" / "hello.fo");
    const fs::path in = writeTemp("self.fo", text);
    const fs::path link = dir / "self-link.fo";
    const fs::path hard = dir / "self-hard.fo";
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
            EXPECT_EQ(readFile(in), text) << flag << " " << out;
        }
    }
}

} // namespace

#include <gtest/gtest.h>

#include "DroformatRunner.h"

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

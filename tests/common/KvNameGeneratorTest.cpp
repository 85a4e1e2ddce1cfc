// The name-table generator run on small inputs written here, so that no fixture file can
// leak into the engine's own table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class NameGenerator : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("gen_names_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs the generator on the given inputs; returns its exit status.
    int run(const std::string& inputs)
    {
        const std::string command = "cd '" + m_dir.string() + "' && python3 '" DROENGINE_SOURCE_DIR
                                    "/tools/gen_names.py' --root . --out out " + inputs + " 2> err.txt";
        return std::system(command.c_str());
    }
    std::string enumHeader() const { return read(m_dir / "out" / "KvNameEnum.h"); }
    std::string errors() const { return read(m_dir / "err.txt"); }

    fs::path m_dir;
};

TEST_F(NameGenerator, NamesFilesAndMarkedTsvColumns)
{
    write("a.names", "# a comment line\n\nfont-size   # trailing comment\nfo:block\n\\#text\nfont-size\n");
    write("t.tsv", "# leading comment\n"
                   "name\t*keywords\tinitial\t*group\n"
                   "width\tauto|thin, medium\t12pt\tqvr:x-y.z 12pt\n"
                   "# comment row\n"
                   "\n"
                   "height\t\tnone\n"); // short row: missing marked column
    ASSERT_EQ(run("a.names t.tsv"), 0) << errors();
    const std::string h = enumHeader();

    // Sorted by UTF-8 bytes ('#' < 'a' < 'f' < 'm' < 'q' < 't'), duplicates once, unmarked
    // columns (name, initial) and tokens that are no names (12pt) left out.
    const char* expected = "    KN_NULL = 0,\n"
                           "    KN__text = 1,\n"
                           "    KN_auto = 2,\n"
                           "    KN_fo_block = 3,\n"
                           "    KN_font_size = 4,\n"
                           "    KN_medium = 5,\n"
                           "    KN_qvr_x_y_z = 6,\n"
                           "    KN_thin = 7,\n"
                           "    KN__COUNT = 8\n";
    EXPECT_NE(h.find(expected), std::string::npos) << h;
    EXPECT_EQ(h.find("KN_width"), std::string::npos);
    EXPECT_EQ(h.find("KN_none"), std::string::npos);
    // The banner names the generator and every input.
    EXPECT_NE(h.find("tools/gen_names.py"), std::string::npos);
    EXPECT_NE(h.find("//   a.names"), std::string::npos);
    EXPECT_NE(h.find("//   t.tsv"), std::string::npos);

    const std::string table = read(m_dir / "out" / "KvNameTable.inc");
    EXPECT_NE(table.find("{u\"#text\", 5}"), std::string::npos) << table;
    EXPECT_NE(table.find("kStaticNameCount = 8"), std::string::npos);
}

TEST_F(NameGenerator, NonAsciiNamesSortByCodePoint)
{
    // U+FF21 sorts before U+1F600 by code point, although its UTF-16 unit is larger.
    write("u.names", "x\xf0\x9f\x98\x80" "a\nx\xef\xbc\xa1" "b\nxa\n");
    ASSERT_EQ(run("u.names"), 0) << errors();
    const std::string table = read(m_dir / "out" / "KvNameTable.inc");
    const auto a = table.find("u\"xa\"");
    const auto fullwidth = table.find("u\"x\\uFF21b\", 3");
    const auto emoji = table.find("u\"x\\U0001F600a\", 4");
    ASSERT_NE(fullwidth, std::string::npos) << table;
    ASSERT_NE(emoji, std::string::npos) << table;
    EXPECT_LT(a, fullwidth);
    EXPECT_LT(fullwidth, emoji);
}

TEST_F(NameGenerator, CollidingEnumeratorsFail)
{
    const struct {
        const char* names;
        const char* message;
    } cases[] = {
        {"font-size\nfont_size\n", "both become KN_font_size"},
        {"a:b\na.b\n", "both become KN_a_b"},
        {"NULL\n", "KN_NULL"},
        {"_COUNT\n", "KN__COUNT"},
        {"bad name\n", "white space"},
    };
    for (const auto& c : cases) {
        write("c.names", c.names);
        EXPECT_NE(run("c.names"), 0) << c.names;
        EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
    }
}

} // namespace

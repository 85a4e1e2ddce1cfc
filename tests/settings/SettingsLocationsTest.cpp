// Where the settings live on disk: the per-user folder, the standard file, and the folder of
// the hyphenation dictionaries.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "settings/DRSettings.h"

using namespace DroEngine;
namespace fs = std::filesystem;

namespace {

// Returns the text as UTF-8 so that gtest compares and prints plain std::string values.
std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// Sets (or unsets) an environment variable for one scope.
class ScopedEnv {
public:
    // Keeps the name pointer without copying the characters, so the name must outlive the guard;
    // the string literals passed here do. A null value unsets the variable for the scope.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be good once the variable changes.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // An empty optional means the variable was unset before, which is restored as unset and
        // not as an empty string.
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class SettingsLocationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart, and remove_all clears
        // what an earlier process with the same id left behind.
        m_root = fs::temp_directory_path() / ("dro-locations-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
};

} // namespace

TEST_F(SettingsLocationsTest, AppDataFolderUnderXdgOrHome)
{
    // Only the path is formed here; the folder itself is not made, which lets the test see whether
    // a call creates it.
    const std::string home = (m_root / "home").string();
    ScopedEnv homeEnv("HOME", home.c_str());
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        const std::string expected = home + "/.config/Quiltmoor/Larkspan/4.2/";
        EXPECT_EQ(utf8(DRSettings::getAppDataPath(false)), expected);
        EXPECT_FALSE(fs::exists(m_root / "home")) << "asking without create makes nothing";
        const UnicodeString first = DRSettings::getAppDataPath(true);
        EXPECT_TRUE(fs::is_directory(expected));
        // The second call finds the folder already there and must still succeed with the same
        // path.
        EXPECT_EQ(DRSettings::getAppDataPath(true), first);
        EXPECT_EQ(utf8(first), expected);
        const KvUri file = DRSettings::getStdSettings(false);
        EXPECT_EQ(utf8(file.getLocalPath()), expected + "DroSettings(x64).xml");
        EXPECT_FALSE(file.isFileExists());
    }
    {
        // The trailing slash checks the joining: the result must hold one slash before the next
        // folder name, not two.
        const std::string config = (m_root / "xdg").string() + "/";
        ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
        EXPECT_EQ(utf8(DRSettings::getAppDataPath(true)), (m_root / "xdg").string() + "/Quiltmoor/Larkspan/4.2/");
        EXPECT_TRUE(fs::is_directory(m_root / "xdg/Quiltmoor/Larkspan/4.2"));
    }
    {
        // A relative XDG_CONFIG_HOME is not to be used.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(utf8(DRSettings::getAppDataPath(false)), home + "/.config/Quiltmoor/Larkspan/4.2/");
    }
}

TEST_F(SettingsLocationsTest, StandardFileRoundTrip)
{
    const std::string home = (m_root / "home").string();
    ScopedEnv homeEnv("HOME", home.c_str());
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    DRSettings s;
    s.setPairKerning(true);
    const KvUri file = DRSettings::getStdSettings(true);
    ASSERT_TRUE(s.saveSettings(file.getLocalPath()));
    DRSettings back;
    back.loadSettings(file.getLocalPath(), true);
    EXPECT_TRUE(back.getPairKerning());
}

TEST_F(SettingsLocationsTest, HyphenationFolderOrder)
{
    // The folder beside the engine library, found the way the engine finds it.
    Dl_info info{};
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&DRSettings::getAppDataPath), &info));
    const fs::path beside = fs::canonical(info.dli_fname).parent_path() / "hyphenation";
    // The part that creates and removes the folder runs only when it was absent, so an installed
    // dictionary folder is left alone.
    const bool besideExisted = fs::exists(beside);

    const fs::path cwd = fs::current_path();
    // The working folder belongs to the whole process. It is put back at the end, before TearDown
    // removes m_root.
    fs::current_path(m_root);
    DRSettings s;
    {
        ScopedEnv env("TQM_HYPDIC_PATH", nullptr);
        if (!besideExisted) {
            // With neither the variable nor the folder beside the library, the current folder is
            // the answer. Once that folder exists the same object answers with it, so the earlier
            // result must not stick.
            EXPECT_EQ(utf8(s.getHyphenDicPath()), fs::current_path().string());
            fs::create_directory(beside);
            EXPECT_EQ(utf8(s.getHyphenDicPath()), beside.string());
            fs::remove(beside);
        }
    }
    {
        ScopedEnv env("TQM_HYPDIC_PATH", "/opt/dictionaries");
        EXPECT_EQ(utf8(s.getHyphenDicPath()), "/opt/dictionaries");
        // A path set on the object wins over the environment variable, which is still set here.
        s.setHyphenDicPath(UnicodeString(u"/srv/hyph"));
        EXPECT_EQ(utf8(s.getHyphenDicPath()), "/srv/hyph");
    }
    fs::current_path(cwd);
}

// The font services start on the first font asked for, not when options or a formatter are
// made; where no font is installed the first request reports it. The program runs with a
// font configuration of its own that lists no fonts, set before anything starts fontconfig.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/KvNameEnum.h"
#include "font/DRFontManager.h"
#include "settings/DRSettings.h"

using namespace DroFont;

namespace {

TEST(FontService, NoInstalledFontIsReportedWhenTheFirstFontIsAskedFor)
{
    const std::filesystem::path conf = std::filesystem::temp_directory_path() /
                                              ("droengine-no-fonts-" + std::to_string(::getpid()) + ".conf");
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>"
                           "<cachedir>" << std::filesystem::temp_directory_path().string() << "</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);

    KvPtr<DroEngine::DRSettings> settings(new DroEngine::DRSettings());
    DRFontManager* fonts = settings->getFontManager();
    ASSERT_NE(fonts, nullptr);
    EXPECT_FALSE(fonts->hasError());
    // A manager made from the options' one keeps the check for its own first request.
    settings->initFontManager();
    fonts = settings->getFontManager();
    EXPECT_FALSE(fonts->hasError());
    fonts->selectFont(UNICODE_STRING_SIMPLE("serif"), 0, KvScript(KvScript::kLatin), DroCommon::DRLang("en"), 400,
                      KvName(KN_normal), KvName(KN_normal), 1.0f);
    ASSERT_TRUE(fonts->hasError());
    EXPECT_EQ(fonts->popError().getCode(), kFontErrorNoFonts);
    // Reported once.
    fonts->selectFont(UNICODE_STRING_SIMPLE("serif"), 0, KvScript(KvScript::kLatin), DroCommon::DRLang("en"), 400,
                      KvName(KN_normal), KvName(KN_normal), 1.0f);
    EXPECT_FALSE(fonts->hasError());
}

} // namespace

// A test suite over one font manager with the generic family defaults, made once for the suite.
#pragma once

#include <gtest/gtest.h>

namespace DroFont {
class DRFontManager;
}

namespace droengine_test {

class FontManagerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static DroFont::DRFontManager* s_manager;
};

} // namespace droengine_test

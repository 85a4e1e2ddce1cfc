/*
 * Creates one font manager before the suite's first test, holds it by a counted reference and
 * releases it after the last.
 */
#include "support/FontManagerSuite.h"

#include "font/DRFontManager.h"

namespace droengine_test {

DroFont::DRFontManager* FontManagerSuite::s_manager = nullptr;

void FontManagerSuite::SetUpTestSuite()
{
    s_manager = new DroFont::DRFontManager();
    s_manager->addRef();
    s_manager->setGenericFontFamilyDefaults();
}

void FontManagerSuite::TearDownTestSuite()
{
    s_manager->release();
    s_manager = nullptr;
}

} // namespace droengine_test

// Emptying the property table: its own program, since it changes the table for the process.
#include <gtest/gtest.h>

#include "common/KvNameEnum.h"
#include "common/KvValue.h"
#include "properties/FPName.h"
#include "properties/PropertyDefinition.h"

using namespace DroEngine;

namespace {

TEST(PropertyCleanup, DropsValuesAndKeywordsButNamesStillBind)
{
    ASSERT_TRUE(FPName(KN_font_size).takesEnumToken(KN_medium));
    ASSERT_FALSE(FPName(KN_font_size).getInitialValue().isNull());

    releaseGlobalTables();

    const PropertyDefinition* rows = getPropertyRows();
    for (int32_t i = 0; i < kPropertyTableSize; ++i) {
        const FPName name(KvName(rows[i].localName));
        EXPECT_EQ(&name.getDefinition(), &rows[i]) << "row " << i;
        EXPECT_TRUE(name.getInitialValue().isNull()) << "row " << i;
        EXPECT_EQ(getPropertyKeywords(i), nullptr) << "row " << i;
        EXPECT_FALSE(name.takesEnumToken(KN_auto)) << "row " << i;
    }
    KvValue medium{KvName(KN_medium)};
    EXPECT_FALSE(FPName(KN_font_size).checkPropertyValue(medium));
    EXPECT_EQ(FPName(KvName("keep-together.within-page")).getName(), KvName(KN_keep_together));

    // A second cleanup finds nothing left to free.
    FPName::cleanup();
    EXPECT_TRUE(FPName(KN_max_width).getInitialValue().isNull());
}

} // namespace

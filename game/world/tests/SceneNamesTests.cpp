/*
 * Checks the lookups that turn ids into parts of scene and effect names. One table runs two
 * id-to-string functions through a shared loop, ids just past their named ones included. The
 * second test fills faction patterns and compares the hashes of a made name.
 */
#include "world/SceneNames.h"

#include <gtest/gtest.h>

namespace
{
struct SceneNameCase
{
    // A function pointer lets both lookups, which share this signature, sit in one table.
    String (*function)(int32_t);
    int32_t id;
    const char* expected;
};

TEST(SceneNames, Tables)
{
    const SceneNameCase cases[] = {
        {GetStructureName, 0, ""},
        {GetStructureName, 1, ""},
        {GetStructureName, 2, "cannon"},
        {GetStructureName, 3, "barrack"},
        {GetStructureName, 4, "cannonbarrack"},
        {GetStructureName, 5, "harvester"},
        {GetStructureName, 6, "walker"},
        {GetStructureName, 7, "taxi"},
        {GetStructureName, 8, ""},
        {GetVisualThemeSuffix, 0, ""},
        {GetVisualThemeSuffix, 1, "_snow"},
        {GetVisualThemeSuffix, 2, "_rock"},
        {GetVisualThemeSuffix, 3, ""},
    };
    for (const SceneNameCase& c : cases)
    {
        EXPECT_STREQ(c.function(c.id).Text(), c.expected) << "id " << c.id;
    }
}

TEST(SceneNames, FactionNamePatterns)
{
    EXPECT_STREQ(FormatFactionName(String("Canon_Trail_{0}"), 1).Text(), "Canon_Trail_Empire");
    EXPECT_STREQ(FormatFactionName(String("Canon_Trail_{0}"), 3).Text(), "Canon_Trail_Kartel");
    EXPECT_STREQ(FormatFactionName(String("Canon_Trail_{0}"), 9).Text(), "Canon_Trail_Neutral");
    // Every {0} in the pattern is replaced, not just the first.
    EXPECT_STREQ(FormatFactionName(String("{0}_{0}"), 0).Text(), "Kangaroo_Kangaroo");
    const FactionEffectName name = MakeFactionName(String("TakeOver_{0}"), 2);
    EXPECT_EQ(name.first.Value(), HashedName("TakeOver_Pirates").Value());
    EXPECT_EQ(name.second.Value(), name.first.Value());
}
} // namespace

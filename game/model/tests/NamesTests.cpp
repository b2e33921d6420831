/*
 * Checks the lookups that turn small integer ids into names, text keys, texture folders and sound
 * fade times. Ids with an entry are compared with literal tables, and ids outside the range show
 * the fallback, which differs by function: "Neutral", an empty string, a bare prefix, the caller's
 * own string or a default time. The tests share no state and need no rule records or match, so
 * they can run in any order.
 */
#include "ModelTestSupport.h"
#include "model/LevelRecords.h"
#include "model/Names.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One row of the table: a lookup, the id passed to it and the exact text it must return.
struct NameCase
{
    // A plain function pointer lets unrelated lookups share one loop, as long as they take a
    // single int32_t and return a String by value. Lookups with a fallback argument don't fit and
    // are tested separately.
    String (*function)(int32_t);
    int32_t id;
    const char* expected;
};

// The rows sit on the edges of the ranges. Frame names answer "Neutral" for 4, 7 and -1, while
// labels, names and folders answer an empty string past 3. Rank and trophy keys keep their prefix
// when the id has no name, so rank 25 gives "Title_". Spellings differ between lookups, as in
// "Kartel" for the frame and "Cartel" for the folder, and must not be unified.
TEST(Names, Tables)
{
    const NameCase cases[] = {
        {GetFactionFrameName, 0, "Kangaroo"},
        {GetFactionFrameName, 1, "Empire"},
        {GetFactionFrameName, 2, "Pirates"},
        {GetFactionFrameName, 3, "Kartel"},
        {GetFactionFrameName, 4, "Neutral"},
        {GetFactionFrameName, 7, "Neutral"},
        {GetFactionFrameName, -1, "Neutral"},
        {GetFactionLabel, 0, "Label_Freemen"},
        {GetFactionLabel, 1, "Label_Empire"},
        {GetFactionLabel, 2, "Label_Pirates"},
        {GetFactionLabel, 3, "Label_Cartel"},
        {GetFactionLabel, 4, ""},
        {GetFactionName, 0, "kangaroo"},
        {GetFactionName, 1, "empire"},
        {GetFactionName, 2, "pirates"},
        {GetFactionName, 3, "cartel"},
        {GetFactionName, 4, ""},
        {GetFactionTextureFolder, 0, "Graphics/Textures/Kangaroo/"},
        {GetFactionTextureFolder, 1, "Graphics/Textures/Empire/"},
        {GetFactionTextureFolder, 2, "Graphics/Textures/Pirates/"},
        {GetFactionTextureFolder, 3, "Graphics/Textures/Cartel/"},
        {GetFactionTextureFolder, 5, ""},
        {GetStructureName, 0, ""},
        {GetStructureName, 1, ""},
        {GetStructureName, 2, "cannon"},
        {GetStructureName, 3, "barrack"},
        {GetStructureName, 4, "cannonbarrack"},
        {GetStructureName, 5, "harvester"},
        {GetStructureName, 6, "walker"},
        {GetStructureName, 7, "taxi"},
        {GetStructureName, 8, ""},
        {GetComputerLevelKey, 0, "Button_Beginner"},
        {GetComputerLevelKey, 1, "Button_Skilled"},
        {GetComputerLevelKey, 2, "Button_Expert"},
        {GetComputerLevelKey, 3, ""},
        {GetFriendTitleKey, 0, ""},
        {GetFriendTitleKey, 1, "Title_Friend1"},
        {GetFriendTitleKey, 2, "Title_Friend2"},
        {GetFriendTitleKey, 3, "Title_Friend3"},
        {GetFriendTitleKey, 4, ""},
        {GetPadButtonName, 0, "Circle"},
        {GetPadButtonName, 1, "Cross"},
        {GetPadButtonName, 2, "Square"},
        {GetPadButtonName, 3, "Triangle"},
        {GetPadButtonName, 4, "Start"},
        {GetPadButtonName, 5, ""},
        {GetVisualThemeSuffix, 0, ""},
        {GetVisualThemeSuffix, 1, "_snow"},
        {GetVisualThemeSuffix, 2, "_rock"},
        {GetVisualThemeSuffix, 3, ""},
        {GetRankTitleKey, 0, "Title_General"},
        {GetRankTitleKey, 13, "Title_Dictator"},
        {GetRankTitleKey, 20, "Title_Traveler"},
        {GetRankTitleKey, 24, "Title_Veteran"},
        {GetRankTitleKey, 25, "Title_"},
        {GetRankTitleKey, 26, "Title_"},
        {GetRankTitleDescKey, 8, "Desc_Champion"},
        {GetRankTitleDescKey, -1, "Desc_"},
        {GetTrophyButtonKey, 0, "Button_ManualOverrideTrophy"},
        {GetTrophyButtonKey, 4, "Button_MovingThroughTheRanksTrophy"},
        {GetTrophyButtonKey, 11, "Button_GotItCoveredTrophy"},
        {GetTrophyDescKey, 7, "Desc_IslandOfDoomTrophy"},
        {GetTrophyDescKey, 12, "Desc_"},
    };
    for (const NameCase& c : cases)
    {
        // The returned String is a temporary that lives until the comparison is done, so its
        // Text() pointer must not be kept for later. EXPECT_STREQ compares characters, not
        // addresses.
        EXPECT_STREQ(c.function(c.id).Text(), c.expected) << "id " << c.id;
    }
}

TEST(Names, EveryRankTitleAndTrophy)
{
    const char* titles[] = {"General",  "Colonel",  "Major",     "Captain",  "Lieutenant", "Sergeant", "Corporal",
                            "Private",  "Champion", "Hero",      "President", "Minister",  "Tyrant",   "Dictator",
                            "Admiral",  "Baron",    "Chief",     "Emperor",  "Explorer",   "Navigator", "Traveler",
                            "Recruit",  "Crusader", "Medalist",  "Veteran"};
    // The bound must equal the number of titles above, since a larger one would read past the
    // array.
    for (int32_t id = 0; id < 25; ++id)
    {
        EXPECT_STREQ(GetRankTitleName(id, String("")).Text(), titles[id]) << id;
    }
    // An id without a title returns the caller's fallback unchanged, which is how the key lookups
    // can end in a bare prefix.
    EXPECT_STREQ(GetRankTitleName(30, String("x")).Text(), "x");
    const char* trophies[] = {"ManualOverrideTrophy", "OneAtATimeTrophy",    "FinanciallyIndependentTrophy",
                              "UseItWiselyTrophy",    "MovingThroughTheRanksTrophy", "FearOfFlyingTrophy",
                              "WithCannonTrophy",     "IslandOfDoomTrophy",  "LostInTheWaveTrophy",
                              "GlobalWarfareTrophy",  "DaylightSavingTrophy", "GotItCoveredTrophy"};
    for (int32_t id = 0; id < 12; ++id)
    {
        EXPECT_STREQ(GetTrophyName(id, String("")).Text(), trophies[id]) << id;
    }
}

// Patterns take the frame spelling of the faction, so 3 gives "Kartel" and the unknown 9 gives
// "Neutral". A repeated {0} is replaced at both places.
TEST(Names, FactionNamePatterns)
{
    EXPECT_STREQ(FormatFactionName(String("Canon_Trail_{0}"), 1).Text(), "Canon_Trail_Empire");
    EXPECT_STREQ(FormatFactionName(String("Canon_Trail_{0}"), 3).Text(), "Canon_Trail_Kartel");
    EXPECT_STREQ(FormatFactionName(String("Canon_Trail_{0}"), 9).Text(), "Canon_Trail_Neutral");
    EXPECT_STREQ(FormatFactionName(String("{0}_{0}"), 0).Text(), "Kangaroo_Kangaroo");
    const FactionEffectName name = MakeFactionName(String("TakeOver_{0}"), 2);
    EXPECT_EQ(name.first.Value(), HashedName("TakeOver_Pirates").Value());
    // Both halves of the pair carry the same hash when built from one pattern.
    EXPECT_EQ(name.second.Value(), name.first.Value());
}

TEST(Names, SoundFadeTimes)
{
    const float times[] = {0.3f, 6.0f, 2.0f, 3.5f, 1.0f, 3.0f, 1.0f, 0.3f};
    for (int32_t kind = 0; kind < 8; ++kind)
    {
        EXPECT_EQ(GetSoundFadeTime(kind), times[kind]) << kind;
    }
    // A negative kind falls back to 0.3, the same time as kinds 0 and 7.
    EXPECT_EQ(GetSoundFadeTime(-5), 0.3f);
}
} // namespace

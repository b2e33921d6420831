/*
 * Checks the mapping from numeric ids to text keys and plain names, at table ends and outside
 * them. One test runs a table of getters that share a signature, so a single loop covers them. The
 * other walks the rank titles and trophies in id order through getters that also take a fallback
 * String. The tests share no state and can run in any order.
 */
#include "ui/TextKeys.h"

#include <gtest/gtest.h>

namespace
{
struct TextKeyCase
{
    // A plain function pointer, so only getters that take one id fit here; GetRankTitleName and
    // GetTrophyName need a fallback as well.
    String (*function)(int32_t);
    int32_t id;
    const char* expected;
};

TEST(TextKeys, Tables)
{
    // Ids outside a table end in two ways: GetComputerLevelKey(3) gives an empty text, while
    // GetRankTitleKey(25) gives the bare prefix "Title_".
    const TextKeyCase cases[] = {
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
    for (const TextKeyCase& c : cases)
    {
        // The String returned is a temporary that lives until the comparison is done, so Text()
        // can be read here but not kept.
        EXPECT_STREQ(c.function(c.id).Text(), c.expected) << "id " << c.id;
    }
}

TEST(TextKeys, EveryRankTitleAndTrophy)
{
    const char* titles[] = {"General",  "Colonel",  "Major",     "Captain",  "Lieutenant", "Sergeant", "Corporal",
                            "Private",  "Champion", "Hero",      "President", "Minister",  "Tyrant",   "Dictator",
                            "Admiral",  "Baron",    "Chief",     "Emperor",  "Explorer",   "Navigator", "Traveler",
                            "Recruit",  "Crusader", "Medalist",  "Veteran"};
    for (int32_t id = 0; id < 25; ++id)
    {
        // The array index is the id, so reordering the names breaks the match. With an empty
        // fallback, an id the getter doesn't know fails here.
        EXPECT_STREQ(GetRankTitleName(id, String("")).Text(), titles[id]) << id;
    }
    // Id 30 is past the last title, 24, so the caller's fallback comes back.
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
} // namespace

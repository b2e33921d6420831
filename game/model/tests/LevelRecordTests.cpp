/*
 * Checks the level records: which values their setters and clamps store, how a levels list numbers
 * its levels, and what a level derives from its loaded properties. Raw lists are filled first and
 * then put in order by one call, ClampLists, AssignIndices or FillRunTimeState, before the getters
 * are read. Records are plain locals here, and the lists hold pointers to them.
 */
#include <gtest/gtest.h>

#include "model/LevelRecords.h"

// Negative input also ends at the upper limit: -1 is stored as 2, not 0. The setter returns the
// value it stored, not the one it was given.
TEST(LevelRecords, VisualThemeAboveTwoIsStoredAsTwo)
{
    struct Case
    {
        int32_t given;
        int32_t stored;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {7, 2}, {-1, 2}};
    for (const Case& c : cases)
    {
        CampaignMap campaign;
        EXPECT_EQ(campaign.SetVisualTheme(c.given), c.stored);
        EXPECT_EQ(campaign.GetVisualTheme(), c.stored);
        TutorialMap tutorial;
        EXPECT_EQ(tutorial.SetVisualTheme(c.given), c.stored);
        EXPECT_EQ(tutorial.GetVisualTheme(), c.stored);
    }
}

// PushBack stores values as they are; ClampLists then corrects them in place. Negative entries
// become 3 like the large ones, so 3, 5, 0, -2 turns into 3, 3, 0, 3.
TEST(LevelRecords, ListEntriesOfFourOrMoreBecomeThree)
{
    CampaignMap campaign;
    for (int32_t value : {3, 5, 0, -2})
    {
        campaign.m_factionPlayerTypes.PushBack(value);
        campaign.m_factionAssignments.PushBack(value);
    }
    campaign.ClampLists();
    const int32_t expected[] = {3, 3, 0, 3};
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        EXPECT_EQ(campaign.GetFactionPlayerType(slot), expected[slot]);
        EXPECT_EQ(campaign.GetFactionAssignment(slot), expected[slot]);
    }

    TutorialMap tutorial;
    tutorial.m_factionAssignments.PushBack(4);
    tutorial.m_factionAssignments.PushBack(2);
    tutorial.ClampLists();
    EXPECT_EQ(tutorial.GetFactionAssignment(0), 3);
    EXPECT_EQ(tutorial.GetFactionAssignment(1), 2);
}

TEST(LevelRecords, LevelsGetTheirListPositionAsIndex)
{
    LevelMapProperties a, b, c;
    // A stale index must not survive: this level stands second in the list, so 9 is replaced by 1.
    a.SetIndex(9);
    LevelsInfo info;
    info.m_levels.PushBack(&c);
    info.m_levels.PushBack(&a);
    info.m_levels.PushBack(&b);
    info.AssignIndices();
    EXPECT_EQ(c.GetIndex(), 0);
    EXPECT_EQ(a.GetIndex(), 1);
    EXPECT_EQ(b.GetIndex(), 2);

    // GetLevels reads through this global, so the old pointer is put back before the local list
    // goes out of scope.
    LevelsInfo* before = g_levelsInfo;
    g_levelsInfo = &info;
    EXPECT_EQ(GetLevels().Size(), 3u);
    EXPECT_EQ(GetLevels().At(1), &a);
    g_levelsInfo = before;
}

TEST(LevelRecords, AfterLoadFillsTilesAndPlayerStarts)
{
    LevelTileProperties first, second;
    first.SetName("tile_001");
    second.SetFaction(2);
    LevelMapProperties level;
    level.SetNumPlayers(3);
    level.m_tilePropertiesContainer.PushBack(&first);
    // A null entry keeps its place in the tile list, so the tile after it stays at position 2.
    level.m_tilePropertiesContainer.PushBack(nullptr);
    level.m_tilePropertiesContainer.PushBack(&second);
    level.FillRunTimeState();

    ASSERT_EQ(level.GetTiles().Size(), 3u);
    EXPECT_EQ(level.GetTiles().At(0), &first);
    EXPECT_EQ(level.GetTiles().At(1), nullptr);
    EXPECT_EQ(level.GetTiles().At(2)->GetFaction(), 2);
    // One start per player is created, three here, each with zeroed fields.
    ASSERT_EQ(level.GetPlayerStarts().Size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const LevelPlayerStart* start = level.GetPlayerStarts().At(i).Get();
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->credits, 0);
        EXPECT_EQ(start->firstToMove, 0);
        EXPECT_EQ(start->faction, 0);
        EXPECT_EQ(start->taxis, 0u);
    }
}

// Only 1 to 121 count as tile numbers, and 0 means the name has none. The last three characters
// must all be digits: "tile_1a2" and "tile_ 12" fail on a letter and a blank, "12" is too short,
// and "tile_122" is out of range.
TEST(LevelRecords, TileNameNumberIsTheLastThreeDigits)
{
    struct Case
    {
        const char* name;
        int32_t number;
    };
    const Case cases[] = {
        {"tile_001", 1}, {"tile_121", 121}, {"tile_007", 7}, {"x099", 99}, {"042", 42},
        {"tile_000", 0}, {"tile_122", 0},   {"tile_999", 0}, {"n/a", 0},   {"12", 0},
        {"", 0},         {"tile_1a2", 0},   {"tile_ 12", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetTileNameNumber(String(c.name)), c.number) << c.name;
    }
}

// Which campaign maps the points open, and the match a map starts.
#include "lobby/CampaignMatch.h"

#include "model/LevelRecords.h"
#include "model/tests/LevelTestSupport.h"
#include "online/GameSetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class CampaignHost : public TutorialMatchHost
{
public:
    WideString GetPlayerName() const override { return WideString(u"Ann"); }
    WideString GetLocalisedText(const char*) const override { return WideString(u"Computer"); }
    int32_t GetSelectedTitle() const override { return 4; }
    void CreateMatch(GameSetup* created, const MatchCreation& with) override
    {
        // The host takes over the set-up; a second match frees the one before it.
        setup.reset(created);
        creation = with;
        ++matches;
    }

    std::unique_ptr<GameSetup> setup;
    MatchCreation creation;
    int32_t matches = 0;
};

// Puts a campaign of its own in the global g_campaignInfo for the length of a test and restores
// the earlier pointer afterwards, so no later test sees a dangling one.
class CampaignMaps : public ::testing::Test
{
protected:
    CampaignMaps() : m_before(g_campaignInfo)
    {
        levels.info.m_levels.PushBack(&twoPlayers.Finish());
        // The four-player level is the second in the list, which is why a match on it reports map
        // 1.
        levels.info.m_levels.PushBack(&fourPlayers.Finish());
        g_campaignInfo = &campaign;
    }
    ~CampaignMaps() override { g_campaignInfo = m_before; }

    CampaignMap& Add(int32_t required, LevelMapProperties* level, std::vector<int32_t> types = {3, 0},
                     std::vector<int32_t> factions = {0, 1})
    {
        // The campaign list holds plain pointers, so each map is allocated by itself: its address
        // stays valid when m_maps grows.
        m_maps.push_back(std::make_unique<CampaignMap>());
        CampaignMap& map = *m_maps.back();
        map.SetLevel(level);
        map.SetEmoPointsRequired(required);
        for (int32_t t : types)
        {
            map.m_factionPlayerTypes.PushBack(t);
        }
        for (int32_t f : factions)
        {
            map.m_factionAssignments.PushBack(f);
        }
        campaign.m_campaignMaps.PushBack(&map);
        return map;
    }

    TestLevel twoPlayers{2, 2, 2};
    TestLevel fourPlayers{2, 2, 4};
    TestLevels levels;
    CampaignInfo campaign;
    CampaignHost host;

private:
    CampaignInfo* m_before;
    std::vector<std::unique_ptr<CampaignMap>> m_maps;
};

TEST_F(CampaignMaps, TheNewestOpenMapIsTheLastBeforeTheFirstOutOfReach)
{
    EXPECT_EQ(GetNewestUnlockedCampaignMap(50), 0) << "an empty list";
    for (int32_t required : {2, 4, 4, 9})
    {
        Add(required, &twoPlayers.level);
    }
    // A total of 4 gives map 2 because two maps need 4 points and the later one counts; 8 stays
    // there, as map 3 needs 9. With 0 or 1 points the answer is still 0, although map 0 needs 2
    // and is not open, so the index alone does not say that a map may be played.
    const struct
    {
        uint32_t total;
        int32_t newest;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {4, 2}, {8, 2}, {9, 3}, {100, 3}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetNewestUnlockedCampaignMap(c.total), c.newest) << c.total;
    }
    EXPECT_FALSE(IsCampaignMapOpen(0, 1));
    EXPECT_TRUE(IsCampaignMapOpen(1, 4)) << "the requirement itself opens";
    EXPECT_FALSE(IsCampaignMapOpen(4, 100)) << "beyond the list";
    EXPECT_FALSE(IsCampaignMapOpen(-1, 100));
}

TEST_F(CampaignMaps, AMapWithoutALevelStaysLockedAndStartsNothing)
{
    Add(0, nullptr);
    // This level exists but is not put in the levels list. Both maps need 0 points, so nothing but
    // the level can keep them locked.
    TestLevel stray{2, 2, 2};
    Add(0, &stray.level);
    for (int32_t map : {0, 1})
    {
        EXPECT_FALSE(IsCampaignMapOpen(map, 10)) << map;
        EXPECT_FALSE(CreateCampaignMatch(host, map)) << map;
    }
    EXPECT_EQ(host.matches, 0);
    // A map without a level still tells its requirement; -1 means an index beyond the list.
    EXPECT_EQ(GetCampaignMapRequirement(0), 0);
    EXPECT_EQ(GetCampaignMapRequirement(2), -1);
}

TEST_F(CampaignMaps, TheMatchSeatsThePlayerAndTheComputersAtTheirLevelsWithTheFactionsTimeLimit)
{
    // All 24 maps are alike, so differences between their matches come from the map's index.
    for (int32_t m = 0; m < 24; ++m)
    {
        Add(0, &fourPlayers.level, {0, 3, 1, 2}, {3, 0, 1, 2});
    }
    ASSERT_TRUE(CreateCampaignMatch(host, 7));
    ASSERT_TRUE(host.setup);
    EXPECT_EQ(host.setup->GetMap(), 1);
    EXPECT_EQ(host.setup->GetGameType(), 0);
    EXPECT_EQ(host.creation.gameMode, kGameModeCampaign);
    EXPECT_EQ(host.creation.localSlot, 1);
    EXPECT_EQ(host.creation.mapIndex, 7);
    EXPECT_EQ(host.creation.storyStage, 1);
    EXPECT_EQ(host.creation.turnOrder.Size(), 4u);
    // The player types {0, 3, 1, 2} in seat order: 3 is the player, hence local slot 1, and 0, 1
    // and 2 are the beginner, skilled and expert computers.
    const int32_t kinds[] = {kSlotComputerBeginner, kSlotLocalHuman, kSlotComputerSkilled, kSlotComputerExpert};
    for (uint32_t seat = 0; seat < 4; ++seat)
    {
        EXPECT_EQ(host.setup->GetSlot(seat).GetKind(), kinds[seat]) << seat;
    }
    // Empire 60 s, Cartel 75 s, Pirates 90 s, Freemen unlimited.
    const struct
    {
        int32_t map;
        int32_t limit;
    } limits[] = {{0, kTimeLimitUnlimited}, {5, kTimeLimitUnlimited}, {6, kTimeLimit90},
                  {12, kTimeLimit75},       {18, kTimeLimit60},        {23, kTimeLimit60}};
    // The cases sit on the edges where the limit changes: map 5 is still unlimited and map 6 has
    // 90 seconds, with further changes at 12 and 18.
    for (const auto& l : limits)
    {
        ASSERT_TRUE(CreateCampaignMatch(host, l.map));
        EXPECT_EQ(host.setup->GetTimeLimit(), l.limit) << l.map;
    }
}
} // namespace

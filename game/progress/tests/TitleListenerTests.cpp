/*
 * Feeds match, ranking and result events to the title and map listeners and checks the player
 * progress and the notices they leave behind. A test first puts the mode, map, game type and held
 * titles into a Rig, then builds a listener or a TitleListenerSet, since the set picks its
 * children from that state, and then calls the events by hand. Listeners built on one rig share
 * its Progress(), so a winning streak lives on there while the listeners come and go.
 */
#include "model/ScoreBoardTitleProperties.h"
#include "progress/MatchListeners.h"
#include "progress/tests/ListenerRig.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace
{
using listener_rig::Rig;

// Stands for a range listener in the id lists, as it covers several titles; being negative, it
// cannot be mistaken for a title.
constexpr int32_t kRange = -1;

// Turns a set into ids in child order, so one vector comparison checks which listeners are there
// and how they are ordered. A child of neither type becomes -2, which is in no expected list, so a
// stray listener makes the comparison fail instead of going unseen.
std::vector<int32_t> TitleSetIds(const TitleListenerSet& set)
{
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < set.GetNumChildren(); ++i)
    {
        const auto* title = dynamic_cast<const TitleUnlockListener*>(set.GetChild(i));
        ids.push_back(title != nullptr
                          ? static_cast<int32_t>(title->GetTitleId())
                          : (dynamic_cast<const TitleRangeListener*>(set.GetChild(i)) ? kRange : -2));
    }
    return ids;
}

// Every score-board title out of reach but the one a case sets.
void CloseAllRanges(Rig& rig)
{
    for (int32_t i = 0; i < ScoreBoardTitleProperties::kNumTitles; ++i)
    {
        // Both limits are needed. A count of -1 compares as 4294967295, above INT32_MAX, so in
        // that case the minimum would not keep a title shut; position 0 does, because rank 50 lies
        // beyond it.
        rig.config.scoreBoardTitles.m_positions[i] = 0;
        rig.config.scoreBoardTitles.m_minimumMatches[i] = INT32_MAX;
    }
}

TEST(TitleRangeListener, EachTitleNeedsBothItsPositionAndItsMinimumMatches)
{
    struct Case
    {
        int32_t rank;
        int32_t games;
        bool granted;
    };
    // Position 50, at least 20 matches.
    const Case cases[] = {{50, 20, true},  {1, 500, true},  {51, 20, false},
                          {50, 19, false}, {-1, 20, false}, // no rank is no place at all
                          {50, -1, true}}; // an absurd count compares huge, as the board's own does
    for (uint32_t id = 0; id < 14; ++id)
    {
        for (const Case& c : cases)
        {
            Rig rig(kGameModeLocal);
            // With this check on, a local match gets no range listener, and no rank could grant a
            // title.
            rig.config.session.m_enableRankedMatchCheckForTrophies = false;
            CloseAllRanges(rig);
            rig.config.scoreBoardTitles.m_positions[id] = 50;
            rig.config.scoreBoardTitles.m_minimumMatches[id] = 20;
            TitleListenerSet set(&rig.view, rig.Services());
            if (id < 8)
            {
                set.OnCombinedRankUpdated(c.rank, c.games);
            }
            else
            {
                // Titles from 8 on hang on single boards, two to a board: ids 8 and 9 give board
                // 2, ids 10 and 11 board 3, and 13 gives 2 + 5 / 2 = board 4.
                set.OnBoardRankUpdated(static_cast<int32_t>(2 + (id - 8) / 2), c.rank, c.games);
            }
            SCOPED_TRACE("title " + std::to_string(id) + " rank " + std::to_string(c.rank) + " games " +
                         std::to_string(c.games));
            for (uint32_t other = 0; other < PlayerProgress::kTitleCount; ++other)
            {
                EXPECT_EQ(rig.Progress().IsTitleUnlocked(other), c.granted && other == id) << other;
            }
            if (c.granted)
            {
                EXPECT_EQ(rig.services.notices,
                          std::vector<std::string>{std::string("Label_NewTitleUnlocked '") +
                                                   listener_rig::TitleName(id) + "'"});
                EXPECT_FALSE(rig.Progress().HasTitleSelected());
            }
            else
            {
                EXPECT_TRUE(rig.services.notices.empty());
            }
        }
    }
}

TEST(TitleRangeListener, BoardUpdatesGrantTheirOwnPairOnlyEachWithItsNotice)
{
    Rig rig(kGameModeOnline);
    rig.view.gameType = 1;
    rig.config.session.m_enableRankedMatchCheckForTrophies = true;
    for (int32_t i = 0; i < ScoreBoardTitleProperties::kNumTitles; ++i)
    {
        rig.config.scoreBoardTitles.m_positions[i] = 100;
        rig.config.scoreBoardTitles.m_minimumMatches[i] = 1;
    }
    rig.Progress().UnlockTitle(11);
    TitleListenerSet set(&rig.view, rig.Services());
    // Boards 5 and 1 lie just outside the 2 to 4 that carry titles, so even rank 1 there grants
    // nothing.
    set.OnBoardRankUpdated(5, 1, 1000);
    set.OnBoardRankUpdated(1, 1, 1000);
    EXPECT_TRUE(rig.services.notices.empty());

    set.OnBoardRankUpdated(2, 1, 1000);
    EXPECT_EQ(rig.services.notices, (std::vector<std::string>{"Label_NewTitleUnlocked 'Champion'",
                                                              "Label_NewTitleUnlocked 'Hero'"}));
    EXPECT_TRUE(rig.Progress().IsTitleUnlocked(8) && rig.Progress().IsTitleUnlocked(9));
    EXPECT_FALSE(rig.Progress().HasTitleSelected());

    // A title held before is not announced again; its partner is.
    set.OnBoardRankUpdated(3, 1, 1000);
    // Reporting board 2 again must add nothing: two notices from its first update and one for
    // title 10 make 3.
    set.OnBoardRankUpdated(2, 1, 1000);
    EXPECT_EQ(rig.services.notices.size(), 3u);
    EXPECT_EQ(rig.services.notices.back(), "Label_NewTitleUnlocked 'President'");
    // 0, 1 and 7 wait for a combined rank and 12 and 13 for board 4; neither was reported, so they
    // stay locked though their limits are met.
    for (uint32_t id : {0u, 1u, 7u, 12u, 13u})
    {
        EXPECT_FALSE(rig.Progress().IsTitleUnlocked(id)) << id;
    }
}

// In the campaign rows the id after 23 follows the map's campaign (16, 14, 15 or 17), and the one
// before 24 follows the player count: 20 for two, 18 for three, 19 for four. Title 22 joins on
// Empire maps until it is held.
TEST(TitleListenerSet, HoldsTheListenersOfTheMatchInOrder)
{
    struct Case
    {
        const char* name;
        GameMode mode;
        int32_t map;
        uint32_t players;
        bool rankedCheck;
        int32_t gameType;
        std::vector<uint32_t> unlocked;
        std::vector<int32_t> expected;
    };
    // The range listener appears online for game type 1, and in a local match once the check is
    // off. It stays in the last row although titles 0, 1 and 8 are held, as other ranking titles
    // are still open.
    const Case cases[] = {
        {"Freemen, two players", kGameModeCampaign, 0, 2, true, 0, {}, {23, 16, 20, 24}},
        {"Pirates, three players", kGameModeCampaign, 11, 3, true, 0, {}, {23, 14, 18, 24}},
        {"Cartel, four players", kGameModeCampaign, 12, 4, true, 0, {}, {23, 15, 19, 24}},
        {"Empire", kGameModeCampaign, 18, 2, true, 0, {}, {23, 17, 22, 20, 24}},
        {"Empire, Crusader held", kGameModeCampaign, 23, 4, true, 0, {22}, {23, 17, 19, 24}},
        {"last lesson", kGameModeTutorial, 11, 2, true, 0, {}, {23, 21, 24}},
        {"another lesson", kGameModeTutorial, 10, 2, false, 0, {}, {23, 24}},
        {"Medalist and Veteran held", kGameModeTutorial, 3, 2, false, 0, {23, 24}, {}},
        {"ranked online", kGameModeOnline, 0, 2, true, 1, {}, {23, kRange, 24}},
        {"unranked online", kGameModeOnline, 0, 2, true, 0, {}, {23, 24}},
        {"local with the check", kGameModeLocal, 0, 2, true, 1, {}, {23, 24}},
        {"local without the check", kGameModeLocal, 0, 2, false, 0, {0, 1, 8}, {23, kRange, 24}},
    };
    for (const Case& c : cases)
    {
        Rig rig(c.mode, c.players);
        rig.config.session.m_enableRankedMatchCheckForTrophies = c.rankedCheck;
        rig.match.Session().SetCampaignMap(c.map);
        rig.view.mapIndex = c.map;
        rig.view.gameType = c.gameType;
        for (uint32_t id : c.unlocked)
        {
            rig.Progress().UnlockTitle(id);
        }
        TitleListenerSet set(&rig.view, rig.Services());
        EXPECT_EQ(TitleSetIds(set), c.expected) << c.name;
    }
}

TEST(TitleUnlockListener, EachCampaignAndProgressTitleNeedsItsConditionAndTheWin)
{
    struct Case
    {
        uint32_t id;
        GameMode mode;
        int32_t map;
        uint32_t players;
        std::function<void(Rig&)> meet;
        // May be null where the win itself is the whole condition, as for title 21; the third
        // variant is then skipped.
        std::function<void(Rig&)> fallShort;
    };
    const auto holdMaps = [](Rig& rig, int32_t first, int32_t last)
    {
        for (int32_t m = first; m <= last; ++m)
        {
            // Six points mark a map as won for these titles; three, as the Pirates row sets for
            // map 11, do not.
            rig.Progress().SetEmoPointsRewardedForLevel(m, 6);
        }
    };
    const auto unlockLevels = [](Rig& rig, uint32_t first, uint32_t last)
    {
        for (uint32_t l = first; l <= last; ++l)
        {
            rig.Progress().UnlockLevel(l);
        }
    };
    const auto achievements = [](Rig& rig, uint32_t count)
    {
        for (uint32_t id = 0; id < count; ++id)
        {
            rig.services.unlocked.insert(id);
        }
    };
    const auto titles = [](Rig& rig, uint32_t count)
    {
        for (uint32_t id = 0; id < count; ++id)
        {
            rig.Progress().UnlockTitle(id);
        }
    };
    const Case cases[] = {
        // The match just won filled the last Pirates map; a second place there falls short.
        {14, kGameModeCampaign, 11, 2, [&](Rig& r) { holdMaps(r, 6, 11); },
         [&](Rig& r)
         {
             holdMaps(r, 6, 10);
             r.Progress().SetEmoPointsRewardedForLevel(11, 3);
         }},
        {15, kGameModeCampaign, 12, 2, [&](Rig& r) { holdMaps(r, 12, 17); },
         [&](Rig& r) { holdMaps(r, 13, 17); }},
        {16, kGameModeCampaign, 0, 2, [&](Rig& r) { holdMaps(r, 0, 5); }, [&](Rig& r) { holdMaps(r, 1, 6); }},
        {17, kGameModeCampaign, 18, 2, [&](Rig& r) { holdMaps(r, 18, 23); },
         [&](Rig& r) { holdMaps(r, 18, 22); }},
        // Levels 12-23 are the three-player ones, 24-35 four, 0-11 two (10 and 11 start locked).
        {18, kGameModeCampaign, 12, 3, [&](Rig& r) { unlockLevels(r, 12, 23); },
         [&](Rig& r) { unlockLevels(r, 12, 22); }},
        // No map plays a four-player level until one does.
        {19, kGameModeCampaign, 12, 4, [&](Rig&) {},
         [&](Rig& r)
         {
             // Level 30 is in the four-player range, so title 19 now has a locked level to wait
             // for; before this no map has one and the condition holds with nothing done. The
             // reset follows the map change so that progress starts afresh with that level in
             // place.
             r.campaign.Map(1).SetLevel(r.campaign.levels.info.m_levels.At(30));
             r.saves.Manager().ResetPlayerProgress();
         }},
        {20, kGameModeCampaign, 0, 2, [&](Rig& r) { unlockLevels(r, 1, 11); },
         [&](Rig& r) { unlockLevels(r, 1, 10); }},
        {21, kGameModeTutorial, 11, 2, [&](Rig&) {}, nullptr},
        {22, kGameModeCampaign, 23, 2, [&](Rig& r) { r.Progress().SetWinningStreakProgress(6); },
         [&](Rig& r) { r.Progress().SetWinningStreakProgress(5); }},
        {23, kGameModeLocal, 0, 2, [&](Rig& r) { achievements(r, 12); },
         [&](Rig& r) { achievements(r, 11); }},
        // Veteran needs every title before it: the last one missing, and the first.
        {24, kGameModeLocal, 0, 2, [&](Rig& r) { titles(r, 24); }, [&](Rig& r) { titles(r, 23); }},
        {24, kGameModeLocal, 0, 2, [&](Rig& r) { titles(r, 24); },
         [&](Rig& r)
         {
             // Starts at 1 to leave title 0 out, while the row above leaves out 23; between them
             // they catch a check that starts late or stops early.
             for (uint32_t id = 1; id < 24; ++id)
             {
                 r.Progress().UnlockTitle(id);
             }
         }},
    };
    for (const Case& c : cases)
    {
        for (int variant = 0; variant < 3; ++variant)
        {
            // 0: condition met, local win; 1: condition met, another player wins; 2: short of it.
            if (variant == 2 && !c.fallShort)
            {
                continue;
            }
            Rig rig(c.mode, c.players);
            rig.match.Session().SetCampaignMap(c.map);
            rig.view.mapIndex = c.map;
            (variant == 2 ? c.fallShort : c.meet)(rig);
            TitleUnlockListener listener(&rig.view, rig.Services(), c.id);
            ASSERT_TRUE(listener.IsActive());
            // Player 0 is the local one. The win is sent twice: a granted title must still leave
            // exactly one notice.
            listener.OnMatchWon(variant == 1 ? 1 : 0);
            listener.OnMatchWon(variant == 1 ? 1 : 0);
            const bool granted = variant == 0;
            EXPECT_EQ(rig.Progress().IsTitleUnlocked(c.id), granted) << c.id << " variant " << variant;
            EXPECT_EQ(listener.IsActive(), !granted);
            if (granted)
            {
                EXPECT_EQ(rig.services.notices,
                          std::vector<std::string>{std::string("Label_NewTitleUnlocked\n\n") +
                                                   listener_rig::TitleName(c.id)})
                    << c.id;
            }
            else
            {
                EXPECT_TRUE(rig.services.notices.empty()) << c.id << " variant " << variant;
            }
        }
    }
}

TEST(TitleUnlockListener, AGrantSelectsTheTitleOnlyWhenNoneIsChosen)
{
    for (const bool chosen : {false, true})
    {
        Rig rig(kGameModeCampaign);
        rig.match.Session().SetCampaignMap(11);
        for (int32_t m = 6; m <= 11; ++m)
        {
            rig.Progress().SetEmoPointsRewardedForLevel(m, 6);
        }
        if (chosen)
        {
            rig.Progress().SelectTitle(3);
        }
        TitleListenerSet set(&rig.view, rig.Services());
        set.OnMatchWon(0);
        EXPECT_TRUE(rig.Progress().IsTitleUnlocked(14));
        EXPECT_TRUE(rig.Progress().HasTitleSelected());
        EXPECT_EQ(rig.Progress().GetSelectedTitle(), chosen ? 3 : 14);
    }
}

// The streak of Empire wins: each case is a list of (map won, or -1 for the local user's
// elimination) and the streak after them.
TEST(NewMapsUnlockedListener, KeepsTheEmpireWinningStreak)
{
    struct Case
    {
        std::vector<int32_t> events;
        int32_t streak;
        int32_t before = 0;
    };
    const Case cases[] = {
        {{18, 19, 20, 18}, 1}, {{18, 19, 20, 21, 22, 23}, 6},
        {{18, 19, 21}, 0},     {{18, 19, -1}, 0},
        {{5, 11, 17}, 3, 3}, // only Empire maps count
        {{19}, 0, 0},          {{22}, 5, 4},
    };
    for (const Case& c : cases)
    {
        Rig rig(kGameModeCampaign);
        rig.Progress().SetWinningStreakProgress(c.before);
        for (int32_t event : c.events)
        {
            // An elimination leaves the map of the event before it, so {18, 19, -1} is lost on map
            // 19, where the streak counts.
            if (event >= 0)
            {
                rig.match.Session().SetCampaignMap(event);
            }
            NewMapsUnlockedListener listener(&rig.view, rig.Services());
            if (event < 0)
            {
                listener.OnPlayerEliminated(1, 0);
            }
            else
            {
                // Sent ahead of the local win so that any effect would show: were it to clear a
                // streak of 4, map 22 would no longer be next and would end at 0, not 5.
                listener.OnMatchWon(1); // a computer's win changes nothing
                listener.OnMatchWon(0);
            }
        }
        EXPECT_EQ(rig.Progress().GetWinningStreakProgress(), c.streak) << ::testing::PrintToString(c.events);
    }
}

TEST(NewMapsUnlockedListener, TheSixthEmpireWinInOrderEarnsCrusader)
{
    Rig rig(kGameModeCampaign);
    for (int32_t map = 18; map <= 23; ++map)
    {
        rig.match.Session().SetCampaignMap(map);
        NewMapsUnlockedListener streak(&rig.view, rig.Services());
        TitleListenerSet titles(&rig.view, rig.Services());
        // The streak must be told of the win before the titles. On map 23 that makes it 6, which
        // title 22 needs; the other way round the title would still read 5 and not be granted.
        streak.OnMatchWon(0);
        titles.OnMatchWon(0);
        EXPECT_EQ(rig.Progress().IsTitleUnlocked(22), map == 23) << map;
    }
}

TEST(NewMapsUnlockedListener, ElsewhereTheStreakStands)
{
    for (const GameMode mode : {kGameModeLocal, kGameModeOnline, kGameModeTutorial})
    {
        Rig rig(mode);
        // In a campaign the win on map 18 would set this to 1 and the elimination would clear it,
        // so 2 shows that neither event counted.
        rig.Progress().SetWinningStreakProgress(2);
        rig.match.Session().SetCampaignMap(18);
        NewMapsUnlockedListener listener(&rig.view, rig.Services());
        listener.OnMatchWon(0);
        listener.OnPlayerEliminated(1, 0);
        EXPECT_EQ(rig.Progress().GetWinningStreakProgress(), 2);
    }
}

TEST(NewMapsUnlockedListener, UnlocksEachMapTheResultReachesWithANoticeInOrder)
{
    // Map i needs 3 × i points in total. Won map 1 with 6 points there and 6 on map 0: 12 in all
    // reach maps 2, 3 and 4 (map 5 needs 15).
    Rig rig(kGameModeCampaign);
    rig.match.Session().SetCampaignMap(1);
    rig.Progress().SetEmoPointsRewardedForLevel(1, 6);
    rig.Progress().SetEmoPointsRewardedForLevel(0, 6);
    NewMapsUnlockedListener listener(&rig.view, rig.Services());
    listener.OnResultsShown();
    EXPECT_EQ(rig.services.notices, (std::vector<std::string>{"Label_NewMapsUnlocked\n\nLevel_Map2",
                                                              "Label_NewMapsUnlocked\n\nLevel_Map3",
                                                              "Label_NewMapsUnlocked\n\nLevel_Map4"}));
    for (uint32_t level = 2; level <= 4; ++level)
    {
        EXPECT_TRUE(rig.Progress().IsLevelUnlocked(level)) << level;
    }
    EXPECT_FALSE(rig.Progress().IsLevelUnlocked(5));

    // A level unlocked before is passed over silently; the walk still goes on past it.
    rig.services.notices.clear();
    // Brings the total to 18, which covers map 5 (15) and, exactly, map 6 (18). Maps 2 to 4 are
    // open already and map 6 is opened by hand, so only map 5 is announced; a walk that stopped at
    // the first open map would miss it.
    rig.Progress().SetEmoPointsRewardedForLevel(2, 6);
    rig.Progress().UnlockLevel(6);
    listener.OnResultsShown();
    EXPECT_EQ(rig.services.notices, (std::vector<std::string>{"Label_NewMapsUnlocked\n\nLevel_Map5"}));
    EXPECT_TRUE(rig.Progress().IsLevelUnlocked(6));
}

TEST(NewMapsUnlockedListener, OnlyACampaignMatchUnlocksMaps)
{
    for (const GameMode mode : {kGameModeLocal, kGameModeOnline, kGameModeTutorial})
    {
        Rig rig(mode);
        // Six points would cover maps 1 and 2 in a campaign, so the mode is all that holds them
        // back.
        rig.Progress().SetEmoPointsRewardedForLevel(0, 6);
        NewMapsUnlockedListener listener(&rig.view, rig.Services());
        listener.OnResultsShown();
        EXPECT_TRUE(rig.services.notices.empty());
        EXPECT_FALSE(rig.Progress().IsLevelUnlocked(1));
    }
}

TEST(NewMapsUnlockedListener, TheLastMapWonUnlocksNothingFurther)
{
    Rig rig(kGameModeCampaign);
    rig.match.Session().SetCampaignMap(23);
    for (int32_t m = 0; m < 24; ++m)
    {
        // Makes 24 × 6 = 144 points, far above the 69 that map 23 needs, so points are not the
        // limit. Maps skipped earlier are not made up for: only maps after the one won are looked
        // at, and there is none after 23.
        rig.Progress().SetEmoPointsRewardedForLevel(m, 6);
    }
    NewMapsUnlockedListener listener(&rig.view, rig.Services());
    listener.OnResultsShown();
    EXPECT_TRUE(rig.services.notices.empty());
}
} // namespace

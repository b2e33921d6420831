#include "events/Eliminations.h"
#include "events/TurnEvents.h"
#include "match/tests/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Players eliminated by one check, in the order their elimination events were posted.
std::vector<int32_t> EliminatedInOrder(WiredMatch& match, uint32_t slot)
{
    std::vector<int32_t> players;
    for (ActionEntry* entry = match.Queue().GetScheduler(slot)->GetFirstEntry(); entry != nullptr;
         entry = entry->next)
    {
        if (const auto* elimination = dynamic_cast<const EliminationEvent*>(entry->event.Get()))
        {
            players.push_back(elimination->GetEliminatedPlayerIndex());
        }
    }
    return players;
}

// Four players, player 3 to move; each case leaves some players without anything on their land.
// Score = 50 per taxi + credits + 2 per owned tile: the lowest score falls first (it takes the worse
// placing), the current player last, and the check stops once one player is left unkilled.
TEST(Eliminations, LowestScoreFirstCurrentPlayerLastNeverTheLastTwo)
{
    struct Case
    {
        const char* what;
        uint32_t credits[4];
        bool defeated[4];
        bool killedBefore[4];
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"two fall, the poorer first", {100, 5, 50, 0}, {true, true, false, false}, {}, {1, 0}},
        {"equal scores keep turn order", {7, 7, 50, 0}, {true, true, false, false}, {}, {0, 1}},
        {"all fall: the current player survives", {30, 10, 20, 0}, {true, true, true, true}, {}, {1, 2, 0}},
        {"two left, both fall: only the lower score", {100, 5, 50, 0}, {true, true, false, false},
         {false, false, true, true}, {1}},
        {"two left with the current player: the other one", {100, 5, 50, 0}, {false, true, false, true},
         {true, false, true, false}, {1}},
        {"nobody defeated", {1, 2, 3, 4}, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        WiredMatch match({kPlayerLocalHuman, kPlayerComputer, kPlayerComputer, kPlayerComputer});
        MatchSession& session = match.Session();
        session.SetCurrentPlayer(3);
        for (uint32_t p = 0; p < 4; ++p)
        {
            Player& player = *session.GetPlayer(p);
            player.SetCredits(c.credits[p]);
            player.SetKilled(c.killedBefore[p]);
            if (c.defeated[p])
            {
                session.GetBoard()->GetTile(p)->Clear();
            }
        }
        CheckEliminations(match.Session(), match.controller.GetEventQueue(), nullptr);
        EXPECT_EQ(EliminatedInOrder(match, 3), c.expected) << c.what;
    }
}
// One player at a time: only a defeated player not yet killed is eliminated, and only once.
TEST(Eliminations, EliminateIfDefeated)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer, kPlayerComputer, kPlayerComputer});
    MatchSession& session = match.Session();
    session.SetCurrentPlayer(2);
    session.GetBoard()->GetTile(1)->Clear();
    EventQueue* queue = match.controller.GetEventQueue();
    EXPECT_FALSE(EliminateIfDefeated(session, queue, 0, nullptr)); // still holds its tile
    EXPECT_TRUE(EliminateIfDefeated(session, queue, 1, nullptr));
    EXPECT_TRUE(session.GetPlayer(1)->IsKilled());
    EXPECT_FALSE(EliminateIfDefeated(session, queue, 1, nullptr)); // already killed
    EXPECT_EQ(EliminatedInOrder(match, 2), std::vector<int32_t>{1});
}
} // namespace

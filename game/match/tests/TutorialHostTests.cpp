/*
 * Starts a two-player tutorial match, with a human in slot 0 and a computer in slot 1, and checks
 * what a lesson's scripted records turn into on the event queue. The records name tiles by board
 * index, while the expected moves use the connectivity map's numbers. Posting comes after the
 * event queue is created, because the moves are read back from each slot's scheduler.
 */
#include "ControllerTestSupport.h"
#include "ai/AiTurnEvents.h"
#include "ai/TileConnectivityMap.h"
#include "events/EventTypes.h"
#include "match/MatchTutorialHost.h"
#include "model/Board.h"
#include "model/Tile.h"
#include "progress/TutorialTasks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Copies the moves of the first scripted turn in the slot's list. An empty result can mean either
// no such event or an event without moves.
std::vector<AiAction> PostedScriptedMoves(MatchController& controller, uint32_t slot)
{
    for (ActionEntry* entry = controller.GetEventQueue()->GetScheduler(slot)->GetFirstEntry(); entry != nullptr;
         entry = entry->next)
    {
        if (entry->event->GetEventType() == kScriptedTurnEvent)
        {
            const Vector<AiAction>& moves = *static_cast<ScriptedTurnEvent&>(*entry->event).GetMoves();
            return std::vector<AiAction>(moves.Begin(), moves.End());
        }
    }
    return {};
}

// The lesson's records reach the opponent numbered by the computer's map; a record naming no tile
// of the map is dropped and the turn still ends; the learner's turns are never scripted.
TEST(MatchTutorialHost, ScriptedTurnsAreNumberedForTheComputerAndEndTheTurn)
{
    ControllerRig rig(2);
    ScriptedController& controller = rig.Start(kGameModeTutorial, {kSlotLocalHuman, kSlotComputerSkilled},
                                               kTimeLimit60, 0, 4);
    // The lesson is expected as the fourth child of the listener group; another type there makes
    // the cast null and stops the test.
    auto* lesson = dynamic_cast<TutorialTask*>(controller.GetListenerGroup()->GetChild(3));
    ASSERT_NE(lesson, nullptr);
    const Board& board = *controller.GetMatchSession()->GetBoard();
    const TileConnectivityMap& map = *controller.GetConnectivityMap();
    std::vector<uint32_t> named;
    for (uint32_t i = 0; i < board.GetNumTiles() && named.size() < 2; ++i)
    {
        if (map.FindIndex(board.GetTile(i)->GetName()) < kAiNoTile)
        {
            named.push_back(i);
        }
    }
    ASSERT_EQ(named.size(), 2u);
    const int32_t a = static_cast<int32_t>(named[0]);
    const int32_t b = static_cast<int32_t>(named[1]);
    const auto number = [&](int32_t tile) {
        return static_cast<uint8_t>(map.FindIndex(board.GetTile(static_cast<uint32_t>(tile))->GetName()));
    };
    Vector<ScriptedAction> records;
    records.PushBack(ScriptedAction{kScriptedMoveSoldiers, 2, a, b});
    records.PushBack(ScriptedAction{kScriptedMoveSoldiers, 1, a, 100000});
    records.PushBack(ScriptedAction{kScriptedBuildBarrack, 0, b, 0});

    controller.CreateEventQueue();
    lesson->PostScriptedTurn(0, records);
    EXPECT_TRUE(PostedScriptedMoves(controller, 0).empty());

    lesson->PostScriptedTurn(1, records);
    // Three records give two moves, since the one naming tile 100000 is gone. The last entry has
    // no record behind it: it is the added end of turn.
    const std::vector<AiAction> expected{
        {7, 2, number(a), number(b)}, {0, 0, number(b), 0}, {10, 0, 0, 0}};
    EXPECT_EQ(PostedScriptedMoves(controller, 1), expected);
}

} // namespace

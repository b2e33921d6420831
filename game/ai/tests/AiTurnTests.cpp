// The computer's turn in a running match: planning on its thread (or inline when no thread can be
// made), the replay as commands, the Game's tick, and the commands of each planned action.
#include "ai/AiActionToCommands.h"
#include "ai/AiThreadJob.h"
#include "ai/AiTurnAction.h"
#include "ai/AiTurnEvents.h"
#include "ai/MotherBrain.h"
#include "app/Game.h"
#include "events/ActionScheduler.h"
#include "events/EventTypes.h"
#include "events/GameEvent.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"
#include "match/tests/ControllerTestSupport.h"

#include "AiFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The events a scheduler holds, as "type" or "wait:seconds" in play order.
std::vector<std::string> Listed(const ActionScheduler& scheduler)
{
    std::vector<std::string> listed;
    for (const ActionEntry* entry = scheduler.GetFirstEntry(); entry != nullptr; entry = entry->next)
    {
        const GameEvent& event = *entry->event.Get();
        if (event.GetEventType() == kWaitCommand)
        {
            char text[32];
            std::snprintf(text, sizeof(text), "wait:%.2f",
                          static_cast<const WaitCommand&>(event).GetSeconds());
            listed.push_back(text);
        }
        else
        {
            listed.push_back(std::to_string(event.GetEventType()));
        }
    }
    return listed;
}

class CommandRig
{
public:
    CommandRig() : controller(kGameModeLocal, 0, 0)
    {
        auto* map = new Vector<int>();
        for (int i = 0; i < 16; ++i)
        {
            map->PushBack(100 + i);
        }
        board.SetAiTileIndexMap(map);
    }
    std::vector<std::string> Commands(AiAction action, bool pauses)
    {
        ActionScheduler scheduler(controller, 0);
        AiActionToCommands(action, 1, scheduler, 0, board, pauses);
        return Listed(scheduler);
    }

    ScriptedController controller;
    Board board{4, 4, nullptr};
};

int CountOf(const std::vector<std::string>& listed, const std::string& what)
{
    int n = 0;
    for (const std::string& item : listed)
    {
        n += item == what ? 1 : 0;
    }
    return n;
}
} // namespace

TEST(AiActionToCommands, CommandSequences)
{
    CommandRig rig;
    const std::string focus = std::to_string(kFocusTileCommand);
    const std::string fire = std::to_string(kFireShellCommand);

    const auto shells = rig.Commands(AiAction{kAiUseShells, 3, 1, 2}, true);
    EXPECT_EQ(CountOf(shells, fire), 3);
    EXPECT_EQ(CountOf(shells, "wait:1.00"), 2);
    EXPECT_EQ(shells.back(), "wait:0.60");

    for (bool pauses : {true, false})
    {
        const auto taxi = rig.Commands(AiAction{kAiUseTaxi, 2, 1, 5}, pauses);
        EXPECT_EQ(CountOf(taxi, "wait:2.00"), 1) << pauses;
        const auto it = std::find(taxi.begin(), taxi.end(), "wait:2.00");
        ASSERT_NE(it + 1, taxi.end());
        EXPECT_EQ(*(it + 1), std::to_string(kMoveUnitsCommand));
    }

    const auto taxies = rig.Commands(AiAction{kAiBuildTaxies, 2, 0, 0}, true);
    EXPECT_EQ(CountOf(taxies, focus), 0);
    EXPECT_EQ(CountOf(taxies, std::to_string(kBuildTaxiCommand)), 2);

    const std::string soldier = std::to_string(kBuildSoldiersCommand);
    EXPECT_EQ(rig.Commands(AiAction{kAiBuildSoldiers, 3, 4, 0}, false),
              (std::vector<std::string>{focus, soldier, soldier, soldier}));
    EXPECT_TRUE(rig.Commands(AiAction{kAiEndTurn, 1, 0, 0}, true).empty());

    // The board tile of the action's AI tile index is addressed.
    ActionScheduler scheduler(rig.controller, 0);
    AiActionToCommands(AiAction{kAiBuildBarrack, 1, 7, 0}, 1, scheduler, 0, rig.board, false);
    const auto& command = static_cast<const FocusTileCommand&>(*scheduler.GetFirstEntry()->event.Get());
    EXPECT_EQ(command.GetTileId(), 107);
}

namespace
{
// A computer-only match on the rig's 4 x 4 board. The players start apart: their soldiers are ready
// from the first turn, and side by side the first player would end the match at once.
class ComputerMatch
{
public:
    explicit ComputerMatch(uint32_t players = 2) : rig(players, 3, 1, true)
    {
        std::vector<int32_t> kinds(players, kSlotComputerExpert);
        rig.Start(kGameModeLocal, kinds);
        rig.controller->frameSeconds = 0.5f;
        rig.controller->SetAiPausesEnabled(false);
        rig.game.SetAiYields(false);
    }
    // Frames until the first player's turn has passed on (bounded; the plan is waited for).
    bool RunFirstTurn()
    {
        MatchSession& session = rig.Session();
        for (int frame = 0; frame < 2000; ++frame)
        {
            rig.Frame();
            if (session.GetTurnNumber() > 1)
            {
                return true;
            }
        }
        return false;
    }
    ControllerRig rig;
};
} // namespace

TEST(AiTurn, PlansOnItsThreadAndEndsTheTurn)
{
    ComputerMatch match;
    ASSERT_TRUE(match.RunFirstTurn());
    MotherBrain& brain = *match.rig.game.GetBrain(0);
    EXPECT_GT(brain.GetEvaluationCount(), 0u);
    EXPECT_FALSE(brain.GetActionList().empty());
    EXPECT_EQ(match.rig.Session().GetCurrentPlayer(), 1u);
}

TEST(AiTurn, WithoutAThreadTheTurnIsPlannedInline)
{
    SetAiThreadStartFailsForTesting(true);
    ComputerMatch match;
    const bool passed = match.RunFirstTurn();
    SetAiThreadStartFailsForTesting(false);
    ASSERT_TRUE(passed);
    EXPECT_GT(match.rig.game.GetBrain(0)->GetEvaluationCount(), 0u);
}

TEST(AiTurn, TearingDownWhilePlanningJoinsTheThread)
{
    for (int frames = 1; frames <= 3; ++frames)
    {
        ComputerMatch match(4);
        for (int f = 0; f < frames; ++f)
        {
            match.rig.controller->Update();
        }
        // The controller (and so the turn action) goes first, then the Game: neither may leave a thread.
    }
    SUCCEED();
}

TEST(AiThreadJob, TheGameJoinsAThreadThatOutlivesTheAction)
{
    auto game = std::make_unique<Game>();
    AiWorldState state(MakeAiLine(4));
    state.SetPlayer(1, AiPlayer{10, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{10, 0, 0, 2});
    SetAiTile(state, 0, 3, 1, 2);
    SetAiTile(state, 3, 3, 2, 2);
    auto* job = new AiThreadJob(*game->GetBrain(0), state, *game, false);
    job->Start();
    game.reset();
    EXPECT_FALSE(job->IsDone());
    delete job;
}

namespace
{
// Player 1 holds twenty manned tiles of a long line: every planning step has hundreds of moves.
AiWorldState MakeCrowd()
{
    AiWorldState state(MakeAiLine(40));
    state.SetPlayer(1, AiPlayer{200, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{200, 0, 0, 2});
    for (uint32_t t = 0; t < 40; ++t)
    {
        SetAiTile(state, t, 3, t < 20 ? 1 : 2, static_cast<uint8_t>(1 + t % 5));
    }
    return state;
}
} // namespace

TEST(GameThinkTick, OnlineThePlanStopsAtTheBudgetWhateverTheSpeed)
{
    const AiWorldState state = MakeCrowd();
    std::vector<AiAction> plans[2];
    for (int run = 0; run < 2; ++run)
    {
        Game game;
        game.SetAiYields(run == 0);
        game.SetAiTimeLimit(1e9f);
        game.SetAiEvaluationBudget(Game::kAiEvaluationBudget);
        game.SetOnlineAi(true);
        MotherBrain& brain = *game.GetBrain(1);
        brain.Think(state);
        EXPECT_TRUE(brain.IsCancelled());
        EXPECT_LE(game.GetAiEvaluationBudget(), 0);
        EXPECT_GE(brain.GetEvaluationCount(), 1300u);
        plans[run] = brain.GetActionList();
    }
    EXPECT_EQ(plans[0], plans[1]);
}

TEST(GameThinkTick, OfflineTheTimeLimitCutsThePlan)
{
    const AiWorldState state = MakeCrowd();
    Game game;
    game.SetAiYields(false);
    game.SetAiTimeLimit(0.0f);
    game.SetAiEvaluationBudget(Game::kAiEvaluationBudget);
    game.SetOnlineAi(false);
    MotherBrain& brain = *game.GetBrain(1);
    brain.Think(state);
    EXPECT_TRUE(brain.IsCancelled());
    // Cut at the first tick: the plan is at most the end of the turn and what the first step chose.
    EXPECT_LT(brain.GetEvaluationCount(), 1300u);
}

// A run that only reports matches plans offline to the end, however long it takes: a limit the clock
// has already passed cuts nothing.
TEST(GameThinkTick, UntimedPlansIgnoreTheTimeLimit)
{
    AiWorldState state(MakeAiLine(8));
    state.SetPlayer(1, AiPlayer{200, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{200, 0, 0, 2});
    for (uint32_t t = 0; t < 8; ++t)
    {
        SetAiTile(state, t, 3, t < 4 ? 1 : 2, 2);
    }
    Game game;
    game.SetAiYields(false);
    game.SetUntimedPlans(true);
    game.SetAiTimeLimit(0.0f);
    game.SetOnlineAi(false);
    MotherBrain& brain = *game.GetBrain(1);
    brain.Think(state);
    EXPECT_FALSE(brain.IsCancelled());
    EXPECT_FALSE(brain.GetActionList().empty());
}

// A cancel that comes before the thread has begun to think must still stop the plan: a plan of
// this crowd runs far beyond the online budget when nothing stops it.
TEST(AiThreadJob, ACancelBeforeThinkingStartsIsNotLost)
{
    const AiWorldState state = MakeCrowd();
    Game game;
    game.SetAiYields(false);
    game.SetAiTimeLimit(1e9f);
    AiThreadJob job(*game.GetBrain(1), state, game, false);
    job.Start();
    job.CancelAndJoin();
    EXPECT_LT(game.GetBrain(1)->GetEvaluationCount(), Game::kAiEvaluationBudget);
}

namespace
{
// Three local humans with no turn limit: nothing ends a turn but the replay under test.
class ScriptedReplay
{
public:
    ScriptedReplay() : rig(3, 3, 1)
    {
        rig.Start(kGameModeLocal, {kSlotLocalHuman, kSlotLocalHuman, kSlotLocalHuman}, kTimeLimitUnlimited);
        rig.controller->frameSeconds = 0.1f;
        // Let the opening turn start play out before the replay is started.
        for (int frame = 0; frame < 50; ++frame)
        {
            rig.controller->Update();
        }
    }
    ActionScheduler& Scheduler()
    {
        return *rig.controller->GetEventQueue()->GetScheduler(rig.Session().GetCurrentPlayer());
    }
    void Play(std::initializer_list<AiAction> moves)
    {
        SharedPtr<Vector<AiAction>> list(new Vector<AiAction>);
        for (const AiAction& move : moves)
        {
            list->PushBack(move);
        }
        Scheduler().StartEvent(SharedPtr<GameEvent>(new ScriptedTurnEvent(list)), 0);
    }
    // Frames until the turn has passed on, at most `frames`.
    bool TurnPasses(int frames)
    {
        const uint32_t turn = rig.Session().GetTurnNumber();
        for (int frame = 0; frame < frames; ++frame)
        {
            rig.controller->Update();
            if (rig.Session().GetTurnNumber() != turn)
            {
                return true;
            }
        }
        return false;
    }
    ControllerRig rig;
};
} // namespace

// The two turn events: their type ids, and their actions never stop the turn timer.
TEST(AiTurnEvents, TypeIdsAndNonBlockingActions)
{
    const SharedPtr<GameEvent> events[] = {
        SharedPtr<GameEvent>(new AiTurnEvent(SharedPtr<TileConnectivityMap>())),
        SharedPtr<GameEvent>(new ScriptedTurnEvent(SharedPtr<Vector<AiAction>>())),
    };
    const uint32_t types[] = {kAiTurnEvent, kScriptedTurnEvent};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(events[i]->GetEventType(), types[i]);
        std::unique_ptr<GameAction> action(events[i]->CreateAction());
        ASSERT_NE(action, nullptr) << i;
        EXPECT_FALSE(action->IsBlocking()) << i;
        EXPECT_EQ(action->GetParentId(), 0u);
        EXPECT_FALSE(action->IsBegun());
    }
}

TEST(ScriptedTurn, KeepsItsMovesAlive)
{
    SharedPtr<Vector<AiAction>> moves(new Vector<AiAction>);
    moves->PushBack(AiAction{1, 2, 3, 4});
    ScriptedTurnEvent event(moves);
    moves = SharedPtr<Vector<AiAction>>();
    ASSERT_EQ(event.GetMoves()->Size(), 1u);
    EXPECT_EQ((*event.GetMoves())[0].to, 4);
}

TEST(ScriptedTurn, EndTurnAloneWaitsTwoSecondsOnlyWithPauses)
{
    for (bool pauses : {true, false})
    {
        ScriptedReplay replay;
        replay.rig.controller->SetAiPausesEnabled(pauses);
        replay.Play({AiAction{kAiEndTurn, 1, 0, 0}});
        replay.rig.controller->Update();
        replay.rig.controller->Update();
        EXPECT_EQ(CountOf(Listed(replay.Scheduler()), "wait:2.00"), pauses ? 1 : 0) << pauses;
        // 2.0 s at 0.1 s a frame: not before the twentieth frame, and soon after it.
        if (pauses)
        {
            EXPECT_FALSE(replay.TurnPasses(15));
        }
        EXPECT_TRUE(replay.TurnPasses(pauses ? 20 : 10)) << pauses;
    }
}

TEST(ScriptedTurn, AListWithoutEndTurnStillEndsTheTurn)
{
    ScriptedReplay replay;
    replay.rig.controller->SetAiPausesEnabled(false);
    const uint32_t player = replay.rig.Session().GetCurrentPlayer();
    Player& mover = *replay.rig.Session().GetPlayer(player);
    mover.SetCredits(500);
    const uint32_t taxis = mover.GetNumTaxis();
    replay.Play({AiAction{kAiBuildTaxies, 1, 0, 0}});
    EXPECT_TRUE(replay.TurnPasses(200));
    EXPECT_EQ(mover.GetNumTaxis(), taxis + 1);
}

TEST(ScriptedTurn, AKilledPlayerStopsTheReplayAndKeepsTheTurn)
{
    ScriptedReplay replay;
    replay.rig.controller->SetAiPausesEnabled(false);
    const uint32_t player = replay.rig.Session().GetCurrentPlayer();
    Player& killed = *replay.rig.Session().GetPlayer(player);
    killed.SetCredits(500);
    const uint32_t taxis = killed.GetNumTaxis();
    killed.SetKilled(true);
    replay.Play({AiAction{kAiBuildTaxies, 1, 0, 0}, AiAction{kAiBuildTaxies, 1, 0, 0},
                 AiAction{kAiEndTurn, 1, 0, 0}});
    EXPECT_FALSE(replay.TurnPasses(100));
    EXPECT_EQ(killed.GetNumTaxis(), taxis + 1);
}

TEST(AiTurn, WithPausesEachReplayedRecordWaitsTwoTenthsFirst)
{
    ComputerMatch match;
    match.rig.controller->SetAiPausesEnabled(true);
    MatchSession& session = match.rig.Session();
    ActionScheduler& scheduler =
        *match.rig.controller->GetEventQueue()->GetScheduler(session.GetCurrentPlayer());
    std::set<uint32_t> pauses;
    for (int frame = 0; frame < 2000 && session.GetTurnNumber() <= 1; ++frame)
    {
        match.rig.Frame();
        for (const ActionEntry* entry = scheduler.GetFirstEntry(); entry != nullptr; entry = entry->next)
        {
            const GameEvent& event = *entry->event.Get();
            if (event.GetEventType() == kWaitCommand &&
                static_cast<const WaitCommand&>(event).GetSeconds() == 0.2f)
            {
                pauses.insert(entry->action->GetRunningId());
            }
        }
    }
    ASSERT_GT(session.GetTurnNumber(), 1u);
    const std::vector<AiAction>& plan = match.rig.game.GetBrain(0)->GetActionList();
    ASSERT_FALSE(plan.empty());
    // One before every record, and more while the thread was still planning.
    EXPECT_GE(pauses.size(), plan.size());
}

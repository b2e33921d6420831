// Scripted matches through turns: income and refresh, eliminations with their bonus, victory, remote
// players' turns, the same board at every frame rate, and the camera and selection actions.

#include "FlowTestSupport.h"
#include "events/ActionCommands.h"
#include "events/AmountCommands.h"
#include "events/BoardEvents.h"
#include "events/DebugEvents.h"
#include "model/Rules.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"
#include "ui/CameraControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace
{
uint32_t NeighbourOf(FlowMatch& match, uint32_t index)
{
    const Tile* tile = &match.At(index);
    for (uint32_t direction = 0; direction < 6; ++direction)
    {
        if (match.GetBoard().HasNeighbour(tile, direction))
        {
            return match.GetBoard().GetNeighbour(tile, direction)->GetIndex();
        }
    }
    return index;
}

void PostMove(FlowMatch& match, int32_t player, uint32_t source, uint32_t target, int32_t amount, bool byCarrier)
{
    const uint32_t slot = static_cast<uint32_t>(player);
    match.Post(slot, SharedPtr<GameEvent>(new SelectUnitsCommand(player, static_cast<int32_t>(source))));
    match.Post(slot, SharedPtr<GameEvent>(new SelectMoveTargetCommand(player, true, static_cast<int32_t>(target))));
    match.Post(slot, SharedPtr<GameEvent>(new SetUnitsToMoveCommand(player, amount, false, false)));
    match.Post(slot, SharedPtr<GameEvent>(new MoveUnitsCommand(player, byCarrier)));
}

TEST(TurnFlow, TurnPassingPaysIncomeAndRefreshesTheEndingPlayersTiles)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
    match.Own(0, 0, 3).SetNumActiveSoldiers(1);
    match.Own(11, 1, 3);
    match.GetPlayer(0).SetNumTaxis(2);
    match.StartMatch();
    match.RunUntilIdle();
    const uint32_t income = static_cast<uint32_t>(match.Session().GetLastIncome());
    ASSERT_GT(income, 0u);
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 0u);
    EXPECT_EQ(match.GetPlayer(0).GetCredits(), income);
    EXPECT_EQ(match.GetPlayer(1).GetCredits(), 0u);
    EXPECT_EQ(match.At(0).GetNumActiveSoldiers(), 1u);

    EndCurrentTurn(match.controller, true);
    match.RunUntilIdle();
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 1u);
    EXPECT_EQ(match.GetPlayer(1).GetCredits(), income);
    // The ending player's soldiers and carriers are ready again for that player's next turn.
    EXPECT_EQ(match.At(0).GetNumActiveSoldiers(), 3u);
    EXPECT_EQ(match.GetPlayer(0).GetNumActiveTaxis(), 2u);
    EXPECT_EQ(match.Session().GetRoundNumber(), 0u);
    // The turn change moved the camera over the new player's land.
    const Vector3 view = match.scene->GetCameraViewPoint(match.Node(11).GetWorldPosition());
    EXPECT_FLOAT_EQ(match.scene->GetCameraPosition().x, view.x);
    EXPECT_FLOAT_EQ(match.scene->GetCameraPosition().z, view.z);

    EndCurrentTurn(match.controller, true);
    match.RunUntilIdle();
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 0u);
    EXPECT_EQ(match.Session().GetRoundNumber(), 1u);
    EXPECT_EQ(match.GetPlayer(0).GetCredits(), 2 * income);
}

TEST(TurnFlow, WithTheCameraViewOnTheTurnEndsInTheRequestsFrame)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
    match.Own(0, 0, 1);
    match.Own(11, 1, 1);
    match.StartMatch();
    match.RunUntilIdle();
    match.Session().SetCameraView(1);
    EndCurrentTurn(match.controller, true);
    match.Frame();
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 1u);
}

TEST(TurnFlow, EliminationHandsTheBonusToTheCurrentPlayer)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman, kPlayerLocalHuman});
    match.controller.frameSeconds = 0.1f;
    const uint32_t target = NeighbourOf(match, 5);
    match.Own(5, 0, 4);
    match.Own(11, 1, 1);
    match.Own(target, 2, 1);
    match.Own(2, 2, 0);
    match.StartMatch();
    match.RunUntilIdle();
    match.GetPlayer(0).SetCredits(990);
    match.GetPlayer(2).SetCredits(50);
    match.GetPlayer(2).SetNumTaxis(2);
    match.GetPlayer(2).SetNumActiveTaxis(2);

    PostMove(match, 0, 5, target, 3, false);
    uint32_t popupFrames = 0;
    for (int i = 0; i < 500 && !match.Idle(); ++i)
    {
        match.Frame();
        popupFrames += match.ui.IsEliminationPopupShown() ? 1u : 0u;
    }
    ASSERT_TRUE(match.Idle());
    const std::string route = "5>" + std::to_string(target);
    EXPECT_EQ(match.hooks->log,
              (std::vector<std::string>{"start " + route, "land " + route, "eliminated 0:2", "bonus 0:2"}));
    // The popup holds the slot for at least five seconds.
    EXPECT_GE(static_cast<float>(popupFrames) * 0.1f, 5.0f);
    EXPECT_EQ(match.ui.GetEliminationPopupLabel(), String("Label_Eliminated"));
    EXPECT_FALSE(match.ui.IsEliminationPopupShown());
    const Player& loser = match.GetPlayer(2);
    EXPECT_TRUE(loser.IsEliminated());
    EXPECT_EQ(loser.GetPlacing(), 2);
    EXPECT_EQ(loser.GetCredits(), 0u);
    EXPECT_EQ(loser.GetNumTaxis(), 0u);
    EXPECT_EQ(match.At(2).GetOwner(), 0);
    // Credits are capped at 999: only the increase counts as gained.
    EXPECT_EQ(match.GetPlayer(0).GetCredits(), 999u);
    EXPECT_EQ(match.GetPlayer(0).GetNumTaxis(), 2u);
    EXPECT_EQ(match.ui.GetEliminationBonus(0), 1u);
    EXPECT_EQ(match.ui.GetEliminationBonus(1), 9u);
    EXPECT_EQ(match.ui.GetEliminationBonus(2), 2u);
    EXPECT_TRUE(match.ui.IsPlayerPanelRemoved(2));
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 0u);
}

TEST(TurnFlow, SwitchedOffBonusesStillReachTheHudAsZeros)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman, kPlayerLocalHuman});
    match.properties.session.m_enableCreditsEliminationBonus = false;
    match.properties.session.m_enableTilesEliminationBonus = false;
    match.properties.session.m_enableTaxiesEliminationBonus = false;
    match.controller.frameSeconds = 0.5f;
    const uint32_t target = NeighbourOf(match, 5);
    match.Own(5, 0, 4);
    match.Own(11, 1, 1);
    match.Own(target, 2, 1);
    match.Own(2, 2, 0);
    match.StartMatch();
    match.RunUntilIdle();
    match.GetPlayer(2).SetCredits(50);
    PostMove(match, 0, 5, target, 3, false);
    match.RunUntilIdle();
    EXPECT_EQ(match.ui.GetEliminationBonusCalls(), 1u);
    EXPECT_EQ(match.ui.GetEliminationBonus(0) + match.ui.GetEliminationBonus(1) + match.ui.GetEliminationBonus(2), 0u);
    EXPECT_EQ(match.At(2).GetOwner(), 2);
    EXPECT_EQ(match.GetPlayer(2).GetCredits(), 50u);
}

TEST(TurnFlow, TheLastEliminationLeadsToVictoryAndTheMatchsEnd)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
    match.controller.frameSeconds = 0.25f;
    const uint32_t target = NeighbourOf(match, 5);
    match.Own(5, 0, 4);
    match.Own(target, 1, 1);
    match.StartMatch();
    match.RunUntilIdle();
    PostMove(match, 0, 5, target, 2, false);
    uint32_t victoryFrames = 0;
    for (int i = 0; i < 500 && !match.Idle(); ++i)
    {
        match.Frame();
        victoryFrames += match.ui.IsVictoryPopupShown() ? 1u : 0u;
    }
    ASSERT_TRUE(match.Idle());
    EXPECT_TRUE(match.GetPlayer(1).IsEliminated());
    EXPECT_EQ(match.GetPlayer(1).GetPlacing(), 1);
    // The last elimination shows no popup of its own: the victory follows.
    EXPECT_EQ(match.ui.GetEliminationBonusCalls(), 0u);
    // Shown in the frame the victory begins, hidden in the frame its timer reaches 5 s.
    EXPECT_GE(static_cast<float>(victoryFrames + 1) * 0.25f, 5.0f);
    EXPECT_FALSE(match.ui.IsVictoryPopupShown());
    EXPECT_FALSE(match.ui.IsTileHeightIndicatorVisible());
    EXPECT_EQ(match.controller.GetState(), kMatchStateFinished);
}

// The actions that play for a while let the player look around: every frame of a walk, of an
// elimination or victory popup and of a harvest asks for the whole camera input.
TEST(TurnFlow, PlayingActionsLetThePlayerMoveTheCamera)
{
    struct Case
    {
        const char* name;
        uint32_t players;
        int32_t harvestTile; // -1: a walk onto the last tile of player 1
        bool power;
    };
    const Case cases[] = {
        {"walk, elimination", 3, -1, false},
        {"walk, victory", 2, -1, false},
        {"automatic harvest", 2, 6, false},
        {"power harvest", 2, 6, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlowMatch match(c.players == 3 ? std::initializer_list<PlayerType>{kPlayerLocalHuman, kPlayerLocalHuman,
                                                                           kPlayerLocalHuman}
                                       : std::initializer_list<PlayerType>{kPlayerLocalHuman, kPlayerLocalHuman});
        match.controller.frameSeconds = 0.25f;
        const uint32_t target = NeighbourOf(match, 5);
        match.Own(5, 0, 4);
        match.Own(target, 1, 1);
        if (c.players == 3)
        {
            match.Own(11, 2, 1);
        }
        if (c.harvestTile >= 0)
        {
            Tile& harvester = match.Own(static_cast<uint32_t>(c.harvestTile), 0, 0);
            harvester.AddHarvester();
            harvester.SetHarvesterActive(true);
        }
        match.StartMatch();
        match.RunUntilIdle();
        ASSERT_EQ(match.Session().GetCurrentPlayer(), 0u);
        std::vector<uint32_t>& masks = match.controller.services.masks;
        masks.clear();
        if (c.harvestTile < 0)
        {
            PostMove(match, 0, 5, target, 2, false);
        }
        else if (c.power)
        {
            match.Post(0, SharedPtr<GameEvent>(new ManualHarvestCommand(c.harvestTile)));
        }
        else
        {
            match.Post(0, SharedPtr<GameEvent>(new AutoHarvestEvent));
        }
        uint32_t framesPlaying = 0;
        uint32_t framesWithout = 0;
        uint32_t framesAsking = 0;
        for (int i = 0; i < 500 && !match.Idle(); ++i)
        {
            // An action whose Update runs this frame: the walk between its two hooks, a shown popup.
            const bool playing = (!match.hooks->log.empty() && match.hooks->log.back().rfind("start", 0) == 0) ||
                                 match.ui.IsEliminationPopupShown() || match.ui.IsVictoryPopupShown();
            const size_t before = masks.size();
            match.Frame();
            framesPlaying += playing ? 1u : 0u;
            framesWithout += playing && masks.size() == before ? 1u : 0u;
            framesAsking += masks.size() > before ? 1u : 0u;
        }
        ASSERT_TRUE(match.Idle());
        EXPECT_EQ(framesWithout, 0u);
        EXPECT_GT(framesAsking, 0u);
        EXPECT_EQ(c.harvestTile < 0, framesPlaying > 0);
        for (const uint32_t mask : masks)
        {
            EXPECT_EQ(mask, static_cast<uint32_t>(kCameraScroll | kCameraViewSwitch));
        }
    }
}

TEST(TurnFlow, TutorialVictoryFinishesAtOnce)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman}, 4, 3, kGameModeTutorial);
    const uint32_t target = NeighbourOf(match, 5);
    match.Own(5, 0, 4);
    match.Own(target, 1, 1);
    match.StartMatch();
    match.RunUntilIdle();
    PostMove(match, 0, 5, target, 2, false);
    match.RunUntilIdle();
    EXPECT_EQ(match.hooks->log.back(), "tutorial over 0");
    EXPECT_FALSE(match.ui.IsVictoryPopupShown());
    EXPECT_EQ(match.controller.GetState(), kMatchStateWatching);
}

TEST(TurnFlow, ARemotePlayersCommandsWaitForThatPlayersTurn)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerRemoteHuman});
    match.Own(0, 0, 2);
    match.Own(11, 1, 2);
    match.StartMatch();
    match.RunFrames(50);
    ASSERT_EQ(match.Session().GetCurrentPlayer(), 0u);
    // A command from the remote player arrives early: it waits behind the slot's wait.
    match.Post(1, SharedPtr<GameEvent>(new SelectUnitsCommand(1, 11)), false);
    match.RunFrames(10);
    EXPECT_EQ(match.Posted(1), (std::vector<uint32_t>{kWaitForTurnEvent, kSelectUnitsCommand}));
    EXPECT_FALSE(match.GetPlayer(1).HasSourceTile());

    EndCurrentTurn(match.controller, true);
    match.RunFrames(50);
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 1u);
    EXPECT_EQ(match.GetPlayer(1).GetSourceTile(), &match.At(11));
    // The leave watch runs through the remote player's turn.
    EXPECT_EQ(match.Posted(1), (std::vector<uint32_t>{kCheckEliminationEvent}));

    // The remote player ends the turn: its slot waits again for its next turn.
    match.Post(1, SharedPtr<GameEvent>(new EndTurnRequestEvent()), false);
    match.RunFrames(50);
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 0u);
    EXPECT_EQ(match.Posted(1), (std::vector<uint32_t>{kWaitForTurnEvent}));
}

// The sender played its command after its turn start (income and automatic harvest): a command that
// arrived before this machine started that turn must not play ahead of it.
TEST(TurnFlow, ARemotePlayersEarlyCommandPlaysAfterThatPlayersTurnStart)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerRemoteHuman});
    match.Own(0, 0, 2);
    match.Own(11, 1, 2);
    match.StartMatch();
    match.RunFrames(50);
    ASSERT_EQ(match.Session().GetCurrentPlayer(), 0u);
    const uint32_t credits = match.GetPlayer(1).GetCredits();
    match.Post(1, SharedPtr<GameEvent>(new SelectUnitsCommand(1, 11)), false);
    EndCurrentTurn(match.controller, true);
    for (int frame = 0; frame < 100 && !match.GetPlayer(1).HasSourceTile(); ++frame)
    {
        match.RunFrames(1);
    }
    ASSERT_TRUE(match.GetPlayer(1).HasSourceTile());
    EXPECT_GT(match.GetPlayer(1).GetCredits(), credits) << "the command played before the turn's income";
    EXPECT_FALSE(match.Session().IsEndPending());
}

std::string BoardState(FlowMatch& match);

// A remote player's move takes another's last tile, then that player ends the turn. The sender ended
// it only after the move (and the elimination it brought) had played; a receiver may hold the end
// already while the move plays. Either way the beaten player is out before the turn passes, so its
// turn never starts (no income for the winner's bonus, no turn counted).
TEST(TurnFlow, AnEliminationPlaysAheadOfTheSendersLaterCommandsHowEverEarlyTheyArrive)
{
    std::vector<std::string> outcomes;
    for (const bool endArrivesEarly : {false, true})
    {
        FlowMatch match({kPlayerRemoteHuman, kPlayerLocalHuman, kPlayerLocalHuman});
        match.controller.frameSeconds = 0.1f;
        const uint32_t target = NeighbourOf(match, 5);
        match.Own(5, 0, 4);
        match.Own(target, 1, 1);
        match.Own(11, 2, 1);
        match.StartMatch();
        match.RunUntilIdle();
        ASSERT_EQ(match.Session().GetCurrentPlayer(), 0u);
        match.GetPlayer(1).SetCredits(50);
        const uint32_t turns = match.Session().GetTurnNumber();
        PostMove(match, 0, 5, target, 3, false);
        if (!endArrivesEarly)
        {
            match.RunUntilIdle();
        }
        match.Post(0, SharedPtr<GameEvent>(new EndTurnRequestEvent()), false);
        match.RunUntilIdle();
        EXPECT_TRUE(match.GetPlayer(1).IsEliminated());
        EXPECT_EQ(match.Session().GetCurrentPlayer(), 2u) << "early end: " << endArrivesEarly;
        EXPECT_EQ(match.Session().GetTurnNumber(), turns + 1) << "early end: " << endArrivesEarly;
        outcomes.push_back(BoardState(match));
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
}

// A remote player's turn end and its commands for its next turn arrive together (that player plays
// again at once when the others are quick): the commands wait for that next turn.
TEST(TurnFlow, ARemotePlayersNextTurnCommandsThatArriveWithItsTurnEndWaitForThatTurn)
{
    FlowMatch match({kPlayerRemoteHuman, kPlayerLocalHuman});
    match.Own(0, 0, 2);
    match.Own(11, 1, 2);
    match.StartMatch();
    match.RunFrames(50);
    ASSERT_EQ(match.Session().GetCurrentPlayer(), 0u);
    match.Post(0, SharedPtr<GameEvent>(new EndTurnRequestEvent()), false);
    match.Post(0, SharedPtr<GameEvent>(new SelectUnitsCommand(0, 0)), false);
    match.RunFrames(50);
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 1u);
    EXPECT_EQ(match.Posted(0), (std::vector<uint32_t>{kWaitForTurnEvent, kSelectUnitsCommand}));
    EXPECT_FALSE(match.GetPlayer(0).HasSourceTile()) << "played in another player's turn";

    EndCurrentTurn(match.controller, true);
    match.RunFrames(50);
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 0u);
    EXPECT_EQ(match.GetPlayer(0).GetSourceTile(), &match.At(0));
}

// A remote player's whole turn arrives before that turn starts here. The leave watch of that turn
// finishes with the turn; it must not wait behind the next turn's wait and watch that turn as well,
// or a departure then is counted twice.
TEST(TurnFlow, ALeaveWatchEndsWithItsTurnWhenThatTurnArrivedWhole)
{
    FlowMatch match({kPlayerRemoteHuman, kPlayerLocalHuman, kPlayerLocalHuman});
    match.controller.frameSeconds = 0.1f;
    match.Own(0, 0, 2);
    match.Own(6, 1, 2);
    match.Own(11, 2, 2);
    match.StartMatch();
    match.RunFrames(50);
    ASSERT_EQ(match.Session().GetCurrentPlayer(), 0u);
    // This turn's end, then the whole next turn: a select and its end.
    match.Post(0, SharedPtr<GameEvent>(new EndTurnRequestEvent()), false);
    match.Post(0, SharedPtr<GameEvent>(new SelectUnitsCommand(0, 0)), false);
    match.Post(0, SharedPtr<GameEvent>(new EndTurnRequestEvent()), false);
    // The others' turns around both of the remote player's.
    for (const uint32_t expected : {1u, 2u, 1u, 2u})
    {
        match.RunFrames(50);
        ASSERT_EQ(match.Session().GetCurrentPlayer(), expected);
        EndCurrentTurn(match.controller, true);
    }
    match.RunFrames(50);
    ASSERT_EQ(match.Session().GetCurrentPlayer(), 0u);
    EXPECT_EQ(match.Posted(0), (std::vector<uint32_t>{kCheckEliminationEvent}));

    match.GetPlayer(0).SetLeft();
    match.RunFrames(100);
    EXPECT_EQ(match.hooks->log, (std::vector<std::string>{"eliminated 0:0"}));
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 1u);
}

TEST(TurnFlow, AnEndTurnRequestInAnotherPlayersSlotEndsNothing)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
    match.Own(0, 0, 2);
    match.Own(11, 1, 2);
    match.StartMatch();
    match.RunFrames(50);
    ASSERT_EQ(match.Session().GetCurrentPlayer(), 0u);
    const uint32_t turn = match.Session().GetTurnNumber();
    match.Post(1, SharedPtr<GameEvent>(new EndTurnRequestEvent()), false);
    match.RunFrames(50);
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 0u);
    EXPECT_EQ(match.Session().GetTurnNumber(), turn);
}

TEST(TurnFlow, ARemotePlayerWhoLeavesDuringTheirTurnIsEliminatedAsDeserted)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerRemoteHuman, kPlayerLocalHuman});
    match.controller.frameSeconds = 0.5f;
    match.Own(0, 0, 2);
    match.Own(6, 1, 2);
    match.Own(11, 2, 2);
    match.StartMatch();
    match.RunFrames(20);
    EndCurrentTurn(match.controller, true);
    match.RunFrames(20);
    ASSERT_EQ(match.Session().GetCurrentPlayer(), 1u);
    match.GetPlayer(1).SetLeft();
    match.RunFrames(2);
    EXPECT_TRUE(match.GetPlayer(1).IsEliminated());
    EXPECT_EQ(match.GetPlayer(1).GetEliminationReason(), kEliminationDeserted);
    EXPECT_EQ(match.ui.GetEliminationPopupLabel(), String("Label_Deserted"));
    match.RunFrames(20);
    // The deserter's turn passes on; the deserter's tiles stay (no bonus at a turn change).
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 2u);
    EXPECT_EQ(match.At(6).GetOwner(), 1);
    EXPECT_FALSE(match.ui.IsPlayerPanelRemoved(1));
}

// A remote player ends its turn and leaves during another's: its next turn comes and it goes out as a
// deserter there. With two seats that ends the match; with three the turn passes on.
TEST(TurnFlow, ARemotePlayerWhoLeavesDuringAnotherPlayersTurnIsEliminatedAtTheirNextTurn)
{
    for (const uint32_t seats : {2u, 3u})
    {
        auto made = seats == 2 ? std::make_unique<FlowMatch>(std::initializer_list<PlayerType>{kPlayerLocalHuman,
                                                                                                kPlayerRemoteHuman})
                               : std::make_unique<FlowMatch>(std::initializer_list<PlayerType>{
                                     kPlayerLocalHuman, kPlayerRemoteHuman, kPlayerLocalHuman});
        FlowMatch& match = *made;
        match.controller.frameSeconds = 0.5f;
        match.Own(0, 0, 2);
        match.Own(6, 1, 2);
        if (seats == 3)
        {
            match.Own(11, 2, 2);
        }
        match.StartMatch();
        match.RunFrames(20);
        EndCurrentTurn(match.controller, true);
        match.RunFrames(20);
        ASSERT_EQ(match.Session().GetCurrentPlayer(), 1u);
        match.Post(1, SharedPtr<GameEvent>(new EndTurnRequestEvent()), false);
        match.RunFrames(20);
        ASSERT_EQ(match.Session().GetCurrentPlayer(), seats == 3 ? 2u : 0u);
        match.GetPlayer(1).SetLeft();
        match.RunFrames(20);
        if (seats == 3)
        {
            EndCurrentTurn(match.controller, true);
            match.RunFrames(20);
        }
        EndCurrentTurn(match.controller, true);
        match.RunFrames(40);
        EXPECT_TRUE(match.GetPlayer(1).IsEliminated()) << seats << " seats";
        EXPECT_EQ(match.GetPlayer(1).GetEliminationReason(), kEliminationDeserted) << seats << " seats";
        EXPECT_EQ(match.GetPlayer(1).GetPlacing(), static_cast<int32_t>(seats) - 1) << seats << " seats";
        // Its land stays: the board alone does not end the match, the victory does.
        EXPECT_EQ(match.At(6).GetOwner(), 1);
        EXPECT_FALSE(IsMatchOver(match.Session()));
        if (seats == 2)
        {
            EXPECT_EQ(match.controller.GetState(), kMatchStateFinished);
        }
        else
        {
            EXPECT_EQ(match.controller.GetState(), kMatchStatePlaying);
            EXPECT_EQ(match.Session().GetCurrentPlayer(), 2u);
        }
    }
}

std::string BoardState(FlowMatch& match)
{
    std::ostringstream out;
    for (uint32_t i = 0; i < match.GetBoard().GetNumTiles(); ++i)
    {
        const Tile& tile = match.At(i);
        out << (tile.HasOwner() ? tile.GetOwner() : -1) << ':' << tile.GetNumTotalSoldiers() << '/'
            << tile.GetNumActiveSoldiers() << ' ';
    }
    for (uint32_t p = 0; p < match.Session().GetNumPlayers(); ++p)
    {
        const Player& player = match.GetPlayer(p);
        out << "| " << player.GetCredits() << ' ' << player.GetNumTaxis() << ' ' << player.IsEliminated();
    }
    out << "| turn " << match.Session().GetCurrentPlayer() << " round " << match.Session().GetRoundNumber();
    return out.str();
}

std::string PlayScript(float frameSeconds)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
    match.controller.frameSeconds = frameSeconds;
    match.Own(5, 0, 6);
    match.Own(0, 0, 4);
    match.Own(11, 1, 3);
    match.Own(10, 1, 2);
    match.GetPlayer(0).SetNumTaxis(1);
    match.GetPlayer(0).SetNumActiveTaxis(1);
    match.StartMatch();
    match.RunUntilIdle();
    PostMove(match, 0, 5, NeighbourOf(match, 5), 2, false);
    PostMove(match, 0, 0, 11, 4, true);
    EndCurrentTurn(match.controller, true);
    match.RunUntilIdle();
    PostMove(match, 1, 10, NeighbourOf(match, 10), 1, false);
    EndCurrentTurn(match.controller, true);
    match.RunUntilIdle();
    return BoardState(match);
}

TEST(TurnFlow, TheSameScriptEndsInTheSameBoardAtEveryFrameRate)
{
    const std::string reference = PlayScript(1.0f / 60.0f);
    for (float frame : {1.0f / 30.0f, 1.0f / 144.0f, 0.7f})
    {
        EXPECT_EQ(PlayScript(frame), reference) << frame;
    }
    // Tiles 4 and 9 taken on foot, tile 11 taken by carrier (4 against 3), soldiers refreshed at the turn ends.
    EXPECT_EQ(reference, "0:0/0 -1:0/0 -1:0/0 -1:0/0 0:2/2 0:4/4 -1:0/0 -1:0/0 -1:0/0 1:1/1 1:1/1 0:1/1 "
                         "| 20 0 0| 10 0 0| turn 0 round 1");
}

TEST(TurnFlow, CameraMoveArrivesAfterHalfASecond)
{
    struct Case
    {
        float frame;
        uint32_t frames;
    };
    // A frame that jumps past the end still lands exactly on the end position.
    const Case cases[] = {{0.3f, 2}, {0.5f, 1}, {0.1f, 5}, {2.0f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frame);
        FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
        match.controller.frameSeconds = c.frame;
        const Vector3 end(7.0f, 30.0f, -3.0f);
        match.Post(0, SharedPtr<GameEvent>(new CameraMoveEvent(Vector3(1.0f, 30.0f, 1.0f), end)), false);
        uint32_t frames = match.RunUntilIdle();
        EXPECT_EQ(frames, c.frames);
        EXPECT_FLOAT_EQ(match.scene->GetCameraPosition().x, 7.0f);
        EXPECT_FLOAT_EQ(match.scene->GetCameraPosition().z, -3.0f);
    }
}

TEST(TurnFlow, FocusAndSelectionActionsAndTheirDurations)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
    match.Own(5, 0, 3);
    match.Own(11, 1, 1);
    match.StartMatch();
    match.RunUntilIdle();
    Player& player = match.GetPlayer(0);

    // Focus actions end in the frame they begin.
    match.Post(0, SharedPtr<GameEvent>(new FocusTileCommand(0, 6, 2)));
    EXPECT_EQ(match.RunUntilIdle(), 1u);
    EXPECT_EQ(player.GetFocussedTile(), &match.At(6));
    EXPECT_EQ(player.GetTileFocusType(), 2);
    EXPECT_FLOAT_EQ(match.scene->GetPlayerSelectionVisual(0).GetMarkerHeight(), 12.1f);
    EXPECT_EQ(match.Node(6).GetHighlightRefreshes(), 1u);
    // The same tile again: refreshed as the new and as the previous focus.
    match.Post(0, SharedPtr<GameEvent>(new FocusTileCommand(0, 6, 2)));
    match.RunUntilIdle();
    EXPECT_EQ(match.Node(6).GetHighlightRefreshes(), 3u);
    // Focus type 5 clears the focus whatever tile it names.
    match.Post(0, SharedPtr<GameEvent>(new FocusTileCommand(0, 3, 5)));
    match.RunUntilIdle();
    EXPECT_FALSE(player.HasFocussedTile());
    EXPECT_EQ(player.GetTileFocusType(), 5);

    // Unit mode: source and target are the selected tile; the range child runs in the same frame.
    match.Post(0, SharedPtr<GameEvent>(new SelectUnitsCommand(0, 5)));
    EXPECT_EQ(match.RunUntilIdle(), 2u);
    EXPECT_EQ(player.GetSourceTile(), &match.At(5));
    EXPECT_EQ(player.GetTargetTile(), &match.At(5));
    EXPECT_TRUE(match.Session().HasActionTargets());
    // The source shows the move's source layer; the range child puts the tiles out of reach out of range.
    EXPECT_EQ(match.Node(5).GetShownHighlight(), 11);
    EXPECT_EQ(match.Node(11).GetShownHighlight(), 0);

    match.Post(0, SharedPtr<GameEvent>(new SetUnitsToMoveCommand(0, 2, false, false)));
    match.RunUntilIdle();
    match.Post(0, SharedPtr<GameEvent>(new ResetSelectionCommand()));
    EXPECT_EQ(match.RunUntilIdle(), 1u);
    EXPECT_FALSE(match.Session().HasActionTargets());

    match.Post(0, SharedPtr<GameEvent>(new DeselectUnitsCommand(0, true)));
    match.RunUntilIdle();
    EXPECT_FALSE(player.HasSourceTile());
    EXPECT_FALSE(player.HasTargetTile());
    EXPECT_EQ(player.GetNumSoldiersToMove(), 0u);
    EXPECT_EQ(player.GetChosenSoldiersToMove(), 1u);
    EXPECT_FALSE(match.ui.IsMoveIndicatorVisible());
}

TEST(TurnFlow, DebugTurnTimerModes)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
    match.Own(5, 0, 3);
    match.Own(11, 1, 1);
    match.StartMatch();
    match.RunUntilIdle();
    ASSERT_FALSE(match.Session().IsTurnTimerStopped());
    match.Post(0, SharedPtr<GameEvent>(new DebugTurnTimerEvent(1)));
    match.RunUntilIdle();
    EXPECT_TRUE(match.Session().IsTurnTimerStopped());
    match.Post(0, SharedPtr<GameEvent>(new DebugTurnTimerEvent(3)));
    match.RunUntilIdle();
    EXPECT_TRUE(match.Session().IsTurnTimerStopped());
    match.Post(0, SharedPtr<GameEvent>(new DebugTurnTimerEvent(0)));
    match.RunUntilIdle();
    EXPECT_FALSE(match.Session().IsTurnTimerStopped());
}

TEST(TurnFlow, MoveTargetIndicatorFollowsTheBattleOutcome)
{
    constexpr int32_t kNone = -1;
    struct Case
    {
        const char* name;
        int32_t owner;
        uint32_t defenders;
        int32_t amount;
        int32_t type;
        int32_t arrowMode;
        const char* decrease;
        const char* increase;
    };
    const Case cases[] = {
        {"own tile", 0, 2, 1, 1, 0, "Unavailable", "NotSet"},
        {"enemy holds", 1, 5, 3, 3, 1, "NotSet", "NotSet"},
        {"enemy taken", 1, 2, 3, 2, 0, "NotSet", "NotSet"},
        {"draw", 1, 3, 3, 2, 0, "NotSet", "NotSet"},
        {"unowned", kNone, 0, 4, 0, 0, "NotSet", "Unavailable"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
        const uint32_t target = NeighbourOf(match, 5);
        match.Own(5, 0, 4);
        match.Own(11, 1, 1);
        if (c.owner != kNone)
        {
            match.Own(target, c.owner, c.defenders);
        }
        match.StartMatch();
        match.RunUntilIdle();
        match.Post(0, SharedPtr<GameEvent>(new SelectUnitsCommand(0, 5)));
        match.Post(0, SharedPtr<GameEvent>(new SelectMoveTargetCommand(0, true, static_cast<int32_t>(target))));
        match.Post(0, SharedPtr<GameEvent>(new SetUnitsToMoveCommand(0, c.amount, true, true)));
        match.RunUntilIdle();
        EXPECT_EQ(match.ui.GetMoveIndicatorType(), c.type);
        EXPECT_EQ(match.ui.GetMoveIndicatorTile(), target);
        EXPECT_EQ(match.ui.GetMoveIndicatorNumUnits(), c.amount);
        EXPECT_TRUE(match.ui.IsMoveIndicatorVisible());
        EXPECT_EQ(match.scene->GetPlayerSelectionVisual(0).GetArrowMode(), c.arrowMode);
        EXPECT_EQ(match.ui.GetDecreaseButton(), String(c.decrease));
        EXPECT_EQ(match.ui.GetIncreaseButton(), String(c.increase));
        EXPECT_TRUE(match.scene->GetPlayerSelectionVisual(0).IsArrowShown());
    }
}
} // namespace

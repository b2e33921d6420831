/*
 * Checks how a match hands turns from player to player, pays income, runs the turn clock and
 * decides when a turn ends by time-out. A WiredMatch joins a real session and event queue to a
 * controller, interface and online side that the tests can read or script. Tests drive it through
 * StartTurn, Update and EndTurn, then look at the session, the event types posted for a slot and
 * the number of packets sent. Time moves only by controller.frameSeconds, which must be set before
 * Update. Tests that count or mute sounds create the sound system before the match and destroy it
 * after the match has gone.
 */
#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"
#include "SessionTestSupport.h"
#include "match/MatchTurns.h"
#include "events/EventTypes.h"
#include "events/TurnEvents.h"
#include "ui/DebugMenu.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Types = std::vector<uint32_t>;

TEST(MatchSessionTurns, StartTurnPaysTheIncomeOfTheStandingTilesAndResetsTheMenu)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
    // The list is read as pairs of standing tiles and income: 0 gives 50, 10 gives 30, 16 gives
    // 12. With 16 tiles standing the last pair applies, so a purse of 5 becomes 17.
    match.config.SetTurnIncome({0, 50, 10, 30, 16, 12});
    MatchSession& session = match.Session();
    BuildMenu& menu = session.GetBuildMenu();
    // Starts from an action other than Move, so that the reset by StartTurn shows.
    menu.SetSelectedAction(kActionShoot);
    session.GetPlayer(0)->SetCredits(5);

    match.Turns().StartTurn();

    // All 16 tiles stand: the pair (16, 12) applies.
    EXPECT_EQ(session.GetPlayer(0)->GetCredits(), 17u);
    EXPECT_EQ(session.GetLastIncome(), 12);
    EXPECT_EQ(match.ui.GetTurnIncome(), 12);
    EXPECT_EQ(session.GetTurnNumber(), 1u);
    EXPECT_FALSE(session.IsTurnTimerStopped());
    EXPECT_FALSE(session.IsEndPending());
    EXPECT_EQ(menu.GetSelectedAction(), static_cast<int32_t>(kActionMove));
    for (uint32_t kind = 0; kind < BuildMenu::kNumActions; ++kind)
    {
        EXPECT_TRUE(menu.IsActionEnabled(kind)) << kind;
    }
    // A local human's turn posts no computer turn.
    EXPECT_EQ(match.Posted(0), Types{});
}

TEST(MatchSessionTurns, IncomeCases)
{
    struct Case
    {
        GameMode mode;
        uint32_t standing;
        uint32_t creditsBefore;
        uint32_t creditsAfter;
    };
    // Table: thresholds 5 -> 40, 10 -> 20; the tutorial pays its fixed 20 whatever stands.
    const Case cases[] = {
        {kGameModeLocal, 0, 0, 40},     // nothing qualifies: the first pair's value
        {kGameModeLocal, 12, 0, 20},    // the last pair whose threshold is at most the count
        {kGameModeLocal, 12, 990, 999}, // capped purse
        {kGameModeTutorial, 0, 3, 23},
    };
    for (const Case& c : cases)
    {
        WiredMatch match({kPlayerLocalHuman, kPlayerComputer}, c.mode);
        match.config.SetTurnIncome({5, 40, 10, 20});
        // With no tile standing the table would pay 40; the tutorial case expects 3 + 20 = 23,
        // which shows that the table is bypassed.
        match.config.session.m_tutorialTurnIncome = 20;
        Board& board = *match.Session().GetBoard();
        // Collapsing from index `standing` upward leaves exactly that many tiles: for 12, tiles 0
        // to 11 stand. That reaches the threshold of 10, so 20 is paid, and 990 + 20 stops at 999.
        for (uint32_t t = c.standing; t < board.GetNumTiles(); ++t)
        {
            board.GetTile(t)->SetState(kTileCollapsed);
        }
        match.Session().GetPlayer(0)->SetCredits(c.creditsBefore);
        match.Turns().StartTurn();
        EXPECT_EQ(match.Session().GetPlayer(0)->GetCredits(), c.creditsAfter)
            << "mode " << c.mode << " standing " << c.standing;
    }
}

TEST(MatchSessionTurns, ComputerTurnStartPostsItsTurnUnlessTutorialOrDefeated)
{
    CreateSoundSystem(SoundOutput::Silent);
    {
        // The inner block ends the match before DestroySoundSystem is called.
        WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
        match.Session().SetCurrentPlayer(1);
        match.Turns().StartTurn();
        EXPECT_EQ(match.Posted(1), Types{kAiTurnEvent});
        // The interface's sounds are for the local player's turns only.
        EXPECT_TRUE(IsSoundGroupMuted(kSoundGroupInterface));
        match.Session().SetCurrentPlayer(0);
        match.Turns().StartTurn();
        EXPECT_FALSE(IsSoundGroupMuted(kSoundGroupInterface));
    }
    DestroySoundSystem();
    {
        WiredMatch match({kPlayerLocalHuman, kPlayerComputer}, kGameModeTutorial);
        match.Session().SetCurrentPlayer(1);
        match.Turns().StartTurn();
        EXPECT_EQ(match.Posted(1), Types{});
    }
    {
        WiredMatch match({kPlayerLocalHuman, kPlayerComputer, kPlayerComputer});
        // Taking the soldiers off tile 1 defeats player 1. The third player keeps the match going,
        // so it is the defeat that stops the computer turn here and not the end of the match.
        match.Session().GetBoard()->GetTile(1)->SetNumTotalSoldiers(0);
        match.Session().SetCurrentPlayer(1);
        match.Turns().StartTurn();
        EXPECT_EQ(match.Posted(1), Types{});
    }
}

TEST(MatchSessionTurns, EndTurnPassesToTheNextPlayerAndCountsRounds)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer, kPlayerComputer});
    MatchSession& session = match.Session();
    Tile* focus = session.GetBoard()->GetTile(1);
    // Gives the next player a focus beforehand, so that its removal by EndTurn can be seen.
    session.GetPlayer(1)->SetFocussedTile(focus, 0);
    auto* debugMenu = new DebugMenu();
    // The shared pointer takes over the menu; the raw pointer is not used after this.
    session.OpenDebugMenu(SharedPtr<DebugMenu>(debugMenu));

    match.Turns().EndTurn();
    EXPECT_FALSE(session.HasDebugMenu());
    EXPECT_EQ(session.GetCurrentPlayer(), 1u);
    EXPECT_EQ(session.GetPreviousPlayer(), 0u);
    EXPECT_EQ(session.GetRoundNumber(), 0u);
    EXPECT_EQ(match.ui.GetCurrentPlayer(), 1u);
    EXPECT_FALSE(session.GetPlayer(1)->HasFocussedTile());
    EXPECT_EQ(session.GetPlayer(1)->GetTileFocusType(), Player::kNoFocus);
    // The event goes to the player whose turn comes next, not to the one who has just finished.
    EXPECT_EQ(match.Posted(1), Types{kEndTurnEvent});
    EXPECT_TRUE(session.IsEndPending());

    // Two more calls go from player 1 to 2 and back to 0. The round number rises only on that
    // wrap, so three turns make one round.
    match.Turns().EndTurn();
    match.Turns().EndTurn();
    EXPECT_EQ(session.GetCurrentPlayer(), 0u);
    EXPECT_EQ(session.GetRoundNumber(), 1u);
    EXPECT_EQ(match.Posted(0), Types{kEndTurnEvent});
}

TEST(MatchSessionTurns, NextPlayerSkipsEliminatedPlayers)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer, kPlayerComputer, kPlayerComputer});
    MatchSession& session = match.Session();
    session.GetPlayer(1)->SetEliminated();
    session.GetPlayer(2)->SetEliminated();
    // Player 3 is the last slot, so the search wraps to 0, and ending this turn counts a round.
    session.SetCurrentPlayer(3);
    EXPECT_EQ(session.GetNextPlayer(), 0u);
    match.Turns().EndTurn();
    EXPECT_EQ(session.GetCurrentPlayer(), 0u);
    EXPECT_EQ(session.GetRoundNumber(), 1u);

    // With all the others eliminated, the search passes 1, 2 and 3 and comes back to the current
    // player, so it still ends and gives a valid index.
    session.GetPlayer(3)->SetEliminated();
    EXPECT_EQ(session.GetNextPlayer(), 0u);
}

TEST(MatchSessionTurns, EndTurnOfAFinishedMatchPostsNothing)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
    // In a match of two, an empty tile 1 leaves one side standing, so the match is over. EndTurn
    // then keeps the current player and posts nothing, but the end stays pending.
    match.Session().GetBoard()->GetTile(1)->SetNumTotalSoldiers(0);
    match.Turns().EndTurn();
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 0u);
    EXPECT_EQ(match.Posted(0), Types{});
    EXPECT_EQ(match.Posted(1), Types{});
    EXPECT_TRUE(match.Session().IsEndPending());
}

TEST(MatchSessionTurns, RefreshTilesForTurnWakesTheEndingPlayersStructures)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
    MatchSession& session = match.Session();
    Tile& own = *session.GetBoard()->GetTile(0);
    // The built-this-turn counters get values other than zero, so that their reset shows. The
    // totals for shells and soldiers are what the active counts must equal after the refresh.
    own.AddBarrack();
    own.SetSoldiersBuiltThisTurn(3);
    own.AddCannon();
    own.SetNumTotalShells(4);
    own.SetShellsBuiltThisTurn(2);
    own.AddHarvester();
    own.SetNumTotalSoldiers(5);
    Tile& other = *session.GetBoard()->GetTile(1);
    other.AddBarrack();
    other.SetNumTotalSoldiers(7);
    session.GetPlayer(0)->SetNumTaxis(2);
    session.GetPlayer(0)->SetTaxisBuiltThisTurn(1);

    session.RefreshTilesForTurn(0);

    EXPECT_TRUE(own.IsBarrackActive());
    EXPECT_EQ(own.GetSoldiersBuiltThisTurn(), 0u);
    EXPECT_TRUE(own.IsCannonActive());
    EXPECT_EQ(own.GetNumActiveShells(), 4u);
    EXPECT_EQ(own.GetShellsBuiltThisTurn(), 0u);
    EXPECT_TRUE(own.IsHarvesterActive());
    EXPECT_EQ(own.GetNumActiveSoldiers(), 5u);
    // The interface holds its own copy of the active counts, so the refresh has to update it along
    // with the tile.
    EXPECT_EQ(match.ui.GetTileActiveShells(0), 4u);
    // Another owner's soldiers wake too, its structures do not.
    EXPECT_FALSE(other.IsBarrackActive());
    EXPECT_EQ(other.GetNumActiveSoldiers(), 7u);
    EXPECT_EQ(match.ui.GetTileActiveSoldiers(1), 7u);
    EXPECT_EQ(session.GetPlayer(0)->GetNumActiveTaxis(), 2u);
    EXPECT_EQ(session.GetPlayer(0)->GetTaxisBuiltThisTurn(), 0u);
}

TEST(MatchSessionTimer, CountdownSoundOfAFrame)
{
    struct Case
    {
        float from;
        float to;
        CountdownSound sound;
    };
    // A frame yields one sound however many marks it crosses. 1.2 to 0.0 ticks for passing 1,
    // while 0.4 to -0.6 passes only zero and stays silent. 20.0 to 5.0 gives the tick and not the
    // clock-20 sound.
    const Case cases[] = {
        {10.2f, 8.9f, kCountdownTick}, // crosses 10 and 9: one tick
        {9.5f, 9.1f, kCountdownNone},      {1.2f, 0.0f, kCountdownTick},   {0.4f, -0.6f, kCountdownNone},
        {20.3f, 19.4f, kCountdownClock20}, {25.0f, 21.0f, kCountdownNone}, {20.0f, 5.0f, kCountdownTick},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ChooseCountdownSound(c.from, c.to), c.sound) << c.from << " -> " << c.to;
    }
}

TEST(MatchSessionTimer, AFrameFrom10_2To8_9PlaysOneTickForTheLocalPlayerOnly)
{
    CreateSoundSystem(SoundOutput::Silent);
    for (uint32_t current : {0u, 1u})
    {
        WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
        MatchSession& session = match.Session();
        session.SetCurrentPlayer(current);
        match.Turns().StartTurn();
        // StartTurn has let the clock run; the refill sets it to 60 s, so the two frames below
        // bring it to 10.2 and then to 8.9.
        session.ControlTurnTimer(kTurnTimerRefill, match.controller.GetTimeLimit());
        match.controller.frameSeconds = 60.0f - 10.2f;
        match.Turns().Update();
        // The next channel id serves as a play counter: it reads 1 before the first play and goes
        // up by one with each. Only the difference over the second frame is tested for the tick.
        const uint32_t before = match.Turns().GetTimerSound(kCountdownTick).GetNextChannelId();
        match.controller.frameSeconds = 1.3f;
        match.Turns().Update();
        EXPECT_NEAR(session.GetTurnTimeLeft(), 8.9f, 1e-4f);
        EXPECT_EQ(match.Turns().GetTimerSound(kCountdownTick).GetNextChannelId() - before, current == 0 ? 1u : 0u);
        // Passing 20 s on the way played the clock-20 sound once, for the local player only.
        EXPECT_EQ(match.Turns().GetTimerSound(kCountdownClock20).GetNextChannelId(), current == 0 ? 2u : 1u);
        // One cash sound for the income of the turn start.
        EXPECT_EQ(match.Turns().GetTimerSound(kCountdownNone).GetNextChannelId(), 2u);
    }
    DestroySoundSystem();
}

// Starts player `current`'s turn with `left` seconds and steps one frame of `frame` seconds.
void RunFrame(WiredMatch& match, uint32_t current, float left, float frame)
{
    MatchSession& session = match.Session();
    session.SetCurrentPlayer(current);
    match.Turns().StartTurn();
    // Drops what StartTurn posted, such as a computer's turn, so that callers see only the events
    // of the clock.
    match.DropPosted();
    session.ControlTurnTimer(kTurnTimerRefill, match.controller.GetTimeLimit());
    // The first frame burns the clock down to `left`: with 60 s on it and 0.4 wanted, it lasts
    // 59.6 s. The frame under test follows.
    match.controller.frameSeconds = session.GetTurnTimeLeft() - left;
    match.Turns().Update();
    match.controller.frameSeconds = frame;
    match.Turns().Update();
}

TEST(MatchSessionTimer, ALastShortStepEndsAtZeroAndTimesOutInTheSameFrame)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerRemoteHuman}, kGameModeOnline);
    RunFrame(match, 0, 0.4f, 1.0f);
    MatchSession& session = match.Session();
    // 0.4 s less a frame of 1.0 s would be -0.6; the clock is held at exactly 0.
    EXPECT_EQ(session.GetTurnTimeLeft(), 0.0f);
    EXPECT_TRUE(session.IsEndPending());
    EXPECT_TRUE(session.IsTurnTimerStopped());
    EXPECT_EQ(match.Posted(0), Types{kEndTurnRequestEvent});
    // The time-out's request is the local player's own: the peers get it.
    EXPECT_EQ(match.online.packets, 1);

    // Ending only once: further frames post nothing.
    match.Turns().Update();
    EXPECT_EQ(match.Posted(0), Types{kEndTurnRequestEvent});
}

TEST(MatchSessionTimer, ARemoteHumansTurnNeverTimesOutLocally)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerRemoteHuman}, kGameModeOnline);
    RunFrame(match, 1, 0.4f, 1.0f);
    MatchSession& session = match.Session();
    // The clock reaches zero for a remote player too, but here that must neither mark the end as
    // pending nor post or send a request, even after more frames at zero.
    EXPECT_EQ(session.GetTurnTimeLeft(), 0.0f);
    EXPECT_FALSE(session.IsEndPending());
    for (int frame = 0; frame < 5; ++frame)
    {
        match.Turns().Update();
    }
    EXPECT_EQ(match.Posted(1), Types{});
    EXPECT_EQ(match.online.packets, 0);
}

TEST(MatchSessionTimer, TutorialNeverCountsDown)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer}, kGameModeTutorial);
    MatchSession& session = match.Session();
    match.Turns().StartTurn();
    session.ControlTurnTimer(kTurnTimerRefill, match.controller.GetTimeLimit());
    match.controller.frameSeconds = 1.0f;
    // 100 frames of 1 s exceed the 60 s limit, so a running clock would have timed out.
    for (int frame = 0; frame < 100; ++frame)
    {
        match.Turns().Update();
    }
    EXPECT_EQ(session.GetTurnTimeLeft(), 60.0f);
    EXPECT_FALSE(session.IsEndPending());
}

TEST(MatchSessionTimer, UnlimitedNeverTimesOutAndARefillChangesNothing)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
    match.controller.timeLimit = kTimeLimitUnlimited;
    MatchSession& session = match.Session();
    match.Turns().StartTurn();
    session.ControlTurnTimer(kTurnTimerRefill, match.controller.GetTimeLimit());
    // Without a limit the clock stays at 0, and Update must not take that zero for a time-out.
    EXPECT_EQ(session.GetTurnTimeLeft(), 0.0f);
    match.controller.frameSeconds = 1.0f;
    for (int frame = 0; frame < 10; ++frame)
    {
        match.Turns().Update();
    }
    EXPECT_FALSE(session.IsEndPending());
    EXPECT_EQ(match.Posted(0), Types{});
}

TEST(MatchSessionTimer, RefillFollowsTheTimeLimitAndLeavesTheStopFlag)
{
    const std::pair<TimeLimit, float> limits[] = {
        {kTimeLimit60, 60.0f}, {kTimeLimit75, 75.0f}, {kTimeLimit90, 90.0f}};
    for (const auto& [limit, seconds] : limits)
    {
        // No turn is started here, so the timer is still stopped; the refill sets only the seconds
        // and does not make it run.
        WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
        match.controller.timeLimit = limit;
        match.Session().ControlTurnTimer(kTurnTimerRefill, match.controller.GetTimeLimit());
        EXPECT_EQ(match.Session().GetTurnTimeLeft(), seconds);
        EXPECT_TRUE(match.Session().IsTurnTimerStopped());
    }
}

TEST(MatchSessionTimer, AStoppedTimerDoesNotRunAndTheTimeOutWaitsForThePlayersActions)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
    MatchSession& session = match.Session();
    match.Turns().StartTurn();
    match.DropPosted();
    session.ControlTurnTimer(kTurnTimerRefill, match.controller.GetTimeLimit());
    session.ControlTurnTimer(kTurnTimerStop, match.controller.GetTimeLimit());
    match.controller.frameSeconds = 1.0f;
    match.Turns().Update();
    EXPECT_EQ(session.GetTurnTimeLeft(), 60.0f);

    // A held event stays in the queue until `released` is set, and so stands for an action still
    // playing. The queue's shared pointer owns it, so the raw pointer may be used only while the
    // queue keeps the event.
    auto* held = new HeldEvent(kWaitCommand);
    match.Queue().PostEvent(0, SharedPtr<GameEvent>(held), false);
    match.Queue().Update();
    session.ControlTurnTimer(kTurnTimerRun, match.controller.GetTimeLimit());
    // One frame longer than the whole limit empties the clock, yet the turn must not end while the
    // action is held.
    match.controller.frameSeconds = 100.0f;
    match.Turns().Update();
    EXPECT_EQ(session.GetTurnTimeLeft(), 0.0f);
    EXPECT_FALSE(session.IsEndPending());

    held->released = true;
    // The queue must update first to let the released action go; the turn update after it then
    // finds the player idle and posts the request.
    match.Queue().Update();
    match.Turns().Update();
    EXPECT_TRUE(session.IsEndPending());
    EXPECT_EQ(match.Posted(0), Types{kEndTurnRequestEvent});
}

// Each peer of an online match plays every computer opponent itself, so a computer's turn must
// end by that opponent's own request and never also by a peer's time-out while its turn runs.
TEST(MatchSessionTimer, AComputerTurnDoesNotTimeOutWhileItsTurnActionRuns)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer}, kGameModeOnline);
    MatchSession& session = match.Session();
    session.SetCurrentPlayer(1);
    match.Turns().StartTurn();
    // Removes the computer turn that StartTurn posted, so that the held event of the same type can
    // take its place and stay under the test's control.
    match.DropPosted();
    auto* turn = new HeldEvent(kAiTurnEvent);
    match.Queue().PostEvent(1, SharedPtr<GameEvent>(turn), false);
    match.Queue().Update();

    // Long enough to empty the clock in the first frame; the other two check that a clock at zero
    // still posts nothing while the action runs.
    match.controller.frameSeconds = 100.0f;
    for (int frame = 0; frame < 3; ++frame)
    {
        match.Turns().Update();
        match.Queue().Update();
    }
    EXPECT_EQ(session.GetTurnTimeLeft(), 0.0f);
    EXPECT_FALSE(session.IsEndPending());
    EXPECT_EQ(match.Posted(1), Types{kAiTurnEvent});
    EXPECT_EQ(match.online.packets, 0);

    // The computer ends its turn itself before its turn action finishes.
    EndCurrentTurn(match.controller, false);
    // The queue is not updated after this, so both events are still listed. The computer's request
    // is already waiting, so the turn update must not add a second one or send a packet.
    turn->released = true;
    match.Turns().Update();
    EXPECT_FALSE(session.IsEndPending());
    EXPECT_EQ(match.Posted(1), (Types{kAiTurnEvent, kEndTurnRequestEvent}));
    EXPECT_EQ(match.online.packets, 0);
}

TEST(MatchSessionTurns, EndCurrentTurnSendsOnlyLocalRequests)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerRemoteHuman}, kGameModeOnline);
    // The flag tells whether the request is the local player's own. Both calls post the event, but
    // only the one with true sends a packet, so two events stand against one packet.
    EndCurrentTurn(match.controller, false);
    EXPECT_EQ(match.online.packets, 0);
    EndCurrentTurn(match.controller, true);
    EXPECT_EQ(match.online.packets, 1);
    EXPECT_EQ(match.Posted(0), (Types{kEndTurnRequestEvent, kEndTurnRequestEvent}));
}
} // namespace

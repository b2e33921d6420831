// Whole matches run headless through the controller's frames: the real frame loop, session, timer,
// event queue, turn actions, shells and the computer's own planned turns. Only the human's choices
// and one shot at each computer turn's start are scripted. A plan on its thread is waited for before
// the next frame, so the frames a match takes do not depend on how fast that thread runs.

#include "ControllerTestSupport.h"
#include "Core/ByteBuffer.h"
#include "ai/AiThreadJob.h"
#include "ai/AiTurnAction.h"
#include "events/ActionCommands.h"
#include "events/ActionScheduler.h"
#include "events/EventPacket.h"
#include "events/EventTypes.h"
#include "events/TurnEvents.h"
#include "model/CannonProperties.h"
#include "model/StepTable.h"
#include "progress/GameEventListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
struct TurnRecord
{
    uint32_t player;
    uint32_t round;
    uint32_t incomePaid;
    uint32_t expectedIncome;
    // What the rules decided up to the turn's start: tiles, buildings, shells and credits.
    uint64_t position;
};

uint64_t PositionHash(const MatchSession& session)
{
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    const Board& board = *session.GetBoard();
    for (uint32_t t = 0; t < board.GetNumTiles(); ++t)
    {
        const Tile& tile = *board.GetTile(t);
        mix(static_cast<uint64_t>(tile.GetState()));
        mix(tile.GetNumLayers());
        mix(static_cast<uint64_t>(tile.HasOwner() ? tile.GetOwner() + 1 : 0));
        mix(tile.GetNumTotalSoldiers());
        mix((tile.HasBarrack() ? 1u : 0u) | (tile.HasCannon() ? 2u : 0u) | (tile.HasHarvester() ? 4u : 0u));
        mix(tile.HasCannon() ? tile.GetNumTotalShells() : 0u);
    }
    for (uint32_t p = 0; p < session.GetNumPlayers(); ++p)
    {
        mix(session.GetPlayer(p)->GetCredits());
        mix(session.GetPlayer(p)->IsEliminated() ? 1u : 0u);
    }
    return hash;
}

// Records each turn start as the session pays it: player, round, income paid and the income the
// standing tiles give.
class TurnRecorder : public GameEventListener
{
public:
    explicit TurnRecorder(MatchSession& session) : m_session(session)
    {
        for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
        {
            m_credits.push_back(session.GetPlayer(i)->GetCredits());
        }
    }
    void OnTurnStarted(int32_t index) override
    {
        const uint32_t player = static_cast<uint32_t>(index);
        if (onTurnStarted)
        {
            onTurnStarted(player);
        }
        // The next player is never one eliminated before.
        EXPECT_FALSE(m_session.GetPlayer(player)->IsEliminated()) << player;
        const uint32_t credits = m_session.GetPlayer(player)->GetCredits();
        const uint32_t expected = static_cast<uint32_t>(
            LookUpStepTable(GetSessionTurnIncome(), m_session.GetBoard()->CountStandingTiles()));
        turns.push_back({player, m_session.GetRoundNumber(), credits - m_credits[player], expected,
                         PositionHash(m_session)});
        m_credits[player] = credits;
    }

    void OnTurnTimeExpired(int32_t index) override { timedOut.push_back(index); }

    std::vector<TurnRecord> turns;
    std::vector<int32_t> timedOut;
    std::function<void(uint32_t)> onTurnStarted;

private:
    MatchSession& m_session;
    std::vector<uint32_t> m_credits;
};

class HeadlessMatch
{
public:
    HeadlessMatch(ControllerRig& rig, GameMode mode, const std::vector<int32_t>& kinds)
        : m_rig(rig)
    {
        ScriptedController& controller = rig.Start(mode, kinds);
        controller.frameSeconds = 0.5f;
        controller.onActionFinished = [this](const GameEvent& event) { OnActionFinished(event); };
        m_recorder = new TurnRecorder(rig.Session());
        m_recorder->onTurnStarted = [this](uint32_t player) { OnTurnStarted(player); };
        controller.GetListenerGroup()->Add(SharedPtr<GameEventListener>(m_recorder));
    }

    HeadlessMatch(const HeadlessMatch&) = delete;
    HeadlessMatch& operator=(const HeadlessMatch&) = delete;

    MatchSession& Session() { return m_rig.Session(); }
    ScriptedController& Controller() { return *m_rig.controller; }

    // The turn actions play the turn changes, shells and eliminations; the computer plans its own
    // turn and ends it.
    void OnActionFinished(const GameEvent& event)
    {
        if (event.GetEventType() == kFireShellCommand)
        {
            ++shellsFired;
        }
    }

    // A scripted shell at a computer turn's start keeps the match short. Posted before the turn's
    // plan, it plays out first and the computer plans on the board it leaves.
    void OnTurnStarted(uint32_t player)
    {
        if (Session().GetPlayer(player)->IsComputer())
        {
            Attack(player, false);
        }
    }

    // Every start tile carries a loaded cannon that reaches the whole board, so that each player
    // still in play can shoot.
    void ArmStartTiles()
    {
        const Board& board = *Session().GetBoard();
        for (uint32_t t = 0; t < board.GetNumTiles(); ++t)
        {
            Tile& tile = *board.GetTile(t);
            if (tile.HasOwner())
            {
                tile.AddCannon();
                tile.SetCannonActive(true);
                tile.SetNumTotalShells(static_cast<uint32_t>(GetCannonMaximumShells()));
                tile.SetNumActiveShells(tile.GetNumTotalShells());
            }
        }
    }

    // A scripted shot: the attacker fires a real shell command at a standing tile of the next player
    // still in play; the shell's action sinks it and checks the eliminations.
    bool Attack(uint32_t attacker, bool local)
    {
        MatchSession& session = Session();
        if (IsPlayerDefeated(session, static_cast<int32_t>(attacker)))
        {
            return false;
        }
        const Board& board = *session.GetBoard();
        for (uint32_t step = 1; step < session.GetNumPlayers(); ++step)
        {
            const uint32_t victim = (attacker + step) % session.GetNumPlayers();
            if (IsPlayerDefeated(session, static_cast<int32_t>(victim)))
            {
                continue;
            }
            for (uint32_t s = 0; s < board.GetNumTiles(); ++s)
            {
                const Tile& source = *board.GetTile(s);
                if (source.GetState() != kTileStanding || !source.HasOwner() ||
                    source.GetOwner() != static_cast<int32_t>(attacker) ||
                    !CanPerformAction(session, source, kActionShoot))
                {
                    continue;
                }
                for (uint32_t t = 0; t < board.GetNumTiles(); ++t)
                {
                    const Tile& target = *board.GetTile(t);
                    if (target.GetState() == kTileStanding && target.HasOwner() &&
                        target.GetOwner() == static_cast<int32_t>(victim))
                    {
                        Controller().GetEventQueue()->PostEvent(
                            attacker,
                            SharedPtr<GameEvent>(new FireShellCommand(static_cast<int32_t>(attacker),
                                                                      static_cast<int32_t>(s),
                                                                      static_cast<int32_t>(t))),
                            local);
                        return true;
                    }
                }
            }
            return false;
        }
        return false;
    }

    // One frame, once no plan is pending: a plan is waited for in real time, so that the frames a
    // match takes do not depend on how fast its thread runs. With planDelay set, that many frames
    // pass first with the plan held back, as on a slow machine.
    void Frame()
    {
        if (planDelay && m_rig.PlanningTurn() != nullptr)
        {
            const uint32_t delay = planDelay();
            SetAiPlansHeldForTesting(true);
            for (uint32_t frame = 0; frame < delay; ++frame)
            {
                Controller().Update();
            }
            SetAiPlansHeldForTesting(false);
        }
        m_rig.Frame();
    }

    uint32_t CountEliminated()
    {
        uint32_t count = 0;
        for (uint32_t i = 0; i < Session().GetNumPlayers(); ++i)
        {
            count += Session().GetPlayer(i)->IsEliminated() ? 1u : 0u;
        }
        return count;
    }

    // Frames until the match is over; the local human attacks on its turns except its first, which
    // it lets time out.
    uint32_t RunToTheEnd(uint32_t maxFrames)
    {
        MatchSession& session = Session();
        uint32_t frame = 0;
        for (; frame < maxFrames && !IsMatchOver(session); ++frame)
        {
            Frame();
            const uint32_t current = session.GetCurrentPlayer();
            if (session.GetPlayer(current)->IsLocalHuman() && !session.IsEndPending() &&
                !session.IsTurnTimerStopped() && session.GetTurnNumber() > 1 &&
                Controller().GetEventQueue()->IsCurrentPlayerIdle())
            {
                // One shot a turn; the turn ends once it has played out.
                if (m_shotTurn == session.GetTurnNumber() || !Attack(current, true))
                {
                    EndCurrentTurn(Controller(), true);
                }
                m_shotTurn = session.GetTurnNumber();
            }
        }
        // Frames after the end play out what is left (the last elimination and the victory) and start
        // no further turn.
        for (int extra = 0; extra < 40 || (CountEliminated() + 1 < Session().GetNumPlayers() && extra < 2000);
             ++extra)
        {
            Frame();
        }
        return frame;
    }

    std::vector<TurnRecord>& Turns() { return m_recorder->turns; }
    const std::vector<int32_t>& TimedOut() const { return m_recorder->timedOut; }
    uint32_t shellsFired = 0;
    std::function<uint32_t()> planDelay;

private:
    ControllerRig& m_rig;
    TurnRecorder* m_recorder = nullptr;
    uint32_t m_shotTurn = 0;
};

// A local human and one to three computers of each level, every start tile armed.
class WholeMatch : public testing::TestWithParam<uint32_t>
{
protected:
    // A new match; the one before goes first.
    HeadlessMatch& Start()
    {
        match.reset();
        rig.reset();
        rig = std::make_unique<ControllerRig>(GetParam(), 3, 1, true);
        // The human's credits then change only by the income, which the turn records compare.
        rig->config.session.m_enableCreditsEliminationBonus = false;
        rig->config.cannon.m_minimumRange = 1;
        rig->config.cannon.m_maximumRange = 6;
        std::vector<int32_t> kinds = {kSlotLocalHuman, kSlotComputerSkilled, kSlotComputerBeginner,
                                      kSlotComputerExpert};
        kinds.resize(GetParam());
        match = std::make_unique<HeadlessMatch>(*rig, kGameModeLocal, kinds);
        match->ArmStartTiles();
        return *match;
    }
    void TearDown() override
    {
        match.reset();
        rig.reset();
    }

    std::unique_ptr<ControllerRig> rig;
    std::unique_ptr<HeadlessMatch> match;
};

TEST_P(WholeMatch, RunsToAWinner)
{
    const uint32_t players = GetParam();
    HeadlessMatch& match = Start();
    MatchSession& session = match.Session();

    const uint32_t frames = match.RunToTheEnd(20000);
    ASSERT_TRUE(IsMatchOver(session)) << frames;

    std::vector<uint32_t> inPlay;
    for (uint32_t i = 0; i < players; ++i)
    {
        if (!IsPlayerDefeated(session, static_cast<int32_t>(i)))
        {
            inPlay.push_back(i);
        }
    }
    ASSERT_EQ(inPlay.size(), 1u);
    const uint32_t winner = inPlay[0];
    EXPECT_EQ(GetLastPlayerLeft(session), static_cast<int32_t>(winner));
    EXPECT_EQ(match.CountEliminated(), players - 1);
    // Every loser lost its tile to two real shells.
    EXPECT_GE(match.shellsFired, 2 * (players - 1));
    for (uint32_t t = 0; t < session.GetBoard()->GetNumTiles(); ++t)
    {
        const Tile& tile = *session.GetBoard()->GetTile(t);
        if (tile.GetState() == kTileStanding && tile.HasOwner())
        {
            EXPECT_EQ(tile.GetOwner(), static_cast<int32_t>(winner)) << t;
        }
    }
    std::vector<bool> placed(players, false);
    for (uint32_t i = 0; i < players; ++i)
    {
        if (i != winner)
        {
            const int32_t placing = session.GetPlayer(i)->GetPlacing();
            ASSERT_TRUE(placing >= 1 && placing < static_cast<int32_t>(players)) << i;
            EXPECT_FALSE(placed[static_cast<size_t>(placing)]);
            placed[static_cast<size_t>(placing)] = true;
        }
    }

    // Every turn start of the human, who buys nothing, paid the income of the standing tiles (the
    // computer spends), and turns followed the order.
    ASSERT_GE(match.Turns().size(), players);
    for (size_t t = 0; t < match.Turns().size(); ++t)
    {
        if (match.Turns()[t].player == 0)
        {
            EXPECT_EQ(match.Turns()[t].incomePaid, match.Turns()[t].expectedIncome) << t;
        }
    }
    EXPECT_EQ(match.Turns()[0].player, 0u);
    EXPECT_EQ(match.Turns()[0].round, 0u);
    for (size_t t = 1; t < match.Turns().size(); ++t)
    {
        const TurnRecord& previous = match.Turns()[t - 1];
        const TurnRecord& record = match.Turns()[t];
        EXPECT_EQ(record.round, previous.round + (record.player <= previous.player ? 1u : 0u)) << t;
    }
    // The computer's own shots may end the match within the first round.
    EXPECT_EQ(session.GetRoundNumber(), match.Turns().back().round);
    EXPECT_EQ(session.GetTurnNumber(), match.Turns().size());
    // The human's first turn ran out (60 s at half a second a frame); every other turn was ended by
    // its player.
    EXPECT_GE(frames, 120u);
    EXPECT_EQ(match.TimedOut(), std::vector<int32_t>{0});

    // Once over, the cycle stops: a further end request changes nothing.
    const uint32_t current = session.GetCurrentPlayer();
    const size_t turns = match.Turns().size();
    EndCurrentTurn(match.Controller(), false);
    for (int frame = 0; frame < 10; ++frame)
    {
        match.Controller().Update();
    }
    EXPECT_EQ(session.GetCurrentPlayer(), current);
    EXPECT_EQ(match.Turns().size(), turns);

    // The victory leaves the board to the post-game screen, whose route asks the Game for it.
    EXPECT_EQ(match.Controller().GetState(), kMatchStateFinished);
    match.Controller().ExitToPostGame();
    EXPECT_EQ(rig->game.GetState(), kGameStateLeaveToPostGame);
}

// A plan may come at once or many frames late, even after its turn's 60 s (120 frames) have run
// out: the match plays the same, turn for turn.
TEST_P(WholeMatch, PlaysTheSameHoweverLateThePlansCome)
{
    HeadlessMatch& prompt = Start();
    prompt.RunToTheEnd(20000);
    ASSERT_TRUE(IsMatchOver(prompt.Session()));
    const std::vector<TurnRecord> expected = prompt.Turns();

    HeadlessMatch& late = Start();
    const uint32_t delays[] = {300, 1, 7, 0, 150, 45};
    uint32_t plans = 0;
    late.planDelay = [&delays, &plans]() { return delays[plans++ % std::size(delays)]; };
    late.RunToTheEnd(20000);
    ASSERT_TRUE(IsMatchOver(late.Session()));
    EXPECT_GE(plans, 1u);
    ASSERT_EQ(late.Turns().size(), expected.size());
    for (size_t t = 0; t < expected.size(); ++t)
    {
        EXPECT_EQ(late.Turns()[t].player, expected[t].player) << t;
        EXPECT_EQ(late.Turns()[t].round, expected[t].round) << t;
        EXPECT_EQ(late.Turns()[t].position, expected[t].position) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Players, WholeMatch, testing::Values(2u, 3u, 4u));

// Counts the turn hooks the session fires.
class TurnHooks : public GameEventListener
{
public:
    void OnFirstTurnStarted(int32_t player) override { firstRound.push_back(player); }
    void OnTurnStarted(int32_t player) override { started.push_back(player); }
    void OnTurnTimeExpired(int32_t player) override { timedOut.push_back(player); }

    std::vector<int32_t> firstRound;
    std::vector<int32_t> started;
    std::vector<int32_t> timedOut;
};

TEST(HeadlessMatch, OnlineTheLocalTurnTimesOutAndTheRemoteOneWaitsForItsPeer)
{
    ControllerRig rig(2);
    HeadlessMatch match(rig, kGameModeOnline, {kSlotLocalHuman, kSlotPublicOnline});
    MatchSession& session = match.Session();
    ScriptedController& controller = match.Controller();
    auto* hooks = new TurnHooks();
    controller.GetListenerGroup()->Add(SharedPtr<GameEventListener>(hooks));

    // 60 s of the local turn, then the time-out's request goes to the peer.
    for (int frame = 0; frame < 125; ++frame)
    {
        controller.Update();
    }
    EXPECT_EQ(session.GetCurrentPlayer(), 1u);
    EXPECT_EQ(rig.online.packets, 1);

    // The remote turn runs down to 0 and stays there.
    for (int frame = 0; frame < 400; ++frame)
    {
        controller.Update();
    }
    EXPECT_EQ(session.GetTurnTimeLeft(), 0.0f);
    EXPECT_EQ(session.GetCurrentPlayer(), 1u);
    EXPECT_EQ(rig.online.packets, 1);

    // The peer's own request ends it.
    ByteBuffer packet;
    EndTurnRequestEvent request;
    WriteEventPacket(1, request, packet);
    ByteReader reader(packet.GetData(), packet.GetSize());
    rig.online.GetEventHub().Event<OnlineEvent::SequencedMessageReceived>().Emit(101, 0, reader);
    // The request's camera move, then the turn start once its automatic harvest is over.
    for (int frame = 0; frame < 4; ++frame)
    {
        controller.Update();
    }
    EXPECT_EQ(session.GetCurrentPlayer(), 0u);
    EXPECT_EQ(session.GetRoundNumber(), 1u);
    EXPECT_EQ(session.GetTurnTimeLeft(), 60.0f);
    EXPECT_EQ(hooks->firstRound, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(hooks->started, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(hooks->timedOut, (std::vector<int32_t>{0}));
}
} // namespace

namespace
{
// Leaving a match while a shell flies and a pause screen is open: the controller takes everything
// down with the actions still running.
TEST(HeadlessMatch, AMatchLeftWhileAShellFliesIsTakenDownWhole)
{
    for (int frames : {1, 3, 6, 12})
    {
        ControllerRig rig(2, 3, 1, true);
        rig.config.cannon.m_minimumRange = 1;
        rig.config.cannon.m_maximumRange = 6;
        HeadlessMatch match(rig, kGameModeLocal, {kSlotLocalHuman, kSlotComputerSkilled});
        match.ArmStartTiles();
        for (int frame = 0; frame < 3; ++frame)
        {
            match.Controller().Update();
        }
        ASSERT_TRUE(match.Attack(0, true));
        EndCurrentTurn(match.Controller(), true);
        for (int frame = 0; frame < frames; ++frame)
        {
            match.Controller().Update();
        }
        EXPECT_FALSE(match.Controller().GetEventQueue()->IsCurrentPlayerIdle()) << frames;
        match.Controller().OpenPauseScreen();
        match.Controller().Exit(kExitToMainMenu);
        EXPECT_EQ(rig.game.GetState(), kGameStateLeaveToMainMenu);
        rig.controller.reset();
        EXPECT_EQ(rig.online.GetEventHub().GetNumListeners(), 0u);
    }
}
} // namespace

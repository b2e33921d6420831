// Whole matches run headless through the controller's frames: the real frame loop, session, timer,
// event queue and turn actions. Only the computer's turn is scripted (its planner runs elsewhere).

#include "ControllerTestSupport.h"
#include "Core/ByteBuffer.h"
#include "events/EventPacket.h"
#include "events/EventTypes.h"
#include "events/TurnEvents.h"
#include "model/Eliminations.h"
#include "model/StepTable.h"
#include "progress/GameEventListener.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct TurnRecord
{
    uint32_t player;
    uint32_t round;
    uint32_t incomePaid;
    uint32_t expectedIncome;
};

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
        // The next player is never one eliminated before.
        EXPECT_FALSE(m_session.GetPlayer(player)->IsEliminated()) << player;
        const uint32_t credits = m_session.GetPlayer(player)->GetCredits();
        const uint32_t expected = static_cast<uint32_t>(
            LookUpStepTable(GetSessionTurnIncome(), m_session.GetBoard()->CountStandingTiles()));
        turns.push_back({player, m_session.GetRoundNumber(), credits - m_credits[player], expected});
        m_credits[player] = credits;
    }

    std::vector<TurnRecord> turns;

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
        controller.GetListenerGroup()->Add(SharedPtr<GameEventListener>(m_recorder));
    }

    HeadlessMatch(const HeadlessMatch&) = delete;
    HeadlessMatch& operator=(const HeadlessMatch&) = delete;

    MatchSession& Session() { return m_rig.Session(); }
    ScriptedController& Controller() { return *m_rig.controller; }

    // The turn actions play the turn changes and eliminations; the computer's turn is scripted here.
    void OnActionFinished(const GameEvent& event)
    {
        if (event.GetEventType() == kAiTurnEvent)
        {
            Attack(Session().GetCurrentPlayer());
            EndCurrentTurn(Controller(), false);
        }
    }

    // A scripted shell: the attacker sinks one manned tile of the next player still in play.
    void Attack(uint32_t attacker)
    {
        MatchSession& session = Session();
        if (IsPlayerDefeated(session, static_cast<int32_t>(attacker)))
        {
            return;
        }
        for (uint32_t step = 1; step < session.GetNumPlayers(); ++step)
        {
            const uint32_t victim = (attacker + step) % session.GetNumPlayers();
            if (IsPlayerDefeated(session, static_cast<int32_t>(victim)))
            {
                continue;
            }
            const Board& board = *session.GetBoard();
            for (uint32_t t = 0; t < board.GetNumTiles(); ++t)
            {
                Tile& tile = *board.GetTile(t);
                if (tile.GetState() == kTileStanding && tile.HasOwner() &&
                    tile.GetOwner() == static_cast<int32_t>(victim) && tile.GetNumTotalSoldiers() > 0)
                {
                    tile.Collapse();
                    break;
                }
            }
            // The shell's own elimination check.
            CheckEliminations(Controller(), nullptr);
            return;
        }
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
            Controller().Update();
            const uint32_t current = session.GetCurrentPlayer();
            if (session.GetPlayer(current)->IsLocalHuman() && !session.IsEndPending() &&
                !session.IsTurnTimerStopped() && session.GetTurnNumber() > 1 &&
                Controller().GetEventQueue()->IsCurrentPlayerIdle())
            {
                Attack(current);
                EndCurrentTurn(Controller(), true);
            }
        }
        // Frames after the end play out what is left (the last elimination and the victory) and start
        // no further turn.
        for (int extra = 0; extra < 40; ++extra)
        {
            Controller().Update();
        }
        return frame;
    }

    std::vector<TurnRecord>& Turns() { return m_recorder->turns; }

private:
    ControllerRig& m_rig;
    TurnRecorder* m_recorder = nullptr;
};

class WholeMatch : public testing::TestWithParam<uint32_t>
{
};

TEST_P(WholeMatch, RunsToAWinner)
{
    const uint32_t players = GetParam();
    ControllerRig rig(players, 3, 2);
    // Credits then change only by the income, which the turn records compare.
    rig.config.session.m_enableCreditsEliminationBonus = false;
    std::vector<int32_t> kinds = {kSlotLocalHuman, kSlotComputerSkilled, kSlotComputerBeginner,
                                  kSlotComputerExpert};
    kinds.resize(players);
    HeadlessMatch match(rig, kGameModeLocal, kinds);
    MatchSession& session = match.Session();

    const uint32_t frames = match.RunToTheEnd(2000);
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

    // Every turn start paid the income of the standing tiles, and turns followed the order.
    ASSERT_GE(match.Turns().size(), players);
    for (size_t t = 0; t < match.Turns().size(); ++t)
    {
        EXPECT_EQ(match.Turns()[t].incomePaid, match.Turns()[t].expectedIncome) << t;
    }
    EXPECT_EQ(match.Turns()[0].player, 0u);
    EXPECT_EQ(match.Turns()[0].round, 0u);
    for (size_t t = 1; t < match.Turns().size(); ++t)
    {
        const TurnRecord& previous = match.Turns()[t - 1];
        const TurnRecord& record = match.Turns()[t];
        EXPECT_EQ(record.round, previous.round + (record.player <= previous.player ? 1u : 0u)) << t;
    }
    EXPECT_EQ(session.GetRoundNumber(), match.Turns().back().round);
    EXPECT_EQ(session.GetTurnNumber(), match.Turns().size());
    // The human's first turn ran out: 60 s at half a second a frame.
    EXPECT_GE(frames, 120u);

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
}

INSTANTIATE_TEST_SUITE_P(Players, WholeMatch, testing::Values(2u, 3u, 4u));

// Counts the turn hooks the session fires.
class TurnHooks : public GameEventListener
{
public:
    void OnFirstRoundTurnStarted(int32_t player) override { firstRound.push_back(player); }
    void OnTurnStarted(int32_t player) override { started.push_back(player); }
    void OnTurnTimedOut(int32_t player) override { timedOut.push_back(player); }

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
    rig.online.GetEventHub().PostGameMessage(0, reader, 101);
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

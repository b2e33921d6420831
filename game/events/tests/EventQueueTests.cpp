/*
 * Drives event queues through a match controller and checks which commands go out to peers, which
 * incoming packets get scheduled, and what is played. A posted command leaves through the
 * controller into a recording link, and recorded or hand-made packets enter a machine through its
 * own controller. Playing a command adds it to that controller's log, which the tests read
 * afterwards. The peers have to be set on a controller before a test posts, or nothing is
 * recorded.
 */
#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/HashedName.h"
#include "Core/PropertyDescriptor.h"
#include "Core/TypeDescriptor.h"
#include "EventsTestSupport.h"
#include "events/ActionCommands.h"
#include "events/ActionScheduler.h"
#include "events/AmountCommands.h"
#include "events/BuildCommands.h"
#include "events/DebugEvents.h"
#include "events/EventPacket.h"
#include "events/EventQueue.h"
#include "events/EventTypes.h"
#include "events/GameCommandFactory.h"
#include "events/MatchContext.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"
#include "model/Player.h"
#include "model/tests/GamePropertiesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Keeps what the queue sends instead of putting it on the network.
class RecordingPeerLink : public PeerLink
{
public:
    void SendToPeers(const void* bytes, size_t size) override
    {
        // Copies the bytes, because the pointer belongs to the sender and a test reads the packet
        // after this call has returned.
        const auto* b = static_cast<const uint8_t*>(bytes);
        sent.push_back(Bytes(b, b + size));
    }
    std::deque<Bytes> sent;
};

// One machine of an online match: players 0 and 1, one of them local, the other played by a peer.
class Machine
{
public:
    Machine(uint32_t localSlot, uint64_t ownId, uint64_t peerId)
        : match(2, 3, 3, kGameModeOnline), ownId(ownId)
    {
        // The constructor of EventsTestMatch has already added both slots as local humans. Each is
        // added again here with the kind it has on this machine: for localSlot 1, slot 0 becomes
        // the remote player and carries peerId.
        for (uint32_t slot = 0; slot < 2; ++slot)
        {
            Player* player = match.Session().AddPlayer(
                slot, WideString(), kFactionEmpire,
                slot == localSlot ? kPlayerLocalHuman : kPlayerRemoteHuman, slot == localSlot, false, 0);
            player->SetNetworkId(slot == localSlot ? ownId : peerId);
        }
        // Without this pointer the controller hands packets to its base class and the record stays
        // empty.
        match.controller.peers = &peers;
        match.controller.CreateEventQueue();
        match.controller.SetState(kMatchStatePlaying);
    }
    // What the match's own update does each frame before input.
    void Frame()
    {
        match.controller.ReleaseHeldCommands();
        Queue().Update();
    }
    EventQueue& Queue() { return *match.controller.GetEventQueue(); }
    void Receive(const Bytes& bytes, uint64_t sender)
    {
        ByteReader reader(bytes.data(), bytes.size());
        match.controller.OnSequencedMessage(0, reader, sender);
    }

    // Made before the match, whose controller sends to them until it is gone.
    RecordingPeerLink peers;
    EventsTestMatch match;
    uint64_t ownId;
};

class EventQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterCommandTypes();
        // These tests are about the queue: purchases apply in their first update, whatever the frame time.
        properties.barrack.m_timeForBuild = 0.0f;
        properties.cannon.m_timeForBuild = 0.0f;
        properties.cannon.m_timeForBuildShell = 0.0f;
        properties.harvester.m_timeForBuild = 0.0f;
        properties.soldier.m_timeForBuild = 0.0f;
        properties.taxi.m_timeForBuild = 0.0f;
    }

    ScopedGameProperties properties;
};

TEST_F(EventQueueTest, LocalCommandsAreSentOnceBeforeTheyPlay)
{
    Machine a(0, 101, 202);
    // No frame runs before the size is checked, so the packet must go out during the post itself
    // and not when the command plays.
    a.Queue().PostEvent(0, SharedPtr<GameEvent>(new BuildBarrackCommand(0, 4)), true);
    ASSERT_EQ(a.peers.sent.size(), 1u);
    EXPECT_EQ(a.peers.sent[0].size(), 52u);
    EXPECT_EQ(a.peers.sent[0][0], 6);
    EXPECT_EQ(a.peers.sent[0][4], 0);

    // Flag clear, a local event, a debug event: nothing goes out.
    a.Queue().PostEvent(0, SharedPtr<GameEvent>(new BuildBarrackCommand(0, 4)), false);
    a.Queue().PostEvent(0, SharedPtr<GameEvent>(new EndTurnEvent), true);
    a.Queue().PostEvent(0, SharedPtr<GameEvent>(new DebugRaiseTileEvent(4)), true);
    a.Queue().PostEvent(0, SharedPtr<GameEvent>(new NextPlayerEvent), true);
    // Still one packet after five posts: the four that follow the first add nothing, although
    // three of them set the flag.
    EXPECT_EQ(a.peers.sent.size(), 1u);
}

TEST_F(EventQueueTest, NothingIsSentOutsideAnOnlineMatch)
{
    RecordingPeerLink peers;
    EventsTestMatch local(2, 3, 3, kGameModeLocal);
    // The link is connected even here, so an empty record is due to the game mode and not to a
    // missing receiver.
    local.controller.peers = &peers;
    local.controller.CreateEventQueue();
    EXPECT_TRUE(local.controller.GetEventQueue()->IsCurrentPlayerIdle());
    local.controller.GetEventQueue()->PostEvent(0, SharedPtr<GameEvent>(new BuildTaxiCommand(0)), true);
    EXPECT_TRUE(peers.sent.empty());
    // The match has slots 0 and 1 only, so a post to slot 5 is turned down with a result of 0.
    EXPECT_EQ(
        local.controller.GetEventQueue()->PostEvent(5, SharedPtr<GameEvent>(new BuildTaxiCommand(0)), true),
        0u);
}

TEST_F(EventQueueTest, ReceivedCommandPlaysInThePacketsSlotAndIsNotSentAgain)
{
    Machine b(1, 202, 101);
    ByteBuffer packet;
    WriteEventPacket(0, BuildCannonCommand(0, 5), packet);
    b.Receive(Bytes(packet.GetData(), packet.GetData() + packet.GetSize()), 101);
    // The packet names slot 0, so the command belongs in that scheduler even though this machine's
    // local player sits in slot 1.
    EXPECT_NE(b.Queue().GetScheduler(0)->GetFirstEntry(), nullptr);
    EXPECT_EQ(b.Queue().GetScheduler(1)->GetFirstEntry(), nullptr);
    EXPECT_TRUE(b.peers.sent.empty());
    // One update is enough for the cannon to be reported, since SetUp sets the build times to
    // zero.
    b.Queue().Update();
    EXPECT_EQ(b.match.controller.reported, (std::vector<uint32_t>{kBuildCannonCommand}));
}

TEST_F(EventQueueTest, MalformedPacketsNeverReachAScheduler)
{
    Machine b(1, 202, 101);
    auto encode = [](uint32_t slot, const GameEvent& event)
    {
        ByteBuffer buffer;
        WriteEventPacket(slot, event, buffer);
        return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    };
    Bytes shortPacket = encode(0, BuildBarrackCommand(0, 4));
    // A whole packet of this command has 52 bytes, so the cut falls inside it.
    shortPacket.resize(20);
    Bytes unknown = encode(0, BuildBarrackCommand(0, 4));
    unknown[0] = 36;
    struct Case
    {
        const char* what;
        Bytes bytes;
        uint64_t sender;
    };
    // Sender 101 plays slot 0 on this machine, and the 3 x 3 board has tiles 0 to 8. That makes
    // slot 2 the first one out of range, slot 1 the receiver's own, and tile 9 the first one off
    // the board.
    const Case cases[] = {
        {"short", shortPacket, 101},
        {"unknown id", unknown, 101},
        {"bad slot", encode(2, BuildBarrackCommand(2, 4)), 101},
        {"foreign slot", encode(1, BuildBarrackCommand(1, 4)), 101},
        {"wrong sender", encode(0, BuildBarrackCommand(0, 4)), 303},
        {"tile off the board", encode(0, BuildBarrackCommand(0, 9)), 101},
        {"absurd count", encode(0, BuildSoldiersCommand(0, 4, 5000)), 101},
        {"debug event", encode(0, DebugRaiseTileEvent(4)), 101},
    };
    // One machine takes all the cases and is never updated, so a command that slipped through
    // would stay in its scheduler and be seen.
    for (const Case& c : cases)
    {
        b.Receive(c.bytes, c.sender);
        EXPECT_EQ(b.Queue().GetScheduler(0)->GetFirstEntry(), nullptr) << c.what;
        EXPECT_EQ(b.Queue().GetScheduler(1)->GetFirstEntry(), nullptr) << c.what;
    }
}

// The commands one machine played for one player, in play order.
std::vector<Bytes> PlayedFor(const Machine& m, int32_t playerId)
{
    std::vector<Bytes> out;
    // The id was stored when the command was played; -1 collects the commands that have no player
    // property.
    for (const auto& [id, bytes] : m.match.controller.played)
        if (id == playerId)
            out.push_back(bytes);
    return out;
}

TEST_F(EventQueueTest, TwoQueuesJoinedByAChannelPlayIdenticalLogs)
{
    Machine a(0, 101, 202);
    Machine b(1, 202, 101);
    auto e = [](GameEvent* event) { return SharedPtr<GameEvent>(event); };
    const std::vector<SharedPtr<GameEvent>> scriptA = {
        e(new FocusTileCommand(0, 4, 0)),
        e(new BuildBarrackCommand(0, 4)),
        e(new SetSoldiersToBuildCommand(0, 3, false, true)),
        e(new BuildSoldiersCommand(0, 4, 3)),
        e(new SelectUnitsCommand(0, 4)),
        e(new SelectMoveTargetCommand(0, true, 5)),
        e(new SetUnitsToMoveCommand(0, 2, true, true)),
        e(new MoveUnitsCommand(0, false)),
        e(new ResetSelectionCommand),
    };
    const std::vector<SharedPtr<GameEvent>> scriptB = {
        e(new FocusTileCommand(1, 7, 0)),
        e(new BuildCannonCommand(1, 7)),
        e(new SetShellsToBuildCommand(1, 2, true, false)),
        e(new BuildShellsCommand(7, 2)),
        e(new SelectCannonCommand(1, 7)),
        e(new SelectCannonTargetCommand(1, true, 1)),
        e(new FireShellCommand(1, 7, 1)),
        e(new ManualHarvestCommand(8)),
        e(new EndTurnRequestEvent),
    };

    // Each machine posts its own player's commands in that player's turn, at its own pace; packets
    // cross between frames and the turn passes once both have played the first player's commands.
    size_t nextA = 0, nextB = 0;
    // The frame count is a fixed bound with no early exit. A script that stalls shows up in the
    // checks below instead of hanging the test.
    for (int frame = 0; frame < 150; ++frame)
    {
        // Read once per frame, before anything is posted, so the whole frame works with one turn
        // even if the turn passes at its end. Asking one machine is enough because both sessions
        // are switched together.
        const bool firstTurn = a.match.Session().GetCurrentPlayer() == 0;
        if (firstTurn && frame % 2 == 0 && nextA < scriptA.size())
            a.Queue().PostEvent(0, scriptA[nextA++], true);
        if (!firstTurn && frame % 3 == 0 && nextB < scriptB.size())
            b.Queue().PostEvent(1, scriptB[nextB++], true);
        // Delivery comes before both frames, so a packet can reach the other machine in the frame
        // it was posted. Taking from the front keeps the order of sending.
        while (!a.peers.sent.empty())
        {
            b.Receive(a.peers.sent.front(), 101);
            a.peers.sent.pop_front();
        }
        while (!b.peers.sent.empty())
        {
            a.Receive(b.peers.sent.front(), 202);
            b.peers.sent.pop_front();
        }
        a.Frame();
        b.Frame();
        // An idle queue on the receiver does not prove it is done, because its controller may
        // still hold commands it has received. The held count is therefore checked as well.
        if (firstTurn && nextA == scriptA.size() && a.Queue().IsCurrentPlayerIdle() &&
            b.match.controller.GetHeldCommandCount() == 0 && b.Queue().IsCurrentPlayerIdle())
        {
            // Both sessions change in the same frame; otherwise the machines would disagree on
            // whose turn it is.
            a.match.Session().SetCurrentPlayer(1);
            b.match.Session().SetCurrentPlayer(1);
        }
    }
    // Equal logs could also come from both machines refusing the same commands, so the refusals
    // are ruled out first.
    EXPECT_EQ(a.match.controller.GetRefusedCommandCount(), 0u);
    EXPECT_EQ(b.match.controller.GetRefusedCommandCount(), 0u);
    EXPECT_EQ(nextB, scriptB.size());
    EXPECT_EQ(a.match.controller.GetHeldCommandCount(), 0u);

    // The move reports itself; the amount's child target selection is played (and reported) as well.
    // The end-turn request, now in its player's own turn, waits on turn machinery this rig has not.
    ASSERT_EQ(a.match.controller.played.size(), scriptA.size() + scriptB.size() - 1 + 1 - 1);
    EXPECT_EQ(a.match.controller.played.size(), b.match.controller.played.size());
    for (int32_t player = 0; player < 2; ++player)
    {
        // With 9 commands in each script the log has 9 + 9 - 1 + 1 - 1 = 17 entries: 8 for player
        // 0, 6 for player 1 and 3 without a player.
        EXPECT_EQ(PlayedFor(a, player).size(), player == 0 ? 8u : 6u);
        EXPECT_EQ(PlayedFor(a, player), PlayedFor(b, player)) << player;
    }
    // Commands without a player property come from both slots, whose interleaving differs by machine.
    std::vector<Bytes> restA = PlayedFor(a, -1), restB = PlayedFor(b, -1);
    // Sorting drops the order and keeps the contents, duplicates included, which is all that the
    // two machines must share here.
    std::sort(restA.begin(), restA.end());
    std::sort(restB.begin(), restB.end());
    EXPECT_EQ(restA.size(), 3u);
    EXPECT_EQ(restA, restB);
}
} // namespace

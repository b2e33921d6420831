// The match controller on a host's endpoint, with a member's endpoint in the same process over the
// loopback twin: the member's commands reach the host's match through the room protocol.
#include "ControllerTestSupport.h"
#include "Core/ByteBuffer.h"
#include "Core/PausableTimer.h"
#include "events/BuildCommands.h"
#include "events/EventPacket.h"
#include "net/tests/EndpointTestRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using EndpointTest::Bytes;

size_t PostedCount(MatchController& controller, uint32_t slot)
{
    size_t count = 0;
    for (ActionEntry* entry = controller.GetEventQueue()->GetScheduler(slot)->GetFirstEntry(); entry != nullptr;
         entry = entry->next)
    {
        ++count;
    }
    return count;
}

Bytes CommandPacket(uint32_t slot)
{
    ByteBuffer packet;
    BuildBarrackCommand command(static_cast<int32_t>(slot), 5);
    WriteEventPacket(slot, command, packet);
    return Bytes(packet.GetData(), packet.GetData() + packet.GetSize());
}
} // namespace

// A command from the member who plays its slot is posted; one naming the host's slot is dropped by
// the packet checks even though the protocol delivered it. A host change moves the host flags.
TEST(MatchOverEndpoints, AMembersCommandReachesTheHostsMatchOnlyForItsOwnSlot)
{
    ControllerRig rig(2);
    ScriptedController& controller = rig.Start(kGameModeOnline, {kSlotLocalHuman, kSlotPublicOnline});
    EndpointTest::EndpointRoom room(2, &rig.online.GetEventHub());
    rig.Session().GetPlayer(0)->SetNetworkId(room.Id(0));
    rig.Session().GetPlayer(1)->SetNetworkId(room.Id(1));
    room.Fill(1);
    room.StartMatch(1);
    GiveTurnTo(controller, 1);
    const EventDiagnosticSink sink = SetEventDiagnosticSink(nullptr);
    const size_t ownBefore = PostedCount(controller, 1);
    const size_t hostBefore = PostedCount(controller, 0);
    room.SendSequenced(1, 0, CommandPacket(1));
    room.SendSequenced(1, 0, CommandPacket(0));
    ASSERT_TRUE(room.RunUntil([&] { return room.SequencedAt(0).size() == 2; }));
    SetEventDiagnosticSink(sink);
    EXPECT_EQ(PostedCount(controller, 1), ownBefore + 1);
    EXPECT_EQ(PostedCount(controller, 0), hostBefore);

    rig.Session().GetPlayer(0)->SetHost(true);
    rig.online.GetEventHub().Event<OnlineEvent::HostChanged>().Emit(room.Id(1));
    EXPECT_FALSE(rig.Session().GetPlayer(0)->IsHost());
    EXPECT_TRUE(rig.Session().GetPlayer(1)->IsHost());
}

TEST(MatchOverEndpoints, ANetworkFailurePausesTheMatch)
{
    ControllerRig rig(2);
    ScriptedController& controller = rig.Start(kGameModeOnline, {kSlotLocalHuman, kSlotPublicOnline});
    controller.Update();
    rig.online.GetEventHub().Event<OnlineEvent::Error>().Emit(static_cast<int32_t>(OnlineError::NetworkFailure));
    EXPECT_EQ(controller.GetState(), kMatchStateSignedOut);
    EXPECT_TRUE(PausableTimer::IsPaused());
}

namespace
{
std::string g_diagnostics;
void KeepDiagnostic(const char* line)
{
    g_diagnostics += line;
    g_diagnostics += "\n";
}
} // namespace

// A hostile member (user 2) in member 1's turn: a command of its own slot out of its turn, a number
// out of step, a second join. The host's match refuses the command (once logged, counted) or the
// room removes the member as having left; either way the host and member 1 play on: member 1's
// command is posted and nobody honest leaves.
TEST(MatchOverEndpoints, AHostileMemberCannotSpoilTheHostsMatch)
{
    struct Case
    {
        const char* name;
        std::function<void(EndpointTest::EndpointRoom&)> act;
        uint32_t refused;
        bool left;
    };
    const Case cases[] = {
        {"a command out of turn", [](EndpointTest::EndpointRoom& room) { room.SendSequenced(2, 0, CommandPacket(2)); },
         1, false},
        {"a number out of step",
         [](EndpointTest::EndpointRoom& room) {
             room.PeerOf(2, 0)->GetRouter().Send(SequencedGameMessage(2u, room.Id(2), 0u,
                                                                      EndpointTest::VectorOf(CommandPacket(2))));
         },
         0, true},
        {"a repeated join",
         [](EndpointTest::EndpointRoom& room) {
             room.Endpoint(2).Queue(std::make_unique<JoinRequestMessage>(room.Id(2), WideString(),
                                                                         EndpointTest::VectorOf(Bytes{1})));
         },
         0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        [&c] {
            ControllerRig rig(3);
            ScriptedController& controller =
                rig.Start(kGameModeOnline, {kSlotLocalHuman, kSlotPublicOnline, kSlotPublicOnline});
            EndpointTest::EndpointRoom room(3, &rig.online.GetEventHub());
            for (uint32_t i = 0; i < 3; ++i)
            {
                rig.Session().GetPlayer(i)->SetNetworkId(room.Id(static_cast<int>(i)));
            }
            room.Fill(2);
            room.StartMatch(2);
            GiveTurnTo(controller, 1);
            g_diagnostics.clear();
            const EventDiagnosticSink sink = SetEventDiagnosticSink(KeepDiagnostic);
            testing::internal::CaptureStderr();
            const size_t hostileBefore = PostedCount(controller, 2);
            c.act(room);
            room.RunFrames(12);
            const size_t honestBefore = PostedCount(controller, 1);
            room.SendSequenced(1, 0, CommandPacket(1));
            const bool heard = room.RunUntil([&] { return PostedCount(controller, 1) == honestBefore + 1; });
            testing::internal::GetCapturedStderr();
            SetEventDiagnosticSink(sink);
            EXPECT_TRUE(heard);
            EXPECT_EQ(PostedCount(controller, 2), hostileBefore);
            EXPECT_EQ(controller.GetRefusedCommandCount(), c.refused);
            size_t lines = 0;
            for (size_t at = g_diagnostics.find("Command refused"); at != std::string::npos;
                 at = g_diagnostics.find("Command refused", at + 1))
            {
                ++lines;
            }
            EXPECT_EQ(lines, c.refused) << g_diagnostics;
            EXPECT_EQ(rig.Session().GetPlayer(2)->HasLeft(), c.left);
            EXPECT_FALSE(rig.Session().GetPlayer(1)->HasLeft());
            EXPECT_FALSE(room.Endpoint(0).IsLeaveRequested());
            EXPECT_FALSE(room.Endpoint(1).IsLeaveRequested());
            EXPECT_EQ(room.Endpoint(2).IsLeaveRequested(), c.left);
        }();
    }
}

// A command that comes while the match is busy waits; it is decided when the match next waits on a
// person, or refused when the local player sends a command first (it came inside that turn).
TEST(MatchOverEndpoints, AHeldCommandIsDecidedWhereTheStreamPutsIt)
{
    ControllerRig rig(2);
    ScriptedController& controller = rig.Start(kGameModeOnline, {kSlotLocalHuman, kSlotPublicOnline});
    rig.Session().GetPlayer(0)->SetNetworkId(101);
    rig.Session().GetPlayer(1)->SetNetworkId(202);
    const EventDiagnosticSink sink = SetEventDiagnosticSink(nullptr);
    const auto receive = [&](uint32_t slot) {
        const Bytes packet = CommandPacket(slot);
        ByteReader reader(packet.data(), packet.size());
        rig.online.GetEventHub().Event<OnlineEvent::SequencedMessageReceived>().Emit(202, 0, reader);
    };
    // Still in the opening camera: held, then posted once the member's turn waits on it.
    receive(1);
    EXPECT_EQ(controller.GetHeldCommandCount(), 1u);
    EXPECT_EQ(PostedCount(controller, 1), 1u) << "its wait for the turn alone";
    GiveTurnTo(controller, 1);
    controller.ReleaseHeldCommands();
    EXPECT_EQ(controller.GetHeldCommandCount(), 0u);
    EXPECT_EQ(PostedCount(controller, 1), 1u) << "the command in place of the wait";
    // The member's command still plays: the next waits; the local player's own command then comes
    // first, so the held one fell inside the local turn.
    receive(1);
    EXPECT_EQ(controller.GetHeldCommandCount(), 1u);
    BuildBarrackCommand own(0, 5);
    ByteBuffer packet;
    WriteEventPacket(0, own, packet);
    controller.SendToPeers(packet.GetData(), packet.GetSize());
    EXPECT_EQ(controller.GetHeldCommandCount(), 0u);
    EXPECT_EQ(controller.GetRefusedCommandCount(), 1u);
    EXPECT_EQ(PostedCount(controller, 1), 1u);
    SetEventDiagnosticSink(sink);
}

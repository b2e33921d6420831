// The match controller on a host's endpoint, with a member's endpoint in the same process over the
// loopback twin: the member's commands reach the host's match through the room protocol.
#include "ControllerTestSupport.h"
#include "Core/ByteBuffer.h"
#include "Core/PausableTimer.h"
#include "events/BuildCommands.h"
#include "events/EventPacket.h"
#include "net/tests/EndpointTestRig.h"

#include <gtest/gtest.h>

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

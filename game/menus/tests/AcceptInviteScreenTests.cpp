// Joining a room by invitation over the loopback twin: the host is a bare online system placing
// joiners as a room does; the invited game is the menus' own.
#include "TwinRoomTestSupport.h"

#include "lobby/OnlineQueue.h"
#include "lobby/RoomSeats.h"
#include "menus/AcceptInviteScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using namespace RoomScreenTest;

// User 0 hosts a room of two seats (its own and a public one); the game under test is user 1's.
class Invitation : public TwinGame
{
public:
    // The room is fully set up here: the host's MemberJoined listener is connected before the room
    // is created, and the constructor returns only after the RoomCreated wait. A test that wants
    // another room overwrites the lobby to join before calling Open().
    Invitation() : TwinGame(2, 1)
    {
        room.rig.screens.SetScreen(kScreenAcceptInvite, room.factory.CreateScreen(kScreenAcceptInvite));
        setup.SetMap(0);
        setup.SetSlot(0, CreateOccupiedSlot(0, 1, WideString(u"Ada"), 26));
        setup.GetSlot(1).SetKind(kSlotPublicOnline);
        OnlineSystem& host = users.System(0);
        // The listener writes to setup, request and requestRanked through this, so it is bound to
        // this one fixture object and must not be called after it is gone.
        keeper.On(host.GetEventHub().Event<OnlineEvent::MemberJoined>(),
                  [this, &host](uint64_t id, const WideString& name, ByteReader& data, bool& accept) {
                      // The request is read from a copy because AssignSlotToJoiningMember reads
                      // the same data again below and must find it unread.
                      ByteReader copy = data;
                      SharedPtr<GameSetupSlot> slot;
                      bool ranked = true;
                      if (ReadRoomSlotRequest(copy, slot, ranked))
                      {
                          request = slot;
                          requestRanked = ranked;
                      }
                      int32_t seat = -1;
                      AssignSlotToJoiningMember(true, host, id, name, data, accept, setup, seat);
                  });
        Vector<uint8_t> roomData;
        Vector<uint8_t> published;
        Vector<RoomSearchEntry> entries;
        // The same setup is written twice, with 0 for the room's own data and 1 for the published
        // data. The order of the two arguments in CreateRoom matters, since both are plain byte
        // vectors and a swap would compile.
        WriteGameSetup(setup, roomData, 0);
        WriteGameSetup(setup, published, 1);
        host.CreateRoom(roomData, published, entries);
        EXPECT_TRUE(RunUntil([&] { return users.Log(0).Has("RoomCreated " + users.IdText(0)); }));
        UpdateLocalSlotPlayerId(setup, users.Id(0), host);
        room.rig.game.SetLobbyToJoin(users.LobbyOf(0));
    }

    // Switching to the screen is what enters it, so the lobby to join and any queue must be in
    // place before this call. The reference stays usable after the menus move on, because the
    // screen remains in its slot.
    AcceptInviteScreen& Open()
    {
        room.rig.screens.SwitchScreen(kScreenAcceptInvite);
        return *dynamic_cast<AcceptInviteScreen*>(room.rig.screens.GetScreen(kScreenAcceptInvite));
    }
    ScreenId Current() const { return room.rig.screens.GetCurrentScreen(); }

    GameSetup setup;
    RoomTest::ListenerKeeper keeper;
    SharedPtr<GameSetupSlot> request;
    // Starts as true, the opposite of what the join test expects, so that the false it checks can
    // only come from a request that was really read.
    bool requestRanked = true;
};

// The first update must leave the state alone and the second starts the join. Pending requests are
// blocked while the join runs and let through again once the room is open.
TEST(AcceptInvite, JoinsOnTheSecondUpdateAskingForAPublicSeatAndOpensTheRoomAsAMember)
{
    Invitation invitation;
    AcceptInviteScreen& screen = invitation.Open();
    EXPECT_TRUE(invitation.room.Called("goto AcceptInvite"));
    EXPECT_EQ(screen.GetState(), kInviteReadyToJoin);
    EXPECT_EQ(invitation.Dialog(), "u\"Label_JoiningOnlineGame\"");
    invitation.room.Update();
    EXPECT_EQ(screen.GetState(), kInviteReadyToJoin) << "not in the first frame";
    invitation.room.Update();
    EXPECT_EQ(screen.GetState(), kInviteJoining);
    EXPECT_TRUE(invitation.room.rig.game.IsPendingRequestBlocked());

    ASSERT_TRUE(invitation.RunUntil([&] { return invitation.Current() == kScreenGameRoom; }));
    ASSERT_NE(invitation.request.Get(), nullptr);
    EXPECT_EQ(invitation.request->GetKind(), kSlotPublicOnline);
    EXPECT_EQ(invitation.request->GetPlayer()->GetDetails().GetCharacter(), 0);
    EXPECT_FALSE(invitation.requestRanked);
    EXPECT_FALSE(invitation.room.rig.game.IsPendingRequestBlocked());
    GameRoomScreen* room = invitation.room.Current();
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(room->IsHost());
    EXPECT_TRUE(room->IsOnline());
    // The seat is waited for instead of read at once, since it may become known only after the
    // room screen has opened. It is 1 because Ada holds seat 0 and the public seat is the one
    // left.
    EXPECT_TRUE(invitation.RunUntil([&] { return room->GetLocalSeat() == 1; }));
}

// Each answer gets a new fixture and a new queue. The queue is a single global instance built on
// user 1's system, so it is destroyed at the end of each pass, before the fixture that owns that
// system.
TEST(AcceptInvite, WhileQueuedItAsksFirstAndLeftKeepsTheQueue)
{
    for (const char* answer : {"btnLeft", "btnRight"})
    {
        SCOPED_TRACE(answer);
        Invitation invitation;
        RoomTest::MatchStartKeeper keeper;
        OnlineQueue::CreateInstance(invitation.users.System(1), keeper);
        OnlineQueue& queue = *OnlineQueue::Instance();
        queue.SetSearchCriteria(GameRoomFilter());
        queue.Update(0.0f);
        ASSERT_TRUE(queue.IsActive());
        AcceptInviteScreen& screen = invitation.Open();
        EXPECT_EQ(screen.GetState(), kInviteQueueQuestion);
        EXPECT_EQ(invitation.Dialog(), "u\"Label_CancelQueueConfirmationQuestion\"");
        // Two updates are just what starts a join when no question is open, so an unchanged state
        // here shows that the question holds it back.
        invitation.room.Update();
        invitation.room.Update();
        EXPECT_EQ(screen.GetState(), kInviteQueueQuestion) << "no join under the question";
        invitation.room.Release(answer);
        if (std::string(answer) == "btnLeft")
        {
            EXPECT_EQ(invitation.Current(), kScreenMainMenu);
            EXPECT_TRUE(queue.IsActive());
        }
        else
        {
            EXPECT_EQ(screen.GetState(), kInviteReadyToJoin);
            // The test steps the queue itself, 1/30 s at each poll, while RunUntil drives the rest
            // until the room opens.
            EXPECT_TRUE(invitation.RunUntil([&] {
                queue.Update(1.0f / 30.0f);
                return invitation.Current() == kScreenGameRoom;
            }));
            EXPECT_FALSE(queue.IsActive());
        }
        OnlineQueue::DestroyInstance();
    }
}

TEST(AcceptInvite, AFailedJoinSaysWhyAndALateRoomStillOpens)
{
    struct Case
    {
        int32_t code;
        const char* label;
    };
    // Only 4 and 6 have labels of their own. The other codes, the unlisted 77 among them, fall
    // back to the general label.
    for (const Case& c : {Case{2, "Label_CouldNotJoin"}, Case{3, "Label_CouldNotJoin"}, Case{4, "Label_KickedFromGameRoom"},
                          Case{6, "Label_GameRoomClosed"}, Case{9, "Label_CouldNotJoin"},
                          Case{10, "Label_CouldNotJoin"}, Case{77, "Label_CouldNotJoin"}})
    {
        EXPECT_STREQ(GetJoinErrorLabel(c.code), c.label) << c.code;
    }

    // A room that does not exist.
    {
        Invitation invitation;
        invitation.room.rig.game.SetLobbyToJoin(12345);
        AcceptInviteScreen& screen = invitation.Open();
        ASSERT_TRUE(invitation.RunUntil([&] { return screen.GetState() == kInviteJoinFailed; }));
        EXPECT_EQ(invitation.Dialog(), "u\"Label_CouldNotJoin\"");
        EXPECT_FALSE(invitation.room.rig.game.IsPendingRequestBlocked());
        // The failure dialog has one answer, its right button. A release of the left one must
        // leave the screen where it is.
        invitation.room.Release("btnLeft");
        EXPECT_EQ(invitation.Current(), kScreenAcceptInvite);
        invitation.room.Release("btnRight");
        EXPECT_EQ(invitation.Current(), kScreenMainMenu);
    }

    // An error while the join runs, then the room after all.
    Invitation invitation;
    AcceptInviteScreen& screen = invitation.Open();
    invitation.room.Update();
    invitation.room.Update();
    ASSERT_EQ(screen.GetState(), kInviteJoining);
    // The error is emitted by hand on the joining user's hub while the real join is still under
    // way. Code 6 gives the closed-room label, and the join's later success must still open the
    // room from the failed state.
    invitation.users.System(1).GetEventHub().Event<OnlineEvent::Error>().Emit(6);
    EXPECT_EQ(screen.GetState(), kInviteJoinFailed);
    EXPECT_EQ(invitation.Dialog(), "u\"Label_GameRoomClosed\"");
    EXPECT_TRUE(invitation.RunUntil([&] { return invitation.Current() == kScreenGameRoom; }));
}
} // namespace

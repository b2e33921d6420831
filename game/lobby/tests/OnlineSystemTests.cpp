/*
 * Runs whole online systems against each other through OnlineUsers and checks how states, lobbies
 * and hub events fit together, from creating and joining to host changes, lost connections and
 * searches. A typical test fills a room, clears the logs, makes one call and runs frames until a
 * state or log line shows the outcome. Comparing a complete log also proves that no other event
 * came. Where the timing matters, tests run callbacks and updates separately and look at pending
 * and current states apart.
 */
#include "lobby/OnlineStates.h"
#include "lobby/OnlineSystem.h"

#include "OnlineRoomRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using RoomTest::BytesOf;
using RoomTest::Entries;
using RoomTest::OnlineUsers;

namespace
{
using Lines = std::vector<std::string>;

// The host and members 1 .. members in one room.
void FillRoom(OnlineUsers& users, int members)
{
    users.Host();
    for (int i = 1; i <= members; ++i)
    {
        // Joins one at a time in index order, as Join expects a member list of exactly i + 1.
        users.Join(i);
    }
}
} // namespace

TEST(OnlineSystem, ANewSystemIsIdleAfterItsFirstUpdateAndItsRegistrationEndsWithIt)
{
    OnlineUsers users(1);
    EXPECT_EQ(GetOnlineSystemInstance(), &users.System(0));
    users.Frame();
    EXPECT_NE(dynamic_cast<OnlineIdleState*>(users.Current(0)), nullptr);
    EXPECT_EQ(users.Pending(0), nullptr);
    {
        OnlineSystem another(users.Services(0), [] { return std::shared_ptr<RoomContext>(); });
        EXPECT_EQ(GetOnlineSystemInstance(), &another);
    }
    // The newer system's end clears the registration; it does not go back to the first system,
    // although that one is still alive.
    EXPECT_EQ(GetOnlineSystemInstance(), nullptr);
}

TEST(OnlineSystem, ACreateOrJoinMakesNoLobbyCallUntilTheReportFinishes)
{
    OnlineUsers users(2);
    users.System(0).CreateRoom(BytesOf("data"), BytesOf("room"), Entries({{0, 5, 0}}));
    EXPECT_TRUE(users.IsIn<OnlineRankingFirstState>(0));
    // Only callbacks run here, not a whole Frame, because an update would finish the report and
    // end the wait being tested.
    users.network.RunCallbacks();
    EXPECT_EQ(users.LobbyOf(0), 0u);
    // The report finishes in the first update, which enters the create state and so makes the lobby.
    users.System(0).Update(0.0f);
    EXPECT_TRUE(users.IsIn<OnlineCreateRoomState>(0));
    // The lobby exists as soon as the create state is entered; the RoomCreated event is waited for
    // separately, over further frames.
    EXPECT_NE(users.LobbyOf(0), 0u);
    ASSERT_TRUE(users.RunUntil([&] { return users.Log(0).Has("RoomCreated " + users.IdText(0)); }));

    users.System(1).JoinRoom(users.LobbyOf(0), BytesOf("member"));
    EXPECT_TRUE(users.IsIn<OnlineRankingFirstState>(1));
    users.network.RunCallbacks();
    EXPECT_EQ(users.LobbyOf(1), 0u);
    users.System(1).Update(0.0f);
    EXPECT_TRUE(users.IsIn<OnlineJoinRoomState>(1));
    EXPECT_EQ(users.LobbyOf(1), users.LobbyOf(0));
}

TEST(OnlineSystem, AFailedCreateOrJoinReportsAndEndsIdle)
{
    OnlineUsers users(1);
    // No lobby service: the create fails as out of reach.
    LocalPlatformServices offline(nullptr, 77, "offline");
    OnlineSystem lonely(offline, [] { return std::shared_ptr<RoomContext>(); });
    RoomTest::HubLog log(lonely.GetEventHub());
    lonely.CreateRoom(BytesOf("data"), BytesOf("room"), Entries({}));
    // This system is not one of the rig's users, so Frame does not reach it. The update enters the
    // create state, and the callbacks then deliver the failure.
    lonely.Update(0.0f);
    offline.RunCallbacks();
    EXPECT_EQ(log.lines, Lines{"Error 1"});
    // The failure arrived in a callback with no update after it, so idle is still the pending
    // state here.
    EXPECT_NE(dynamic_cast<OnlineIdleState*>(lonely.GetOnlineSession().GetPendingState()), nullptr);

    // No user has made a lobby with this id, so the join itself is what fails.
    users.System(0).JoinRoom(12345, BytesOf("member"));
    ASSERT_TRUE(users.RunUntil([&] { return users.IsIn<OnlineIdleState>(0); }));
    EXPECT_EQ(users.Log(0).lines, Lines{"Error 2"});
}

TEST(OnlineSystem, AUserLeaveEndsIdleWithOneRoomLeftAndNoError)
{
    OnlineUsers users(2);
    FillRoom(users, 1);
    // Drops the lines from joining, so the comparison below sees the leave alone.
    users.Log(1).lines.clear();
    users.System(1).LeaveRoom();
    ASSERT_TRUE(users.RunUntil([&] { return users.IsIn<OnlineIdleState>(1); }));
    // IsIn is already true while idle is only pending. One more frame enters it and gives a second
    // RoomLeft or a late error the chance to show.
    users.Frame();
    EXPECT_EQ(users.Log(1).lines, Lines{"RoomLeft"});
    EXPECT_EQ(users.LobbyOf(1), 0u);
    ASSERT_TRUE(users.RunUntil([&] { return users.Log(0).Has("MemberLeft " + users.IdText(1)); }));
}

TEST(OnlineSystem, TheOwnerLeavingOutsideAMatchClosesTheRoomForEveryMember)
{
    // Before any match, and after one has ended (the owner change then comes with no match running).
    for (const bool afterAMatch : {false, true})
    {
        // Each pass builds new users, so nothing from the first room or its logs reaches the
        // second.
        OnlineUsers users(3);
        FillRoom(users, 2);
        if (afterAMatch)
        {
            users.StartMatch(2);
            users.System(0).EndMatch();
            // The end of the match has to travel to the members. Leaving sooner could find them
            // still in the match, where an owner change hands the room over instead of closing it.
            ASSERT_TRUE(users.RunUntil([&] { return !users.Endpoint(1)->IsInMatch() && !users.Endpoint(2)->IsInMatch(); }));
        }
        users.Log(1).lines.clear();
        users.Log(2).lines.clear();
        users.System(0).LeaveRoom();
        ASSERT_TRUE(users.RunUntil([&] { return users.IsIn<OnlineIdleState>(1) && users.IsIn<OnlineIdleState>(2); }))
            << afterAMatch;
        for (int i = 1; i <= 2; ++i)
        {
            EXPECT_EQ(users.Log(i).Count("Error 6"), 1u) << afterAMatch;
            EXPECT_FALSE(users.Log(i).Has("RoomLeft")) << afterAMatch;
            // User 1 is the earliest member left and would be the next owner, so this line in a
            // log would mean that the room had been taken over.
            EXPECT_FALSE(users.Log(i).Has("HostChanged " + users.IdText(1))) << afterAMatch;
            EXPECT_EQ(users.LobbyOf(i), 0u) << afterAMatch;
        }
    }
}

TEST(OnlineSystem, InAMatchTheNewOwnerTakesOverAndTheOtherMemberFollows)
{
    OnlineUsers users(3);
    FillRoom(users, 2);
    users.StartMatch(2);
    // Two sequenced messages of the host's reach both members.
    for (int n = 0; n < 2; ++n)
    {
        const uint8_t byte = static_cast<uint8_t>(n);
        users.System(0).SendSequenced(0, &byte, 1);
    }
    ASSERT_TRUE(users.RunUntil([&] {
        return users.Log(1).Count("Sequenced " + users.IdText(0) + " 0") == 2 &&
               users.Log(2).Count("Sequenced " + users.IdText(0) + " 0") == 2;
    }));
    // Kept to show later that user 2 still has the same endpoint object after the host changes,
    // while user 1 gets a host endpoint.
    ProtocolEndpoint* following = users.Endpoint(2);
    // Holding a shared_ptr keeps the context alive through the change, so an equal address later
    // really means the same context and not a new one in reused memory.
    const std::shared_ptr<RoomContext> room = users.Endpoint(1)->GetSharedContext();

    // The twin makes the earliest member, user 1, the owner.
    users.System(0).LeaveRoom();
    ASSERT_TRUE(users.RunUntil([&] { return users.Log(1).Has("HostChanged " + users.IdText(1)); }));
    auto* host = dynamic_cast<HostRoomEndpoint*>(users.Endpoint(1));
    ASSERT_NE(host, nullptr);
    // User 1 has sent nothing itself; the count of 2 comes from the old host's two messages.
    // Starting again from 0 would reuse a number that user 2 has already seen.
    EXPECT_EQ(host->GetSendCounter(), 2u);
    EXPECT_EQ(host->GetSharedContext(), room);
    EXPECT_TRUE(host->IsInMatch());
    EXPECT_TRUE(users.IsIn<OnlineInRoomState>(1));

    ASSERT_TRUE(users.RunUntil([&] { return users.Log(2).Has("HostChanged " + users.IdText(1)); }));
    EXPECT_EQ(users.Endpoint(2), following);

    // The new host's first message is number 3, and passes the member's check.
    const uint8_t byte = 9;
    users.System(1).SendSequenced(0, &byte, 1);
    ASSERT_TRUE(users.RunUntil([&] { return users.Log(2).Has("Sequenced " + users.IdText(1) + " 0"); }));
    // One more frame lets a leave request caused by that message show up before the checks.
    users.Frame();
    EXPECT_FALSE(following->IsLeaveRequested());
    EXPECT_TRUE(users.IsIn<OnlineInRoomState>(2));
    EXPECT_EQ(users.Log(2).Count("MemberLeft " + users.IdText(0)), 1u);
}

TEST(OnlineSystem, ALostConnectionEndsIdleWithError10)
{
    OnlineUsers users(2);
    FillRoom(users, 1);
    users.Log(1).lines.clear();
    users.network.Disconnect(users.Id(1));
    ASSERT_TRUE(users.RunUntil([&] { return users.IsIn<OnlineIdleState>(1); }));
    // The whole log is compared, so a lost connection must not report RoomLeft as well.
    EXPECT_EQ(users.Log(1).lines, Lines{"Error 10"});
}

TEST(OnlineSystem, ARoomLeftListenerThatSearchesIsTheNextState)
{
    OnlineUsers users(2);
    FillRoom(users, 1);
    // The search is asked for inside the RoomLeft event, while the leave is still being handled.
    // The leave's own way back to idle must not replace it.
    users.Log(1).onLine = [&](const std::string& line) {
        if (line == "RoomLeft")
        {
            users.System(1).SearchRooms(Entries({{0, 5, 0}}));
        }
    };
    users.System(1).LeaveRoom();
    ASSERT_TRUE(users.RunUntil([&] { return users.Log(1).Has("RoomLeft"); }));
    EXPECT_NE(dynamic_cast<OnlineSearchState*>(users.Pending(1)), nullptr);
    users.Frame();
    EXPECT_NE(dynamic_cast<OnlineSearchState*>(users.Current(1)), nullptr);
    ASSERT_TRUE(users.RunUntil([&] { return users.Log(1).Has("RoomListUpdated"); }));
    // The search key is the one Host publishes by default, so user 0's room is the single match.
    EXPECT_EQ(users.System(1).GetRoomCount(), 1u);
}

TEST(OnlineSystem, SwitchingAwayFromARoomLeavesItsLobby)
{
    // A search, a create or a join from inside a room, and a search asked for after a leave but
    // before the update that would act on it: the others see the member go.
    for (int way = 0; way < 4; ++way)
    {
        OnlineUsers users(3);
        FillRoom(users, 1);
        // A second room with another key gives the join case a lobby to move to.
        users.System(2).CreateRoom(BytesOf("data"), BytesOf("other"), Entries({{0, 6, 0}}));
        ASSERT_TRUE(users.RunUntil([&] { return users.Log(2).Has("RoomCreated " + users.IdText(2)); }));
        if (way == 0)
        {
            users.System(1).SearchRooms(Entries({{0, 5, 0}}));
        }
        else if (way == 1)
        {
            users.System(1).CreateRoom(BytesOf("data"), BytesOf("mine"), Entries({}));
        }
        else if (way == 2)
        {
            users.System(1).JoinRoom(users.LobbyOf(2), BytesOf("member"));
        }
        else
        {
            users.System(1).LeaveRoom();
            // No frame runs between the two calls, so the search replaces the leave before any
            // update has acted on it, yet the lobby must still be left.
            users.System(1).SearchRooms(Entries({{0, 5, 0}}));
        }
        ASSERT_TRUE(users.RunUntil([&] { return users.Log(0).Has("MemberLeft " + users.IdText(1)); })) << way;
        EXPECT_FALSE(users.Manager(0).HasMember(users.Id(1))) << way;
        // RoomLeft belongs to a leave that runs its course. Switching away leaves the lobby
        // without that event, even after LeaveRoom was called.
        EXPECT_FALSE(users.Log(1).Has("RoomLeft")) << way;
    }
}

TEST(OnlineSystem, SearchesAccumulateUntilTheListIsCleared)
{
    OnlineUsers users(2);
    users.Host(Entries({{3, 2, 0}}));
    for (int search = 1; search <= 2; ++search)
    {
        users.System(1).SearchRooms(Entries({{3, 2, 0}}));
        // The log is not cleared between searches, so the count must reach 1 and then 2; each
        // search is waited for by its own event.
        ASSERT_TRUE(users.RunUntil([&] { return users.Log(1).Count("RoomListUpdated") == static_cast<size_t>(search); }));
    }
    // Both searches found the same room, and it is listed twice: results are appended without
    // removing duplicates.
    ASSERT_EQ(users.System(1).GetRoomCount(), 2u);
    const RoomListEntryView view = users.System(1).GetRoomListEntry(1);
    EXPECT_EQ(view.lobby, users.LobbyOf(0));
    // The published text has no terminating zero, so the string below is built with an explicit
    // length of 4.
    ASSERT_EQ(view.reader.GetSize(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.reader.GetData()), 4), "room");
    // Outside the list: an empty view, and a join by it joins nothing.
    EXPECT_EQ(users.System(1).GetRoomListEntry(2).reader.GetData(), nullptr);
    users.System(1).JoinRoomByIndex(BytesOf("member"), -1);
    // A join that is accepted goes to this state at once, so its absence shows that index -1
    // started nothing.
    EXPECT_FALSE(users.IsIn<OnlineRankingFirstState>(1));
    users.System(1).ClearRoomList();
    EXPECT_EQ(users.System(1).GetRoomCount(), 0u);
    // Filters that no key satisfies find nothing, and the list stays as it was.
    users.System(1).SearchRooms(Entries({{3, 1, 1}}));
    // The third event arrives although nothing was found, so a listener can tell an empty result
    // from a search still running.
    ASSERT_TRUE(users.RunUntil([&] { return users.Log(1).Count("RoomListUpdated") == 3; }));
    EXPECT_EQ(users.System(1).GetRoomCount(), 0u);
}

TEST(OnlineSystem, AMembersPublishAndEndChangeNothing)
{
    OnlineUsers users(2);
    FillRoom(users, 1);
    users.StartMatch(1);
    const uint64_t lobby = users.LobbyOf(0);
    // These four calls are the host's to make; a member making them must change neither the lobby
    // data, the match nor the membership.
    users.System(1).PublishRoomSetup(BytesOf("mine"), Entries({{0, 9, 0}}));
    users.System(1).EndMatch();
    users.System(1).StartMatch(BytesOf("again"));
    users.System(1).RemoveMember(users.Id(0));
    // The condition never holds, so exactly five frames run, enough for a wrongly sent message to
    // have an effect before the checks.
    users.RunUntil([] { return false; }, 5);
    // Room data is stored as three decimal digits per byte: "room" is 114, 111, 111, 109.
    EXPECT_STREQ(users.Services(0).GetLobbyData(lobby, GameRoomManager::kRoomDataKey).Text(), "114111111109");
    EXPECT_STREQ(users.Services(0).GetLobbyData(lobby, "SearchableKey0").Text(), "5");
    EXPECT_TRUE(users.Endpoint(0)->IsInMatch());
    EXPECT_TRUE(users.Endpoint(1)->IsInMatch());
    EXPECT_TRUE(users.IsIn<OnlineInRoomState>(0));
    EXPECT_TRUE(users.IsIn<OnlineInRoomState>(1));

    // The owner's publish is written.
    users.System(0).PublishRoomSetup(BytesOf("A"), Entries({{0, 9, 0}}));
    // Read back without a frame in between, so the owner's publish is written at once. "A" is 65,
    // padded to "065", which keeps every byte three digits wide.
    EXPECT_STREQ(users.Services(0).GetLobbyData(lobby, GameRoomManager::kRoomDataKey).Text(), "065");
    EXPECT_STREQ(users.Services(0).GetLobbyData(lobby, "SearchableKey0").Text(), "9");
}

TEST(OnlineSystem, SendSequencedWithoutALocalMemberRecordKeepsTheCounter)
{
    OnlineUsers users(1);
    // An endpoint, but no lobby and so no member record.
    auto endpoint = std::make_shared<HostRoomEndpoint>(HostRoomEndpoint::Mode::Created, users.Manager(0),
                                                       users.System(0).GetEventHub(),
                                                       users.System(0).MakeRoomContext(), 0u);
    // The manager takes a weak_ptr, so the test's own shared_ptr is what keeps this endpoint
    // alive.
    users.Manager(0).SetEndpoint(endpoint);
    const uint8_t byte = 1;
    users.System(0).SendSequenced(0, &byte, 1);
    EXPECT_EQ(endpoint->GetSendCounter(), 0u);
    // Detaches the handmade endpoint so that the real room below starts with none set.
    users.Manager(0).SetEndpoint(std::weak_ptr<ProtocolEndpoint>());

    users.Host();
    users.System(0).SendSequenced(0, &byte, 1);
    // The same call in a real room does count, so the 0 above came from the missing member record.
    EXPECT_EQ(users.Endpoint(0)->GetSendCounter(), 1u);
}

TEST(OnlineSystem, WhileDisabledNoStateRunsButLobbyAnswersAreHandled)
{
    OnlineUsers users(1);
    users.System(0).CreateRoom(BytesOf("data"), BytesOf("room"), Entries({}));
    // One update finishes the report and enters the create state, so the lobby request is already
    // out when the system is disabled.
    users.System(0).Update(0.0f);
    ASSERT_TRUE(users.IsIn<OnlineCreateRoomState>(0));
    users.System(0).SetEnabled(false);
    // Frame still calls Update on the disabled system; the room state staying pending shows that
    // the call runs no state.
    users.RunUntil([] { return false; }, 3);
    // The answer switched to the room, but nothing was updated: no announcement yet.
    EXPECT_NE(dynamic_cast<OnlineInRoomState*>(users.Pending(0)), nullptr);
    EXPECT_NE(users.Manager(0).GetLobby(), 0u);
    EXPECT_TRUE(users.Log(0).lines.empty());
    users.System(0).SetEnabled(true);
    users.Frame();
    // The announcement was only delayed: the first frame after enabling enters the room state and
    // reports the room once.
    EXPECT_EQ(users.Log(0).lines, Lines{"RoomCreated " + users.IdText(0)});
}

/*
 * Checks the texts a lobby publishes and how a room manager searches, creates, joins, leaves and
 * reports its members. Several users share one network in the process, and creating, joining and
 * searching take effect when its callbacks run, so the tests alternate requests with RunCallbacks.
 * Listeners are attached once the rooms are set up, which keeps the notices of the set-up out of
 * what is recorded. Two tests raise platform events by hand at one user's services, to pick
 * exactly what the manager is told.
 */
#include "lobby/GameRoomManager.h"

#include "OnlineRoomRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using RoomTest::BytesOf;
using RoomTest::Entries;
using RoomTest::ListenerKeeper;
using RoomTest::OnlineUsers;

namespace
{
// Standard vectors compare with == and are printed by the test library when a check fails.
std::vector<uint8_t> StdBytes(const Vector<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.Begin(), bytes.End());
}

// Users 0 and 1 each own a lobby with these published texts; user 2 searches.
void OpenRooms(OnlineUsers& users, const std::vector<std::string>& texts)
{
    for (size_t i = 0; i < texts.size(); ++i)
    {
        GameRoomManager& manager = users.Manager(static_cast<int>(i));
        // The same search entry that the tests later search for, so every room matches and only
        // its published text decides whether it is listed.
        manager.Create(Entries({{7, 1234, 0}}));
        users.network.RunCallbacks();
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_NE(manager.GetLobby(), 0u);
        users.Services(static_cast<int>(i)).SetLobbyData(manager.GetLobby(), GameRoomManager::kRoomDataKey,
                                                         texts[i].c_str());
    }
}
} // namespace

TEST(RoomDataText, BytesAreThreeDigitsEachAndDecodeBack)
{
    const uint8_t bytes[] = {0, 7, 255};
    // The fixed width makes separators needless: 7 becomes "007", and every three characters are
    // one byte.
    EXPECT_EQ(EncodeRoomDataText(bytes, 3), "000007255");
    EXPECT_EQ(EncodeRoomDataText(bytes, 0), "");
    Vector<uint8_t> decoded;
    ASSERT_TRUE(DecodeRoomDataText("000007255", decoded));
    EXPECT_EQ(StdBytes(decoded), (std::vector<uint8_t>{0, 7, 255}));
}

TEST(RoomDataText, TextsNoProgramOfOursWritesAreRefused)
{
    // "0000000" and "00" are not whole groups of three. The others have a fitting length and fail
    // on their content: a letter, a value above 255, a sign and a space.
    for (const char* text : {"0000000", "00", "00a", "256", "-01", "000 01"})
    {
        // Starts with old content to show that a refused text empties the output, so a caller
        // cannot go on with bytes from an earlier one.
        Vector<uint8_t> decoded = BytesOf("old");
        EXPECT_FALSE(DecodeRoomDataText(text, decoded)) << text;
        EXPECT_TRUE(decoded.IsEmpty()) << text;
    }
}

TEST(LobbyKeyTexts, KeysValuesAndComparisons)
{
    struct Case
    {
        RoomSearchEntry entry;
        const char* key;
        const char* value;
        int32_t comparison;
    };
    // The third field of an entry becomes the comparison: 1 gives -2, 2 gives 2, and 0, 3 and -1
    // give 0. Values are written as unsigned numbers, so -1 appears as 2^32 - 1.
    const Case cases[] = {
        {{7, 1234, 0}, "SearchableKey7", "1234", 0},
        {{0, 1, 1}, "SearchableKey0", "1", -2},
        {{8, 3, 2}, "SearchableKey8", "3", 2},
        {{1, 0, 3}, "SearchableKey1", "0", 0},
        {{2, 0, -1}, "SearchableKey2", "0", 0},
        {{3, -1, 0}, "SearchableKey3", "4294967295", 0},
    };
    for (const Case& c : cases)
    {
        const Vector<LobbyKeyText> texts = BuildLobbyKeyTexts(Entries({c.entry}));
        ASSERT_EQ(texts.Size(), 1u);
        EXPECT_EQ(texts[0].key, c.key);
        EXPECT_EQ(texts[0].value, c.value);
        EXPECT_EQ(texts[0].comparison, c.comparison) << c.key;
    }
}

TEST(GameRoomManager, ASearchFindsOnlyRoomsWithAPublishedSetUpOfOurs)
{
    // Empty text (zero bytes published) and a 7-character text stay out; whole groups come in.
    OnlineUsers users(4);
    // Users 0 to 2 own the rooms and user 3 searches. "104105" reads as the bytes 104 and 105, the
    // one entry expected below.
    OpenRooms(users, {"", "0000000", "104105"});
    std::vector<std::vector<uint8_t>> found;
    ListenerKeeper keep;
    keep.On(users.Manager(3).LobbyListReceived(), [&](Vector<RoomListEntry>& list) {
        for (const RoomListEntry& entry : list)
        {
            found.push_back(StdBytes(entry.bytes));
            EXPECT_EQ(entry.lobby, users.Manager(2).GetLobby());
        }
    });
    users.Manager(3).Search(Entries({{7, 1234, 0}}));
    users.network.RunCallbacks();
    EXPECT_EQ(found, (std::vector<std::vector<uint8_t>>{{104, 105}}));
    // Nothing is kept by the search itself.
    EXPECT_TRUE(users.Manager(3).GetRoomList().IsEmpty());
}

TEST(GameRoomManager, ASecondSearchBeforeTheFirstAnswerDropsIt)
{
    OnlineUsers users(2);
    OpenRooms(users, {"001"});
    int answers = 0;
    ListenerKeeper keep;
    keep.On(users.Manager(1).LobbyListReceived(), [&](Vector<RoomListEntry>&) { ++answers; });
    users.Manager(1).Search(Entries({{7, 1234, 0}}));
    users.Manager(1).Search(Entries({{7, 1234, 0}}));
    // Two runs, so that a late answer to the first search would still be counted.
    users.network.RunCallbacks();
    users.network.RunCallbacks();
    EXPECT_EQ(answers, 1);
}

TEST(GameRoomManager, MemberNoticesInTheStatedOrder)
{
    OnlineUsers users(3);
    GameRoomManager& watcher = users.Manager(2);
    users.Manager(0).Create(Entries({}));
    users.network.RunCallbacks();
    const uint64_t lobby = users.Manager(0).GetLobby();
    // User 2 joins before user 1 and is therefore the earliest member left once the owner goes.
    users.Manager(2).Join(lobby);
    users.network.RunCallbacks();

    std::vector<std::string> heard;
    ListenerKeeper keep;
    keep.On(watcher.LobbyMemberJoined(), [&](const LobbyMember& member) {
        // Announced before its record is listed.
        heard.push_back("joined " + std::to_string(member.id) + (watcher.HasMember(member.id) ? " listed" : ""));
    });
    keep.On(watcher.LobbyOwnerChanged(), [&](const LobbyMember& member) {
        heard.push_back("owner " + std::to_string(member.id));
    });
    keep.On(watcher.LobbyMemberLeft(), [&](const LobbyMember& member) {
        heard.push_back("left " + std::to_string(member.id));
    });
    users.Manager(1).Join(lobby);
    users.network.RunCallbacks();
    EXPECT_TRUE(watcher.HasMember(users.Id(1)));
    // The owner goes: the twin makes the earliest member (user 2) the owner.
    users.Manager(0).Leave();
    users.network.RunCallbacks();
    // The new owner is announced before the old one is reported as gone.
    EXPECT_EQ(heard, (std::vector<std::string>{"joined " + users.IdText(1), "owner " + users.IdText(2),
                                               "left " + users.IdText(0)}));
    EXPECT_FALSE(watcher.HasMember(users.Id(0)));
    EXPECT_TRUE(watcher.IsLocalUserOwner());
}

TEST(GameRoomManager, LeaveAnnouncesItselfBeforeItReturns)
{
    OnlineUsers users(1);
    users.Manager(0).Create(Entries({}));
    users.network.RunCallbacks();
    bool left = false;
    ListenerKeeper keep;
    keep.On(users.Manager(0).LobbyLeft(), [&]() { left = true; });
    users.Manager(0).Leave();
    // No callbacks run between Leave and this check, so the signal must have come from inside the
    // call.
    EXPECT_TRUE(left);
    EXPECT_EQ(users.LobbyOf(0), 0u);
}

TEST(GameRoomManager, AKickWithoutTheDisconnectFlagChangesNothing)
{
    OnlineUsers users(2);
    users.Manager(0).Create(Entries({}));
    users.network.RunCallbacks();
    users.Manager(1).Join(users.Manager(0).GetLobby());
    users.network.RunCallbacks();
    int lost = 0;
    ListenerKeeper keep;
    keep.On(users.Manager(1).LobbyConnectionLost(), [&]() { ++lost; });
    // The two events differ only in the flag, and the one without it comes first, so the count
    // must be 0 and then 1. The member list keeps both users either way: the loss is signalled,
    // but the list is not cleared.
    for (const bool disconnect : {false, true})
    {
        PlatformEvent kick;
        kick.id = PlatformEventId::kLobbyKicked;
        kick.lobby = users.Manager(1).GetLobby();
        kick.kickedDueToDisconnect = disconnect;
        users.Services(1).Raise(kick);
        users.network.RunCallbacks();
        EXPECT_EQ(lost, disconnect ? 1 : 0);
        EXPECT_EQ(users.Manager(1).GetMembers().Size(), 2u);
    }
}

TEST(GameRoomManager, ALateNoticeOfThePreviousLobbyChangesNothing)
{
    OnlineUsers users(3);
    users.Manager(0).Create(Entries({}));
    users.network.RunCallbacks();
    // Kept for the late notices below, as user 1's manager will hold another lobby by then.
    const uint64_t first = users.Manager(0).GetLobby();
    // User 1 was in user 0's lobby, and is now in user 2's.
    users.Manager(1).Join(first);
    users.network.RunCallbacks();
    ASSERT_EQ(users.Manager(1).GetLobby(), first);
    users.Manager(2).Create(Entries({}));
    users.network.RunCallbacks();
    // User 1 moves over without calling Leave; the two members checked below are users 1 and 2.
    users.Manager(1).Join(users.Manager(2).GetLobby());
    users.network.RunCallbacks();
    ASSERT_EQ(users.Manager(1).GetMembers().Size(), 2u);

    int signals = 0;
    ListenerKeeper keep;
    keep.On(users.Manager(1).LobbyMemberLeft(), [&](const LobbyMember&) { ++signals; });
    keep.On(users.Manager(1).LobbyMemberJoined(), [&](const LobbyMember&) { ++signals; });
    keep.On(users.Manager(1).LobbyOwnerChanged(), [&](const LobbyMember&) { ++signals; });
    for (const uint32_t change : {kLobbyMemberLeft, kLobbyMemberEntered})
    {
        PlatformEvent notice;
        notice.id = PlatformEventId::kLobbyChatUpdate;
        notice.lobby = first;
        // Each notice would do visible harm if its lobby were ignored: the first would remove user
        // 2, who is in the current room, and the second would add user 0, who is not.
        notice.user = change == kLobbyMemberLeft ? users.Id(2) : users.Id(0);
        notice.changer = notice.user;
        notice.stateChange = change;
        users.Services(1).Raise(notice);
        users.network.RunCallbacks();
    }
    EXPECT_EQ(signals, 0);
    // The list is checked as well as the signals, since a member could be added or dropped without
    // any being sent.
    EXPECT_EQ(users.Manager(1).GetMembers().Size(), 2u);
    EXPECT_TRUE(users.Manager(1).HasMember(users.Id(2)));
}

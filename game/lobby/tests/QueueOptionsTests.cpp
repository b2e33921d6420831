/*
 * Checks how a queue request is read from key and value words and then carried out. The first test
 * hands word maps to ReadQueueRequest through a lookup callback and compares the verdict, the
 * error text and the decoded values. The second runs three users in one process: user 0 opens a
 * room, users 1 and 2 search for a match, and repeated frames step the users and their queues
 * until each has one match start. Those starts must describe the same match, so their setups are
 * compared byte for byte.
 */
#include "lobby/QueueOptions.h"

#include "OnlineRoomRig.h"
#include "lobby/OnlineQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using RoomTest::OnlineUsers;

namespace
{
// The returned lookup keeps a reference to the map, so the map has to outlive it and must not be a
// temporary. A key that is absent gives nullptr, which a reader can tell apart from an empty word.
OptionLookup LookupIn(const std::map<std::string, std::string>& words)
{
    return [&words](const char* key) -> const char* {
        const auto found = words.find(key);
        return found != words.end() ? found->second.c_str() : nullptr;
    };
}
} // namespace

TEST(QueueRequest, WordsAreCheckedAndBecomeCriteriaOrARoom)
{
    using Kind = QueueRequest::Kind;
    struct Case
    {
        Kind kind;
        std::map<std::string, std::string> words;
        bool ok;
    };
    // The accepted rows sit on the edges of the ranges and the refused ones step just past them: 4
    // players pass and 5 or 1 do not, map 11 passes and 12 does not, faction 3 passes and 4 does
    // not. "any" is refused for the type, though the other search words take it. A room needs one
    // local seat among two to four, and the comma after "local" counts as a bad seat.
    const Case cases[] = {
        {Kind::QuickMatch, {{"type", "1"}, {"players", "any"}, {"map", "any"}, {"faction", "any"}}, true},
        {Kind::QuickMatch, {{"type", "0"}, {"players", "4"}, {"map", "11"}, {"faction", "3"}}, true},
        {Kind::QuickMatch, {{"type", "2"}, {"players", "4"}, {"map", "1"}, {"faction", "3"}}, false},
        {Kind::QuickMatch, {{"type", "any"}, {"players", "4"}, {"map", "1"}, {"faction", "3"}}, false},
        {Kind::QuickMatch, {{"type", "0"}, {"players", "5"}, {"map", "1"}, {"faction", "3"}}, false},
        {Kind::QuickMatch, {{"type", "0"}, {"players", "1"}, {"map", "1"}, {"faction", "3"}}, false},
        {Kind::QuickMatch, {{"type", "0"}, {"players", "2"}, {"map", "12"}, {"faction", "3"}}, false},
        {Kind::QuickMatch, {{"type", "0"}, {"players", "2"}, {"map", "1"}, {"faction", "4"}}, false},
        {Kind::QuickMatch, {{"type", "0"}, {"players", "2"}, {"map", "1"}}, false},
        {Kind::QuickMatch, {{"type", "0"}, {"players", "99999999999"}, {"map", "1"}, {"faction", "1"}}, false},
        {Kind::Room, {{"type", "1"}, {"level", "24"}, {"seats", "local,online,online,ai1"}}, true},
        {Kind::Room, {{"type", "0"}, {"level", "0"}, {"seats", "ai0,local"}}, true},
        {Kind::Room, {{"type", "0"}, {"level", "36"}, {"seats", "local,online"}}, false},
        {Kind::Room, {{"type", "0"}, {"level", "1"}, {"seats", "local"}}, false},
        {Kind::Room, {{"type", "0"}, {"level", "1"}, {"seats", "online,ai1"}}, false},
        {Kind::Room, {{"type", "0"}, {"level", "1"}, {"seats", "local,local"}}, false},
        {Kind::Room, {{"type", "0"}, {"level", "1"}, {"seats", "local,ai3"}}, false},
        {Kind::Room, {{"type", "0"}, {"level", "1"}, {"seats", "local,online,online,online,online"}}, false},
        {Kind::Room, {{"type", "0"}, {"level", "1"}, {"seats", "local,"}}, false},
        {Kind::Room, {{"type", "0"}, {"seats", "local,online"}}, false},
    };
    for (const Case& c : cases)
    {
        QueueRequest request;
        std::string error;
        const bool ok = ReadQueueRequest(c.kind, LookupIn(c.words), request, error);
        std::string said;
        for (const auto& [key, value] : c.words)
        {
            said += key + "=" + value + " ";
        }
        EXPECT_EQ(ok, c.ok) << said << error;
        // Result and error text have to agree: a refusal gives a message, and a success leaves the
        // text empty.
        EXPECT_EQ(error.empty(), c.ok) << said;
    }

    QueueRequest request;
    std::string error;
    const std::map<std::string, std::string> search = {{"type", "1"}, {"players", "3"}, {"map", "any"}, {"faction", "2"}};
    ASSERT_TRUE(ReadQueueRequest(QueueRequest::Kind::QuickMatch, LookupIn(search), request, error));
    EXPECT_EQ(request.criteria.GetGameType(), 1);
    // The amount is held one lower than the word, so "3" is read back as 2, while the "any" of the
    // map becomes -1.
    EXPECT_EQ(request.criteria.GetPlayerAmount(), 2);
    EXPECT_EQ(request.criteria.GetMap(), -1);
    EXPECT_EQ(request.criteria.GetCharacter(), 2);
    const std::map<std::string, std::string> room = {{"type", "0"}, {"level", "24"}, {"seats", "ai2,local,online"}};
    ASSERT_TRUE(ReadQueueRequest(QueueRequest::Kind::Room, LookupIn(room), request, error));
    // Seats keep the order of the words, so the local player need not come first; here it lands in
    // seat 1.
    EXPECT_EQ(request.seats, (std::vector<int32_t>{kSlotComputerExpert, kSlotLocalHuman, kSlotPublicOnline}));
}

TEST(QueueRequest, ARoomWithAComputerSeatFillsFromTheQueueAndStartsOneMatchEverywhere)
{
    OnlineUsers users(3);
    // The queues report into these keepers, so the keepers are declared first and outlive them.
    // Holding each by pointer keeps its address the same while the vector grows.
    std::vector<std::unique_ptr<RoomTest::MatchStartKeeper>> keepers;
    std::vector<std::unique_ptr<OnlineQueue>> queues;
    for (int i = 0; i < 3; ++i)
    {
        keepers.push_back(std::make_unique<RoomTest::MatchStartKeeper>());
        queues.push_back(std::make_unique<OnlineQueue>(users.System(i), *keepers.back()));
    }
    std::vector<std::unique_ptr<QueueRequestRunner>> runners;
    const std::map<std::string, std::string> roomWords = {{"type", "0"}, {"level", "24"}, {"seats", "local,online,ai1,online"}};
    const std::map<std::string, std::string> searchWords = {{"type", "0"}, {"players", "4"}, {"map", "any"}, {"faction", "any"}};
    for (int i = 0; i < 3; ++i)
    {
        QueueRequest request;
        std::string error;
        ASSERT_TRUE(ReadQueueRequest(i == 0 ? QueueRequest::Kind::Room : QueueRequest::Kind::QuickMatch,
                                     LookupIn(i == 0 ? roomWords : searchWords), request, error));
        runners.push_back(std::make_unique<QueueRequestRunner>(request, users.System(i), *queues[i], 26));
    }
    // One step of the whole setup: the users first, then each queue by a thirtieth of a second. A
    // runner is not stepped here; it is called once, at Start.
    const auto frame = [&] {
        users.Frame();
        for (const std::unique_ptr<OnlineQueue>& queue : queues)
        {
            queue->Update(1.0f / 30.0f);
        }
    };
    // Gives up after 200 frames, about 6.7 seconds of queue time. The condition is tested again
    // after the loop, so one that the last frame fulfils still counts.
    const auto runUntil = [&](const std::function<bool()>& condition) {
        for (int i = 0; i < 200 && !condition(); ++i)
        {
            frame();
        }
        return condition();
    };
    runners[0]->Start();
    ASSERT_TRUE(runUntil([&] { return queues[0]->IsInGameRoom(); }));
    EXPECT_TRUE(queues[0]->IsHost());
    EXPECT_EQ(queues[0]->GetLocalSeatIndex(), 0);
    // The searches run one after the other, once the room exists, which makes the seats
    // predictable: user 1 gets the first online seat, 1, and user 2 passes over the computer in
    // seat 2 and gets 3.
    for (int i : {1, 2})
    {
        runners[static_cast<size_t>(i)]->Start();
        ASSERT_TRUE(runUntil([&] { return queues[static_cast<size_t>(i)]->IsInGameRoom(); }));
    }
    ASSERT_TRUE(runUntil([&] { return queues[0]->IsRoomFull(); }));
    EXPECT_EQ(queues[1]->GetLocalSeatIndex(), 1);
    EXPECT_EQ(queues[2]->GetLocalSeatIndex(), 3);
    for (int i : {1, 2, 0})
    {
        queues[static_cast<size_t>(i)]->SetReady(true);
    }
    // Exactly one start each: a user who got a second one before the others had theirs would keep
    // this false until the frames run out.
    ASSERT_TRUE(runUntil([&] {
        return keepers[0]->starts.size() == 1 && keepers[1]->starts.size() == 1 && keepers[2]->starts.size() == 1;
    }));
    Vector<uint8_t> hostSetup;
    WriteGameSetup(*keepers[0]->starts[0]->GetGameSetup(), hostSetup, 2);
    for (int i = 0; i < 3; ++i)
    {
        const PendingMatchStart& start = *keepers[static_cast<size_t>(i)]->starts[0];
        Vector<uint8_t> bytes;
        WriteGameSetup(*start.GetGameSetup(), bytes, 2);
        EXPECT_EQ(std::vector<uint8_t>(bytes.Begin(), bytes.End()),
                  std::vector<uint8_t>(hostSetup.Begin(), hostSetup.End()))
            << i;
        EXPECT_EQ(start.GetMatchId(), keepers[0]->starts[0]->GetMatchId());
        EXPECT_EQ(start.GetGameSetup()->GetSlot(2).GetKind(), kSlotComputerSkilled);
        EXPECT_EQ(start.GetGameSetup()->GetMap(), 24);
    }
    // The slot in the match start is the seat user 2 had in the room, so the computer in between
    // has not shifted it.
    EXPECT_EQ(keepers[2]->starts[0]->GetLocalSlot(), 3u);
    queues.clear();
}

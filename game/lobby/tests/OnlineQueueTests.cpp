/*
 * Plays several users' matchmaking queues against each other in one process, over a simulated
 * online service. Setting search criteria starts a queue; it joins a room it finds or makes its
 * own, and once the room is full and all are ready the host's start reaches the members, where
 * each user's keeper stores it. Tests step frames until a condition holds, then check room state,
 * log lines, signal counts and stored starts. Users mostly enter one at a time, because seats are
 * given in order of arrival and many checks expect user i in seat i.
 */
#include "lobby/OnlineQueue.h"

#include "OnlineRoomRig.h"
#include "lobby/QueueRejoin.h"
#include "lobby/RoomSeats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using RoomTest::ListenerKeeper;
using RoomTest::OnlineUsers;

namespace
{
// The amount counts opponents, not players: 1 fills a room with two, 2 with three and 3 with four,
// while 0 accepts any size. A faction of -1 is used where the test asks for no particular
// character.
GameRoomFilter Criteria(int32_t type, int32_t amount, int32_t faction = -1)
{
    GameRoomFilter filter;
    filter.SetGameType(type);
    filter.SetPlayerAmount(amount);
    filter.SetCharacter(faction);
    return filter;
}

// Copies into a standard vector so that gtest can compare whole buffers and print them when they
// differ.
std::vector<uint8_t> ByteList(const Vector<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.Begin(), bytes.End());
}

// The length is checked first because the subtraction is unsigned and would wrap for a line
// shorter than the tail.
bool EndsWith(const std::string& line, const std::string& tail)
{
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

// Users of the twin, each with a queue over its own online system and a log of the queue's lines
// without their time stamps. A frame runs the twin, every system, then every queue with dt.
class QueueUsers
{
public:
    explicit QueueUsers(int users) : online(users)
    {
        for (int i = 0; i < users; ++i)
        {
            auto user = std::make_unique<QueueUser>();
            user->queue = std::make_unique<OnlineQueue>(online.System(i), user->keeper);
            // The sink keeps a pointer to this user's lines. The user lives on the heap, so the
            // pointer stays good when m_users grows and moves its elements.
            user->queue->SetLogSink([lines = &user->lines](const char* line, float, float, float) {
                const char* text = std::strchr(line, ']');
                // Skips the closing bracket of the time stamp and the space after it; a line
                // without a bracket is kept whole. Later checks on line starts depend on this cut.
                lines->push_back(text != nullptr ? text + 2 : line);
            });
            m_users.push_back(std::move(user));
        }
    }

    OnlineQueue& Queue(int i) { return *m_users.at(static_cast<size_t>(i))->queue; }
    RoomTest::MatchStartKeeper& Starts(int i) { return m_users.at(static_cast<size_t>(i))->keeper; }
    std::vector<std::string>& Lines(int i) { return m_users.at(static_cast<size_t>(i))->lines; }
    size_t Count(int i, const std::string& tail)
    {
        return static_cast<size_t>(std::count_if(Lines(i).begin(), Lines(i).end(),
                                                 [&](const std::string& line) { return EndsWith(line, tail); }));
    }
    std::vector<std::string> Matching(int i, const std::string& head)
    {
        std::vector<std::string> found;
        for (const std::string& line : Lines(i))
        {
            if (line.rfind(head, 0) == 0)
            {
                found.push_back(line);
            }
        }
        return found;
    }

    void Frame(float dt = 1.0f / 30.0f)
    {
        // The online side runs first, so that events arriving in this frame are already known when
        // the queues update.
        online.Frame();
        for (const std::unique_ptr<QueueUser>& user : m_users)
        {
            user->queue->Update(dt);
        }
    }
    // The condition is tested before each frame and once more at the end, so one that already
    // holds costs no frame. The default of 120 frames is 4 s of queue time; a larger dt ages the
    // queues' timers faster without running the online side more often.
    bool RunUntil(const std::function<bool()>& condition, int frames = 120, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < frames && !condition(); ++i)
        {
            Frame(dt);
        }
        return condition();
    }
    bool InRoom(int i) { return Queue(i).IsInGameRoom(); }

    // User i's room of four, made by hand; a ranked one with seat 0's points as given.
    void OpenRoom(int i, bool ranked, uint16_t points = 1000)
    {
        // The room is made through the online system alone. User i's queue stays idle, so it
        // neither counts down nor starts a match while another user's queue searches.
        GameSetup setup;
        setup.SetGameType(ranked ? 1 : 0);
        setup.SetQueuedMatch(true);
        setup.SetMap(24);
        SharedPtr<GameSetupSlot> host = CreateOccupiedSlot(0, 1, WideString(), 26);
        SkillRatings ratings;
        ratings.Set(2, SkillRating(points, 0, 0));
        host->GetPlayer()->SetRatings(ratings);
        setup.SetSlot(0, host);
        // Leaves seats 1 to 3 open to online players, so the room has space for a searcher.
        for (uint32_t s = 1; s < 4; ++s)
        {
            setup.SetSlot(s, SharedPtr<GameSetupSlot>(new GameSetupSlot(static_cast<int32_t>(s), kSlotPublicOnline)));
        }
        // One set-up gives all three things the room needs: its own data (last argument 0), the
        // published form (1) and the search keys. Deriving them together keeps what a search
        // matches in step with what a joiner receives.
        Vector<uint8_t> roomData;
        WriteGameSetup(setup, roomData, 0);
        Vector<uint8_t> published;
        WriteGameSetup(setup, published, 1);
        Vector<RoomSearchEntry> keys;
        BuildRoomSearchFilters(setup, keys);
        online.System(i).CreateRoom(roomData, published, keys);
        // Creation takes some frames. Waiting here also makes rooms opened in a loop exist in the
        // order of their users.
        ASSERT_TRUE(RunUntil([&] { return online.Log(i).Has("RoomCreated " + online.IdText(i)); }));
    }

    // Declared before m_users, so the queues are destroyed before the online systems they were
    // built on.
    OnlineUsers online;

private:
    struct QueueUser
    {
        // Declared before the queue, which is constructed with it, so the keeper outlives the
        // queue.
        RoomTest::MatchStartKeeper keeper;
        std::unique_ptr<OnlineQueue> queue;
        std::vector<std::string> lines;
    };
    std::vector<std::unique_ptr<QueueUser>> m_users;
};

// Counts what each of a queue's signals raised; slot changes by seat.
class SignalCounts
{
public:
    explicit SignalCounts(OnlineQueue& queue)
    {
        queue.ConnectQueueJoined(Counter(queueJoined));
        queue.ConnectRoomEntered(Counter(roomEntered));
        queue.ConnectRoomLeft(Counter(roomLeft));
        queue.ConnectQueueLeft(Counter(queueLeft));
        queue.ConnectMembersChanged(Counter(membersChanged));
        SignalListener<int32_t> slot(new SlotCounter(slotsChanged));
        m_slot = slot;
        queue.ConnectSlotChanged(slot);
    }

    int queueJoined = 0, roomEntered = 0, roomLeft = 0, queueLeft = 0, membersChanged = 0;
    // Seats in the order the signal was raised, repeats included.
    std::vector<int32_t> slotsChanged;

private:
    struct Counting final : Delegate<void()>
    {
        explicit Counting(int& c) : count(c) {}
        void Invoke() override { ++count; }
        int& count;
    };
    struct SlotCounter final : Delegate<void(int32_t)>
    {
        explicit SlotCounter(std::vector<int32_t>& s) : seats(s) {}
        void Invoke(int32_t seat) override { seats.push_back(seat); }
        std::vector<int32_t>& seats;
    };
    // Makes a listener that adds to the given counter and keeps a copy of it here. The counter is
    // held by reference, so it has to be a field of this object, as the callers pass.
    SignalListener<> Counter(int& counter)
    {
        SignalListener<> listener(new Counting(counter));
        m_kept.push_back(listener);
        return listener;
    }

    std::vector<SignalListener<>> m_kept;
    SignalListener<int32_t> m_slot;
};
} // namespace

// The first user finds nothing and becomes host of a new room; the second, with the same criteria,
// has to find that room instead of making another.
TEST(OnlineQueue, AFriendlyAnyAmountSearchSearchesOnceThenMakesARoomTheNextQueueJoins)
{
    QueueUsers users(2);
    users.Queue(0).SetSearchCriteria(Criteria(0, 0));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }));

    EXPECT_EQ(users.Count(0, "Searching for game rooms..."), 1u);
    // The complete key list is compared, so a second search or an extra filter would also show up
    // here.
    EXPECT_EQ(users.Matching(0, " - Key "),
              (std::vector<std::string>{" - Key 0, Value: 4", " - Key 2, Value: 1", " - Key 8, Value: 1"}));
    EXPECT_EQ(users.Count(0, "No game rooms found."), 1u);
    EXPECT_EQ(users.Count(0, "Game room created."), 1u);
    // A room the queue made: 60 s (limit 0), queued, its host in seat 0 with its id.
    const GameSetup& room = *users.Queue(0).GetRoomSetup();
    EXPECT_TRUE(users.Queue(0).IsHost());
    EXPECT_EQ(users.Queue(0).GetLocalSeatIndex(), 0);
    EXPECT_EQ(room.GetTimeLimit(), 0);
    EXPECT_TRUE(room.IsQueuedMatch());
    EXPECT_EQ(room.GetSlot(0).GetKind(), kSlotLocalHuman);
    EXPECT_EQ(room.GetSlot(0).GetPlayer()->GetSteamId(), users.online.Id(0));
    // The count takes in the host's own seat, so at least two means there is space for another
    // player.
    EXPECT_GE(users.Queue(0).CountOpenSlots(), 2u);

    users.Queue(1).SetSearchCriteria(Criteria(0, 0));
    // Waits for both sides, since the joiner's own entry and the host's view of the new member
    // need not come in the same frame.
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(1) && users.Queue(0).CountOccupiedSlots() == 2; }));
    EXPECT_EQ(users.Count(1, "Searching for game rooms..."), 1u);
    EXPECT_EQ(users.Count(1, "Search finished. Found 1 game room(s)."), 1u);
    EXPECT_EQ(users.Count(1, "Game room joined."), 1u);
    // Equal lobby ids prove that the second user entered the first one's room and did not merely
    // reach some room.
    EXPECT_EQ(users.online.LobbyOf(1), users.online.LobbyOf(0));
    EXPECT_FALSE(users.Queue(1).IsHost());
    EXPECT_EQ(users.Queue(1).GetLocalSeatIndex(), 1);
    EXPECT_EQ(users.Count(0, "Player has joined:"), 1u);
}

TEST(OnlineQueue, ARankedSearchWidensBySkillUntilItHasEnoughRoomsAndTakesTheNearestRoom)
{
    // Rooms of four by seat 0's points against the searcher's 1000: first those within 100, then
    // those above, then those below. Twenty near rooms are enough; with fewer the search widens
    // above and below, and the nearest room found by any of the searches is joined.
    struct Case
    {
        const char* what;
        int32_t amount;
        int nearRooms;
        int aboveRooms;
        int belowRooms;
        // Number of search lines expected in the log: 1 when the near band suffices, 3 when above
        // and below are tried too, and 9 when those three bands are run for each of three room
        // sizes.
        int searches;
        // Index of the user whose room must be joined. Rooms are opened in the order near, above,
        // below, so 1 is the first room of the nearest band that has any.
        int expectedRoom;
    };
    const Case cases[] = {
        {"25 rooms near: the first is joined", 3, 25, 0, 0, 1, 1},
        {"21 rooms near: enough", 3, 21, 0, 0, 1, 1},
        {"20 rooms near: enough", 3, 20, 0, 0, 1, 1},
        {"19 rooms near: above and below too, a near room joined", 3, 19, 0, 0, 3, 1},
        {"one room of the same rating: it is joined", 3, 1, 0, 0, 3, 1},
        {"4 near and 1 below: a near room before the below one", 3, 4, 0, 1, 3, 1},
        {"1 below and 1 above: above before below", 3, 0, 1, 1, 3, 1},
        {"only 1 below: it is joined", 3, 0, 0, 1, 3, 1},
        {"any amount: a near room of four, though four players are searched last", 0, 1, 0, 0, 9, 1},
    };
    for (const Case& c : cases)
    {
        const int rooms = c.nearRooms + c.aboveRooms + c.belowRooms;
        // New users for each case, so rooms of an earlier case cannot be found. User 0 searches
        // and the others own one room each.
        QueueUsers users(rooms + 1);
        for (int i = 1; i <= rooms; ++i)
        {
            // With no near room, one above and one below, user 1 gets 1200 points and user 2 gets
            // 800, so expecting room 1 means expecting the one above.
            const uint16_t points = i <= c.nearRooms ? 1000 : i <= c.nearRooms + c.aboveRooms ? 1200 : 800;
            users.OpenRoom(i, true, points);
        }
        const int searcher = 0;
        users.Queue(searcher).SetSearchCriteria(Criteria(1, c.amount));
        // Twice the usual frames, because the last case runs nine searches before it joins.
        ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(searcher); }, 240)) << c.what;
        EXPECT_EQ(users.Count(searcher, "Searching for game rooms..."), static_cast<size_t>(c.searches)) << c.what;
        EXPECT_EQ(users.Count(searcher, "Game room joined."), 1u) << c.what;
        EXPECT_EQ(users.online.LobbyOf(searcher), users.online.LobbyOf(c.expectedRoom)) << c.what;
        // The phase tells how far the search went, not where the room was found: with 19 near
        // rooms it ends in Below although a near room is joined.
        EXPECT_EQ(users.Queue(searcher).GetSearchPhase(),
                  c.searches == 1 ? SearchPhase::Near : SearchPhase::Below) << c.what;
    }
}

// Two players who each searched for any amount of players: the first one's room must not wait for
// players that nobody is searching for. Several rounds, so that a room size drawn by chance cannot
// pass for the rule.
TEST(OnlineQueue, TwoPlayersSearchingForAnyAmountStartAMatch)
{
    for (const int32_t type : {0, 1})
    {
        for (int round = 0; round < 4; ++round)
        {
            const std::string what =
                (type == 1 ? "ranked, round " : "friendly, round ") + std::to_string(round);
            QueueUsers users(2);
            users.Queue(0).SetSearchCriteria(Criteria(type, 0));
            ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }, 240)) << what;
            // This count includes the host's seat, so two is a room for two and a single joiner
            // fills it. A larger room would leave both players waiting.
            EXPECT_EQ(users.Queue(0).CountOpenSlots(), 2u) << what;
            users.Queue(1).SetSearchCriteria(Criteria(type, 0));
            ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(1) && users.Queue(0).IsRoomFull(); }, 240))
                << what;
            // The member learns of the full room by its own route, so it is checked separately
            // before the member readies.
            ASSERT_TRUE(users.RunUntil([&] { return users.Queue(1).IsRoomFull(); })) << what;
            // The member readies first and the host waits to see it, so that the host's own ready
            // is the last one missing.
            users.Queue(1).SetReady(true);
            ASSERT_TRUE(users.RunUntil([&] { return users.Queue(0).IsSlotReady(1); })) << what;
            users.Queue(0).SetReady(true);
            ASSERT_TRUE(users.RunUntil([&] { return users.Starts(1).starts.size() == 1; })) << what;
            ASSERT_EQ(users.Starts(0).starts.size(), 1u) << what;
            // Equal ids show that both machines were given the same match and not two separate
            // starts.
            EXPECT_EQ(users.Starts(0).starts[0]->GetMatchId(), users.Starts(1).starts[0]->GetMatchId())
                << what;
        }
    }
}

// With nobody else online the searches all come back empty, so the log shows the full sequence of
// sizes and bands before the queue makes its own room.
TEST(OnlineQueue, ARankedAnyAmountSearchTriesTwoThreeAndFourPlayersInEachBand)
{
    QueueUsers users(1);
    users.Queue(0).SetSearchCriteria(Criteria(1, 0));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }));
    std::vector<std::string> bands;
    for (const std::string& line : users.Lines(0))
    {
        // Only keys 0 and 7 are kept: the first changes with the room size, the second carries the
        // limits on points. The other keys would only clutter the comparison.
        if (line.rfind(" - Key 0,", 0) == 0 || line.rfind(" - Key 7,", 0) == 0)
        {
            // Cuts the seven characters of " - Key ", leaving for example "0, Value: 12".
            bands.push_back(line.substr(7));
        }
    }
    // For a searcher with 1000 points the near band is 900 to 1100, above starts at 1101 and below
    // ends at 899, so the bands neither overlap nor leave a gap. All three are tried for one size
    // before the next: 12, 13 and 14 under key 0 stand for two, three and four players.
    const std::vector<std::string> expected = {
        "0, Value: 12", "7, Value: 900", "7, Value: 1100", "0, Value: 12", "7, Value: 1101", "0, Value: 12",
        "7, Value: 899", "0, Value: 13", "7, Value: 900", "7, Value: 1100", "0, Value: 13", "7, Value: 1101",
        "0, Value: 13", "7, Value: 899", "0, Value: 14", "7, Value: 900", "7, Value: 1100", "0, Value: 14",
        "7, Value: 1101", "0, Value: 14", "7, Value: 899",
    };
    EXPECT_EQ(bands, expected);
    EXPECT_EQ(users.Count(0, "Game room created."), 1u);
}

TEST(OnlineQueue, TheReadyCountdownLogsLeavesAt31SecondsAndRestartsWhenTheRoomFillsAgain)
{
    QueueUsers users(3);
    SignalCounts host(users.Queue(0));
    users.Queue(0).SetSearchCriteria(Criteria(0, 1));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }));
    users.Queue(1).SetSearchCriteria(Criteria(0, 1));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(1) && users.Queue(0).IsRoomFull(); }));
    // The countdown starts when the room fills, not when the host enters it, so the host's wait
    // for a member has cost nothing.
    EXPECT_EQ(users.Queue(0).GetReadySecondsLeft(), 30);

    // 19 s in half-second steps, then the member goes: the host's countdown stops.
    for (int i = 0; i < 38; ++i)
    {
        users.Frame(0.5f);
    }
    // After 19 s about 11 s remain, so the marks at 30 and 20 have been logged and the one at 10
    // has not.
    EXPECT_EQ(users.Matching(0, "Time left for ready:"),
              (std::vector<std::string>{"Time left for ready: 30s.", "Time left for ready: 20s."}));
    users.Queue(1).Leave();
    ASSERT_TRUE(users.RunUntil([&] { return !users.Queue(0).IsRoomFull(); }));
    EXPECT_EQ(users.Count(0, "Player has left:"), 1u);

    // Another fills it: the time starts again from 30.
    users.Lines(0).clear();
    users.Queue(2).SetSearchCriteria(Criteria(0, 1));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(2) && users.Queue(0).IsRoomFull(); }));
    EXPECT_EQ(users.Queue(0).GetReadySecondsLeft(), 30);
    // The limit of 70 steps is 35 s, a little more than the countdown needs; the loop ends
    // earlier, as soon as the queue gives up.
    for (int i = 0; i < 70 && users.Queue(0).IsActive(); ++i)
    {
        users.Frame(0.5f);
    }
    // The mark at 0 is logged as well, so the last second runs out in full and the host goes at
    // about 31 s rather than 30.
    EXPECT_EQ(users.Matching(0, "Time left for ready:"),
              (std::vector<std::string>{"Time left for ready: 30s.", "Time left for ready: 20s.",
                                        "Time left for ready: 10s.", "Time left for ready: 5s.",
                                        "Time left for ready: 4s.", "Time left for ready: 3s.",
                                        "Time left for ready: 2s.", "Time left for ready: 1s.",
                                        "Time left for ready: 0s."}));
    EXPECT_FALSE(users.Queue(0).IsActive());
    EXPECT_EQ(users.Count(0, "Leaving game room..."), 1u);
    EXPECT_EQ(users.Count(0, "Left Queue."), 1u);
    // Three changes of membership: the first member came, that member left, and the second one
    // came.
    EXPECT_EQ(host.membersChanged, 3);
    EXPECT_EQ(host.roomLeft, 1);
    EXPECT_EQ(host.queueLeft, 1);
    // The queue is inactive at once, but the online room may be left some frames later, hence the
    // wait.
    EXPECT_TRUE(users.RunUntil([&] { return users.online.LobbyOf(0) == 0; }));
}

TEST(OnlineQueue, AReadyMemberNeverTimesOut)
{
    QueueUsers users(2);
    users.Queue(0).SetSearchCriteria(Criteria(0, 1));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }));
    users.Queue(1).SetSearchCriteria(Criteria(0, 1));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(1) && users.Queue(0).IsRoomFull(); }));
    users.Queue(1).SetReady(true);
    ASSERT_TRUE(users.RunUntil([&] { return users.Queue(0).IsSlotReady(1); }));
    // 59 half-second steps are 29.5 s, just short of the point where a player who is not ready is
    // dropped.
    for (int i = 0; i < 59; ++i)
    {
        users.Frame(0.5f);
    }
    // The host, never ready, is about to go; the member has not counted since it was ready.
    EXPECT_TRUE(users.Queue(0).IsInGameRoom());
    EXPECT_TRUE(users.Queue(1).IsInGameRoom());
    // At most the opening 30 s mark can have been logged before the member became ready; a
    // countdown still running would have added more.
    EXPECT_LE(users.Matching(1, "Time left for ready:").size(), 1u);
    // The eight marks are 30, 20, 10, 5, 4, 3, 2 and 1; the one at 0 is still to come.
    EXPECT_EQ(users.Matching(0, "Time left for ready:").size(), 8u);
}

TEST(OnlineQueue, TheHostStartsInTheFirstFullAndReadyUpdateAndEveryMachineGetsTheSameMatch)
{
    QueueUsers users(3);
    SignalCounts host(users.Queue(0));
    SignalCounts member(users.Queue(1));
    users.Queue(0).SetSearchCriteria(Criteria(0, 2, 1));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }));
    for (int i : {1, 2})
    {
        // The next user searches only after the previous one is in the room. This fixes the seats,
        // so user i holds seat i in the checks below.
        users.Queue(i).SetSearchCriteria(Criteria(0, 2));
        ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(i); }));
    }
    ASSERT_TRUE(users.RunUntil([&] { return users.Queue(0).IsRoomFull(); }));
    // Each joiner's own seat, as it tells the room it sat down.
    ASSERT_TRUE(users.RunUntil([&] { return host.slotsChanged.size() == 2; }));
    // Drops the changes caused by sitting down, so the list compared below holds only those caused
    // by the two members getting ready.
    host.slotsChanged.clear();

    users.Queue(1).SetReady(true);
    users.Queue(2).SetReady(true);
    ASSERT_TRUE(users.RunUntil([&] { return users.Queue(0).IsSlotReady(1) && users.Queue(0).IsSlotReady(2); }, 120,
                               0.25f));
    EXPECT_EQ(host.slotsChanged, (std::vector<int32_t>{1, 2}));

    users.Queue(0).SetReady(true);
    ASSERT_TRUE(users.Queue(0).AreAllPlayersReady());
    // A zero time step shows that the start depends on the room being full and ready, not on time
    // passing, and that a single update is enough for the host.
    users.Queue(0).Update(0.0f);
    ASSERT_EQ(users.Starts(0).starts.size(), 1u);
    EXPECT_FALSE(users.Queue(0).IsActive());
    // Members receive the start through the online service, so unlike the host they need further
    // frames.
    ASSERT_TRUE(users.RunUntil([&] { return users.Starts(1).starts.size() == 1 && users.Starts(2).starts.size() == 1; }));

    const PendingMatchStart& first = *users.Starts(0).starts[0];
    Vector<uint8_t> expected;
    // The host's set-up in its written form is the reference. Comparing bytes covers whatever the
    // format writes, without listing fields here.
    WriteGameSetup(*first.GetGameSetup(), expected, 2);
    for (int i : {0, 1, 2})
    {
        const PendingMatchStart& start = *users.Starts(i).starts[0];
        Vector<uint8_t> bytes;
        WriteGameSetup(*start.GetGameSetup(), bytes, 2);
        EXPECT_EQ(ByteList(bytes), ByteList(expected)) << i;
        EXPECT_EQ(start.GetMatchId(), first.GetMatchId()) << i;
        // The turn order is compared separately from the set-up, since the start carries it on its
        // own.
        EXPECT_EQ(std::vector<uint32_t>(start.GetSlotOrder().Begin(), start.GetSlotOrder().End()),
                  std::vector<uint32_t>(first.GetSlotOrder().Begin(), first.GetSlotOrder().End()));
        EXPECT_EQ(start.GetLocalSlot(), static_cast<uint32_t>(i)) << i;
        EXPECT_EQ(start.IsLocalHost(), i == 0) << i;
        EXPECT_FALSE(users.Queue(i).IsActive()) << i;
        // Every seat has a character before the start.
        for (uint32_t s = 0; s < 3; ++s)
        {
            // Users 1 and 2 asked for no character, so theirs must have been filled in by the time
            // the match starts; 0 would mean a seat still without one.
            EXPECT_NE(start.GetGameSetup()->GetSlot(s).GetPlayer()->GetDetails().GetCharacter(), 0) << i;
        }
    }
    // The online room stays for the match.
    EXPECT_EQ(users.online.LobbyOf(1), users.online.LobbyOf(0));
    EXPECT_EQ(host.queueJoined, 1);
    EXPECT_EQ(host.roomEntered, 1);
    EXPECT_EQ(host.membersChanged, 2);
    // Starting a match ends the queue without leaving the room, so the queue-left signal is raised
    // once and the room-left signal not at all.
    EXPECT_EQ(host.roomLeft, 0);
    EXPECT_EQ(host.queueLeft, 1);
    EXPECT_EQ(member.queueJoined, 1);
    EXPECT_EQ(member.roomEntered, 1);
    EXPECT_EQ(member.queueLeft, 1);
}

// A ranked match's seed and turn order are the lobby's draw: a host that picks its own (here a seed
// of its choosing) is overridden for every machine, itself too, and all start the same match. A
// friendly match keeps the host's choice.
TEST(OnlineQueue, ARankedMatchPlaysTheLobbysDrawAndAFriendlyOneTheHostsChoice)
{
    for (const int32_t type : {1, 0})
    {
        SCOPED_TRACE(type == 1 ? "ranked" : "friendly");
        QueueUsers users(2);
        users.online.EnableMatchDraws();
        constexpr uint32_t kChosen = 12345;
        // A fixed seed makes the host's choice recognisable: if it turns up as the match id, the
        // host decided, otherwise the draw did.
        users.Queue(0).SetSeedSource([] { return kChosen; });
        users.Queue(0).SetSearchCriteria(Criteria(type, 1));
        ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }, 240));
        // Taken before the second player arrives, so that it can be compared with the draw in
        // force after the start.
        const uint64_t drawAtCreation = users.online.MatchDraw(0);
        ASSERT_NE(drawAtCreation, 0u);
        users.Queue(1).SetSearchCriteria(Criteria(type, 1));
        // Waits for the member's seat as well as the full room, because its ready mark is then
        // looked for in seat 1.
        ASSERT_TRUE(users.RunUntil(
            [&] { return users.Queue(0).IsRoomFull() && users.Queue(1).GetLocalSeatIndex() == 1; }, 240));
        users.Queue(1).SetReady(true);
        ASSERT_TRUE(users.RunUntil([&] { return users.Queue(0).IsSlotReady(1); }));
        users.Queue(0).SetReady(true);
        ASSERT_TRUE(users.RunUntil(
            [&] { return users.Starts(0).starts.size() == 1 && users.Starts(1).starts.size() == 1; }));

        const uint64_t draw = users.online.MatchDraw(0);
        EXPECT_EQ(draw != drawAtCreation, type == 1) << "only a ranked start draws anew";
        Vector<int32_t> drawnOrder;
        uint64_t drawnSeed = 0;
        // Turns the lobby's draw into the seat order and seed expected for two players, giving
        // values to compare that do not come from the host's start.
        DrawMatchStart(draw, 2, drawnOrder, drawnSeed);
        const PendingMatchStart& host = *users.Starts(0).starts[0];
        // In a ranked match the id must be the drawn seed; in a friendly one it stays the host's
        // 12345.
        EXPECT_EQ(host.GetMatchId(), type == 1 ? drawnSeed : kChosen);
        if (type == 1)
        {
            EXPECT_EQ(std::vector<uint32_t>(host.GetSlotOrder().Begin(), host.GetSlotOrder().End()),
                      (std::vector<uint32_t>{static_cast<uint32_t>(drawnOrder[0]),
                                             static_cast<uint32_t>(drawnOrder[1])}));
        }
        // Whichever side decided, the member has to agree with the host on id and order; only the
        // local seat and the host flag differ.
        for (int i : {0, 1})
        {
            const PendingMatchStart& start = *users.Starts(i).starts[0];
            EXPECT_EQ(start.GetMatchId(), host.GetMatchId()) << i;
            EXPECT_EQ(std::vector<uint32_t>(start.GetSlotOrder().Begin(), start.GetSlotOrder().End()),
                      std::vector<uint32_t>(host.GetSlotOrder().Begin(), host.GetSlotOrder().End()))
                << i;
            EXPECT_EQ(start.GetLocalSlot(), static_cast<uint32_t>(i));
            EXPECT_EQ(start.IsLocalHost(), i == 0);
        }
    }
}

TEST(OnlineQueue, AFailedJoinAvoidsThatRoomUnlessItIsTheOnlyOne)
{
    // With two rooms a refused searcher has another to try; with one room it has none, and the
    // expected outcome is different.
    for (const int rooms : {2, 1})
    {
        QueueUsers users(rooms + 1);
        ListenerKeeper refusals;
        // Each room refuses every joiner and says which room was tried.
        std::vector<int> tried;
        for (int i = 1; i <= rooms; ++i)
        {
            users.OpenRoom(i, false);
            // The room's owner is asked about a joiner through this event. Clearing accept turns
            // the joiner away, and the index records which room was tried.
            refusals.On(users.online.System(i).GetEventHub().Event<OnlineEvent::MemberJoined>(),
                        [&tried, i](uint64_t, const WideString&, ByteReader&, bool& accept) {
                            tried.push_back(i);
                            accept = false;
                        });
        }
        users.Queue(0).SetSearchCriteria(Criteria(0, 3));
        if (rooms == 2)
        {
            ASSERT_TRUE(users.RunUntil([&] { return tried.size() >= 2; }, 400));
            // The room that refused first must not be the next one picked while another is
            // available.
            EXPECT_NE(tried[0], tried[1]);
        }
        else
        {
            ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }, 400));
            // The only room is tried once. After the refusal the searcher makes a room of its own
            // and becomes its host, rather than asking the same room again.
            EXPECT_EQ(tried, std::vector<int>{1});
            EXPECT_TRUE(users.Queue(0).IsHost());
            EXPECT_EQ(users.Count(0, "Error: Join disallowed."), 1u);
            EXPECT_EQ(users.Count(0, "Game room created."), 1u);
        }
    }
}

// A Leave given with no search running is kept and applied to the next one, so the queue ends
// before it has joined anything.
TEST(OnlineQueue, ALeaveWhileIdleEndsTheNextJoinAtOnce)
{
    QueueUsers users(1);
    SignalCounts counts(users.Queue(0));
    // Counted before the queue is used, to show at the end that the aborted join left no listener
    // behind on the event hub.
    const uint32_t listeners = users.online.System(0).GetEventHub().GetNumListeners();
    users.Queue(0).Leave();
    users.Queue(0).SetSearchCriteria(Criteria(0, 0));
    users.Frame();
    EXPECT_FALSE(users.Queue(0).IsActive());
    EXPECT_EQ(counts.queueLeft, 1);
    EXPECT_EQ(counts.queueJoined, 0);
    // The whole log is compared, so a search line would fail the test: the queue must stop before
    // it contacts the service.
    EXPECT_EQ(users.Lines(0), (std::vector<std::string>{"Leaving Queue...", "Left Queue."}));
    EXPECT_EQ(users.online.System(0).GetEventHub().GetNumListeners(), listeners);
}

TEST(OnlineQueue, AMemberLeavesRatherThanStartAMatchWithoutItsSeat)
{
    QueueUsers users(2);
    SignalCounts member(users.Queue(1));
    users.Queue(0).SetSearchCriteria(Criteria(0, 1));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }));
    users.Queue(1).SetSearchCriteria(Criteria(0, 1));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(1) && users.Queue(0).IsRoomFull(); }));
    ASSERT_EQ(users.Queue(1).GetLocalSeatIndex(), 1);

    // The host's room, with the member's seat held by somebody else.
    std::unique_ptr<GameSetup> setup(GameSetup::Clone(*users.Queue(0).GetRoomSetup()));
    ASSERT_NE(setup, nullptr);
    // Any id other than the member's own will do: the start still looks complete, but seat 1 now
    // belongs to another player.
    setup->GetSlot(1).GetPlayer()->SetSteamId(users.online.Id(1) + 1000);
    Vector<int32_t> order;
    order.PushBack(1);
    order.PushBack(0);
    Vector<uint8_t> bytes;
    WriteMatchStartData(*setup, order, 7, bytes);
    ByteReader reader(bytes.Begin(), bytes.Size());
    // Raises the event directly on the member's hub, without the host or a frame in between, so
    // the reaction can be checked right afterwards.
    users.online.System(1).GetEventHub().Event<OnlineEvent::MatchStarted>().Emit(reader);

    EXPECT_TRUE(users.Starts(1).starts.empty());
    EXPECT_FALSE(users.Queue(1).IsActive());
    // The member has to leave the room too and not just drop the start, since the match would go
    // on without it.
    EXPECT_EQ(member.roomLeft, 1);
    EXPECT_EQ(users.Count(1, "Error: the match start holds no seat of ours."), 1u);
}

TEST(OnlineQueue, AfterAQueuedMatchBothPlayersTakeTheRoomBackIntoTheQueueAndPlayAgain)
{
    QueueUsers users(2);
    // The argument is the total of starts so far, not one per call: the keepers hold on to earlier
    // starts, so the second match is awaited as a count of 2.
    const auto playMatch = [&users](size_t match) {
        users.Queue(0).SetReady(true);
        users.Queue(1).SetReady(true);
        ASSERT_TRUE(users.RunUntil([&] { return users.Starts(1).starts.size() == match; }, 240, 0.25f));
        ASSERT_EQ(users.Starts(0).starts.size(), match);
    };
    users.Queue(0).SetSearchCriteria(Criteria(0, 1));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }));
    users.Queue(1).SetSearchCriteria(Criteria(0, 1));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(1) && users.Queue(0).IsRoomFull(); }));
    playMatch(1);
    // Remembered so that the second match can be shown to run in this same online room.
    const uint64_t room = users.online.LobbyOf(0);
    // As the host's results screen does on entering.
    users.online.System(0).EndMatch();

    // Both users go back by themselves, each with the set-up, seat and host flag from its own
    // start, as separate machines would.
    for (int i : {0, 1})
    {
        PendingMatchStart& start = *users.Starts(i).starts[0];
        QueueRejoin rejoin;
        rejoin.roomOwner = start.IsLocalHost();
        rejoin.localSeat = static_cast<int32_t>(start.GetLocalSlot());
        rejoin.host = RoomHost{users.online.Id(0), 0};
        // The set-up of the finished match is taken out of the start and becomes the basis of the
        // room the queue goes on with.
        RejoinQueueFromMatch(users.Queue(i), users.online.System(i), start.TakeGameSetup(), rejoin);
        // No frame has run since the call, so entering the room again is immediate and needs no
        // new search.
        EXPECT_TRUE(users.InRoom(i)) << i;
        EXPECT_EQ(users.Queue(i).GetLocalSeatIndex(), i) << i;
        EXPECT_EQ(users.Count(i, "Joined Queue from game room in progress."), 1u) << i;
    }
    EXPECT_TRUE(users.Queue(0).IsRoomFull());
    playMatch(2);
    EXPECT_EQ(users.online.LobbyOf(1), room) << "the same room";
    EXPECT_EQ(users.Starts(1).starts[1]->GetMatchId(), users.Starts(0).starts[1]->GetMatchId());
}

TEST(OnlineQueue, AQueuedMatchWhoseRoomIsGoneSearchesAgainWithItsCriteria)
{
    // There is no match here, only the set-up one would have left behind: three seats with
    // characters 1, 2 and 3, with the local player in seat 1.
    QueueUsers users(1);
    GameSetup* setup = new GameSetup();
    setup->SetQueuedMatch(true);
    setup->SetMap(12 + 3);
    setup->SetSlot(0, CreateOccupiedSlot(0, 1, WideString(u"p"), 26));
    setup->SetSlot(1, CreateOccupiedSlot(1, 2, WideString(u"q"), 26));
    setup->SetSlot(2, CreateOccupiedSlot(2, 3, WideString(u"r"), 26));
    setup->GetSlot(1).SetKind(kSlotPublicOnline);
    QueueRejoin rejoin;
    // With the room lost there is nothing to go back to, so the queue builds search criteria from
    // the old set-up and starts over.
    rejoin.roomLost = true;
    rejoin.localSeat = 1;
    RejoinQueueFromMatch(users.Queue(0), users.online.System(0), setup, rejoin);
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }));
    // Nobody else searches: the queue makes a room like the last one.
    const GameSetup& room = *users.Queue(0).GetRoomSetup();
    EXPECT_EQ(room.GetMap(), 12 + 3);
    // Three seats including the host's own, the same size as the match before.
    EXPECT_EQ(users.Queue(0).CountOpenSlots(), 3u);
    // The player had character 2 in seat 1 and now sits in seat 0 as host: the character follows
    // the player, not the seat number.
    EXPECT_EQ(room.GetSlot(0).GetPlayer()->GetDetails().GetCharacter(), 2) << "the local seat's character";
}

TEST(OnlineQueue, AfterTheHostLeftTheNewOwnerTakesTheFirstSeatAndTheQueueFillsTheOpenOne)
{
    QueueUsers users(4);
    users.Queue(0).SetSearchCriteria(Criteria(0, 2));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }));
    for (int i : {1, 2})
    {
        users.Queue(i).SetSearchCriteria(Criteria(0, 2));
        ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(i); }));
    }
    ASSERT_TRUE(users.RunUntil([&] { return users.Queue(0).IsRoomFull(); }));
    for (int i : {0, 1, 2})
    {
        users.Queue(i).SetReady(true);
    }
    ASSERT_TRUE(users.RunUntil([&] { return users.Starts(1).starts.size() == 1 && users.Starts(2).starts.size() == 1; },
                               240, 0.25f));

    // The host leaves during the match; the room passes to a member, and each match clears the seat.
    users.online.System(0).LeaveRoom();
    // Both members must have seen the host go before either returns to the queue, otherwise they
    // would work from different views of the room.
    ASSERT_TRUE(users.RunUntil([&] {
        return users.online.Log(1).Count("MemberLeft " + users.online.IdText(0)) == 1 &&
               users.online.Log(2).Count("MemberLeft " + users.online.IdText(0)) == 1;
    }));
    // The service picks the new owner, so the test accepts either member: user 1 if its log says
    // so, otherwise user 2, which the next line confirms.
    const int owner = users.online.Log(1).Has("HostChanged " + users.online.IdText(1)) ? 1 : 2;
    ASSERT_TRUE(users.online.Log(owner).Has("HostChanged " + users.online.IdText(owner)));
    // The owner's results screen ends the match, which opens the room to joiners again.
    users.online.System(owner).EndMatch();
    for (int i : {1, 2})
    {
        PendingMatchStart& start = *users.Starts(i).starts[0];
        GameSetup* setup = start.TakeGameSetup();
        // Empties the departed host's seat in each remaining player's own set-up, as the match
        // would have done.
        setup->GetSlot(0).ClearPlayer();
        QueueRejoin rejoin;
        rejoin.roomOwner = i == owner;
        rejoin.localSeat = static_cast<int32_t>(start.GetLocalSlot());
        rejoin.host = RoomHost{users.online.Id(owner), owner};
        RejoinQueueFromMatch(users.Queue(i), users.online.System(i), setup, rejoin);
        // If user 1 is the new owner, it moves from seat 1 to seat 0 while user 2 stays in seat 2,
        // which leaves seat 1 open. If user 2 is, seat 2 becomes the open one.
        EXPECT_EQ(users.Queue(i).GetLocalSeatIndex(), i == owner ? 0 : i) << i;
    }
    const GameSetup& room = *users.Queue(owner).GetRoomSetup();
    EXPECT_EQ(room.GetSlot(0).GetPlayer()->GetSteamId(), users.online.Id(owner));
    EXPECT_EQ(room.GetSlot(0).GetKind(), kSlotLocalHuman);
    // The owner's former seat has to be emptied by the move; otherwise the same player would hold
    // two seats and the room would look full.
    EXPECT_FALSE(room.GetSlot(static_cast<uint32_t>(owner)).HasPlayer());
    EXPECT_FALSE(users.Queue(owner).IsRoomFull());

    // A new player's search finds the room by its published set-up and fills it; the next match
    // starts from the new owner.
    users.Queue(3).SetSearchCriteria(Criteria(0, 2));
    // The joiner being in the room is not enough: the owner must count it as full as well, since
    // the owner starts the match.
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(3) && users.Queue(owner).IsRoomFull(); }, 240));
    EXPECT_EQ(users.online.LobbyOf(3), users.online.LobbyOf(owner));
    for (int i : {1, 2, 3})
    {
        users.Queue(i).SetReady(true);
    }
    ASSERT_TRUE(users.RunUntil([&] { return users.Starts(3).starts.size() == 1; }, 240, 0.25f));
    // Index 1 is the owner's second start. Its first came from the match under the old host, where
    // it was only a member.
    EXPECT_TRUE(users.Starts(owner).starts[1]->IsLocalHost());
}

// Every member, not only the host, must learn each joiner's seat before anyone readies: a member
// waits for its own full room before it presses Ready.
TEST(OnlineQueue, EveryMemberSeesTheRoomFullWithTheSameSeats)
{
    QueueUsers users(3);
    users.Queue(0).SetSearchCriteria(Criteria(0, 2));
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }));
    for (int i : {1, 2})
    {
        users.Queue(i).SetSearchCriteria(Criteria(0, 2));
        ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(i); }));
    }
    // Waits for all three views together, since the members learn of the last joiner separately
    // from the host.
    ASSERT_TRUE(users.RunUntil([&] {
        return users.Queue(0).IsRoomFull() && users.Queue(1).IsRoomFull() && users.Queue(2).IsRoomFull();
    }));
    for (int i : {0, 1, 2})
    {
        EXPECT_EQ(users.Queue(i).GetLocalSeatIndex(), i);
        for (uint32_t s = 0; s < 3; ++s)
        {
            const GameSetupSlot& slot = users.Queue(i).GetRoomSetup()->GetSlot(s);
            // Checked fatally, because the next line reads the player of this seat.
            ASSERT_TRUE(slot.HasPlayer()) << i << " " << s;
            EXPECT_EQ(slot.GetPlayer()->GetSteamId(), users.online.Id(static_cast<int>(s))) << i << " " << s;
        }
    }
}

// A service that fails every request at once (not reached): the queue's attempts wait 1 s, 2 s,
// 4 s ... up to 30 s after each error, each error logged once, never more than one a second; it
// says the service cannot be reached meanwhile, and finds a room once the service answers again.
TEST(OnlineQueue, AnUnreachableServiceIsSearchedAgainAfterDoublingPauses)
{
    QueueUsers users(1);
    // Set before the search begins, so that the very first attempt already fails.
    users.online.Services(0).SetRefused(true);
    users.Queue(0).SetSearchCriteria(Criteria(0, 0));
    constexpr float kFrame = 1.0f / 30.0f;
    std::vector<float> attempts;
    float now = 0.0f;
    bool saidUnreachable = false;
    // 3000 frames are 100 s of queue time: enough for the attempt at about 91 s, too short for the
    // next at about 121 s.
    for (int frame = 0; frame < 100 * 30; ++frame)
    {
        // An attempt is noticed by the number of search lines growing during a frame, and is dated
        // with the time at which that frame began.
        const size_t before = users.Count(0, "Searching for game rooms...");
        users.Frame(kFrame);
        if (users.Count(0, "Searching for game rooms...") != before)
        {
            attempts.push_back(now);
        }
        saidUnreachable = saidUnreachable || users.Queue(0).IsServiceUnreachable();
        now += kFrame;
    }
    // About 0, 1, 3, 7, 15, 31, 61 and 91 s of the frame clock: each pause, plus the few frames the
    // failing attempt itself takes.
    ASSERT_EQ(attempts.size(), 8u);
    // Each pause doubles the one before until 16 would become 32, where the limit of 30 takes over
    // and stays.
    const float pauses[] = {1, 2, 4, 8, 16, 30, 30};
    for (size_t i = 1; i < attempts.size(); ++i)
    {
        // Half a frame of slack absorbs rounding in the summed float clock. The upper limit allows
        // five frames more for the failing requests themselves.
        EXPECT_GE(attempts[i] - attempts[i - 1], pauses[i - 1] - kFrame / 2) << "attempt " << i;
        EXPECT_LE(attempts[i] - attempts[i - 1], pauses[i - 1] + 5 * kFrame) << "attempt " << i;
    }
    // An attempt ends when making a room fails, so errors, retry notices and attempts must agree
    // in number; a repeated message would break the match.
    EXPECT_EQ(users.Count(0, "Error: Game room create failed."), attempts.size());
    EXPECT_EQ(users.Matching(0, "Searching again in ").size(), attempts.size());
    EXPECT_TRUE(saidUnreachable);
    // Still true in the middle of a pause, so the state lasts between attempts and does not
    // flicker with each one.
    EXPECT_TRUE(users.Queue(0).IsServiceUnreachable());

    users.online.Services(0).SetRefused(false);
    // The service may recover just after an attempt failed, so the wait covers the longest pause
    // of 30 s and one second more.
    ASSERT_TRUE(users.RunUntil([&] { return users.InRoom(0); }, 31 * 30, kFrame));
    EXPECT_FALSE(users.Queue(0).IsServiceUnreachable());
    // Success also clears the pending retry, so no countdown to another search remains while the
    // user is in a room.
    EXPECT_EQ(users.Queue(0).GetRetrySecondsLeft(), 0.0f);
}

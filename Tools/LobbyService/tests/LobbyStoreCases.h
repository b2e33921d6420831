/*
 * Checks key binding, purging, achievements, leaderboards and match ratings through LobbyStore
 * calls alone. Table pairs a readable name with each case function, and a back end's test walks
 * it, handing every case a rig. The cases expect an empty database: several bind ids or look up
 * boards that must not exist yet, so each run needs a fresh rig. Within a case, the stores a rig
 * opens share their data, which lets two threads race or a second store read back what the first
 * wrote.
 */
#pragma once
// What every back end of LobbyStore must show, as a table of cases over the interface alone. A rig
// opens stores on one shared database (each Open a store of its own, as two processes would).

#include "LobbyService/LobbyStore.h"
#include "LobbyService/MatchRatings.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class LobbyStoreRig
{
public:
    virtual ~LobbyStoreRig() = default;
    // The caller owns the store. Each call must reach the same database, since cases write through
    // one store and read through another.
    virtual std::unique_ptr<LobbyStore> Open() = 0;
};

namespace LobbyStoreCases
{
// Fills all 32 bytes with one value, so two keys are equal exactly when their fills are.
inline void Key(uint8_t fill, uint8_t (&key)[32])
{
    for (uint8_t& byte : key)
        byte = fill;
}

// Two threads bind one unknown id with different keys, each through its own store. A store that
// looked the id up and inserted it in separate, unguarded steps could tell both that they had won.
inline void SimultaneousFirstLogInsBindOneKey(LobbyStoreRig& rig)
{
    // In a single round the calls may happen to run one after the other, so the race is tried 20
    // times, with ids 1000 to 1019 so that each round starts with an unbound one.
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round)
    {
        std::unique_ptr<LobbyStore> a = rig.Open();
        std::unique_ptr<LobbyStore> b = rig.Open();
        // Checked before the thread starts: a failed ASSERT returns, and destroying a std::thread
        // that is still joinable ends the program.
        ASSERT_TRUE(a && b);
        const uint64_t user = 1000 + static_cast<uint64_t>(round);
        // Failed counts as neither bound nor refused below. The other thread writes second, which
        // is read only after the join, so no lock is needed.
        LobbyStore::Binding first = LobbyStore::Binding::Failed;
        LobbyStore::Binding second = LobbyStore::Binding::Failed;
        std::thread other(
            [&]
            {
                uint8_t key[32];
                Key(2, key);
                second = b->BindKey(user, key, "b");
            });
        uint8_t key[32];
        Key(1, key);
        first = a->BindKey(user, key, "a");
        other.join();
        // One winner and one loser give 1 and 1; two winners would give 2 and 0.
        const int bound = (first == LobbyStore::Binding::Bound) + (second == LobbyStore::Binding::Bound);
        const int refused = (first == LobbyStore::Binding::Refused) + (second == LobbyStore::Binding::Refused);
        ASSERT_EQ(1, bound) << "round " << round;
        ASSERT_EQ(1, refused) << "round " << round;
        // The winner's key matches from now on.
        uint8_t winner[32];
        // The fill follows the winner: 1 if a bound the id, 2 if b did. Asking through a also
        // shows that it sees a binding made by b.
        Key(first == LobbyStore::Binding::Bound ? 1 : 2, winner);
        EXPECT_EQ(LobbyStore::Binding::Matches, a->BindKey(user, winner, "again"));
    }
}

// A first log-in the service holds back binds nothing; the users not seen since a time who hold
// nothing (no achievement, score or rating) are removed, nobody else, and their ids are free again.
inline void HeldBackFirstLogInsBindNothingAndUnusedUsersArePurged(LobbyStoreRig& rig)
{
    using Binding = LobbyStore::Binding;
    std::unique_ptr<LobbyStore> store = rig.Open();
    uint8_t key[32];
    Key(5, key);
    uint8_t other[32];
    Key(6, other);
    // The last argument says whether an unknown id may be bound. With false the id stays free, as
    // the Bound on the next line shows.
    EXPECT_EQ(Binding::Unbound, store->BindKey(1, key, "held back", false));
    EXPECT_EQ(Binding::Bound, store->BindKey(1, key, "one", true));
    EXPECT_EQ(Binding::Matches, store->BindKey(1, key, "one", false)) << "a known id logs in whatever the limit";
    EXPECT_EQ(Binding::Refused, store->BindKey(1, other, "thief", false));
    // Users 2, 3, 4 hold an achievement, a score, a rating; 5 holds nothing, as 1.
    for (uint64_t user = 2; user <= 5; ++user)
        ASSERT_EQ(Binding::Bound, store->BindKey(user, key, "user " + std::to_string(user), true));
    ASSERT_TRUE(store->StoreAchievements(2, {"Achievement_A"}));
    ASSERT_TRUE(store->AddBoard("Combined"));
    int32_t rank = 0;
    ASSERT_TRUE(store->UploadScore(store->FindBoard("Combined"), 3, kUploadForceUpdate, 1000, {}, rank));
    // The function given edits the ratings of the listed users and returns true to have them
    // written. It adds no score, so user 4 is kept for its rating alone.
    ASSERT_TRUE(store->ApplyMatchRatings({4},
                                         [](std::map<uint64_t, StoredRatings>& ratings, std::vector<RatedScore>&)
                                         {
                                             ratings[4].sizes[0].games = 1;
                                             return true;
                                         }));
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    EXPECT_EQ(0, store->PurgeUnusedUsers(now - 3600)) << "every user was seen within the hour";
    // With the cutoff an hour ahead, every user counts as not seen since, so only what they hold
    // protects them: 2, 3 and 4 stay, 1 and 5 go.
    EXPECT_EQ(2, store->PurgeUnusedUsers(now + 3600));
    for (uint64_t user = 2; user <= 4; ++user)
        EXPECT_EQ(Binding::Matches, store->BindKey(user, key, "kept", false)) << user;
    EXPECT_EQ(Binding::Unbound, store->BindKey(1, key, "gone", false));
    // User 5 was bound with the other key before, so Bound instead of Refused shows that the old
    // key went with the user.
    EXPECT_EQ(Binding::Bound, store->BindKey(5, other, "five again", true)) << "a purged id is free";
}

// Storing replaces a user's whole set instead of adding to it: user 7 goes from A and B to B
// alone. Neither user is bound first, so flags can be stored for an id that never logged in.
inline void AchievementsRoundTrip(LobbyStoreRig& rig)
{
    std::unique_ptr<LobbyStore> store = rig.Open();
    std::set<std::string> names;
    ASSERT_TRUE(store->LoadAchievements(7, names));
    EXPECT_TRUE(names.empty());
    ASSERT_TRUE(store->StoreAchievements(7, {"Achievement_A", "Achievement_B"}));
    ASSERT_TRUE(store->StoreAchievements(8, {"Achievement_C"}));
    ASSERT_TRUE(store->StoreAchievements(7, {"Achievement_B"})) << "a flag cleared";
    // A second store reads, so the sets must come from the shared database and not from the
    // writer's memory.
    std::unique_ptr<LobbyStore> reader = rig.Open();
    ASSERT_TRUE(reader->LoadAchievements(7, names));
    EXPECT_EQ((std::set<std::string>{"Achievement_B"}), names);
    // names still holds user 7's flag here; the load must replace it, or B would turn up beside C.
    ASSERT_TRUE(reader->LoadAchievements(8, names));
    EXPECT_EQ((std::set<std::string>{"Achievement_C"}), names);
}

// Follows one board from its creation through downloads to updates. Later steps build on the
// entries earlier ones left, so their order matters.
inline void ScoresRankAndReplace(LobbyStoreRig& rig)
{
    std::unique_ptr<LobbyStore> store = rig.Open();
    // An id of 0 means that there is no such board.
    EXPECT_EQ(0u, store->FindBoard("2-Player"));
    ASSERT_TRUE(store->AddBoard("2-Player"));
    ASSERT_TRUE(store->AddBoard("2-Player")) << "again changes nothing";
    const uint64_t board = store->FindBoard("2-Player");
    ASSERT_NE(0u, board);
    uint8_t key[32];
    Key(3, key);
    ASSERT_EQ(LobbyStore::Binding::Bound, store->BindKey(1, key, "one"));
    int32_t rank = 0;
    // Users 1..4 with 1200, 1500, 1200, 900: user 3 ties user 1 and ranks after it.
    const int32_t scores[] = {1200, 1500, 1200, 900};
    for (uint64_t user = 1; user <= 4; ++user)
    {
        // Each upload carries the user's id as its details, so the download can show that details
        // stay with their entry.
        ASSERT_TRUE(store->UploadScore(board, user, kUploadForceUpdate, scores[user - 1], {static_cast<int32_t>(user)}, rank));
    }
    // rank holds the answer to the last upload, and 900 is the lowest of the four scores.
    EXPECT_EQ(4, rank);
    EXPECT_EQ(4, store->CountEntries(board));
    std::vector<StoredEntry> entries;
    // Global ranges are ranks counted from 1 with both ends included; asking beyond the last entry
    // just returns fewer.
    ASSERT_TRUE(store->Download(board, kLeaderboardGlobal, 1, 10, 0, entries));
    ASSERT_EQ(4u, entries.size());
    const uint64_t order[] = {2, 1, 3, 4};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(order[i], entries[i].user);
        EXPECT_EQ(static_cast<int32_t>(i + 1), entries[i].globalRank);
        EXPECT_EQ((std::vector<int32_t>{static_cast<int32_t>(order[i])}), entries[i].details);
    }
    EXPECT_EQ("one", entries[1].name);
    // A range in the middle, and one past the end.
    ASSERT_TRUE(store->Download(board, kLeaderboardGlobal, 2, 3, 0, entries));
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(1u, entries[0].user);
    EXPECT_EQ(3, entries[1].globalRank);
    ASSERT_TRUE(store->Download(board, kLeaderboardGlobal, 5, 9, 0, entries));
    EXPECT_TRUE(entries.empty());
    // Around the user: 0..0 is the user's own entry.
    ASSERT_TRUE(store->Download(board, kLeaderboardAroundUser, 0, 0, 3, entries));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(3u, entries[0].user);
    // The entry keeps its rank on the whole board, though it is the only one returned.
    EXPECT_EQ(3, entries[0].globalRank);
    ASSERT_TRUE(store->Download(board, kLeaderboardAroundUser, 0, 0, 99, entries));
    EXPECT_TRUE(entries.empty()) << "a user without an entry";
    // Friends: no list is kept, so the user's own entry.
    ASSERT_TRUE(store->Download(board, kLeaderboardFriends, 0, 0, 4, entries));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(4, entries[0].globalRank);
    ASSERT_TRUE(store->Download(board, kLeaderboardFriends, 0, 0, 99, entries));
    EXPECT_TRUE(entries.empty());

    // A forced update replaces a better score; keep-best does not take a worse one.
    ASSERT_TRUE(store->UploadScore(board, 2, kUploadForceUpdate, 1000, {9}, rank));
    // User 2 falls from 1500 to 1000, below both scores of 1200 and above 900.
    EXPECT_EQ(3, rank);
    ASSERT_TRUE(store->UploadScore(board, 1, kUploadKeepBest, 100, {9}, rank));
    // The upload succeeds and reports the rank of the kept 1200. It must not count as an update
    // either, or user 1 would fall behind user 3 in the tie.
    EXPECT_EQ(1, rank);
    ASSERT_TRUE(store->Download(board, kLeaderboardGlobal, 1, 4, 0, entries));
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(1200, entries[0].score);
    EXPECT_EQ(1000, entries[2].score);
    EXPECT_EQ(4, store->CountEntries(board));
    // The re-updated tie now ranks after the one that kept its old update.
    ASSERT_TRUE(store->UploadScore(board, 1, kUploadForceUpdate, 1200, {1}, rank));
    EXPECT_EQ(2, rank);
    EXPECT_FALSE(store->UploadScore(board, 1, 3, 1, {}, rank)) << "no such method";
}

// Text that would change a query built by pasting: it must come back byte for byte.
inline void HostileTextRoundTrips(LobbyStoreRig& rig)
{
    // The texts include the placeholder forms of both PostgreSQL and SQLite, and a two-byte UTF-8
    // letter.
    const std::string texts[] = {"O'Brien", "a'; DROP TABLE users; --", "$1 $2 ?1", "-- not a comment",
                                 "\"quoted\" \\ back", "caf\xc3\xa9 ; ;"};
    std::unique_ptr<LobbyStore> store = rig.Open();
    // The ids double as key fills, which is how the last check rebuilds the first user's key from
    // 50.
    uint64_t user = 50;
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        uint8_t key[32];
        Key(static_cast<uint8_t>(user), key);
        ASSERT_EQ(LobbyStore::Binding::Bound, store->BindKey(user, key, text));
        ASSERT_TRUE(store->StoreAchievements(user, {text, "Achievement_" + text}));
        std::set<std::string> names;
        ASSERT_TRUE(store->LoadAchievements(user, names));
        EXPECT_EQ((std::set<std::string>{text, "Achievement_" + text}), names);
        ASSERT_TRUE(store->AddBoard(text));
        const uint64_t board = store->FindBoard(text);
        ASSERT_NE(0u, board);
        int32_t rank = 0;
        ASSERT_TRUE(store->UploadScore(board, user, kUploadKeepBest, 10, {}, rank));
        std::vector<StoredEntry> entries;
        // Each text has a board of its own with one entry, so rank 1 must be this user.
        ASSERT_TRUE(store->Download(board, kLeaderboardGlobal, 1, 1, 0, entries));
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(text, entries[0].name);
        ++user;
    }
    // This is the second text without its last character.
    EXPECT_EQ(0u, store->FindBoard("a'; DROP TABLE users; -")) << "no prefix matches";
    uint8_t key[32];
    Key(50, key);
    EXPECT_EQ(LobbyStore::Binding::Matches, store->BindKey(50, key, texts[0])) << "the users are all there";
}

// SQLite would keep what PostgreSQL refuses: every back end holds text to one rule, so a user's name
// with NUL or bad UTF-8 is kept as no name and such a board or achievement name is refused, alike.
inline void NamesWithNulOrBadUtf8AreTreatedAlike(LobbyStoreRig& rig)
{
    // The first text needs its length, 3 + 1 + 6 = 10, because a plain literal would end at the
    // NUL. The last two are valid UTF-8 but hold control characters, which the rule bars as well.
    const std::string bad[] = {std::string("nul\0inside", 10), "bad \xc3\x28", "lone \x80", "surrogate \xed\xa0\x80",
                               "overlong \xc0\xaf", "cut \xe2\x82", "control \x01", "delete \x7f"};
    std::unique_ptr<LobbyStore> store = rig.Open();
    ASSERT_TRUE(store->AddBoard("Names"));
    const uint64_t board = store->FindBoard("Names");
    uint64_t user = 80;
    for (const std::string& text : bad)
    {
        // The id stands for the text in a failure message, as the texts hold bytes that may not
        // print: 80 is the first, 87 the last.
        SCOPED_TRACE(user);
        uint8_t key[32];
        Key(static_cast<uint8_t>(user), key);
        ASSERT_EQ(LobbyStore::Binding::Bound, store->BindKey(user, key, text));
        int32_t rank = 0;
        ASSERT_TRUE(store->UploadScore(board, user, kUploadForceUpdate, 10, {}, rank));
        std::vector<StoredEntry> entries;
        ASSERT_TRUE(store->Download(board, kLeaderboardFriends, 0, 0, user, entries));
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ("", entries[0].name) << "kept as no name";
        // One bad name refuses the whole set, the valid Achievement_A included.
        EXPECT_FALSE(store->StoreAchievements(user, {"Achievement_A", text}));
        std::set<std::string> names;
        ASSERT_TRUE(store->LoadAchievements(user, names));
        EXPECT_TRUE(names.empty()) << "nothing stored";
        EXPECT_FALSE(store->AddBoard(text));
        EXPECT_EQ(0u, store->FindBoard(text));
        // The store goes on serving.
        EXPECT_EQ(LobbyStore::Binding::Matches, store->BindKey(user, key, "named"));
        ASSERT_TRUE(store->Download(board, kLeaderboardFriends, 0, 0, user, entries));
        ASSERT_EQ(1u, entries.size());
        // The score was uploaded before this log-in, yet its entry shows the new name: entries
        // follow the user's current name.
        EXPECT_EQ("named", entries[0].name);
        ++user;
    }
}

// Creates the boards RateMatch writes to and collects their ids, with sizes[0] for two seats up to
// sizes[2] for four. It uses EXPECT because ASSERT cannot return from a function that yields a
// value.
inline RatingBoards AddRatingBoards(LobbyStore& store)
{
    RatingBoards boards;
    const char* const names[] = {"Combined", "2-Player", "3-Player", "4-Player"};
    for (const char* name : names)
        EXPECT_TRUE(store.AddBoard(name));
    boards.combined = store.FindBoard(names[0]);
    for (size_t size = 0; size < kRatedBoardSizes; ++size)
        boards.sizes[size] = store.FindBoard(names[size + 1]);
    return boards;
}

// A three-seat match of two new players and a computer seat: the computer counts as a new rating
// and is never stored; the scores are written with the ratings.
inline void AMatchWritesRatingsAndScoresTogether(LobbyStoreRig& rig)
{
    std::unique_ptr<LobbyStore> store = rig.Open();
    const RatingBoards boards = AddRatingBoards(*store);
    StoredRatings before;
    ASSERT_TRUE(store->LoadRatings(5, before));
    EXPECT_EQ(StoredRatings(), before) << "defaults before any match";
    // User 6 left first; those standing rank in seat order: user 5, then the computer.
    ASSERT_TRUE(RateMatch(*store, {{6, true, 3}, {5, false, 0}, {0, false, 0}}, boards));
    StoredRatings first;
    StoredRatings third;
    ASSERT_TRUE(store->LoadRatings(5, first));
    ASSERT_TRUE(store->LoadRatings(6, third));
    // sizes[1] is the three-seat size. First and last place end equally far from 1000, each with
    // one game counted.
    EXPECT_EQ((StoredRating{1020, 81, 1}), first.sizes[1]);
    EXPECT_EQ((StoredRating{980, 81, 1}), third.sizes[1]);
    EXPECT_EQ(StoredRating(), first.sizes[0]) << "other sizes untouched";
    StoredRatings computer;
    ASSERT_TRUE(store->LoadRatings(0, computer));
    EXPECT_EQ(StoredRatings(), computer);
    std::vector<StoredEntry> entries;
    ASSERT_TRUE(store->Download(boards.sizes[1], kLeaderboardGlobal, 1, 10, 0, entries));
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(5u, entries[0].user);
    // 1020 * 0.81 = 826.2, kept as 826.
    EXPECT_EQ(826, entries[0].score) << "1020 at 81%";
    EXPECT_EQ((std::vector<int32_t>{1}), entries[0].details);
    ASSERT_TRUE(store->Download(boards.combined, kLeaderboardGlobal, 1, 10, 0, entries));
    ASSERT_EQ(2u, entries.size());
    // The combined score averages the three sizes, an unplayed one counting 800: 2426 / 3 =
    // 808.67, which rounds up to 809.
    EXPECT_EQ(809, entries[0].score) << "(800 + 826 + 800) / 3";
    EXPECT_EQ(0, store->CountEntries(boards.sizes[0]));

    // A change that fails writes nothing.
    EXPECT_FALSE(store->ApplyMatchRatings({5}, [](std::map<uint64_t, StoredRatings>& ratings, std::vector<RatedScore>&)
                                          {
                                              ratings[5].sizes[1].points = 1;
                                              return false;
                                          }));
    StoredRatings after;
    ASSERT_TRUE(store->LoadRatings(5, after));
    EXPECT_EQ(first, after);
    EXPECT_FALSE(RateMatch(*store, {{5, false, 1}}, boards)) << "one seat is not rated";
}

// Two nodes finishing matches of one player at the same moment: each reads the other's result.
inline void MatchesOfOnePlayerFinishingTogetherLoseNoUpdate(LobbyStoreRig& rig)
{
    constexpr int kMatches = 15;
    std::unique_ptr<LobbyStore> a = rig.Open();
    std::unique_ptr<LobbyStore> b = rig.Open();
    ASSERT_TRUE(a && b);
    const RatingBoards boards = AddRatingBoards(*a);
    // RateMatch stands left of && so that it runs for every match; the other way round, one
    // failure would skip the rest.
    const auto play = [&](LobbyStore& store, uint64_t opponent, bool& ok)
    {
        ok = true;
        for (int match = 0; match < kMatches; ++match)
            ok = RateMatch(store, {{1, false, 1}, {opponent, false, 2}}, boards) && ok;
    };
    bool okA = false;
    bool okB = false;
    // User 1 plays in both threads against different opponents, so its ratings are what the two
    // stores contend for.
    std::thread other([&] { play(*b, 3, okB); });
    play(*a, 2, okA);
    other.join();
    EXPECT_TRUE(okA && okB);
    StoredRatings shared;
    ASSERT_TRUE(a->LoadRatings(1, shared));
    // 15 matches from each thread make 30 games. Two matches that read the same count and both
    // wrote it back would leave fewer.
    EXPECT_EQ(2 * kMatches, shared.sizes[0].games);
    std::vector<StoredEntry> entries;
    ASSERT_TRUE(b->Download(boards.sizes[0], kLeaderboardAroundUser, 0, 0, 1, entries));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ((std::vector<int32_t>{2 * kMatches}), entries[0].details) << "the board holds the last update";
}

struct Case
{
    const char* name;
    void (*run)(LobbyStoreRig&);
};

// Built on the first call and kept, so the reference stays valid. A new case runs only once it is
// listed here.
inline const std::vector<Case>& Table()
{
    static const std::vector<Case> cases = {
        {"two simultaneous first log-ins of one id bind one key", SimultaneousFirstLogInsBindOneKey},
        {"held-back first log-ins bind nothing; unused users are purged", HeldBackFirstLogInsBindNothingAndUnusedUsersArePurged},
        {"achievement flags round trip", AchievementsRoundTrip},
        {"scores rank, ties to the earlier update; forced updates replace", ScoresRankAndReplace},
        {"a match writes its ratings and scores together", AMatchWritesRatingsAndScoresTogether},
        {"matches of one player finishing together lose no update", MatchesOfOnePlayerFinishingTogetherLoseNoUpdate},
        {"names holding quotes, semicolons, placeholders and comments round-trip", HostileTextRoundTrips},
        {"names with NUL or bad UTF-8 are treated alike", NamesWithNulOrBadUtf8AreTreatedAlike},
    };
    return cases;
}
} // namespace LobbyStoreCases

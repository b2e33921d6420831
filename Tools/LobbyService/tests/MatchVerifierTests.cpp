/*
 * Follows a finished recording from the replay's output to the stored ratings. The first test
 * reads placings out of the replay's printed events and assigns them to seats through the start
 * data. The second runs whole verifications against a temporary SQLite store, with a shell script
 * as the replay program: Start either launches it or settles the verdict at once, and Finish
 * returns the verdict and changes ratings only when it is Rated.
 */
#include "LobbyService/MatchVerifier.h"
#include "RoomTraffic.h"

#include "online/GameSetup.h"
#include "online/SkillRating.h"

#include "Platform/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr uint32_t kBuild = 41;
constexpr uint64_t kHostUser = 11;
constexpr uint64_t kUserA = 12;
constexpr uint64_t kUserB = 13;

// The host in seat 0, A in 1, a computer in 2, B in 3; turn order seats 2, 0, 3, 1.
std::vector<uint8_t> FourSeatStart()
{
    const Vector<uint8_t> start = StartData(1, {kHostUser, kUserA, 0, kUserB}, {2, 0, 3, 1});
    return std::vector<uint8_t>(start.begin(), start.end());
}

// Holds one host command followed by A's departure, and builds that equal kBuild except, if the
// case wants it, A's. The computer's seat has no build entry.
std::unique_ptr<MatchRecording> Recording(uint32_t buildOfA)
{
    auto recording = std::make_unique<MatchRecording>();
    recording->lobby = 9;
    recording->host = kHostUser;
    recording->startData = FourSeatStart();
    recording->builds = {{kHostUser, kBuild}, {kUserA, buildOfA}, {kUserB, kBuild}};
    recording->entries.push_back(MatchRecording::Entry{kHostUser, 1, {1, 2, 3}, 0});
    recording->entries.push_back(MatchRecording::Entry{kHostUser, 0, {}, kUserA});
    recording->ended = true;
    return recording;
}

TEST(MatchVerifier, ReadsTheReplaysPlacingsInSessionOrder)
{
    std::vector<int32_t> placings;
    EXPECT_TRUE(ReadReplayPlacings("{\"event\":\"MatchTranscript\",\"turn\":1}\n"
                                   "{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[3,0,1,2],\"turns\":9}\n",
                                   placings));
    EXPECT_EQ((std::vector<int32_t>{3, 0, 1, 2}), placings);
    // Together these outputs show what is needed: exactly one complete MatchEnd line, a winner,
    // and a non-empty list of placings that are not negative and fit an int32_t. 99999999999 does
    // not fit, and two MatchEnd lines are refused although each is well formed.
    const char* const refused[] = {
        "", "{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[3,0\n",
        "{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[]}\n",
        "{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[-1,0]}\n",
        "{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[99999999999,0]}\n",
        "{\"event\":\"MatchEnd\",\"winner\":0,\"placings\":[0,1]}\n{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[1,0]}\n",
        // Stopped before one player was left (the record ran out): no peer rated that match.
        "{\"event\":\"MatchEnd\",\"winner\":-1,\"placings\":[0,0,2,0]}\n",
        "{\"event\":\"MatchEnd\",\"placings\":[0,1]}\n"};
    for (const char* output : refused)
        EXPECT_FALSE(ReadReplayPlacings(output, placings)) << output;

    std::vector<RatedSeat> seats;
    // Placings come by player; the n-th seated slot is player {2, 0, 3, 1}[n]: A plays first, then
    // B, the host, the computer.
    ASSERT_TRUE(SeatsOfReplayedMatch(FourSeatStart(), {3, 0, 1, 2}, seats));
    ASSERT_EQ(4u, seats.size());
    // In the player list, 0 stands at seat 1, so placings[0] = 3 goes to A; 1 stands at seat 3, so
    // B gets placings[1] = 0 and won. The host is player 2 and the computer, user 0, is player 3.
    const std::pair<uint64_t, int32_t> expected[] = {{kUserA, 3}, {kUserB, 0}, {kHostUser, 1}, {0, 2}};
    for (size_t i = 0; i < seats.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].first, seats[i].user);
        EXPECT_EQ(expected[i].second, seats[i].placing);
        EXPECT_EQ(expected[i].second != 0, seats[i].eliminated);
    }
    EXPECT_FALSE(SeatsOfReplayedMatch(FourSeatStart(), {0, 1}, seats)) << "a count that is not the match's";
}

// The script also tells where the verdict comes from: with null, Start must decide without a
// replay; otherwise the way the script ends decides.
struct VerdictCase
{
    const char* name;
    // The fake replay program's script; empty for none started.
    const char* script;
    bool tampered;
    uint32_t buildOfA;
    Verdict verdict;
};

TEST(MatchVerifier, OnlyAReplayThatEndsRatesTheMatchAndEverythingIsKept)
{
    // The placings [2,1,0,3] are by player: the host, player 2, won, then came B, A and the
    // computer. Exit code 2 fails the replay, while 5 gives Tampered although the same full
    // MatchEnd line was printed, so the output alone does not decide.
    const VerdictCase cases[] = {
        {"an honest match", "echo '{\"event\":\"MatchEnd\",\"winner\":2,\"placings\":[2,1,0,3]}'", false, kBuild,
         Verdict::Rated},
        {"a replay that diverges", "echo diverged at turn 3; exit 2", false, kBuild, Verdict::ReplayFailed},
        {"a replay over its wall limit", "sleep 60 & wait", false, kBuild, Verdict::ReplayKilled},
        {"a tampered match", nullptr, true, kBuild, Verdict::Tampered},
        // The peers refused a command out of its sender's turn and so did the replay, which played on.
        {"a command out of turn", "echo '{\"event\":\"MatchEnd\",\"winner\":2,\"placings\":[2,1,0,3]}'; exit 5",
         false, kBuild, Verdict::Tampered},
        {"a member of another build", nullptr, false, kBuild + 1, Verdict::OtherBuild},
    };
    for (const VerdictCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        std::string error;
        std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(folder / "lobby.sqlite3", error);
        ASSERT_TRUE(store) << error;
        RatingBoards boards;
        ASSERT_TRUE(store->AddBoard("Combined") && store->AddBoard("4-Player"));
        boards.combined = store->FindBoard("Combined");
        boards.sizes[2] = store->FindBoard("4-Player");

        const std::string program = folder / "replay";
        {
            // The inner scope closes the file before it is run: that flushes the text, and Linux
            // refuses to execute a file still open for writing. The script exits with 9 unless it
            // gets --replay and a non-empty record file, so a Rated verdict also shows that the
            // record was written before the launch.
            std::ofstream script(program);
            script << "#!/bin/sh\n[ \"$1\" = --replay ] && [ -s \"$2\" ] || exit 9\n" << (c.script ? c.script : "exit 9")
                   << "\n";
        }
        ASSERT_EQ(0, ::chmod(program.c_str(), 0700));
        // Only the case that outlives its wall limit has a short one: a loaded machine starts a shell slowly.
        const bool outlives = c.verdict == Verdict::ReplayKilled;
        VerifierSettings settings{program, folder.Path(), {10, 0, outlives ? 300u : 60000u}, kBuild};
        std::unique_ptr<MatchRecording> recording = Recording(c.buildOfA);
        recording->tampered = c.tampered;
        MatchVerification verification(settings, std::move(recording), 1);
        const Verdict started = verification.Start();
        EXPECT_EQ(c.script != nullptr ? Verdict::Running : c.verdict, started);
        // Finish is called even when Start launched nothing, and then has to repeat the verdict
        // Start gave.
        EXPECT_EQ(c.verdict, verification.Finish(*store, boards));
        EXPECT_EQ((std::vector<uint64_t>{kHostUser, kUserA, kUserB}), verification.GetUsers());
        // Checked for the cases without a replay too: the record is written whether or not one is
        // started.
        EXPECT_EQ(0, ::access(verification.GetRecordPath().c_str(), R_OK)) << "the record is kept";
        if (c.script != nullptr)
        {
            EXPECT_EQ(0, ::access(verification.GetOutputPath().c_str(), R_OK)) << "the output is kept";
        }

        StoredRatings host;
        StoredRatings userA;
        ASSERT_TRUE(store->LoadRatings(kHostUser, host));
        ASSERT_TRUE(store->LoadRatings(kUserA, userA));
        if (c.verdict == Verdict::Rated)
        {
            // The host won, B was eliminated last, A before it, the computer first.
            EXPECT_EQ((StoredRating{1030, 81, 1}), host.sizes[2]);
            EXPECT_EQ((StoredRating{990, 82, 1}), userA.sizes[2]);
            // Three of the four seats get an entry; the computer has no user to rate.
            EXPECT_EQ(3, store->CountEntries(boards.sizes[2]));
        }
        else
        {
            EXPECT_EQ(StoredRatings(), host);
            EXPECT_EQ(0, store->CountEntries(boards.sizes[2]));
        }
    }
}
} // namespace

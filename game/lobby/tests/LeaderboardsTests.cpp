/*
 * Drives leaderboard downloads and score uploads against a double of the platform services, with a
 * new BoardsRig in each test. Requests move on as rig.Pass() is called: the first use of a board
 * needs one pass to find it and another to download, later uses need the download pass alone.
 * Tests queue requests, step passes, then check what the objects report and what the double
 * recorded. They also change the double's data and switches between passes, so the order of those
 * lines is part of each case.
 */
#include "lobby/Leaderboards.h"

#include "BoardsDouble.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using BoardsTest::BoardsRig;

// Reduces a download to its ranks in entry order, so a whole page is checked by a single
// comparison.
std::vector<int32_t> Ranks(const LeaderboardDownload& download)
{
    std::vector<int32_t> ranks;
    for (const ScoreboardEntry& entry : download.GetEntries())
    {
        ranks.push_back(entry.globalRank);
    }
    return ranks;
}

TEST(Leaderboards, EachBoardIsFoundOnceThenItsHandleServes)
{
    BoardsRig rig;
    rig.services.AddBoard("2-Player", 30);
    LeaderboardDownload download(rig.Context());
    download.RequestGlobal(1, 11, 10);
    rig.Pass(); // the find
    rig.Pass(); // the download
    EXPECT_EQ(Ranks(download), (std::vector<int32_t>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(download.GetBoardEntryCount(), 30);
    EXPECT_EQ(download.GetEntries()[1].detail, 22) << "the one detail";

    LeaderboardDownload second(rig.Context());
    second.RequestGlobal(1, 1, 5);
    rig.Pass();
    EXPECT_EQ(Ranks(second).size(), 5u) << "no find to wait for";
    EXPECT_EQ(rig.services.finds["2-Player"], 1);
    // The recorded ranges include both ends: start 11 with count 10 asks for 11 to 20, and start 1
    // with count 5 asks for 1 to 5.
    EXPECT_EQ(rig.services.downloads, (std::vector<std::vector<int32_t>>{{0, 11, 20}, {0, 1, 5}}));
}

TEST(Leaderboards, NamesAreReadyASecondAfterTheDownloadAndMissingOnesGiveUpAfterFive)
{
    BoardsRig rig;
    rig.services.AddBoard("Combined", 5);
    rig.services.AddBoard("4-Player", 0);
    rig.services.NameAll(50);
    LeaderboardDownload download(rig.Context());
    download.RequestGlobal(0, 1, 5);
    rig.Pass();
    EXPECT_FALSE(download.ResolveNames()) << "still finding";
    rig.Pass();
    EXPECT_FALSE(download.ResolveNames()) << "entry 0's name is asked again a second later";
    // The argument moves the rig's clock: 0.9 s falls short of the one second wait, and the
    // further 0.2 s makes 1.1 s and passes it.
    rig.Pass(0.9);
    EXPECT_FALSE(download.ResolveNames());
    rig.Pass(0.2);
    ASSERT_TRUE(download.ResolveNames());
    EXPECT_EQ(WideToUtf8(download.GetEntries()[0].name), String("user101"));

    LeaderboardDownload empty(rig.Context());
    empty.RequestGlobal(3, 1, 10);
    rig.Pass();
    rig.Pass();
    EXPECT_TRUE(empty.ResolveNames()) << "nothing to name";

    // A name the platform never learns ends as "Player" and the id's low 32 bits.
    rig.services.names.erase(103);
    // The board was found by the first request, so the single pass below already downloads the
    // entries.
    download.RequestGlobal(0, 1, 5);
    rig.Pass();
    // Four passes of 1.1 s reach 4.4 s, still inside the five seconds; the fifth reaches 5.5 s and
    // the substitute name is used.
    for (int second = 0; second < 4; ++second)
    {
        rig.Pass(1.1);
        EXPECT_FALSE(download.ResolveNames()) << second;
    }
    rig.Pass(1.1);
    ASSERT_TRUE(download.ResolveNames());
    EXPECT_EQ(WideToUtf8(download.GetEntries()[2].name), String("Player 103"));
}

TEST(Leaderboards, TheLocalEntryAroundTheUser)
{
    BoardsRig rig;
    rig.services.AddBoard("3-Player", 4);
    LeaderboardDownload download(rig.Context());
    download.RequestAroundUser(2);
    rig.Pass();
    rig.Pass();
    EXPECT_FALSE(download.HasLocalEntry()) << "user 7 has no entry";
    EXPECT_TRUE(download.ResolveNames());

    // Gives user 7 an entry of rank 5 on the same board, so the repeated request now has a local
    // entry to return.
    rig.services.entries[50].push_back({7, 5, 100, 1});
    rig.services.names[7] = "me";
    download.RequestAroundUser(2);
    rig.Pass();
    ASSERT_TRUE(download.HasLocalEntry());
    EXPECT_EQ(download.GetFirstEntry().globalRank, 5);
}

TEST(Leaderboards, FailuresAndCancellations)
{
    BoardsRig rig;
    rig.services.AddBoard("2-Player", 3);

    // Only board 1 was added to this rig, so the find for index 3 fails and the score must not be
    // sent.
    LeaderboardRequest missing(rig.Context(), 3, 900, 4);
    rig.Pass();
    EXPECT_EQ(missing.GetStatus(), kLeaderboardNotFound);
    EXPECT_TRUE(rig.services.uploads.empty()) << "no upload to a board not found";

    LeaderboardDownload failing(rig.Context());
    rig.services.failDownloads = true;
    failing.RequestGlobal(1, 1, 3);
    rig.Pass();
    rig.Pass();
    EXPECT_EQ(failing.GetStatus(), kLeaderboardCallFailed);
    EXPECT_FALSE(failing.ResolveNames());

    // Deleted while their calls are pending: nothing reaches them (the sanitiser would say so).
    rig.services.failDownloads = false;
    // Held uploads stay unanswered until Release, which lets the request be deleted before its
    // answer comes.
    rig.services.holdUploads = true;
    auto download = std::make_unique<LeaderboardDownload>(rig.Context());
    download->RequestGlobal(1, 1, 3);
    auto upload = std::make_unique<LeaderboardRequest>(rig.Context(), 1, 800, 2);
    EXPECT_FALSE(upload->HasSucceeded());
    EXPECT_FALSE(upload->HasFailed());
    rig.Pass();
    download.reset();
    upload.reset();
    rig.services.Release(50, true);
    rig.Pass();
    // Deleting the request drops its answer, not the score: the upload had already gone out with
    // 800 and 2.
    ASSERT_EQ(rig.services.uploads.size(), 1u);
    EXPECT_EQ(rig.services.uploads[0].score, 800);
    EXPECT_EQ(rig.services.uploads[0].detail, 2);

    LeaderboardRequest done(rig.Context(), 1, 810, 3);
    rig.services.Release(50, true);
    rig.Pass();
    EXPECT_TRUE(done.HasSucceeded());
    EXPECT_EQ(done.GetGlobalRank(), 90);
}

} // namespace

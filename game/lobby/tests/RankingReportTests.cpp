/*
 * Follows a match's rating record until it has been applied. The record lies in 00002.bin; a
 * report reads it, works out the local player's new rating, saves that in 00001.bin, uploads a
 * score for the board of that match size and a combined one, and empties the record once both
 * uploads have succeeded. The tests prepare these files in a cloud folder, run reports against a
 * double of the board service, and look at the files and uploads left behind. A damaged record is
 * emptied, while a failed read, save or upload leaves it for a later report.
 */
#include "lobby/PendingRankingFile.h"
#include "lobby/RankingReport.h"

#include "BoardsDouble.h"
#include "Core/DataBlock.h"
#include "model/Player.h"
#include "online/CloudStorage.h"
#include "online/RatingFiles.h"
#include "online/tests/CloudFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using CloudTest::Bytes;
using CloudTest::Framed;

// Three players: (1200, 90, 10), the local (1000, 80, 0), (900, 100, 50); the local becomes
// (1009, 82, 1) on the three-player board.
const Bytes kThreePlayers = {0x03, 0x00, 0xB0, 0x04, 0x5A, 0x0A, 0x00, 0x00, 0x00, 0x01, 0xE8, 0x03, 0x50,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x84, 0x03, 0x64, 0x32, 0x00, 0x00, 0x00};

class RankingFiles : public testing::Test, public CloudTest::CloudFolder
{
protected:
    RankingFiles()
    {
        // The tests know the boards by number, and expect Combined, added first, as 50 and
        // 3-Player, added third, as 52.
        m_rig.services.AddBoard("Combined", 3);
        m_rig.services.AddBoard("2-Player", 3);
        m_rig.services.AddBoard("3-Player", 3);
    }
    // Runs a report to its end, a pass a step; the number of steps it took.
    int RunReport(const SkillRatings& ratings = SkillRatings())
    {
        RankingReport report(m_rig.Context(), ratings);
        int steps = 0;
        // The limit of 50 keeps a report that never ends from hanging the test; the check after
        // the loop then fails instead. Update comes before Pass, so what a step asks of the
        // service can be answered before the next step.
        while (!report.IsFinished() && steps < 50)
        {
            report.Update();
            m_rig.Pass();
            ++steps;
        }
        EXPECT_TRUE(report.IsFinished());
        m_lastRatings = report.GetRatings();
        return steps;
    }
    // Reads the record back from disk rather than from the object that wrote it. A failed read and
    // contents that do not parse both give nullopt.
    std::optional<PendingRanking> Pending() const
    {
        DataBlock payload;
        PendingRanking pending;
        if (ReadCloudFile(GetPendingRankingFileName(), payload) != kCloudReadDone ||
            !ParsePendingRanking(payload.GetData(), payload.GetSize(), pending))
        {
            return std::nullopt;
        }
        return pending;
    }

    BoardsTest::BoardsRig m_rig;
    SkillRatings m_lastRatings;
};

std::unique_ptr<Player> MakePlayer(int32_t index, bool local, uint16_t points)
{
    auto player = std::make_unique<Player>(index, WideString(u"p"), kFactionEmpire,
                                           local ? kPlayerLocalHuman : kPlayerRemoteHuman, local, false, 0);
    SkillRatings ratings;
    // Index 1 holds the rating for three-player matches, the size used here; the other two stay at
    // their defaults.
    ratings.Set(1, SkillRating(points, 80, 0));
    player->SetSkillRatings(ratings);
    return player;
}

TEST_F(RankingFiles, TheStandingPlacesTheLocalPlayerBehindEveryOpponentInPlay)
{
    // The local player second of three; points tell the players apart.
    std::unique_ptr<Player> first = MakePlayer(0, false, 1100);
    std::unique_ptr<Player> local = MakePlayer(1, true, 1200);
    std::unique_ptr<Player> third = MakePlayer(2, false, 1300);
    const Vector<Player*> players = [&]
    {
        Vector<Player*> list;
        list.PushBack(first.get());
        list.PushBack(local.get());
        list.PushBack(third.get());
        return list;
    }();
    // The record's order as points and a mark for the local player. Without a readable record the
    // list is empty, so the comparison fails and nothing is dereferenced.
    const auto standing = [&]
    {
        std::vector<std::pair<uint16_t, bool>> order;
        const std::optional<PendingRanking> pending = Pending();
        for (uint32_t k = 0; pending.has_value() && k < pending->ratings.Size(); ++k)
        {
            order.emplace_back(pending->ratings[k].GetPoints(), k == pending->localPosition);
        }
        return order;
    };
    PendingRankingFile file;
    file.Write(*local, players);
    EXPECT_EQ(file.GetState(), 2);
    // With nobody eliminated the local player goes last, behind 1100 and 1300, although it is
    // second in the list.
    EXPECT_EQ(standing(), (std::vector<std::pair<uint16_t, bool>>{{1100, false}, {1300, false}, {1200, true}}));

    // An eliminated opponent drops behind the local player: 1100 moves from first place to last,
    // and 1300, still in play, stays ahead.
    first->SetEliminated();
    file.Write(*local, players);
    EXPECT_EQ(standing(), (std::vector<std::pair<uint16_t, bool>>{{1300, false}, {1200, true}, {1100, false}}));

    // The local player's own elimination makes no difference to the order, which depends on the
    // opponents still in play.
    local->SetEliminated();
    file.Write(*local, players);
    EXPECT_EQ(standing(), (std::vector<std::pair<uint16_t, bool>>{{1300, false}, {1200, true}, {1100, false}}));

    // The file has to be idle again first, or the check after the one-player write would say
    // nothing about that write.
    file.Acknowledge();
    EXPECT_TRUE(file.IsIdle());
    Vector<Player*> alone;
    alone.PushBack(local.get());
    file.Write(*local, alone);
    EXPECT_TRUE(file.IsIdle()) << "one player writes nothing";
}

TEST_F(RankingFiles, AReportWithNothingToDoOrADamagedRecord)
{
    Bytes badTrailer = Framed(kThreePlayers);
    // One flipped bit in the last byte damages the trailer that Framed adds and leaves the record
    // itself intact, so the refusal has to come from the frame.
    badTrailer.back() ^= 1;
    Bytes certainty101 = kThreePlayers;
    // Byte 12 is the local player's certainty, 80 in the valid record. 101 goes past 100, which
    // the third player has and which is accepted, and the frame around it is correct.
    certainty101[12] = 101;
    struct Case
    {
        const char* what;
        std::optional<Bytes> file;
        bool cleared;
    };
    const Case cases[] = {
        {"absent", std::nullopt, false},
        {"empty (4 bytes)", Framed({}), false},
        {"damaged", badTrailer, true},
        {"certainty 101", Framed(certainty101), true},
        {"a count of 5", Framed({5, 0, 0}), true},
    };
    for (const Case& c : cases)
    {
        // Each case starts without the file, since the case before may have left one; the absent
        // case depends on it.
        std::filesystem::remove(PathOf("00002.bin"));
        if (c.file.has_value())
        {
            WriteRaw("00002.bin", *c.file);
        }
        const int steps = RunReport();
        // Emptying a damaged record takes a second step. With nothing to do the report ends in its
        // first, and the file stays as it was, absent or empty.
        EXPECT_EQ(steps, c.cleared ? 2 : 1) << c.what;
        EXPECT_EQ(ReadRaw("00002.bin"), c.cleared ? Framed({}) : c.file) << c.what;
        EXPECT_FALSE(ReadRaw("00001.bin").has_value()) << c.what << ": no rating changes";
        EXPECT_EQ(m_lastRatings, SkillRatings()) << c.what;
        EXPECT_TRUE(m_rig.services.uploads.empty()) << c.what;
    }
}

TEST_F(RankingFiles, AValidRecordIsSavedUploadedAndCleared)
{
    WriteRaw("00002.bin", Framed(kThreePlayers));
    RunReport();
    SkillRatings expected;
    expected.Set(1, SkillRating(1009, 82, 1));
    EXPECT_EQ(ReadCloudSkillRatings(), expected);
    EXPECT_EQ(m_lastRatings, expected);
    ASSERT_EQ(m_rig.services.uploads.size(), 2u);
    // The 3-Player board gets 1009 at 82 %, 827; Combined the mean of 800, 827 and 800.
    EXPECT_EQ(m_rig.services.uploads[0].board, 52u);
    // 1009 times 0.82 is 827.38, cut to 827. The combined score is (800 + 827 + 800) / 3 = 809,
    // with 800 for each board that has not been played.
    EXPECT_EQ(m_rig.services.uploads[0].score, 827);
    EXPECT_EQ(m_rig.services.uploads[0].detail, 1);
    EXPECT_EQ(m_rig.services.uploads[1].board, 50u);
    EXPECT_EQ(m_rig.services.uploads[1].score, 809);
    EXPECT_EQ(m_rig.services.uploads[1].detail, 1);
    EXPECT_EQ(ReadRaw("00002.bin"), Framed({}));

    EXPECT_EQ(RunReport(expected), 1) << "a second report does nothing";
    EXPECT_EQ(m_rig.services.uploads.size(), 2u);
}

TEST_F(RankingFiles, AFailedUploadKeepsTheRecordAndTheNextReportGivesTheSameRating)
{
    WriteRaw("00002.bin", Framed(kThreePlayers));
    // Uploads now stay open until Release ends them, so the test can look at the report while it
    // waits.
    m_rig.services.holdUploads = true;
    {
        RankingReport report(m_rig.Context(), SkillRatings());
        for (int pass = 0; pass < 4; ++pass)
        {
            report.Update();
            m_rig.Pass();
        }
        ASSERT_EQ(report.GetState(), RankingReport::kWait);
        // One upload succeeds and the other fails. A single failure is enough to keep the record,
        // even though the rating has already been saved.
        m_rig.services.Release(52, true);
        m_rig.services.Release(50, false);
        m_rig.Pass();
        report.Update();
        EXPECT_TRUE(report.IsFinished());
    }
    EXPECT_EQ(ReadRaw("00002.bin"), Framed(kThreePlayers));
    const SkillRatings saved = ReadCloudSkillRatings();
    EXPECT_EQ(saved.Get(1), SkillRating(1009, 82, 1));

    m_rig.services.holdUploads = false;
    // The record still holds 1000, 80, 0 for the local player, so the repeat arrives at 1009, 82,
    // 1 again. Starting from the saved 1009 would count the match twice.
    RunReport(saved);
    EXPECT_EQ(ReadCloudSkillRatings(), saved) << "applied to the record's ratings, not the saved ones";
    EXPECT_EQ(ReadRaw("00002.bin"), Framed({}));
}

TEST_F(RankingFiles, ARecordThatCannotBeReadOrWhoseRatingsCannotBeSavedWaits)
{
    // The disk refuses the read (a folder in the file's place): nothing changes.
    std::filesystem::create_directories(PathOf("00002.bin/x"));
    EXPECT_EQ(RunReport(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("00002.bin/x")));
    std::filesystem::remove_all(PathOf("00002.bin"));

    // The ratings cannot be saved: no upload, and the record stays for a later report.
    WriteRaw("00002.bin", Framed(kThreePlayers));
    // The inner x makes the folder non-empty, so 00001.bin can neither be opened for writing nor
    // cleared away by a plain remove.
    std::filesystem::create_directories(PathOf("00001.bin/x"));
    EXPECT_EQ(RunReport(), 1);
    EXPECT_TRUE(m_rig.services.uploads.empty());
    EXPECT_EQ(ReadRaw("00002.bin"), Framed(kThreePlayers));
    std::filesystem::remove_all(PathOf("00001.bin"));

    // The ratings file cannot be read now but could be written (a pipe in its place): writing would
    // put defaults in place of its other ratings, so it is left alone and the record waits.
    ASSERT_EQ(::mkfifo(PathOf("00001.bin").c_str(), 0600), 0);
    EXPECT_EQ(RunReport(), 1);
    // Still a pipe, so the report has not replaced it with a new file.
    EXPECT_TRUE(std::filesystem::is_fifo(PathOf("00001.bin")));
    EXPECT_TRUE(m_rig.services.uploads.empty());
    EXPECT_EQ(ReadRaw("00002.bin"), Framed(kThreePlayers));
}

} // namespace

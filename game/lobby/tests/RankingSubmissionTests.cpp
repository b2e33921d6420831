/*
 * Takes a finished two-player match from the players' old ratings to saved ratings and reported
 * ranks. Starting a submission gives both players new ratings and saves the local one before an
 * upload has ended; a pass of the rig then sends the two uploads, which stay held until a test
 * releases them. Update picks up their results and passes the ranks to the hooks. The tests vary
 * how the uploads end, destroy a submission while they run, and put an unreadable file where the
 * ratings belong.
 */
#include "lobby/RankingSubmission.h"

#include "BoardsDouble.h"
#include "lobby/OnlineSystem.h"
#include "model/Player.h"
#include "online/RatingFiles.h"
#include "Platform/PlatformServices.h"
#include "progress/GameEventListener.h"
#include "Platform/tests/ScopedEnvironment.h"
#include "Platform/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Keeps the calls as text in the order they arrive, so one comparison covers which hooks ran, with
// what values and in what order.
class RankHooks final : public GameEventListener
{
public:
    void OnCombinedRankUpdated(int32_t rank, int32_t games) override
    {
        calls.push_back("combined " + std::to_string(rank) + " " + std::to_string(games));
    }
    void OnBoardRankUpdated(int32_t players, int32_t rank, int32_t games) override
    {
        calls.push_back("board " + std::to_string(players) + " " + std::to_string(rank) + " " +
                        std::to_string(games));
    }
    std::vector<std::string> calls;
};

class Submission : public testing::Test
{
protected:
    Submission()
    {
        m_rig.services.AddBoard("Combined", 3);
        m_rig.services.AddBoard("2-Player", 3);
        m_rig.services.holdUploads = true;
        m_system.SetStopwatches(m_rig.clock);
        // The local winner and a remote loser, both new.
        m_local = std::make_unique<Player>(0, WideString(u"me"), kFactionEmpire, kPlayerLocalHuman, true, true, 0);
        m_remote = std::make_unique<Player>(1, WideString(u"you"), kFactionPirates, kPlayerRemoteHuman, false, false, 0);
        m_local->SetSkillRatings(SkillRatings());
        m_remote->SetSkillRatings(SkillRatings());
        m_remote->SetEliminated();
        // The loser is put in first, so the ratings expected below cannot come from the list's
        // order alone.
        m_players.PushBack(m_remote.get());
        m_players.PushBack(m_local.get());
    }
    std::unique_ptr<RankingSubmission> Start()
    {
        auto submission = std::make_unique<RankingSubmission>(m_system, m_players, &m_hooks);
        m_rig.Pass(); // the boards found, the uploads sent
        return submission;
    }

    // The order of these members matters: the platform is built on the folder and the system on
    // the rig's services, so each has to exist before the one that uses it and is destroyed after
    // it.
    TemporaryFolder m_folder;
    StartedPlatform<TemporaryFolder> m_platform{m_folder};
    BoardsTest::BoardsRig m_rig;
    OnlineSystem m_system{m_rig.services, [] { return std::make_shared<RoomContext>(); }};
    std::unique_ptr<Player> m_local;
    std::unique_ptr<Player> m_remote;
    Vector<Player*> m_players;
    RankHooks m_hooks;
};

TEST_F(Submission, RatingsAreSavedAtOnceAndBothUploadsReportTheirRanks)
{
    std::unique_ptr<RankingSubmission> submission = Start();
    EXPECT_EQ(ReadCloudSkillRatings().Get(0), SkillRating(1010, 81, 1)) << "before any upload ended";
    EXPECT_EQ(m_remote->GetSkillRatings().Get(0), SkillRating(990, 81, 1));
    EXPECT_EQ(submission->GetOldRating(), SkillRating());
    EXPECT_EQ(submission->GetNewRating(), SkillRating(1010, 81, 1));
    ASSERT_EQ(m_rig.services.uploads.size(), 2u);
    EXPECT_EQ(m_rig.services.uploads[0].board, 51u);
    // 1010 times 0.81 is 818.1, cut to 818.
    EXPECT_EQ(m_rig.services.uploads[0].score, 818);
    EXPECT_EQ(m_rig.services.uploads[0].detail, 1);
    // Combined: the mean of 818, 800 and 800.
    EXPECT_EQ(m_rig.services.uploads[1].score, 806);
    EXPECT_EQ(m_rig.services.uploads[1].detail, 1);

    submission->Update();
    EXPECT_FALSE(submission->IsDone());
    // Combined is released first although it was sent second, so the uploads may end in another
    // order than they began.
    m_rig.services.Release(50, true);
    m_rig.services.Release(51, true);
    m_rig.Pass();
    submission->Update();
    submission->Update();
    EXPECT_TRUE(submission->IsDone());
    // The double answers with rank 90 for board 50 and 91 for board 51, which shows that each rank
    // reached the right hook.
    EXPECT_EQ(m_hooks.calls, (std::vector<std::string>{"combined 90 1", "board 2 91 1"}));
}

TEST_F(Submission, TheCombinedUploadFailingFirstEndsItAndCancellingKeepsTheRating)
{
    std::unique_ptr<RankingSubmission> submission = Start();
    m_rig.services.Release(50, false);
    m_rig.Pass();
    // One Update is enough to fail, while the board's upload is still held. Its later success must
    // not reach the hooks.
    submission->Update();
    EXPECT_TRUE(submission->HasFailed());
    m_rig.services.Release(51, true);
    m_rig.Pass();
    submission->Update();
    EXPECT_TRUE(m_hooks.calls.empty()) << "the board's upload was released";
    EXPECT_EQ(ReadCloudSkillRatings().Get(0), SkillRating(1010, 81, 1));

    // Destroyed while both run: nothing arrives afterwards, and the saved rating stays.
    m_local->SetSkillRatings(SkillRatings());
    // Both players count as new again, so the second submission also arrives at 1010, 81, 1.
    // Without this it would start from the ratings the first one gave them.
    m_remote->SetSkillRatings(SkillRatings());
    submission = Start();
    submission.reset();
    m_rig.services.Release(50, true);
    m_rig.services.Release(51, true);
    m_rig.Pass();
    EXPECT_TRUE(m_hooks.calls.empty());
    EXPECT_EQ(ReadCloudSkillRatings().Get(0), SkillRating(1010, 81, 1));
}

TEST_F(Submission, ARatingsFileThatCannotBeReadNowIsLeftAlone)
{
    // A pipe in its place: it cannot be read, but it could be replaced, with defaults for the other
    // two boards.
    const std::string path = std::string(GetUserDataFolder().Text()) + "/00001.bin";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::unique_ptr<RankingSubmission> submission = Start();
    // The new rating is still worked out and can be shown; what is left out is the saving.
    EXPECT_EQ(submission->GetNewRating(), SkillRating(1010, 81, 1));
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

} // namespace

// The lobby's ranked-result submission behind the post-game screens' seam: the ratings the screens
// show, when it ends, and the pending result emptied only when asked.
#include "menus/PostGameRanking.h"

#include "lobby/OnlineSystem.h"
#include "lobby/PendingRankingFile.h"
#include "lobby/tests/BoardsDouble.h"
#include "model/Player.h"
#include "Platform/tests/ScopedEnvironment.h"
#include "Platform/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(PostGameLobbyRanking, ShowsTheSubmissionsRatingsAndEndsWithItsUploads)
{
    // The success and failure cases each build a new folder, platform and rig, so no pending
    // result or held upload carries over from one to the other.
    for (const bool uploadsSucceed : {true, false})
    {
        SCOPED_TRACE(uploadsSucceed);
        TemporaryFolder folder;
        StartedPlatform<TemporaryFolder> platform(folder);
        BoardsTest::BoardsRig rig;
        rig.services.AddBoard("Combined", 3);
        rig.services.AddBoard("2-Player", 3);
        // Holding the uploads keeps the submission unfinished, so the test can look at the
        // screen's values before it has ended.
        rig.services.holdUploads = true;
        OnlineSystem online(rig.services, [] { return std::make_shared<RoomContext>(); });
        online.SetStopwatches(rig.clock);
        // The local winner and a remote loser, both new.
        Player local(0, WideString(u"me"), kFactionEmpire, kPlayerLocalHuman, true, true, 0);
        Player remote(1, WideString(u"you"), kFactionPirates, kPlayerRemoteHuman, false, false, 0);
        local.SetSkillRatings(SkillRatings());
        remote.SetSkillRatings(SkillRatings());
        remote.SetEliminated();
        Vector<Player*> players;
        players.PushBack(&remote);
        players.PushBack(&local);
        PendingRankingFile pending;
        pending.Write(local, players);
        pending.Acknowledge();
        ASSERT_TRUE(pending.Exists());

        // The ranking is given the same list of players that was written as pending, with the
        // eliminated remote player ahead of the local winner.
        std::unique_ptr<PostGameRanking> ranking(CreateLobbyRanking(online, players, nullptr));
        rig.Pass();
        ranking->Update();
        EXPECT_FALSE(ranking->IsDone() || ranking->HasFailed()) << "the uploads are still out";
        // The ratings must be ready while the uploads are still out: the text gives the new rating
        // and the gain, so 818 with +18 means a start of 800.
        EXPECT_EQ(SkillPointsText(ranking->GetRatingBefore(), ranking->GetRatingAfter()), "$818  (+18)");
        // Both held uploads get the same answer, so the run ends wholly as a success or wholly as
        // a failure.
        rig.services.Release(50, uploadsSucceed);
        rig.services.Release(51, uploadsSucceed);
        rig.Pass();
        ranking->Update();
        ranking->Update();
        // Exactly one of the two flags may be up at the end, and neither result empties the
        // pending file by itself.
        EXPECT_EQ(ranking->IsDone(), uploadsSucceed);
        EXPECT_EQ(ranking->HasFailed(), !uploadsSucceed);
        EXPECT_TRUE(pending.Exists()) << "kept until the screen clears it";
        ranking->ClearPendingResult();
        EXPECT_FALSE(pending.Exists());
    }
}

} // namespace

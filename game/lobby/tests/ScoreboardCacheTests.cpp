#include "lobby/ScoreboardCache.h"

#include "BoardsDouble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

struct CacheRig
{
    CacheRig() : cache(10, 1000, new LeaderboardDownload(boards.Context()))
    {
        boards.services.AddBoard("Combined", 2000);
        boards.services.AddBoard("2-Player", 0);
        boards.services.NameAll(50);
    }
    // Until the cache is ready or has failed; false when it is neither after a few seconds.
    bool Settle()
    {
        for (int pass = 0; pass < 10 && !cache.IsReady() && !cache.HasFailed(); ++pass)
        {
            boards.Pass(0.6);
            cache.Update();
        }
        return cache.IsReady() || cache.HasFailed();
    }
    std::vector<int32_t> PageRanks(uint32_t board, uint32_t view, int32_t page, int32_t& total) const
    {
        std::vector<int32_t> ranks;
        for (const ScoreboardEntry& entry : cache.GetPage(board, view, page, total))
        {
            ranks.push_back(entry.globalRank);
        }
        return ranks;
    }

    BoardsTest::BoardsRig boards;
    ScoreboardCache cache;
};

TEST(ScoreboardCache, AWindowOfRanksAroundThePage)
{
    CacheRig rig;
    rig.cache.RequestPage(0, 0, 0);
    EXPECT_TRUE(rig.cache.HasPage(0, 0, 0)) << "the placeholder";
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.boards.services.downloads.back(), (std::vector<int32_t>{0, 1, 1000}));
    int32_t total = 0;
    EXPECT_EQ(rig.PageRanks(0, 0, 0, total), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(total, 2000);
    EXPECT_EQ(rig.PageRanks(0, 0, 99, total).front(), 991);
    EXPECT_FALSE(rig.cache.HasPage(0, 0, 100));

    // Far from the top: ranks 701 … 1700, pages from 70 on; the first page stays as it was.
    rig.cache.RequestPage(0, 0, 120);
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.boards.services.downloads.back(), (std::vector<int32_t>{0, 701, 1700}));
    EXPECT_EQ(rig.PageRanks(0, 0, 120, total).front(), 1201);
    EXPECT_EQ(rig.PageRanks(0, 0, 0, total).front(), 1);
    EXPECT_TRUE(rig.cache.HasPage(0, 0, 169));
    // Pages 70 … 99 came twice; the first stored answers, and it is the same rows.
    EXPECT_EQ(rig.PageRanks(0, 0, 70, total).front(), 701);
}

TEST(ScoreboardCache, FriendsTheLocalEntryAndEmptyBoards)
{
    CacheRig rig;
    for (uint64_t user = 101; user <= 113; ++user)
    {
        rig.boards.services.friends.insert(user);
    }
    rig.cache.RequestPage(0, 1, 0);
    ASSERT_TRUE(rig.Settle());
    int32_t total = 0;
    EXPECT_EQ(rig.PageRanks(0, 1, 0, total).size(), 10u);
    EXPECT_EQ(rig.PageRanks(0, 1, 1, total), (std::vector<int32_t>{11, 12, 13}));

    rig.boards.services.entries[50][24].user = 7;
    rig.boards.services.names[7] = "me";
    rig.cache.RequestLocalEntry(0);
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.cache.GetLocalEntryState(0), ScoreboardCache::kLocalPresent);
    EXPECT_EQ(rig.cache.GetLocalEntry(0).globalRank, 25);
    EXPECT_EQ(rig.cache.GetLocalPage(0, 0), 2);
    EXPECT_EQ(rig.cache.GetLocalPage(0, 1), 0) << "not among the friends";
    // A service's rank below 1, down to the least there is, is on the first page.
    for (const int32_t rank : {0, -9, INT32_MIN})
    {
        rig.boards.services.entries[50][24].globalRank = rank;
        rig.cache.RequestLocalEntry(0);
        ASSERT_TRUE(rig.Settle());
        EXPECT_EQ(rig.cache.GetLocalEntry(0).globalRank, rank);
        EXPECT_EQ(rig.cache.GetLocalPage(0, 0), 0) << rank;
    }
    rig.boards.services.entries[50][24].globalRank = 25;
    rig.cache.RequestLocalEntry(0);
    ASSERT_TRUE(rig.Settle());

    rig.cache.RequestLocalEntry(1);
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.cache.GetLocalEntryState(1), ScoreboardCache::kLocalNoEntry);

    // An empty board: total 0, and the placeholder gives an empty page.
    rig.cache.RequestPage(1, 0, 0);
    rig.boards.Pass();
    rig.boards.Pass();
    rig.cache.Update();
    EXPECT_TRUE(rig.cache.IsReady()) << "nothing to name: ready at once";
    total = 9;
    EXPECT_TRUE(rig.PageRanks(1, 0, 0, total).empty());
    EXPECT_EQ(total, 0);

    // A board the platform lacks fails; what was cached stays.
    rig.cache.RequestPage(3, 0, 0);
    ASSERT_TRUE(rig.Settle());
    EXPECT_TRUE(rig.cache.HasFailed());
    EXPECT_EQ(rig.PageRanks(0, 1, 1, total).size(), 3u);
}

} // namespace

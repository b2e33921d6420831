/*
 * Checks how a collapsing tile picks its animation: one of four plain variants, or a directional
 * one aimed at a gap, which is a wedge of up to three cells beside the tile. Setup order matters:
 * land the tiles, sink some, then record the sunk ones, which flags them. Taking a gap clears the
 * flags, so it serves a single choice. Random draws are seeded to make runs repeatable, and the
 * tests judge many draws rather than one.
 */
#include "ModelTestSupport.h"
#include "Core/Random.h"
#include "model/CollapseAnimation.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// The result alone does not tell a plain draw from a directional one, since both can be 0. The ids
// do: tile 0 to 3 and asset 10 to 13 are plain, tile 4 to 9 and asset 14 to 19 are directional.
struct Choice
{
    uint32_t result;
    uint32_t tileAnimation;
    uint32_t assetAnimation;
};

Choice Choose(TestMatch& match, uint32_t tile, uint32_t orientation)
{
    Choice choice{};
    choice.result = ChooseCollapseAnimation(match.Session(), match.At(tile), orientation, choice.tileAnimation,
                                            choice.assetAnimation);
    return choice;
}

TEST(CollapseAnimation, GapWedges)
{
    TestMatch match(5, 5);
    // Tile 12 (column 2, even): neighbours 11, 16, 17, 13, 7, 6.
    struct Case
    {
        uint32_t tile;
        uint32_t direction;
        std::set<uint32_t> expected;
    };
    // An index is column * 5 + row. Direction 1 of tile 12 lies between neighbours 16 and 17, and
    // 22 is the cell that touches both. For tile 0 one neighbour in direction 1 is off the board,
    // which leaves 5 and 10.
    const Case cases[] = {
        {12, 0, {11, 16, 15}}, {12, 1, {16, 17, 22}}, {12, 2, {13, 17, 18}},
        {12, 3, {13, 7, 8}},   {12, 4, {6, 7, 2}},    {12, 5, {11, 6, 5}},
        // At the edge only the cells on the grid are listed; the far cell is found from either side.
        {0, 0, {}},            {0, 2, {1, 5, 6}},     {0, 1, {5, 10}},
    };
    for (const Case& c : cases)
    {
        const Tile* wedge[3];
        const uint32_t count = GetGapWedge(match.Session(), match.At(c.tile), c.direction, wedge);
        std::set<uint32_t> found;
        for (uint32_t i = 0; i < count; ++i)
        {
            found.insert(wedge[i]->GetIndex());
        }
        EXPECT_EQ(found, c.expected) << "tile " << c.tile << " direction " << c.direction;
        // The set merges repeats, so the raw count is compared too; a cell listed twice fails
        // here.
        EXPECT_EQ(count, c.expected.size());
    }
}

TEST(CollapseAnimation, NoGapGivesAPlainVariant)
{
    TestMatch match(5, 5);
    match.LandAll(0);
    match.Session().RecordCollapsedTiles();
    Core::srand(7);
    std::set<uint32_t> seen;
    for (int i = 0; i < 200; ++i)
    {
        const Choice choice = Choose(match, 12, 0);
        ASSERT_LE(choice.result, 3u);
        EXPECT_EQ(choice.tileAnimation, choice.result);
        EXPECT_EQ(choice.assetAnimation, 10 + choice.result);
        seen.insert(choice.result);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(CollapseAnimation, EdgesWithoutTilesAreOpen)
{
    // A 1 x 1 board: every wedge is empty, so every direction is open.
    TestMatch match(1, 1);
    match.LandAll(0);
    match.Session().RecordCollapsedTiles();
    Core::srand(11);
    std::set<uint32_t> assets;
    for (int i = 0; i < 400; ++i)
    {
        const Choice choice = Choose(match, 0, 0);
        // A plain draw of 0 has asset id 10, so the asset id decides. With orientation 0,
        // direction d gives tile 4 + d and asset 14 + d, hence the difference of 10.
        if (choice.result == 0 && choice.assetAnimation >= 14)
        {
            EXPECT_EQ(choice.tileAnimation, choice.assetAnimation - 10);
        }
        assets.insert(choice.assetAnimation);
    }
    // Plain 10..13 and every direction 14..19 occur.
    EXPECT_EQ(assets.size(), 10u);
}

TEST(CollapseAnimation, OneGapIsTakenOnceAndRelativeToTheOrientation)
{
    // Tile 12 of a 5 x 5 board with only the wedge of direction 1 (tiles 16, 17, 22) sunk.
    Core::srand(3);
    int directional = 0;
    for (int round = 0; round < 50; ++round)
    {
        // Each round needs a new match, because taking the gap clears its flags.
        TestMatch match(5, 5);
        match.LandAll(0);
        match.Sink({16, 17, 22});
        match.Session().RecordCollapsedTiles();
        const Choice first = Choose(match, 12, 4);
        // A plain variant can be drawn even while the gap is open. Such rounds are skipped, and
        // the count after the loop keeps the test from passing on skips alone.
        if (first.result != 0 || first.tileAnimation < 4)
        {
            continue;
        }
        ++directional;
        EXPECT_EQ(first.assetAnimation, 15u);
        EXPECT_EQ(first.tileAnimation, 7u); // 4 + (1 - 4) mod 6
        EXPECT_FALSE(match.Session().IsTileFlagged(16));
        EXPECT_FALSE(match.Session().IsTileFlagged(17));
        EXPECT_FALSE(match.Session().IsTileFlagged(22));
        // A second tile collapsing towards the same gap now finds it closed.
        for (int i = 0; i < 20; ++i)
        {
            EXPECT_LE(Choose(match, 12, 4).result, 3u);
            EXPECT_LE(Choose(match, 12, 4).tileAnimation, 3u);
        }
    }
    EXPECT_GT(directional, 10);

    // A gap whose tiles are not flagged (sunk after the record) or are standing is closed.
    TestMatch match(5, 5);
    match.LandAll(0);
    match.Session().RecordCollapsedTiles();
    match.Sink({16, 17, 22});
    for (int i = 0; i < 50; ++i)
    {
        EXPECT_LE(Choose(match, 12, 0).tileAnimation, 3u);
    }
}

TEST(CollapseAnimation, WalkerAnimationIds)
{
    // Each row holds the input, the id for false and the id for true. Inputs outside 0 to 3 get
    // one id for both flags: 23 here, 25 in the walking table.
    const int32_t crack[][3] = {{3, 23, 24}, {1, 27, 28}, {0, 31, 32}, {2, 35, 36}, {4, 23, 23}, {-1, 23, 23}};
    for (const auto& c : crack)
    {
        EXPECT_EQ(GetWalkerAnimationIdOnCrack(c[0], false), c[1]) << c[0];
        EXPECT_EQ(GetWalkerAnimationIdOnCrack(c[0], true), c[2]) << c[0];
    }
    const int32_t walk[][3] = {{3, 25, 26}, {1, 29, 30}, {0, 33, 34}, {2, 37, 38}, {4, 25, 25}, {9, 25, 25}};
    for (const auto& c : walk)
    {
        EXPECT_EQ(GetWalkerAnimationId(c[0], false), c[1]) << c[0];
        EXPECT_EQ(GetWalkerAnimationId(c[0], true), c[2]) << c[0];
    }
}
} // namespace

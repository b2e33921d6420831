/*
 * Checks the hex layout of the board, the state changes of single tiles and the search for
 * connected groups of owned tiles. A hand-written table fixes the meaning of the six directions,
 * and a sweep over small boards then checks that the links agree with each other and are complete.
 * The tile tests load a tile with values and look at what survives a collapse, a clear or adding a
 * structure twice. The group tests compare the exact visiting order, not just membership. New
 * tiles start collapsed, so a test has to raise those it wants to count as standing.
 */
#include "model/Board.h"

#include <gtest/gtest.h>

namespace
{
// Negative, so it cannot be mistaken for a tile index; this is why the expected neighbours are int
// while indices are unsigned.
constexpr int kNone = -1;

// Directions 0 and 3 stay in the column, at row - 1 and row + 1; 1 and 2 lead to the next column,
// 4 and 5 to the previous one. Odd columns sit half a tile lower, so the rows reached depend on
// parity. On 3 x 3, tile 4 (column 1, row 1) reaches rows 1 and 2 of column 2, tiles 7 and 8. On 4
// x 4, tile 9 (column 2, row 1) reaches rows 0 and 1 of column 3, tiles 12 and 13.
struct NeighbourCase
{
    uint32_t columns;
    uint32_t rows;
    uint32_t tile;
    int expected[6]; // neighbour index per direction 0..5, kNone where there is none
};

// Every corner and edge of an odd (3 x 3) and an even (4 x 4) board, and a middle tile of each
// column parity.
const NeighbourCase kNeighbourCases[] = {
    {3, 3, 0, {kNone, kNone, 3, 1, kNone, kNone}},
    {3, 3, 1, {0, 3, 4, 2, kNone, kNone}},
    {3, 3, 2, {1, 4, 5, kNone, kNone, kNone}},
    {3, 3, 3, {kNone, 6, 7, 4, 1, 0}},
    {3, 3, 4, {3, 7, 8, 5, 2, 1}},
    {3, 3, 5, {4, 8, kNone, kNone, kNone, 2}},
    {3, 3, 6, {kNone, kNone, kNone, 7, 3, kNone}},
    {3, 3, 7, {6, kNone, kNone, 8, 4, 3}},
    {3, 3, 8, {7, kNone, kNone, kNone, 5, 4}},
    {4, 4, 0, {kNone, kNone, 4, 1, kNone, kNone}},
    {4, 4, 3, {2, 6, 7, kNone, kNone, kNone}},
    {4, 4, 5, {4, 9, 10, 6, 2, 1}},
    {4, 4, 7, {6, 11, kNone, kNone, kNone, 3}},
    {4, 4, 9, {8, 12, 13, 10, 5, 4}},
    {4, 4, 12, {kNone, kNone, kNone, 13, 9, 8}},
    {4, 4, 15, {14, kNone, kNone, kNone, kNone, 11}},
    {1, 1, 0, {kNone, kNone, kNone, kNone, kNone, kNone}},
    {2, 1, 1, {kNone, kNone, kNone, kNone, kNone, 0}},
};

TEST(BoardNeighbours, EdgesAndCornersOfOddAndEvenBoards)
{
    for (const NeighbourCase& c : kNeighbourCases)
    {
        Board board(c.columns, c.rows, nullptr);
        const Tile* tile = board.GetTile(c.tile);
        for (uint32_t d = 0; d < 6; ++d)
        {
            SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " tile " << c.tile << " dir " << d);
            // Fatal on a mismatch, so GetNeighbour is asked only for neighbours that exist.
            ASSERT_EQ(board.HasNeighbour(tile, d), c.expected[d] != kNone);
            if (c.expected[d] != kNone)
            {
                EXPECT_EQ(board.GetNeighbour(tile, d)->GetIndex(), static_cast<uint32_t>(c.expected[d]));
            }
        }
        // The first value past the valid directions must read as no neighbour and not wrap round
        // to direction 0.
        EXPECT_FALSE(board.HasNeighbour(tile, 6));
    }
}

// On every board up to 5 x 5, a neighbour relation runs both ways through the opposite direction.
TEST(BoardNeighbours, AreSymmetricOnAllSmallBoards)
{
    for (uint32_t columns = 1; columns <= 5; ++columns)
    {
        for (uint32_t rows = 1; rows <= 5; ++rows)
        {
            Board board(columns, rows, nullptr);
            uint32_t links = 0;
            for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
            {
                const Tile* tile = board.GetTile(i);
                for (uint32_t d = 0; d < 6; ++d)
                {
                    if (!board.HasNeighbour(tile, d))
                    {
                        continue;
                    }
                    ++links;
                    const Tile* other = board.GetNeighbour(tile, d);
                    ASSERT_LT(other->GetIndex(), board.GetNumTiles());
                    // Opposite directions differ by three: on 3 x 3, tile 4 finds tile 7 in
                    // direction 1, and tile 7 finds tile 4 in direction 4.
                    ASSERT_TRUE(board.HasNeighbour(other, (d + 3) % 6)) << columns << "x" << rows << " " << i;
                    EXPECT_EQ(board.GetNeighbour(other, (d + 3) % 6), tile);
                }
            }
            // Each inner column pair of a hex grid of r rows shares 2r - 1 edges, each column r - 1.
            const uint32_t expected = columns * (rows - 1) + (columns - 1) * (2 * rows - 1);
            // Each edge is met from both ends. For 3 x 3 that is 3 * 2 + 2 * 5 = 16 edges and 32
            // links. The count catches a link missing on both sides, which the symmetry check
            // cannot notice.
            EXPECT_EQ(links, 2 * expected) << columns << "x" << rows;
        }
    }
}

TEST(Board, NumbersTilesColumnByColumn)
{
    Board board(3, 3, nullptr);
    EXPECT_EQ(board.GetTile(4)->GetPosition().column, 1u);
    EXPECT_EQ(board.GetTile(4)->GetPosition().row, 1u);
    EXPECT_EQ(board.GetTileAt(TilePosition{2, 0})->GetIndex(), 6u);
    Board wide(4, 2, nullptr);
    // The index is column * rows + row, here 3 * 2 + 1 = 7. A board that is not square shows that
    // the factor is the row count; the column count would give 13.
    EXPECT_EQ(wide.GetTileAt(TilePosition{3, 1})->GetIndex(), 7u);
}

TEST(Board, NewTilesAreCollapsedAndOnlyStandingTilesCount)
{
    Board board(3, 3, nullptr);
    EXPECT_EQ(board.CountStandingTiles(), 0u);
    const Tile* tile = board.GetTile(0);
    EXPECT_EQ(tile->GetState(), kTileCollapsed);
    EXPECT_EQ(tile->GetNumLayers(), 0u);
    EXPECT_FALSE(tile->HasOwner());
    EXPECT_TRUE(tile->IsDestructible());
    EXPECT_FALSE(tile->IsMarkedForDrop());
    EXPECT_FALSE(tile->IsPowerHarvesting());
    EXPECT_STREQ(tile->GetName().Text(), "n/a");
    EXPECT_FALSE(tile->HasBarrack() || tile->HasHarvester() || tile->HasCannon());

    board.GetTile(1)->SetState(kTileStanding);
    board.GetTile(2)->SetState(kTileStanding);
    // A tile on its way down no longer counts as standing, so the total stays at two.
    board.GetTile(3)->SetState(kTileCollapsing);
    EXPECT_EQ(board.CountStandingTiles(), 2u);
}

// Sets each value to something other than its default first, so that a reset and a kept value can
// be told apart. The name, the soldiers built this turn and the destructible flag outlive the
// collapse.
TEST(Tile, CollapseKeepsNameAndSoldiersBought)
{
    Board board(2, 2, nullptr);
    Tile& tile = *board.GetTile(1);
    tile.SetState(kTileStanding);
    tile.SetNumLayers(3);
    tile.SetName("island_001");
    tile.SetOwner(2);
    tile.AddCannon();
    tile.SetNumTotalShells(3);
    tile.SetNumTotalSoldiers(5);
    tile.SetNumActiveSoldiers(4);
    tile.SetSoldiersBuiltThisTurn(2);
    tile.SetDestructible(false);
    tile.Collapse();
    EXPECT_FALSE(tile.HasCannon());
    EXPECT_EQ(tile.GetNumTotalSoldiers(), 0u);
    EXPECT_EQ(tile.GetNumActiveSoldiers(), 0u);
    EXPECT_FALSE(tile.HasOwner());
    // An ownerless tile reports owner 0, which is also a valid player index, so callers have to
    // ask HasOwner() first.
    EXPECT_EQ(tile.GetOwner(), 0);
    EXPECT_EQ(tile.GetNumLayers(), 0u);
    EXPECT_EQ(tile.GetState(), kTileCollapsed);
    EXPECT_STREQ(tile.GetName().Text(), "island_001");
    EXPECT_EQ(tile.GetSoldiersBuiltThisTurn(), 2u);
    EXPECT_FALSE(tile.IsDestructible());
}

// Clear() removes the owner, structures and soldiers but leaves the land standing, whereas
// Collapse() also resets the state and the layers.
TEST(Tile, ClearKeepsStateAndLayers)
{
    Board board(1, 1, nullptr);
    Tile& tile = *board.GetTile(0);
    tile.SetState(kTileStanding);
    tile.SetNumLayers(2);
    tile.SetOwner(1);
    tile.AddBarrack();
    tile.AddHarvester();
    tile.SetNumTotalSoldiers(3);
    tile.Clear();
    EXPECT_EQ(tile.GetState(), kTileStanding);
    EXPECT_EQ(tile.GetNumLayers(), 2u);
    EXPECT_FALSE(tile.HasOwner());
    EXPECT_FALSE(tile.HasBarrack() || tile.HasHarvester());
    EXPECT_EQ(tile.GetNumTotalSoldiers(), 0u);
}

TEST(Tile, AddingAStructureAgainResetsIt)
{
    Board board(1, 1, nullptr);
    Tile& tile = *board.GetTile(0);
    tile.AddCannon();
    tile.SetCannonActive(true);
    tile.SetNumTotalShells(3);
    tile.SetNumActiveShells(2);
    tile.SetShellsBuiltThisTurn(1);
    // Adding a cannon to a tile that has one starts it afresh: inactive and without shells. Code
    // that only wants to make sure a cannon exists must test HasCannon() first, or the shells are
    // lost.
    tile.AddCannon();
    EXPECT_TRUE(tile.HasCannon());
    EXPECT_FALSE(tile.IsCannonActive());
    EXPECT_EQ(tile.GetNumTotalShells(), 0u);
    EXPECT_EQ(tile.GetNumActiveShells(), 0u);
    EXPECT_EQ(tile.GetShellsBuiltThisTurn(), 0u);

    tile.AddBarrack();
    tile.SetBarrackActive(true);
    tile.AddBarrack();
    EXPECT_FALSE(tile.IsBarrackActive());
    tile.RemoveBarrack();
    // The second call covers removing a barrack that is no longer there, which must do nothing.
    tile.RemoveBarrack();
    EXPECT_FALSE(tile.HasBarrack());
}

// One board with its owners and the groups expected for player 1. Both the order of the groups and
// the order of tiles within each are part of the expectation.
struct GroupCase
{
    uint32_t columns;
    uint32_t rows;
    std::vector<uint32_t> owned;     // standing tiles of player 1
    std::vector<uint32_t> other;     // standing tiles of player 2
    std::vector<uint32_t> collapsed; // tiles of player 1 that are not standing
    std::vector<std::vector<uint32_t>> groups;
};

TEST(BoardGroups, FindOwnedTileGroups)
{
    const GroupCase cases[] = {
        // Two groups: the highest-indexed tile's group first, each from its highest tile.
        {4, 4, {1, 2, 9}, {}, {}, {{9}, {2, 1}}},
        // No tile at all.
        {3, 3, {}, {5}, {}, {}},
        // A tile of another player and a collapsing own tile split a line of own tiles.
        {1, 5, {0, 1, 3, 4}, {2}, {}, {{4, 3}, {1, 0}}},
        {1, 5, {0, 1, 3, 4}, {}, {2}, {{4, 3}, {1, 0}}},
        // Depth-first: 8 stacks 7, 5, 4; 4 stacks 3, 2, 1; 1 stacks 0; 3 stacks 6.
        {3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {{8, 4, 1, 0, 2, 3, 6, 5, 7}}},
    };
    for (const GroupCase& c : cases)
    {
        Board board(c.columns, c.rows, nullptr);
        for (uint32_t i : c.owned)
        {
            board.GetTile(i)->SetState(kTileStanding);
            board.GetTile(i)->SetOwner(1);
        }
        for (uint32_t i : c.other)
        {
            board.GetTile(i)->SetState(kTileStanding);
            board.GetTile(i)->SetOwner(2);
        }
        for (uint32_t i : c.collapsed)
        {
            board.GetTile(i)->SetState(kTileCollapsing);
            // These tiles belong to player 1 as well, so only their state can keep them out of the
            // groups.
            board.GetTile(i)->SetOwner(1);
        }
        const TileGroupList groups = board.FindOwnedTileGroups(1);
        std::vector<std::vector<uint32_t>> found;
        for (const TileGroup& group : groups)
        {
            std::vector<uint32_t> indices;
            for (const Tile* tile : group)
            {
                indices.push_back(tile->GetIndex());
            }
            found.push_back(indices);
        }
        // Compares nested lists in order, so a change to the stacking order of the search fails
        // here even when the groups hold the same tiles.
        EXPECT_EQ(found, c.groups);
    }
}

TEST(Board, AiTileIndexMapIsTakenOver)
{
    Board board(2, 2, nullptr);
    Vector<int>* map = new Vector<int>();
    map->PushBack(3);
    map->PushBack(1);
    // Takes the pointer by reference and sets the caller's variable to null, so the caller can
    // neither use nor delete the map afterwards.
    board.SetAiTileIndexMap(map);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(board.GetAiTileIndexMapEntry(0), 3);
    Vector<int>* replacement = new Vector<int>();
    replacement->PushBack(2);
    // A second map replaces the first: entry 0 now reads 2 where it read 3 before.
    board.SetAiTileIndexMap(replacement);
    EXPECT_EQ(board.GetAiTileIndexMapEntry(0), 2);
}
} // namespace

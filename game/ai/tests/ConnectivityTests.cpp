/*
 * Checks how a board becomes a graph the computer opponent can search. Tile names are turned into
 * AI indices, neighbour lists are filled from the board or by hand, and a distance cache derived
 * from those lists answers hop counts, cannon rings and neighbour lookups. The cache is a
 * snapshot: a list changed after a build shows up only after BuildDistances runs again. Small 4 x
 * 4 boards and hand-linked lines keep the expected numbers easy to verify on paper.
 */
#include "ai/TileConnectivityMap.h"

#include "AiFixtures.h"
#include "model/Board.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Copies the list in stored order, so comparing the result checks the order of the neighbours as
// well as their presence.
std::vector<uint32_t> NeighbourList(const TileConnectivityMap& map, uint32_t tile)
{
    std::vector<uint32_t> list;
    for (uint32_t n : map.GetRecord(tile).neighbours)
    {
        list.push_back(n);
    }
    return list;
}

// Names every board tile "b" + its AI number, chosen by the function.
template <typename Number> void NameTiles(Board& board, Number number)
{
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        char text[16];
        // The number is padded to three digits because AddTile reads exactly the last three
        // characters. It counts from 1 while AI indices count from 0: 5 gives "b005", which
        // becomes index 4.
        std::snprintf(text, sizeof(text), "b%03u", number(i));
        board.GetTile(i)->SetName(String(text));
    }
}
} // namespace

TEST(TileConnectivityMap, IndexComesFromTheLastThreeDigitsWhateverTheOrder)
{
    TileConnectivityMap map;
    EXPECT_EQ(map.AddTile("north_007"), 6u);
    EXPECT_EQ(map.AddTile("x121"), 120u);
    EXPECT_EQ(map.AddTile("001"), 0u);
    EXPECT_EQ(map.AddTile("north_007"), 6u); // a known name keeps its index
    EXPECT_EQ(map.GetNumTiles(), 3);
    // The record count is the highest index plus one, 120 + 1 = 121, not the number of names.
    // Indices between the three tiles have records that no name has claimed.
    EXPECT_EQ(map.GetNumRecords(), 121u);
    EXPECT_TRUE(map.GetName(6) == "north_007");
    EXPECT_TRUE(map.GetRecord(6).name == "north_007");
    ASSERT_NE(map.FindTile("x121"), nullptr);
    EXPECT_EQ(map.FindTile("x121"), &map.GetRecord(120));
    // Name x120 would fall on index 119, which has a record but was never added. The lookup goes
    // by name, so a gap in the records is not mistaken for a tile.
    EXPECT_EQ(map.FindTile("x120"), nullptr);
}

TEST(TileConnectivityMap, NamesWithoutANumberFrom1To121AreNotAdded)
{
    TileConnectivityMap map;
    // The cases cover both sides of the range (000, 122, 999), a name shorter than three
    // characters (12), a letter among the last three (1a3) and a sign that a lenient number parser
    // would accept (-01).
    for (const char* name : {"n/a", "t000", "t122", "t999", "12", "", "t1a3", "t-01"})
    {
        EXPECT_EQ(map.AddTile(name), kAiNoTile) << name;
    }
    // A refused name must leave no trace: neither a counted tile nor an enlarged record array.
    EXPECT_EQ(map.GetNumTiles(), 0);
    EXPECT_EQ(map.GetNumRecords(), 0u);
}

TEST(TileConnectivityMap, BoardNeighboursFollowTheDirectionsInOrder)
{
    // 4 columns of 4 rows; AI index = board index, so the lists read as board indices.
    Board board(4, 4, nullptr);
    NameTiles(board, [](uint32_t i) { return i + 1; });
    TileConnectivityMap map;
    ASSERT_TRUE(BuildConnectivityFromBoard(map, board));
    EXPECT_EQ(map.GetNumTiles(), 16);
    // Board indices run down the columns, index = column * 4 + row, so tile 5 is column 1, row 1.
    // The order is row above, the two in the next column, row below, then the two in the previous
    // column. Odd columns sit half a tile lower: tile 5 touches rows 1 and 2 beside it, while tile
    // 9 in column 2 touches rows 0 and 1.
    EXPECT_EQ(NeighbourList(map, 5), (std::vector<uint32_t>{4, 9, 10, 6, 2, 1}));
    EXPECT_EQ(NeighbourList(map, 9), (std::vector<uint32_t>{8, 12, 13, 10, 5, 4}));
    // Directions that leave the board are skipped without a placeholder, so corner lists are short
    // but keep the same order.
    EXPECT_EQ(NeighbourList(map, 0), (std::vector<uint32_t>{4, 1}));
    EXPECT_EQ(NeighbourList(map, 15), (std::vector<uint32_t>{14, 11}));
}

TEST(TileConnectivityMap, BoardWithShuffledNamesGetsTheTableBack)
{
    // AI index = 15 - board index.
    Board board(4, 4, nullptr);
    NameTiles(board, [](uint32_t i) { return 16 - i; });
    TileConnectivityMap map;
    ASSERT_TRUE(BuildConnectivityFromBoard(map, board));
    for (uint32_t ai = 0; ai < 16; ++ai)
    {
        // The table leads from AI index back to board index. Board tile 0 is named b016 and
        // becomes AI 15, so entry 15 must read 0.
        EXPECT_EQ(board.GetAiTileIndexMapEntry(ai), static_cast<int>(15 - ai));
    }
    // Board tile 5 (AI 10) has the board neighbours 4, 9, 10, 6, 2, 1.
    EXPECT_EQ(NeighbourList(map, 10), (std::vector<uint32_t>{11, 6, 5, 9, 13, 14}));
}

TEST(TileConnectivityMap, HopDistancesOnABoard)
{
    Board board(4, 4, nullptr);
    NameTiles(board, [](uint32_t i) { return i + 1; });
    TileConnectivityMap map;
    ASSERT_TRUE(BuildConnectivityFromBoard(map, board));
    const DistanceCache& distances = map.GetDistances();
    struct Case
    {
        uint32_t from, to, hops;
    };
    // From 0 to 15 the three column steps gain at most one row (0, 4, 9, 13), and two more steps
    // down give 5. The reverse pair checks symmetry.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 4, 1}, Case{0, 1, 1}, Case{0, 5, 2}, Case{0, 9, 2},
                          Case{0, 15, 5}, Case{15, 0, 5}, Case{3, 12, 4}, Case{5, 10, 1}})
    {
        EXPECT_EQ(distances.GetDistance(c.from, c.to), c.hops) << c.from << "->" << c.to;
    }
    EXPECT_EQ(distances.GetAllTiles().Count(), 16u);
}

TEST(TileConnectivityMap, CannonRingHoldsDistancesTwoToFive)
{
    SharedPtr<TileConnectivityMap> map = MakeAiLine(8);
    const DistanceCache& distances = map->GetDistances();
    // Ring members inserted in index order, so the walk runs from the highest.
    EXPECT_EQ(Members(distances.GetRing(0)), (std::vector<uint32_t>{5, 4, 3, 2}));
    EXPECT_EQ(Members(distances.GetRing(4)), (std::vector<uint32_t>{7, 6, 2, 1, 0}));
    EXPECT_FALSE(distances.IsInRing(0, 1));
    EXPECT_TRUE(distances.IsInRing(0, 2));
    EXPECT_TRUE(distances.IsInRing(0, 5));
    EXPECT_FALSE(distances.IsInRing(0, 6));
    EXPECT_FALSE(distances.IsInRing(0, 0));
}

TEST(TileConnectivityMap, SeparateGroupsAreUnreachable)
{
    SharedPtr<TileConnectivityMap> map = MakeAiMap(6, {{0, 1}, {1, 2}, {3, 4}, {4, 5}});
    const DistanceCache& distances = map->GetDistances();
    EXPECT_EQ(distances.GetDistance(0, 5), kAiUnreachable);
    EXPECT_EQ(distances.GetDistance(3, 0), kAiUnreachable);
    EXPECT_EQ(distances.GetDistance(3, 5), 2u);
    EXPECT_FALSE(distances.GetRing(0).Contains(3));
    EXPECT_FALSE(distances.GetRing(0).Contains(5));
    // Valid indices end at 120. Asking for the ring or distance of a larger one must give an empty
    // set or unreachable, not a read past the tables.
    EXPECT_TRUE(distances.GetRing(121).IsEmpty());
    EXPECT_TRUE(distances.GetRing(200).IsEmpty());
    EXPECT_EQ(distances.GetDistance(0, 121), kAiUnreachable);
}

TEST(TileConnectivityMap, RefusesBoardsItCannotHold)
{
    {
        // An unnamed cell.
        Board board(3, 3, nullptr);
        NameTiles(board, [](uint32_t i) { return i + 1; });
        board.GetTile(4)->SetName("n/a");
        TileConnectivityMap map;
        // The map starts with a tile in it, to show that a refused build also clears what was
        // there before.
        map.AddTile("t001");
        EXPECT_FALSE(BuildConnectivityFromBoard(map, board));
        EXPECT_EQ(map.GetNumTiles(), 0);
        EXPECT_EQ(map.GetNumRecords(), 0u);
    }
    {
        // Two cells on one AI index, by different names and by the same name.
        Board board(3, 3, nullptr);
        NameTiles(board, [](uint32_t i) { return i + 1; });
        // "other001" ends in 001 like the name of tile 0, so both claim index 0. The second round
        // repeats the name itself, where AddTile alone would just return the known index and the
        // clash has to be noticed by the build.
        board.GetTile(8)->SetName("other001");
        TileConnectivityMap map;
        EXPECT_FALSE(BuildConnectivityFromBoard(map, board));
        board.GetTile(8)->SetName("b001");
        EXPECT_FALSE(BuildConnectivityFromBoard(map, board));
    }
    {
        // 132 cells cannot all have a number of their own.
        Board board(12, 11, nullptr);
        // The numbers stay within 1 to 121, tiles 121 to 131 repeating 1 to 11, so no name is
        // invalid by itself and the refusal comes from the size of the board.
        NameTiles(board, [](uint32_t i) { return i % 121 + 1; });
        TileConnectivityMap map;
        EXPECT_FALSE(BuildConnectivityFromBoard(map, board));
    }
    {
        // The largest board it holds.
        Board board(11, 11, nullptr);
        NameTiles(board, [](uint32_t i) { return i + 1; });
        TileConnectivityMap map;
        EXPECT_TRUE(BuildConnectivityFromBoard(map, board));
        EXPECT_EQ(map.GetNumTiles(), 121);
        // Ten column steps gain a row on every second one, reaching row 5. Five steps down the
        // last column complete the 15.
        EXPECT_EQ(map.GetDistances().GetDistance(0, 120), 15u);
    }
}

TEST(TileConnectivityMap, NeighbourTableHoldsTheListsAsTheyStoodAtTheBuild)
{
    SharedPtr<TileConnectivityMap> map = MakeAiMap(5, {{0, 3}, {0, 1}, {2, 0}});
    map->GetRecord(1).neighbours.PushBack(121); // no tile: left out
    // This link goes one way only: tile 1 lists 4, but 4 does not list 1, so the table for 4 is
    // expected to be empty until the link back is added below.
    map->GetRecord(1).neighbours.PushBack(4);
    map->BuildDistances();
    const auto table = [&map](uint32_t tile)
    {
        std::vector<uint32_t> list;
        for (uint32_t b : map->GetDistances().GetNeighbours(tile))
        {
            list.push_back(b);
        }
        return list;
    };
    EXPECT_EQ(table(0), (std::vector<uint32_t>{3, 1, 2}));
    EXPECT_EQ(table(1), (std::vector<uint32_t>{0, 4}));
    EXPECT_EQ(table(4), (std::vector<uint32_t>{}));
    EXPECT_TRUE(table(5).empty()); // no record
    EXPECT_TRUE(table(121).empty());
    EXPECT_TRUE(table(300).empty());
    map->GetRecord(4).neighbours.PushBack(1);
    map->BuildDistances();
    EXPECT_EQ(table(4), (std::vector<uint32_t>{1}));

    TileConnectivityMap empty;
    // A map without tiles still has to hand out a usable cache, whose neighbour range is empty.
    EXPECT_TRUE(empty.GetDistances().GetNeighbours(0).begin() == empty.GetDistances().GetNeighbours(0).end());
}

TEST(TileConnectivityMap, DistancesFollowTheMapWhenItIsRebuilt)
{
    SharedPtr<TileConnectivityMap> map = MakeAiLine(4);
    EXPECT_EQ(map->GetDistances().GetDistance(0, 3), 3u);
    // Joining both ends of the line shortens the way from 3 hops to 1. The link is entered on both
    // records because the lists are directed.
    map->GetRecord(0).neighbours.PushBack(3);
    map->GetRecord(3).neighbours.PushBack(0);
    map->BuildDistances();
    EXPECT_EQ(map->GetDistances().GetDistance(0, 3), 1u);
}

TEST(TileConnectivityMap, CacheBelongsToItsMap)
{
    SharedPtr<TileConnectivityMap> map = MakeAiLine(3);
    EXPECT_EQ(&map->GetDistances().GetMap(), map.Get());
    TileConnectivityMap lazy;
    lazy.AddTile("t001");
    lazy.AddTile("t002");
    lazy.GetRecord(0).neighbours.PushBack(1);
    EXPECT_EQ(lazy.GetDistances().GetDistance(0, 1), 1u); // built on first use when nobody built it
    EXPECT_EQ(&lazy.GetDistances(), &lazy.GetDistances());
}

TEST(TileConnectivityMap, LateFirstUseFromTwoThreadsBuildsOneCache)
{
    TileConnectivityMap map;
    for (uint32_t i = 0; i < 40; ++i)
    {
        map.AddTile(AiTileName(i));
    }
    for (uint32_t i = 0; i + 1 < 40; ++i)
    {
        map.GetRecord(i).neighbours.PushBack(i + 1);
        map.GetRecord(i + 1).neighbours.PushBack(i);
    }
    // Each thread writes only its own slot, and the slots are read after the join, so the one
    // contested thing is the cache inside the map.
    const DistanceCache* seen[2] = {nullptr, nullptr};
    std::thread other([&] { seen[0] = &map.GetDistances(); });
    seen[1] = &map.GetDistances();
    other.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->GetDistance(0, 39), 39u);
}

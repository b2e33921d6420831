/*
 * Feeds small text maps to LevelMapSource::Parse and checks the header values, the tiles or the
 * error text that come back. A map is a key and value header followed by grids, and every grid
 * gives a board row as two text lines, even columns on the first and odd columns on the second.
 * The accepting tests read the source's members after a successful parse; the refusing ones
 * compare the whole message, so a changed wording or line number fails them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/LevelMapSource.h"

namespace
{
// A 3 x 2 board: columns 0 and 2 on the first line of each row, column 1 on the second.
const char kSmallMap[] = "# two players on a tiny board\n"
                         "name: Tiny\n"
                         "players: 2\n"
                         "columns: 3\n"
                         "rows: 2\n"
                         "\n"
                         "layers:\n"
                         "1   2\n"
                         "  3\n"
                         ".   4\n"
                         "  1\n"
                         "owners:\n"
                         "1   .\n"
                         "  2\n"
                         ".   .\n"
                         "  .\n"
                         "soldiers:\n"
                         "G   .\n"
                         "  5\n"
                         ".   .\n"
                         "  .\n"
                         "structures:\n"
                         "B   .\n"
                         "  c\n"
                         ".   .\n"
                         "  .\n"
                         "shells:\n"
                         ".   .\n"
                         "  3\n"
                         ".   .\n"
                         "  .\n";

// Takes the length from strlen, so it suits only texts without a zero byte; the zero byte test
// calls source.Parse itself with an explicit length.
bool Parse(LevelMapSource& source, const char* text, String& error)
{
    return source.Parse(text, std::strlen(text), error);
}
} // namespace

// Traces one cell through all grids: column 1, row 0 sits at character 2 of a row's second line,
// where the grids hold 3 layers, owner 2, 5 soldiers, structure c and 3 shells. With 2 rows its
// index is 2 * 1 + 0 = 2, hence the name tile_003.
TEST(LevelMapSource, ReadsEveryGridIntoTileIndexOrder)
{
    LevelMapSource source;
    String error;
    ASSERT_TRUE(Parse(source, kSmallMap, error)) << error.Text();
    EXPECT_STREQ(source.m_name.Text(), "Tiny");
    EXPECT_EQ(source.m_numPlayers, 2);
    // Must stop the test on failure, because the loop below indexes m_tiles directly.
    ASSERT_EQ(source.m_tiles.Size(), 6u);

    // Tile index = rows * column + row; names count from 1.
    struct Case
    {
        int32_t index, column, row, layers, faction, soldiers;
        const char* name;
    };
    // A dot reads as 0 and soldier counts go on in letters after 9, so G is 10 + 6 = 16.
    const Case cases[] = {
        {0, 0, 0, 1, 1, 16, "tile_001"}, {1, 0, 1, 0, 0, 0, "tile_002"}, {2, 1, 0, 3, 2, 5, "tile_003"},
        {3, 1, 1, 1, 0, 0, "tile_004"},  {4, 2, 0, 2, 0, 0, "tile_005"}, {5, 2, 1, 4, 0, 0, "tile_006"},
    };
    for (const Case& c : cases)
    {
        const LevelMapSourceTile& tile = source.m_tiles[c.index];
        EXPECT_STREQ(tile.name.Text(), c.name);
        EXPECT_EQ(tile.column, c.column) << c.index;
        EXPECT_EQ(tile.row, c.row) << c.index;
        EXPECT_EQ(tile.numLayers, c.layers) << c.index;
        EXPECT_EQ(tile.faction, c.faction) << c.index;
        EXPECT_EQ(tile.numTotalSoldiers, c.soldiers) << c.index;
        // The text has a single soldiers grid, so the total and the active count both come from
        // the same character.
        EXPECT_EQ(tile.numActiveSoldiers, c.soldiers) << c.index;
    }
    // The letter's case carries the active flag: capital B is an active barrack, small c an
    // inactive cannon.
    EXPECT_EQ(source.m_tiles[0].hasBarrack, 1);
    EXPECT_EQ(source.m_tiles[0].isBarrackActive, 1);
    EXPECT_EQ(source.m_tiles[2].hasCannon, 1);
    EXPECT_EQ(source.m_tiles[2].isCannonActive, 0);
    EXPECT_EQ(source.m_tiles[2].numTotalShells, 3);
    EXPECT_EQ(source.m_tiles[2].numActiveShells, 3);
}

TEST(LevelMapSource, CarriageReturnsAndTrailingBlanksAreAccepted)
{
    const char text[] = "name: Tiny\r\nplayers: 2 \r\ncolumns: 2\r\nrows: 1\r\n\r\nlayers:\r\n2  \r\n  3\r\n";
    LevelMapSource source;
    String error;
    // The array size includes the terminating zero, which has to be left out or it would count as
    // part of the text.
    ASSERT_TRUE(source.Parse(text, sizeof text - 1, error)) << error.Text();
    EXPECT_EQ(source.m_numPlayers, 2);
    EXPECT_EQ(source.m_tiles[0].numLayers, 2);
    EXPECT_EQ(source.m_tiles[1].numLayers, 3);
}

TEST(LevelMapSource, FaultsNameTheirLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Several cases sit just past a limit: 11 x 12 is 132 cells against 121, H would be 17
    // soldiers where G is 16, and owner 3 has no player in a two-player map. In "1 2" the 2 stands
    // at character 2, which belongs to column 1 and so to the row's second line.
    const Case cases[] = {
        {"players: 2\ncolumns: 1\nrows: 1\n", "line 3: the header needs name, players, columns and rows"},
        {"name: A b\n", "line 1: a name holds only letters, digits and '_'"},
        {"name: A\nsize: 3\n", "line 2: unknown key"},
        {"name: A\nplayers: two\n", "line 2: expected a whole number"},
        {"name: A\nplayers 2\n", "line 2: expected \"key: value\""},
        {"name: A\nplayers: 5\ncolumns: 2\nrows: 2\n", "line 4: players must be 2 to 4"},
        {"name: A\nplayers: 2\ncolumns: 11\nrows: 12\n", "line 4: a board holds at most 121 cells"},
        {"name: A\nplayers: 2\ncolumns: 2\nrows: 1\n", "line 4: the map needs a layers grid"},
        {"name: A\nplayers: 2\ncolumns: 2\nrows: 1\nlayers:\n1\n", "line 6: grid has too few lines"},
        {"name: A\nplayers: 2\ncolumns: 2\nrows: 1\nlayers:\n1 \n  1\nlayers:\n1\n  1\n",
         "line 8: grid given twice"},
        {"name: A\nplayers: 2\ncolumns: 2\nrows: 1\nlayers:\n1 2\n  1\n", "line 6: character outside a cell"},
        {"name: A\nplayers: 2\ncolumns: 2\nrows: 1\nlayers:\nx\n  1\n",
         "line 6: character means nothing in this grid"},
        {"name: A\nplayers: 2\ncolumns: 4\nrows: 1\nlayers:\n1\n  1   1\n",
         "line 6: line does not fill every cell of its columns"},
        {"name: A\nplayers: 2\ncolumns: 2\nrows: 1\nlayers:\n1\n  1\nowners:\n3\n  .\n",
         "line 9: character means nothing in this grid"},
        {"name: A\nplayers: 2\ncolumns: 2\nrows: 1\nlayers:\n1\n  1\nsoldiers:\nH\n  .\n",
         "line 9: character means nothing in this grid"},
        {"name: A\nplayers: 2\ncolumns: 2\nrows: 1\nlayers:\n1\n  .\nowners:\n.\n  1\n",
         "column 1, row 0: a sea cell holds an owner, soldiers or a structure"},
        {"name: A\nplayers: 2\ncolumns: 2\nrows: 1\nlayers:\n1\n  1\nshells:\n4\n  .\n",
         "column 0, row 0: shells without a cannon"},
        {"name: A\nplayers: 2\ncolumns: 2\nrows: 1\nlayers:\n1\n  1\nstray\n",
         "line 8: expected a grid heading such as \"layers:\""},
    };
    for (const Case& c : cases)
    {
        LevelMapSource source;
        String error;
        EXPECT_FALSE(Parse(source, c.text, error)) << c.text;
        EXPECT_STREQ(error.Text(), c.error) << c.text;
    }
}

TEST(LevelMapSource, ZeroByteIsRefused)
{
    const char text[] = "name: A\0\nplayers: 2\n";
    LevelMapSource source;
    String error;
    EXPECT_FALSE(source.Parse(text, sizeof text - 1, error));
    EXPECT_STREQ(error.Text(), "line 1: zero byte in the text");
}

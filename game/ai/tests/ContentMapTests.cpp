// Every shipped map must give a board the computer opponent's map can hold.
#include "ai/TileConnectivityMap.h"

#include "model/Board.h"
#include "model/LevelMapSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TEST(ContentMaps, EveryShippedBoardBuildsAConnectivityMap)
{
    // The path starts from the source directory set at build time, so the test does not depend on
    // the working directory.
    const std::filesystem::path root = std::filesystem::path(VELLMOOR_SOURCE_DIR) / "content" / "maps";
    int maps = 0;
    for (const char* folder : {"levels", "campaign", "tutorial"})
    {
        if (!std::filesystem::exists(root / folder))
        {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(root / folder))
        {
            if (entry.path().extension() != ".map")
            {
                continue;
            }
            // Binary mode hands the parser the bytes as stored, with no line-end translation on
            // Windows.
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            const std::string source = text.str();
            LevelMapSource map;
            String error;
            // A fatal check, because the board below takes its size and names from the parsed map.
            ASSERT_TRUE(map.Parse(source.data(), source.size(), error))
                << entry.path() << ": " << error.Text();
            Board board(static_cast<uint32_t>(map.m_numColumns), static_cast<uint32_t>(map.m_numRows),
                        nullptr);
            for (const LevelMapSourceTile& tile : map.m_tiles)
            {
                board
                    .GetTileAt(
                        TilePosition{static_cast<uint32_t>(tile.column), static_cast<uint32_t>(tile.row)})
                    ->SetName(tile.name);
            }
            TileConnectivityMap connectivity;
            EXPECT_TRUE(BuildConnectivityFromBoard(connectivity, board)) << entry.path();
            EXPECT_EQ(connectivity.GetNumTiles(), map.m_numColumns * map.m_numRows) << entry.path();
            // The analysis looks at the tiles below the tile count: the names must number 1..n.
            EXPECT_EQ(static_cast<int32_t>(connectivity.GetNumRecords()), connectivity.GetNumTiles())
                << entry.path();
            ++maps;
        }
    }
    // Absent folders are skipped above, so without this check a wrong root path would pass with
    // nothing tested.
    EXPECT_GT(maps, 0);
}

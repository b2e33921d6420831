#pragma once
// Levels built in code and a levels list installed for a test.

#include "model/LevelRecords.h"

#include <memory>
#include <vector>

// A level built in code.
class TestLevel
{
public:
    TestLevel(int32_t columns, int32_t rows, int32_t players)
    {
        level.SetNumColumns(columns);
        level.SetNumRows(rows);
        level.SetNumPlayers(players);
    }

    LevelTileProperties& AddTile(int32_t column, int32_t row, int32_t layers, int32_t faction = 0)
    {
        m_tiles.push_back(std::make_unique<LevelTileProperties>());
        LevelTileProperties& tile = *m_tiles.back();
        tile.SetColumn(column);
        tile.SetRow(row);
        tile.SetNumLayers(layers);
        tile.SetFaction(faction);
        level.m_tilePropertiesContainer.PushBack(&tile);
        return tile;
    }

    // Every cell as one-layer land, as a loaded level would list it.
    void FillAll()
    {
        for (int32_t c = 0; c < level.GetNumColumns(); ++c)
        {
            for (int32_t r = 0; r < level.GetNumRows(); ++r)
            {
                AddTile(c, r, 1);
            }
        }
    }

    LevelMapProperties& Finish()
    {
        level.FillRunTimeState();
        return level;
    }

    LevelMapProperties level;

private:
    std::vector<std::unique_ptr<LevelTileProperties>> m_tiles;
};

// Installs a levels list for the lifetime of the object.
class TestLevels
{
public:
    TestLevels() : m_before(g_levelsInfo) { g_levelsInfo = &info; }
    ~TestLevels() { g_levelsInfo = m_before; }
    TestLevels(const TestLevels&) = delete;
    TestLevels& operator=(const TestLevels&) = delete;

    LevelsInfo info;

private:
    LevelsInfo* m_before;
};

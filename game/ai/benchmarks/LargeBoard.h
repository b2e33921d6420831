/*
 * Builds the same fully standing 121-tile state on each call: numbered names give the map its
 * indices, and a 3 x 3 block in each corner goes to one of slots 1 to 4.
 */
#pragma once
// The largest board the benchmarks play on.
#include "ai/AiAction.h"
#include "ai/AiWorldState.h"
#include "ai/TileConnectivityMap.h"
#include "model/Board.h"

#include <cstdio>

// 11 x 11 cells, four players in the corners with soldiers, barracks, cannons and harvesters.
inline AiWorldState MakeLargeState()
{
    Board board(11, 11, nullptr);
    for (uint32_t i = 0; i < 121; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "tile_%03u", i + 1);
        board.GetTile(i)->SetName(String(name));
    }
    SharedPtr<TileConnectivityMap> map(new TileConnectivityMap());
    BuildConnectivityFromBoard(*map, board);
    AiWorldState state(map);
    for (uint32_t slot = 1; slot <= 4; ++slot)
    {
        state.SetPlayer(slot, AiPlayer{60, 1, 1, 2});
    }
    for (uint32_t t = 0; t < 121; ++t)
    {
        AiTile& tile = state.GetTile(t);
        // Layers run from 1 to 5, so no tile starts sunk.
        tile.layers = static_cast<uint8_t>(1 + (t * 7) % 5);
        const uint32_t column = t / 11;
        const uint32_t row = t % 11;
        if ((column < 3 || column > 7) && (row < 3 || row > 7))
        {
            // Tile 8 is column 0, row 8 and goes to slot 3; tile 120 is column 10, row 10 and goes
            // to slot 4.
            tile.owner = static_cast<uint8_t>(1 + (column > 7 ? 1 : 0) + (row > 7 ? 2 : 0));
            tile.soldiers = static_cast<uint8_t>(t % 6);
            tile.hasBarrack = t % 5 == 0;
            tile.hasCannon = t % 7 == 0;
            tile.shells = tile.hasCannon ? 2 : 0;
            tile.hasHarvester = t % 4 == 0;
        }
    }
    // Slot 4 is the highest in play, so ending its turn wraps round to slot 1.
    state.SetCurrentPlayer(4);
    AiAction::Apply(AiAction{kAiEndTurn, 1, 0, 0}, state); // activity bytes of player 1's turn
    return state;
}

/*
 * Turns the state of a match into plain text, reading the board, tiles and players without
 * changing them. The tile grid comes first, then one line that sums up the players still in the
 * match.
 */
#include "world/BoardText.h"

#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"

#include <cstdio>

std::string DescribeBoard(const MatchSession& session)
{
    std::string text;
    char cell[64];
    const Board& board = *session.GetBoard();
    for (uint32_t r = 0; r < board.GetNumRows(); ++r)
    {
        // Odd rows start two characters in, so neighbouring rows are staggered like the hexagons
        // they stand for.
        text.append(r % 2 != 0 ? "  " : "");
        for (uint32_t c = 0; c < board.GetNumColumns(); ++c)
        {
            const Tile& tile = *board.GetTileAt(TilePosition{c, r});
            if (tile.GetState() != kTileStanding || tile.GetNumLayers() == 0)
            {
                text.append("  .  ");
                continue;
            }
            const char owner = tile.HasOwner() ? static_cast<char>('A' + tile.GetOwner()) : '-';
            const char building = tile.HasCannon() ? 'c' : tile.HasBarrack() ? 'b' : tile.HasHarvester() ? 'h' : ' ';
            // Owner 0 with 2 layers, no structure and 5 soldiers gives "A2 5 ". The padding covers
            // two digits, so 100 soldiers would push the row's later cells out of line.
            std::snprintf(cell, sizeof cell, "%c%u%c%-2u", owner, tile.GetNumLayers(), building,
                          tile.GetNumTotalSoldiers());
            text.append(cell);
        }
        text.push_back('\n');
    }
    for (uint32_t p = 0; p < session.GetNumPlayers(); ++p)
    {
        const Player& player = *session.GetPlayer(p);
        if (!player.IsEliminated())
        {
            std::snprintf(cell, sizeof cell, "%c: %d credits, %u carriers  ", static_cast<char>('A' + p),
                          static_cast<int>(player.GetCredits()), static_cast<unsigned>(player.GetNumTaxis()));
            text.append(cell);
        }
    }
    text.append("\n\n");
    return text;
}

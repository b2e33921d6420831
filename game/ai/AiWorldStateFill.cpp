// Taking the computer opponent's snapshot of a live match (main thread).
#include "ai/AiWorldState.h"

#include "model/Board.h"
#include "model/MatchSession.h"

namespace
{
// Caps instead of wrapping: 300 becomes 255, where a plain cast would give 44.
uint8_t Byte(uint32_t value)
{
    return static_cast<uint8_t>(value < 255 ? value : 255);
}
} // namespace

// Fills the players first, then the tiles. Without a board or a map it stops after the players and
// leaves the tiles as they were; tiles that no board cell names also keep their old bytes.
void AiWorldState::FillFromGame(const MatchSession& session)
{
    ResetAnalysis();
    m_playerCount = 0;
    // The AI seed is the first word of the match identifier the set-up stored.
    m_aiSeed = static_cast<int32_t>(static_cast<uint32_t>(session.GetMatchIdentifier()));
    m_timeElapsed = static_cast<double>(session.GetMatchTime());
    m_round = static_cast<int32_t>(session.GetRoundNumber());
    // Stays 0 when no accepted player matches the session's current index.
    m_currentPlayer = 0;

    const uint32_t current = session.GetCurrentPlayer();
    for (const SharedPtr<Player>* it = session.PlayersBegin(); it != session.PlayersEnd(); ++it)
    {
        const Player* player = it->Get();
        // Slots are the index plus one, so only indices 0 to 3 fit into the five records.
        if (player == nullptr || player->GetIndex() < 0 ||
            player->GetIndex() + 1 >= int32_t(kAiMaxPlayerSlots))
        {
            continue;
        }
        // Slot 0 is left free because owner byte 0 means nobody: the player with index 2 has slot
        // 3 and owner byte 3.
        const uint32_t slot = static_cast<uint32_t>(player->GetIndex()) + 1;
        SetPlayer(slot, AiPlayer{static_cast<int32_t>(player->GetCredits()),
                                 static_cast<int32_t>(player->GetNumActiveTaxis()),
                                 static_cast<int32_t>(player->GetNumTaxis()),
                                 static_cast<int32_t>(player->GetComputerLevel())});
        if (static_cast<uint32_t>(player->GetIndex()) == current)
        {
            m_currentPlayer = static_cast<int32_t>(slot);
        }
    }

    const Board* board = session.GetBoard();
    if (board == nullptr || !m_map)
    {
        return;
    }
    TileConnectivityMap& map = *m_map;
    const uint32_t rows = board->GetNumRows();
    const uint32_t columns = board->GetNumColumns();
    for (uint32_t r = 0; r < rows; ++r)
    {
        for (uint32_t c = 0; c < columns; ++c)
        {
            const Tile* tile = board->GetTileAt(TilePosition{c, r});
            // The map already knows every name of a board it accepted; nothing is added here.
            const uint32_t i = map.FindIndex(tile->GetName());
            if (i == kAiNoTile)
            {
                continue;
            }
            AiTile& out = m_tiles[i];
            out.layers = Byte(tile->GetNumLayers());
            // A tile without layers counts as unowned whatever the board says, so the layers must
            // be set before this line.
            out.owner =
                tile->HasOwner() && out.layers > 0 ? Byte(static_cast<uint32_t>(tile->GetOwner()) + 1) : 0;
            // Activity values are kept for the current player's tiles only and are zero elsewhere;
            // the totals further down are taken for every owner.
            const bool mine = out.owner != 0 && static_cast<uint32_t>(tile->GetOwner()) == current;
            out.activeSoldiers = mine ? Byte(tile->GetNumActiveSoldiers()) : 0;
            out.harvesterActive = mine && tile->HasHarvester() && tile->IsHarvesterActive() ? 1 : 0;
            out.barrackActive = mine && tile->HasBarrack() && tile->IsBarrackActive() ? 1 : 0;
            out.cannonActive = mine && tile->HasCannon() && tile->IsCannonActive() ? 1 : 0;
            out.shellsReady = mine && tile->HasCannon() ? Byte(tile->GetNumActiveShells()) : 0;
            out.soldiers = Byte(tile->GetNumTotalSoldiers());
            out.hasHarvester = tile->HasHarvester() ? 1 : 0;
            out.hasBarrack = tile->HasBarrack() ? 1 : 0;
            out.hasCannon = tile->HasCannon() ? 1 : 0;
            out.shells = tile->HasCannon() ? Byte(tile->GetNumTotalShells()) : 0;
            out.soldiersBought = mine ? Byte(tile->GetSoldiersBuiltThisTurn()) : 0;

            if (i < map.GetNumRecords())
            {
                // The position goes into the map, so every state sharing the map sees it. Rows lie
                // 21.65 apart and odd rows shift by half a cell: row 1, column 2 of 10 columns
                // gives 21.65 and (8 - 0.5) * 25 = 187.5.
                float* position = map.GetRecord(i).position;
                position[0] = static_cast<float>(r) * 0.866f * 25.0f;
                position[1] = 0.0f;
                position[2] = (static_cast<float>(columns - c) - static_cast<float>(r % 2) * 0.5f) * 25.0f;
            }
        }
    }
}

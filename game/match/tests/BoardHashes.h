/*
 * Folds the board and the players into one 64-bit number whenever a turn starts and appends it to
 * a list, so that two runs can be compared turn by turn through their lists.
 */
#pragma once
// A hash of the board and the players at every turn start, for runs that must repeat alike.

#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "progress/GameEventListener.h"

#include <cstdint>
#include <vector>

class BoardHashes final : public GameEventListener
{
public:
    explicit BoardHashes(const MatchSession& session) : m_session(session) {}

    void OnTurnStarted(int32_t player) override
    {
        uint64_t hash = 1469598103934665603ull ^ static_cast<uint64_t>(player);
        // Xor followed by multiply makes the result depend on order, so tiles and players must be
        // mixed in the same sequence in both runs.
        const auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
        const Board& board = *m_session.GetBoard();
        for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
        {
            const Tile& tile = *board.GetTile(i);
            mix(static_cast<uint64_t>(tile.GetState()));
            mix(tile.GetNumLayers());
            // The added 1 keeps a tile of player 0 (mixed as 1) apart from an unowned one (0).
            mix(tile.HasOwner() ? static_cast<uint64_t>(tile.GetOwner()) + 1 : 0);
            mix(tile.GetNumTotalSoldiers());
            mix((tile.HasBarrack() ? 1u : 0u) | (tile.HasHarvester() ? 2u : 0u) | (tile.HasCannon() ? 4u : 0u));
        }
        for (uint32_t p = 0; p < m_session.GetNumPlayers(); ++p)
        {
            mix(m_session.GetPlayer(p)->GetCredits());
            mix(m_session.GetPlayer(p)->GetNumTaxis());
        }
        hashes.push_back(hash);
    }

    std::vector<uint64_t> hashes;

private:
    const MatchSession& m_session;
};

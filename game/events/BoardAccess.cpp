/*
 * Turns signed indices into tile and player pointers, testing the sign before the cast so that no
 * negative index reaches the getters.
 */
#include "events/BoardAccess.h"

#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"

Tile* FindBoardTile(const MatchSession& session, int32_t index)
{
    const Board* board = session.GetBoard();
    // Tested left to right: the board must exist before its size is asked. Of 12 tiles, index 11
    // passes and 12 gives null; -1 would otherwise cast to 4294967295.
    if (board == nullptr || index < 0 || static_cast<uint32_t>(index) >= board->GetNumTiles())
    {
        return nullptr;
    }
    return board->GetTile(static_cast<uint32_t>(index));
}

Player* FindSessionPlayer(const MatchSession& session, int32_t index)
{
    if (index < 0 || !session.IsValidPlayerIndex(static_cast<uint32_t>(index)))
    {
        return nullptr;
    }
    return session.GetPlayer(static_cast<uint32_t>(index));
}

Player& GetCurrentPlayerOf(const MatchSession& session)
{
    // Needs a session with a valid current player, since a reference can't answer null.
    return *session.GetPlayer(session.GetCurrentPlayer());
}

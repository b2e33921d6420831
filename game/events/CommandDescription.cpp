/*
 * Puts a command into words through a lookup by event type: the entry found supplies fixed texts
 * and optional functions that read tile or player ids from the command. A command without an entry
 * or a title gives an empty description.
 */
#include "events/CommandDescription.h"

#include "events/GameEvent.h"
#include "events/PlayerCommands.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"

namespace
{
String TileName(const MatchSession& session, int32_t tileIndex)
{
    const Board* board = session.GetBoard();
    // The sign is tested before the cast because -1 would become 4294967295. On a board of 30
    // tiles, indices 0 to 29 pass.
    if (board == nullptr || tileIndex < 0 || static_cast<uint32_t>(tileIndex) >= board->GetNumTiles())
    {
        return String();
    }
    return board->GetTile(static_cast<uint32_t>(tileIndex))->GetName();
}

} // namespace

CommandDescription DescribeCommand(const GameEvent& command, const MatchSession& session)
{
    CommandDescription d;
    const PlayerCommandInfo* info = FindPlayerCommand(command.GetEventType());
    if (info == nullptr || info->title == nullptr)
    {
        return d;
    }
    d.title = String(info->title);
    if (info->verb != nullptr)
    {
        d.verb = String(info->verb);
        // Read without a test of its own, so an entry that has a verb must have an object too.
        d.object = String(info->object);
    }
    if (info->firstTile != nullptr)
    {
        d.firstTile = TileName(session, info->firstTile(command));
    }
    if (info->secondTile != nullptr)
    {
        d.secondTile = TileName(session, info->secondTile(command));
    }
    if (info->preparedMoveOf != nullptr)
    {
        // The prepared move as the player's selection holds it now.
        const int32_t playerId = info->preparedMoveOf(command);
        if (playerId >= 0 && session.IsValidPlayerIndex(static_cast<uint32_t>(playerId)))
        {
            const Player* player = session.GetPlayer(static_cast<uint32_t>(playerId));
            // A selected source tile replaces a name set above; without one the earlier name
            // stays.
            if (player->HasSourceTile())
            {
                d.firstTile = player->GetSourceTile()->GetName();
            }
            if (player->HasTargetTile())
            {
                d.secondTile = player->GetTargetTile()->GetName();
            }
            d.count = static_cast<int32_t>(player->GetNumSoldiersToMove());
        }
    }
    return d;
}

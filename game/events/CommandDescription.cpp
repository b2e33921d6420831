#include "events/CommandDescription.h"

#include "events/ActionCommands.h"
#include "events/BuildCommands.h"
#include "events/EventTypes.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"

namespace
{
String TileName(const MatchSession& session, int32_t tileIndex)
{
    const Board* board = session.GetBoard();
    if (board == nullptr || tileIndex < 0 || static_cast<uint32_t>(tileIndex) >= board->GetNumTiles())
    {
        return String();
    }
    return board->GetTile(static_cast<uint32_t>(tileIndex))->GetName();
}

void Fill(CommandDescription& d, const char* title, const char* verb, const char* object)
{
    d.title = String(title);
    d.verb = String(verb);
    d.object = String(object);
}
} // namespace

CommandDescription DescribeCommand(const GameEvent& command, const MatchSession& session)
{
    CommandDescription d;
    switch (command.GetEventType())
    {
    case kBuildBarrackCommand:
        Fill(d, "Build factory", "build", "barrack");
        d.firstTile = TileName(session, static_cast<const BuildBarrackCommand&>(command).GetTileId());
        break;
    case kBuildCannonCommand:
        Fill(d, "Build cannon", "build", "cannon");
        d.firstTile = TileName(session, static_cast<const BuildCannonCommand&>(command).GetTileId());
        break;
    case kBuildHarvesterCommand:
        Fill(d, "Build refinery", "build", "harvester");
        d.firstTile = TileName(session, static_cast<const BuildHarvesterCommand&>(command).GetTileId());
        break;
    case kBuildShellsCommand:
        Fill(d, "Build shell", "build", "shell");
        d.firstTile = TileName(session, static_cast<const BuildShellsCommand&>(command).GetTileId());
        break;
    case kBuildSoldiersCommand:
        Fill(d, "Build unit", "build", "unit");
        d.firstTile = TileName(session, static_cast<const BuildSoldiersCommand&>(command).GetTileId());
        break;
    case kBuildTaxiCommand:
        Fill(d, "Build zeppelin", "build", "zeppelin");
        break;
    case kFireShellCommand:
    {
        const auto& fire = static_cast<const FireShellCommand&>(command);
        Fill(d, "Fire shell", "move", "shell");
        d.firstTile = TileName(session, fire.GetSourceTileId());
        d.secondTile = TileName(session, fire.GetTargetTileId());
        break;
    }
    case kManualHarvestCommand:
        Fill(d, "Manual harvest", "manual", "harvester");
        d.firstTile = TileName(session, static_cast<const ManualHarvestCommand&>(command).GetTileId());
        break;
    case kMoveUnitsCommand:
    {
        // The prepared move as the player's selection holds it now.
        Fill(d, "Move units", "move", "unit");
        const int32_t playerId = static_cast<const MoveUnitsCommand&>(command).GetPlayerId();
        if (playerId >= 0 && session.IsValidPlayerIndex(static_cast<uint32_t>(playerId)))
        {
            const Player* player = session.GetPlayer(static_cast<uint32_t>(playerId));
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
        break;
    }
    case kEndTurnEvent:
        d.title = String("End turn");
        break;
    default:
        break;
    }
    return d;
}

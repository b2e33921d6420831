/*
 * Implements the purchase commands: data objects that name a player, a tile or an amount and
 * create the build action that does the work. Nothing is validated here; the action asks the rules
 * when its build time is over. The type descriptors and registered properties let the same values
 * be reached by name, so the getters and setters serve both routes.
 */
#include "events/BuildCommands.h"

#include "Core/PropertyRegistrar.h"
#include "events/BuildActions.h"
#include "events/EventTypes.h"

BuildBarrackCommand::BuildBarrackCommand(int32_t playerId, int32_t tileId)
    : GameEvent(kBuildBarrackCommand), m_playerId(playerId), m_tileId(tileId)
{
}

TypeDescriptor& BuildBarrackCommand::Descriptor()
{
    // The static is built once, on first use, and handed out by reference, so each caller sees the
    // same descriptor object.
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void BuildBarrackCommand::RegisterProperties()
{
    PropertyRegistrar<BuildBarrackCommand>()
        .Value("player_id", &BuildBarrackCommand::GetPlayerId, &BuildBarrackCommand::SetPlayerId)
        .Value("tile_id", &BuildBarrackCommand::GetTileId, &BuildBarrackCommand::SetTileId);
}

GameAction* BuildBarrackCommand::CreateAction()
{
    // The build action reads this command when its wait ends, so the command must stay alive until
    // the action has finished.
    return new BuildBarrackAction(*this);
}

BuildCannonCommand::BuildCannonCommand(int32_t playerId, int32_t tileId)
    : GameEvent(kBuildCannonCommand), m_playerId(playerId), m_tileId(tileId)
{
}

TypeDescriptor& BuildCannonCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void BuildCannonCommand::RegisterProperties()
{
    // The names match those of the barrack and harvester commands, yet each class registers its
    // own, since the getters and setters are members of different classes.
    PropertyRegistrar<BuildCannonCommand>()
        .Value("player_id", &BuildCannonCommand::GetPlayerId, &BuildCannonCommand::SetPlayerId)
        .Value("tile_id", &BuildCannonCommand::GetTileId, &BuildCannonCommand::SetTileId);
}

GameAction* BuildCannonCommand::CreateAction()
{
    return new BuildCannonAction(*this);
}

BuildHarvesterCommand::BuildHarvesterCommand(int32_t playerId, int32_t tileId)
    : GameEvent(kBuildHarvesterCommand), m_playerId(playerId), m_tileId(tileId)
{
}

TypeDescriptor& BuildHarvesterCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void BuildHarvesterCommand::RegisterProperties()
{
    PropertyRegistrar<BuildHarvesterCommand>()
        .Value("player_id", &BuildHarvesterCommand::GetPlayerId, &BuildHarvesterCommand::SetPlayerId)
        .Value("tile_id", &BuildHarvesterCommand::GetTileId, &BuildHarvesterCommand::SetTileId);
}

GameAction* BuildHarvesterCommand::CreateAction()
{
    return new BuildHarvesterAction(*this);
}

// Takes no player: the action finds the buyer through the tile's owner, so the tile must belong to
// the player on turn.
BuildShellsCommand::BuildShellsCommand(int32_t tileId, int32_t number)
    : GameEvent(kBuildShellsCommand), m_tileId(tileId), m_number(number)
{
}

TypeDescriptor& BuildShellsCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void BuildShellsCommand::RegisterProperties()
{
    PropertyRegistrar<BuildShellsCommand>()
        .Value("tile_id", &BuildShellsCommand::GetTileId, &BuildShellsCommand::SetTileId)
        .Value("number", &BuildShellsCommand::GetNumber, &BuildShellsCommand::SetNumber);
}

GameAction* BuildShellsCommand::CreateAction()
{
    return new BuildShellsAction(*this);
}

// The order is player, tile, number. All three are int32_t, so a swapped pair still compiles.
BuildSoldiersCommand::BuildSoldiersCommand(int32_t playerId, int32_t tileId, int32_t number)
    : GameEvent(kBuildSoldiersCommand), m_playerId(playerId), m_tileId(tileId), m_number(number)
{
}

TypeDescriptor& BuildSoldiersCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void BuildSoldiersCommand::RegisterProperties()
{
    // The number is signed, so zero and negatives can arrive; the action refuses them.
    PropertyRegistrar<BuildSoldiersCommand>()
        .Value("player_id", &BuildSoldiersCommand::GetPlayerId, &BuildSoldiersCommand::SetPlayerId)
        .Value("tile_id", &BuildSoldiersCommand::GetTileId, &BuildSoldiersCommand::SetTileId)
        .Value("number", &BuildSoldiersCommand::GetNumber, &BuildSoldiersCommand::SetNumber);
}

GameAction* BuildSoldiersCommand::CreateAction()
{
    return new BuildSoldiersAction(*this);
}

// No tile is named, because a taxi is bought for the player as a whole.
BuildTaxiCommand::BuildTaxiCommand(int32_t playerId) : GameEvent(kBuildTaxiCommand), m_playerId(playerId) {}

TypeDescriptor& BuildTaxiCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void BuildTaxiCommand::RegisterProperties()
{
    PropertyRegistrar<BuildTaxiCommand>().Value("player_id", &BuildTaxiCommand::GetPlayerId,
                                                &BuildTaxiCommand::SetPlayerId);
}

GameAction* BuildTaxiCommand::CreateAction()
{
    // The action looks up the player only after the build time, when it must still be that
    // player's turn.
    return new BuildTaxiAction(*this);
}

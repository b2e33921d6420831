/*
 * Turns three commands into the actions that carry them out, and registers their fields by name as
 * properties. Each constructor passes its own event type to the GameEvent base and stores plain
 * values without checking them. CreateAction hands the command itself to the matching action's
 * constructor, which therefore sees the values as they stand at that call.
 */
#include "events/ActionCommands.h"

#include "Core/PropertyRegistrar.h"
#include "events/EventTypes.h"
#include "events/FireShellAction.h"
#include "events/HarvestActions.h"
#include "events/MoveUnitsAction.h"

FireShellCommand::FireShellCommand(int32_t playerId, int32_t sourceTileId, int32_t targetTileId)
    : GameEvent(kFireShellCommand), m_playerId(playerId), m_sourceTileId(sourceTileId),
      m_targetTileId(targetTileId)
{
}

TypeDescriptor& FireShellCommand::Descriptor()
{
    // Built on the first call, then shared by all callers. Asking for GameEvent::Descriptor() in
    // the initialiser means the parent is obtained first, whatever order the classes are used in.
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void FireShellCommand::RegisterProperties()
{
    // The quoted names are independent of the C++ ones: renaming a method leaves them alone, while
    // editing a string changes the name the property is registered under.
    PropertyRegistrar<FireShellCommand>()
        .Value("player_id", &FireShellCommand::GetPlayerId, &FireShellCommand::SetPlayerId)
        .Value("source_tile_id", &FireShellCommand::GetSourceTileId, &FireShellCommand::SetSourceTileId)
        .Value("target_tile_id", &FireShellCommand::GetTargetTileId, &FireShellCommand::SetTargetTileId);
}

GameAction* FireShellCommand::CreateAction()
{
    return new FireShellAction(*this);
}

ManualHarvestCommand::ManualHarvestCommand(int32_t tileId)
    : GameEvent(kManualHarvestCommand), m_tileId(tileId)
{
}

TypeDescriptor& ManualHarvestCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void ManualHarvestCommand::RegisterProperties()
{
    PropertyRegistrar<ManualHarvestCommand>().Value("tile_id", &ManualHarvestCommand::GetTileId,
                                                    &ManualHarvestCommand::SetTileId);
}

GameAction* ManualHarvestCommand::CreateAction()
{
    // Allocated with new and not kept here, so the caller receives the only pointer this method
    // hands out.
    return new ManualHarvestAction(*this);
}

MoveUnitsCommand::MoveUnitsCommand(int32_t playerId, bool useTaxi)
    : GameEvent(kMoveUnitsCommand), m_playerId(playerId), m_useTaxi(useTaxi)
{
}

TypeDescriptor& MoveUnitsCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void MoveUnitsCommand::RegisterProperties()
{
    PropertyRegistrar<MoveUnitsCommand>()
        .Value("player_id", &MoveUnitsCommand::GetPlayerId, &MoveUnitsCommand::SetPlayerId)
        .Value("use_taxi", &MoveUnitsCommand::GetUseTaxi, &MoveUnitsCommand::SetUseTaxi);
}

GameAction* MoveUnitsCommand::CreateAction()
{
    return new MoveUnitsAction(*this);
}

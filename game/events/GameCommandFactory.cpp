#include "events/GameCommandFactory.h"

#include "Core/ByteReader.h"
#include "Core/PropertyBlob.h"
#include "events/ActionCommands.h"
#include "events/AmountCommands.h"
#include "events/BuildCommands.h"
#include "events/EventTypes.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"

namespace
{
GameEvent* MakeCommand(uint32_t typeId)
{
    switch (typeId)
    {
    case kBuildBarrackCommand:
        return new BuildBarrackCommand;
    case kBuildCannonCommand:
        return new BuildCannonCommand;
    case kBuildHarvesterCommand:
        return new BuildHarvesterCommand;
    case kBuildShellsCommand:
        return new BuildShellsCommand;
    case kBuildSoldiersCommand:
        return new BuildSoldiersCommand;
    case kBuildTaxiCommand:
        return new BuildTaxiCommand;
    case kSelectCannonCommand:
        return new SelectCannonCommand;
    case kSelectUnitsCommand:
        return new SelectUnitsCommand;
    case kDeselectCannonCommand:
        return new DeselectCannonCommand;
    case kDeselectUnitsCommand:
        return new DeselectUnitsCommand;
    case kFireShellCommand:
        return new FireShellCommand;
    case kResetSelectionCommand:
        return new ResetSelectionCommand;
    case kManualHarvestCommand:
        return new ManualHarvestCommand;
    case kFocusTileCommand:
        return new FocusTileCommand;
    case kMoveUnitsCommand:
        return new MoveUnitsCommand;
    case kSelectCannonTargetCommand:
        return new SelectCannonTargetCommand;
    case kSelectMoveTargetCommand:
        return new SelectMoveTargetCommand;
    case kSetUnitsToMoveCommand:
        return new SetUnitsToMoveCommand;
    case kShowRangeInfoCommand:
        return new ShowRangeInfoCommand;
    case kSelectTargetTileCommand:
        return new SelectTargetTileCommand;
    case kSetSoldiersToBuildCommand:
        return new SetSoldiersToBuildCommand;
    case kSetShellsToBuildCommand:
        return new SetShellsToBuildCommand;
    default:
        return nullptr;
    }
}
} // namespace

SharedPtr<GameEvent> GameCommandFactory::Create(uint32_t typeId, ByteReader& reader)
{
    switch (typeId)
    {
    case kEndTurnRequestEvent:
        return SharedPtr<GameEvent>(new EndTurnRequestEvent);
    case kNextPlayerEvent:
        return SharedPtr<GameEvent>(new NextPlayerEvent);
    case kPreviousPlayerEvent:
        return SharedPtr<GameEvent>(new PreviousPlayerEvent);
    default:
        break;
    }
    SharedPtr<GameEvent> command(MakeCommand(typeId));
    if (!command)
    {
        return SharedPtr<GameEvent>();
    }
    if (!PropertyBlob::Read(reader, command.Get()))
    {
        return SharedPtr<GameEvent>();
    }
    return command;
}

void RegisterCommandTypes()
{
    BuildBarrackCommand::RegisterProperties();
    BuildCannonCommand::RegisterProperties();
    BuildHarvesterCommand::RegisterProperties();
    BuildShellsCommand::RegisterProperties();
    BuildSoldiersCommand::RegisterProperties();
    BuildTaxiCommand::RegisterProperties();
    SelectCannonCommand::RegisterProperties();
    DeselectCannonCommand::RegisterProperties();
    SelectUnitsCommand::RegisterProperties();
    DeselectUnitsCommand::RegisterProperties();
    FireShellCommand::RegisterProperties();
    GameEvent::RegisterProperties();
    ManualHarvestCommand::RegisterProperties();
    MoveUnitsCommand::RegisterProperties();
    FocusTileCommand::RegisterProperties();
    SelectCannonTargetCommand::RegisterProperties();
    SetUnitsToMoveCommand::RegisterProperties();
    ShowRangeInfoCommand::RegisterProperties();
    SelectMoveTargetCommand::RegisterProperties();
    SelectTargetTileCommand::RegisterProperties();
    SetSoldiersToBuildCommand::RegisterProperties();
    SetShellsToBuildCommand::RegisterProperties();
}

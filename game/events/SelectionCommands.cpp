/*
 * Ties each selection command to its type id, its reflected properties and the action that carries
 * it out. A constructor hands the type id to GameEvent and stores its arguments unchecked;
 * RegisterProperties publishes getter and setter pairs under fixed names; CreateAction builds a
 * new action around the command. Ids are not resolved here: the actions look up the player and
 * tile when they run, so a command can be created before either is known to exist.
 */
#include "events/SelectionCommands.h"

#include "Core/PropertyRegistrar.h"
#include "events/AmountActions.h"
#include "events/EventTypes.h"
#include "events/SelectionActions.h"
#include "events/TimerActions.h"

// The type id given to the base is what links the object to its row in the player command table,
// so it must be the id of this very class.
SelectCannonCommand::SelectCannonCommand(int32_t playerId, int32_t sourceTileId)
    : GameEvent(kSelectCannonCommand), m_playerId(playerId), m_sourceTileId(sourceTileId)
{
}

// The static is built on the first call, and building it calls GameEvent::Descriptor() first, so
// the parent descriptor exists in time whatever order the callers come in. Later calls return the
// same object.
TypeDescriptor& SelectCannonCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

// The names are plain strings, independent of the C++ members: renaming m_playerId leaves
// "player_id" as it is. A new field needs its own entry here to be reflected.
void SelectCannonCommand::RegisterProperties()
{
    PropertyRegistrar<SelectCannonCommand>()
        .Value("player_id", &SelectCannonCommand::GetPlayerId, &SelectCannonCommand::SetPlayerId)
        .Value("source_tile_id", &SelectCannonCommand::GetSourceTileId,
               &SelectCannonCommand::SetSourceTileId);
}

// The action keeps a reference to this command, so the command must live at least as long as the
// action does.
GameAction* SelectCannonCommand::CreateAction()
{
    return new SelectCannonAction(*this);
}

// Holds the same two values as SelectCannonCommand; the type id and the action made are what set
// the two modes apart.
SelectUnitsCommand::SelectUnitsCommand(int32_t playerId, int32_t sourceTileId)
    : GameEvent(kSelectUnitsCommand), m_playerId(playerId), m_sourceTileId(sourceTileId)
{
}

TypeDescriptor& SelectUnitsCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void SelectUnitsCommand::RegisterProperties()
{
    PropertyRegistrar<SelectUnitsCommand>()
        .Value("player_id", &SelectUnitsCommand::GetPlayerId, &SelectUnitsCommand::SetPlayerId)
        .Value("source_tile_id", &SelectUnitsCommand::GetSourceTileId, &SelectUnitsCommand::SetSourceTileId);
}

// The action made here asks for the soldier movement range and the move highlight, where its
// cannon counterpart asks for the cannon range and the shoot highlight.
GameAction* SelectUnitsCommand::CreateAction()
{
    return new SelectUnitsAction(*this);
}

// No tile is needed: the action takes the source and target to clear from the player's record.
DeselectCannonCommand::DeselectCannonCommand(int32_t playerId)
    : GameEvent(kDeselectCannonCommand), m_playerId(playerId)
{
}

TypeDescriptor& DeselectCannonCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

// Static and without parameters, so it fits the registerProperties pointer of a PlayerCommandInfo
// row.
void DeselectCannonCommand::RegisterProperties()
{
    PropertyRegistrar<DeselectCannonCommand>().Value("player_id", &DeselectCannonCommand::GetPlayerId,
                                                     &DeselectCannonCommand::SetPlayerId);
}

GameAction* DeselectCannonCommand::CreateAction()
{
    return new DeselectCannonAction(*this);
}

// Passing true makes the action play the deselect sound. The default false clears the selection
// silently.
DeselectUnitsCommand::DeselectUnitsCommand(int32_t playerId, bool isMoveAttackCancelled)
    : GameEvent(kDeselectUnitsCommand), m_playerId(playerId), m_isMoveAttackCancelled(isMoveAttackCancelled)
{
}

TypeDescriptor& DeselectUnitsCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

// Both fields are registered, so the cancelled flag is reflected along with the player.
void DeselectUnitsCommand::RegisterProperties()
{
    PropertyRegistrar<DeselectUnitsCommand>()
        .Value("player_id", &DeselectUnitsCommand::GetPlayerId, &DeselectUnitsCommand::SetPlayerId)
        .Value("is_move_attack_cancelled", &DeselectUnitsCommand::GetIsMoveAttackCancelled,
               &DeselectUnitsCommand::SetIsMoveAttackCancelled);
}

// The flag is read through the reference when the action begins, not copied here, so a change made
// before then still counts.
GameAction* DeselectUnitsCommand::CreateAction()
{
    return new DeselectUnitsAction(*this);
}

// Carries no data beyond its type id, and so has no RegisterProperties; a table row may leave that
// pointer null for such a class.
ResetSelectionCommand::ResetSelectionCommand() : GameEvent(kResetSelectionCommand) {}

TypeDescriptor& ResetSelectionCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

GameAction* ResetSelectionCommand::CreateAction()
{
    return new ResetSelectionAction(*this);
}

// The focus type is stored as a plain number and not limited here. The table's FocusType check
// accepts 0 to 5, where 5 means no focus.
FocusTileCommand::FocusTileCommand(int32_t playerId, int32_t tileId, int32_t tileFocusType)
    : GameEvent(kFocusTileCommand), m_playerId(playerId), m_tileId(tileId), m_tileFocusType(tileFocusType)
{
}

TypeDescriptor& FocusTileCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

// Three entries for three fields; the focus type is registered as the same int32_t that the getter
// returns.
void FocusTileCommand::RegisterProperties()
{
    PropertyRegistrar<FocusTileCommand>()
        .Value("player_id", &FocusTileCommand::GetPlayerId, &FocusTileCommand::SetPlayerId)
        .Value("tile_id", &FocusTileCommand::GetTileId, &FocusTileCommand::SetTileId)
        .Value("tile_focus_type", &FocusTileCommand::GetTileFocusType, &FocusTileCommand::SetTileFocusType);
}

GameAction* FocusTileCommand::CreateAction()
{
    return new FocusTileAction(*this);
}

// The flag sits between the two ids in the parameter list. Since bool and int32_t convert to each
// other silently, swapped arguments still compile: (1, 7, true) would select tile 1, not tile 7.
SelectCannonTargetCommand::SelectCannonTargetCommand(int32_t playerId, bool selectTarget,
                                                     int32_t targetTileId)
    : GameEvent(kSelectCannonTargetCommand), m_playerId(playerId), m_targetTileId(targetTileId),
      m_selectTarget(selectTarget)
{
}

TypeDescriptor& SelectCannonTargetCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

// The tile and the flag are separate properties, so an object whose tile alone is set keeps
// select_target false and clears the target.
void SelectCannonTargetCommand::RegisterProperties()
{
    PropertyRegistrar<SelectCannonTargetCommand>()
        .Value("player_id", &SelectCannonTargetCommand::GetPlayerId, &SelectCannonTargetCommand::SetPlayerId)
        .Value("target_tile_id", &SelectCannonTargetCommand::GetTargetTileId,
               &SelectCannonTargetCommand::SetTargetTileId)
        .Value("select_target", &SelectCannonTargetCommand::GetSelectTarget,
               &SelectCannonTargetCommand::SetSelectTarget);
}

GameAction* SelectCannonTargetCommand::CreateAction()
{
    return new SelectCannonTargetAction(*this);
}

// Takes its arguments in the same order as SelectCannonTargetCommand, with the flag before the
// tile, although the tile is stored first.
SelectMoveTargetCommand::SelectMoveTargetCommand(int32_t playerId, bool selectTarget, int32_t targetTileId)
    : GameEvent(kSelectMoveTargetCommand), m_playerId(playerId), m_targetTileId(targetTileId),
      m_selectTarget(selectTarget)
{
}

TypeDescriptor& SelectMoveTargetCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void SelectMoveTargetCommand::RegisterProperties()
{
    PropertyRegistrar<SelectMoveTargetCommand>()
        .Value("player_id", &SelectMoveTargetCommand::GetPlayerId, &SelectMoveTargetCommand::SetPlayerId)
        .Value("target_tile_id", &SelectMoveTargetCommand::GetTargetTileId,
               &SelectMoveTargetCommand::SetTargetTileId)
        .Value("select_target", &SelectMoveTargetCommand::GetSelectTarget,
               &SelectMoveTargetCommand::SetSelectTarget);
}

GameAction* SelectMoveTargetCommand::CreateAction()
{
    return new SelectMoveTargetAction(*this);
}

// Any type number is accepted. The range test is made in ShowRangeInfoAction::Update, which
// finishes without showing anything for a value outside it.
ShowRangeInfoCommand::ShowRangeInfoCommand(int32_t playerId, int32_t tileId, int32_t rangeInfoType)
    : GameEvent(kShowRangeInfoCommand), m_playerId(playerId), m_tileId(tileId), m_rangeInfoType(rangeInfoType)
{
}

TypeDescriptor& ShowRangeInfoCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

// Setting the properties one at a time is fine, as the three values are only judged together when
// the action runs.
void ShowRangeInfoCommand::RegisterProperties()
{
    PropertyRegistrar<ShowRangeInfoCommand>()
        .Value("player_id", &ShowRangeInfoCommand::GetPlayerId, &ShowRangeInfoCommand::SetPlayerId)
        .Value("tile_id", &ShowRangeInfoCommand::GetTileId, &ShowRangeInfoCommand::SetTileId)
        .Value("range_info_type", &ShowRangeInfoCommand::GetRangeInfoType,
               &ShowRangeInfoCommand::SetRangeInfoType);
}

GameAction* ShowRangeInfoCommand::CreateAction()
{
    return new ShowRangeInfoAction(*this);
}

// With selectTarget false the tile id has no effect, so a caller that clears may leave it at 0.
SelectTargetTileCommand::SelectTargetTileCommand(int32_t playerId, bool selectTarget, int32_t targetTileId)
    : GameEvent(kSelectTargetTileCommand), m_playerId(playerId), m_targetTileId(targetTileId),
      m_selectTarget(selectTarget)
{
}

TypeDescriptor& SelectTargetTileCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void SelectTargetTileCommand::RegisterProperties()
{
    PropertyRegistrar<SelectTargetTileCommand>()
        .Value("player_id", &SelectTargetTileCommand::GetPlayerId, &SelectTargetTileCommand::SetPlayerId)
        .Value("target_tile_id", &SelectTargetTileCommand::GetTargetTileId,
               &SelectTargetTileCommand::SetTargetTileId)
        .Value("select_target", &SelectTargetTileCommand::GetSelectTarget,
               &SelectTargetTileCommand::SetSelectTarget);
}

// Despite the command's name, the action sets the player's source tile: a command with
// target_tile_id 7 and select_target true makes tile 7 the source.
GameAction* SelectTargetTileCommand::CreateAction()
{
    return new SelectSourceTileAction(*this);
}

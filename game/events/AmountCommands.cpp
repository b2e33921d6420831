/*
 * Implements three commands that each carry an amount and two flags for one player. The property
 * names registered here let the values be read and set by name, through the same getters and
 * setters that C++ callers use. CreateAction then wraps a command in its matching action, which
 * keeps a reference to it.
 */
#include "events/AmountCommands.h"

#include "Core/PropertyRegistrar.h"
#include "events/AmountActions.h"
#include "events/EventTypes.h"

// Stores the amount exactly as given, without a range check: a request of -1 still makes a
// complete command, and limiting it is left to the action.
SetUnitsToMoveCommand::SetUnitsToMoveCommand(int32_t playerId, int32_t numSoldiersToMove, bool singleUnitMove,
                                             bool mustPlaySound)
    : GameEvent(kSetUnitsToMoveCommand), m_playerId(playerId), m_numSoldiersToMove(numSoldiersToMove),
      m_singleUnitMove(singleUnitMove), m_mustPlaySound(mustPlaySound)
{
}

TypeDescriptor& SetUnitsToMoveCommand::Descriptor()
{
    // Built on the first call and shared by later ones, so static initialisation order between
    // source files doesn't matter. The parent's descriptor is fetched first, which makes it exist
    // before this one refers to it.
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void SetUnitsToMoveCommand::RegisterProperties()
{
    // The quoted strings are the lookup names. A C++ member can be renamed freely, but changing a
    // string changes the property's name for everything that uses it.
    PropertyRegistrar<SetUnitsToMoveCommand>()
        .Value("player_id", &SetUnitsToMoveCommand::GetPlayerId, &SetUnitsToMoveCommand::SetPlayerId)
        .Value("num_soldiers_to_move", &SetUnitsToMoveCommand::GetNumSoldiersToMove,
               &SetUnitsToMoveCommand::SetNumSoldiersToMove)
        .Value("single_unit_move", &SetUnitsToMoveCommand::GetSingleUnitMove,
               &SetUnitsToMoveCommand::SetSingleUnitMove)
        .Value("must_play_sound", &SetUnitsToMoveCommand::GetMustPlaySound,
               &SetUnitsToMoveCommand::SetMustPlaySound);
}

GameAction* SetUnitsToMoveCommand::CreateAction()
{
    // The caller receives a raw pointer from new, and nothing here keeps a copy of it, so
    // destroying the action is up to the receiver.
    return new SetUnitsToMoveAction(*this);
}

SetSoldiersToBuildCommand::SetSoldiersToBuildCommand(int32_t playerId, int32_t numSoldiersToBuild,
                                                     bool singleUnitBuild, bool mustPlaySound)
    : GameEvent(kSetSoldiersToBuildCommand), m_playerId(playerId), m_numSoldiersToBuild(numSoldiersToBuild),
      m_singleUnitBuild(singleUnitBuild), m_mustPlaySound(mustPlaySound)
{
}

TypeDescriptor& SetSoldiersToBuildCommand::Descriptor()
{
    // The parent is GameEvent, not the move command: the three commands are siblings and inherit
    // no properties from each other.
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void SetSoldiersToBuildCommand::RegisterProperties()
{
    PropertyRegistrar<SetSoldiersToBuildCommand>()
        .Value("player_id", &SetSoldiersToBuildCommand::GetPlayerId, &SetSoldiersToBuildCommand::SetPlayerId)
        .Value("num_soldiers_to_build", &SetSoldiersToBuildCommand::GetNumSoldiersToBuild,
               &SetSoldiersToBuildCommand::SetNumSoldiersToBuild)
        .Value("single_unit_build", &SetSoldiersToBuildCommand::GetSingleUnitBuild,
               &SetSoldiersToBuildCommand::SetSingleUnitBuild)
        .Value("must_play_sound", &SetSoldiersToBuildCommand::GetMustPlaySound,
               &SetSoldiersToBuildCommand::SetMustPlaySound);
}

GameAction* SetSoldiersToBuildCommand::CreateAction()
{
    return new SetSoldiersToBuildAction(*this);
}

SetShellsToBuildCommand::SetShellsToBuildCommand(int32_t playerId, int32_t numShellsToBuild,
                                                 bool singleShellBuild, bool mustPlaySound)
    : GameEvent(kSetShellsToBuildCommand), m_playerId(playerId), m_numShellsToBuild(numShellsToBuild),
      m_singleShellBuild(singleShellBuild), m_mustPlaySound(mustPlaySound)
{
}

TypeDescriptor& SetShellsToBuildCommand::Descriptor()
{
    static TypeDescriptor descriptor(&GameEvent::Descriptor(), nullptr);
    return descriptor;
}

void SetShellsToBuildCommand::RegisterProperties()
{
    PropertyRegistrar<SetShellsToBuildCommand>()
        .Value("player_id", &SetShellsToBuildCommand::GetPlayerId, &SetShellsToBuildCommand::SetPlayerId)
        .Value("num_shells_to_build", &SetShellsToBuildCommand::GetNumShellsToBuild,
               &SetShellsToBuildCommand::SetNumShellsToBuild)
        .Value("single_shell_build", &SetShellsToBuildCommand::GetSingleShellBuild,
               &SetShellsToBuildCommand::SetSingleShellBuild)
        .Value("must_play_sound", &SetShellsToBuildCommand::GetMustPlaySound,
               &SetShellsToBuildCommand::SetMustPlaySound);
}

GameAction* SetShellsToBuildCommand::CreateAction()
{
    // The action is bound to this very object, so a setter called before the action reads the
    // command still takes effect.
    return new SetShellsToBuildAction(*this);
}

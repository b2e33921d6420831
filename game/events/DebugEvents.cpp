/*
 * Gives each debug event its type id and turns it into the action that carries it out. A
 * constructor hands the id to GameEvent and stores the request's values, and CreateAction later
 * wraps the event in a new action. The actions declared in DebugActions.h hold the event by
 * reference and read the values from it, so an event has to outlive the action made from it. Nine
 * of the events share DebugTileStateAction, while the others have an action class of their own.
 */
#include "events/DebugEvents.h"

#include "events/DebugActions.h"
#include "events/EventTypes.h"
#include "events/TimerActions.h"

DebugTurnTimerEvent::DebugTurnTimerEvent(int32_t mode) : GameEvent(kDebugTurnTimerEvent), m_mode(mode) {}

GameAction* DebugTurnTimerEvent::CreateAction()
{
    // The event keeps no pointer to the new action, so ownership passes to the caller. The same
    // holds for the other CreateAction methods here.
    return new DebugTurnTimerAction(*this);
}

DebugBuildBarrackEvent::DebugBuildBarrackEvent(int32_t tileIndex)
    : GameEvent(kDebugBuildBarrackEvent), m_tileIndex(tileIndex)
{
}

GameAction* DebugBuildBarrackEvent::CreateAction()
{
    // DebugTileStateAction takes a plain GameEvent&, so the type id set in the constructor is what
    // sets this request apart from the eight others that use the same action. A wrong id there
    // would still compile.
    return new DebugTileStateAction(*this);
}

DebugBuildCannonEvent::DebugBuildCannonEvent(int32_t tileIndex)
    : GameEvent(kDebugBuildCannonEvent), m_tileIndex(tileIndex)
{
}

GameAction* DebugBuildCannonEvent::CreateAction()
{
    return new DebugTileStateAction(*this);
}

DebugBuildHarvesterEvent::DebugBuildHarvesterEvent(int32_t tileIndex)
    : GameEvent(kDebugBuildHarvesterEvent), m_tileIndex(tileIndex)
{
}

GameAction* DebugBuildHarvesterEvent::CreateAction()
{
    return new DebugTileStateAction(*this);
}

DebugRaiseTileEvent::DebugRaiseTileEvent(int32_t tileIndex)
    : GameEvent(kDebugRaiseTileEvent), m_tileIndex(tileIndex)
{
}

GameAction* DebugRaiseTileEvent::CreateAction()
{
    return new DebugTileStateAction(*this);
}

DebugRemoveBarrackEvent::DebugRemoveBarrackEvent(int32_t tileIndex)
    : GameEvent(kDebugRemoveBarrackEvent), m_tileIndex(tileIndex)
{
}

GameAction* DebugRemoveBarrackEvent::CreateAction()
{
    return new DebugTileStateAction(*this);
}

DebugRemoveCannonEvent::DebugRemoveCannonEvent(int32_t tileIndex)
    : GameEvent(kDebugRemoveCannonEvent), m_tileIndex(tileIndex)
{
}

GameAction* DebugRemoveCannonEvent::CreateAction()
{
    return new DebugTileStateAction(*this);
}

DebugRemoveHarvesterEvent::DebugRemoveHarvesterEvent(int32_t tileIndex)
    : GameEvent(kDebugRemoveHarvesterEvent), m_tileIndex(tileIndex)
{
}

GameAction* DebugRemoveHarvesterEvent::CreateAction()
{
    return new DebugTileStateAction(*this);
}

DebugSetTileOwnerEvent::DebugSetTileOwnerEvent(int32_t tileIndex, int32_t playerIndex)
    : GameEvent(kDebugSetTileOwnerEvent), m_tileIndex(tileIndex), m_playerIndex(playerIndex)
{
}

GameAction* DebugSetTileOwnerEvent::CreateAction()
{
    // Shares the delayed tile action although it carries a player as well as a tile.
    return new DebugTileStateAction(*this);
}

DebugKillPlayerEvent::DebugKillPlayerEvent(int32_t playerIndex)
    : GameEvent(kDebugKillPlayerEvent), m_playerIndex(playerIndex)
{
}

GameAction* DebugKillPlayerEvent::CreateAction()
{
    // Carries no tile at all, so the shared action must know which event it holds before it looks
    // for a tile index.
    return new DebugTileStateAction(*this);
}

DebugCreditsEvent::DebugCreditsEvent(int32_t playerIndex, int32_t credits)
    : GameEvent(kDebugCreditsEvent), m_playerIndex(playerIndex), m_credits(credits)
{
}

GameAction* DebugCreditsEvent::CreateAction()
{
    // Unlike the tile-state family, this action declares no Update override and no timer of its
    // own; its work hangs on Begin.
    return new DebugCreditsAction(*this);
}

DebugShellsEvent::DebugShellsEvent(int32_t tileIndex, int32_t activeShells, int32_t totalShells)
    : GameEvent(kDebugShellsEvent), m_tileIndex(tileIndex), m_activeShells(activeShells),
      m_totalShells(totalShells)
{
}

GameAction* DebugShellsEvent::CreateAction()
{
    return new DebugShellsAction(*this);
}

DebugSoldiersEvent::DebugSoldiersEvent(int32_t tileIndex, int32_t activeSoldiers, int32_t totalSoldiers)
    : GameEvent(kDebugSoldiersEvent), m_tileIndex(tileIndex), m_activeSoldiers(activeSoldiers),
      m_totalSoldiers(totalSoldiers)
{
}

GameAction* DebugSoldiersEvent::CreateAction()
{
    return new DebugSoldiersAction(*this);
}

DebugTileDestructibleEvent::DebugTileDestructibleEvent(int32_t tileIndex, bool destructible)
    : GameEvent(kDebugTileDestructibleEvent), m_tileIndex(tileIndex), m_destructible(destructible)
{
}

GameAction* DebugTileDestructibleEvent::CreateAction()
{
    return new DebugTileDestructibleAction(*this);
}

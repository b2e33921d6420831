/*
 * Fans match events out to a list of listeners, so whoever raises an event needs only one target.
 * Each method walks m_children and makes the same call with the same arguments on every child;
 * nothing is queued, filtered or combined. A child therefore finishes its reaction, and may change
 * state, before the next one is called and before the caller goes on. Children are not tested for
 * null, so Add must be given real listeners. A group is itself a listener and can be nested, but
 * must never contain itself, as the calls would then recurse without end.
 */
#include "progress/GameEventListener.h"

#include "Core/String.h"

// The loop takes its begin and end once, before the first call, so a listener must not add to this
// same group from inside a hook; the same holds for every method below.
void GameEventListenerGroup::OnUnitsMoving(int32_t source, int32_t target, bool byCarrier)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnUnitsMoving(source, target, byCarrier);
    }
}

void GameEventListenerGroup::OnShellFired(int32_t cannon, int32_t target)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnShellFired(cannon, target);
    }
}

// The group picks no child by causeKind, so a listener that cares only for shells has to compare
// it with 31 itself.
void GameEventListenerGroup::OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind,
                                              int32_t currentPlayer)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnCollapseCaused(collapsed, cause, causeKind, currentPlayer);
    }
}

// The children have all returned before the caller can pass on the eliminated player's holdings,
// so they can still be read in this hook.
void GameEventListenerGroup::OnEliminationBonus(int32_t eliminating, int32_t eliminated)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnEliminationBonus(eliminating, eliminated);
    }
}

void GameEventListenerGroup::OnFirstTurnStarted(int32_t player)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnFirstTurnStarted(player);
    }
}

void GameEventListenerGroup::OnTurnTimeExpired(int32_t player)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnTurnTimeExpired(player);
    }
}

void GameEventListenerGroup::OnTurnStarted(int32_t player)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnTurnStarted(player);
    }
}

void GameEventListenerGroup::OnHarvesterBuilt(int32_t tile)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnHarvesterBuilt(tile);
    }
}

void GameEventListenerGroup::OnCombinedRankUpdated(int32_t rank, int32_t gamesPlayed)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnCombinedRankUpdated(rank, gamesPlayed);
    }
}

// Every child hears the boards of 2, 3 and 4 players alike; playerCount is what tells them apart.
void GameEventListenerGroup::OnBoardRankUpdated(int32_t playerCount, int32_t rank, int32_t gamesPlayed)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnBoardRankUpdated(playerCount, rank, gamesPlayed);
    }
}

void GameEventListenerGroup::OnPlayerEliminated(int32_t eliminating, int32_t eliminated)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnPlayerEliminated(eliminating, eliminated);
    }
}

void GameEventListenerGroup::OnShellsBuilt(int32_t cannon)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnShellsBuilt(cannon);
    }
}

void GameEventListenerGroup::OnCannonBuilt(int32_t tile)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnCannonBuilt(tile);
    }
}

void GameEventListenerGroup::OnResultsShown()
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnResultsShown();
    }
}

void GameEventListenerGroup::OnGameOver(int32_t winner)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnGameOver(winner);
    }
}

void GameEventListenerGroup::OnUnitsMoved(int32_t source, int32_t target, bool byCarrier)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnUnitsMoved(source, target, byCarrier);
    }
}

void GameEventListenerGroup::OnShellImpact(int32_t cannon, int32_t target)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnShellImpact(cannon, target);
    }
}

void GameEventListenerGroup::OnPowerHarvest(int32_t currentPlayer)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnPowerHarvest(currentPlayer);
    }
}

void GameEventListenerGroup::OnBarrackBuilt(int32_t tile)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnBarrackBuilt(tile);
    }
}

void GameEventListenerGroup::OnMatchStarted()
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnMatchStarted();
    }
}

void GameEventListenerGroup::OnTutorialPopupClosed(int32_t which)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnTutorialPopupClosed(which);
    }
}

void GameEventListenerGroup::OnTilePointed(int32_t tile)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnTilePointed(tile);
    }
}

// Nothing comes back from a child, so none can refuse the request or keep it from the children
// after it.
void GameEventListenerGroup::OnEndTurnRequested()
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnEndTurnRequested();
    }
}

// The string is handed on by reference, so a listener that needs it after the call must keep its
// own copy.
void GameEventListenerGroup::OnHudButtonReleased(const String& button)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnHudButtonReleased(button);
    }
}

void GameEventListenerGroup::OnAutoHarvestStarting(int32_t player)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnAutoHarvestStarting(player);
    }
}

void GameEventListenerGroup::OnAutoHarvestDone(int32_t currentPlayer)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnAutoHarvestDone(currentPlayer);
    }
}

#include "progress/GameEventListener.h"

void GameEventListenerGroup::OnMatchWon(int32_t winner)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnMatchWon(winner);
    }
}

void GameEventListenerGroup::OnTutorialMatchStarted()
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnTutorialMatchStarted();
    }
}

void GameEventListenerGroup::OnTileCollapsed(const Tile& collapsed, const Tile* cause,
                                             uint32_t causeEventType, int32_t player)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnTileCollapsed(collapsed, cause, causeEventType, player);
    }
}

void GameEventListenerGroup::OnFirstRoundTurnStarted(int32_t player)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnFirstRoundTurnStarted(player);
    }
}

void GameEventListenerGroup::OnTurnTimedOut(int32_t player)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnTurnTimedOut(player);
    }
}

void GameEventListenerGroup::OnTurnStarted(int32_t player)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnTurnStarted(player);
    }
}

void GameEventListenerGroup::OnMoveStarted(int32_t source, int32_t target, bool byCarrier)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnMoveStarted(source, target, byCarrier);
    }
}

void GameEventListenerGroup::OnEliminationBonus(int32_t player, int32_t eliminated)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnEliminationBonus(player, eliminated);
    }
}

void GameEventListenerGroup::OnPlayerEliminated(int32_t player, int32_t eliminated)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnPlayerEliminated(player, eliminated);
    }
}

void GameEventListenerGroup::OnTutorialMatchOver(int32_t winner)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnTutorialMatchOver(winner);
    }
}

void GameEventListenerGroup::OnMoveLanded(int32_t source, int32_t target, bool byCarrier)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnMoveLanded(source, target, byCarrier);
    }
}

void GameEventListenerGroup::OnShellFired(int32_t source, int32_t target)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnShellFired(source, target);
    }
}

void GameEventListenerGroup::OnShellEffectFinished(int32_t source, int32_t target)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnShellEffectFinished(source, target);
    }
}

void GameEventListenerGroup::OnHarvesterBuilt(int32_t tile)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnHarvesterBuilt(tile);
    }
}

void GameEventListenerGroup::OnShellsBought(int32_t tile)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnShellsBought(tile);
    }
}

void GameEventListenerGroup::OnCannonBuilt(int32_t tile)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnCannonBuilt(tile);
    }
}

void GameEventListenerGroup::OnBarrackBuilt(int32_t tile)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnBarrackBuilt(tile);
    }
}

void GameEventListenerGroup::OnPowerHarvestEnded(int32_t player)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnPowerHarvestEnded(player);
    }
}

void GameEventListenerGroup::OnAutoHarvestBegan(int32_t player)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnAutoHarvestBegan(player);
    }
}

void GameEventListenerGroup::OnAutoHarvestEnded(int32_t player)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnAutoHarvestEnded(player);
    }
}

void GameEventListenerGroup::OnTileHovered(int32_t tile)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnTileHovered(tile);
    }
}

void GameEventListenerGroup::OnTutorialEndTurnUsed()
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnTutorialEndTurnUsed();
    }
}

void GameEventListenerGroup::OnHudButtonReleased(const String& button)
{
    for (SharedPtr<GameEventListener>& child : m_children)
    {
        child->OnHudButtonReleased(button);
    }
}

#include "ui/UiSystem.h"

uint32_t UiSystem::GetTileActiveSoldiers(uint32_t tile) const
{
    return m_activeSoldiers.Contains(tile) ? m_activeSoldiers.Get(tile) : 0;
}

uint32_t UiSystem::GetTileActiveShells(uint32_t tile) const
{
    return m_activeShells.Contains(tile) ? m_activeShells.Get(tile) : 0;
}

void UiSystem::SetPlayerNameAndTitle(uint32_t player)
{
    (void)player;
    ++m_nameRefreshes;
}

void UiSystem::SetPaused(bool paused, bool buildMenu, bool tutorial)
{
    (void)buildMenu;
    (void)tutorial;
    m_paused = paused;
}

uint32_t UiSystem::GetTileTotalSoldiers(uint32_t tile) const
{
    return m_totalSoldiers.Contains(tile) ? m_totalSoldiers.Get(tile) : 0;
}

uint32_t UiSystem::GetTileTotalShells(uint32_t tile) const
{
    return m_totalShells.Contains(tile) ? m_totalShells.Get(tile) : 0;
}

bool UiSystem::IsTileInfoVisible(uint32_t tile) const
{
    return m_tileInfoVisible.Contains(tile) && m_tileInfoVisible.Get(tile) != 0;
}

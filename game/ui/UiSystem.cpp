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

#include "progress/SaveManager.h"

namespace
{
SaveManager* g_saveManager = nullptr;
}

uint32_t PlayerProgress::GetEmoPointsRewardedForLevel(int32_t map) const
{
    if (map < 0 || static_cast<size_t>(map) >= m_emoPoints.Size())
    {
        return 0;
    }
    return m_emoPoints.At(static_cast<size_t>(map));
}

void PlayerProgress::SetEmoPointsRewardedForLevel(int32_t map, uint32_t points)
{
    if (map < 0)
    {
        return;
    }
    while (m_emoPoints.Size() <= static_cast<size_t>(map))
    {
        m_emoPoints.PushBack(0);
    }
    m_emoPoints.At(static_cast<size_t>(map)) = points;
}

bool PlayerProgress::IsLevelUnlocked(uint32_t levelIndex) const
{
    return levelIndex < m_unlockedLevels.Size() && m_unlockedLevels.At(levelIndex) != 0;
}

void PlayerProgress::UnlockLevel(uint32_t levelIndex)
{
    while (m_unlockedLevels.Size() <= levelIndex)
    {
        m_unlockedLevels.PushBack(0);
    }
    m_unlockedLevels.At(levelIndex) = 1;
}

SaveManager* SaveManager::Instance()
{
    return g_saveManager;
}

void SaveManager::CreateInstance()
{
    if (g_saveManager == nullptr)
    {
        g_saveManager = new SaveManager();
    }
}

void SaveManager::DestroyInstance()
{
    delete g_saveManager;
    g_saveManager = nullptr;
}

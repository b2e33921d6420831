#include "progress/SaveManager.h"

#include "Audio/SoundSystem.h"

namespace
{
SaveManager* g_saveManager = nullptr;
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
        g_saveManager->ApplySoundVolumes(g_saveManager->m_settings);
    }
}

void SaveManager::DestroyInstance()
{
    delete g_saveManager;
    g_saveManager = nullptr;
}

void SaveManager::ApplySoundVolumes(const GameSettings& settings)
{
    ApplyUserSoundVolumes(settings.GetSoundVolume(), settings.GetMusicVolume(), settings.GetAmbienceVolume());
}

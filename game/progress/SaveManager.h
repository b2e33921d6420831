#pragma once
// The global save manager with the player's progress and settings. Nothing is read from or
// written to disk yet: the progress lives in memory and a save is only counted.

#include "progress/GameSettings.h"
#include "progress/PlayerProgress.h"

#include <cstdint>

class SaveManager
{
public:
    // Null until CreateInstance.
    static SaveManager* Instance();
    static void CreateInstance();
    static void DestroyInstance();

    PlayerProgress& GetPlayerProgress() { return m_progress; }
    const GameSettings& GetSettings() const { return m_settings; }
    bool IsSaving() const { return m_saving; }
    void SetSaving(bool saving) { m_saving = saving; }
    void SavePlayerProgress() { ++m_progressSaves; }
    uint32_t GetProgressSaves() const { return m_progressSaves; }
    // The Sound, Music and Ambience groups get the settings' volumes, each under the audio record's
    // cap for it. Done once when the manager is created.
    void ApplySoundVolumes(const GameSettings& settings);

private:
    SaveManager() : m_settings(1280, 720) {}

    PlayerProgress m_progress;
    GameSettings m_settings;
    bool m_saving = false;
    uint32_t m_progressSaves = 0;
};

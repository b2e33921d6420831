#pragma once
// The global save manager with the player's progress and settings. Nothing is read from or
// written to disk yet: the progress lives in memory and a save is only counted.

#include "Core/Vector.h"

#include <cstdint>

class GameSettings
{
public:
    GameSettings(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    int32_t GetVerticalSync() const { return 1; }

private:
    uint32_t m_width;
    uint32_t m_height;
};

class PlayerProgress
{
public:
    // The index runs over the campaign maps and is not checked by callers; unknown maps read 0.
    uint32_t GetEmoPointsRewardedForLevel(int32_t map) const;
    void SetEmoPointsRewardedForLevel(int32_t map, uint32_t points);
    // One unlock flag per level of the levels list; unknown levels read locked.
    bool IsLevelUnlocked(uint32_t levelIndex) const;
    void UnlockLevel(uint32_t levelIndex);

private:
    Vector<uint32_t> m_emoPoints;
    Vector<uint8_t> m_unlockedLevels;
};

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

private:
    SaveManager() : m_settings(1280, 720) {}

    PlayerProgress m_progress;
    GameSettings m_settings;
    bool m_saving = false;
    uint32_t m_progressSaves = 0;
};

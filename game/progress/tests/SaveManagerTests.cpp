#include "progress/SaveManager.h"

#include "Audio/AudioProperties.h"
#include "Audio/SoundSystem.h"

#include <gtest/gtest.h>

TEST(SaveManager, TheSettingsVolumesReachSoundMusicAndAmbienceUnderTheRecordsCaps)
{
    AudioProperties record;
    record.m_soundVolume = 0.8f;
    record.m_musicVolume = 0.5f;
    record.m_ambienceVolume = 0.3f;
    AudioProperties::Set(&record);
    CreateSoundSystem(SoundOutput::Silent);
    SetSoundGroupVolume(kSoundGroupMusic, 0.4f);

    // Created, the manager applies its own settings, which the groups filled: each under its cap.
    SaveManager::CreateInstance();
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupSound), 0.8f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 0.4f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupAmbience), 0.3f);

    GameSettings settings(1280, 720);
    settings.SetSoundVolume(0.6f);
    settings.SetMusicVolume(0.7f);
    settings.SetAmbienceVolume(0.2f);
    SaveManager::Instance()->ApplySoundVolumes(settings);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupSound), 0.6f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 0.5f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupAmbience), 0.2f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMaster), 1.0f);

    SaveManager::DestroyInstance();
    DestroySoundSystem();
    AudioProperties::Set(nullptr);
}

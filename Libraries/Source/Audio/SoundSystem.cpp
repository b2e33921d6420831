#include "Audio/SoundSystem.h"

#include "Audio/SoundContainer.h"

namespace
{
struct SoundSystemState
{
    bool ready = false;
    bool muted[kNumSoundGroups] = {};
    bool paused[kNumSoundGroups] = {};
    float volume[kNumSoundGroups] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    bool listenerOverride = false;
    float listenerHeight = 0.0f;
};

SoundSystemState g_sound;

bool IsGroup(int32_t group)
{
    return group >= 0 && group < kNumSoundGroups;
}
} // namespace

void CreateSoundSystem()
{
    g_sound = SoundSystemState();
    g_sound.ready = true;
}

bool IsSoundSystemReady()
{
    return g_sound.ready;
}

void DestroySoundSystem()
{
    g_sound = SoundSystemState();
}

void SetSoundGroupMute(int32_t group, bool mute)
{
    if (IsGroup(group))
    {
        g_sound.muted[group] = mute;
    }
}

bool IsSoundGroupMuted(int32_t group)
{
    return IsGroup(group) && g_sound.muted[group];
}

float GetSoundGroupVolume(int32_t group)
{
    return IsGroup(group) ? g_sound.volume[group] : 0.0f;
}

void SetSoundGroupVolume(int32_t group, float volume)
{
    if (IsGroup(group))
    {
        g_sound.volume[group] = volume;
    }
}

void SetSoundGroupPaused(int32_t group, bool paused)
{
    if (IsGroup(group))
    {
        g_sound.paused[group] = paused;
    }
}

bool IsSoundGroupPaused(int32_t group)
{
    return IsGroup(group) && g_sound.paused[group];
}

void SetSoundListenerOverride(float height)
{
    g_sound.listenerOverride = true;
    g_sound.listenerHeight = height;
}

bool HasSoundListenerOverride()
{
    return g_sound.listenerOverride;
}

float GetSoundListenerOverride()
{
    return g_sound.listenerHeight;
}

void StopAllSounds()
{
    // No channel is ever opened yet, so there is nothing to stop.
}

void PlayMenuSound(int32_t index)
{
    (void)index;
}

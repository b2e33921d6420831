#pragma once
// The sound system as the game reaches it: the ready state, the seven channel groups (mute and
// pause by index), the listener height override, stopping every sound and the menu cues.
// So far it keeps the state only; no output device is opened, so nothing is heard.

#include <cstdint>

enum SoundGroup : int32_t
{
    kSoundGroupMaster = 0,
    kSoundGroupMusic = 1,
    kSoundGroupAmbience = 2,
    kSoundGroupSound = 3,
    kSoundGroupMenu = 4,
    kSoundGroupInterface = 5,
    kSoundGroupGameWorld = 6,
    kNumSoundGroups = 7,
};

void CreateSoundSystem();
bool IsSoundSystemReady();
void DestroySoundSystem();

// Indices outside the seven groups are ignored.
void SetSoundGroupMute(int32_t group, bool mute);
bool IsSoundGroupMuted(int32_t group);
void SetSoundGroupPaused(int32_t group, bool paused);
bool IsSoundGroupPaused(int32_t group);

// 0..1, 1 until set. Outside the seven groups: 0, and nothing is set.
float GetSoundGroupVolume(int32_t group);
void SetSoundGroupVolume(int32_t group, float volume);

void SetSoundListenerOverride(float height);
bool HasSoundListenerOverride();
float GetSoundListenerOverride();

void StopAllSounds();
// Interface cues 0 to 10; 7 is the pause screen's.
void PlayMenuSound(int32_t index);

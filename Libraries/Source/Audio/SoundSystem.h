#pragma once
// The sound system: the one owner of the audio system, the seven channel groups and the four wave
// banks, reached through free functions on a global instance. Until it is ready (or when its
// output could not start) every call is a no-op, so a machine without sound runs the game silently.

#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector3.h"

#include <cstdint>

class AudioChannelGroup;
class AudioOutputProvider;
class AudioSound;
class AudioSystem;
class SoundContainer;
struct PlayRequest;

enum SoundGroup : int32_t
{
    kSoundGroupMaster = 0,
    kSoundGroupSound = 1,
    kSoundGroupMusic = 2,
    kSoundGroupAmbience = 3,
    kSoundGroupMenu = 4,
    kSoundGroupInterface = 5,
    kSoundGroupGameWorld = 6,
    kNumSoundGroups = 7,
};

// Index of a bank, as a SoundContainer stores it.
enum SoundBank : int32_t
{
    kSoundBankWave1D = 0,
    kSoundBankWave3D = 1,
    kSoundBankMusicA = 2,
    kSoundBankMusicB = 3,
    kNumSoundBanks = 4,
};

// Where a sound system plays: the machine's device (the silent output when there is none), or the
// silent output from the start, which never touches a device (tests, headless runs).
enum class SoundOutput
{
    Device,
    Silent,
};

// Replaces any existing sound system with a new, initialised one.
void CreateSoundSystem(SoundOutput output = SoundOutput::Device);
void DestroySoundSystem();
bool IsSoundSystemReady();
// True when a device plays the mix: false when none opened and the sounds go nowhere.
bool IsSoundHeard();
// Changes whenever the global sound system is created or destroyed.
uint64_t GetSoundSystemGeneration();
// Null before creation; there whether ready or not.
AudioSystem* GetAudioSystem();
// Where the next CreateSoundSystem finds its output: the machine's device by default (null
// restores it). Tests render through a loopback device this way.
void SetSoundOutputProvider(AudioOutputProvider* provider);

// Groups 0 to 3, each clamped to [0, 1].
void InitialiseSoundVolumes(float master, float sound, float music, float ambience);
// The user's settings: groups 1, 2 and 3 get the smaller of each setting and the audio record's cap
// ("sound_volume", "music_volume", "ambience_volume").
void ApplyUserSoundVolumes(float sound, float music, float ambience);

void LoadWaveBank1D(const String& fileName);
void LoadWaveBank3D(const String& fileName);
// Opens the file twice, as music streams A and B.
void LoadMusicBank(const String& fileName);
// 0, or the release's result.
int32_t ReleaseWaveBank1D();
int32_t ReleaseWaveBank3D();
void ReleaseMusicBanks();
bool AreSoundBanksLoading();
// Drops the banks that have opened from the loading list, and those that failed with one log line
// naming the file.
void PollSoundBanks();

// The frame time is not used.
void UpdateSound(float frameSeconds);

// Asks for wave subSound of the bank; the container gets PlayWave or OnWaveRequestFailed exactly
// once. True only when the wave was handed over at once.
bool GetBankWave(int32_t bank, int32_t subSound, SoundContainer* container,
                 const SharedPtr<PlayRequest>& request);
// Requests still waiting for their wave.
uint32_t GetNumPendingWaves();

// The match camera's position and unit vectors; the height becomes the camera height less
// "audio_offset_y", or the floor when one is set and higher.
void SetSoundListener(const Vector3& cameraPosition, const Vector3& forward, const Vector3& up);
void SetSoundListenerOverride(float height);
bool HasSoundListenerOverride();
float GetSoundListenerOverride();

// Null when not ready or for an index outside the seven groups.
AudioChannelGroup* GetSoundGroup(int32_t group);
float GetSoundGroupVolume(int32_t group);
void SetSoundGroupVolume(int32_t group, float volume);
void SetSoundGroupMute(int32_t group, bool mute);
bool IsSoundGroupMuted(int32_t group);
int32_t SetSoundGroupPaused(int32_t group, bool paused);
bool IsSoundGroupPaused(int32_t group);
void StopSoundGroup(int32_t group);

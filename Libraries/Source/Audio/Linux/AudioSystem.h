#pragma once
// Audio on OpenAL Soft: the system the sound code drives.
// Provides: channel groups in a tree (volume, mute, pause, stop), 32 voices with stealing, a 3-D
//   listener and 3-D channels, wave banks of Ogg Vorbis sub-sounds opened on one loader thread,
//   streamed banks, end-of-channel callbacks, and stream voices fed with PCM outside the groups.
// Does not: hardware voice counts, driver selection (the default device is used), effects.
// Needs: libopenal, libvorbisfile. With no device it runs the same logic on a silent output.
//
// Everything but the loader is main-thread only. Callbacks run only inside Update. A voice's gain is
// its own volume times the volume of its group and of every group above; a mute or pause anywhere
// above silences or holds it.

#include "Audio/Linux/AudioOutput.h"
#include "Audio/Linux/AudioSound.h"
#include "Core/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Results of the system's calls.
enum AudioResult : int32_t
{
    kAudioOk = 0,
    kAudioErrorFailed = 1,
    kAudioErrorChannelStolen = 11,
    kAudioErrorInvalidHandle = 36,
    kAudioErrorNotReady = 46,
    kAudioErrorOutputCreateBuffer = 58,
};

// A channel: a voice as one play saw it. 0 is never a channel.
using AudioChannel = uint32_t;
using AudioEndCallback = void (*)(AudioChannel channel, void* userData);

class AudioSystem;

class AudioChannelGroup
{
public:
    float GetVolume() const { return m_volume; }
    bool GetMute() const { return m_mute; }
    bool GetPaused() const { return m_paused; }
    const std::string& GetName() const { return m_name; }
    AudioChannelGroup* GetParent() const { return m_parent; }

    void SetVolume(float volume);
    void SetMute(bool mute);
    void SetPaused(bool paused);
    // Stops every channel in this group and the groups below.
    void Stop();
    // Makes the group a child of this one (it leaves its former parent).
    void AddGroup(AudioChannelGroup* group);
    // Channels and groups below move to the master group; the master group is never released.
    void Release();

private:
    friend class AudioSystem;
    AudioChannelGroup(AudioSystem& system, const std::string& name) : m_system(&system), m_name(name) {}

    AudioSystem* m_system;
    std::string m_name;
    AudioChannelGroup* m_parent = nullptr;
    float m_volume = 1.0f;
    bool m_mute = false;
    bool m_paused = false;
};

class AudioSystem
{
public:
    static constexpr uint32_t kDefaultPriority = 128;

    // The provider stays the caller's; it must outlive the system.
    explicit AudioSystem(AudioOutputProvider& provider);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Set-up, before Init.
    uint32_t GetNumDrivers();
    // Chooses the silent output in place of the device.
    void SetSilentOutput();
    void SetSpeakerMode(AudioSpeakerMode mode) { m_speakerMode = mode; }
    void SetSoftwareFormat(uint32_t sampleRate) { m_sampleRate = sampleRate; }
    // Opens the output with the voices. kAudioErrorOutputCreateBuffer when the device refused a
    // mix in the speaker mode (another mode may work); another error when there is no output, or
    // when it is open already (nothing changes then).
    AudioResult Init(uint32_t numVoices);
    bool IsInitialised() const { return m_output != nullptr && m_initialised; }
    bool IsSilent() const { return m_output != nullptr && m_output->IsSilent(); }
    AudioOutput* GetOutput() const { return m_output.get(); }

    // Ends channels that played out and runs the end callbacks of every channel that ended since.
    void Update();

    AudioChannelGroup* GetMasterChannelGroup() { return m_master.get(); }
    // A new group below the master group.
    AudioChannelGroup* CreateChannelGroup(const std::string& name);

    // A bank, opening on the loader thread; its open state tells when it is there.
    AudioSound* CreateSound(const std::string& fileName, uint32_t mode);
    // Stops the channels that play the bank's waves, then frees it.
    void ReleaseSound(AudioSound* sound);
    // The one thread banks open and streams seek on; its jobs run in the order posted.
    AudioLoader& GetLoader() { return *m_loader; }

    void Set3DListenerAttributes(const Vector3& position, const Vector3& velocity, const Vector3& forward,
                                 const Vector3& up);
    const Vector3& GetListenerPosition() const { return m_listenerPosition; }

    // Plays a ready sub-sound in the group (the master group when null), paused or at once. With no
    // voice free the least important one is stolen: the highest priority number, then the oldest.
    AudioResult PlaySound(AudioSound* sound, AudioChannelGroup* group, bool paused, AudioChannel* channel);

    // Channel calls answer kAudioErrorChannelStolen for a channel whose voice another play took,
    // kAudioErrorInvalidHandle for one that ended or never was.
    AudioResult SetVolume(AudioChannel channel, float volume);
    AudioResult GetVolume(AudioChannel channel, float* volume) const;
    AudioResult SetPaused(AudioChannel channel, bool paused);
    AudioResult GetPaused(AudioChannel channel, bool* paused) const;
    AudioResult IsPlaying(AudioChannel channel, bool* playing) const;
    AudioResult Stop(AudioChannel channel);
    AudioResult SetPriority(AudioChannel channel, uint32_t priority);
    AudioResult SetChannelGroup(AudioChannel channel, AudioChannelGroup* group);
    AudioResult SetUserData(AudioChannel channel, void* userData);
    AudioResult GetUserData(AudioChannel channel, void** userData) const;
    AudioResult SetEndCallback(AudioChannel channel, AudioEndCallback callback);
    AudioResult Set3DAttributes(AudioChannel channel, const Vector3& position, const Vector3& velocity);
    AudioResult Set3DMinMaxDistance(AudioChannel channel, float minDistance, float maxDistance);
    AudioResult SetHeadRelative(AudioChannel channel, bool headRelative);

    uint32_t GetNumPlayingChannels() const;

    // A voice fed with PCM block by block, in no channel group and never stolen; the system keeps it
    // until ReleaseStreamVoice or its own end. Null when not initialised, or for other than 1 or 2
    // channels at 8 to 192 kHz.
    AudioStreamVoice* CreateStreamVoice(uint32_t sampleRate, uint32_t channels);
    void ReleaseStreamVoice(AudioStreamVoice* voice);

private:
    friend class AudioChannelGroup;
    struct Voice;

    Voice* Find(AudioChannel channel, AudioResult* result);
    const Voice* Find(AudioChannel channel, AudioResult* result) const;
    // Frees the voice and queues its end callback; stolen marks its channel as taken by another play.
    void EndVoice(uint32_t slot, bool stolen);
    void ApplyVoice(uint32_t slot);
    void ApplySpatial(uint32_t slot);
    void ApplyAll();
    bool IsBelow(const AudioChannelGroup* group, const AudioChannelGroup* ancestor) const;

    AudioOutputProvider* m_provider;
    std::unique_ptr<AudioOutput> m_output;
    bool m_silentChosen = false;
    bool m_initialised = false;
    AudioSpeakerMode m_speakerMode = kAudioSpeakerModeDefault;
    uint32_t m_sampleRate = 48000;
    std::unique_ptr<AudioChannelGroup> m_master;
    std::vector<std::unique_ptr<AudioChannelGroup>> m_groups;
    std::vector<Voice> m_voices;
    uint64_t m_playCount = 0;
    struct EndedChannel
    {
        AudioChannel channel;
        AudioEndCallback callback;
        void* userData;
    };
    std::vector<EndedChannel> m_ended;
    std::vector<std::unique_ptr<AudioSound>> m_sounds;
    std::vector<std::unique_ptr<AudioStreamVoice>> m_streamVoices;
    Vector3 m_listenerPosition;
    // Declared last so that it stops first: no job outlives the banks it fills.
    std::unique_ptr<AudioLoader> m_loader;
};

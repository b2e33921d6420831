#pragma once
// Where the audio system's voices sound: one source per voice. The system keeps every rule (groups,
// gains, stealing, callbacks); an output only plays what it is told.

#include "Audio/Linux/VorbisCodec.h"
#include "Core/Vector3.h"

#include <cstdint>
#include <functional>
#include <memory>

enum AudioSpeakerMode : int32_t
{
    kAudioSpeakerModeDefault = 0,
    kAudioSpeakerModeStereo = 2,
};

struct AudioVoiceSpatial
{
    bool is3D = false;
    bool headRelative = false;
    Vector3 position;
    Vector3 velocity;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
};

// A voice fed with PCM block by block (a video's sound track). It belongs to no channel group, so
// no group's volume, mute or pause reaches it, and no play steals it.
class AudioStreamVoice
{
public:
    virtual ~AudioStreamVoice() = default;

    // Appends interleaved 16-bit frames after those queued.
    virtual void Queue(const int16_t* samples, uint32_t frames) = 0;
    // Sets it going. Once going, blocks queued after it ran dry play as they come.
    virtual void Play() = 0;
    // Silences it and drops every queued block; both counts start again from 0.
    virtual void Stop() = 0;
    // Frames played since the last Stop; never more than were queued.
    virtual uint64_t GetPlayedFrames() = 0;
    // Frames queued since the last Stop.
    virtual uint64_t GetQueuedFrames() const = 0;
};

class AudioOutput
{
public:
    virtual ~AudioOutput() = default;

    // True for the silent output.
    virtual bool IsSilent() const = 0;
    // Makes the mix with numVoices sources. False when the device refused a mix in this speaker mode.
    virtual bool Open(AudioSpeakerMode mode, uint32_t sampleRate, uint32_t numVoices) = 0;
    // Attaches the wave to the voice, stopped at its start; SetVoicePaused(false) sets it going.
    virtual void StartVoice(uint32_t voice, const std::shared_ptr<const AudioPcm>& pcm, bool loop) = 0;
    virtual void SetVoiceGain(uint32_t voice, float gain) = 0;
    virtual void SetVoicePaused(uint32_t voice, bool paused) = 0;
    virtual void SetVoiceSpatial(uint32_t voice, const AudioVoiceSpatial& spatial) = 0;
    virtual void StopVoice(uint32_t voice) = 0;
    // A voice that was set going and has played to its end (never for a looping one).
    virtual bool HasVoiceEnded(uint32_t voice) = 0;
    virtual void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) = 0;
    // Once per system update, before the voices are asked whether they ended.
    virtual void Update() = 0;
    // A stream voice of 1 or 2 channels, apart from the numbered voices; null when it cannot be made.
    virtual std::unique_ptr<AudioStreamVoice> CreateStreamVoice(uint32_t sampleRate, uint32_t channels) = 0;
};

// Where the outputs come from: the machine's devices, or in tests a rendering into memory.
class AudioOutputProvider
{
public:
    virtual ~AudioOutputProvider() = default;
    // The number of devices that can be opened (0 or 1: the default device is the only one used).
    virtual uint32_t CountDevices() = 0;
    // The device's output, or null when it cannot be opened.
    virtual std::unique_ptr<AudioOutput> OpenDevice() = 0;
};

// The machine's default playback device through OpenAL Soft.
AudioOutputProvider& GetDeviceOutputProvider();

// Plays nothing, with the timing of a real device: a voice ends once it has played for its length, and
// a stream voice consumes its blocks at its rate while it goes.
// The clock gives seconds; the steady clock when none is given.
std::unique_ptr<AudioOutput> CreateSilentOutput(std::function<double()> clock = nullptr);

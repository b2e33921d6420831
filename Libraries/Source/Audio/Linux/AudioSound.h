#pragma once
// Wave banks as the audio system opens them: a bank is an AudioSound whose sub-sounds are its
// waves. Banks open on the loader thread; the main thread only polls their open states. A streamed
// bank decodes one sub-sound at a time after a seek, and the newest seek wins.

#include "Audio/Linux/VorbisCodec.h"
#include "Audio/WaveBankFormat.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Open-mode bits of CreateSound.
enum AudioMode : uint32_t
{
    kAudioModeLoopOff = 0x00000001,
    kAudioModeLoopNormal = 0x00000002,
    kAudioMode2D = 0x00000008,
    kAudioMode3D = 0x00000010,
    kAudioModeSoftware = 0x00000040,
    kAudioModeStream = 0x00000080,
    kAudioModeNonBlocking = 0x00010000,
    kAudioModeHeadRelative = 0x00040000,
    kAudioModeWorldRelative = 0x00080000,
    kAudioModeInverseRollOff = 0x00100000,
    kAudioModeLowMemory = 0x08000000,
};

enum AudioOpenState : int32_t
{
    kAudioOpenStateReady = 0,
    kAudioOpenStateLoading = 1,
    kAudioOpenStateError = 2,
    kAudioOpenStateSeeking = 5,
};

// Runs jobs one after another on a thread of its own; the destructor waits for the running job and
// drops the rest.
class AudioLoader
{
public:
    AudioLoader();
    ~AudioLoader();
    AudioLoader(const AudioLoader&) = delete;
    AudioLoader& operator=(const AudioLoader&) = delete;

    void Post(std::function<void()> job);

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

struct AudioBankState;

class AudioSound
{
public:
    // A bank; it starts opening on the loader at once.
    AudioSound(AudioLoader& loader, const std::string& fileName, uint32_t mode);
    ~AudioSound();
    AudioSound(const AudioSound&) = delete;
    AudioSound& operator=(const AudioSound&) = delete;

    // A bank: loading, error, ready, or seeking while a stream decodes a sub-sound. A sub-sound:
    // ready once its wave is there, error when it could not be decoded.
    AudioOpenState GetOpenState() const;
    // 0 until the bank is open.
    int32_t GetNumSubSounds() const;
    // Null out of range or before the bank is open. On a stream, asks for that sub-sound.
    AudioSound* GetSubSound(int32_t index);
    AudioSound* GetParent() const { return m_parent; }
    uint32_t GetMode() const { return m_mode; }
    // The mode the next play of this sound takes (loop, 2-D or 3-D, head- or world-relative).
    void SetMode(uint32_t mode) { m_mode = mode; }
    const std::string& GetFileName() const;
    // Why the bank failed to open; empty otherwise.
    std::string GetError() const;

    // Minimum and maximum distance of the 3-D channels that play this sound (defaults 1 and 10000).
    void Set3DMinMaxDistance(float minDistance, float maxDistance);
    float GetMinDistance() const { return m_minDistance; }
    float GetMaxDistance() const { return m_maxDistance; }

    // A sub-sound's wave; null until ready.
    std::shared_ptr<const AudioPcm> GetWave() const;

private:
    AudioSound(AudioSound* parent, int32_t index);

    AudioLoader* m_loader = nullptr;
    AudioSound* m_parent = nullptr;
    int32_t m_index = -1;
    uint32_t m_mode = 0;
    std::shared_ptr<AudioBankState> m_state;
    std::vector<std::unique_ptr<AudioSound>> m_subSounds;
    float m_minDistance = 1.0f;
    float m_maxDistance = 10000.0f;
};

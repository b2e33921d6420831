#pragma once
// Playable sounds built from the descriptions of the audio configuration record, and the calls
// that play them. So far a container counts its play requests by channel id while the sound system
// is ready; its waves are not played yet.

#include "Audio/AudioProperties.h"
#include "Core/HashedName.h"
#include "Core/SharedPtr.h"
#include "Core/Vector3.h"

#include <cstdint>

class AudioSound;

// One play of a container while its wave is being fetched: shared by the container and the sound
// system, which holds it while the request waits.
struct PlayRequest
{
    bool loop = false;
    float volume = 1.0f;
    float fadeIn = 0.0f;
};

class SoundContainer
{
public:
    virtual ~SoundContainer() = default;

    // The answers to GetBankWave: exactly one of them per request.
    virtual void PlayWave(AudioSound* wave, const SharedPtr<PlayRequest>& request)
    {
        (void)wave, (void)request;
    }
    virtual void OnWaveRequestFailed(const SharedPtr<PlayRequest>& request) { (void)request; }

    // Ids are per container and start at 1; 0 means not played.
    uint32_t NextChannelId() { return m_nextChannelId++; }
    uint32_t GetNextChannelId() const { return m_nextChannelId; }
    int32_t GetGroup() const { return m_group; }

protected:
    explicit SoundContainer(int32_t group) : m_group(group) {}

private:
    uint32_t m_nextChannelId = 1;
    int32_t m_group;
};

class SoundContainer1D : public SoundContainer
{
public:
    // With explicitGroup set the container joins that group, else the group of the category.
    SoundContainer1D(const SoundDescription1D* description, bool explicitGroup, int32_t group);

    const SoundDescription1D* GetDescription() const { return m_description; }

private:
    const SoundDescription1D* m_description;
};

// Plays the container once; 0 and nothing played while the sound system is not ready.
uint32_t PlaySound(SoundContainer& container, bool loop, float volume, float fadeIn);

// A sound placed in the world; plays in the GameWorld group. It keeps its live channels and their
// positions, so the callers' "unless it plays" tests work before any output device exists.
class SoundContainer3D : public SoundContainer
{
public:
    explicit SoundContainer3D(const SoundDescription3D* description);
    const SoundDescription3D* GetDescription() const { return m_description; }

    bool IsPlaying() const { return m_liveChannels != 0; }
    uint32_t GetNumLiveChannels() const { return m_liveChannels; }
    void SetPosition(uint32_t channel, const Vector3& position);
    const Vector3& GetLastPosition() const { return m_position; }
    bool IsHeadRelative() const { return m_headRelative; }
    uint32_t GetNumPlays() const { return m_plays; }

    void OnPlayed(const Vector3& position, bool headRelative);
    void OnStopped() { m_liveChannels = 0; }

private:
    const SoundDescription3D* m_description;
    uint32_t m_liveChannels = 0;
    uint32_t m_plays = 0;
    Vector3 m_position;
    bool m_headRelative = false;
};

// Plays the container at the position (relative to the listener when headRelative); 0 and nothing
// played while the sound system is not ready.
uint32_t PlaySoundAt(SoundContainer3D& container, const Vector3& position, bool headRelative, bool loop,
                     float volume, float fadeIn);
// Fades the channel out; the container counts as stopped from then on.
void FadeOutSound(SoundContainer3D& container, uint32_t channel, float seconds);

// Where PlaySoundAt and FadeOutSound send their requests: the sound system unless one is set.
// Tests set a recorder here to see what a caller asks for, in order.
class SoundRequests
{
public:
    virtual ~SoundRequests() = default;
    virtual uint32_t PlayAt(SoundContainer3D& container, const Vector3& position, bool headRelative, bool loop,
                            float volume, float fadeIn) = 0;
    virtual void FadeOut(SoundContainer3D& container, uint32_t channel, float seconds) = 0;
};
// Null restores the sound system.
void SetSoundRequests(SoundRequests* requests);

// The looping ground rumble "general_rumble": started with a fade-in unless it plays; stopping arms
// a delayed fade-out that Fade carries out once the delay has passed.
class RumbleSound
{
public:
    RumbleSound();
    // Fades a still-playing rumble out unless it already faded.
    ~RumbleSound();
    RumbleSound(const RumbleSound&) = delete;
    RumbleSound& operator=(const RumbleSound&) = delete;

    void Start();
    void Stop();
    // Per frame: advances the armed timer by the frame time; past the delay, fades out over 3 s.
    void Fade(float frameSeconds, float delaySeconds);

    bool IsPlaying() const { return m_container.IsPlaying(); }
    bool IsFadeArmed() const { return m_timerRunning; }
    bool HasFaded() const { return m_faded; }

private:
    SoundContainer3D m_container;
    uint32_t m_channel = 0;
    float m_timer = 0.0f;
    bool m_timerRunning = false;
    bool m_faded = false;
};

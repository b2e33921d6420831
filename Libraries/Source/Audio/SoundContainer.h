#pragma once
// Playable sounds built from the descriptions of the audio configuration record, the list that
// keeps containers alive while they have channels, the per-name channel limits, the channel fades,
// and the calls the rest of the game plays sounds with.
//
// A container is held by SharedPtr. Once a play request is accepted the sound manager holds a
// reference too, until the container's last channel has ended, so a caller may build a container,
// play it and drop it at once.

#include "Audio/AudioProperties.h"
#include "Core/HashedName.h"
#include "Core/SharedPtr.h"
#include "Core/Vector3.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class AudioChannelGroup;
class AudioSound;
class AudioSystem;
class PausableTimer;

// One play of a container while its wave is being fetched: shared by the container and the sound
// system, which holds it while the request waits.
struct PlayRequest
{
    uint32_t channelId = 0;
    bool is3D = false;
    // The wave's volume times the requested volume.
    float volume = 1.0f;
    Vector3 position;
    bool loop = false;
    float fadeIn = 0.0f;
    bool headRelative = false;
};

class SoundContainer
{
public:
    struct Wave
    {
        int32_t subSound;
        float volume;
    };

    virtual ~SoundContainer();
    SoundContainer(const SoundContainer&) = delete;
    SoundContainer& operator=(const SoundContainer&) = delete;

    // The answers to GetBankWave: exactly one of them per request.
    virtual void PlayWave(AudioSound* wave, const SharedPtr<PlayRequest>& request);
    virtual void OnWaveRequestFailed(const SharedPtr<PlayRequest>& request);

    // The requests of the sound manager; each returns the new channel id.
    uint32_t RequestPlay(bool loop, float volume, float fadeIn);
    uint32_t RequestPlay3D(const Vector3& position, bool headRelative, bool loop, float volume, float fadeIn);

    // Requests whose wave is still being fetched count as playing.
    bool IsPlaying() const { return !m_channels.empty(); }
    bool HasChannel(uint32_t id) const { return m_channels.count(id) != 0; }
    // The channel playing under the id; 0 while its wave is fetched or when there is none.
    uint32_t GetChannel(uint32_t id) const;
    void SetPosition(uint32_t id, const Vector3& position);
    void StopAllChannels();

    // Ids are per container and start at 1; 0 means not played.
    uint32_t GetNextChannelId() const { return m_nextChannelId; }
    uint64_t GetNameHash() const { return m_nameHash; }
    int32_t GetBank() const { return m_bank; }
    uint32_t GetPriority() const { return m_priority; }
    // The group the container's own group hangs under.
    int32_t GetGroup() const { return m_parentGroup; }
    // Null while the sound system is not ready.
    AudioChannelGroup* GetChannelGroup() const { return m_channelGroup; }
    const std::vector<Wave>& GetWaves() const { return m_waves; }
    uint32_t GetNextWave() const { return m_nextWave; }
    // Of a 3-D container: range shrunk by the threshold's distance from 1 in octaves.
    float GetMinDistance() const;

    // What the last accepted play asked for, and how many there were (for the callers' tests).
    uint32_t GetNumPlays() const { return m_plays; }
    const Vector3& GetLastPosition() const { return m_position; }
    bool IsHeadRelative() const { return m_headRelative; }

    // The end of one of the container's channels (called from the end-of-channel callback).
    void OnChannelEnded(uint32_t id);
    // What an end callback finds on a channel.
    struct ChannelRecord;

protected:
    SoundContainer(uint64_t nameHash, float range, float threshold, uint32_t priority, int32_t bank,
                   float volume, const std::vector<Wave>& waves, int32_t parentGroup);
    // An empty container under the group (tests of the sound system).
    explicit SoundContainer(int32_t parentGroup);

    virtual void OnBeforePlay() {}
    virtual void OnBeforePlay3D() {}
    virtual void OnWaveArrived() {}

    int32_t m_bank;

private:
    uint32_t StartRequest(const SharedPtr<PlayRequest>& request);
    void ForgetChannel(uint32_t id);

    uint64_t m_nameHash;
    float m_range;
    float m_threshold;
    uint32_t m_nextChannelId = 1;
    uint32_t m_priority;
    AudioChannelGroup* m_channelGroup = nullptr;
    // The sound system the group and channels belong to; another one makes them meaningless.
    uint64_t m_systemGeneration = 0;
    int32_t m_parentGroup;
    std::map<uint32_t, std::unique_ptr<ChannelRecord>> m_records;
    std::map<uint32_t, uint32_t> m_channels;
    std::vector<Wave> m_waves;
    uint32_t m_nextWave = 0;
    uint32_t m_plays = 0;
    Vector3 m_position;
    bool m_headRelative = false;
};

class SoundContainer1D : public SoundContainer
{
public:
    // With explicitGroup set the container joins that group, else the group of the category. A null
    // description gives a container that plays nothing.
    SoundContainer1D(const SoundDescription1D* description, bool explicitGroup, int32_t group);
    const SoundDescription1D* GetDescription() const { return m_description; }

private:
    const SoundDescription1D* m_description;
};

// A sound placed in the world; plays in the GameWorld group.
class SoundContainer3D : public SoundContainer
{
public:
    explicit SoundContainer3D(const SoundDescription3D* description);
    const SoundDescription3D* GetDescription() const { return m_description; }

private:
    const SoundDescription3D* m_description;
};

// A music or ambience track on one of the two music streams: an old and a new track can sound
// together during a cross-fade.
class MusicContainer : public SoundContainer
{
public:
    explicit MusicContainer(const MusicTrack* track);
    const MusicTrack* GetTrack() const { return m_track; }

protected:
    void OnBeforePlay() override;
    void OnWaveArrived() override;

private:
    const MusicTrack* m_track;
};

// The stream the next music container takes: 2 at start, switching with every track that arrives.
int32_t GetCurrentMusicStream();

// All of these play nothing and return 0 while the sound system is not ready, or when the name's
// channel limit is reached (no channel is stolen).
uint32_t PlaySound(const SharedPtr<SoundContainer>& container, bool loop, float volume, float fadeIn);
// A 3-D container plays at the position; any other plays as by PlaySound.
uint32_t PlaySoundAt(const SharedPtr<SoundContainer>& container, const Vector3& position, bool headRelative,
                     bool loop, float volume, float fadeIn);
// Fades the container's channel out when it has one under the id.
void FadeOutSound(const SharedPtr<SoundContainer>& container, uint32_t channelId, float seconds);
// Drops every fade and stops every channel of every container that has one.
void StopAllSounds();

// The containers that have channels, in the order of their first accepted request.
uint32_t GetNumManagedSounds();
// Live channels of a name over all containers.
int32_t GetLiveChannelCount(uint64_t nameHash);

// Volume fades of single channels. Fades run on pausable timers, so they stand still while the
// game's timers are paused.
namespace ChannelFader
{
// Only a paused channel fades in: it starts at 0 and is unpaused.
void FadeIn(uint32_t channel, float target, float seconds);
void FadeOut(uint32_t channel, float seconds);
void Update();
void Clear();
uint32_t GetNumFades();
} // namespace ChannelFader

// Made and dropped with the sound system.
void ResetSoundManager();

// Where PlaySoundAt and FadeOutSound send the requests of 3-D containers: the sound system unless
// one is set. Tests set a recorder here to see what a caller asks for, in order.
class SoundRequests
{
public:
    virtual ~SoundRequests() = default;
    virtual uint32_t PlayAt(SoundContainer3D& container, const Vector3& position, bool headRelative,
                            bool loop, float volume, float fadeIn) = 0;
    virtual void FadeOut(SoundContainer3D& container, uint32_t channel, float seconds) = 0;
};
// Null restores the sound system.
void SetSoundRequests(SoundRequests* requests);

// The looping ground rumble "general_rumble" of collapsing tiles: fades in over 1 s unless it
// plays; BeginFadeOut starts a pausable timer, and Update fades the rumble out over 3 s once the
// timer has passed the delay.
class RumbleSound
{
public:
    RumbleSound();
    // Fades the rumble out unless it already faded.
    ~RumbleSound();
    RumbleSound(const RumbleSound&) = delete;
    RumbleSound& operator=(const RumbleSound&) = delete;

    void Start();
    void BeginFadeOut();
    // Every frame while the owner lives.
    void Update(float delaySeconds);

    // The callers' names for the same steps; the frame time is not used.
    void Stop() { BeginFadeOut(); }
    void Fade(float frameSeconds, float delaySeconds)
    {
        (void)frameSeconds;
        Update(delaySeconds);
    }

    bool IsPlaying() const { return m_container->IsPlaying(); }
    bool IsFadeArmed() const;
    bool HasFaded() const { return m_faded; }
    uint32_t GetChannelId() const { return m_channel; }
    const SharedPtr<SoundContainer1D>& GetContainer() const { return m_container; }

private:
    SharedPtr<SoundContainer1D> m_container;
    std::unique_ptr<PausableTimer> m_timer;
    uint32_t m_channel = 0;
    bool m_faded = false;
};

/*
 * Plays sounds through containers, each holding the waves of one sound and a table of its plays. A
 * play request gets an id and a table entry at once, asks a bank for the wave, and PlayWave starts
 * an audio channel when the wave arrives. When the channel ends or the request fails,
 * ForgetChannel drops the entry, and the last entry to go takes the container off the managed list
 * that keeps it alive. Live counts per name hash apply the channel limits across containers.
 * ChannelFader moves volumes over time for started channels, and RumbleSound is one looping sound
 * built on all this.
 */
#include "Audio/SoundContainer.h"

#include "Audio/Linux/AudioSystem.h"
#include "Audio/SoundSystem.h"
#include "Core/PausableTimer.h"
#include "Core/Random.h"
#include "Core/Timer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

// Attached to an audio channel as user data; it leads the end callback back to the container and
// its own id for the play.
struct SoundContainer::ChannelRecord
{
    SoundContainer* container;
    uint32_t id;
};

namespace
{
constexpr uint32_t kSoundPriority = 128;
constexpr uint32_t kMusicPriority = 0;
constexpr float kMaxDistance = 10000.0f;
constexpr float kFadeInThreshold = 0.001f;
constexpr float kRumbleFadeIn = 1.0f;
constexpr float kRumbleFadeOut = 3.0f;

// When set, plays and fades of 3-D containers go through this object. Nothing here deletes it.
SoundRequests* g_requests = nullptr;
// The bank that the next MusicContainer will take; it moves to the other one each time a music
// wave arrives.
int32_t g_currentMusicStream = kSoundBankMusicA;
// Holds a reference to containers with plays in progress, so a caller may drop its own while the
// sound goes on.
std::vector<SharedPtr<SoundContainer>> g_managed;
// Program-wide, as the limits are.
std::unordered_map<uint64_t, int32_t> g_liveCounts;
// Records attached to channels; an end callback whose record is gone is ignored.
std::unordered_set<const void*> g_liveRecords;

// One running volume change. For a fade-in, volume is the target; for a fade-out, it is the level
// the fade started from.
struct Fade
{
    uint32_t channel;
    float volume;
    float duration;
    std::unique_ptr<PausableTimer> timer;
};
std::vector<Fade> g_fadeIns;
std::vector<Fade> g_fadeOuts;

int32_t GroupOfCategory(SoundCategory category)
{
    switch (category)
    {
    case kSoundCategoryInterface:
        return kSoundGroupInterface;
    case kSoundCategoryMenu:
        return kSoundGroupMenu;
    default:
        return kSoundGroupGameWorld;
    }
}

// A null description gives no waves, and a container without waves fails each request at once.
std::vector<SoundContainer::Wave> WavesOf(const SoundDescription* description)
{
    std::vector<SoundContainer::Wave> waves;
    if (description != nullptr)
    {
        for (const SoundWave* wave : description->GetWaves())
        {
            if (wave != nullptr)
            {
                waves.push_back({wave->GetBankIndex(), wave->GetVolume()});
            }
        }
    }
    return waves;
}

void EraseChannel(std::vector<Fade>& fades, uint32_t channel)
{
    std::erase_if(fades, [channel](const Fade& f) { return f.channel == channel; });
}

// The pointer is looked up in g_liveRecords before it is read, since its container may have been
// destroyed by the time the callback runs.
void OnChannelEnd(AudioChannel channel, void* userData)
{
    (void)channel;
    if (userData == nullptr || g_liveRecords.count(userData) == 0)
    {
        return;
    }
    const auto* record = static_cast<const SoundContainer::ChannelRecord*>(userData);
    record->container->OnChannelEnded(record->id);
}

// A limit of 0 means no limit. With a limit of 3, the fourth play is refused while three are live,
// even if they belong to different containers of the same name.
bool LimitReached(const SoundContainer& container)
{
    const int32_t limit = GetSoundChannelLimit(container.GetNameHash());
    return limit != 0 && GetLiveChannelCount(container.GetNameHash()) >= limit;
}

void RemoveManaged(SoundContainer* container)
{
    auto it = std::find_if(g_managed.begin(), g_managed.end(),
                           [container](const SharedPtr<SoundContainer>& c) { return c.Get() == container; });
    if (it != g_managed.end())
    {
        // The entry may hold the last reference: release it after the list is consistent.
        SharedPtr<SoundContainer> last = *it;
        g_managed.erase(it);
    }
}

// A container is listed once however many channels it plays, so a single RemoveManaged takes it
// out.
void AddManaged(const SharedPtr<SoundContainer>& container)
{
    if (std::none_of(g_managed.begin(), g_managed.end(),
                     [&container](const SharedPtr<SoundContainer>& c) { return c == container; }))
    {
        g_managed.push_back(container);
    }
}

// Moves each fade on by its timer. A fade-in follows the cube of the elapsed share, so halfway it
// is at 0.125 of the target. A fade-out follows one minus the cube root, so it drops fast and then
// trails off: after an eighth of the time it is at half volume, after half the time at about 0.21.
void StepFades(AudioSystem& system, std::vector<Fade>& fades, bool fadeIn)
{
    // Runs from the back, so erasing an entry does not shift those still to be visited.
    for (size_t i = fades.size(); i-- > 0;)
    {
        Fade& fade = fades[i];
        fade.timer->Tick();
        const float t = fade.timer->GetTime();
        if (t > fade.duration)
        {
            // Copied first, because the erase below ends the life of the entry that fade refers
            // to.
            const uint32_t channel = fade.channel;
            const float volume = fade.volume;
            fades.erase(fades.begin() + static_cast<std::ptrdiff_t>(i));
            if (fadeIn)
            {
                // The last step rarely lands exactly on the duration, so the target is set
                // outright.
                system.SetVolume(channel, volume);
            }
            else
            {
                system.Stop(channel);
            }
            continue;
        }
        // A zero-length fade has reached its end as soon as any time passes.
        const float e = fade.duration > 0.0f ? t / fade.duration : 1.0f;
        const float volume =
            fadeIn ? e * e * e * fade.volume : (1.0f - std::pow(e, 0.33333334f)) * fade.volume;
        const AudioResult result = system.SetVolume(fade.channel, volume);
        // The channel has gone or now belongs to another sound, so the fade has nothing left to
        // act on.
        if (result == kAudioErrorInvalidHandle || result == kAudioErrorChannelStolen)
        {
            fades.erase(fades.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

AudioSystem* ReadySystem()
{
    return IsSoundSystemReady() ? GetAudioSystem() : nullptr;
}
} // namespace

// The volume given here goes to the container's own group, while request and wave volumes go to
// each channel. The waves are shuffled once and then played in turn, so none repeats before the
// others have been heard.
SoundContainer::SoundContainer(uint64_t nameHash, float range, float threshold, uint32_t priority,
                               int32_t bank, float volume, const std::vector<Wave>& waves,
                               int32_t parentGroup)
    : m_bank(bank), m_nameHash(nameHash), m_range(range), m_threshold(threshold), m_priority(priority),
      m_parentGroup(parentGroup), m_waves(waves)
{
    const int32_t n = static_cast<int32_t>(m_waves.size());
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t a = RandomInt(0, n - 1);
        const int32_t b = RandomInt(0, n - 1);
        if (a != b)
        {
            std::swap(m_waves[static_cast<size_t>(a)], m_waves[static_cast<size_t>(b)]);
        }
    }
    if (AudioSystem* system = ReadySystem())
    {
        m_channelGroup = system->CreateChannelGroup(std::string());
        m_channelGroup->SetVolume(volume);
        // The group belongs to this run of the sound system. Later calls compare the generation
        // before they use the group, as it means nothing to a system started afterwards.
        m_systemGeneration = GetSoundSystemGeneration();
        if (AudioChannelGroup* parent = GetSoundGroup(parentGroup))
        {
            parent->AddGroup(m_channelGroup);
        }
    }
    // emplace leaves an existing count alone, so a second container of the same name does not
    // reset the first one's plays.
    g_liveCounts.emplace(m_nameHash, 0);
}

SoundContainer::SoundContainer(int32_t parentGroup)
    : SoundContainer(0, 0.0f, 0.0f, kSoundPriority, kSoundBankWave1D, 1.0f, {}, parentGroup)
{
}

SoundContainer::~SoundContainer()
{
    AudioSystem* system = ReadySystem();
    const bool same = system != nullptr && m_systemGeneration == GetSoundSystemGeneration();
    for (auto& [id, channel] : m_channels)
    {
        if (same && channel != 0)
        {
            // Channels may outlive the container, so their way back to its records is cut before
            // the records are freed.
            system->SetUserData(channel, nullptr);
        }
    }
    for (auto& [id, record] : m_records)
    {
        g_liveRecords.erase(record.get());
    }
    // Only a sound system going away drops a container with channels; they count no more.
    g_liveCounts[m_nameHash] -= static_cast<int32_t>(m_channels.size());
    if (same && m_channelGroup != nullptr)
    {
        m_channelGroup->Release();
    }
}

// Divides the range by two to the power of |log2(threshold)|: range 100 and threshold 0.25 give
// 100 / 4 = 25. A threshold of 4 gives 25 as well. The floor of 0.001 keeps log2 away from zero.
float SoundContainer::GetMinDistance() const
{
    const float t = std::max(m_threshold, 0.001f);
    return m_range / std::exp2(std::fabs(std::log2(t)));
}

// Zero means either an unknown id or a play still waiting for its wave.
uint32_t SoundContainer::GetChannel(uint32_t id) const
{
    auto it = m_channels.find(id);
    return it != m_channels.end() ? it->second : 0;
}

// Enters the play in the table before asking for the wave, because PlayWave and the failure path
// both look it up by id. It counts against the limit from here on, not from the moment it is
// heard. The id is returned even when the request has already failed.
uint32_t SoundContainer::StartRequest(const SharedPtr<PlayRequest>& request)
{
    const uint32_t id = m_nextChannelId;
    m_channels[id] = 0;
    ++g_liveCounts[m_nameHash];
    ++m_plays;
    request->channelId = id;
    const Wave wave = m_waves.empty() ? Wave{-1, 1.0f} : m_waves[m_nextWave];
    // A request at 0.5 with a wave at 0.8 plays at 0.4, before the group's volume.
    request->volume *= wave.volume;
    ++m_nextChannelId;
    if (!m_waves.empty())
    {
        // Goes round the shuffled list: with three waves the index runs 0, 1, 2, 0.
        m_nextWave = (m_nextWave + 1) % static_cast<uint32_t>(m_waves.size());
    }
    // A container without waves (a name the record lacks) fails at once, leaving no trace.
    if (m_waves.empty())
    {
        OnWaveRequestFailed(request);
    }
    else
    {
        GetBankWave(m_bank, wave.subSound, this, request);
    }
    return id;
}

uint32_t SoundContainer::RequestPlay(bool loop, float volume, float fadeIn)
{
    // Runs before the request is made, so that a music container can claim its stream first.
    OnBeforePlay();
    SharedPtr<PlayRequest> request(new PlayRequest);
    request->volume = volume;
    request->loop = loop;
    request->fadeIn = fadeIn;
    m_position = Vector3();
    m_headRelative = false;
    return StartRequest(request);
}

uint32_t SoundContainer::RequestPlay3D(const Vector3& position, bool headRelative, bool loop, float volume,
                                       float fadeIn)
{
    OnBeforePlay3D();
    SharedPtr<PlayRequest> request(new PlayRequest);
    request->is3D = true;
    request->volume = volume;
    request->position = position;
    request->loop = loop;
    request->fadeIn = fadeIn;
    request->headRelative = headRelative;
    m_position = position;
    m_headRelative = headRelative;
    return StartRequest(request);
}

// Called with the wave once the bank has it. The channel is started paused, so that the callback,
// group, volume and position are in place before anything is heard.
void SoundContainer::PlayWave(AudioSound* wave, const SharedPtr<PlayRequest>& request)
{
    OnWaveArrived();
    AudioSystem* system = ReadySystem();
    // The entry may have been dropped while the wave was loading; then there is no play left to
    // start.
    if (system == nullptr || wave == nullptr || !HasChannel(request->channelId))
    {
        OnWaveRequestFailed(request);
        return;
    }
    uint32_t mode =
        kAudioModeLowMemory | kAudioModeSoftware | (request->loop ? kAudioModeLoopNormal : kAudioModeLoopOff);
    if (request->is3D)
    {
        mode |= kAudioMode3D | kAudioModeInverseRollOff |
                (request->headRelative ? kAudioModeHeadRelative : kAudioModeWorldRelative);
        wave->SetMode(mode);
        // The minimum distance comes from this container's range and threshold, so it is set again
        // for each play of the wave.
        wave->Set3DMinMaxDistance(GetMinDistance(), kMaxDistance);
    }
    else
    {
        wave->SetMode(mode | kAudioMode2D);
    }
    AudioChannel channel = 0;
    if (system->PlaySound(wave, nullptr, true, &channel) != kAudioOk)
    {
        // A channel that never started must not keep the container playing for ever.
        OnWaveRequestFailed(request);
        return;
    }
    const uint32_t id = request->channelId;
    m_channels[id] = channel;
    std::unique_ptr<ChannelRecord>& record = m_records[id];
    record.reset(new ChannelRecord{this, id});
    // Registered before the callback is attached, since OnChannelEnd ignores records it does not
    // find here.
    g_liveRecords.insert(record.get());
    system->SetUserData(channel, record.get());
    system->SetEndCallback(channel, &OnChannelEnd);
    system->SetPriority(channel, m_priority);
    // A group made under an earlier sound system must not reach this one, so such a container
    // plays without its group.
    system->SetChannelGroup(channel,
                            m_systemGeneration == GetSoundSystemGeneration() ? m_channelGroup : nullptr);
    system->SetVolume(channel, request->volume);
    if (request->is3D)
    {
        system->Set3DAttributes(channel, request->position, Vector3());
    }
    // The fader needs the channel still paused: it refuses a running one, and sets the volume to 0
    // before it unpauses.
    if (request->fadeIn < kFadeInThreshold)
    {
        system->SetPaused(channel, false);
    }
    else
    {
        ChannelFader::FadeIn(channel, request->volume, request->fadeIn);
    }
}

// The single way out for a play, whether it ended or failed. An unknown id returns early, so the
// live count drops once per play.
void SoundContainer::ForgetChannel(uint32_t id)
{
    auto it = m_channels.find(id);
    if (it == m_channels.end())
    {
        return;
    }
    m_channels.erase(it);
    --g_liveCounts[m_nameHash];
    auto record = m_records.find(id);
    if (record != m_records.end())
    {
        g_liveRecords.erase(record->second.get());
        m_records.erase(record);
    }
    // Has to stay the last step: the container may be destroyed inside the call, so no member can
    // be touched after it.
    if (m_channels.empty())
    {
        // May release the last reference to this container.
        RemoveManaged(this);
    }
}

void SoundContainer::OnWaveRequestFailed(const SharedPtr<PlayRequest>& request)
{
    ForgetChannel(request->channelId);
}

void SoundContainer::OnChannelEnded(uint32_t id)
{
    const uint32_t channel = GetChannel(id);
    AudioSystem* system = ReadySystem();
    if (system != nullptr && channel != 0)
    {
        // Cleared before ForgetChannel frees the record that the user data points to.
        system->SetUserData(channel, nullptr);
    }
    ForgetChannel(id);
}

void SoundContainer::SetPosition(uint32_t id, const Vector3& position)
{
    if (!HasChannel(id))
    {
        return;
    }
    m_position = position;
    const uint32_t channel = GetChannel(id);
    AudioSystem* system = ReadySystem();
    // Channel numbers from an earlier sound system are not passed to the present one.
    if (system != nullptr && channel != 0 && m_systemGeneration == GetSoundSystemGeneration())
    {
        system->Set3DAttributes(channel, position, Vector3());
    }
}

void SoundContainer::StopAllChannels()
{
    AudioSystem* system = ReadySystem();
    if (system == nullptr || m_systemGeneration != GetSoundSystemGeneration())
    {
        return;
    }
    // Stopping queues the end callbacks; the table changes only when they run.
    std::vector<uint32_t> channels;
    for (const auto& [id, channel] : m_channels)
    {
        if (channel != 0)
        {
            channels.push_back(channel);
        }
    }
    for (uint32_t channel : channels)
    {
        system->Stop(channel);
    }
}

// An explicit group overrides the one derived from the description's category. A null description
// still makes a valid container, with hash 0, volume 1 and no waves.
SoundContainer1D::SoundContainer1D(const SoundDescription1D* description, bool explicitGroup, int32_t group)
    : SoundContainer(
          description != nullptr ? description->GetNameHash() : 0, 0.0f, 0.0f, kSoundPriority,
          kSoundBankWave1D, description != nullptr ? description->GetVolume() : 1.0f, WavesOf(description),
          explicitGroup
              ? group
              : GroupOfCategory(description != nullptr ? description->GetCategory() : kSoundCategoryWorld)),
      m_description(description)
{
}

// Range and threshold are kept for GetMinDistance, and the 3-D bank is what lets PlaySoundAt place
// the sound.
SoundContainer3D::SoundContainer3D(const SoundDescription3D* description)
    : SoundContainer(description != nullptr ? description->GetNameHash() : 0,
                     description != nullptr ? description->GetRange() : 0.0f,
                     description != nullptr ? description->GetThreshold() : 0.0f, kSoundPriority,
                     kSoundBankWave3D, description != nullptr ? description->GetVolume() : 1.0f,
                     WavesOf(description), kSoundGroupGameWorld),
      m_description(description)
{
}

namespace
{
// The wave's volume stays 1 because the track's own volume is already set on the container's
// group.
std::vector<SoundContainer::Wave> TrackWave(const MusicTrack* track)
{
    if (track == nullptr)
    {
        return {};
    }
    return {{track->GetBankIndex(), 1.0f}};
}

int32_t GroupOfTrack(const MusicTrack* track)
{
    const bool ambience = track != nullptr && (track->GetKind() == kMusicTrackDayAmbience ||
                                               track->GetKind() == kMusicTrackNightAmbience);
    return ambience ? kSoundGroupAmbience : kSoundGroupMusic;
}
} // namespace

// The stream is fixed at construction from g_currentMusicStream, so two containers built with no
// wave arriving in between share one.
MusicContainer::MusicContainer(const MusicTrack* track)
    : SoundContainer(track != nullptr ? track->GetNameHash() : 0, 0.0f, 0.0f, kMusicPriority,
                     g_currentMusicStream, track != nullptr ? track->GetVolume() : 1.0f, TrackWave(track),
                     GroupOfTrack(track)),
      m_track(track)
{
}

// A container may be played long after it was built, as the menu track can be, so the current
// stream is set back to its own before the wave is asked for.
void MusicContainer::OnBeforePlay()
{
    g_currentMusicStream = m_bank;
}

// A track on stream A hands the next container stream B, so the new one can start while the old
// one is still fading.
void MusicContainer::OnWaveArrived()
{
    g_currentMusicStream = g_currentMusicStream == kSoundBankMusicA ? kSoundBankMusicB : kSoundBankMusicA;
}

int32_t GetCurrentMusicStream()
{
    return g_currentMusicStream;
}

// Returns 0 when the sound is refused: system not ready, null container or limit reached.
uint32_t PlaySound(const SharedPtr<SoundContainer>& container, bool loop, float volume, float fadeIn)
{
    if (!IsSoundSystemReady() || !container || LimitReached(*container))
    {
        return 0;
    }
    // Held across the request: a request that fails at once removes the container again.
    SharedPtr<SoundContainer> keep = container;
    // Listed before the request, because a request that fails at once takes the container off the
    // list; added afterwards, it would stay there with no channel to remove it.
    AddManaged(keep);
    return keep->RequestPlay(loop, volume, fadeIn);
}

// A container whose bank is not the 3-D one is played flat and its position ignored. A
// SoundContainer3D goes to the request object when one is set, and is otherwise managed and played
// here.
uint32_t PlaySoundAt(const SharedPtr<SoundContainer>& container, const Vector3& position, bool headRelative,
                     bool loop, float volume, float fadeIn)
{
    if (!container)
    {
        return 0;
    }
    if (container->GetBank() != kSoundBankWave3D)
    {
        return PlaySound(container, loop, volume, fadeIn);
    }
    if (auto* placed = dynamic_cast<SoundContainer3D*>(container.Get());
        placed != nullptr && g_requests != nullptr)
    {
        return g_requests->PlayAt(*placed, position, headRelative, loop, volume, fadeIn);
    }
    if (!IsSoundSystemReady() || LimitReached(*container))
    {
        return 0;
    }
    SharedPtr<SoundContainer> keep = container;
    AddManaged(keep);
    return keep->RequestPlay3D(position, headRelative, loop, volume, fadeIn);
}

// Takes the id returned by the play call, not an audio channel. An id whose channel has ended or
// has not started yet leaves nothing to fade.
void FadeOutSound(const SharedPtr<SoundContainer>& container, uint32_t channelId, float seconds)
{
    if (!container)
    {
        return;
    }
    if (auto* placed = dynamic_cast<SoundContainer3D*>(container.Get());
        placed != nullptr && g_requests != nullptr)
    {
        g_requests->FadeOut(*placed, channelId, seconds);
        return;
    }
    const uint32_t channel = container->GetChannel(channelId);
    if (channel != 0)
    {
        ChannelFader::FadeOut(channel, seconds);
    }
}

void StopAllSounds()
{
    if (!IsSoundSystemReady())
    {
        return;
    }
    // Dropped first, so that no fade goes on setting volumes on channels that are being stopped.
    ChannelFader::Clear();
    // A copy holds its own references, so changes to the managed list cannot upset the loop.
    const std::vector<SharedPtr<SoundContainer>> containers = g_managed;
    for (const SharedPtr<SoundContainer>& container : containers)
    {
        container->StopAllChannels();
    }
}

uint32_t GetNumManagedSounds()
{
    return static_cast<uint32_t>(g_managed.size());
}

int32_t GetLiveChannelCount(uint64_t nameHash)
{
    auto it = g_liveCounts.find(nameHash);
    return it != g_liveCounts.end() ? it->second : 0;
}

void ResetSoundManager()
{
    ChannelFader::Clear();
    std::vector<SharedPtr<SoundContainer>> containers;
    // Swapped out first, so that g_managed is already empty and consistent while the container
    // destructors run.
    containers.swap(g_managed);
    containers.clear();
}

void SetSoundRequests(SoundRequests* requests)
{
    g_requests = requests;
}

namespace ChannelFader
{
// Only for a channel that is still paused, as PlayWave leaves it; a running or unknown one is left
// alone.
void FadeIn(uint32_t channel, float target, float seconds)
{
    AudioSystem* system = ReadySystem();
    if (system == nullptr)
    {
        return;
    }
    bool paused = false;
    if (system->GetPaused(channel, &paused) == kAudioErrorInvalidHandle || !paused)
    {
        return;
    }
    // A channel must not be in both lists, or the two fades would overwrite each other's volume at
    // each update.
    EraseChannel(g_fadeOuts, channel);
    g_fadeIns.push_back({channel, target, seconds, std::make_unique<PausableTimer>(CreateTimer(false))});
    // Silenced before it is unpaused, or the start would be heard at full volume.
    system->SetVolume(channel, 0.0f);
    system->SetPaused(channel, false);
}

void FadeOut(uint32_t channel, float seconds)
{
    AudioSystem* system = ReadySystem();
    if (system == nullptr)
    {
        return;
    }
    bool playing = false;
    if (system->IsPlaying(channel, &playing) == kAudioErrorInvalidHandle || !playing)
    {
        return;
    }
    // Starting from the present level avoids a jump when a fade-in is cut short: one that has
    // reached 0.3 fades down from 0.3.
    float volume = 1.0f;
    if (system->GetVolume(channel, &volume) != kAudioOk)
    {
        volume = 1.0f;
    }
    EraseChannel(g_fadeIns, channel);
    g_fadeOuts.push_back({channel, volume, seconds, std::make_unique<PausableTimer>(CreateTimer(false))});
}

// Fades move only when this is called; a fade-out that has run its time stops its channel here.
void Update()
{
    AudioSystem* system = ReadySystem();
    if (system == nullptr)
    {
        return;
    }
    StepFades(*system, g_fadeIns, true);
    StepFades(*system, g_fadeOuts, false);
}

// Channels keep the volume they had reached, and those fading out are not stopped.
void Clear()
{
    g_fadeIns.clear();
    g_fadeOuts.clear();
}

uint32_t GetNumFades()
{
    return static_cast<uint32_t>(g_fadeIns.size() + g_fadeOuts.size());
}
} // namespace ChannelFader

RumbleSound::RumbleSound()
    : m_container(new SoundContainer1D(FindSound1D(HashedName("general_rumble")), false, 0)),
      m_timer(new PausableTimer(CreateTimer(true)))
{
}

// Skipped when Update has already begun the fade. The managed list keeps the container alive until
// the fade has stopped its channel.
RumbleSound::~RumbleSound()
{
    if (!m_faded)
    {
        FadeOutSound(m_container, m_channel, kRumbleFadeOut);
    }
}

void RumbleSound::Start()
{
    // Keeps repeated calls from stacking a second loop on the first.
    if (!m_container->IsPlaying())
    {
        m_channel = PlaySound(m_container, true, 1.0f, kRumbleFadeIn);
    }
}

// Only arms the timer; Update begins the fade when the delay has passed.
void RumbleSound::BeginFadeOut()
{
    if (m_container->IsPlaying())
    {
        m_timer->SetRunning(true);
    }
}

void RumbleSound::Update(float delaySeconds)
{
    m_timer->Tick();
    // With a delay of 2 s, the fade begins at the first update past 2 s and lasts 3 s more.
    // Stopping and zeroing the timer then keeps later updates from starting it again.
    if (m_timer->GetTime() > delaySeconds)
    {
        FadeOutSound(m_container, m_channel, kRumbleFadeOut);
        m_timer->SetRunning(false);
        m_timer->SetTime(0.0f);
        m_faded = true;
    }
}

bool RumbleSound::IsFadeArmed() const
{
    return m_timer->IsRunning();
}

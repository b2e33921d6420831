/*
 * Mixes plays onto a fixed set of voices and keeps the rules for them: groups, gains, stealing and
 * end callbacks. PlaySound takes a slot and returns a channel, a number made of slot and
 * generation, and the channel methods go through Find to turn it back into a voice or an error.
 * Changes are stored in the voice or group first and then pushed to the output by ApplyVoice and
 * ApplySpatial. Each play ends in EndVoice, which makes its channel stale and queues its callback
 * for Update, so Init has to come before any play and Update has to be called regularly.
 */
#include "Audio/Linux/AudioSystem.h"

#include <algorithm>

struct AudioSystem::Voice
{
    // False for a free slot. Only the generation and the stolen bits below outlive a play; the
    // other fields go back to their defaults.
    bool used = false;
    // The channel of a play is its generation and slot. Bit g % 64 is set when generation g was
    // stolen, so each of a slot's last 63 channels keeps its answer however often the slot is taken.
    uint32_t generation = 0;
    uint64_t stolenGenerations = 0;
    AudioSound* sound = nullptr;
    AudioChannelGroup* group = nullptr;
    float volume = 1.0f;
    bool paused = false;
    uint32_t priority = kDefaultPriority;
    // Smaller means started earlier; decides between equal priorities when a voice is stolen.
    uint64_t playOrder = 0;
    AudioEndCallback callback = nullptr;
    void* userData = nullptr;
    AudioVoiceSpatial spatial;
    // What the output last got, so that unchanged values are not sent again.
    float appliedGain = -1.0f;
    // An int so that it can start as neither 0 nor 1, which makes the first ApplyVoice of a play
    // send the pause state in any case.
    int appliedPaused = -1;
};

namespace
{
// The low 8 bits of a channel hold the slot and the upper 24 its generation.
constexpr uint32_t kSlotBits = 8;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kGenerationMask = 0xFFFFFFFFu >> kSlotBits;

// Slot 5 in generation 3 gives 3 * 256 + 5 = 773. The slot has to be below 256, or it would run
// into the generation's bits.
AudioChannel MakeChannel(uint32_t slot, uint32_t generation)
{
    return generation << kSlotBits | slot;
}
} // namespace

// Groups below this one are affected too, so all voices are recomputed; ApplyVoice sends only what
// really changed. Before Init there are no voices and just the field is set.
void AudioChannelGroup::SetVolume(float volume)
{
    m_volume = volume;
    m_system->ApplyAll();
}

void AudioChannelGroup::SetMute(bool mute)
{
    m_mute = mute;
    m_system->ApplyAll();
}

void AudioChannelGroup::SetPaused(bool paused)
{
    m_paused = paused;
    m_system->ApplyAll();
}

// Ends the voices of this group and of all groups below it. EndVoice only queues the callbacks, so
// none of them can play or stop a channel in the middle of this loop.
void AudioChannelGroup::Stop()
{
    for (uint32_t slot = 0; slot < m_system->m_voices.size(); ++slot)
    {
        const AudioSystem::Voice& voice = m_system->m_voices[slot];
        if (voice.used && m_system->IsBelow(voice.group, this))
        {
            m_system->EndVoice(slot, false);
        }
    }
}

// Moves the group here from its former parent. With B below A, B.AddGroup(A) is refused: the
// parent links would form a ring, and the walks up to the master would never end.
void AudioChannelGroup::AddGroup(AudioChannelGroup* group)
{
    // A group cannot go below itself.
    if (group == nullptr || group == this || m_system->IsBelow(this, group))
    {
        return;
    }
    group->m_parent = this;
    m_system->ApplyAll();
}

// Voices and child groups move up to the master and go on playing. The master itself cannot be
// released.
void AudioChannelGroup::Release()
{
    AudioSystem& system = *m_system;
    if (this == system.m_master.get())
    {
        return;
    }
    for (AudioSystem::Voice& voice : system.m_voices)
    {
        if (voice.used && voice.group == this)
        {
            voice.group = system.m_master.get();
        }
    }
    for (std::unique_ptr<AudioChannelGroup>& group : system.m_groups)
    {
        if (group->m_parent == this)
        {
            group->m_parent = system.m_master.get();
        }
    }
    auto it = std::find_if(system.m_groups.begin(), system.m_groups.end(),
                           [this](const std::unique_ptr<AudioChannelGroup>& g) { return g.get() == this; });
    // Taking the pointer out first keeps this object alive until the method returns, although its
    // list entry is erased. The caller's pointer is dead afterwards.
    std::unique_ptr<AudioChannelGroup> self = std::move(*it);
    system.m_groups.erase(it);
    // The released group's volume, mute and pause no longer count for the voices it held, so they
    // are worked out anew.
    system.ApplyAll();
}

AudioSystem::AudioSystem(AudioOutputProvider& provider)
    : m_provider(&provider), m_master(new AudioChannelGroup(*this, "master")), m_loader(new AudioLoader)
{
}

AudioSystem::~AudioSystem()
{
    // Banks first, while the loader still runs; it is stopped last of all. Stream voices go before
    // the output they play on.
    m_sounds.clear();
    m_streamVoices.clear();
    m_output.reset();
}

uint32_t AudioSystem::GetNumDrivers()
{
    return m_provider->CountDevices();
}

// Counts only until Init has created an output; one that exists is not replaced.
void AudioSystem::SetSilentOutput()
{
    m_silentChosen = true;
}

AudioResult AudioSystem::Init(uint32_t numVoices)
{
    // Opening the output again would end every voice and stream under the channels and owners
    // that still hold them.
    if (m_initialised)
    {
        return kAudioErrorFailed;
    }
    // An output whose Open failed is kept, so another Init, perhaps in a different speaker mode,
    // tries the same one again.
    if (m_output == nullptr)
    {
        m_output = m_silentChosen ? CreateSilentOutput() : m_provider->OpenDevice();
    }
    if (m_output == nullptr)
    {
        return kAudioErrorFailed;
    }
    if (!m_output->Open(m_speakerMode, m_sampleRate, numVoices))
    {
        return kAudioErrorOutputCreateBuffer;
    }
    m_voices.assign(numVoices, Voice());
    for (uint32_t slot = 0; slot < numVoices; ++slot)
    {
        // Starts at 1 because slot 0 in generation 0 would be channel 0, the value PlaySound gives
        // for no channel.
        m_voices[slot].generation = 1;
    }
    m_initialised = true;
    return kAudioOk;
}

// The output is brought up to date first, then finished voices are ended, and callbacks run last,
// when the slots are already free for new plays.
void AudioSystem::Update()
{
    if (!IsInitialised())
    {
        return;
    }
    m_output->Update();
    for (uint32_t slot = 0; slot < m_voices.size(); ++slot)
    {
        if (m_voices[slot].used && m_output->HasVoiceEnded(slot))
        {
            EndVoice(slot, false);
        }
    }
    // A callback may play or stop channels; those end callbacks wait for the next update.
    std::vector<EndedChannel> ended;
    // The swap also keeps the list being walked unchanged when a callback ends a voice, since
    // EndVoice appends to m_ended.
    ended.swap(m_ended);
    for (const EndedChannel& e : ended)
    {
        if (e.callback != nullptr)
        {
            // The channel is already stale here and serves only to tell which play ended. The user
            // data was noted when the voice ended, so it has to stay valid until this call.
            e.callback(e.channel, e.userData);
        }
    }
}

// The system owns the group; the pointer is good until Release.
AudioChannelGroup* AudioSystem::CreateChannelGroup(const std::string& name)
{
    m_groups.emplace_back(new AudioChannelGroup(*this, name));
    m_groups.back()->m_parent = m_master.get();
    return m_groups.back().get();
}

AudioSound* AudioSystem::CreateSound(const std::string& fileName, uint32_t mode)
{
    m_sounds.emplace_back(new AudioSound(*m_loader, fileName, mode));
    return m_sounds.back().get();
}

// Voices hold plain pointers to sub-sounds, which die with their bank, so those voices are ended
// before the bank is erased. A pointer that is not one of the system's banks, a sub-sound for
// instance, is ignored.
void AudioSystem::ReleaseSound(AudioSound* sound)
{
    auto it = std::find_if(m_sounds.begin(), m_sounds.end(),
                           [sound](const std::unique_ptr<AudioSound>& s) { return s.get() == sound; });
    if (it == m_sounds.end())
    {
        return;
    }
    for (uint32_t slot = 0; slot < m_voices.size(); ++slot)
    {
        if (m_voices[slot].used && m_voices[slot].sound != nullptr &&
            m_voices[slot].sound->GetParent() == sound)
        {
            EndVoice(slot, false);
        }
    }
    m_sounds.erase(it);
}

void AudioSystem::Set3DListenerAttributes(const Vector3& position, const Vector3& velocity,
                                          const Vector3& forward, const Vector3& up)
{
    (void)velocity;
    m_listenerPosition = position;
    // Before Init there is no mix to tell, so only the position is kept.
    if (IsInitialised())
    {
        m_output->SetListener(position, forward, up);
    }
}

// Takes the lowest free slot, or steals one when all are in use. On failure the channel is 0,
// which Find rejects.
AudioResult AudioSystem::PlaySound(AudioSound* sound, AudioChannelGroup* group, bool paused,
                                   AudioChannel* channel)
{
    if (channel != nullptr)
    {
        *channel = 0;
    }
    if (!IsInitialised() || m_voices.empty())
    {
        return kAudioErrorNotReady;
    }
    // Fetched before a slot is chosen, so a sound that is not ready never costs another play its
    // voice.
    std::shared_ptr<const AudioPcm> wave = sound != nullptr ? sound->GetWave() : nullptr;
    if (wave == nullptr)
    {
        return kAudioErrorFailed;
    }
    uint32_t slot = 0;
    while (slot < m_voices.size() && m_voices[slot].used)
    {
        ++slot;
    }
    // A larger priority number goes first, and among equals the oldest play. With priorities 128,
    // 200, 200 and play orders 1, 3, 2, the search moves from slot 0 to slot 1 and then to slot 2,
    // which is stolen. The new sound's own priority plays no part.
    if (slot == m_voices.size())
    {
        slot = 0;
        for (uint32_t i = 1; i < m_voices.size(); ++i)
        {
            const Voice& a = m_voices[i];
            const Voice& b = m_voices[slot];
            if (a.priority > b.priority || (a.priority == b.priority && a.playOrder < b.playOrder))
            {
                slot = i;
            }
        }
        EndVoice(slot, true);
    }
    Voice& voice = m_voices[slot];
    // Read after a possible EndVoice, which has moved the generation on, so the stolen channel and
    // the new one differ. Both values are carried over the reset that follows.
    const uint32_t generation = voice.generation;
    const uint64_t stolenGenerations = voice.stolenGenerations;
    voice = Voice();
    voice.generation = generation;
    voice.stolenGenerations = stolenGenerations;
    voice.used = true;
    voice.sound = sound;
    voice.group = group != nullptr ? group : m_master.get();
    voice.paused = paused;
    voice.playOrder = ++m_playCount;
    const bool is3D = (sound->GetMode() & kAudioMode3D) != 0;
    voice.spatial.is3D = is3D;
    voice.spatial.headRelative = (sound->GetMode() & kAudioModeHeadRelative) != 0;
    voice.spatial.minDistance = sound->GetMinDistance();
    voice.spatial.maxDistance = sound->GetMaxDistance();
    // The wave is attached stopped, then gets its place and its gain, and only then is it set
    // going by ApplyVoice, so no part of it sounds with the settings of the slot's last play.
    m_output->StartVoice(slot, wave, (sound->GetMode() & kAudioModeLoopNormal) != 0);
    ApplySpatial(slot);
    ApplyVoice(slot);
    if (channel != nullptr)
    {
        *channel = MakeChannel(slot, generation);
    }
    return kAudioOk;
}

AudioSystem::Voice* AudioSystem::Find(AudioChannel channel, AudioResult* result)
{
    return const_cast<Voice*>(static_cast<const AudioSystem*>(this)->Find(channel, result));
}

// Channel 773 splits into slot 773 % 256 = 5 and generation 773 / 256 = 3, and it is live only
// while slot 5 is in use in that same generation.
const AudioSystem::Voice* AudioSystem::Find(AudioChannel channel, AudioResult* result) const
{
    const uint32_t slot = channel & kSlotMask;
    const uint32_t generation = channel >> kSlotBits;
    if (slot >= m_voices.size() || generation == 0)
    {
        *result = kAudioErrorInvalidHandle;
        return nullptr;
    }
    const Voice& voice = m_voices[slot];
    if (voice.used && voice.generation == generation)
    {
        *result = kAudioOk;
        return &voice;
    }
    // The slot's current generation has not played yet; an older one is stolen or simply gone.
    const uint32_t age = (voice.generation - generation) & kGenerationMask;
    // With the slot at generation 70, a channel of generation 66 has age 4 and its answer is in
    // bit 66 % 64 = 2. From age 64 on the bit may belong to a later generation, so such channels
    // are simply invalid.
    const bool stolen = age > 0 && age < 64 && (voice.stolenGenerations >> (generation % 64) & 1) != 0;
    *result = stolen ? kAudioErrorChannelStolen : kAudioErrorInvalidHandle;
    return nullptr;
}

// Declares result and the voice, and returns from the calling method when the channel is not live.
// The auto* lets it serve const and non-const methods alike.
#define AUDIO_FIND_VOICE(voice, channel)                                                                     \
    AudioResult result = kAudioOk;                                                                           \
    auto* voice = Find(channel, &result);                                                                    \
    if (voice == nullptr)                                                                                    \
    {                                                                                                        \
        return result;                                                                                       \
    }

AudioResult AudioSystem::SetVolume(AudioChannel channel, float volume)
{
    AUDIO_FIND_VOICE(voice, channel);
    voice->volume = volume;
    ApplyVoice(channel & kSlotMask);
    return kAudioOk;
}

// Gives the channel's own volume, without the factors of its groups.
AudioResult AudioSystem::GetVolume(AudioChannel channel, float* volume) const
{
    AUDIO_FIND_VOICE(voice, channel);
    *volume = voice->volume;
    return kAudioOk;
}

// Clearing the pause does not make the voice sound while a group above it is paused.
AudioResult AudioSystem::SetPaused(AudioChannel channel, bool paused)
{
    AUDIO_FIND_VOICE(voice, channel);
    voice->paused = paused;
    ApplyVoice(channel & kSlotMask);
    return kAudioOk;
}

AudioResult AudioSystem::GetPaused(AudioChannel channel, bool* paused) const
{
    AUDIO_FIND_VOICE(voice, channel);
    *paused = voice->paused;
    return kAudioOk;
}

// A paused channel counts as playing. For a dead one the result also tells stolen from merely
// gone.
AudioResult AudioSystem::IsPlaying(AudioChannel channel, bool* playing) const
{
    AudioResult result = kAudioOk;
    *playing = Find(channel, &result) != nullptr;
    return result;
}

// The channel is stale at once, but its end callback waits for the next Update.
AudioResult AudioSystem::Stop(AudioChannel channel)
{
    AUDIO_FIND_VOICE(voice, channel);
    (void)voice;
    EndVoice(channel & kSlotMask, false);
    return kAudioOk;
}

// Only looked at when a voice has to be stolen, so nothing is sent to the output.
AudioResult AudioSystem::SetPriority(AudioChannel channel, uint32_t priority)
{
    AUDIO_FIND_VOICE(voice, channel);
    voice->priority = priority;
    return kAudioOk;
}

AudioResult AudioSystem::SetChannelGroup(AudioChannel channel, AudioChannelGroup* group)
{
    AUDIO_FIND_VOICE(voice, channel);
    voice->group = group != nullptr ? group : m_master.get();
    ApplyVoice(channel & kSlotMask);
    return kAudioOk;
}

AudioResult AudioSystem::SetUserData(AudioChannel channel, void* userData)
{
    AUDIO_FIND_VOICE(voice, channel);
    voice->userData = userData;
    return kAudioOk;
}

AudioResult AudioSystem::GetUserData(AudioChannel channel, void** userData) const
{
    AUDIO_FIND_VOICE(voice, channel);
    *userData = voice->userData;
    return kAudioOk;
}

// Set just after PlaySound, it still catches the end of even the shortest sound, since a voice
// that runs out is ended only in Update.
AudioResult AudioSystem::SetEndCallback(AudioChannel channel, AudioEndCallback callback)
{
    AUDIO_FIND_VOICE(voice, channel);
    voice->callback = callback;
    return kAudioOk;
}

AudioResult AudioSystem::Set3DAttributes(AudioChannel channel, const Vector3& position,
                                         const Vector3& velocity)
{
    AUDIO_FIND_VOICE(voice, channel);
    voice->spatial.position = position;
    voice->spatial.velocity = velocity;
    ApplySpatial(channel & kSlotMask);
    return kAudioOk;
}

// Changes this play only; the sound keeps its own distances for the next one.
AudioResult AudioSystem::Set3DMinMaxDistance(AudioChannel channel, float minDistance, float maxDistance)
{
    AUDIO_FIND_VOICE(voice, channel);
    voice->spatial.minDistance = minDistance;
    voice->spatial.maxDistance = maxDistance;
    ApplySpatial(channel & kSlotMask);
    return kAudioOk;
}

AudioResult AudioSystem::SetHeadRelative(AudioChannel channel, bool headRelative)
{
    AUDIO_FIND_VOICE(voice, channel);
    voice->spatial.headRelative = headRelative;
    ApplySpatial(channel & kSlotMask);
    return kAudioOk;
}

#undef AUDIO_FIND_VOICE

// Counts paused and muted channels too, but not stream voices.
uint32_t AudioSystem::GetNumPlayingChannels() const
{
    return static_cast<uint32_t>(
        std::count_if(m_voices.begin(), m_voices.end(), [](const Voice& v) { return v.used; }));
}

// The system owns the voice; the pointer is good until ReleaseStreamVoice or the system's end.
AudioStreamVoice* AudioSystem::CreateStreamVoice(uint32_t sampleRate, uint32_t channels)
{
    if (!IsInitialised() || (channels != 1 && channels != 2) || sampleRate < 8000 || sampleRate > 192000)
    {
        return nullptr;
    }
    std::unique_ptr<AudioStreamVoice> voice = m_output->CreateStreamVoice(sampleRate, channels);
    if (voice == nullptr)
    {
        return nullptr;
    }
    m_streamVoices.push_back(std::move(voice));
    return m_streamVoices.back().get();
}

void AudioSystem::ReleaseStreamVoice(AudioStreamVoice* voice)
{
    auto it = std::find_if(m_streamVoices.begin(), m_streamVoices.end(),
                           [voice](const std::unique_ptr<AudioStreamVoice>& v) { return v.get() == voice; });
    if (it != m_streamVoices.end())
    {
        m_streamVoices.erase(it);
    }
}

// The one way out for a play, whether it ran out, was stopped or was stolen. Channel, callback and
// user data are queued first, because the reset below wipes them.
void AudioSystem::EndVoice(uint32_t slot, bool stolen)
{
    Voice& voice = m_voices[slot];
    const AudioChannel channel = MakeChannel(slot, voice.generation);
    m_ended.push_back({channel, voice.callback, voice.userData});
    m_output->StopVoice(slot);
    const uint32_t generation = voice.generation;
    uint64_t stolenGenerations = voice.stolenGenerations;
    // The bit is cleared as well as set, because the generation 64 before this one used the same
    // bit and may have left it at 1.
    stolenGenerations = stolen ? stolenGenerations | uint64_t(1) << (generation % 64)
                               : stolenGenerations & ~(uint64_t(1) << (generation % 64));
    voice = Voice();
    // Generation 0 is never a channel; the slot bits leave 24 bits before it wraps.
    voice.generation = (generation + 1) & kGenerationMask;
    // After generation 0xFFFFFF the mask gives 0, which is skipped in favour of 1.
    voice.generation = voice.generation == 0 ? 1 : voice.generation;
    voice.stolenGenerations = stolenGenerations;
}

// Walks from the voice's group up to the master: volumes multiply, while one pause or mute on the
// way is enough. A voice at 0.5 in a group at 0.8 under a master at 0.5 gets 0.2. Mute sends gain
// 0 but leaves the volumes as they are, so the old gain returns with unmuting, and the voice runs
// on meanwhile.
void AudioSystem::ApplyVoice(uint32_t slot)
{
    Voice& voice = m_voices[slot];
    if (!voice.used)
    {
        return;
    }
    float gain = voice.volume;
    bool paused = voice.paused;
    bool muted = false;
    for (const AudioChannelGroup* g = voice.group; g != nullptr; g = g->m_parent)
    {
        gain *= g->m_volume;
        paused = paused || g->m_paused;
        muted = muted || g->m_mute;
    }
    gain = muted ? 0.0f : gain;
    if (gain != voice.appliedGain)
    {
        m_output->SetVoiceGain(slot, gain);
        voice.appliedGain = gain;
    }
    if (int(paused) != voice.appliedPaused)
    {
        m_output->SetVoicePaused(slot, paused);
        voice.appliedPaused = int(paused);
    }
}

// Sent on each call without comparing, unlike gain and pause.
void AudioSystem::ApplySpatial(uint32_t slot)
{
    m_output->SetVoiceSpatial(slot, m_voices[slot].spatial);
}

void AudioSystem::ApplyAll()
{
    for (uint32_t slot = 0; slot < m_voices.size(); ++slot)
    {
        ApplyVoice(slot);
    }
}

// A group counts as below itself; Stop needs that to reach the group's own voices. The walk ends
// because the master has no parent: AddGroup refuses it, as every created group lies below it.
bool AudioSystem::IsBelow(const AudioChannelGroup* group, const AudioChannelGroup* ancestor) const
{
    for (const AudioChannelGroup* g = group; g != nullptr; g = g->m_parent)
    {
        if (g == ancestor)
        {
            return true;
        }
    }
    return false;
}

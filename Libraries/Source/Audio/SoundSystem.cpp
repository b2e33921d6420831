/*
 * Runs the game's sound through one global instance that ties an AudioSystem to its channel
 * groups, wave banks and waiting requests. GetBankWave hands a wave over, fails the request or
 * parks it in m_pending; UpdateSound later delivers or fails what was parked. Banks may still be
 * opening after a Load call, so they also sit in m_loading until PollSoundBanks takes them off.
 * Playing, loading and group control go through Ready(), so they do nothing after a failed start.
 * Teardown runs from containers to groups and banks to the AudioSystem, because each uses the
 * next.
 */
#include "Audio/SoundSystem.h"

#include "Audio/AudioProperties.h"
#include "Audio/Linux/AudioSystem.h"
#include "Audio/SoundContainer.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kNumVoices = 32;
constexpr uint32_t kSampleRate = 48000;
constexpr uint32_t kWave1DMode = 0x08010049;
constexpr uint32_t kWave3DMode = 0x08190051;
constexpr uint32_t kMusicMode = 0x080100C2;
// Indexed by SoundGroup, so the order must follow that enum.
const char* const kGroupNames[kNumSoundGroups] = {"Master", "Sound",     "Music",    "Ambience",
                                                  "Menu",   "Interface", "GameWorld"};

// A request parked until its sub-sound is ready. The bank slot is kept so that ReleaseBank and a
// newer stream request can find the entries to fail. The container is a plain pointer that
// UpdateSound calls through, so it must outlive the entry.
struct PendingWave
{
    AudioSound* subSound;
    SoundContainer* container;
    SharedPtr<PlayRequest> request;
    int32_t bank;
};

class SoundSystem
{
public:
    explicit SoundSystem(AudioOutputProvider& provider) : m_system(new AudioSystem(provider)) {}
    ~SoundSystem();

    void Initialise(SoundOutput output);

    std::vector<PendingWave> m_pending;
    // Banks not yet seen as open or failed. These are second pointers to what OpenBank put in
    // m_banks, so releasing a bank has to drop it here too.
    std::vector<AudioSound*> m_loading;
    AudioSound* m_banks[kNumSoundBanks] = {};
    std::unique_ptr<AudioSystem> m_system;
    std::vector<AudioChannelGroup*> m_groups;
    // The height below counts only while this is true.
    bool m_listenerFloor = false;
    float m_listenerFloorHeight = 0.0f;
    // Set as the last step of Initialise, so true means all seven groups exist and are linked.
    bool m_ready = false;
};

// Can be non-null without being ready, when Init failed. Ready() tells the two apart.
SoundSystem* g_soundSystem = nullptr;
// Starts at 1 and only rises, so a holder that begins with 0 does not match any system created
// here.
uint64_t g_generation = 1;
AudioOutputProvider* g_outputProvider = nullptr;

// Chooses the output, starts the mixer and builds the group tree. On failure it returns early with
// m_ready false; the instance stays in place and GetAudioSystem still returns its AudioSystem.
void SoundSystem::Initialise(SoundOutput output)
{
    // The silent choice asks the provider nothing, so no device is opened at all.
    if (output == SoundOutput::Silent || m_system->GetNumDrivers() == 0)
    {
        m_system->SetSilentOutput();
    }
    // Every device gets the 48 kHz mix the waves are made for.
    m_system->SetSoftwareFormat(kSampleRate);
    AudioResult result = m_system->Init(kNumVoices);
    // Only a failure to create the output buffer is retried, once and in stereo; any other error
    // ends the start.
    if (result == kAudioErrorOutputCreateBuffer)
    {
        m_system->SetSpeakerMode(kAudioSpeakerModeStereo);
        result = m_system->Init(kNumVoices);
    }
    if (result != kAudioOk)
    {
        return;
    }
    // Groups are pushed in enum order with the master at index 0, so a SoundGroup value is also
    // its index in m_groups.
    m_groups.push_back(m_system->GetMasterChannelGroup());
    for (int32_t i = 1; i < kNumSoundGroups; ++i)
    {
        m_groups.push_back(m_system->CreateChannelGroup(kGroupNames[i]));
    }
    m_groups[kSoundGroupMaster]->AddGroup(m_groups[kSoundGroupSound]);
    m_groups[kSoundGroupMaster]->AddGroup(m_groups[kSoundGroupMusic]);
    m_groups[kSoundGroupMaster]->AddGroup(m_groups[kSoundGroupAmbience]);
    // Interface, menu and world sounds hang under Sound rather than Master, which is why the
    // user's settings need no separate volume for them.
    m_groups[kSoundGroupSound]->AddGroup(m_groups[kSoundGroupInterface]);
    m_groups[kSoundGroupSound]->AddGroup(m_groups[kSoundGroupMenu]);
    m_groups[kSoundGroupSound]->AddGroup(m_groups[kSoundGroupGameWorld]);
    m_ready = true;
}

SoundSystem::~SoundSystem()
{
    // Without a completed start there are no groups, and no bank either, since the Load functions
    // need Ready().
    if (m_ready)
    {
        // Counts down so that Menu, Interface and GameWorld go before their parent Sound. Index 0
        // is left alone: the master was fetched from the system, not created here.
        for (int32_t i = kNumSoundGroups - 1; i >= 1; --i)
        {
            m_groups[static_cast<size_t>(i)]->Release();
        }
        for (AudioSound*& bank : m_banks)
        {
            if (bank != nullptr)
            {
                m_system->ReleaseSound(bank);
                bank = nullptr;
            }
        }
    }
    // Pending requests get no call.
    m_pending.clear();
}

SoundSystem* Ready()
{
    return g_soundSystem != nullptr && g_soundSystem->m_ready ? g_soundSystem : nullptr;
}

float Clamp01(float volume)
{
    return volume > 1.0f ? 1.0f : (volume < 0.0f ? 0.0f : volume);
}

bool IsGroup(int32_t group)
{
    return group >= 0 && group < kNumSoundGroups;
}

// The slot is filled at once, while the bank may still be opening. GetBankWave therefore checks
// the open state itself instead of relying on a non-null slot.
void OpenBank(SoundSystem& sound, int32_t slot, const String& fileName, uint32_t mode)
{
    AudioSound* bank = sound.m_system->CreateSound(fileName.Text(), mode);
    sound.m_banks[slot] = bank;
    sound.m_loading.push_back(bank);
}

int32_t ReleaseBank(int32_t slot)
{
    SoundSystem* sound = Ready();
    if (sound == nullptr || sound->m_banks[slot] == nullptr)
    {
        return 0;
    }
    AudioSound* bank = sound->m_banks[slot];
    // A bank still opening leaves the wait, and requests waiting on it fail.
    std::erase(sound->m_loading, bank);
    for (size_t i = 0; i < sound->m_pending.size();)
    {
        if (sound->m_pending[i].bank == slot)
        {
            // Copied and erased before the call, because the container may ask for another wave
            // from inside it and so change m_pending. The next entry has moved to index i, so i
            // stays.
            PendingWave failed = sound->m_pending[i];
            sound->m_pending.erase(sound->m_pending.begin() + static_cast<std::ptrdiff_t>(i));
            failed.container->OnWaveRequestFailed(failed.request);
        }
        else
        {
            ++i;
        }
    }
    // Released only after both lists have let go: PollSoundBanks and UpdateSound would otherwise
    // ask a released sound for its state.
    sound->m_system->ReleaseSound(bank);
    sound->m_banks[slot] = nullptr;
    return kAudioOk;
}
} // namespace

void CreateSoundSystem(SoundOutput output)
{
    SoundSystem* created =
        new SoundSystem(g_outputProvider != nullptr ? *g_outputProvider : GetDeviceOutputProvider());
    // The containers kept for their channels go while the system they play on still exists.
    ResetSoundManager();
    // On the first creation this is null and the delete does nothing.
    delete g_soundSystem;
    g_soundSystem = created;
    ++g_generation;
    created->Initialise(output);
}

void DestroySoundSystem()
{
    // Playback stops first, then the containers go, and the system they play on goes last.
    if (Ready() != nullptr)
    {
        g_soundSystem->m_groups[kSoundGroupMaster]->Stop();
    }
    ResetSoundManager();
    SoundSystem* sound = g_soundSystem;
    // Cleared before the delete, so a call made during the teardown finds no system rather than a
    // half-destroyed one.
    g_soundSystem = nullptr;
    ++g_generation;
    delete sound;
}

bool IsSoundSystemReady()
{
    return Ready() != nullptr;
}

bool IsSoundHeard()
{
    const SoundSystem* system = Ready();
    return system != nullptr && !system->m_system->IsSilent();
}

uint64_t GetSoundSystemGeneration()
{
    return g_generation;
}

AudioSystem* GetAudioSystem()
{
    return g_soundSystem != nullptr ? g_soundSystem->m_system.get() : nullptr;
}

void SetSoundOutputProvider(AudioOutputProvider* provider)
{
    g_outputProvider = provider;
}

void InitialiseSoundVolumes(float master, float sound, float music, float ambience)
{
    if (SoundSystem* s = Ready())
    {
        s->m_groups[kSoundGroupMaster]->SetVolume(Clamp01(master));
        s->m_groups[kSoundGroupSound]->SetVolume(Clamp01(sound));
        s->m_groups[kSoundGroupMusic]->SetVolume(Clamp01(music));
        s->m_groups[kSoundGroupAmbience]->SetVolume(Clamp01(ambience));
    }
}

// The record's value is a ceiling: with a cap of 0.7, a setting of 0.9 gives 0.7 and a setting of
// 0.4 stays 0.4. The master group is not touched.
void ApplyUserSoundVolumes(float sound, float music, float ambience)
{
    SetSoundGroupVolume(kSoundGroupSound, std::min(sound, AudioProperties::GetSoundVolume()));
    SetSoundGroupVolume(kSoundGroupMusic, std::min(music, AudioProperties::GetMusicVolume()));
    SetSoundGroupVolume(kSoundGroupAmbience, std::min(ambience, AudioProperties::GetAmbienceVolume()));
}

void LoadWaveBank1D(const String& fileName)
{
    if (SoundSystem* s = Ready())
    {
        OpenBank(*s, kSoundBankWave1D, fileName, kWave1DMode);
    }
}

void LoadWaveBank3D(const String& fileName)
{
    if (SoundSystem* s = Ready())
    {
        OpenBank(*s, kSoundBankWave3D, fileName, kWave3DMode);
    }
}

// Two handles on one file let two tracks be requested independently, since a new request cancels
// only those waiting on its own bank.
void LoadMusicBank(const String& fileName)
{
    if (SoundSystem* s = Ready())
    {
        OpenBank(*s, kSoundBankMusicA, fileName, kMusicMode);
        OpenBank(*s, kSoundBankMusicB, fileName, kMusicMode);
    }
}

int32_t ReleaseWaveBank1D()
{
    return ReleaseBank(kSoundBankWave1D);
}

int32_t ReleaseWaveBank3D()
{
    return ReleaseBank(kSoundBankWave3D);
}

void ReleaseMusicBanks()
{
    ReleaseBank(kSoundBankMusicA);
    ReleaseBank(kSoundBankMusicB);
}

// Opening alone does not empty the list: a caller that waits on this must keep calling
// PollSoundBanks.
bool AreSoundBanksLoading()
{
    return g_soundSystem != nullptr && !g_soundSystem->m_loading.empty();
}

void PollSoundBanks()
{
    SoundSystem* s = Ready();
    if (s == nullptr)
    {
        return;
    }
    // Walks from the back, so erasing entry i leaves the entries still to visit where they are.
    // With three banks it visits 2, 1, 0.
    for (size_t i = s->m_loading.size(); i-- > 0;)
    {
        AudioSound* bank = s->m_loading[i];
        const AudioOpenState state = bank->GetOpenState();
        // A failed bank leaves the loading list but keeps its slot. GetBankWave then sees its
        // error state and fails requests for it.
        if (state == kAudioOpenStateError)
        {
            std::fprintf(stderr, "Sound bank \"%s\" not opened: %s\n", bank->GetFileName().c_str(),
                         bank->GetError().c_str());
        }
        if (state == kAudioOpenStateReady || state == kAudioOpenStateError)
        {
            s->m_loading.erase(s->m_loading.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void UpdateSound(float frameSeconds)
{
    (void)frameSeconds;
    SoundSystem* s = Ready();
    if (s == nullptr)
    {
        return;
    }
    // Comes before the walk, so the states read below are this update's.
    s->m_system->Update();
    // Delivery: a wave whose stream has reached it plays; one the stream gave up (a newer seek, a
    // wave that would not decode) fails rather than waiting for ever. Calls go out after the walk,
    // since a container may ask for another wave from inside them.
    std::vector<PendingWave> delivered;
    std::vector<PendingWave> failed;
    // Finished entries move to the local lists before any container is called. A request made from
    // inside a call lands in m_pending and is first looked at in the next update.
    for (size_t i = 0; i < s->m_pending.size();)
    {
        const AudioOpenState state = s->m_pending[i].subSound->GetOpenState();
        if (state == kAudioOpenStateReady || state == kAudioOpenStateError)
        {
            (state == kAudioOpenStateReady ? delivered : failed).push_back(s->m_pending[i]);
            s->m_pending.erase(s->m_pending.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
    for (PendingWave& wave : delivered)
    {
        wave.container->PlayWave(wave.subSound, wave.request);
    }
    for (PendingWave& wave : failed)
    {
        wave.container->OnWaveRequestFailed(wave.request);
    }
    ChannelFader::Update();
}

// A false result does not mean failure: the request may be parked, with its call still to come.
// When the system is not ready or the container is null, it returns false without any call.
bool GetBankWave(int32_t bank, int32_t subSound, SoundContainer* container,
                 const SharedPtr<PlayRequest>& request)
{
    SoundSystem* s = Ready();
    if (s == nullptr || container == nullptr)
    {
        return false;
    }
    // A bad bank index becomes a null handle, so it fails through the container like an unloaded
    // bank.
    AudioSound* handle = bank >= 0 && bank < kNumSoundBanks ? s->m_banks[bank] : nullptr;
    const bool stream = bank == kSoundBankMusicA || bank == kSoundBankMusicB;
    if (stream)
    {
        // A stream delivers one sub-sound at a time: the newest request wins.
        std::vector<PendingWave> cancelled;
        // Cancels before the new request is checked, so even one that then fails clears the queue
        // of its stream. If sub-sound 5 waits on stream A and 8 is asked for there, 5 fails; a
        // request on stream B would leave it waiting.
        for (size_t i = 0; i < s->m_pending.size();)
        {
            if (s->m_pending[i].bank == bank)
            {
                cancelled.push_back(s->m_pending[i]);
                s->m_pending.erase(s->m_pending.begin() + static_cast<std::ptrdiff_t>(i));
            }
            else
            {
                ++i;
            }
        }
        for (PendingWave& wave : cancelled)
        {
            wave.container->OnWaveRequestFailed(wave.request);
        }
    }
    const int32_t count = handle != nullptr ? handle->GetNumSubSounds() : 0;
    const AudioOpenState state = handle != nullptr ? handle->GetOpenState() : kAudioOpenStateError;
    // A stream still seeking for the request just cancelled takes the new one: the newest wins.
    const bool open = state == kAudioOpenStateReady || (stream && state == kAudioOpenStateSeeking);
    // Valid indices run from 0 to count - 1. A bank without a handle has count 0.
    if (handle == nullptr || subSound < 0 || subSound >= count || !open)
    {
        container->OnWaveRequestFailed(request);
        return false;
    }
    AudioSound* wave = handle->GetSubSound(subSound);
    // The wave's own state: a stream that holds this sub-sound already but could not decode it
    // has nothing to hand over.
    const AudioOpenState waveState = wave->GetOpenState();
    if (waveState == kAudioOpenStateReady)
    {
        container->PlayWave(wave, request);
        return true;
    }
    if (waveState == kAudioOpenStateError)
    {
        container->OnWaveRequestFailed(request);
        return false;
    }
    // Not ready and not failed: UpdateSound finishes it once the sub-sound's state settles.
    s->m_pending.push_back({wave, container, request, bank});
    return false;
}

uint32_t GetNumPendingWaves()
{
    return g_soundSystem != nullptr ? static_cast<uint32_t>(g_soundSystem->m_pending.size()) : 0;
}

void SetSoundListener(const Vector3& cameraPosition, const Vector3& forward, const Vector3& up)
{
    SoundSystem* s = Ready();
    if (s == nullptr)
    {
        return;
    }
    Vector3 position = cameraPosition;
    // Camera height 30 with an offset of 10 gives 20. A floor of 25 then raises it to 25, while a
    // floor of 15 leaves it at 20.
    position.y = cameraPosition.y - AudioProperties::GetAudioOffsetY();
    if (s->m_listenerFloor && s->m_listenerFloorHeight > position.y)
    {
        position.y = s->m_listenerFloorHeight;
    }
    s->m_system->Set3DListenerAttributes(position, Vector3(), forward, up);
}

// Takes effect at the next SetSoundListener call and lasts until the sound system is replaced or
// destroyed; nothing here switches the floor off.
void SetSoundListenerOverride(float height)
{
    if (g_soundSystem != nullptr)
    {
        g_soundSystem->m_listenerFloor = true;
        g_soundSystem->m_listenerFloorHeight = height;
    }
}

bool HasSoundListenerOverride()
{
    return g_soundSystem != nullptr && g_soundSystem->m_listenerFloor;
}

// Also 0 while no floor is set; HasSoundListenerOverride tells that from a floor at height 0.
float GetSoundListenerOverride()
{
    return g_soundSystem != nullptr ? g_soundSystem->m_listenerFloorHeight : 0.0f;
}

// The one gate for the group functions below: a null from here turns their setters into no-ops and
// gives their getters defaults.
AudioChannelGroup* GetSoundGroup(int32_t group)
{
    SoundSystem* s = Ready();
    return s != nullptr && IsGroup(group) ? s->m_groups[static_cast<size_t>(group)] : nullptr;
}

float GetSoundGroupVolume(int32_t group)
{
    AudioChannelGroup* g = GetSoundGroup(group);
    // Full volume stands in for a missing group.
    return g != nullptr ? g->GetVolume() : 1.0f;
}

void SetSoundGroupVolume(int32_t group, float volume)
{
    if (AudioChannelGroup* g = GetSoundGroup(group))
    {
        g->SetVolume(Clamp01(volume));
    }
}

void SetSoundGroupMute(int32_t group, bool mute)
{
    if (AudioChannelGroup* g = GetSoundGroup(group))
    {
        g->SetMute(mute);
    }
}

bool IsSoundGroupMuted(int32_t group)
{
    AudioChannelGroup* g = GetSoundGroup(group);
    return g != nullptr && g->GetMute();
}

int32_t SetSoundGroupPaused(int32_t group, bool paused)
{
    if (AudioChannelGroup* g = GetSoundGroup(group))
    {
        g->SetPaused(paused);
    }
    return 0;
}

bool IsSoundGroupPaused(int32_t group)
{
    AudioChannelGroup* g = GetSoundGroup(group);
    return g != nullptr && g->GetPaused();
}

void StopSoundGroup(int32_t group)
{
    if (AudioChannelGroup* g = GetSoundGroup(group))
    {
        g->Stop();
    }
}

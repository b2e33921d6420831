/*
 * Keeps one global audio record and answers queries about it through static accessors, which give
 * empty values while there is no record. Request looks the record up in a scope and passes the
 * result, found or null, to Set, which also empties the three name tables. Apply fills those
 * tables from the record's lists, and the Find and Has functions read nothing but the tables, so
 * they find nothing until Apply has run. RegisterAudioTypes stands apart from that path: it
 * supplies the factories and the stored property names of the record and its parts. No lock guards
 * the shared state, so these calls must not overlap on several threads.
 */
#include "Audio/AudioProperties.h"

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/PropertyRegistrar.h"
#include "Core/ResourceScope.h"

#include <cstdio>
#include <unordered_map>

namespace
{
// Borrowed, not owned: Set overwrites it without deleting the record it held.
AudioProperties* g_audioProperties = nullptr;
// Stays true once Request has run, even if no record was found, and Set does not reset it.
bool g_requested = false;
// True from an Apply that had a record until the next Set.
bool g_applied = false;
bool g_registered = false;
// The values point at the objects in the record's lists, so the tables may not outlive a change of
// record; Set clears them for that reason.
std::unordered_map<uint64_t, SoundDescription1D*> g_sounds1D;
std::unordered_map<uint64_t, SoundDescription3D*> g_sounds3D;
std::unordered_map<uint64_t, MusicTrack*> g_music;

// Uses find and not operator[], which would add a null entry for each unknown name.
template <class T> T* FindIn(const std::unordered_map<uint64_t, T*>& table, const HashedName& name)
{
    auto found = table.find(name.Value());
    return found != table.end() ? found->second : nullptr;
}

// Adds to what the table already holds. For a list A, null, B in which A and B have the same name
// hash, A goes in first, the null is passed over and B takes A's place, leaving one entry.
template <class T> void Insert(std::unordered_map<uint64_t, T*>& table, const Vector<T*>& list)
{
    for (uint32_t i = 0; i < list.Size(); ++i)
    {
        if (list[i] != nullptr)
        {
            table[list[i]->GetNameHash()] = list[i];
        }
    }
}

template <class T> void RegisterDescription()
{
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<T>()));
}
} // namespace

AudioProperties::AudioProperties(uint64_t id) : Serialisable(id) {}

TypeDescriptor& AudioProperties::Descriptor()
{
    // Built on the first call, so the base class descriptor is ready by then whatever the order of
    // static initialisation.
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "audio");
    return descriptor;
}

void AudioProperties::Request(const ResourceScope* scope)
{
    // Set before the lookup, so a failed one counts as requested too.
    g_requested = true;
    ResourceHandle handle =
        FindSerialisableObject(scope, HashedName("audio").Value(), HashedName("AudioProperties").Value());
    AudioProperties* record = ReflectedCast<AudioProperties>(GetSerialisableObject(handle));
    // A null is passed on as well: it drops the former record and its tables, so no sound of that
    // record can still be found.
    Set(record);
    if (record == nullptr)
    {
        std::fprintf(stderr, "No \"audio\" record in the package: the game runs without sound\n");
    }
}

bool AudioProperties::WasRequested()
{
    return g_requested;
}

AudioProperties* AudioProperties::Get()
{
    return g_audioProperties;
}

// Swapping the record and emptying the tables belong together, since the old entries point into
// the old record's lists. Even setting the same record again empties them, and Apply has to follow
// before a name can be found.
void AudioProperties::Set(AudioProperties* record)
{
    g_audioProperties = record;
    g_sounds1D.clear();
    g_sounds3D.clear();
    g_music.clear();
    g_applied = false;
}

// Stops at the first unfinished element. Null elements count as finished, and so does a missing
// record, so a caller that waits for false does not wait for ever when the game has no audio.
bool AudioProperties::IsPending()
{
    const AudioProperties* r = g_audioProperties;
    if (r == nullptr)
    {
        return false;
    }
    for (uint32_t i = 0; i < r->m_sounds1D.Size(); ++i)
    {
        if (r->m_sounds1D[i] != nullptr && r->m_sounds1D[i]->IsAnyPending())
        {
            return true;
        }
    }
    for (uint32_t i = 0; i < r->m_sounds3D.Size(); ++i)
    {
        if (r->m_sounds3D[i] != nullptr && r->m_sounds3D[i]->IsAnyPending())
        {
            return true;
        }
    }
    for (uint32_t i = 0; i < r->m_music.Size(); ++i)
    {
        if (r->m_music[i] != nullptr && r->m_music[i]->IsPending())
        {
            return true;
        }
    }
    return false;
}

// Without a record it leaves IsApplied false, so that flag alone cannot tell "not yet" from "no
// record"; Get can.
void AudioProperties::Apply()
{
    if (g_audioProperties == nullptr)
    {
        return;
    }
    Insert(g_sounds1D, g_audioProperties->m_sounds1D);
    Insert(g_sounds3D, g_audioProperties->m_sounds3D);
    Insert(g_music, g_audioProperties->m_music);
    g_applied = true;
}

bool AudioProperties::IsApplied()
{
    return g_applied;
}

// Expands to a whole return statement but for its semicolon. Both branches of the conditional need
// a common type, hence 0u for the counts and String() for the names.
#define AUDIO_RECORD_VALUE(member, empty)                                                                    \
    return g_audioProperties != nullptr ? g_audioProperties->member : empty

float AudioProperties::GetMasterVolume()
{
    AUDIO_RECORD_VALUE(m_masterVolume, 0.0f);
}
float AudioProperties::GetSoundVolume()
{
    AUDIO_RECORD_VALUE(m_soundVolume, 0.0f);
}
float AudioProperties::GetMusicVolume()
{
    AUDIO_RECORD_VALUE(m_musicVolume, 0.0f);
}
float AudioProperties::GetAmbienceVolume()
{
    AUDIO_RECORD_VALUE(m_ambienceVolume, 0.0f);
}
float AudioProperties::GetAudioOffsetY()
{
    AUDIO_RECORD_VALUE(m_audioOffsetY, 0.0f);
}
String AudioProperties::GetWaveBank1DName()
{
    AUDIO_RECORD_VALUE(m_wave1DBankFileName, String());
}
String AudioProperties::GetWaveBank3DName()
{
    AUDIO_RECORD_VALUE(m_wave3DBankFileName, String());
}
String AudioProperties::GetMusicBankName()
{
    AUDIO_RECORD_VALUE(m_musicBankFileName, String());
}
// Without a record Begin and End are both null, so a loop between them runs zero times. The
// elements themselves may be null, as the checks in IsPending and Insert allow for.
SoundDescription1D* const* AudioProperties::GetSound1DBegin()
{
    AUDIO_RECORD_VALUE(m_sounds1D.Begin(), nullptr);
}
SoundDescription1D* const* AudioProperties::GetSound1DEnd()
{
    AUDIO_RECORD_VALUE(m_sounds1D.End(), nullptr);
}
uint32_t AudioProperties::GetSound1DCount()
{
    AUDIO_RECORD_VALUE(m_sounds1D.Size(), 0u);
}
SoundDescription3D* const* AudioProperties::GetSound3DBegin()
{
    AUDIO_RECORD_VALUE(m_sounds3D.Begin(), nullptr);
}
SoundDescription3D* const* AudioProperties::GetSound3DEnd()
{
    AUDIO_RECORD_VALUE(m_sounds3D.End(), nullptr);
}
uint32_t AudioProperties::GetSound3DCount()
{
    AUDIO_RECORD_VALUE(m_sounds3D.Size(), 0u);
}
MusicTrack* const* AudioProperties::GetMusicBegin()
{
    AUDIO_RECORD_VALUE(m_music.Begin(), nullptr);
}
MusicTrack* const* AudioProperties::GetMusicEnd()
{
    AUDIO_RECORD_VALUE(m_music.End(), nullptr);
}
uint32_t AudioProperties::GetMusicCount()
{
    AUDIO_RECORD_VALUE(m_music.Size(), 0u);
}

#undef AUDIO_RECORD_VALUE

// Each block registers a type's factory first and then ties stored names to getter and setter
// pairs. The strings are the keys of the stored data, so a C++ member can be renamed freely but
// its string cannot.
void RegisterAudioTypes()
{
    RegisterDescription<SoundWave>();
    PropertyRegistrar<SoundWave>()
        .Value("name", &SoundWave::GetName, &SoundWave::SetName)
        .Value("volume", &SoundWave::GetVolume, &SoundWave::SetVolume)
        .Value("bank_index", &SoundWave::GetBankIndex, &SoundWave::SetBankIndex);

    using D1 = SoundDescription1D;
    RegisterDescription<D1>();
    // The cast turns a member pointer of the base class into one of D1, so that the list has the
    // same class as the registrar.
    PropertyRegistrar<D1>()
        .Value("name", &D1::GetName, &D1::SetName)
        .Value("volume", &D1::GetVolume, &D1::SetVolume)
        .Value("streaming", &D1::GetStreaming, &D1::SetStreaming)
        .Value("max_num_channels_globally", &D1::GetChannelLimit, &D1::SetChannelLimit)
        .ObjectList("waves", static_cast<Vector<SoundWave*> D1::*>(&SoundDescription::m_waves));

    using D3 = SoundDescription3D;
    RegisterDescription<D3>();
    PropertyRegistrar<D3>()
        .Value("name", &D3::GetName, &D3::SetName)
        .Value("volume", &D3::GetVolume, &D3::SetVolume)
        .Value("range", &D3::GetRange, &D3::SetRange)
        .Value("threshold", &D3::GetThreshold, &D3::SetThreshold)
        .Value("streaming", &D3::GetStreaming, &D3::SetStreaming)
        .Value("max_num_channels_globally", &D3::GetChannelLimit, &D3::SetChannelLimit)
        .ObjectList("waves", static_cast<Vector<SoundWave*> D3::*>(&SoundDescription::m_waves));

    RegisterDescription<MusicTrack>();
    PropertyRegistrar<MusicTrack>()
        .Value("name", &MusicTrack::GetName, &MusicTrack::SetName)
        .Value("volume", &MusicTrack::GetVolume, &MusicTrack::SetVolume)
        .Value("bank_index", &MusicTrack::GetBankIndex, &MusicTrack::SetBankIndex);

    using A = AudioProperties;
    RegisterDescription<A>();
    // These accessors work on the object they are called on, unlike the static GetMasterVolume and
    // its like, which read the global record.
    PropertyRegistrar<A>()
        .Value("audio_offset_y", &A::GetOffsetYKey, &A::SetOffsetYKey)
        .Value("master_volume", &A::GetMasterKey, &A::SetMasterKey)
        .Value("sound_volume", &A::GetSoundKey, &A::SetSoundKey)
        .Value("music_volume", &A::GetMusicKey, &A::SetMusicKey)
        .Value("ambience_volume", &A::GetAmbienceKey, &A::SetAmbienceKey)
        .Value("wave_1d_bank_file_name", &A::GetWave1DKey, &A::SetWave1DKey)
        .Value("wave_3d_bank_file_name", &A::GetWave3DKey, &A::SetWave3DKey)
        .Value("music_bank_file_name", &A::GetMusicBankKey, &A::SetMusicBankKey)
        .ObjectList("sound_1d_container", &A::m_sounds1D)
        .ObjectList("sound_3d_container", &A::m_sounds3D)
        .ObjectList("music_container", &A::m_music);
    // Set last, so true means that all five types are in.
    g_registered = true;
}

bool AreAudioTypesRegistered()
{
    return g_registered;
}

SoundDescription1D* FindSound1D(const HashedName& name)
{
    return FindIn(g_sounds1D, name);
}

SoundDescription3D* FindSound3D(const HashedName& name)
{
    return FindIn(g_sounds3D, name);
}

MusicTrack* FindMusicTrack(const HashedName& name)
{
    return FindIn(g_music, name);
}

// Asks the table and not the record's list, so a listed sound still counts as absent before Apply.
bool HasSound1D(const HashedName& name)
{
    return FindSound1D(name) != nullptr;
}

bool HasSound3D(const HashedName& name)
{
    return FindSound3D(name) != nullptr;
}

bool HasMusicTrack(const HashedName& name)
{
    return FindMusicTrack(name) != nullptr;
}

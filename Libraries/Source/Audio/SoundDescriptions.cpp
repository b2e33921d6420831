/*
 * Completes wave, sound and music descriptions once they are loaded: each SetUp hashes the name,
 * derives what the name's prefix implies and clears the pending flag. Sounds also enter their
 * channel limit in one map shared by the whole program, keyed by name hash. A limit can therefore
 * be found only after the SetUp of its sound has run.
 */
#include "Audio/SoundDescriptions.h"

#include "Core/HashedName.h"

#include <cstring>
#include <unordered_map>

namespace
{
// Built on first use, so it is ready even if a description is set up during static initialisation.
std::unordered_map<uint64_t, int32_t>& ChannelLimits()
{
    static std::unordered_map<uint64_t, int32_t> limits;
    return limits;
}

bool StartsWith(const String& text, const char* prefix)
{
    return std::strncmp(text.Text(), prefix, std::strlen(prefix)) == 0;
}

// The three letters at first..first+2 are "day"; a shorter name has no time word there.
bool TimeWordIsDay(const String& name, size_t first)
{
    return name.Length() >= first + 3 && std::strncmp(name.Text() + first, "day", 3) == 0;
}
} // namespace

// 0 means that no limit is recorded; SetUpShared never stores a 0, so the two cases cannot be
// confused.
int32_t GetSoundChannelLimit(uint64_t nameHash)
{
    auto found = ChannelLimits().find(nameHash);
    return found != ChannelLimits().end() ? found->second : 0;
}

// Descriptions keep their own limit values, but these return to the map only when SetUp runs
// again.
void ClearSoundChannelLimits()
{
    ChannelLimits().clear();
}

SoundWave::SoundWave(uint64_t id) : BankedSound(id) {}

TypeDescriptor& SoundWave::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "wave");
    return descriptor;
}

void SoundWave::OnLoaded(SerialisableTable* table)
{
    (void)table;
    SetUp();
}

void SoundWave::SetUp()
{
    m_nameHash = HashText(m_name.Text());
    m_pending = false;
}

// SetUp clears only the description's own flag, so each wave is asked as well. A null wave is
// skipped and does not keep the sound pending.
bool SoundDescription::IsAnyPending() const
{
    if (m_pending)
    {
        return true;
    }
    for (uint32_t i = 0; i < m_waves.Size(); ++i)
    {
        if (m_waves[i] != nullptr && m_waves[i]->IsPending())
        {
            return true;
        }
    }
    return false;
}

void SoundDescription::SetUpShared()
{
    m_nameHash = HashText(m_name.Text());
    if (m_channelLimit != 0)
    {
        // emplace keeps an existing entry: if two descriptions share a name with limits 3 and 5,
        // the one set up first decides. A changed limit likewise needs the map cleared before
        // SetUp runs again.
        ChannelLimits().emplace(m_nameHash, m_channelLimit);
    }
}

SoundDescription1D::SoundDescription1D(uint64_t id) : SoundDescription(id) {}

TypeDescriptor& SoundDescription1D::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "sound_1d");
    return descriptor;
}

void SoundDescription1D::OnLoaded(SerialisableTable* table)
{
    (void)table;
    SetUp();
}

void SoundDescription1D::SetUp()
{
    SetUpShared();
    // The prefix alone is not enough: "menu_back" gets the menu category, but a bare "menu" or
    // "interface" does not. A name matching neither keeps the category it had.
    if (m_name.Length() > 4 && StartsWith(m_name, "menu"))
    {
        m_category = kSoundCategoryMenu;
    }
    else if (StartsWith(m_name, "inte") && m_name.Length() > 9 && StartsWith(m_name, "interface"))
    {
        m_category = kSoundCategoryInterface;
    }
    m_pending = false;
}

SoundDescription3D::SoundDescription3D(uint64_t id) : SoundDescription(id) {}

TypeDescriptor& SoundDescription3D::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "sound_3d");
    return descriptor;
}

void SoundDescription3D::OnLoaded(SerialisableTable* table)
{
    (void)table;
    SetUp();
}

void SoundDescription3D::SetUp()
{
    SetUpShared();
    m_pending = false;
}

MusicTrack::MusicTrack(uint64_t id) : BankedSound(id) {}

TypeDescriptor& MusicTrack::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "music");
    return descriptor;
}

void MusicTrack::OnLoaded(SerialisableTable* table)
{
    (void)table;
    SetUp();
}

void MusicTrack::SetUp()
{
    m_nameHash = HashText(m_name.Text());
    // Names of up to three letters keep their kind. A bare "menu" does count as front-end music
    // here, unlike in the sound categories.
    if (m_name.Length() > 3)
    {
        if (!StartsWith(m_name, "ambi"))
        {
            m_kind = StartsWith(m_name, "menu") ? kMusicTrackFrontEndMusic : kMusicTrackMusic;
        }
        else
        {
            // The time word follows the terrain word, one letter longer for "grass".
            struct Terrain
            {
                const char* prefix;
                int32_t terrain;
                // Zero-based index of the time word: "ambience_" takes 0 to 8, "rock" 9 to 12 and
                // the separator 13, which leaves 14.
                size_t timeWord;
            };
            static const Terrain kTerrains[] = {
                {"ambience_gras", 0, 15}, {"ambience_rock", 2, 14}, {"ambience_snow", 1, 14}};
            // An "ambi" name that matches no row leaves both terrain and kind unchanged.
            for (const Terrain& t : kTerrains)
            {
                if (StartsWith(m_name, t.prefix))
                {
                    m_terrain = t.terrain;
                    // Anything but "day" counts as night, even a missing time word:
                    // "ambience_rock_day" has exactly the 17 letters needed and is day, while
                    // "ambience_rock" is night.
                    m_kind =
                        TimeWordIsDay(m_name, t.timeWord) ? kMusicTrackDayAmbience : kMusicTrackNightAmbience;
                    break;
                }
            }
        }
    }
    m_pending = false;
}

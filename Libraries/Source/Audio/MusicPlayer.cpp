/*
 * Chooses and switches the music of a match and of the menus. BuildPlaylists fills the lists,
 * Start plays the first track, and from then on Update drives a cycle: when a track ends an
 * ambience follows, and when the ambience period is over the next track does. Each switch builds a
 * container in the slot not in use, starts it, and makes that slot current, while the old one may
 * still be fading. MenuMusic is a separate, smaller state machine for one looping track.
 */
#include "Audio/MusicPlayer.h"

#include "Audio/AudioProperties.h"
#include "Core/HashedName.h"
#include "Core/Random.h"
#include "Core/Timer.h"

#include <utility>

namespace
{
constexpr float kCrossFade = 6.0f;
constexpr float kAmbiencePeriod = 120.0f;
// A change of daylight this close to the period's end waits for the next ambience.
constexpr float kLateChange = kCrossFade + 0.1f;
constexpr float kMenuFadeOut = 0.3f;
// This track never opens a match while another exists.
const char* const kNeverFirst = "music_smokeyblues.wav";

// Swaps two random places, as many times as the list has entries. An empty list skips the loop, so
// RandomInt never gets the range 0 to -1.
void Shuffle(std::vector<const MusicTrack*>& list)
{
    const int32_t n = static_cast<int32_t>(list.size());
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t a = RandomInt(0, n - 1);
        const int32_t b = RandomInt(0, n - 1);
        if (a != b)
        {
            std::swap(list[static_cast<size_t>(a)], list[static_cast<size_t>(b)]);
        }
    }
}

// The list was shuffled before, so the survivor is a random choice.
void KeepLast(std::vector<const MusicTrack*>& list)
{
    while (list.size() > 1)
    {
        list.erase(list.begin());
    }
}
} // namespace

MusicPlayer::MusicPlayer() : m_ambienceTimer(CreateTimer(true)) {}

MusicPlayer::~MusicPlayer() = default;

void MusicPlayer::BuildPlaylists(int32_t terrain)
{
    for (MusicTrack* const* it = AudioProperties::GetMusicBegin(); it != AudioProperties::GetMusicEnd(); ++it)
    {
        const MusicTrack* track = *it;
        if (track == nullptr)
        {
            continue;
        }
        // Music tracks suit any terrain; ambiences are taken only for the level's own.
        switch (track->GetKind())
        {
        case kMusicTrackMusic:
            m_music.push_back(track);
            break;
        case kMusicTrackDayAmbience:
            if (track->GetTerrain() == terrain)
            {
                m_dayAmbience.push_back(track);
            }
            break;
        case kMusicTrackNightAmbience:
            if (track->GetTerrain() == terrain)
            {
                m_nightAmbience.push_back(track);
            }
            break;
        default:
            break;
        }
    }
    Shuffle(m_music);
    Shuffle(m_dayAmbience);
    Shuffle(m_nightAmbience);
    const int32_t n = static_cast<int32_t>(m_music.size());
    // Swaps with a random later place, which needs at least two tracks; a lone track opens the
    // match whatever its name.
    if (n >= 2 && m_music[0]->GetNameHash() == HashedName(kNeverFirst).Value())
    {
        std::swap(m_music[0], m_music[static_cast<size_t>(RandomInt(1, n - 1))]);
    }
    KeepLast(m_dayAmbience);
    KeepLast(m_nightAmbience);
    if (!m_music.empty())
    {
        // Gives GetCurrentTrack an answer before Start. The index is not advanced, so Start builds
        // this same track again in the other slot and plays it.
        Build(m_music[m_musicIndex], m_current);
    }
    m_built = true;
}

void MusicPlayer::Start()
{
    m_playing = true;
    PlayNextMusic();
}

void MusicPlayer::Update()
{
    switch (m_state)
    {
    case kMusic:
        if (!m_slots[m_current] || !m_slots[m_current]->IsPlaying())
        {
            PlayNextAmbience();
        }
        break;
    case kAmbience:
        m_ambienceTimer->Tick();
        if (m_ambienceTimer->GetTime() > kAmbiencePeriod)
        {
            PlayNextMusic();
        }
        if (m_ambienceChangePending)
        {
            // With a 120 s period and a 6.1 s margin, a change at 110 s cross-fades at once, while
            // one at 115 s is dropped here and the next ambience reads m_day instead. If music was
            // started just above, the time is past 120 s, so this test fails as well.
            if (kAmbiencePeriod - m_ambienceTimer->GetTime() > kLateChange)
            {
                PlayNextAmbience();
            }
            m_ambienceChangePending = false;
        }
        break;
    case kStopRequested:
        if (!m_slots[m_current] || !m_slots[m_current]->IsPlaying())
        {
            m_state = kIdle;
            if (m_playing)
            {
                m_playing = true;
                PlayNextMusic();
            }
        }
        break;
    default:
        break;
    }
}

// Only raises a flag: Update acts on it during an ambience, and during music the next ambience
// picks the right list by itself.
void MusicPlayer::SetDay()
{
    m_day = true;
    m_ambienceChangePending = true;
}

void MusicPlayer::SetNight()
{
    m_day = false;
    m_ambienceChangePending = true;
}

void MusicPlayer::Stop()
{
    m_playing = false;
    m_state = kStopRequested;
}

const MusicTrack* MusicPlayer::GetCurrentTrack() const
{
    // The cast holds because Build alone fills the slots, always with a MusicContainer.
    const auto* container = static_cast<const MusicContainer*>(m_slots[m_current].Get());
    return container != nullptr ? container->GetTrack() : nullptr;
}

float MusicPlayer::GetAmbienceTime() const
{
    return m_ambienceTimer->GetTime();
}

// The container takes its music stream when it is constructed, so tracks are built right before
// they are played. A replaced container that still sounds is kept alive by the sound manager's
// list.
void MusicPlayer::Build(const MusicTrack* track, uint32_t slot)
{
    m_slots[slot] = SharedPtr<SoundContainer>(new MusicContainer(track));
    m_channels[slot] = 0;
}

void MusicPlayer::PlayNextMusic()
{
    if (m_music.empty())
    {
        return;
    }
    Build(m_music[m_musicIndex], 1 - m_current);
    m_musicIndex = (m_musicIndex + 1) % static_cast<uint32_t>(m_music.size());
    SwitchTrack(true, false);
    m_state = kMusic;
}

void MusicPlayer::PlayNextAmbience()
{
    m_ambienceChangePending = false;
    // Without a night ambience for this terrain the day one plays at night too.
    const bool night = !m_day && !m_nightAmbience.empty();
    std::vector<const MusicTrack*>& list = night ? m_nightAmbience : m_dayAmbience;
    uint32_t& index = night ? m_nightIndex : m_dayIndex;
    if (list.empty())
    {
        return;
    }
    Build(list[index], 1 - m_current);
    index = (index + 1) % static_cast<uint32_t>(list.size());
    // m_state still holds the state being left, so it must be read before the assignment below.
    SwitchTrack(m_state == kAmbience, true);
    m_state = kAmbience;
}

void MusicPlayer::SwitchTrack(bool fromAmbience, bool toAmbience)
{
    const uint32_t next = 1 - m_current;
    if (toAmbience)
    {
        // Coming from music there is nothing to fade, since the track has ended by itself. From
        // one ambience to another the timer is left running, so a change of daylight does not
        // lengthen the period.
        if (fromAmbience)
        {
            FadeOutSound(m_slots[m_current], m_channels[m_current], kCrossFade);
        }
        m_channels[next] = PlaySound(m_slots[next], true, 1.0f, kCrossFade);
        if (!fromAmbience)
        {
            m_ambienceTimer->SetTime(0.0f);
            m_ambienceTimer->SetRunning(true);
        }
    }
    else
    {
        // For the first track of a match the current slot holds a container that was never played,
        // and this call does nothing. The new track comes in at full volume while the old sound
        // fades over 6 s.
        FadeOutSound(m_slots[m_current], m_channels[m_current], kCrossFade);
        m_channels[next] = PlaySound(m_slots[next], false, 1.0f, 0.0f);
        m_ambienceTimer->SetRunning(false);
    }
    m_current = next;
}

void MenuMusic::Load()
{
    for (MusicTrack* const* it = AudioProperties::GetMusicBegin(); it != AudioProperties::GetMusicEnd(); ++it)
    {
        if (*it != nullptr && (*it)->GetKind() == kMusicTrackFrontEndMusic)
        {
            m_sound = SharedPtr<SoundContainer>(new MusicContainer(*it));
            break;
        }
    }
    m_built = true;
}

void MenuMusic::Start()
{
    if (!m_sound)
    {
        return;
    }
    // Remembered during a fade-out, so that Update restarts the track once the fade is over.
    m_wanted = true;
    if (m_state == kStopped)
    {
        m_channel = PlaySound(m_sound, true, 1.0f, 0.0f);
        m_state = kPlaying;
    }
}

void MenuMusic::FadeOut()
{
    m_wanted = false;
    if (m_state == kPlaying && m_sound)
    {
        FadeOutSound(m_sound, m_channel, kMenuFadeOut);
        m_state = kFadingOut;
    }
}

void MenuMusic::Update()
{
    // m_sound cannot be null here, because kFadingOut is entered only with a sound.
    if (m_state == kFadingOut && !m_sound->IsPlaying())
    {
        // Must come before Start, which plays only from kStopped.
        m_state = kStopped;
        if (m_wanted)
        {
            Start();
        }
    }
}

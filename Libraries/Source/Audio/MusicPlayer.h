#pragma once
// What plays in the Music and Ambience groups. The match's MusicPlayer alternates one music track
// with a looping ambience of the level's terrain and time of day, cross-fading between them on the
// two music streams; MenuMusic plays the front end's looping track.

#include "Audio/SoundContainer.h"
#include "Core/SharedPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

class MusicTrack;
class Timer;

class MusicPlayer
{
public:
    enum State : int32_t
    {
        kIdle = 0,
        kMusic = 1,
        kAmbience = 2,
        kStopRequested = 3,
    };

    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // The record's tracks for the level's terrain (0 grass, 1 snow, 2 rock), shuffled; one day and
    // one night ambience are kept for the whole match.
    void BuildPlaylists(int32_t terrain);
    // The match proper begins: the first music track.
    void Start();
    // Every frame of the match.
    void Update();
    // The light cycle's phase changes; during an ambience they cross-fade at once unless the
    // ambience period is about to end.
    void SetDay();
    void SetNight();
    // Leaving the match; the channels themselves are stopped with every other sound.
    void Stop();

    bool IsPlaying() const { return m_playing; }
    bool IsBuilt() const { return m_built; }
    State GetState() const { return m_state; }
    bool IsDay() const { return m_day; }
    // The container of the track now playing, and its channel id.
    const SharedPtr<SoundContainer>& GetCurrentSound() const { return m_slots[m_current]; }
    uint32_t GetCurrentChannel() const { return m_channels[m_current]; }
    const MusicTrack* GetCurrentTrack() const;
    const std::vector<const MusicTrack*>& GetMusicList() const { return m_music; }
    const std::vector<const MusicTrack*>& GetDayList() const { return m_dayAmbience; }
    const std::vector<const MusicTrack*>& GetNightList() const { return m_nightAmbience; }
    float GetAmbienceTime() const;

private:
    void PlayNextMusic();
    void PlayNextAmbience();
    void Build(const MusicTrack* track, uint32_t slot);
    void SwitchTrack(bool fromAmbience, bool toAmbience);

    bool m_built = false;
    std::vector<const MusicTrack*> m_music;
    std::vector<const MusicTrack*> m_dayAmbience;
    std::vector<const MusicTrack*> m_nightAmbience;
    uint32_t m_musicIndex = 0;
    uint32_t m_dayIndex = 0;
    uint32_t m_nightIndex = 0;
    SharedPtr<SoundContainer> m_slots[2];
    uint32_t m_channels[2] = {0, 0};
    uint32_t m_current = 0;
    State m_state = kIdle;
    // A plain timer: music goes on while the match is paused.
    std::unique_ptr<Timer> m_ambienceTimer;
    bool m_day = true;
    bool m_ambienceChangePending = false;
    bool m_playing = false;
};

class MenuMusic
{
public:
    enum State : int32_t
    {
        kStopped = 0,
        kPlaying = 1,
        kFadingOut = 2,
    };

    // The first front-end track of the record, if there is one.
    void Load();
    // Plays the track looping without a fade-in; during a fade-out it starts again once the fade
    // has ended.
    void Start();
    // Fades the track out over 0.3 s.
    void FadeOut();
    // Every frame of the menus.
    void Update();

    bool IsBuilt() const { return m_built; }
    State GetState() const { return m_state; }
    const SharedPtr<SoundContainer>& GetSound() const { return m_sound; }
    uint32_t GetChannel() const { return m_channel; }

private:
    bool m_built = false;
    SharedPtr<SoundContainer> m_sound;
    uint32_t m_channel = 0;
    State m_state = kStopped;
    bool m_wanted = false;
};

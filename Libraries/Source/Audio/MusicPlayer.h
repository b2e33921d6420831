#pragma once
// The match's music: plays the tracks of the level's playlist in turn. So far it keeps its
// playing state only.

class MusicPlayer
{
public:
    void Start() { m_playing = true; }
    void Stop() { m_playing = false; }
    void Update() {}
    bool IsPlaying() const { return m_playing; }

private:
    bool m_playing = false;
};

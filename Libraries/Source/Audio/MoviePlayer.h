#pragma once
// Plays a full-screen video with its subtitles. No video is decoded yet: a movie lasts its length (0
// unless set), ends at the first update that reaches it, and nothing is drawn.

#include "Core/String.h"

#include <cstdint>

class RenderDevice;
class UiSystem;
class VideoPlayer;

class MoviePlayer
{
public:
    MoviePlayer(VideoPlayer* videoPlayer, UiSystem* uiSystem) : m_videoPlayer(videoPlayer), m_uiSystem(uiSystem) {}
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // The video and the subtitles of the language (1 English ... 4 Spanish).
    void Open(const String& name, int32_t language);
    void Play();
    void Update(float seconds);
    bool IsPlaying() const { return m_playing; }
    void Stop() { m_playing = false; }
    void Draw(RenderDevice* device) { (void)device; }

    void SetLength(float seconds) { m_length = seconds; }
    const String& GetName() const { return m_name; }
    int32_t GetLanguage() const { return m_language; }

private:
    VideoPlayer* m_videoPlayer;
    UiSystem* m_uiSystem;
    String m_name;
    int32_t m_language = 1;
    bool m_open = false;
    bool m_playing = false;
    float m_length = 0.0f;
    float m_elapsed = 0.0f;
};

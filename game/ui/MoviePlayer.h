#pragma once
// The game's video front: one video with its subtitle movie in the player's language, advanced and
// drawn together. The video runs on its own clock, the subtitles on the game's frame time.
//
// Files: the video is name + ".ogv" in the program's folder; the subtitles are the interface movie
// subName/subName with subName = name + "_subtitles" + the language's suffix. A missing video never
// plays, so the caller goes on at once; a missing subtitle movie is an empty one, so the video plays
// alone.

#include "Core/SharedPtr.h"
#include "Core/String.h"

#include <cstdint>

class GFxMovieView;
class RenderDevice;
class UiSystem;
class VideoPlayer;

class MoviePlayer
{
public:
    // Neither is owned. Without a video player no movie plays; without an interface system none has
    // subtitles.
    MoviePlayer(VideoPlayer* videoPlayer, UiSystem* uiSystem);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // "_NL" for 0, "_EN" 1, "_FR" 2, "_GE" 3, "_SP" 4, nothing for any other language.
    static const char* LanguageSuffix(int32_t language);

    // Closes an active movie first; the new one waits for Play.
    void Open(const String& name, int32_t language);
    void Play();
    // Advances the video; the subtitles only while playing, then playing follows the video.
    void Update(float seconds);
    // As of the last Play or Update: a movie whose video is missing plays until the first Update.
    bool IsPlaying() const { return m_playing; }
    // The video, then the subtitles over it, leaving the device's render state as it was.
    void Draw(RenderDevice* device);
    // Closes the video and drops the subtitles; the playing flag keeps its value.
    void Stop();

    const String& GetVideoPath() const { return m_videoPath; }
    const String& GetSubtitleMovieName() const { return m_subtitleName; }
    GFxMovieView* GetSubtitles() const { return m_subtitles.Get(); }
    bool IsActive() const { return m_active; }

private:
    VideoPlayer* m_video;
    UiSystem* m_ui;
    SharedPtr<GFxMovieView> m_subtitles;
    bool m_playing = false;
    bool m_active = false;
    String m_videoPath;
    String m_subtitleName;
};

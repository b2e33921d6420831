/*
 * Plays a video with an optional subtitle movie drawn over it. Open comes first, as it builds both
 * names, loads the subtitles and opens the video; Play starts it, Update advances both parts and
 * Draw shows them until Stop closes them. A null player is replaced by a shared NullVideoPlayer,
 * so m_video needs no null test, while m_subtitles is tested before each use.
 */
#include "ui/MoviePlayer.h"

#include "Movie/GFxMovieView.h"
#include "Render/RenderDevice.h"
#include "Video/VideoPlayer.h"
#include "ui/UiSystem.h"

namespace
{
NullVideoPlayer g_noVideo;
} // namespace

MoviePlayer::MoviePlayer(VideoPlayer* videoPlayer, UiSystem* uiSystem)
    : m_video(videoPlayer != nullptr ? videoPlayer : &g_noVideo), m_ui(uiSystem)
{
}

MoviePlayer::~MoviePlayer()
{
    if (m_active)
    {
        Stop();
    }
    m_subtitles = SharedPtr<GFxMovieView>();
}

const char* MoviePlayer::LanguageSuffix(int32_t language)
{
    switch (language)
    {
    case 0:
        return "_NL";
    case 1:
        return "_EN";
    case 2:
        return "_FR";
    case 3:
        return "_GE";
    case 4:
        return "_SP";
    default:
        return "";
    }
}

void MoviePlayer::Open(const String& name, int32_t language)
{
    if (m_active)
    {
        m_video->Close();
        m_subtitles = SharedPtr<GFxMovieView>();
        m_active = false;
    }
    m_videoPath = name;
    m_videoPath.Append(".ogv");
    String subName = name;
    subName.Append("_subtitles");
    subName.Append(LanguageSuffix(language));
    // The subtitle name repeats as folder and file: "intro" in language 1 gives
    // "intro_subtitles_EN/intro_subtitles_EN", beside the video "intro.ogv".
    m_subtitleName = subName;
    m_subtitleName.Append("/");
    m_subtitleName.Append(subName);
    if (m_ui != nullptr)
    {
        m_subtitles = m_ui->LoadMovie(m_subtitleName);
    }
    m_video->Open(m_videoPath.Text());
    m_playing = false;
    m_active = true;
}

void MoviePlayer::Play()
{
    m_video->Play();
    m_playing = true;
}

void MoviePlayer::Update(float seconds)
{
    m_video->Advance();
    if (m_playing && m_subtitles)
    {
        m_subtitles->Advance(seconds, 0);
    }
    // Refreshed after the subtitles advance, so they still get a step in the update in which the
    // video ends.
    m_playing = m_video->IsPlaying();
}

void MoviePlayer::Draw(RenderDevice* device)
{
    // The device state is saved before the video and subtitles draw and put back afterwards, so
    // their changes do not leak into later rendering.
    StateBlock* block = device != nullptr ? device->CaptureStateBlock() : nullptr;
    m_video->Draw();
    if (m_subtitles)
    {
        m_subtitles->Display();
    }
    if (block != nullptr)
    {
        device->ApplyStateBlock(block);
        device->ReleaseStateBlock(block);
    }
}

void MoviePlayer::Stop()
{
    m_video->Close();
    m_subtitles = SharedPtr<GFxMovieView>();
    m_active = false;
}

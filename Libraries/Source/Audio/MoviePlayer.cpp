/*
 * Runs a movie as a clock that Play restarts and Update advances until the length is reached.
 */
#include "Audio/MoviePlayer.h"

void MoviePlayer::Open(const String& name, int32_t language)
{
    m_name = name;
    m_language = language;
    m_open = true;
    m_playing = false;
}

void MoviePlayer::Play()
{
    // Without an Open first, this stays false.
    m_playing = m_open;
    m_elapsed = 0.0f;
}

void MoviePlayer::Update(float seconds)
{
    (void)m_videoPlayer;
    (void)m_uiSystem;
    if (!m_playing)
    {
        return;
    }
    m_elapsed += seconds;
    if (m_elapsed >= m_length)
    {
        m_playing = false;
    }
}

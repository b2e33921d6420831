#include "Audio/SoundContainer.h"

#include "Audio/SoundSystem.h"

namespace
{
SoundRequests* g_requests = nullptr;

int32_t GroupOfCategory(SoundCategory category)
{
    switch (category)
    {
    case kSoundCategoryMenu:
        return kSoundGroupMenu;
    case kSoundCategoryWorld:
        return kSoundGroupGameWorld;
    default:
        return kSoundGroupInterface;
    }
}
} // namespace

SoundContainer1D::SoundContainer1D(const SoundDescription1D* description, bool explicitGroup, int32_t group)
    : SoundContainer(explicitGroup ? group
                                   : GroupOfCategory(description != nullptr ? description->GetCategory()
                                                                            : kSoundCategoryInterface)),
      m_description(description)
{
}

uint32_t PlaySound(SoundContainer& container, bool loop, float volume, float fadeIn)
{
    (void)loop;
    (void)volume;
    (void)fadeIn;
    if (!IsSoundSystemReady())
    {
        return 0;
    }
    return container.NextChannelId();
}

SoundContainer3D::SoundContainer3D(const SoundDescription3D* description)
    : SoundContainer(kSoundGroupGameWorld), m_description(description)
{
}

void SoundContainer3D::SetPosition(uint32_t channel, const Vector3& position)
{
    if (channel != 0)
    {
        m_position = position;
    }
}

void SoundContainer3D::OnPlayed(const Vector3& position, bool headRelative)
{
    ++m_liveChannels;
    ++m_plays;
    m_position = position;
    m_headRelative = headRelative;
}

void SetSoundRequests(SoundRequests* requests)
{
    g_requests = requests;
}

uint32_t PlaySoundAt(SoundContainer3D& container, const Vector3& position, bool headRelative, bool loop,
                     float volume, float fadeIn)
{
    if (g_requests != nullptr)
    {
        return g_requests->PlayAt(container, position, headRelative, loop, volume, fadeIn);
    }
    (void)loop;
    (void)volume;
    (void)fadeIn;
    if (!IsSoundSystemReady())
    {
        return 0;
    }
    container.OnPlayed(position, headRelative);
    return container.NextChannelId();
}

void FadeOutSound(SoundContainer3D& container, uint32_t channel, float seconds)
{
    if (g_requests != nullptr)
    {
        g_requests->FadeOut(container, channel, seconds);
        return;
    }
    (void)channel;
    (void)seconds;
    container.OnStopped();
}

RumbleSound::RumbleSound() : m_container(FindSound3D(HashedName("general_rumble"))) {}

RumbleSound::~RumbleSound()
{
    if (!m_faded && m_container.IsPlaying())
    {
        FadeOutSound(m_container, m_channel, 3.0f);
    }
}

void RumbleSound::Start()
{
    if (!m_container.IsPlaying())
    {
        m_channel = PlaySoundAt(m_container, Vector3(), true, true, 1.0f, 1.0f);
    }
}

void RumbleSound::Stop()
{
    if (m_container.IsPlaying())
    {
        m_timerRunning = true;
    }
}

void RumbleSound::Fade(float frameSeconds, float delaySeconds)
{
    if (!m_timerRunning)
    {
        return;
    }
    m_timer += frameSeconds;
    if (m_timer > delaySeconds)
    {
        FadeOutSound(m_container, m_channel, 3.0f);
        m_timerRunning = false;
        m_timer = 0.0f;
        m_faded = true;
    }
}

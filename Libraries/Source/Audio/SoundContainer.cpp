#include "Audio/SoundContainer.h"

#include "Audio/SoundSystem.h"

namespace
{
int32_t GroupOfCategory(int32_t category)
{
    switch (category)
    {
    case 1:
        return kSoundGroupMenu;
    case 2:
        return kSoundGroupGameWorld;
    default:
        return kSoundGroupInterface;
    }
}
} // namespace

const SoundDescription1D* FindSound1D(const HashedName& name)
{
    (void)name;
    return nullptr;
}

SoundContainer1D::SoundContainer1D(const SoundDescription1D* description, bool explicitGroup, int32_t group)
    : SoundContainer(explicitGroup ? group : GroupOfCategory(description != nullptr ? description->category : 0)),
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

#pragma once
// Playable sounds built from the descriptions of the audio configuration record, and the calls
// that play them. The audio record is not loaded yet, so FindSound1D finds nothing; a container
// still counts its play requests by channel id while the sound system is ready.

#include "Core/HashedName.h"

#include <cstdint>

struct SoundDescription1D
{
    HashedName name;
    // 0 Interface, 1 Menu, 2 GameWorld.
    int32_t category = 0;
};

// Null when no loaded description has the name.
const SoundDescription1D* FindSound1D(const HashedName& name);

class SoundContainer
{
public:
    virtual ~SoundContainer() = default;

    // Ids are per container and start at 1; 0 means not played.
    uint32_t NextChannelId() { return m_nextChannelId++; }
    uint32_t GetNextChannelId() const { return m_nextChannelId; }
    int32_t GetGroup() const { return m_group; }

protected:
    explicit SoundContainer(int32_t group) : m_group(group) {}

private:
    uint32_t m_nextChannelId = 1;
    int32_t m_group;
};

class SoundContainer1D : public SoundContainer
{
public:
    // With explicitGroup set the container joins that group, else the group of the category.
    SoundContainer1D(const SoundDescription1D* description, bool explicitGroup, int32_t group);

    const SoundDescription1D* GetDescription() const { return m_description; }

private:
    const SoundDescription1D* m_description;
};

// Plays the container once; 0 and nothing played while the sound system is not ready.
uint32_t PlaySound(SoundContainer& container, bool loop, float volume, float fadeIn);

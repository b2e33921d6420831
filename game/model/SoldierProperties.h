#pragma once
// Walking soldiers record "soldier": free roaming range, price, build and move timings.

#include <cstdint>

#include "Core/Serialisable.h"
#include "model/RecordKeyAccess.h"

class SoldierProperties : public Serialisable, public RecordKeyAccess<SoldierProperties>
{
public:
    explicit SoldierProperties(uint64_t id = 0);
    ~SoldierProperties() override;

    // Class "soldier", below the Serialisable descriptor (the after-load pass finds Serialisables by it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    // Setter and loader of "volume_for_transition_sound": keeps the volume within 0 to 1.
    void SetVolumeForTransitionSound(float volume);

    int32_t m_freeRoamingRange = 0;
    int32_t m_price = 0;
    float m_timeForBuild = 0.0f;
    float m_moveParabolaHeight = 0.0f;
    float m_moveDuration = 0.0f;
    float m_volumeForTransitionSound = 0.0f;
};

extern SoldierProperties* g_soldierProperties;

inline int32_t GetSoldierFreeRoamingRange()
{
    return g_soldierProperties->m_freeRoamingRange;
}
inline int32_t GetSoldierPrice()
{
    return g_soldierProperties->m_price;
}
inline float GetSoldierTimeForBuild()
{
    return g_soldierProperties->m_timeForBuild;
}
inline float GetSoldierMoveParabolaHeight()
{
    return g_soldierProperties->m_moveParabolaHeight;
}
inline float GetSoldierMoveDuration()
{
    return g_soldierProperties->m_moveDuration;
}
inline float GetSoldierVolumeForTransitionSound()
{
    return g_soldierProperties->m_volumeForTransitionSound;
}

#pragma once
// Carrier airship record "taxi": price, build time, flight speed and move sound volume.

#include <cstdint>

#include "Core/Serialisable.h"
#include "model/RecordKeyAccess.h"

class TaxiProperties : public Serialisable, public RecordKeyAccess<TaxiProperties>
{
public:
    explicit TaxiProperties(uint64_t id = 0);
    ~TaxiProperties() override;

    // Class "taxi", below the Serialisable descriptor (the after-load pass finds Serialisables by it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    // Setter and loader of "volume_for_transition_sound": keeps the volume within 0 to 1.
    void SetVolumeForTransitionSound(float volume);

    int32_t m_price = 0;
    float m_timeForBuild = 0.0f;
    float m_speed = 0.0f;
    float m_volumeForTransitionSound = 0.0f;
};

extern TaxiProperties* g_taxiProperties;

inline int32_t GetTaxiPrice()
{
    return g_taxiProperties->m_price;
}
inline float GetTaxiTimeForBuild()
{
    return g_taxiProperties->m_timeForBuild;
}
inline float GetTaxiSpeed()
{
    return g_taxiProperties->m_speed;
}
inline float GetTaxiVolumeForTransitionSound()
{
    return g_taxiProperties->m_volumeForTransitionSound;
}

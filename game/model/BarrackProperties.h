#pragma once
// Barracks record "barrack": price, soldiers bought per barracks and turn, build time.

#include <cstdint>

#include "Core/Serialisable.h"
#include "model/RecordKeyAccess.h"

class BarrackProperties : public Serialisable, public RecordKeyAccess<BarrackProperties>
{
public:
    explicit BarrackProperties(uint64_t id = 0);
    ~BarrackProperties() override;

    // Class "barrack", below the Serialisable descriptor (the after-load pass finds Serialisables by it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    int32_t m_price = 0;
    int32_t m_maximumSoldiersInTurn = 0;
    float m_timeForBuild = 0.0f;
};

extern BarrackProperties* g_barrackProperties;

inline int32_t GetBarrackPrice()
{
    return g_barrackProperties->m_price;
}
inline int32_t GetBarrackMaximumSoldiersInTurn()
{
    return g_barrackProperties->m_maximumSoldiersInTurn;
}
inline float GetBarrackTimeForBuild()
{
    return g_barrackProperties->m_timeForBuild;
}

/*
 * Keeps the harvester's cost, build time and manual harvest timings in one record and gives the
 * game read access through inline functions. The functions share g_harvesterProperties, which must
 * point at the loaded record before the first call because none of them tests it. Timings differ
 * by faction and have separate fields, so the caller picks the accessor that fits the faction; no
 * function here takes a faction as an argument.
 */
#pragma once
// Harvester record "harvester": price, build time and the power harvest's timing.

#include <cstdint>

#include "Core/Serialisable.h"
#include "model/RecordKeyAccess.h"

#include "Core/Vector.h"

class HarvesterProperties : public Serialisable, public RecordKeyAccess<HarvesterProperties>
{
public:
    // Explicit, so a bare integer is not silently turned into a record where one is expected.
    explicit HarvesterProperties(uint64_t id = 0);
    ~HarvesterProperties() override;

    // Class "harvester", below the Serialisable descriptor (the after-load pass finds Serialisables by it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    // The starting 0 falls in the range that loading refuses as a price, so a record whose price
    // was not filled in cannot pass as a free harvester.
    int32_t m_price = 0;
    float m_timeForBuild = 0.0f;
    float m_cartelManualHarvestTileDropBeginFrame = 0.0f;
    float m_cartelManualHarvestTileDropEndFrame = 0.0f;
    // Empire has two tile drops, each with its own begin and end frame, where the other three
    // factions have one. Code that treats the factions alike must allow for the second pair.
    float m_empireManualHarvestFirstTileDropBeginFrame = 0.0f;
    float m_empireManualHarvestFirstTileDropEndFrame = 0.0f;
    float m_empireManualHarvestSecondTileDropBeginFrame = 0.0f;
    float m_empireManualHarvestSecondTileDropEndFrame = 0.0f;
    float m_kangarooManualHarvestTileDropBeginFrame = 0.0f;
    float m_kangarooManualHarvestTileDropEndFrame = 0.0f;
    float m_piratesManualHarvestTileDropBeginFrame = 0.0f;
    float m_piratesManualHarvestTileDropEndFrame = 0.0f;
    float m_manualHarvestFps = 0.0f;
    float m_manualHarvestDropNeighboursWaitTime = 0.0f;
    // Starts empty, and its length comes from the content, not from a constant here.
    Vector<float> m_manualHarvestYield;
};

// The accessors below dereference this pointer directly; it has to stay valid for as long as any
// of them is in use.
extern HarvesterProperties* g_harvesterProperties;

inline int32_t GetHarvesterPrice()
{
    return g_harvesterProperties->m_price;
}
inline float GetHarvesterTimeForBuild()
{
    return g_harvesterProperties->m_timeForBuild;
}
inline float GetHarvesterCartelManualHarvestTileDropBeginFrame()
{
    return g_harvesterProperties->m_cartelManualHarvestTileDropBeginFrame;
}
inline float GetHarvesterCartelManualHarvestTileDropEndFrame()
{
    return g_harvesterProperties->m_cartelManualHarvestTileDropEndFrame;
}
inline float GetHarvesterEmpireManualHarvestFirstTileDropBeginFrame()
{
    return g_harvesterProperties->m_empireManualHarvestFirstTileDropBeginFrame;
}
inline float GetHarvesterEmpireManualHarvestFirstTileDropEndFrame()
{
    return g_harvesterProperties->m_empireManualHarvestFirstTileDropEndFrame;
}
inline float GetHarvesterEmpireManualHarvestSecondTileDropBeginFrame()
{
    return g_harvesterProperties->m_empireManualHarvestSecondTileDropBeginFrame;
}
inline float GetHarvesterEmpireManualHarvestSecondTileDropEndFrame()
{
    return g_harvesterProperties->m_empireManualHarvestSecondTileDropEndFrame;
}
inline float GetHarvesterKangarooManualHarvestTileDropBeginFrame()
{
    return g_harvesterProperties->m_kangarooManualHarvestTileDropBeginFrame;
}
inline float GetHarvesterKangarooManualHarvestTileDropEndFrame()
{
    return g_harvesterProperties->m_kangarooManualHarvestTileDropEndFrame;
}
inline float GetHarvesterPiratesManualHarvestTileDropBeginFrame()
{
    return g_harvesterProperties->m_piratesManualHarvestTileDropBeginFrame;
}
inline float GetHarvesterPiratesManualHarvestTileDropEndFrame()
{
    return g_harvesterProperties->m_piratesManualHarvestTileDropEndFrame;
}
inline float GetHarvesterManualHarvestFps()
{
    return g_harvesterProperties->m_manualHarvestFps;
}
inline float GetHarvesterManualHarvestDropNeighboursWaitTime()
{
    return g_harvesterProperties->m_manualHarvestDropNeighboursWaitTime;
}
// Returns a reference to the record's own list, which avoids a copy. It is valid while the record
// lives, and the caller must check the size before indexing.
inline const Vector<float>& GetHarvesterManualHarvestYield()
{
    return g_harvesterProperties->m_manualHarvestYield;
}

/*
 * Keeps one record of tile tuning values and gives other code read access to it through free
 * inline functions. Each getter reads its field from the object behind the global g_tileProperties
 * at the moment of the call and returns it by value. None of them tests the pointer, so it must
 * refer to a live record before the first getter runs. The numeric fields start at zero, so a
 * record that nobody has filled in yields zero limits and delays.
 */
#pragma once
// Tile record "tile": soldier and layer limits, harvest credits, drops, collapses and the
// positions of the HUD's tile information.

#include <cstdint>

#include "Core/Serialisable.h"
#include "model/RecordKeyAccess.h"

#include "Core/FloatPair.h"
#include "Core/Vector3.h"

// Passes itself to RecordKeyAccess as the template argument, so that base is instantiated for this
// record type alone and shares no template statics with other records.
class TileProperties : public Serialisable, public RecordKeyAccess<TileProperties>
{
public:
    explicit TileProperties(uint64_t id = 0);
    ~TileProperties() override;

    // Class "tile", below the Serialisable descriptor (the after-load pass finds Serialisables by it).
    static TypeDescriptor& Descriptor();
    // Virtual counterpart of the static Descriptor(), for callers that hold only a Serialisable
    // reference.
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    int32_t m_maximumSoldiers = 0;
    float m_chainReactionDelay = 0.0f;
    int32_t m_creditsPerLayer = 0;
    int32_t m_maximumLayers = 0;
    float m_timeBeforeDropOnAutoHarvest = 0.0f;
    float m_timeBeforeShakeOnAutoHarvest = 0.0f;
    float m_shakeDurationOnAutoHarvest = 0.0f;
    float m_dropDuration = 0.0f;
    Vector3 m_soldierInfoOffset;
    Vector3 m_cannonInfoOffset;
    Vector3 m_moveInfoOffset;
    // First the minimum, then the maximum.
    FloatPair m_chainReactionCollapseDelay;
    float m_sequencedCamerashakeFadeoutDuration = 0.0f;
    float m_rumbleDelayDurationBeforeFadeout = 0.0f;
    // Two separate floats, unlike the collapse delay pair above; nothing in this class keeps the
    // minimum below the maximum.
    float m_spawnLeavesIntervalMin = 0.0f;
    float m_spawnLeavesIntervalMax = 0.0f;
    float m_minDelayBetweenSpawningLeaves = 0.0f;
};

// Pointing this at another record switches all the getters below at once, since none of them
// caches a value.
extern TileProperties* g_tileProperties;

inline int32_t GetTileMaximumSoldiers()
{
    return g_tileProperties->m_maximumSoldiers;
}
inline float GetTileChainReactionDelay()
{
    return g_tileProperties->m_chainReactionDelay;
}
inline int32_t GetTileCreditsPerLayer()
{
    return g_tileProperties->m_creditsPerLayer;
}
inline int32_t GetTileMaximumLayers()
{
    return g_tileProperties->m_maximumLayers;
}
inline float GetTileTimeBeforeDropOnAutoHarvest()
{
    return g_tileProperties->m_timeBeforeDropOnAutoHarvest;
}
inline float GetTileTimeBeforeShakeOnAutoHarvest()
{
    return g_tileProperties->m_timeBeforeShakeOnAutoHarvest;
}
inline float GetTileShakeDurationOnAutoHarvest()
{
    return g_tileProperties->m_shakeDurationOnAutoHarvest;
}
inline float GetTileDropDuration()
{
    return g_tileProperties->m_dropDuration;
}
// Hands out a copy, so a caller may adjust the result without changing the record.
inline Vector3 GetTileSoldierInfoOffset()
{
    return g_tileProperties->m_soldierInfoOffset;
}
inline Vector3 GetTileCannonInfoOffset()
{
    return g_tileProperties->m_cannonInfoOffset;
}
inline Vector3 GetTileMoveInfoOffset()
{
    return g_tileProperties->m_moveInfoOffset;
}
inline FloatPair GetTileChainReactionCollapseDelay()
{
    return g_tileProperties->m_chainReactionCollapseDelay;
}
inline float GetTileSequencedCamerashakeFadeoutDuration()
{
    return g_tileProperties->m_sequencedCamerashakeFadeoutDuration;
}
inline float GetTileRumbleDelayDurationBeforeFadeout()
{
    return g_tileProperties->m_rumbleDelayDurationBeforeFadeout;
}
inline float GetTileSpawnLeavesIntervalMin()
{
    return g_tileProperties->m_spawnLeavesIntervalMin;
}
inline float GetTileSpawnLeavesIntervalMax()
{
    return g_tileProperties->m_spawnLeavesIntervalMax;
}
inline float GetTileMinDelayBetweenSpawningLeaves()
{
    return g_tileProperties->m_minDelayBetweenSpawningLeaves;
}

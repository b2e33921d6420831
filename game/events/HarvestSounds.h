#pragma once
// The sound set of a harvest or a shell: ground rumble, harvester and tile sounds. Harvest and fire
// actions own one; the collapses and drops they cause borrow it. Also the two timings that tell when a
// harvester's clip hits the ground.

#include "Audio/SoundContainer.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>

enum HarvestSoundKind : int32_t
{
    kHarvestSoundHarvest = 0,
    kHarvestSoundPower = 1,
    kHarvestSoundPowerLast = 2,
};

enum TileSoundKind : int32_t
{
    kTileSoundCritical = 0,
    kTileSoundSelfCollapse = 1,
    kTileSoundSideCollapse = 2,
};

class HarvestSounds
{
public:
    HarvestSounds();
    HarvestSounds(const HarvestSounds&) = delete;
    HarvestSounds& operator=(const HarvestSounds&) = delete;

    void Setup(int32_t faction, bool severalHarvesters);
    void PlayHarvestSound(int32_t kind, const Vector3& position);
    void PlayTileSound(int32_t kind, const Vector3& position);
    bool IsHarvestSoundPlaying(int32_t kind) const;
    void SetHarvestSoundPosition(int32_t kind, const Vector3& position);
    void StartRumble() { m_rumble.Start(); }
    void StopRumble() { m_rumble.Stop(); }
    void UpdateRumble(float frameSeconds);

    bool IsSetUp() const { return m_setUp != 0; }
    // Null before Setup or for a kind outside 0 to 2.
    SoundContainer3D* GetHarvestSound(int32_t kind) const;
    SoundContainer3D* GetTileSound(int32_t kind) const;
    int32_t GetHarvestChannel(int32_t kind) const { return m_harvestChannels.At(static_cast<uint32_t>(kind)); }
    const RumbleSound& GetRumble() const { return m_rumble; }

private:
    RumbleSound m_rumble;
    Vector<SharedPtr<SoundContainer3D>> m_harvestSounds;
    Vector<int32_t> m_harvestChannels;
    Vector<SharedPtr<SoundContainer3D>> m_tileSounds;
    Vector<int32_t> m_tileChannels;
    uint8_t m_setUp = 0;
    uint8_t m_severalHarvesters = 0;
};

// Seconds from the start of the faction's harvester harvest clip to its impact; 0 for other factions.
float GetFactionImpactTime(int32_t faction);
// Whether the looping power-harvest clip passes one of the faction's impact moments in this frame.
bool IsPowerHarvestImpact(int32_t faction, float time, float endTime, float frameSeconds);

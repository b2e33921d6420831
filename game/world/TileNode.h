#pragma once
// The scene presence of one board tile: its model, highlights, clips and effects. The models and
// particle effects are not drawn yet: the node keeps what was asked of it (rebuilds, highlights,
// heights, effects by kind), and its clips play through ClipPlayer, lasting as long as their loaded
// animations (zero when none is loaded).

#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>

class ClipPlayer;
class MatchController;
class SceneNode;
class Tile;

enum TileEffect : uint32_t
{
    kTileEffectTakeover = 0,
    kTileEffectTaxiPickup,
    kTileEffectTaxiDropoff,
    kTileEffectBuildBarrack,
    kTileEffectBuildCannon,
    kTileEffectBuildHarvester,
    kTileEffectBuildWalker,
    kTileEffectCannonFire,
    kTileEffectCannonHit,
    kTileEffectDrop,
    kTileEffectBrokenDrop,
    kTileEffectPowerHarvestDrop,
    kNumTileEffects,
};

// The building lights the level scene switches at dusk and dawn.
enum TileLight : uint32_t
{
    kTileLightHarvester = 0,
    kTileLightCannonBarrack = 1,
    kTileLightWalker = 2,
};

// A place on a neutral tile where leaves blow off; interval -1 until first used.
struct LeavesSpawnPoint
{
    SceneNode* node = nullptr;
    float elapsed = 0.0f;
    float interval = -1.0f;
};

constexpr uint32_t kNumTileClipKinds = 39;
constexpr int32_t kNoActionHighlight = -1;

// The clip name of a TileClipKind (0 to 38); faction is used by the harvester clips 20 and 21.
String GetTileClipName(uint32_t kind, int32_t faction);

class TileNode
{
public:
    TileNode(MatchController* controller, uint32_t tileIndex);
    ~TileNode();
    TileNode(const TileNode&) = delete;
    TileNode& operator=(const TileNode&) = delete;

    uint32_t GetTileIndex() const { return m_tileIndex; }
    SceneNode* FindTileTransform() const { return m_tileTransform; }
    SceneNode* FindHarvesterTransform() const { return m_harvesterTransform; }
    SceneNode* FindBuildingTransform() const { return m_buildingTransform; }
    Vector3 GetWorldPosition() const;
    // The model's rotation in sixths of a turn, chosen at random when the node is built.
    int32_t GetRotationSteps() const { return m_rotationSteps; }

    void RebuildTile();
    void ApplyLayerMaterial() { ++m_layerMaterials; }
    // Node height (layers + extra) x 6.
    void SetTileHeight(uint32_t layers, float extra);
    float GetHeight() const { return m_height; }
    // Refreshes the walker model for the tile's soldiers and answers its node.
    SceneNode* GetWalkerNode();
    const char* GetBuildingName() const;
    bool HasBarrackModel() const;
    void AddHarvesterModel() { ++m_harvesterModels; }
    void AddBarrackModel() { ++m_buildingModels; }
    void AddCannonModel() { ++m_buildingModels; }
    void RotateTurret(float rotation) { m_turretRotation = rotation; }
    void RotateBarrel(float rotation) { m_barrelRotation = rotation; }

    void SetHighlightsEnabled(bool enabled);
    bool AreHighlightsEnabled() const { return m_highlightsEnabled; }
    void HideAllHighlights();
    void UpdateActionHighlight(int32_t kind);
    // The highlight of the current player's selected action.
    void RefreshActionHighlight();
    int32_t GetActionHighlight() const { return m_actionHighlight; }
    uint32_t GetHighlightRefreshes() const { return m_highlightRefreshes; }

    // Starts the clip of the kind on the tile and keeps it under that kind.
    SharedPtr<ClipPlayer> PlayCollapse(uint32_t kind);
    bool IsAnimationIdle(uint32_t kind) const;
    float GetAnimationTime(uint32_t kind) const;
    float GetAnimationEndTime(uint32_t kind) const;
    // The broken model: both clips start; the node keeps them.
    void BreakTile(uint32_t collapseClip, uint32_t assetClip);
    bool IsBroken() const { return m_broken; }
    // Advances every playing clip by the frame time.
    void UpdateClips(float seconds);

    void SpawnEffect(TileEffect effect, int32_t faction);
    void SpawnTakeoverEffect(int32_t faction) { SpawnEffect(kTileEffectTakeover, faction); }
    void SpawnTaxiPickupEffect(int32_t faction) { SpawnEffect(kTileEffectTaxiPickup, faction); }
    void SpawnTaxiDropoffEffect(int32_t faction) { SpawnEffect(kTileEffectTaxiDropoff, faction); }
    void SpawnBuildBarrackEffect(int32_t faction) { SpawnEffect(kTileEffectBuildBarrack, faction); }
    void SpawnBuildCannonEffect(int32_t faction) { SpawnEffect(kTileEffectBuildCannon, faction); }
    void SpawnBuildHarvesterEffect(int32_t faction) { SpawnEffect(kTileEffectBuildHarvester, faction); }
    void SpawnBuildWalkerEffect(int32_t faction) { SpawnEffect(kTileEffectBuildWalker, faction); }
    void SpawnCannonFireEffect(int32_t faction) { SpawnEffect(kTileEffectCannonFire, faction); }
    void SpawnCannonHitEffect(int32_t faction) { SpawnEffect(kTileEffectCannonHit, faction); }
    void SpawnDropEffect(int32_t faction) { SpawnEffect(kTileEffectDrop, faction); }
    void SpawnBrokenDropEffect(int32_t faction) { SpawnEffect(kTileEffectBrokenDrop, faction); }
    void SpawnPowerHarvestDropEffect(int32_t faction) { SpawnEffect(kTileEffectPowerHarvestDrop, faction); }
    uint32_t GetEffectCount(TileEffect effect) const { return m_effectCounts[effect]; }
    int32_t GetEffectFaction(TileEffect effect) const { return m_effectFactions[effect]; }

    bool IsLightOn(TileLight light) const { return m_lightsOn[light]; }
    void SetLightOn(TileLight light, bool on) { m_lightsOn[light] = on; }
    Vector<LeavesSpawnPoint>& GetLeavesSpawnPoints() { return m_leavesPoints; }
    void SpawnLeavesEffect(uint32_t point)
    {
        static_cast<void>(point);
        ++m_leavesSpawned;
    }
    uint32_t GetLeavesSpawned() const { return m_leavesSpawned; }

    uint32_t GetRebuildCount() const { return m_rebuilds; }
    uint32_t GetWalkerRefreshes() const { return m_walkerRefreshes; }
    // The soldiers the walker model showed at its last refresh.
    uint32_t GetShownSoldiers() const { return m_shownSoldiers; }

private:
    Tile* FindTile() const;

    MatchController* m_controller;
    uint32_t m_tileIndex;
    SceneNode* m_tileTransform;
    SceneNode* m_harvesterTransform;
    SceneNode* m_buildingTransform;
    SceneNode* m_walkerNode;
    int32_t m_rotationSteps;
    float m_height = 0.0f;
    float m_turretRotation = 0.0f;
    float m_barrelRotation = 0.0f;
    bool m_highlightsEnabled = true;
    bool m_broken = false;
    int32_t m_actionHighlight = kNoActionHighlight;
    uint32_t m_highlightRefreshes = 0;
    uint32_t m_rebuilds = 0;
    uint32_t m_layerMaterials = 0;
    uint32_t m_walkerRefreshes = 0;
    uint32_t m_shownSoldiers = 0;
    uint32_t m_harvesterModels = 0;
    uint32_t m_buildingModels = 0;
    SharedPtr<ClipPlayer> m_clips[kNumTileClipKinds];
    bool m_lightsOn[3] = {false, false, false};
    Vector<LeavesSpawnPoint> m_leavesPoints;
    uint32_t m_leavesSpawned = 0;
    uint32_t m_effectCounts[kNumTileEffects] = {};
    int32_t m_effectFactions[kNumTileEffects] = {};
};

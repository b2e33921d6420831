#pragma once
// The scene presence of one board tile: its model below the tile's own node, the models of its
// structures and walker, its vegetation, its playing tile animations and the shapes that make it
// pickable. The level scene makes one for each standing tile and reaches it every frame; the node
// reaches the scene back only through LevelSceneServices.

#include "Core/BoundingBox.h"
#include "Core/HashMap.h"
#include "Core/HashedName.h"
#include "Core/List.h"
#include "Core/Quaternion.h"
#include "Core/ResourceEntry.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"
#include "world/ClipPlayer.h"
#include "world/Vegetation.h"

#include <cstdint>

class CollisionObject;
class LevelSceneServices;
class SceneNode;
class Tile;
class TransformNode;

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

constexpr uint32_t kNumTileClipKinds = 39;
constexpr uint32_t kNumHighlightLayers = 43;
constexpr int32_t kNoHighlightLayer = -1;

// The layer's name; an index past the last gives "out_of_range".
const char* GetHighlightLayerName(uint32_t index);

// The clip name of a tile animation key (0 to 38); faction is used by the harvester clips 20 and 21.
String GetTileClipName(uint32_t kind, int32_t faction);

struct TileAnimation
{
    int32_t key = 0;
    SharedPtr<ClipPlayer> player;
};

// A locator that received a "tree01"; the level scene drops its leaves.
struct TreeEntry
{
    SceneNode* locator = nullptr;
    float elapsed = 0.0f;
    // Below 0 until the scene chose one.
    float interval = -1.0f;
};

// The user data of a tile's pick shapes: which part was hit and the tile's two board coordinates,
// in the order of the tile's position.
struct TileCollisionTag
{
    enum : uint32_t
    {
        kTopping = 0,
        kPillar = 1,
        kWalker = 2,
        kCannonBarrack = 3,
    };
    uint32_t kind = 0;
    int32_t first = 0;
    int32_t second = 0;
};

// Every part of the mesh instance takes the material.
void SetMeshPartMaterials(SceneNode* mesh, const ResourceHandle& material);
// Takes the direct transform child of that name, with its subtree, out of the parent.
void RemoveTransformChild(SceneNode* parent, HashedName name);
// Every part of every mesh instance directly below the node takes the material (an empty one leaves
// them without), then each child in order, recursively.
void ApplyMaterialRecursive(SceneNode* node, const ResourceHandle& material);

class TileNode
{
public:
    // The root node is the tile's own node below the scene's tile container (not owned). The tile
    // model is built by the first RebuildTile, once the scene has made every node.
    TileNode(LevelSceneServices& services, Tile* tile, TransformNode* rootNode);
    ~TileNode();
    TileNode(const TileNode&) = delete;
    TileNode& operator=(const TileNode&) = delete;

    Tile* GetTile() const { return m_tile; }
    uint32_t GetTileIndex() const;
    TransformNode* GetRootNode() const { return m_rootNode; }

    // Replaces the tile model after any change of the tile.
    void RebuildTile();
    // Height, layer material, structure and walker models again from the tile record.
    void RefreshStructures();
    // Once per frame, before the scene's other work.
    void Update();

    // Where the tile stands now, following a drop or collapse.
    Vector3 GetWorldPosition() const;
    // Flat in y, one layout cell around the tile model's node.
    BoundingBox GetBoundingBox() const;
    SceneNode* FindTileTransform() const;

    // The model's turn in sixths of a turn (0 to 5, read back from the angle) and in radians,
    // chosen once for the match.
    int32_t GetRotationSteps() const;
    float GetAngle() const { return m_angle; }

    // Root node height (layers + extra) x 6; only y changes.
    void SetTileHeight(uint32_t layers, float extra);
    float GetHeight() const;
    // The cracked or whole layer material of the level's theme on the tile model.
    void ApplyLayerMaterial();
    // "cracked_tile_material" or "non_cracked_tile_material", then the theme suffix.
    String GetLayerMaterialName() const;

    // "neutral" or the owner's faction name.
    String GetModelPrefix() const;
    // The owner's faction; neutral for a tile without owner.
    int32_t GetOwnerFaction() const;
    // The model prefix followed by "_tile_TRANSFORM": the mesh that wears the layer material.
    HashedName GetTileMeshName() const;

    // Tile animations, by key (0 to 38); the newest entry of a key answers.
    SharedPtr<ClipPlayer> PlayTileAnimation(uint32_t key);
    bool IsAnimationIdle(uint32_t key) const;
    float GetAnimationTime(uint32_t key) const;
    float GetAnimationEndTime(uint32_t key) const;
    uint32_t GetAnimationCount() const;
    // After the model changed: every clip plays on the new nodes, keeping its time.
    void RebindAnimations();
    // The broken model: both clips start; the tile can no longer be picked.
    void BreakTile(uint32_t firstKey, uint32_t secondKey);
    bool IsBroken() const { return m_broken; }

    void PlaceAllVegetation();
    void PlaceVegetation(HashedName key);
    const Vector<VegetationPlacement>* GetVegetationChoice(HashedName key) const;
    uint32_t GetTreeCount() const { return static_cast<uint32_t>(m_trees.Size()); }
    TreeEntry* GetTree(uint32_t index) { return &m_trees[index]; }
    // Empty locators of a neutral tile leave at the scene's next transform update; the effect
    // locators stay.
    void PruneEmptyBranches();

    // Structures and walker. A locator the model lacks is logged once and the model skipped.
    void InstantiateModel(SceneNode* parent, uint32_t kind);
    void AddHarvesterModel();
    void AddCannonModel();
    void AddBarrackModel();
    void AddCannonBarrackModel();
    void AddWalkerModel();
    void RemoveWalkerModel();
    // Builds or removes the walker model as the tile's soldier count asks.
    void SyncWalkerModel();
    bool HasHarvesterModel() const { return m_hasHarvester; }
    bool HasCannonModel() const { return m_hasCannon; }
    bool HasBarrackModel() const { return m_hasBarrack; }
    bool HasWalkerModel() const { return m_hasWalker; }
    const char* GetBuildingName() const;
    SceneNode* FindBuildingTransform() const;
    SceneNode* FindCannonBarrackTransform() const;
    SceneNode* FindHarvesterTransform() const;
    SceneNode* FindHarvesterLocator() const { return FindHarvesterTransform(); }
    SceneNode* FindWalkerLocator() const;
    SceneNode* FindShellSpawnBegin() const;
    SceneNode* FindShellSpawnEnd() const;
    // Replaces the rotation the cannon model stored for its turret or barrel node; holds until the
    // next call or a rebuild. Nothing without a cannon model.
    void RotateTurret(const Quaternion& rotation);
    void RotateBarrel(const Quaternion& rotation);
    // The turret turns about the vertical axis: the angle in radians.
    void RotateTurret(float angle) { RotateTurret(Quaternion::FromAxisAngle(angle, Vector3(0.0f, 1.0f, 0.0f))); }

    // The day, night or inactive look of the structures and walker; every frame and after a
    // rebuild. The walker's clip switches only when its soldiers' state changes.
    void ApplyHarvesterMaterial();
    void ApplyCannonBarrackMaterial();
    void ApplyWalkerMaterials();
    ClipPlayer* GetHarvesterIdleClip() const { return m_harvesterIdleClip.Get(); }
    ClipPlayer* GetWalkerClip() const { return m_walkerClip.Get(); }
    void SetWalkerClip(ClipPlayer* clip) { m_walkerClip.Reset(clip); }

    CollisionObject* GetToppingObject() const { return m_toppingObject; }
    CollisionObject* GetPillarObject() const { return m_pillarObject; }
    CollisionObject* GetWalkerObject() const { return m_walkerObject; }
    CollisionObject* GetCannonBarrackObject() const { return m_cannonBarrackObject; }

    // Lights of the structures; a setter writes only a changed value.
    void SetHarvesterNight() { m_harvesterNight = 1; }
    void ClearHarvesterNight() { m_harvesterNight = 0; }
    bool IsHarvesterNight() const { return m_harvesterNight != 0; }
    void SetCannonBarrackNight() { m_cannonBarrackNight = 1; }
    void ClearCannonBarrackNight() { m_cannonBarrackNight = 0; }
    bool IsCannonBarrackNight() const { return m_cannonBarrackNight != 0; }
    // Answers 1.
    int32_t SetWalkerNight()
    {
        m_walkerNight = 1;
        return 1;
    }
    void ClearWalkerNight() { m_walkerNight = 0; }
    bool IsWalkerNight() const { return m_walkerNight != 0; }

    // Highlight layers (TileHighlights.cpp): at most one of the 43 shows at a time.
    void SetHighlightVisible(uint32_t index, bool visible);
    bool IsHighlightVisible(uint32_t index) const;
    // The layer showing, or kNoHighlightLayer.
    int32_t GetShownHighlight() const;
    void ShowOnlyHighlight(uint32_t index);
    void HideAllHighlights();
    void SetHighlightsEnabled(bool enabled);
    bool AreHighlightsEnabled() const { return m_highlightsEnabled; }
    void UpdateActionHighlight(int32_t action);
    // The highlight of the build menu's selected action.
    void RefreshActionHighlight();
    void EnterSelectionMode();
    // 1 while action-selection highlights may show, 0 while a range display owns the tile.
    uint32_t GetSelectionMode() const { return m_selectionMode; }
    uint32_t GetHighlightRefreshes() const { return m_highlightRefreshes; }
    // Range displays; the source is the tile the range belongs to.
    void ShowOutOfRange();
    void ShowCannonBuildRange(const Tile& source);
    void ShowHarvesterBuildRange(const Tile& source);
    void ShowSelfDestructDamage();
    void ShowSelfDestructDamageOnTargets();
    void ShowCannonRangeUnavailable();
    void DoNothing(int32_t) {}
    void DoNothingForSource(int32_t) {}
    void DoNothing() {}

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

private:
    SceneNode* FindBelowRoot(const char* name) const;
    // A node found by name below the root, kept while no scene node gains, loses or ends a child:
    // the harvester's and the tile's are asked for in every frame.
    struct NodeLookup
    {
        const SceneNode* root = nullptr;
        SceneNode* node = nullptr;
        uint64_t generation = 0;
    };
    SceneNode* FindBelowRootKept(HashedName name, NodeLookup& lookup) const;
    void RotateCodeNode(const char* name, const Quaternion& rotation);
    void StartWalkerClip(const char* suffix);
    void SpawnCollapseEffects(SceneNode* tileNode);
    void PlaceTileModel(const String& sceneName);
    void MoveObjectTo(CollisionObject* object, const char* nodeName);
    void DestroyCollisionObjects();
    void InstantiateHighlightLayers();
    void ShowRangeLayer(uint32_t index);

    LevelSceneServices& m_services;
    Tile* m_tile;
    TransformNode* m_rootNode;
    bool m_hasHarvester = false;
    bool m_hasCannon = false;
    bool m_hasBarrack = false;
    bool m_hasWalker = false;
    List<TileAnimation> m_animations;
    HashMap<HashedName, Vector<VegetationPlacement>> m_vegetation;
    float m_angle = 0.0f;
    uint32_t m_harvesterNight = 0;
    uint32_t m_cannonBarrackNight = 0;
    uint32_t m_walkerNight = 0;
    uint32_t m_appliedHarvesterNight = 0;
    mutable NodeLookup m_tileLookup;
    mutable NodeLookup m_harvesterLookup;
    // The harvester's state material name, hashed, with the faction and state word it was made of.
    struct MaterialName
    {
        int32_t faction = 0;
        const char* state = nullptr;
        uint64_t name = 0;
    };
    MaterialName m_harvesterMaterial;
    uint32_t m_appliedCannonBarrackNight = 0;
    uint32_t m_appliedWalkerNight = 0;
    uint32_t m_harvesterState = 1;
    uint32_t m_cannonState = 1;
    uint32_t m_barrackState = 1;
    uint32_t m_walkerState = 1;
    ClipPlayerPtr m_harvesterIdleClip;
    ClipPlayerPtr m_walkerClip;
    Vector<TreeEntry> m_trees;
    CollisionObject* m_toppingObject = nullptr;
    CollisionObject* m_pillarObject = nullptr;
    CollisionObject* m_walkerObject = nullptr;
    CollisionObject* m_cannonBarrackObject = nullptr;
    TileCollisionTag m_tags[4];
    uint32_t m_selectionMode = 1;
    bool m_highlightsEnabled = true;
    bool m_broken = false;
    // Mirrors the visibility set on the layers' meshes, which a tile without models lacks.
    uint64_t m_shownHighlights = 0;
    uint32_t m_highlightRefreshes = 0;
    uint32_t m_effectCounts[kNumTileEffects] = {};
    int32_t m_effectFactions[kNumTileEffects] = {};
};

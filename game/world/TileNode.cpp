/*
 * Builds and runs the scene side of one board tile: its model, plants, structures, clips,
 * collision objects and effects, all hanging below one root node and read from the model's Tile.
 * RebuildTile and BreakTile replace the TN_Tile subtree, and RefreshStructures then puts the
 * structures back and rebinds the running clips to the new nodes. Update advances the clips, drops
 * finished ones, refreshes materials and moves the collision objects to their nodes. The random
 * facing and plant choice are made once in the constructor, so they survive each replacement of
 * the model.
 */
#include "world/TileNode.h"

#include "Core/MathsFunctions.h"
#include "Core/Quaternion.h"
#include "Core/Random.h"
#include "model/BuildMenu.h"
#include "model/MatchSession.h"
#include "model/FactionNames.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "Particles/EffectNode.h"
#include "Particles/ParticleScene.h"
#include "Render/CollisionWorld.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "world/LevelSceneServices.h"
#include "world/SceneInstancing.h"
#include "world/SceneNames.h"
#include "world/WorldEffects.h"
#include "world/WorldLog.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
// GetTileClipName uses this table twice, for kinds 0 to 9 and again for 10 to 19 with another
// ending, so the order fixes both ranges.
const char* const kCollapseClips[10] = {
    "tile_broken_collapse1", "tile_broken_collapse2",     "tile_broken_collapse3",     "tile_broken_collapse4",
    "tile_broken_collapse_ne", "tile_broken_collapse_e",  "tile_broken_collapse_se",   "tile_broken_collapse_sw",
    "tile_broken_collapse_w",  "tile_broken_collapse_nw",
};
// Kinds from 23 on run through these four endings for one entry of kDropFactions before going to
// the next, so neither table can be reordered alone.
const char* const kDropClips[4] = {"_tile_drop", "_tile_drop_neighbour", "_tile_powerharvest",
                                   "_tile_powerharvest_neighbour"};
const char* const kDropFactions[4] = {"cartel", "empire", "kangaroo", "pirates"};

// Paired by position with kCollapseEffects: the effect at index 2 is attached to the locator at
// index 2.
const char* const kSpawnLocators[4] = {"particle_SPAWN01", "particle_SPAWN02", "particle_SPAWN03",
                                       "particle_SPAWN04"};
const char* const kCollapseEffects[4] = {"tile_collapse_01", "tile_collapse_02", "tile_collapse_03",
                                         "tile_collapse_04"};

// 60 degrees in radians, rounded to single precision before the step count scales it.
const float kSixthOfATurn = 60.0f * (2.0f * 3.14159265358979f / 360.0f);

// The walker of a tile whose soldiers may still move this turn, and any other walker.
uint64_t WalkerGroup()
{
    static const uint64_t name = HashText("WalkerCollisionGroup");
    return name;
}
uint64_t ImmovableWalkerGroup()
{
    static const uint64_t name = HashText("ImmovableWalkerCollisionGroup");
    return name;
}

// The power harvest repeats its strike until the tile breaks.
bool IsLoopingClip(uint32_t key)
{
    return key == 21;
}

bool IsSpawnLocator(HashedName name)
{
    for (const char* spawn : kSpawnLocators)
    {
        if (name == HashedName(spawn))
        {
            return true;
        }
    }
    return false;
}

// Somewhere in the subtree a node has a child that is drawn or lit (a mesh, light or effect), not
// a plain transform node, or an effect locator stands there: a locator keeps the branch above it,
// or a model whose locators share an empty parent would lose its collapse effects.
bool HoldsContent(const SceneNode* node)
{
    // The total counts children of every sort, so a total above the number of transform nodes
    // proves that something else hangs here: with three children and two transform nodes, one
    // child is content.
    if (node->GetNumChildren() > node->GetTransformNodes().Size() || IsSpawnLocator(node->GetName()))
    {
        return true;
    }
    for (SceneNode* child : node->GetTransformNodes())
    {
        if (HoldsContent(child))
        {
            return true;
        }
    }
    return false;
}

void SetRotationAboutUp(SceneNode* node, float angle)
{
    node->SetRotation(Quaternion::FromAxisAngle(angle, Vector3(0.0f, 1.0f, 0.0f)));
}

} // namespace

// Turns a clip kind into a clip name. Kind 13 takes entry 3 and gives
// "tile_broken_collapse4_asset_anim"; kind 30 gives 7 after subtracting 23, so entry 1 of the
// factions and ending 3, "empire_tile_powerharvest_neighbour". The faction argument matters only
// for 20 and 21, because the drop kinds carry theirs in the number. A kind past the table gives an
// empty name.
String GetTileClipName(uint32_t kind, int32_t faction)
{
    String name;
    if (kind < 10)
    {
        name = String(kCollapseClips[kind]);
        name.Append("_anim");
    }
    else if (kind < 20)
    {
        name = String(kCollapseClips[kind - 10]);
        name.Append("_asset_anim");
    }
    else if (kind == 20 || kind == 21)
    {
        name = GetFactionName(faction);
        name.Append(kind == 20 ? "_harvester_harvest_anim" : "_harvester_powerharvest_anim");
    }
    else if (kind == 22)
    {
        name = String("tile_drop_impact");
    }
    else if (kind < kNumTileClipKinds)
    {
        name = String(kDropFactions[(kind - 23) / 4]);
        name.Append(kDropClips[(kind - 23) % 4]);
    }
    return name;
}

TileNode::TileNode(LevelSceneServices& services, Tile* tile, TransformNode* rootNode)
    : m_services(services), m_tile(tile), m_rootNode(rootNode)
{
    // Plants are chosen once for each locator key and kept, so a tile that is rebuilt or broken
    // later shows the same ones again.
    if (Vegetation* vegetation = m_services.GetVegetation())
    {
        for (auto it = vegetation->GetMappingTable().begin(); it != vegetation->GetMappingTable().end(); ++it)
        {
            Vector<VegetationPlacement> placements;
            vegetation->ChooseModels(placements, it.Key());
            m_vegetation.Insert(it.Key(), placements);
        }
    }
    // A whole number of sixty-degree steps, so that a hexagonal tile still fits its neighbours; a
    // draw of 2 turns the model by 120 degrees. PlaceTileModel applies the same angle to each new
    // model.
    m_angle = static_cast<float>(RandomInt(0, 5)) * kSixthOfATurn;
    InstantiateHighlightLayers();

    const TilePosition& position = m_tile->GetPosition();
    // The collision objects below carry the address of these tags as user data, which lets a hit
    // be traced to a kind, column and row. The tags must therefore stay in place for as long as
    // the objects exist.
    for (uint32_t kind = 0; kind < 4; ++kind)
    {
        m_tags[kind] = {kind, static_cast<int32_t>(position.column), static_cast<int32_t>(position.row)};
    }
    const ResourceScope* scope = m_services.GetResourceScope();
    const Vector<uint64_t> none;
    m_toppingObject = CreateCollisionObject(scope, HashText("TileToppingCollisionShape"),
                                            HashText("ToppingCollisionGroup"), none, true);
    m_pillarObject = CreateCollisionObject(scope, HashText("TilePillarCollisionShape"),
                                           HashText("PillarCollisionGroup"), none, true);
    // Created with group 0, unlike the others; Update gives it the movable or immovable walker
    // group.
    m_walkerObject = CreateCollisionObject(scope, HashText("WalkerCollisionShape"), 0, none, true);
    m_cannonBarrackObject = CreateCollisionObject(scope, HashText("CannonBarrackCollisionShape"),
                                                  HashText("CannonBarrackCollisionGroup"), none, true);
    // The order here must match the kind numbers in m_tags: 0 topping, 1 pillar, 2 walker, 3
    // cannon or barrack.
    CollisionObject* objects[4] = {m_toppingObject, m_pillarObject, m_walkerObject, m_cannonBarrackObject};
    for (uint32_t kind = 0; kind < 4; ++kind)
    {
        if (objects[kind] != nullptr)
        {
            objects[kind]->SetUserData(reinterpret_cast<uintptr_t>(&m_tags[kind]));
        }
    }
    // Only the topping and the pillar enter the world here, as every tile has them; the walker and
    // building objects stay out until there is something to pick.
    if (CollisionWorld* world = m_services.GetCollisionWorld())
    {
        if (m_toppingObject != nullptr)
        {
            world->AddObject(m_toppingObject);
        }
        if (m_pillarObject != nullptr)
        {
            world->AddObject(m_pillarObject);
        }
    }
    HideAllHighlights();
}

TileNode::~TileNode()
{
    DestroyCollisionObjects();
    // Clip players bind to scene nodes the scene still owns; they go before the nodes do.
    m_walkerClip.Reset();
    m_harvesterIdleClip.Reset();
    m_animations.Clear();
}

// Deletes the four objects and clears the pointers, so it can run twice: BreakTile calls it when
// the tile falls and the destructor calls it again, where deleting null does nothing.
void TileNode::DestroyCollisionObjects()
{
    // Each object leaves its world as it goes.
    for (CollisionObject** object : {&m_cannonBarrackObject, &m_walkerObject, &m_pillarObject, &m_toppingObject})
    {
        delete *object;
        *object = nullptr;
    }
}

uint32_t TileNode::GetTileIndex() const
{
    return m_tile->GetIndex();
}

int32_t TileNode::GetOwnerFaction() const
{
    const MatchSession* session = m_services.GetMatchSession();
    // An unowned tile, a missing session and an owner number the session does not accept all count
    // as neutral, so name building below never meets an invalid player.
    if (!m_tile->HasOwner() || session == nullptr ||
        !session->IsValidPlayerIndex(static_cast<uint32_t>(m_tile->GetOwner())))
    {
        return kFactionNeutral;
    }
    return session->GetPlayer(static_cast<uint32_t>(m_tile->GetOwner()))->GetFaction();
}

String TileNode::GetModelPrefix() const
{
    const int32_t faction = GetOwnerFaction();
    return faction == kFactionNeutral ? String("neutral") : GetFactionName(faction);
}

SceneNode* TileNode::FindBelowRoot(const char* name) const
{
    return FindSceneNodeByName(m_rootNode, HashedName(name));
}

// Keeps the result of a search until the scene's structure generation or the root changes, and
// keeps a failed search just the same. The name is not part of that test, so each NodeLookup must
// be used with one name only.
SceneNode* TileNode::FindBelowRootKept(HashedName name, NodeLookup& lookup) const
{
    const uint64_t generation = GetSceneStructureGeneration();
    if (lookup.generation != generation || lookup.root != m_rootNode)
    {
        lookup.node = FindSceneNodeByName(m_rootNode, name);
        lookup.root = m_rootNode;
        lookup.generation = generation;
    }
    return lookup.node;
}

SceneNode* TileNode::FindTileTransform() const
{
    static const HashedName kTile("TN_Tile");
    return FindBelowRootKept(kTile, m_tileLookup);
}

Vector3 TileNode::GetWorldPosition() const
{
    static const HashedName kAnim("tile_ANIM");
    const SceneNode* anim = FindSceneNodeByName(m_rootNode, kAnim);
    return (anim != nullptr ? anim : m_rootNode)->GetWorldMatrix().GetTranslation();
}

BoundingBox TileNode::GetBoundingBox() const
{
    const SceneNode* tile = FindTileTransform();
    const Vector3 c = (tile != nullptr ? tile : m_rootNode)->GetWorldMatrix().GetTranslation();
    // The box is flat, with the same y at both corners, and measures 23.3 by 27 around the tile's
    // centre.
    return BoundingBox(Vector3(c.x - 11.65f, c.y, c.z - 13.5f), Vector3(c.x + 11.65f, c.y, c.z + 13.5f));
}

void TileNode::PlaceTileModel(const String& sceneName)
{
    // The old subtree goes first, and with it the structures, plants and effects that hung in it.
    // Pointers into it are stale from here on, so callers must follow up with RefreshStructures.
    RemoveTransformChild(m_rootNode, HashedName("TN_Tile"));
    TransformNode* tileNode = m_rootNode->AddTransformNode(HashedName("TN_Tile"));
    InstantiateVisualSceneNode(m_services.GetResourceScope(), tileNode, sceneName.Text(), "tile_TRANSFORM");
    if (SceneNode* rotate = FindSceneNodeByName(tileNode, HashedName("tile_ROTATE")))
    {
        SetRotationAboutUp(rotate, m_angle);
    }
    else
    {
        LogMissingOnce("Tile model node tile_ROTATE in", sceneName.Text());
    }
}

void TileNode::RebuildTile()
{
    m_services.RemoveHarvesterLight(GetTileIndex());
    m_services.RemoveCannonBarrackLight(GetTileIndex());
    m_services.RemoveWalkerLight(GetTileIndex());
    m_harvesterNight = 0;
    m_cannonBarrackNight = 0;
    m_walkerNight = 0;

    // A tile that is collapsing gets the cracked model whatever its number of layers; otherwise
    // only the last layer does. An unowned tile with one layer uses "neutral_tile_cracked".
    const bool cracked = m_tile->GetState() == kTileCollapsing || m_tile->GetNumLayers() == 1;
    String sceneName = GetModelPrefix();
    sceneName.Append(cracked ? "_tile_cracked" : "_tile");
    PlaceTileModel(sceneName);

    const bool neutral = !m_tile->HasOwner();
    if (neutral)
    {
        PlaceAllVegetation();
    }
    RefreshStructures();
    if (neutral)
    {
        // Has to come after plants and structures are in place: pruned earlier, the still empty
        // locators they hang from would be taken away.
        PruneEmptyBranches();
    }
}

// Puts the structures of the Tile onto a freshly placed model, so it runs after PlaceTileModel.
// The flags are cleared first because the models they stood for went with the old subtree.
void TileNode::RefreshStructures()
{
    SetTileHeight(m_tile->GetNumLayers(), 0.0f);
    ApplyLayerMaterial();
    m_hasHarvester = false;
    m_hasCannon = false;
    m_hasBarrack = false;
    m_hasWalker = false;
    if (m_tile->HasHarvester())
    {
        AddHarvesterModel();
    }
    // Cannon and barrack together share one combined model, so this test has to precede the two
    // single ones.
    if (m_tile->HasCannon() && m_tile->HasBarrack())
    {
        AddCannonBarrackModel();
    }
    else if (m_tile->HasCannon())
    {
        AddCannonModel();
    }
    else if (m_tile->HasBarrack())
    {
        AddBarrackModel();
    }
    if (m_tile->GetNumTotalSoldiers() > 0)
    {
        AddWalkerModel();
    }
    else
    {
        // The old walker model went with the tile model: nothing may still pick it or play on it.
        if (m_walkerObject != nullptr && m_walkerObject->GetWorld() != nullptr)
        {
            m_walkerObject->GetWorld()->RemoveObject(m_walkerObject);
        }
        m_walkerClip.Reset();
        m_services.RemoveWalkerLight(GetTileIndex());
    }
    m_harvesterState = 0;
    m_cannonState = 0;
    m_barrackState = 0;
    m_walkerState = 0;
    ApplyHarvesterMaterial();
    ApplyCannonBarrackMaterial();
    ApplyWalkerMaterials();
    // Comes last, when the new nodes exist: clips still playing were bound to nodes of the model
    // that was replaced.
    RebindAnimations();
}

void TileNode::RebindAnimations()
{
    SceneNode* tileNode = FindTileTransform();
    SceneNode* harvester = FindHarvesterTransform();
    for (TileAnimation& animation : m_animations)
    {
        // The same split as in PlayTileAnimation, where keys 20 and 21 play on the harvester and
        // the others on the tile. There is no fallback to the root here; a clip whose node is
        // missing is not rebound.
        SceneNode* node = animation.key == 20 || animation.key == 21 ? harvester : tileNode;
        if (node != nullptr)
        {
            animation.player->Rebind(node);
        }
    }
    if (m_hasHarvester && m_harvesterIdleClip.Get() != nullptr && harvester != nullptr)
    {
        m_harvesterIdleClip->Rebind(harvester);
    }
    SceneNode* walker = FindWalkerLocator();
    if (m_hasWalker && m_walkerClip.Get() != nullptr && walker != nullptr)
    {
        m_walkerClip->Rebind(walker);
    }
}

// A null name stands for the root node. Only the position is copied, so the object keeps its own
// rotation, and a missing object or node leaves everything as it was.
void TileNode::MoveObjectTo(CollisionObject* object, const char* nodeName)
{
    const SceneNode* node = nodeName != nullptr ? FindBelowRoot(nodeName) : m_rootNode;
    if (object != nullptr && node != nullptr)
    {
        const Vector3 at = node->GetWorldMatrix().GetTranslation();
        object->SetPosition(at.x, at.y, at.z);
    }
}

void TileNode::Update()
{
    const float seconds = m_services.GetFrameSeconds();
    for (auto it = m_animations.begin(); it != m_animations.end();)
    {
        auto entry = it;
        // The iterator moves on before the clip is updated, so erasing the finished entry does not
        // leave the loop standing on a removed element.
        ++it;
        entry->player->Update(seconds);
        if (entry->player->IsFinished())
        {
            // Leaving the list is what makes IsAnimationIdle true again for this key.
            m_animations.Erase(entry);
        }
    }
    ApplyHarvesterMaterial();
    ApplyCannonBarrackMaterial();
    ApplyWalkerMaterials();

    // The idle clip waits while a harvest (20) or power harvest (21) plays on the same node, since
    // both would drive it at once. It is not reset, so it goes on from where it stopped.
    if (m_hasHarvester && m_tile->HasHarvester() && m_tile->IsHarvesterActive() && IsAnimationIdle(20) &&
        IsAnimationIdle(21) && m_harvesterIdleClip.Get() != nullptr)
    {
        m_harvesterIdleClip->Update(seconds);
    }
    if (m_walkerClip.Get() != nullptr && m_hasWalker)
    {
        m_walkerClip->Update(seconds);
    }

    // The object is null once BreakTile has deleted it, while Update still has to run for the
    // collapse clips.
    if (m_walkerObject != nullptr)
    {
        const MatchSession* session = m_services.GetMatchSession();
        // Ownership is tested before the owner is cast to unsigned for the comparison. The active
        // soldiers count here, not the total: a walker whose soldiers have all moved stays visible
        // but changes to the immovable group.
        const bool movable = m_tile->HasOwner() && session != nullptr &&
                             static_cast<uint32_t>(m_tile->GetOwner()) == session->GetCurrentPlayer() &&
                             m_tile->GetNumActiveSoldiers() > 0;
        const uint64_t group = movable ? WalkerGroup() : ImmovableWalkerGroup();
        // Compared first, so the group is set only when it changes and not on every frame.
        if (m_walkerObject->GetGroupName() != group)
        {
            m_walkerObject->SetCollisionGroup(group);
        }
        if (m_hasWalker)
        {
            MoveObjectTo(m_walkerObject, "TN_Walker");
        }
    }
    // The root moves with the height of the stack, so these two are brought after it each frame.
    MoveObjectTo(m_toppingObject, nullptr);
    MoveObjectTo(m_pillarObject, nullptr);
    if (m_cannonBarrackObject != nullptr && m_hasCannon)
    {
        MoveObjectTo(m_cannonBarrackObject, "TN_CannonBarrack");
    }
}

void TileNode::SetTileHeight(uint32_t layers, float extra)
{
    Vector3 translation = m_rootNode->GetTranslation();
    // Each layer is 6 units high and extra is a fraction of a layer: 3 layers with an extra of 0.5
    // put the root at 21. The x and z of the root are kept.
    translation.y = (static_cast<float>(layers) + extra) * 6.0f;
    m_rootNode->SetTranslation(translation);
}

int32_t TileNode::GetRotationSteps() const
{
    const float degrees = m_angle * 360.0f / kTwoPi;
    return static_cast<int32_t>(std::ceil(degrees / 60.0f));
}

String TileNode::GetLayerMaterialName() const
{
    // Goes by the layer count alone, whereas RebuildTile also picks the cracked model for a
    // collapsing tile.
    String name(m_tile->GetNumLayers() == 1 ? "cracked_tile_material" : "non_cracked_tile_material");
    name.Append(GetVisualThemeSuffix(m_services.GetVisualTheme()).Text());
    return name;
}

HashedName TileNode::GetTileMeshName() const
{
    String name = GetModelPrefix();
    name.Append("_tile_TRANSFORM");
    return HashedName(name);
}

void TileNode::ApplyLayerMaterial()
{
    static const uint64_t group = HashText("TileLayerTextures");
    const ResourceHandle material =
        FindMaterial(m_services.GetResourceScope(), HashText(GetLayerMaterialName().Text()), group);
    SceneNode* rotate = FindBelowRoot("tile_ROTATE");
    if (rotate == nullptr)
    {
        LogMissingOnce("Tile model node", "tile_ROTATE");
        return;
    }
    // A collapsing tile returns here, before the search for the single tile mesh that an intact
    // model has.
    if (m_tile->GetState() == kTileCollapsing)
    {
        // The pieces of a broken or cracked falling tile each carry their own mesh.
        for (SceneNode* piece : rotate->GetTransformNodes())
        {
            for (SceneNode* mesh : piece->GetMeshInstanceNodes())
            {
                SetMeshPartMaterials(mesh, material);
            }
        }
        return;
    }
    const HashedName meshName = GetTileMeshName();
    if (SceneNode* mesh = FindInTypedLists(rotate, 1, meshName))
    {
        SetMeshPartMaterials(mesh, material);
    }
    else
    {
        String name = GetModelPrefix();
        name.Append("_tile_TRANSFORM");
        LogMissingOnce("Tile mesh", name.Text());
    }
}

float TileNode::GetHeight() const
{
    return m_rootNode->GetTranslation().y;
}

// Starts the clip for a key and lists it so that Update advances it. The caller shares the player,
// which therefore outlives its removal from the list for as long as the caller holds it. Playing
// the same key twice lists it twice.
SharedPtr<ClipPlayer> TileNode::PlayTileAnimation(uint32_t key)
{
    // Keys beyond the table name no clip: nothing starts.
    if (key >= kNumTileClipKinds)
    {
        return SharedPtr<ClipPlayer>();
    }
    SceneNode* node = key == 20 || key == 21 ? FindHarvesterTransform() : FindTileTransform();
    if (node == nullptr)
    {
        node = m_rootNode;
    }
    SharedPtr<ClipPlayer> player(new ClipPlayer(m_services.GetResourceScope(), node,
                                                HashedName(GetTileClipName(key, GetOwnerFaction())), 1.0f, 1.0f,
                                                IsLoopingClip(key), false));
    m_animations.PushBack({static_cast<int32_t>(key), player});
    player->Start();
    return player;
}

// Idle means that no entry with this key is listed, so a clip that has reached its end still
// counts as playing until the next Update removes it.
bool TileNode::IsAnimationIdle(uint32_t key) const
{
    for (const TileAnimation& animation : m_animations)
    {
        if (animation.key == static_cast<int32_t>(key))
        {
            return false;
        }
    }
    return true;
}

// With several clips of one key the latest started wins, as the loop runs on to the end. Zero is
// returned when none plays, which looks the same as a clip at its beginning; IsAnimationIdle tells
// them apart.
float TileNode::GetAnimationTime(uint32_t key) const
{
    float time = 0.0f;
    for (const TileAnimation& animation : m_animations)
    {
        if (animation.key == static_cast<int32_t>(key))
        {
            time = animation.player->GetTime();
        }
    }
    return time;
}

float TileNode::GetAnimationEndTime(uint32_t key) const
{
    float time = 0.0f;
    for (const TileAnimation& animation : m_animations)
    {
        if (animation.key == static_cast<int32_t>(key))
        {
            time = animation.player->GetEndTime();
        }
    }
    return time;
}

uint32_t TileNode::GetAnimationCount() const
{
    uint32_t count = 0;
    for (auto it = m_animations.begin(); it != m_animations.end(); ++it)
    {
        ++count;
    }
    return count;
}

// The order carries the work: the broken model must be in place before the structures, the effects
// and the two clips, since all of them attach to its nodes.
void TileNode::BreakTile(uint32_t firstKey, uint32_t secondKey)
{
    m_broken = true;
    String sceneName = GetModelPrefix();
    sceneName.Append("_tile_broken");
    PlaceTileModel(sceneName);
    RefreshStructures();
    if (!m_tile->HasOwner())
    {
        PlaceAllVegetation();
        // Pruning spares the particle_SPAWN locators, although they are empty, because
        // HoldsContent counts them; SpawnCollapseEffects needs them just below.
        PruneEmptyBranches();
        if (Scene* scene = m_services.GetScene())
        {
            scene->UpdateTransforms();
        }
    }
    SpawnCollapseEffects(FindTileTransform());
    PlayTileAnimation(firstKey);
    PlayTileAnimation(secondKey);
    // From here on the tile can no longer be picked. It comes last because RefreshStructures above
    // still works with the walker object.
    DestroyCollisionObjects();
}

void TileNode::SpawnCollapseEffects(SceneNode* tileNode)
{
    const SharedPtr<ParticleScene> particles = m_services.GetParticleScene();
    if (tileNode == nullptr || particles.Get() == nullptr)
    {
        return;
    }
    const ParticleConfigurationName configuration{HashText("Tile_Collapse"), HashText("Tile_Collapse")};
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (SceneNode* spawn = FindSceneNodeByName(tileNode, HashedName(kSpawnLocators[i])))
        {
            AddEffectNode(spawn, HashedName(kCollapseEffects[i]), m_services.GetResourceScope(), configuration,
                          particles);
        }
        else
        {
            LogMissingOnce("Tile model locator", kSpawnLocators[i]);
        }
    }
}

void TileNode::PlaceAllVegetation()
{
    // The entries point at locators of the model that was replaced, so the list is emptied before
    // the plants are placed anew.
    m_trees = Vector<TreeEntry>();
    for (auto it = m_vegetation.begin(); it != m_vegetation.end(); ++it)
    {
        PlaceVegetation(it.Key());
    }
}

const Vector<VegetationPlacement>* TileNode::GetVegetationChoice(HashedName key) const
{
    // Points into the node's own table, so it holds only while that table is unchanged; an unknown
    // key gives null.
    return m_vegetation.Contains(key) ? &m_vegetation.Get(key) : nullptr;
}

void TileNode::PlaceVegetation(HashedName key)
{
    // The key is at the same time the name of the locator node in the model. A model without that
    // locator just goes without the plant.
    SceneNode* locator = FindSceneNodeByName(m_rootNode, key);
    if (locator == nullptr || !m_vegetation.Contains(key))
    {
        return;
    }
    const Vector<VegetationPlacement>& placements = m_vegetation.Get(key);
    for (uint32_t i = 0; i < placements.Size(); ++i)
    {
        const VegetationPlacement& placement = placements.At(i);
        InstantiateVisualSceneNode(m_services.GetResourceScope(), locator, placement.model.Text(),
                                   "vegetation_TRANSFORM");
        // Scale and angle are set on the locator, not on the cloned model, so whatever hangs from
        // it is scaled and turned with it.
        locator->SetScale(Vector3(placement.scale, placement.scale, placement.scale));
        SetRotationAboutUp(locator, placement.angle);
        if (std::strcmp(placement.model.Text(), "tree01") == 0)
        {
            m_trees.PushBack({locator, 0.0f, -1.0f});
        }
    }
}

// Removes branches of the tile model that show nothing. A branch without content is scheduled for
// removal whole and not entered; one with content is kept and its children are tested in turn. If
// a node has one child with a mesh and one empty child, the node stays and only the empty child
// goes. The search begins with the children, so TN_Tile itself is never removed.
void TileNode::PruneEmptyBranches()
{
    Scene* scene = m_services.GetScene();
    SceneNode* tileNode = FindTileTransform();
    if (scene == nullptr || tileNode == nullptr)
    {
        return;
    }
    Vector<SceneNode*> pending;
    for (SceneNode* child : tileNode->GetTransformNodes())
    {
        pending.PushBack(child);
    }
    while (!pending.IsEmpty())
    {
        // Taken from the end, which makes the vector a stack and avoids recursion for the outer
        // walk.
        SceneNode* node = pending.At(pending.Size() - 1);
        pending.Resize(pending.Size() - 1);
        if (!HoldsContent(node))
        {
            scene->ScheduleRemoval(node);
            continue;
        }
        for (SceneNode* child : node->GetTransformNodes())
        {
            pending.PushBack(child);
        }
    }
}

void TileNode::SpawnEffect(TileEffect effect, int32_t faction)
{
    // Indexed by the effect number, so the rows must stay in the order of the TileEffect
    // constants.
    static const WorldEffectSpawn kSpawns[kNumTileEffects] = {
        {"TileTakeover_{0}", "take_over_effect", kEffectAtTileRoot},
        {"Taxi_Pickup_{0}", "taxi_pickup_effect", kEffectAtWalker},
        {"Taxi_Dropoff_{0}", "taxi_dropoff_effect", kEffectAtWalker},
        {"Build_Cannonbarrack_{0}", "build_barrack_effect", kEffectAtCannonBarrack},
        {"Build_Cannonbarrack_{0}", "build_cannon_effect", kEffectAtCannonBarrack},
        {"Build_Harvester_{0}", "build_harvester_effect", kEffectAtHarvester},
        {"Build_Walker_{0}", "build_walker_effect", kEffectAtWalker},
        {"Canon_Fire_{0}", "cannon_fire_effect", kEffectAtCannonBarrack},
        {"Canon_Hit_{0}", "cannon_impact_effect", kEffectAtTileRoot},
        {"Tile_Drop_{0}", "tile_drop_effect", kEffectAtTileRoot},
        {"Tile_Drop_Broken_{0}", "tile_drop_broken_effect", kEffectAtTileRoot},
        {"Tile_Drop_Powerharvest_{0}", "tile_drop_effect", kEffectAtTileRoot},
    };
    // Indexed by the parent value of the chosen row, in the order of the kEffectAt constants; the
    // null entry stands for the tile's root node, which needs no search.
    static const char* const kLocators[] = {nullptr, "cannonbarrack_TRANSFORM", "harvester_TRANSFORM",
                                            "walker_TRANSFORM"};
    if (effect >= kNumTileEffects)
    {
        return;
    }
    // Count and faction record the request, so they change even when the locator is missing and
    // nothing appears.
    ++m_effectCounts[effect];
    m_effectFactions[effect] = faction;
    const WorldEffectSpawn& spawn = kSpawns[effect];
    const char* locator = kLocators[spawn.parent];
    SceneNode* parent =
        locator == nullptr ? m_rootNode : FindSceneNodeByName(m_rootNode, HashedName(locator));
    const SharedPtr<ParticleScene> particles = m_services.GetParticleScene();
    const ResourceScope* scope = m_services.GetResourceScope();
    // A missing locator (its model is not there) skips the effect.
    SpawnWorldEffect(parent, scope, spawn, faction, particles);
    // Firing has a second effect at the end of the barrel, besides the one from the table. The
    // muzzle is searched inside the building only, and it is passed as null, like a missing
    // locator above, when there is no building or no such node.
    if (effect == kTileEffectCannonFire)
    {
        SceneNode* building = FindBuildingTransform();
        SceneNode* muzzle = building != nullptr ? FindSceneNodeByName(building, HashedName("shell_SPAWN_end")) : nullptr;
        SpawnWorldEffect(muzzle, scope, WorldEffectSpawn{"Canon_FireDirection_{0}", "cannon_fire_muzzleflash", kEffectAtTileRoot},
                         faction, particles);
    }
}

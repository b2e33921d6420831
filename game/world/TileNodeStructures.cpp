// The structures and walker a tile carries: their models inside the tile model, the nodes the
// action sequences drive, and their day, night and inactive looks.

#include "Core/Random.h"
#include "model/FactionNames.h"
#include "model/Tile.h"
#include "Render/CollisionWorld.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "world/LevelSceneServices.h"
#include "world/SceneInstancing.h"
#include "world/TileNode.h"
#include "world/WorldLog.h"

namespace
{
// The row is the kind passed to InstantiateModel. The first column completes the scene name after
// the faction prefix, the second names the node to instantiate from that scene: kind 5 gives
// "{F}_harvester" and "harvester_TRANSFORM". Both tile rows share one node name, so whole and
// cracked tiles differ by scene alone.
const char* const kModelKinds[7][2] = {
    {"tile", "tile_TRANSFORM"},       {"tile_cracked", "tile_TRANSFORM"},
    {"cannon", "cannon_TRANSFORM"},   {"barrack", "barrack_TRANSFORM"},
    {"cannonbarrack", "cannonbarrack_TRANSFORM"}, {"harvester", "harvester_TRANSFORM"},
    {"walker", "walker_TRANSFORM"},
};
// Row numbers of kModelKinds, so the two must keep the same order. Rows 0 and 1, the tile models,
// have no constant here.
enum : uint32_t
{
    kModelCannon = 2,
    kModelBarrack = 3,
    kModelCannonBarrack = 4,
    kModelHarvester = 5,
    kModelWalker = 6,
};

ResourceHandle FindStateMaterial(const ResourceScope* scope, const String& name)
{
    // Static, so the group name is hashed on the first call and reused afterwards.
    static const uint64_t group = HashText("materials");
    return FindMaterial(scope, HashText(name.Text()), group);
}

// "{F}_{kind}_" followed by the state word.
String StateMaterialName(int32_t faction, const char* kind, const char* state)
{
    String name = GetFactionName(faction);
    name.Append("_");
    name.Append(kind);
    name.Append("_");
    name.Append(state);
    return name;
}

// Returns string literals, so the same word comes back as the same pointer on repeated calls.
// ApplyHarvesterMaterial relies on this when it compares state words by address.
const char* DayWord(uint32_t night)
{
    return night != 0 ? "nighttime" : "daytime";
}

// 0 without the structure, 1 inactive, 2 active.
uint32_t StateWord(bool present, bool active)
{
    return !present ? 0u : (active ? 2u : 1u);
}
} // namespace

void SetMeshPartMaterials(SceneNode* mesh, const ResourceHandle& material)
{
    // The cast is unchecked: the caller must pass a node that really is a MeshInstanceNode, as
    // ApplyMaterialRecursive does by walking GetMeshInstanceNodes.
    const auto* instance = static_cast<const MeshInstanceNode*>(mesh);
    for (MeshPart* const* part = instance->PartsBegin(); part != instance->PartsEnd(); ++part)
    {
        (*part)->SetMaterial(material);
    }
}

void RemoveTransformChild(SceneNode* parent, HashedName name)
{
    const Vector<SceneNode*>& children = parent->GetTransformNodes();
    for (uint32_t i = 0; i < children.Size(); ++i)
    {
        if (children.At(i)->GetName() == name)
        {
            // The loop holds a reference to the parent's live child list, so it must end once an
            // entry is taken out. With duplicate names the first match goes and the others stay;
            // without a match nothing changes.
            parent->RemoveTransformNode(i);
            return;
        }
    }
}

void ApplyMaterialRecursive(SceneNode* node, const ResourceHandle& material)
{
    for (SceneNode* mesh : node->GetMeshInstanceNodes())
    {
        SetMeshPartMaterials(mesh, material);
    }
    for (SceneNode* child : node->GetChildren())
    {
        ApplyMaterialRecursive(child, material);
    }
}

void TileNode::InstantiateModel(SceneNode* parent, uint32_t kind)
{
    // Keeps the table access below in range; the 7 must follow the row count of kModelKinds. An
    // unknown kind adds nothing and is not logged.
    if (kind >= 7)
    {
        return;
    }
    // The prefix follows the current owner, so a model built before a change of owner keeps the
    // old faction's scene until it is built again.
    String sceneName = GetFactionName(GetOwnerFaction());
    sceneName.Append("_");
    sceneName.Append(kModelKinds[kind][0]);
    InstantiateVisualSceneNode(m_services.GetResourceScope(), parent, sceneName.Text(), kModelKinds[kind][1]);
}

SceneNode* TileNode::FindHarvesterTransform() const
{
    static const HashedName kHarvester("harvester_TRANSFORM");
    return FindBelowRootKept(kHarvester, m_harvesterLookup);
}

SceneNode* TileNode::FindCannonBarrackTransform() const
{
    return FindBelowRoot("cannonbarrack_TRANSFORM");
}

SceneNode* TileNode::FindWalkerLocator() const
{
    return FindBelowRoot("walker_TRANSFORM");
}

SceneNode* TileNode::FindShellSpawnBegin() const
{
    return FindBelowRoot("shell_SPAWN_begin");
}

SceneNode* TileNode::FindShellSpawnEnd() const
{
    return FindBelowRoot("shell_SPAWN_end");
}

void TileNode::RotateCodeNode(const char* name, const Quaternion& rotation)
{
    // A node named after the node's rotation channel wins over the node itself.
    const HashedName node(name);
    // The channel node's name is never spelled out: its hash is computed by combining the hash of
    // the plain name with that of "Rotation". The plain name is searched for only when this lookup
    // finds nothing.
    SceneNode* target =
        FindSceneNodeByName(m_rootNode, HashedName(HashCombine(node.Value(), HashText("Rotation"))));
    if (target == nullptr)
    {
        target = FindSceneNodeByName(m_rootNode, node);
    }
    if (target == nullptr)
    {
        LogMissingOnce("Cannon model node", name);
        return;
    }
    target->SetRotation(rotation);
}

void TileNode::RotateTurret(const Quaternion& rotation)
{
    RotateCodeNode("turret_code_anim_MESH_ROTATE", rotation);
}

void TileNode::RotateBarrel(const Quaternion& rotation)
{
    RotateCodeNode("barrel_code_anim_MESH_ROTATE", rotation);
}

// Goes by the model flags, not the tile record: cannon alone gives "cannon", both give
// "cannonbarrack", and anything without a cannon gives "barrack", even when there is no barrack
// either.
const char* TileNode::GetBuildingName() const
{
    if (!m_hasCannon)
    {
        return "barrack";
    }
    return m_hasBarrack ? "cannonbarrack" : "cannon";
}

SceneNode* TileNode::FindBuildingTransform() const
{
    String name(GetBuildingName());
    name.Append("_TRANSFORM");
    // For a single structure this is a node inside the instantiated model, such as
    // "cannon_TRANSFORM". With both structures the name equals that of the tile model's locator,
    // which has the combined model in its subtree, so a recursive material pass from there still
    // covers it.
    return FindBelowRoot(name.Text());
}

void TileNode::AddHarvesterModel()
{
    SceneNode* locator = FindHarvesterTransform();
    if (locator == nullptr)
    {
        LogMissingOnce("Tile model locator", "harvester_TRANSFORM");
    }
    else
    {
        // The model hangs below a node of its own, which leaves the locator in place. No earlier
        // TN_Harvester is removed here, so a second call on the same tile model would add a second
        // one.
        InstantiateModel(locator->AddTransformNode(HashedName("TN_Harvester")), kModelHarvester);
    }
    m_hasHarvester = true;
    m_services.AddHarvesterLight(GetTileIndex());

    String clipName = GetFactionName(GetOwnerFaction());
    clipName.Append("_harvester_idle_anim");
    // Without a locator the clip is bound to the tile's root node, so m_harvesterIdleClip is set
    // after this call in either case.
    m_harvesterIdleClip.Reset(new ClipPlayer(m_services.GetResourceScope(), locator != nullptr ? locator : m_rootNode,
                                             HashedName(clipName), 1.0f, 1.0f, true, false));
    // A random start within the clip's length keeps harvesters built together from moving in step.
    m_harvesterIdleClip->SetTime(RandomFloat(0.0f, m_harvesterIdleClip->GetEndTime()));
    m_harvesterIdleClip->Start();
}

void TileNode::AddCannonBarrackModel()
{
    SceneNode* locator = FindCannonBarrackTransform();
    if (locator == nullptr)
    {
        LogMissingOnce("Tile model locator", "cannonbarrack_TRANSFORM");
    }
    else
    {
        // The flags still describe what stood before this call, so they must be tested before both
        // are set below. Cannon, barrack and the combined model all use the child name
        // TN_CannonBarrack; the old one has to leave first, or the single model would stay inside
        // the combined one.
        if (m_hasBarrack || m_hasCannon)
        {
            RemoveTransformChild(locator, HashedName("TN_CannonBarrack"));
        }
        InstantiateModel(locator->AddTransformNode(HashedName("TN_CannonBarrack")), kModelCannonBarrack);
    }
    m_hasCannon = true;
    m_hasBarrack = true;
    if (m_cannonBarrackObject != nullptr && m_services.GetCollisionWorld() != nullptr)
    {
        m_services.GetCollisionWorld()->AddObject(m_cannonBarrackObject);
    }
    m_services.AddCannonBarrackLight(GetTileIndex());
}

void TileNode::AddCannonModel()
{
    // A cannon joining a barrack does not add a second model: the barrack's model is replaced by
    // the combined one. For example, with m_hasBarrack set and m_hasCannon clear,
    // AddCannonBarrackModel removes the barrack's TN_CannonBarrack and adds row 4 of kModelKinds.
    if (m_hasBarrack)
    {
        AddCannonBarrackModel();
    }
    else
    {
        if (SceneNode* locator = FindCannonBarrackTransform())
        {
            InstantiateModel(locator->AddTransformNode(HashedName("TN_CannonBarrack")), kModelCannon);
        }
        else
        {
            LogMissingOnce("Tile model locator", "cannonbarrack_TRANSFORM");
        }
        if (m_cannonBarrackObject != nullptr && m_services.GetCollisionWorld() != nullptr)
        {
            m_services.GetCollisionWorld()->AddObject(m_cannonBarrackObject);
        }
    }
    m_hasCannon = true;
    m_services.AddCannonBarrackLight(GetTileIndex());
}

void TileNode::AddBarrackModel()
{
    // Mirror of AddCannonModel: a standing cannon is replaced by the combined model, otherwise the
    // barrack model goes below the same locator under the same child name.
    if (m_hasCannon)
    {
        AddCannonBarrackModel();
    }
    else if (SceneNode* locator = FindCannonBarrackTransform())
    {
        InstantiateModel(locator->AddTransformNode(HashedName("TN_CannonBarrack")), kModelBarrack);
    }
    else
    {
        LogMissingOnce("Tile model locator", "cannonbarrack_TRANSFORM");
    }
    m_hasBarrack = true;
    m_services.AddCannonBarrackLight(GetTileIndex());
}

void TileNode::AddWalkerModel()
{
    SceneNode* locator = FindWalkerLocator();
    SceneNode* walker = nullptr;
    if (locator == nullptr)
    {
        LogMissingOnce("Tile model locator", "walker_TRANSFORM");
    }
    else
    {
        walker = locator->AddTransformNode(HashedName("TN_Walker"));
        InstantiateModel(walker, kModelWalker);
    }
    if (m_walkerObject != nullptr && m_services.GetCollisionWorld() != nullptr)
    {
        m_services.GetCollisionWorld()->AddObject(m_walkerObject);
        if (walker != nullptr)
        {
            // The walker node was created just now, so its world matrix must be computed from the
            // locator's before the translation is read; otherwise the pick shape would be placed
            // from a matrix that does not yet reflect the locator. Without a locator the shape
            // still joins the collision world but keeps its previous position.
            walker->UpdateWorld(locator->GetWorldMatrix(), true);
            const Vector3 at = walker->GetWorldMatrix().GetTranslation();
            m_walkerObject->SetPosition(at.x, at.y, at.z);
        }
    }
    m_hasWalker = true;
    // A new model wears nothing of the old one's look: the next material step applies its look and
    // starts its clip whatever state the soldiers are in.
    m_walkerState = 0;
    m_services.AddWalkerLight(GetTileIndex());
}

void TileNode::RemoveWalkerModel()
{
    // Only the TN_Walker child goes. The locator remains, so AddWalkerModel can find it when
    // soldiers return.
    if (SceneNode* locator = FindWalkerLocator())
    {
        RemoveTransformChild(locator, HashedName("TN_Walker"));
    }
    // Asks the shape itself which world it is in, so a shape that was never added is left alone.
    // The pointer is kept, and AddWalkerModel adds the same shape again.
    if (m_walkerObject != nullptr && m_walkerObject->GetWorld() != nullptr)
    {
        m_walkerObject->GetWorld()->RemoveObject(m_walkerObject);
    }
    m_hasWalker = false;
    m_walkerClip.Reset();
    m_services.RemoveWalkerLight(GetTileIndex());
}

void TileNode::SyncWalkerModel()
{
    // Counts all soldiers, active or not; activity only changes the look in ApplyWalkerMaterials.
    // Going from 0 to 3 soldiers builds the model, 3 to 1 changes nothing, and 1 to 0 removes it,
    // so repeated calls are harmless.
    const bool soldiers = m_tile->GetNumTotalSoldiers() > 0;
    if (soldiers && !m_hasWalker)
    {
        AddWalkerModel();
    }
    else if (!soldiers && m_hasWalker)
    {
        RemoveWalkerModel();
    }
}

void TileNode::ApplyHarvesterMaterial()
{
    if (!m_tile->HasOwner() || !m_tile->HasHarvester())
    {
        return;
    }
    const int32_t faction = GetOwnerFaction();
    const char* state = m_tile->IsHarvesterActive() ? DayWord(m_harvesterNight) : "inactive";
    // This runs in every frame: the name is made and hashed again only when its parts change.
    if (m_harvesterMaterial.state != state || m_harvesterMaterial.faction != faction)
    {
        m_harvesterMaterial.name = HashText(StateMaterialName(faction, "harvester", state).Text());
        m_harvesterMaterial.faction = faction;
        m_harvesterMaterial.state = state;
    }
    if (SceneNode* locator = FindHarvesterTransform())
    {
        static const uint64_t group = HashText("materials");
        // Applied on each call, even when the name is unchanged, so harvester nodes that were
        // replaced get their look without any reset of state. Only the string building and hashing
        // are saved.
        ApplyMaterialRecursive(locator, FindMaterial(m_services.GetResourceScope(), m_harvesterMaterial.name, group));
    }
    else
    {
        LogMissingOnce("Tile model locator", "harvester_TRANSFORM");
    }
    m_appliedHarvesterNight = m_harvesterNight;
}

void TileNode::ApplyCannonBarrackMaterial()
{
    if (!m_tile->HasOwner())
    {
        return;
    }
    const bool hasCannon = m_tile->HasCannon();
    const bool hasBarrack = m_tile->HasBarrack();
    // The state is asked for only when the structure exists. An absent structure gives 0, so
    // building or losing one counts as a change just as switching between 1 and 2 does.
    const uint32_t cannon = StateWord(hasCannon, hasCannon && m_tile->IsCannonActive());
    const uint32_t barrack = StateWord(hasBarrack, hasBarrack && m_tile->IsBarrackActive());
    const bool changed =
        cannon != m_cannonState || barrack != m_barrackState || m_cannonBarrackNight != m_appliedCannonBarrackNight;
    if (changed && (hasCannon || hasBarrack))
    {
        const int32_t faction = GetOwnerFaction();
        const char* day = DayWord(m_cannonBarrackNight);
        String name;
        // The combined model has one material for both structures, the cannon's word first and the
        // barrack's second. By day, an active cannon with an inactive barrack gives
        // "daytime_inactive", the reverse gives "inactive_daytime", and two equal states are
        // written once, as "daytime" or "inactive".
        if (hasCannon && hasBarrack)
        {
            String state;
            if (cannon == 2 && barrack == 2)
            {
                state = String(day);
            }
            else if (barrack == 2)
            {
                state = String("inactive_");
                state.Append(day);
            }
            else if (cannon == 2)
            {
                state = String(day);
                state.Append("_inactive");
            }
            else
            {
                state = String("inactive");
            }
            name = StateMaterialName(faction, "cannonbarrack", state.Text());
        }
        else
        {
            // Exactly one structure stands here, so its own state word decides; the absent one's
            // is 0.
            const bool active = (hasCannon ? cannon : barrack) == 2;
            name = StateMaterialName(faction, hasCannon ? "cannon" : "barrack", active ? day : "inactive");
        }
        if (SceneNode* building = FindBuildingTransform())
        {
            ApplyMaterialRecursive(building, FindStateMaterial(m_services.GetResourceScope(), name));
        }
        else
        {
            LogMissingOnce("Tile building node", GetBuildingName());
        }
    }
    // Remembered even if the building node was missing, so the material is not tried again until a
    // state or the night flag changes.
    m_appliedCannonBarrackNight = m_cannonBarrackNight;
    m_cannonState = cannon;
    m_barrackState = barrack;
}

void TileNode::ApplyWalkerMaterials()
{
    if (!m_tile->HasOwner() || !m_hasWalker)
    {
        return;
    }
    const bool active = m_tile->GetNumActiveSoldiers() > 0;
    // State 0, set for a new model, differs from both 1 and 2, so one of these two is then true.
    // With 2 active soldiers by day, the first call applies "{F}_walker_daytime", starts the
    // active clip and stores 2; the next call finds nothing to do.
    const bool toIdle = !active && m_walkerState != 1;
    const bool toActive = active && m_walkerState != 2;
    const bool nightChanged = m_walkerNight != m_appliedWalkerNight;
    if (toIdle || toActive || nightChanged || m_walkerState == 0)
    {
        const String name =
            StateMaterialName(GetOwnerFaction(), "walker", active ? DayWord(m_walkerNight) : "inactive");
        if (SceneNode* locator = FindWalkerLocator())
        {
            ApplyMaterialRecursive(locator, FindStateMaterial(m_services.GetResourceScope(), name));
        }
        else
        {
            LogMissingOnce("Tile model locator", "walker_TRANSFORM");
        }
    }
    m_appliedWalkerNight = m_walkerNight;
    // A change of night alone reaches neither branch: the material is replaced above while the
    // running clip keeps its time.
    if (toActive)
    {
        StartWalkerClip("_walker_active_anim");
        m_walkerState = 2;
    }
    else if (toIdle)
    {
        StartWalkerClip("_walker_idle_anim");
        m_walkerState = 1;
    }
}

void TileNode::StartWalkerClip(const char* suffix)
{
    SceneNode* locator = FindWalkerLocator();
    if (locator == nullptr)
    {
        // Drops the previous clip rather than leaving it playing. The caller stores the new state
        // regardless, so a clip is next tried when the soldiers' state changes or a new walker
        // model is added.
        m_walkerClip.Reset();
        return;
    }
    String clipName = GetFactionName(GetOwnerFaction());
    clipName.Append(suffix);
    m_walkerClip.Reset(
        new ClipPlayer(m_services.GetResourceScope(), locator, HashedName(clipName), 1.0f, 1.0f, true, false));
    // As with the harvester, a random start time keeps walkers from moving in step.
    m_walkerClip->SetTime(RandomFloat(0.0f, m_walkerClip->GetEndTime()));
    m_walkerClip->Start();
}

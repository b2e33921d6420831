// A tile node alone, against a level of hand-built models and a stand-in for its scene: the fixture
// the tile node tests share.
#pragma once

#include "Core/ResourceScope.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "Particles/ParticleScene.h"
#include "Render/AnimationManager.h"
#include "Render/Camera.h"
#include "Render/CollisionShape.h"
#include "Render/CollisionWorld.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Scene.h"
#include "Render/tests/AnimationRecord.h"
#include "Render/tests/CollisionTileShapes.h"
#include "world/LevelSceneServices.h"
#include "world/TileNode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tile_node_test
{
// Both AddTileModel and the hand-built broken model get this whole list, so a lookup gives the
// same names before and after a break.
const char* const kLocators[] = {"harvester_TRANSFORM", "cannonbarrack_TRANSFORM", "walker_TRANSFORM",
                                 "particle_SPAWN01",    "particle_SPAWN02",        "particle_SPAWN03",
                                 "particle_SPAWN04",    "vegetation_spot1_TRANSFORM"};

// Unlike a plain stub, it hands out a real collision world, lets a test set the frame time, theme
// and particle scene, and keeps a record of walker lights.
class StubScene : public LevelSceneServices
{
public:
    Scene* GetScene() const override { return scene; }
    SharedPtr<ParticleScene> GetParticleScene() const override { return particles; }
    const ResourceScope* GetResourceScope() const override { return scope; }
    CollisionWorld* GetCollisionWorld() const override { return world; }
    Vegetation* GetVegetation() const override { return nullptr; }
    int32_t GetVisualTheme() const override { return theme; }
    MatchSession* GetMatchSession() const override { return session; }
    float GetFrameSeconds() const override { return frameSeconds; }
    void AddHarvesterLight(uint32_t) override {}
    void RemoveHarvesterLight(uint32_t) override {}
    void AddCannonBarrackLight(uint32_t) override {}
    void RemoveCannonBarrackLight(uint32_t) override {}
    // Joining and leaving share one list, so a test can check their order as well. Tile 2 joining
    // adds 2, and leaving adds -3.
    void AddWalkerLight(uint32_t tile) override { walkerLights.push_back(static_cast<int32_t>(tile)); }
    // The extra -1 keeps tile 0 apart: plain negation would give 0 for leaving, the same as for
    // joining.
    void RemoveWalkerLight(uint32_t tile) override { walkerLights.push_back(-static_cast<int32_t>(tile) - 1); }

    Scene* scene = nullptr;
    const ResourceScope* scope = nullptr;
    CollisionWorld* world = nullptr;
    MatchSession* session = nullptr;
    // Stays zero until a test sets it, so no time passes for a node by default.
    float frameSeconds = 0.0f;
    int32_t theme = 0;
    // Empty by default. TearDown resets it before the managers go, since a test may have put a
    // scene here.
    SharedPtr<ParticleScene> particles;
    // Tile index when a walker joined the light list, -(index + 1) when it left.
    std::vector<int32_t> walkerLights;
};

// Tile models shaped as the content shapes them: tile_TRANSFORM > tile_ROTATE > tile_ANIM holding
// the meshes and every locator; kangaroo structure and walker models, each with a one-part mesh;
// a one-second "tile_drop_impact" clip and two-second harvester and walker clips; the four pick
// shapes; every state and layer material; two players, player 0 of faction 0.
class TileNodeFixture : public ::testing::Test
{
protected:
    // Managers come first, then the scope, the models, clips, materials and shapes filed under it,
    // and last the level, world and session that the services point to.
    void SetUp() override
    {
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        CreateSceneManager();
        CreateAnimationManager();
        CreateCollisionShapeManager();
        scope = ResourceScope::Create(HashText("Game"));
        group = static_cast<SceneGroup*>(GetSceneManager()->CreateGroup(scope->GetId(), HashText("VisualSceneNode")));
        // Four of these are whole or cracked models. The broken kangaroo model has the same plain
        // shape, while the neutral broken one is built by hand below.
        for (const char* name : {"neutral_tile", "neutral_tile_cracked", "kangaroo_tile", "kangaroo_tile_cracked",
                                 "kangaroo_tile_broken"})
        {
            AddTileModel(name);
        }
        // The broken model keeps its pieces beside "tile_ANIM", which holds only locators.
        Scene& broken = *group->CreateScene(HashedName("neutral_tile_broken"), GetSceneObjectFactory()).Get<Scene>();
        SceneNode* rotate = broken.GetRootNode()
                                ->AddTransformNode(HashedName("tile_TRANSFORM"))
                                ->AddTransformNode(HashedName("tile_ROTATE"));
        // The piece hangs from tile_ROTATE and not from tile_ANIM, so code that looks for meshes
        // only below tile_ANIM would miss it.
        AddMesh(rotate->AddTransformNode(HashedName("tile_piece01")), "piece_MESH");
        SceneNode* brokenAnim = rotate->AddTransformNode(HashedName("tile_ANIM"));
        for (const char* locator : kLocators)
        {
            // These locators stay at the origin of their parent, unlike those of AddTileModel,
            // which are moved to (1, 2, 3).
            brokenAnim->AddTransformNode(HashedName(locator));
        }
        // The kind gives all the names: "walker" makes the scene "kangaroo_walker" with
        // "walker_TRANSFORM" holding "walker_MESH".
        for (const char* kind : {"walker", "harvester", "barrack", "cannon", "cannonbarrack"})
        {
            const std::string sceneName = std::string("kangaroo_") + kind;
            Scene& model = *group->CreateScene(HashedName(sceneName.c_str()), GetSceneObjectFactory()).Get<Scene>();
            SceneNode* top = model.GetRootNode()->AddTransformNode(HashedName((std::string(kind) + "_TRANSFORM").c_str()));
            AddMesh(top, (std::string(kind) + "_MESH").c_str());
            // A substring test, so it takes "cannon" and "cannonbarrack" but not "barrack".
            if (std::string(kind).find("cannon") != std::string::npos)
            {
                // The stored aim the code replaces.
                SceneNode* turret = top->AddTransformNode(HashedName("turret_code_anim_MESH_ROTATE"));
                // Half a radian about the Y axis rather than no rotation, so a test can see
                // whether the aim was replaced.
                turret->SetRotation(Quaternion::FromAxisAngle(0.5f, Vector3(0.0f, 1.0f, 0.0f)));
                // The barrel is a child of the turret and the two shell points are children of the
                // barrel, so turning the turret carries all of them along.
                SceneNode* barrel = turret->AddTransformNode(HashedName("barrel_code_anim_MESH_ROTATE"));
                AddMesh(barrel, "barrel_MESH");
                barrel->AddTransformNode(HashedName("shell_SPAWN_begin"));
                barrel->AddTransformNode(HashedName("shell_SPAWN_end"));
            }
        }
        // Two keys give one second and the three keys below give two, so a clip's length tells
        // which kind was played. This one lowers tile_ANIM by 5 along Y.
        animation_test::AnimationRecord(2, 1)
            .Vectors("tile_ANIM", "Translation", {{0, 0, 0}, {0, -5, 0}})
            .File(scope->GetId(), "tile_drop_impact");
        for (const char* clip : {"kangaroo_harvester_idle_anim", "kangaroo_harvester_harvest_anim",
                                 "kangaroo_harvester_powerharvest_anim", "kangaroo_walker_idle_anim",
                                 "kangaroo_walker_active_anim"})
        {
            // All five clips move harvester_MESH, the walker's included. The last key equals the
            // first, so a repeat does not jump.
            animation_test::AnimationRecord(3, 1)
                .Vectors("harvester_MESH", "Translation", {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}})
                .File(scope->GetId(), clip);
        }
        MaterialManager* materials = GetMaterialManager();
        for (const char* groupName : {"materials", "TileLayerTextures"})
        {
            // The groups must exist before the loops below, because AddMaterial looks its group up
            // by name and uses the result unchecked.
            materials->CreateGroup(scope->GetId(), HashText(groupName));
        }
        for (const char* kind : {"harvester", "walker", "barrack", "cannon", "cannonbarrack"})
        {
            // Both word orders are filed, "inactive_daytime" and "daytime_inactive", so a lookup
            // with either finds a material. Five kinds in seven states make 35 materials.
            for (const char* state : {"daytime", "nighttime", "inactive", "inactive_daytime", "inactive_nighttime",
                                      "daytime_inactive", "nighttime_inactive"})
            {
                AddMaterial("materials", std::string("kangaroo_") + kind + "_" + state);
            }
        }
        for (const char* stem : {"cracked_tile_material", "non_cracked_tile_material"})
        {
            // The empty suffix gives the plain material. Two stems with three suffixes make six
            // names, such as "cracked_tile_material_snow".
            for (const char* suffix : {"", "_snow", "_rock"})
            {
                AddMaterial("TileLayerTextures", std::string(stem) + suffix);
            }
        }
        collision_test::CreateTileShapes(*scope);

        level = std::make_unique<Scene>(HashedName("Level"), GetSceneObjectFactory());
        world = std::make_unique<CollisionWorld>();
        session = std::make_unique<MatchSession>(kGameModeLocal, 2);
        session->AddPlayer(0, WideString(u"a"), kFactionKangaroo, kPlayerLocalHuman, true, false, 0);
        session->AddPlayer(1, WideString(u"b"), kFactionEmpire, kPlayerComputer, false, false, 1);
        // Player 0 is the local human and the current player.
        session->SetCurrentPlayer(0);
        services.scene = level.get();
        services.scope = scope;
        services.world = world.get();
        services.session = session.get();
    }
    void TearDown() override
    {
        // The nodes go before the level, world, session and tiles they were built on, and the
        // particle scene and scope before the managers.
        nodes.clear();
        level.reset();
        world.reset();
        session.reset();
        tiles.clear();
        services.particles = SharedPtr<ParticleScene>();
        scope->Destroy();
        delete scope;
        DestroyCollisionShapeManager();
        DestroyAnimationManager();
        DestroySceneManager();
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
    }

    // Builds a whole model in the chain of transforms a tile node expects. Call it after the group
    // exists, and once for each name.
    void AddTileModel(const char* name)
    {
        Scene& model = *group->CreateScene(HashedName(name), GetSceneObjectFactory()).Get<Scene>();
        SceneNode* anim = model.GetRootNode()
                              ->AddTransformNode(HashedName("tile_TRANSFORM"))
                              ->AddTransformNode(HashedName("tile_ROTATE"))
                              ->AddTransformNode(HashedName("tile_ANIM"));
        // Gets no part, unlike the meshes from AddMesh, so code that walks the parts also meets an
        // empty mesh.
        anim->CreateChildOfKind(static_cast<uint8_t>(SceneNodeKind::MeshInstance), HashedName("tile_MESH"));
        // The layer mesh, and a mesh named after the scene that tells which model was cloned.
        const std::string scene(name);
        // Cuts the name before "_tile": "kangaroo_tile_cracked" gives "kangaroo", hence
        // "kangaroo_tile_TRANSFORM". The whole, cracked and broken models of a faction so share
        // one layer mesh name.
        AddMesh(anim, (scene.substr(0, scene.find("_tile")) + "_tile_TRANSFORM").c_str());
        AddMesh(anim, name);
        for (const char* locator : kLocators)
        {
            // Three different values away from zero, so a test can tell a locator's place from the
            // origin and notice swapped axes.
            anim->AddTransformNode(HashedName(locator))->SetTranslation(Vector3(1.0f, 2.0f, 3.0f));
        }
    }

    // Adds one part, since a material sits on a part and MaterialOn reads the first one.
    static void AddMesh(SceneNode* parent, const char* name)
    {
        auto* mesh = static_cast<MeshInstanceNode*>(
            parent->CreateChildOfKind(static_cast<uint8_t>(SceneNodeKind::MeshInstance), HashedName(name)));
        mesh->AddPart(1);
    }
    void AddMaterial(const char* groupName, const std::string& name)
    {
        auto* materialGroup =
            static_cast<MaterialGroup*>(GetMaterialManager()->GetGroup(scope->GetId(), HashText(groupName)));
        const ResourceHandle material = materialGroup->CreateMaterial(HashText(name.c_str()));
        // Keeps the way back from a resource entry to its name, so a failing test can show a
        // material by name rather than by address.
        materialNames[material.GetEntry()] = name;
    }
    // The material on the first part of the first mesh of that name below the tile; "-" for none.
    std::string MaterialOn(const TileNode& node, const char* meshName) const
    {
        // Takes the first match in depth-first order. The cast assumes that the name belongs to a
        // mesh, so do not pass the name of a transform node.
        const auto* mesh = static_cast<const MeshInstanceNode*>(Find(node, meshName));
        if (mesh == nullptr || mesh->GetNumParts() == 0)
        {
            // Kept apart from "-", so a missing mesh or one without parts is not taken for a mesh
            // wearing an unknown material.
            return "no mesh";
        }
        const auto it = materialNames.find((*mesh->PartsBegin())->GetMaterialHandle().GetEntry());
        return it == materialNames.end() ? "-" : it->second;
    }

    // A standing tile of four layers at (row 2, column 3), and its node below the level's root.
    TileNode& MakeNode(int32_t owner = -1)
    {
        // The column comes first in TilePosition, then the row. The two differ, so code that swaps
        // them gives a different place.
        tiles.push_back(std::make_unique<Tile>(static_cast<uint32_t>(tiles.size()), TilePosition{3, 2}));
        Tile& tile = *tiles.back();
        tile.SetNumLayers(4);
        if (owner >= 0)
        {
            // Skipped for the default of -1, which leaves the tile neutral.
            tile.SetOwner(owner);
        }
        TransformNode* root = level->GetRootNode()->AddTransformNode(HashedName("TN_TileRoot"));
        // The node keeps its address when the vector grows, so a reference from an earlier call
        // stays valid until the node is erased.
        nodes.push_back(std::make_unique<TileNode>(services, &tile, root));
        return *nodes.back();
    }

    // Any node of the name below the tile's root, meshes included.
    static SceneNode* Find(const TileNode& node, const char* name) { return FindAny(node.GetRootNode(), HashedName(name)); }
    // Visits a child, then all that lies below it, before the next child. The start node itself is
    // not compared, and no match gives null.
    static SceneNode* FindAny(SceneNode* start, HashedName name)
    {
        for (SceneNode* child : start->GetChildren())
        {
            if (child->GetName() == name)
            {
                return child;
            }
            if (SceneNode* found = FindAny(child, name))
            {
                return found;
            }
        }
        return nullptr;
    }
    // Adds up the topping, pillar, walker and cannon-barrack objects that are in the collision
    // world, over all nodes made so far. A null object counts as 0, so a node adds at most 4.
    uint32_t CountInWorld() const
    {
        uint32_t count = 0;
        for (const auto& node : nodes)
        {
            for (CollisionObject* object : {node->GetToppingObject(), node->GetPillarObject(), node->GetWalkerObject(),
                                            node->GetCannonBarrackObject()})
            {
                count += object != nullptr && object->IsInWorld() ? 1u : 0u;
            }
        }
        return count;
    }

    ResourceScope* scope = nullptr;
    // Belongs to the scene manager, so TearDown does not delete it.
    SceneGroup* group = nullptr;
    std::unique_ptr<Scene> level;
    std::unique_ptr<CollisionWorld> world;
    std::unique_ptr<MatchSession> session;
    StubScene services;
    std::vector<std::unique_ptr<Tile>> tiles;
    // Declared after the tiles, level and world, so the nodes would be destroyed before them even
    // without the explicit clear in TearDown.
    std::vector<std::unique_ptr<TileNode>> nodes;
    // Filled by AddMaterial and read by MaterialOn. Materials made in another way are not in it
    // and show as "-".
    std::map<const ResourceEntry*, std::string> materialNames;
};
} // namespace tile_node_test

// Tile nodes over the built models package: every faction's and the neutral tile models, whole,
// cracked and broken, carry what a tile node looks up, and pruning a neutral tile keeps what is drawn.

#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/tests/PumpFileSystem.h"
#include "model/MatchSession.h"
#include "model/FactionNames.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "Render/AnimationManager.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"
#include "Render/GlBackend.h"
#include "Render/Material.h"
#include "Render/RenderDevice.h"
#include "Render/Scene.h"
#include "Render/Texture.h"
#include "world/LevelSceneServices.h"
#include "world/TileNode.h"
#include "world/Vegetation.h"
#include "world/WorldMaterials.h"
#include "world/WorldRecords.h"
#include "Particles/ParticleScene.h"
#include "Particles/ParticleSystem.h"
#include "world/tests/RootPackageTypes.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "Render/MeshInstanceNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
// The path is fixed at compile time from the build directory. SetUp stops with this path in its
// message when the package has not been built.
const std::string kPackage = std::string(VELLMOOR_BINARY_DIR) + "/data/Models.OstrinResourcePC_Linux";

// Serves the tile nodes with the loaded package's scope. Collision and vegetation are null, and
// the particle scene is null too until a test sets one.
class PackageScene : public LevelSceneServices
{
public:
    Scene* GetScene() const override { return scene; }
    SharedPtr<ParticleScene> GetParticleScene() const override { return particles; }
    const ResourceScope* GetResourceScope() const override { return scope; }
    CollisionWorld* GetCollisionWorld() const override { return nullptr; }
    Vegetation* GetVegetation() const override { return nullptr; }
    int32_t GetVisualTheme() const override { return theme; }
    MatchSession* GetMatchSession() const override { return session; }
    float GetFrameSeconds() const override { return 0.0f; }
    void AddHarvesterLight(uint32_t) override {}
    void RemoveHarvesterLight(uint32_t) override {}
    void AddCannonBarrackLight(uint32_t) override {}
    void RemoveCannonBarrackLight(uint32_t) override {}
    void AddWalkerLight(uint32_t) override {}
    void RemoveWalkerLight(uint32_t) override {}

    Scene* scene = nullptr;
    const ResourceScope* scope = nullptr;
    MatchSession* session = nullptr;
    // Selects the look of the tile layers. The second test sets 1 and expects the snow material.
    int32_t theme = 0;
    // Shared ownership, so TearDown must let go of it explicitly before the managers are
    // destroyed.
    SharedPtr<ParticleScene> particles;
};

// Loads the whole models package anew for each test, through the engine's own managers and a
// device on the null graphics backend.
class TileModels : public testing::Test
{
protected:
    void SetUp() override
    {
        // The file system, string table and type registry come before the managers, and all of
        // them before the package is loaded. TearDown undoes these in reverse.
        FileSystem::Create();
        StringTableManager::Create();
        SerialisableManager::Create();
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        CreateSceneManager();
        CreateAnimationManager();
        // The models package also holds the effects and the day's look.
        RegisterRootPackageTypes();
        m_device = CreateRenderDevice(RenderDeviceSettings(), CreateNullGlBackend());
        m_device->CreateResourceManagers();
        m_scope = ResourceScope::Create(HashText("Game"));
        // A fatal failure here skips the test body, but TearDown still runs, with the level and
        // session pointers still null.
        ASSERT_TRUE(std::filesystem::exists(kPackage)) << kPackage << " (built by the content target)";
        // Loading finishes through a callback: OnLoaded sets m_loaded, and the pump on the next
        // line keeps the file system working until it sees the flag.
        LoadPackage(m_scope, kPackage.c_str(), MakeDelegate(this, &TileModels::OnLoaded), m_device);
        ASSERT_TRUE(PumpFileSystemUntil([&] { return m_loaded; }));

        m_level = std::make_unique<Scene>(HashedName("Level"), GetSceneObjectFactory());
        m_session = std::make_unique<MatchSession>(kGameModeLocal, 4);
        for (uint32_t i = 0; i < 4; ++i)
        {
            // Player i gets faction i, so a tile's owner index also serves as its faction index
            // when the tests build model names.
            m_session->AddPlayer(i, WideString(u"p"), static_cast<Faction>(i), kPlayerComputer, false, false, 0);
        }
        m_services.scene = m_level.get();
        m_services.scope = m_scope;
        m_services.session = m_session.get();
    }

    void TearDown() override
    {
        // The tests' nodes are locals and already gone. The level, particles, session and scope go
        // next, while the device and the managers they were made with still exist.
        m_level.reset();
        m_services.particles = SharedPtr<ParticleScene>();
        m_session.reset();
        delete m_scope;
        m_device->ReleaseResourceManagers();
        delete m_device;
        DestroyAnimationManager();
        DestroySceneManager();
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
        SerialisableManager::Destroy();
        StringTableManager::Destroy();
        FileSystem::Destroy();
    }

    void OnLoaded() { m_loaded = true; }

    // Searches depth first through all children and returns the first match, or null. The start
    // node's own name is not compared.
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

    RenderDevice* m_device = nullptr;
    ResourceScope* m_scope = nullptr;
    // Must be false before LoadPackage is called, or the pump would stop at once.
    bool m_loaded = false;
    std::unique_ptr<Scene> m_level;
    std::unique_ptr<MatchSession> m_session;
    PackageScene m_services;
};

TEST_F(TileModels, EveryTileModelCarriesItsNodesAndNeutralPruningKeepsTheMesh)
{
    // Owner -1 is the neutral land.
    for (int32_t owner = -1; owner < 4; ++owner)
    {
        const std::string prefix = owner < 0 ? "neutral" : GetFactionName(owner).Text();
        // Four layers give the whole model and one the cracked model. With five owners that makes
        // ten rounds, each ending with the broken model.
        for (uint32_t layers : {4u, 1u})
        {
            const std::string label = prefix + (layers == 1 ? " cracked" : "");
            // Declared before the node that points to it, so it is destroyed after the node at the
            // end of the round.
            Tile tile(0, TilePosition{0, 0});
            tile.SetNumLayers(layers);
            if (owner >= 0)
            {
                // Buildings and soldiers go on owned tiles, so that the rebuild has harvester,
                // cannon-barrack and walker models to attach.
                tile.SetOwner(owner);
                tile.AddHarvester();
                tile.AddCannon();
                tile.AddBarrack();
                tile.SetNumTotalSoldiers(2);
            }
            // Each round searches below its own root, so the tiles of other rounds in the same
            // level, whose roots have the same name, cannot satisfy a lookup.
            TransformNode* root = m_level->GetRootNode()->AddTransformNode(HashedName("TN_TileRoot"));
            TileNode node(m_services, &tile, root);
            node.RebuildTile();
            m_level->UpdateTransforms();

            ASSERT_NE(FindSceneNodeByName(root, HashedName("tile_ROTATE")), nullptr) << label;
            EXPECT_NE(FindSceneNodeByName(root, HashedName("tile_ANIM")), nullptr) << label;
            // The whole and the cracked model share this name, for example
            // "neutral_tile_TRANSFORM", so the layer count plays no part in it.
            const std::string mesh = prefix + "_tile_TRANSFORM";
            EXPECT_NE(FindAny(root, HashedName(mesh.c_str())), nullptr) << label;
            // The break effects start at these four nodes, so they must be there on neutral tiles
            // too, after the pruning.
            for (const char* spawn : {"particle_SPAWN01", "particle_SPAWN02", "particle_SPAWN03", "particle_SPAWN04"})
            {
                EXPECT_NE(FindSceneNodeByName(root, HashedName(spawn)), nullptr) << label << " " << spawn;
            }
            if (owner >= 0)
            {
                for (const char* built : {"TN_Harvester", "TN_CannonBarrack", "TN_Walker"})
                {
                    const SceneNode* model = FindSceneNodeByName(root, HashedName(built));
                    ASSERT_NE(model, nullptr) << label << " " << built;
                    // The holder node alone is not enough. It needs a child to show that a model
                    // was really attached.
                    EXPECT_GT(model->GetNumChildren(), 0u) << label << " " << built;
                }
                EXPECT_NE(node.FindBuildingTransform(), nullptr) << label;
            }
            else
            {
                // No vegetation record here: every locator but the effects' is empty and goes.
                EXPECT_EQ(FindSceneNodeByName(root, HashedName("walker_TRANSFORM")), nullptr) << label;
                EXPECT_EQ(FindSceneNodeByName(root, HashedName("vegetation_spot1_TRANSFORM")), nullptr) << label;
            }

            // Breaking puts the broken model under the same root, so the same searches now look
            // for its pieces and check that the effect locators are still there.
            node.BreakTile(0, 10);
            EXPECT_NE(FindSceneNodeByName(root, HashedName("tile_piece01")), nullptr) << label;
            EXPECT_NE(FindSceneNodeByName(root, HashedName("particle_SPAWN04")), nullptr) << label;
        }
    }
}

TEST_F(TileModels, AKartelSnowTileWearsItsLayerMaterialAndItsBreakRunsTheCollapseEffect)
{
    // The layer materials are created here and not loaded with the package, so this has to happen
    // before RebuildTile puts them on the mesh.
    CreateTileLayerMaterials(m_scope);
    m_services.theme = 1;
    // A real particle scene, so the break below has somewhere to create its effects. The other
    // test breaks its tiles without one.
    m_services.particles = SharedPtr<ParticleScene>(new ParticleScene());
    Tile tile(0, TilePosition{0, 0});
    // Three layers count as not cracked, which is why the non-cracked snow material is the one
    // looked up below.
    tile.SetNumLayers(3);
    tile.SetOwner(3);
    TransformNode* root = m_level->GetRootNode()->AddTransformNode(HashedName("TN_TileRoot"));
    TileNode node(m_services, &tile, root);
    node.RebuildTile();

    const ResourceHandle snow =
        FindMaterial(m_scope, HashText("non_cracked_tile_material_snow"), HashText("TileLayerTextures"));
    ASSERT_TRUE(snow.IsLoaded());
    // The mesh name says "cartel" for faction 3. The cast relies on this node being a mesh
    // instance.
    const auto* mesh = static_cast<const MeshInstanceNode*>(FindAny(root, HashedName("cartel_tile_TRANSFORM")));
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->GetNumParts(), 0u);
    for (MeshPart* const* part = mesh->PartsBegin(); part != mesh->PartsEnd(); ++part)
    {
        // Compares the resource entries, so equal means the very same material and not one that
        // merely looks alike. Every part must wear it.
        EXPECT_EQ((*part)->GetMaterialHandle().GetEntry(), snow.GetEntry());
    }

    tile.SetState(kTileCollapsing);
    node.BreakTile(7, 15);
    const Vector<ParticleSystem*>& systems = m_services.particles->GetSystems();
    // Four systems, as many as the tile has particle_SPAWN nodes.
    ASSERT_EQ(systems.Size(), 4u);
    for (ParticleSystem* system : systems)
    {
        // A system with no configuration would mean that the effect was not found in the package.
        EXPECT_NE(system->GetConfiguration(), nullptr);
    }
    // Two animations, whose end times are asked for under 7 and 15, the two numbers given to
    // BreakTile. An end time above zero shows that the clip was found and has a length.
    EXPECT_EQ(node.GetAnimationCount(), 2u);
    EXPECT_GT(node.GetAnimationEndTime(7), 0.0f);
    EXPECT_GT(node.GetAnimationEndTime(15), 0.0f);
}
} // namespace

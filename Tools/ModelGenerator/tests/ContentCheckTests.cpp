// The content check of the models package as the build wrote it: every name of the name table is
// there with its kind, found by the game's own lookups (scenes by name in "VisualSceneNode", nodes
// depth-first below a scene's root, materials by name and group, textures by name), and each
// structure locator is found before the node of the same name in the model cloned below it.

#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/tests/PumpFileSystem.h"
#include "ModelGenerator/NameTable.h"
#include "Packer/JsonSource.h"
#include "Render/Camera.h"
#include "Render/GlBackend.h"
#include "Render/Geometry.h"
#include "Render/Light.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/RenderDevice.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "Render/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
const std::string kPackage = std::string(VELLMOOR_BINARY_DIR) + "/data/Models.OstrinResourcePC_Linux";
const std::string kNames = std::string(VELLMOOR_SOURCE_DIR) + "/content/models/names.jsonc";

class ModelsPackage : public testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Create();
        StringTableManager::Create();
        SerialisableManager::Create();
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        CreateSceneManager();
        m_device = CreateRenderDevice(RenderDeviceSettings(), CreateNullGlBackend());
        m_device->CreateResourceManagers();
        m_scope = ResourceScope::Create(HashText("Game"));
        ASSERT_TRUE(std::filesystem::exists(kPackage)) << kPackage << " (built by the content target)";
        LoadPackage(m_scope, kPackage.c_str(), MakeDelegate(this, &ModelsPackage::OnLoaded), m_device);
        ASSERT_TRUE(PumpFileSystemUntil([&] { return m_loaded; }));

        SourceNode root;
        SourceError error;
        ASSERT_TRUE(ReadJsonSource(kNames, root, error)) << error.Describe();
        ASSERT_TRUE(ReadNameTable(kNames, root, m_names, error)) << error.Describe();
    }

    void TearDown() override
    {
        delete m_scope;
        m_device->ReleaseResourceManagers();
        delete m_device;
        DestroySceneManager();
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
        SerialisableManager::Destroy();
        StringTableManager::Destroy();
        FileSystem::Destroy();
    }

    void OnLoaded() { m_loaded = true; }

    Scene* FindModel(const std::string& name) const
    {
        return FindScene(m_scope, HashText("VisualSceneNode"), HashedName(name.c_str()));
    }

    // A node "of any kind" is what the game's name search finds: a transform node, depth-first
    // below the scene's root; a mesh or a light of that name is not found by it.
    SceneNode* FindNode(Scene* scene, const std::string& name) const
    {
        return FindSceneNodeByName(scene->GetRootNode(), HashedName(name.c_str()));
    }

    ResourceScope* m_scope = nullptr;
    RenderDevice* m_device = nullptr;
    bool m_loaded = false;
    std::vector<NameEntry> m_names;
};

uint32_t ListOfKind(const std::string& kind)
{
    if (kind == "mesh")
        return 1;
    if (kind == "ambient_light")
        return 2;
    if (kind == "directional_light")
        return 3;
    if (kind == "perspective_camera")
        return 5;
    if (kind == "orthographic_camera")
        return 7;
    return 0;
}
} // namespace

TEST_F(ModelsPackage, EveryNameOfTheTableIsThereWithItsKind)
{
    std::vector<std::string> later;
    for (const NameEntry& entry : m_names)
    {
        const std::string where = kNames + ":" + std::to_string(entry.line) + ": " + entry.kind + " \"" + entry.name +
                                  "\"" + (entry.scene.empty() ? "" : " in \"" + entry.scene + "\"") +
                                  (entry.group.empty() ? "" : " of group \"" + entry.group + "\"");
        bool found = false;
        if (entry.kind == "scene")
        {
            found = FindModel(entry.name) != nullptr;
        }
        else if (entry.kind == "node" || entry.kind == "locator")
        {
            Scene* scene = FindModel(entry.scene);
            if (scene != nullptr)
            {
                if (entry.node.empty() || entry.node == "any" || entry.kind == "locator")
                    found = FindNode(scene, entry.name) != nullptr;
                else
                    found = FindInTypedLists(scene->GetRootNode(), ListOfKind(entry.node),
                                             HashedName(entry.name.c_str())) != nullptr;
            }
        }
        else if (entry.kind == "material")
        {
            ResourceHandle material = FindMaterial(m_scope, HashText(entry.name.c_str()), HashText(entry.group.c_str()));
            found = material.IsLoaded();
            for (const std::string& map : entry.maps)
            {
                const uint32_t index = map == "diffuse" ? kMapDiffuse : map == "specular" ? kMapSpecular : kMapSelfIllumination;
                const Material* m = material.Get<Material>();
                const bool has = found && m->HasMap(index) && m->GetMap(index)->GetTexture().IsLoaded();
                EXPECT_TRUE(has || entry.later) << where << ": no " << map << " map with a texture";
            }
        }
        else if (entry.kind == "texture")
        {
            found = FindTexture(m_scope, HashText(entry.name.c_str()), 0).IsLoaded();
        }
        if (entry.later)
        {
            if (!found)
                later.push_back(where);
            continue;
        }
        EXPECT_TRUE(found) << where << " is missing";
    }
    // What the next generator steps still make, for the record.
    std::string list;
    for (const std::string& name : later)
        list += "\n  " + name;
    RecordProperty("later", static_cast<int>(later.size()));
    if (!later.empty())
        std::printf("%zu names are for later generator steps:%s\n", later.size(), list.c_str());
}

// A structure model cloned below its locator leaves the locator the first node of its name.
TEST_F(ModelsPackage, LocatorsAreFoundBeforeTheNodesOfTheirModels)
{
    int checked = 0;
    for (const NameEntry& entry : m_names)
    {
        if (entry.kind != "locator" || entry.later)
            continue;
        Scene* tile = FindModel(entry.scene);
        Scene* model = FindModel(entry.model);
        ASSERT_NE(tile, nullptr) << entry.scene;
        ASSERT_NE(model, nullptr) << entry.model;
        Scene match(HashedName("match"), GetSceneObjectFactory());
        SceneNode* holder = match.GetRootNode()->AddTransformNode(HashedName("TN_Tile"));
        tile->GetRootNode()->GetChild(0)->Clone(holder, false);
        TransformNode* locator = FindSceneNodeByName(holder, HashedName(entry.name.c_str()));
        ASSERT_NE(locator, nullptr) << entry.scene << " " << entry.name;
        // As the tile node does: a node of its own below the locator, the model's root cloned into it.
        SceneNode* inner = locator->AddTransformNode(HashedName("TN_Structure"));
        SceneNode* modelRoot = FindSceneNodeByName(model->GetRootNode(), HashedName(entry.name.c_str()));
        if (modelRoot == nullptr)
            modelRoot = model->GetRootNode()->GetChild(0);
        modelRoot->Clone(inner, false);
        EXPECT_EQ(FindSceneNodeByName(holder, HashedName(entry.name.c_str())), locator)
            << entry.scene << " " << entry.name << " with " << entry.model;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// The lookups that walk direct children, not the depth-first search: a highlight layer or indicator
// cloned below a tile is found among the direct transform children by its name and its mesh among
// that node's direct mesh children; a falling tile's material goes to the direct mesh children of
// the direct transform children of "tile_ROTATE", which must reach the cracked tile's mesh and
// every piece of the broken one.
TEST_F(ModelsPackage, MeshesSitWhereTheDirectChildLookupsReachThem)
{
    auto directChild = [](SceneNode* parent, uint32_t list, const std::string& name) -> SceneNode*
    {
        const Vector<SceneNode*>& nodes = parent->GetTypedList(list);
        SceneNode* const* found = FindByNameHash(nodes.Begin(), nodes.End(), HashedName(name.c_str()));
        return found != nodes.End() ? *found : nullptr;
    };
    int layers = 0;
    for (const NameEntry& entry : m_names)
    {
        if (entry.kind != "node" || entry.node != "mesh" || entry.name != entry.scene || entry.later)
            continue;
        Scene* scene = FindModel(entry.scene);
        ASSERT_NE(scene, nullptr) << entry.scene;
        Scene match(HashedName("match"), GetSceneObjectFactory());
        SceneNode* tile = match.GetRootNode()->AddTransformNode(HashedName("TN_Tile"));
        SceneNode* model = FindSceneNodeByName(scene->GetRootNode(), HashedName(entry.name.c_str()));
        ASSERT_NE(model, nullptr) << entry.name;
        model->Clone(tile, false);
        SceneNode* layer = directChild(tile, 0, entry.name);
        ASSERT_NE(layer, nullptr) << entry.name;
        EXPECT_NE(directChild(layer, 1, entry.name), nullptr) << entry.name << ": no mesh of that name right below it";
        ++layers;
    }
    EXPECT_GE(layers, 43 + 14);

    const char* const prefixes[] = {"neutral", "kangaroo", "empire", "pirates", "cartel"};
    for (const char* prefix : prefixes)
    {
        for (const std::string variant : {"_tile_cracked", "_tile_broken"})
        {
            Scene* scene = FindModel(prefix + variant);
            ASSERT_NE(scene, nullptr) << prefix << variant;
            TransformNode* rotate = FindSceneNodeByName(scene->GetRootNode(), HashedName("tile_ROTATE"));
            ASSERT_NE(rotate, nullptr) << prefix << variant;
            int meshes = 0;
            int pieces = 0;
            for (SceneNode* child : rotate->GetTypedList(0))
            {
                const int count = static_cast<int>(child->GetTypedList(1).Size());
                meshes += count;
                for (int i = 1; i <= 6; ++i)
                    pieces += child->GetName() == HashedName(("tile_piece0" + std::to_string(i)).c_str()) && count > 0;
            }
            if (variant == "_tile_broken")
                EXPECT_EQ(pieces, 6) << prefix << variant;
            else
                EXPECT_NE(directChild(directChild(rotate, 0, "tile_ANIM"), 1, std::string(prefix) + "_tile_TRANSFORM"),
                          nullptr)
                    << prefix << variant;
            EXPECT_GT(meshes, 0) << prefix << variant;
        }
    }
}

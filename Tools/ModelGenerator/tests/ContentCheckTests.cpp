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

    // The node as the game's depth-first search finds it below the scene's root, any kind.
    SceneNode* FindNode(Scene* scene, const std::string& name) const
    {
        const HashedName hashed(name.c_str());
        for (uint32_t list = 0; list < kTypedListCount; ++list)
        {
            // The typed lists hold each kind apart; the first of any kind in search order wins.
            if (SceneNode* node = FindInTypedLists(scene->GetRootNode(), list, hashed))
                return node;
        }
        return nullptr;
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

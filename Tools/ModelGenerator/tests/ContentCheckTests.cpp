// The content check of the models package as the build wrote it: every name of the name table is
// there with its kind, found by the game's own lookups (scenes by name in "VisualSceneNode", nodes
// depth-first below a scene's root, materials by name and group, textures by name), and each
// structure locator is found before the node of the same name in the model cloned below it. Clips
// are there under every name the game's code builds, move only nodes of the models they play on, and
// keep time with the game: harvests strike at their impact, cannons fire at the record's frame.

#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/tests/PumpFileSystem.h"
#include "ModelGenerator/NameTable.h"
#include "events/FireShellAction.h"
#include "events/HarvestSounds.h"
#include "world/TileNode.h"
#include "world/Vegetation.h"
#include "world/WorldRecords.h"
#include "world/tests/RootPackageTypes.h"
#include "Packer/JsonSource.h"
#include "Particles/ParticleSystem.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "Render/Animation.h"
#include "Render/AnimationManager.h"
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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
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
        CreateAnimationManager();
        RegisterRootPackageTypes();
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
        DestroyAnimationManager();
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

    const Animation* FindClip(const std::string& name) const
    {
        ResourceHandle clip = FindAnimation(m_scope, HashText(name.c_str()));
        return clip.IsLoaded() ? clip.Get<Animation>() : nullptr;
    }

    ParticleSystemConfiguration* FindEffect(const NameEntry& entry) const
    {
        const std::string& group = entry.group.empty() ? entry.name : entry.group;
        ResourceHandle found = FindSerialisableObject(m_scope, HashText(entry.name.c_str()), HashText(group.c_str()));
        return ReflectedCast<ParticleSystemConfiguration>(GetSerialisableObject(found));
    }

    ResourceScope* m_scope = nullptr;
    RenderDevice* m_device = nullptr;
    bool m_loaded = false;
    std::vector<NameEntry> m_names;
};

// A clip's keys of one property of one node, each as up to four numbers; empty without that track.
std::vector<std::array<float, 4>> Keys(const Animation& clip, const std::string& node, const char* property)
{
    std::vector<std::array<float, 4>> keys;
    const uint64_t id = HashCombine(HashText(node.c_str()), HashText(property));
    if (!clip.HasTrack(id))
        return keys;
    const AnimationTrack* track = clip.GetTrack(id);
    const uint32_t width = std::min<uint32_t>(track->GetValueSize() / 4, 4);
    for (uint32_t k = 0; k < clip.GetKeyCount(); ++k)
    {
        std::array<float, 4> key{};
        std::memcpy(key.data(), track->GetKey(k), width * 4);
        keys.push_back(key);
    }
    return keys;
}

// A number of a record source, found by its key anywhere in the file.
double RecordValue(const std::string& file, const std::string& key)
{
    SourceNode root;
    SourceError error;
    EXPECT_TRUE(ReadJsonSource(std::string(VELLMOOR_SOURCE_DIR) + "/content/records/" + file, root, error))
        << error.Describe();
    std::vector<const SourceNode*> open = {&root};
    while (!open.empty())
    {
        const SourceNode* node = open.back();
        open.pop_back();
        for (const SourceMember& member : node->members)
        {
            if (member.first == key && member.second.IsNumber())
                return member.second.kind == SourceNode::Kind::Float      ? member.second.floatValue
                       : member.second.kind == SourceNode::Kind::Integer ? double(member.second.integerValue)
                                                                          : double(member.second.unsignedValue);
            open.push_back(&member.second);
        }
        for (const SourceNode& element : node->elements)
            open.push_back(&element);
    }
    ADD_FAILURE() << file << " has no number \"" << key << "\"";
    return 0.0;
}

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
        else if (entry.kind == "clip")
        {
            found = FindClip(entry.name) != nullptr;
        }
        else if (entry.kind == "effect")
        {
            found = FindEffect(entry) != nullptr;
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

// Every clip name the game's code builds: the tile clips of every kind for every faction, and the
// firing clip of each faction's cannon and cannon-barrack at every whole degree.
TEST_F(ModelsPackage, EveryClipNameTheCodeBuildsIsThere)
{
    std::set<std::string> names;
    for (int32_t faction = 0; faction < 4; ++faction)
    {
        for (uint32_t kind = 0; kind < kNumTileClipKinds; ++kind)
            names.insert(GetTileClipName(kind, faction).Text());
        for (int degrees = 0; degrees < 360; ++degrees)
        {
            names.insert(GetCannonFireClipName(faction, "cannon", false, float(degrees)).Text());
            names.insert(GetCannonFireClipName(faction, "cannonbarrack", true, float(degrees)).Text());
        }
    }
    for (const std::string& name : names)
        EXPECT_NE(FindClip(name), nullptr) << name;
    // 20 collapse clips, the impact, 16 drops, 8 harvests and 16 firing clips.
    EXPECT_EQ(names.size(), 20u + 1u + 16u + 8u + 16u);
}

// A clip drives nodes by name below the node it plays on: a track naming anything else moves
// nothing, and a clip of a model starts from that model's pose, so it begins without a jump.
TEST_F(ModelsPackage, ClipsMoveOnlyTheNodesOfTheirModelsFromTheirPose)
{
    const char* const properties[] = {"Translation", "Rotation", "Scale", "visibility"};
    int checked = 0;
    for (const NameEntry& entry : m_names)
    {
        if (entry.kind != "clip" || entry.later)
            continue;
        const std::string where = kNames + ":" + std::to_string(entry.line) + ": clip \"" + entry.name + "\" on \"" +
                                  entry.scene + "\" " + entry.node;
        const Animation* clip = FindClip(entry.name);
        Scene* scene = FindModel(entry.scene);
        if (clip == nullptr || scene == nullptr)
            continue; // reported by the name check
        SceneNode* start = entry.node.empty() ? scene->GetRootNode() : FindNode(scene, entry.node);
        ASSERT_NE(start, nullptr) << where;
        EXPECT_GE(clip->GetKeyCount(), 2u) << where << ": a clip of one key has no length";
        std::set<uint64_t> reachable;
        std::vector<SceneNode*> open = {start};
        std::vector<SceneNode*> nodes;
        while (!open.empty())
        {
            SceneNode* node = open.back();
            open.pop_back();
            nodes.push_back(node);
            for (const char* property : properties)
                reachable.insert(HashCombine(node->GetName().Value(), HashText(property)));
            for (uint32_t i = 0; i < node->GetNumChildren(); ++i)
                open.push_back(node->GetChild(i));
        }
        for (uint64_t id : clip->GetTrackIds())
            EXPECT_TRUE(reachable.count(id) != 0) << where << ": a track moves no node below it";
        // The camera's clips and the day start where they must, not at the rig's pose; the power
        // harvest loops from mid-stroke.
        const bool fromPose = entry.scene != "camera_out" && entry.scene.rfind("lighting", 0) != 0 &&
                              entry.name.find("powerharvest_anim") == std::string::npos;
        for (SceneNode* node : nodes)
        {
            const uint64_t name = node->GetName().Value();
            const uint64_t translation = HashCombine(name, HashText("Translation"));
            const uint64_t rotation = HashCombine(name, HashText("Rotation"));
            if (fromPose && clip->HasTrack(translation))
            {
                float key[3];
                std::memcpy(key, clip->GetTrack(translation)->GetKey(0), sizeof key);
                const Vector3& rest = node->GetTranslation();
                EXPECT_NEAR(key[0], rest.x, 1e-3f) << where;
                EXPECT_NEAR(key[1], rest.y, 1e-3f) << where;
                EXPECT_NEAR(key[2], rest.z, 1e-3f) << where;
            }
            if (fromPose && clip->HasTrack(rotation))
            {
                float key[4];
                std::memcpy(key, clip->GetTrack(rotation)->GetKey(0), sizeof key);
                const Quaternion& rest = node->GetRotation();
                const float dot = key[0] * rest.w + key[1] * rest.x + key[2] * rest.y + key[3] * rest.z;
                EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-3f) << where;
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

// A looping clip ends on the pose it starts with; the day lasts 2,400 frames at 24 a second.
TEST_F(ModelsPackage, LoopingClipsHaveNoSeamAndTheDayLastsItsFrames)
{
    std::vector<std::string> loops = {"bird_fly_anim", "camshake_sequenced_collapse", "lighting", "lighting_snow",
                                      "lighting_rock"};
    for (const char* faction : {"kangaroo", "empire", "pirates", "cartel"})
        for (const char* suffix : {"_harvester_idle_anim", "_harvester_powerharvest_anim", "_walker_idle_anim",
                                   "_walker_active_anim", "_taxi_fly_anim"})
            loops.push_back(std::string(faction) + suffix);
    for (const std::string& name : loops)
    {
        const Animation* clip = FindClip(name);
        ASSERT_NE(clip, nullptr) << name;
        for (uint64_t id : clip->GetTrackIds())
        {
            const AnimationTrack* track = clip->GetTrack(id);
            EXPECT_EQ(std::memcmp(track->GetKey(0), track->GetKey(clip->GetKeyCount() - 1), track->GetValueSize()), 0)
                << name;
        }
    }
    for (const char* day : {"lighting", "lighting_snow", "lighting_rock"})
    {
        const Animation* clip = FindClip(day);
        ASSERT_NE(clip, nullptr) << day;
        EXPECT_EQ(clip->GetKeysPerSecond(), 24u) << day;
        EXPECT_FLOAT_EQ(clip->GetDuration() * 24.0f, 2400.0f) << day;
    }
}

// Clip keys are w, x, y, z and scene rotations x, y, z, w: a pose written into both must agree once
// read. Half-way between the sun's rise (frame -50) and set (1,850) the day's clip holds the lighting
// scene's pose, and all day the sun shines down and the shadow camera looks down its beam at the
// board's centre from where the scene puts it. The opening camera clip ends on the rig's pose.
TEST_F(ModelsPackage, PosedClipsAgreeWithTheirScenes)
{
    const auto sameTurn = [](const std::array<float, 4>& key, const Quaternion& rest)
    { return std::fabs(key[0] * rest.w + key[1] * rest.x + key[2] * rest.y + key[3] * rest.z); };
    // Where a node's z axis points under a key w, x, y, z.
    const auto axis = [](const std::array<float, 4>& q)
    {
        const float w = q[0], x = q[1], y = q[2], z = q[3];
        return Vector3(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y));
    };
    for (const char* theme : {"", "_snow", "_rock"})
    {
        const std::string name = std::string("lighting") + theme;
        Scene* scene = FindModel(name);
        const Animation* clip = FindClip(name);
        ASSERT_NE(scene, nullptr) << name;
        ASSERT_NE(clip, nullptr) << name;
        SceneNode* sun = FindDirectionalLightByName(scene->GetRootNode(), HashedName("sun"));
        SceneNode* shadow = FindOrthographicCameraByName(scene->GetRootNode(), HashedName("ShadowCamera"));
        ASSERT_NE(sun, nullptr) << name;
        ASSERT_NE(shadow, nullptr) << name;
        const auto sunKeys = Keys(*clip, "sun", "Rotation");
        const auto shadowKeys = Keys(*clip, "ShadowCamera", "Rotation");
        const auto shadowPlaces = Keys(*clip, "ShadowCamera", "Translation");
        ASSERT_EQ(sunKeys.size(), 2401u) << name;
        ASSERT_EQ(shadowKeys.size(), sunKeys.size()) << name;
        ASSERT_EQ(shadowPlaces.size(), sunKeys.size()) << name;
        const size_t midday = 900;
        EXPECT_NEAR(sameTurn(sunKeys[midday], sun->GetRotation()), 1.0f, 1e-4f) << name;
        EXPECT_NEAR(sameTurn(shadowKeys[midday], shadow->GetRotation()), 1.0f, 1e-4f) << name;
        const Vector3& rest = shadow->GetTranslation();
        EXPECT_NEAR(shadowPlaces[midday][0], rest.x, 0.05f) << name;
        EXPECT_NEAR(shadowPlaces[midday][1], rest.y, 0.05f) << name;
        EXPECT_NEAR(shadowPlaces[midday][2], rest.z, 0.05f) << name;
        const float distance = std::sqrt(rest.x * rest.x + rest.y * rest.y + rest.z * rest.z);
        for (size_t k = 0; k < sunKeys.size(); ++k)
        {
            const Vector3 beam = axis(sunKeys[k]);
            const Vector3 look = axis(shadowKeys[k]);
            ASSERT_LT(beam.y, -0.5f) << name << " key " << k << ": the sun shines up";
            ASSERT_GT(beam.x * look.x + beam.y * look.y + beam.z * look.z, 0.999f) << name << " key " << k;
            for (int i = 0; i < 3; ++i)
            {
                const float along = i == 0 ? beam.x : (i == 1 ? beam.y : beam.z);
                ASSERT_NEAR(shadowPlaces[k][i] + distance * along, 0.0f, 0.5f)
                    << name << " key " << k << ": the shadow camera looks past the board";
            }
        }
    }
    Scene* rig = FindModel("camera_out");
    const Animation* opening = FindClip("camera_startgame");
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(opening, nullptr);
    SceneNode* camera = FindPerspectiveCameraByName(rig->GetRootNode(), HashedName("Camera"));
    ASSERT_NE(camera, nullptr);
    const auto turns = Keys(*opening, "Camera", "Rotation");
    const auto places = Keys(*opening, "Camera", "Translation");
    ASSERT_FALSE(turns.empty());
    ASSERT_FALSE(places.empty());
    EXPECT_NEAR(sameTurn(turns.back(), camera->GetRotation()), 1.0f, 1e-4f);
    EXPECT_NEAR(places.back()[0], camera->GetTranslation().x, 0.05f);
    EXPECT_NEAR(places.back()[1], camera->GetTranslation().y, 0.05f);
    EXPECT_NEAR(places.back()[2], camera->GetTranslation().z, 0.05f);
}

// The harvest pays at its impact and the power harvest strikes at the moments the game listens for:
// the head is at its lowest exactly then. A power-harvest loop shorter than its last moment would
// never strike, and a one-layer power harvest would never collapse.
TEST_F(ModelsPackage, HarvestClipsStrikeWhenTheGamePaysTheHarvest)
{
    const char* const factions[] = {"kangaroo", "empire", "pirates", "cartel"};
    const size_t strikes[] = {1, 1, 1, 3};
    for (int32_t faction = 0; faction < 4; ++faction)
    {
        const std::string prefix = factions[faction];
        const Animation* harvest = FindClip(prefix + "_harvester_harvest_anim");
        ASSERT_NE(harvest, nullptr) << prefix;
        const float impact = GetFactionImpactTime(faction);
        EXPECT_GE(harvest->GetDuration(), impact) << prefix;
        const auto keys = Keys(*harvest, "harvester_ANIM", "Translation");
        ASSERT_FALSE(keys.empty()) << prefix;
        const size_t lowest = size_t(std::min_element(keys.begin(), keys.end(), [](auto& a, auto& b) { return a[1] < b[1]; }) -
                                     keys.begin());
        EXPECT_EQ(lowest, size_t(std::lround(impact * float(harvest->GetKeysPerSecond())))) << prefix;

        const Animation* power = FindClip(prefix + "_harvester_powerharvest_anim");
        ASSERT_NE(power, nullptr) << prefix;
        const float end = power->GetDuration();
        const auto strokes = Keys(*power, "harvester_ANIM", "Translation");
        ASSERT_FALSE(strokes.empty()) << prefix;
        float deepest = 0.0f;
        for (const auto& key : strokes)
            deepest = std::min(deepest, key[1]);
        // Two loops at 60 frames a second (past the first second, where Kartel's first moment
        // counts): every moment is passed once a loop, with the head down.
        const float step = 1.0f / 60.0f;
        size_t heard = 0;
        for (float t = 1.0f + end; t < 1.0f + 3.0f * end; t += step)
        {
            if (!IsPowerHarvestImpact(faction, t, end, step))
                continue;
            ++heard;
            const float phase = t - std::floor(t / end) * end;
            // The strike landed within the frame just played.
            float low = 1e9f;
            for (float back = 0.0f; back <= step + 1e-6f; back += step / 4.0f)
            {
                const float at = std::max(0.0f, phase - back) * float(power->GetKeysPerSecond());
                low = std::min(low, strokes[size_t(std::lround(at)) % strokes.size()][1]);
            }
            EXPECT_NEAR(low, deepest, 0.05f) << prefix << " at " << phase << " s";
        }
        EXPECT_EQ(heard, 2 * strikes[faction]) << prefix;
    }
}

// The cannon's clips run at the record's animation rate, stay still until the record's firing frame
// and last until the barrel is back.
// A collapsing tile's pieces tip over before they sink under the sea: a one-layer tile's top stands
// 6 above it, so by the time a piece has dropped that far it has visibly turned, else the collapse
// reads as a plain sink.
TEST_F(ModelsPackage, CollapsePiecesTipBeforeTheySink)
{
    std::set<std::string> checked;
    for (const NameEntry& entry : m_names)
    {
        if (entry.kind != "clip" || entry.name.rfind("tile_broken_collapse", 0) != 0 ||
            entry.name.find("_asset_") != std::string::npos || !checked.insert(entry.name).second)
            continue;
        const Animation* clip = FindClip(entry.name);
        ASSERT_NE(clip, nullptr) << entry.name;
        for (int i = 1; i <= 6; ++i)
        {
            const std::string piece = "tile_piece0" + std::to_string(i);
            const auto place = Keys(*clip, piece, "Translation");
            const auto turn = Keys(*clip, piece, "Rotation");
            ASSERT_FALSE(place.empty()) << entry.name << " " << piece;
            ASSERT_EQ(turn.size(), place.size()) << entry.name << " " << piece;
            std::size_t k = 0;
            while (k < place.size() && place[0][1] - place[k][1] < 6.0f)
                ++k;
            ASSERT_LT(k, place.size()) << entry.name << " " << piece << " never sinks";
            // A tip of under half a turn: the quaternion's scalar is its largest part, cos(angle / 2).
            float w = 0.0f;
            for (float c : turn[k])
                w = std::max(w, std::fabs(c));
            EXPECT_GE(2.0f * std::acos(std::min(w, 1.0f)), 0.3f) << entry.name << " " << piece << " at key " << k;
        }
    }
    EXPECT_EQ(checked.size(), 10u);
}

TEST_F(ModelsPackage, CannonClipsFireAtTheRecordsFrame)
{
    const double fps = RecordValue("general.jsonc", "animation_fps");
    const double fire = RecordValue("cannon.jsonc", "fire_begin_frame");
    const double back = RecordValue("cannon.jsonc", "barrel_return_end_frame");
    int checked = 0;
    for (const NameEntry& entry : m_names)
    {
        if (entry.kind != "clip" || entry.name.find("_fire_anim") == std::string::npos)
            continue;
        const Animation* clip = FindClip(entry.name);
        ASSERT_NE(clip, nullptr) << entry.name;
        EXPECT_EQ(double(clip->GetKeysPerSecond()), fps) << entry.name;
        EXPECT_GE(double(clip->GetKeyCount() - 1), back) << entry.name;
        const auto keys = Keys(*clip, "cannon_base", "Translation");
        ASSERT_GT(keys.size(), size_t(fire) + 1) << entry.name;
        for (size_t k = 1; k <= size_t(fire); ++k)
            EXPECT_EQ(keys[k], keys[0]) << entry.name << " moves before it fires, at frame " << k;
        EXPECT_NE(keys[size_t(fire) + 1], keys[0]) << entry.name << " does not kick at its firing frame";
        ++checked;
    }
    EXPECT_EQ(checked, 16);
}

// The carrier's whole flight and the camera's pan across the largest board (11 × 11), derived from
// the records and the stop clip as the game flies them: the airship appears 100 units before its
// source, stops 23 before each tile's centre, plays the stop clip there and carries on from where the
// clip left it, and leaves until it is 350 from its target. The records' comments state these seconds.
TEST_F(ModelsPackage, TheCarrierAndTheCameraCrossTheLargestBoardInTheStatedTimes)
{
    const double speed = RecordValue("taxi.jsonc", "speed");
    const Animation* stop = FindClip("kangaroo_taxi_pickup_anim");
    ASSERT_NE(stop, nullptr);
    const double clip = stop->GetDuration();
    const auto keys = Keys(*stop, "taxi_ANIM", "Translation");
    ASSERT_GE(keys.size(), 2u);
    // Along the heading (local -x): in at cruising speed, and no farther than a neighbour's stop.
    const double travel = -keys.back()[0];
    const double neighbour = std::hypot(23.3, 13.5);
    EXPECT_LE(travel, neighbour);
    EXPECT_NEAR(-(keys[1][0] - keys[0][0]) * stop->GetKeysPerSecond(), speed, 0.1 * speed);
    for (const char* faction : {"empire", "pirates", "cartel"})
    {
        const Animation* other = FindClip(std::string(faction) + "_taxi_pickup_anim");
        ASSERT_NE(other, nullptr) << faction;
        EXPECT_EQ(Keys(*other, "taxi_ANIM", "Translation"), keys) << faction;
    }
    // Nose first: the trail points sit at the stern, behind the airship as it flies.
    for (const char* faction : {"kangaroo", "empire", "pirates", "cartel"})
    {
        Scene* model = FindModel(std::string(faction) + "_taxi");
        ASSERT_NE(model, nullptr) << faction;
        SceneNode* trail = FindNode(model, "particle_SPAWN1");
        ASSERT_NE(trail, nullptr) << faction;
        EXPECT_GT(trail->GetTranslation().x, 0.0f) << faction;
    }

    // Tile (row, column) lies at x = row × 23.3, z = -(column × 27), odd rows 13.5 further.
    const double deep = 10 * 27.0 + 13.5;
    const double corner = std::hypot(10 * 23.3, deep);
    struct Move
    {
        const char* what;
        double distance;
        double untilDown; // seconds until the soldiers are set down
        double inAll;     // until the airship is gone
    };
    const Move moves[] = {
        {"to a neighbour", neighbour, 3.64, 6.53},
        {"across the board", deep, 5.78, 8.67},
        {"corner to corner", corner, 6.48, 9.36},
    };
    for (const Move& m : moves)
    {
        const double approach = (100.0 - 23.0) / speed;
        const double across = (m.distance - travel) / speed;
        const double away = (350.0 - (travel - 23.0)) / speed;
        EXPECT_NEAR(approach + clip + across + clip, m.untilDown, 0.01) << m.what;
        EXPECT_NEAR(approach + clip + across + clip + away, m.inAll, 0.01) << m.what;
    }
    EXPECT_NEAR(corner, 367.0, 0.1);

    // The camera from rest to full speed, then at full speed.
    const double most = RecordValue("general.jsonc", "camera_max_speed");
    const double push = RecordValue("general.jsonc", "camera_max_acceleration");
    const double rampDistance = most * most / (2.0 * push);
    ASSERT_LT(rampDistance, deep);
    EXPECT_NEAR(most / push + (deep - rampDistance) / most, 1.67, 0.01);
    EXPECT_NEAR(most / push, 0.5, 1e-9); // full speed in half a second
}

// Every effect is whole: each emitter (children too) has all its curves, every curve is a valid
// Bézier list sampled at the emitter's one interval, its sprite is there, and a child neither loops
// (it would outlive its parent particle) nor belongs to two parents. Every effect shows particles in
// its first half second; the ones that do not loop run out.
TEST_F(ModelsPackage, EffectsAreWholeAndRun)
{
    std::set<const ParticleEmitterConfiguration*> children;
    int effects = 0;
    for (const NameEntry& entry : m_names)
    {
        if (entry.kind != "effect" || entry.later)
            continue;
        const std::string where = kNames + ":" + std::to_string(entry.line) + ": effect \"" + entry.name + "\"";
        ParticleSystemConfiguration* configuration = FindEffect(entry);
        if (configuration == nullptr)
            continue; // reported by the name check
        ++effects;
        bool loops = false;
        std::vector<std::pair<const ParticleEmitterConfiguration*, bool>> open;
        for (const ParticleEmitterConfiguration* emitter : configuration->GetEmitterList())
            open.push_back({emitter, false});
        EXPECT_FALSE(open.empty()) << where;
        while (!open.empty())
        {
            const auto [emitter, child] = open.back();
            open.pop_back();
            ASSERT_TRUE(emitter->HasAllCurves()) << where;
            loops = loops || emitter->GetShouldLoop();
            if (child)
            {
                EXPECT_FALSE(emitter->GetShouldLoop()) << where << ": a looping child";
                EXPECT_TRUE(children.insert(emitter).second) << where << ": a child of two parents";
            }
            EXPECT_TRUE(emitter->GetTexture().IsLoaded()) << where << ": no sprite";
            const ColourCurve& colour = *emitter->GetColourOverLife();
            std::vector<const VariationCurve*> scatters = {
                emitter->GetInitialPosition()->GetX(),   emitter->GetInitialPosition()->GetY(),
                emitter->GetInitialPosition()->GetZ(),   emitter->GetInitialDirection()->GetYaw(),
                emitter->GetInitialDirection()->GetPitch(), emitter->GetInitialColour()->GetRed(),
                emitter->GetInitialColour()->GetGreen(), emitter->GetInitialColour()->GetBlue(),
                emitter->GetInitialColour()->GetAlpha(), emitter->GetInitialSize(),
                emitter->GetInitialRotation(),          emitter->GetInitialRotationRate(),
                emitter->GetInitialSpeed(),             emitter->GetParticleLifeTime(),
                emitter->GetSpawnRate()};
            std::vector<const BezierCurve*> curves = {
                colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha(),
                emitter->GetInitialDirectionSpreadAngle(), emitter->GetRotationOverLife(),
                emitter->GetSizeOverLife(), emitter->GetSpeedOverLife()};
            for (const VariationCurve* scatter : scatters)
            {
                curves.push_back(scatter->GetValue());
                curves.push_back(scatter->GetVariation());
            }
            for (const BezierCurve* curve : curves)
            {
                ASSERT_NE(curve, nullptr) << where;
                EXPECT_TRUE(BezierCurve::IsValid(curve->GetControlPoints())) << where;
                EXPECT_EQ(curve->GetSampleInterval(), curves[0]->GetSampleInterval()) << where << ": two intervals";
            }
            for (const ParticleEmitterConfiguration* next : emitter->GetChildList())
                open.push_back({next, true});
        }
        ParticleSystem system(configuration);
        uint32_t most = 0;
        for (int frame = 0; frame < 15; ++frame)
        {
            system.Update(1.0f / 30.0f);
            most = std::max(most, system.GetParticleCount());
        }
        EXPECT_GT(most, 0u) << where << " shows nothing in its first half second";
        if (!loops)
        {
            int frames = 0;
            while (system.IsAlive() && frames < 30 * 60)
            {
                system.Update(1.0f / 30.0f);
                ++frames;
            }
            EXPECT_FALSE(system.IsAlive()) << where << " never ends";
        }
    }
    EXPECT_EQ(effects, 75);
}

// The bloom takes what outshines the board and leaves the board's own colours: at every hour of every
// theme, a top at its brightest (a channel of 0.9) gives the bright pass nothing, and a white flash
// glows after both blurs.
TEST_F(ModelsPackage, TheBloomTakesOnlyWhatOutshinesTheTops)
{
    auto brightPass = [](float texel, float threshold)
    {
        float c = texel * 0.18f / (0.001f + threshold);
        c = std::max(c * (1.0f + 1.5625f * c) - 5.0f, 0.0f);
        return c / (c + 10.0f);
    };
    for (int32_t theme = 0; theme < 3; ++theme)
    {
        const PostProcessSettings* look = FindPostProcessSettings(m_scope, theme);
        ASSERT_NE(look, nullptr);
        for (int step = 0; step <= 200; ++step)
        {
            const float time = static_cast<float>(step) / 200.0f;
            SCOPED_TRACE("theme " + std::to_string(theme) + " at " + std::to_string(time));
            const float threshold = look->GetBrightPassTresholdCurve()->Evaluate(time);
            const float bloom = look->GetBloomIntensityCurve()->Evaluate(time);
            EXPECT_EQ(brightPass(0.9f, threshold), 0.0f);
            EXPECT_GE(brightPass(1.0f, threshold) * bloom * bloom, 0.005f);
        }
    }
}

// The day's look of each theme is whole (every curve there and valid, each light with both curves),
// wraps without a jump, and keeps the night playable: the ambient (its colour, as the renderer applies
// no ambient intensity) and the moon stay bright enough for owners and layer bands to read. The camera's scroll curve has a width; each theme's plants map
// all six vegetation locators to models that exist.
TEST_F(ModelsPackage, TheDaysLookTheCameraAndThePlantsAreWhole)
{
    for (int32_t theme = 0; theme < 3; ++theme)
    {
        SCOPED_TRACE(theme);
        const PostProcessSettings* look = FindPostProcessSettings(m_scope, theme);
        ASSERT_NE(look, nullptr);
        std::vector<const BezierCurve*> curves = {look->GetBloomIntensityCurve(), look->GetBrightPassTresholdCurve(),
                                                  look->GetNoiseIntensityCurve()};
        for (const ColourCurve* colour : {look->GetSoftLightBlendColour1Curve(), look->GetSoftLightBlendColour2Curve(),
                                          look->GetFogColourCurve(), look->GetCloudColourCurve()})
        {
            ASSERT_NE(colour, nullptr);
            curves.insert(curves.end(), {colour->GetRed(), colour->GetGreen(), colour->GetBlue(), colour->GetAlpha()});
        }
        for (const LightCurve* light : {look->GetSunLight(), look->GetFillLight(), look->GetAmbientLight()})
        {
            ASSERT_NE(light, nullptr);
            ASSERT_NE(light->GetLightColour(), nullptr);
            const ColourCurve* colour = light->GetLightColour();
            curves.insert(curves.end(), {light->GetLightIntensity(), colour->GetRed(), colour->GetGreen(), colour->GetBlue()});
        }
        EXPECT_EQ(curves.size(), 3u + 16u + 12u);
        for (const BezierCurve* curve : curves)
        {
            ASSERT_NE(curve, nullptr);
            EXPECT_TRUE(BezierCurve::IsValid(curve->GetControlPoints()));
            const Vector<FloatPair>& points = curve->GetControlPoints();
            EXPECT_EQ(points[0].first, 0.0f);
            EXPECT_EQ(points[points.Size() - 1].first, 1.0f);
            EXPECT_EQ(points[0].second, points[points.Size() - 1].second) << "the day does not wrap";
        }
        // Midnight on the lights' clock.
        Vector3 colour;
        float ambient = 0.0f, moon = 0.0f;
        ASSERT_TRUE(look->GetAmbientLight()->Evaluate(0.86f, colour, ambient));
        EXPECT_GE(std::min({colour.x, colour.y, colour.z}), 0.25f);
        ASSERT_TRUE(look->GetSunLight()->Evaluate(0.86f, colour, moon));
        EXPECT_GE(moon, 0.3f);

        const Vegetation* plants = FindVegetation(m_scope, theme);
        ASSERT_NE(plants, nullptr);
        EXPECT_EQ(plants->GetMappingTable().Count(), 6u);
        for (int spot = 1; spot <= 6; ++spot)
        {
            const std::string locator = "vegetation_spot0" + std::to_string(spot) + "_TRANSFORM";
            ASSERT_NE(FindNode(FindModel("neutral_tile"), locator), nullptr) << locator;
            EXPECT_TRUE(plants->GetMappingTable().Contains(HashedName(locator.c_str()))) << locator;
        }
        for (const VegetationConfiguration* configuration : plants->GetVegetationConfigurations())
        {
            ASSERT_NE(configuration, nullptr);
            for (const VegetationModel* model : configuration->GetVegetationModels())
            {
                ASSERT_NE(model, nullptr);
                Scene* scene = FindModel(model->GetModel().Text());
                ASSERT_NE(scene, nullptr) << model->GetModel().Text();
                EXPECT_NE(FindNode(scene, "vegetation_TRANSFORM"), nullptr) << model->GetModel().Text();
            }
        }
    }
    const CameraSettings* camera = FindCameraSettings(m_scope);
    ASSERT_NE(camera, nullptr);
    EXPECT_GT(camera->GetCurveWidth(), 0.0f);
}

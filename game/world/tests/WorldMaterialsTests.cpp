// The derived world materials of a scope: which materials exist, which textures and settings they
// carry, that a second set-up changes nothing, and how emissive holders switch a model.

#include "Core/ResourceScope.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Texture.h"
#include "world/WorldMaterials.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace
{
// The index is the faction number used by Row and by the helpers below. kFolders must keep the
// same order.
const char* const kFactions[] = {"kangaroo", "empire", "pirates", "cartel"};
const char* const kFolders[] = {"Graphics/Textures/Kangaroo/", "Graphics/Textures/Empire/",
                                "Graphics/Textures/Pirates/", "Graphics/Textures/Cartel/"};
const char* const kOff = "Graphics/Textures/World/emissive_off.tga";

// One source material: it lies in the group "<faction>_<kind>" under the name in base.
struct Row
{
    int faction;
    const char* kind;
    const char* base;
};
// Four factions by five kinds, twenty rows in all. The taxi has no row: it appears only among the
// emissive holders.
const Row kRows[] = {
    {3, "harvester", "cartel_harvester_harvester_shader"}, {3, "barrack", "cannonbarrack_shader"},
    {3, "cannon", "cannonbarrack_shader"},                 {3, "cannonbarrack", "cannonbarrack_shader"},
    {3, "walker", "OstrinBasicMaterial3"},                 {1, "harvester", "harvester_shader"},
    {1, "barrack", "cannonbarrack_shader"},                {1, "cannon", "cannonbarrack_shader"},
    {1, "cannonbarrack", "cannonbarrack_shader"},          {1, "walker", "walker_OstrinBasicMaterial1"},
    {0, "harvester", "harvester_shader"},                  {0, "barrack", "cannonbarrack_shader"},
    {0, "cannon", "cannonbarrack_shader"},                 {0, "cannonbarrack", "cannonbarrack_shader"},
    {0, "walker", "OstrinBasicMaterial2"},                 {2, "harvester", "pirates_harvester_idle_harvester_shader"},
    {2, "barrack", "cannonbarrack_shader"},                {2, "cannon", "cannonbarrack_shader"},
    {2, "cannonbarrack", "cannonbarrack_shader"},          {2, "walker", "OstrinBasicMaterial4"},
};

// Texture(2, "taxi", "emissive") gives "Graphics/Textures/Pirates/pirates_taxi_emissive.tga".
std::string Texture(int faction, const std::string& kind, const char* what)
{
    return std::string(kFolders[faction]) + kFactions[faction] + "_" + kind + "_" + what + ".tga";
}

class WorldMaterialScope : public ::testing::Test
{
protected:
    // The managers must exist before the scope's groups can be made. Texture group 0 is created
    // here because AddTexture fetches it without checking; material groups are made on demand by
    // AddMaterial.
    WorldMaterialScope()
    {
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        scope = ResourceScope::Create(HashText("Match"));
        GetTextureManager()->CreateGroup(scope->GetId(), 0);
    }
    // Undoes the constructor in reverse: the scope goes while the managers still exist.
    ~WorldMaterialScope() override
    {
        delete scope;
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
    }

    void AddTexture(const std::string& path)
    {
        auto* group = static_cast<TextureGroup*>(GetTextureManager()->GetGroup(scope->GetId(), 0));
        group->CreateTexture(HashText(path.c_str()), 4, 4);
        // Textures know only the hash of their path. This table lets TextureName turn it back into
        // readable text.
        names[HashText(path.c_str())] = path;
    }
    Material* AddMaterial(const char* groupName, const char* name)
    {
        MaterialManager* manager = GetMaterialManager();
        const uint64_t groupId = HashText(groupName);
        // Several materials may share a group, such as hull and sail in "taxi", so it is created
        // only for the first.
        if (!manager->Contains(scope->GetId(), groupId))
        {
            manager->CreateGroup(scope->GetId(), groupId);
        }
        auto* group = static_cast<MaterialGroup*>(manager->GetGroup(scope->GetId(), groupId));
        return group->CreateMaterial(HashText(name)).Get<Material>();
    }
    // A model material with all five maps, odd sampler fields and a scalar of 7.
    void AddModelMaterial(const char* groupName, const char* name)
    {
        Material* material = AddMaterial(groupName, name);
        for (uint32_t i = 0; i < kMaterialMapCount; ++i)
        {
            // The same word on all five maps, different from the 0x8015 expected on the tile
            // layers, shows later which maps were copied and which were set anew.
            material->CreateMap(i)->SetSamplerWord(0x802A);
        }
        // Only this map gets a texture, so the model's other maps read as "none". The lookup needs
        // model_glow.tga to be in the scope already.
        material->GetMap(kMapSelfIllumination)->SetTexture(FindTexture(scope, HashText("model_glow.tga"), 0));
        material->SetShininess(7.0f);
        material->SetBlendMode(3);
        material->SetDiffuseSpecularUVScale(Vector2(2.0f, 3.0f));
    }
    // Textures come first, because AddModelMaterial looks up the glow texture while it builds each
    // material.
    void FillScope()
    {
        AddTexture("model_glow.tga");
        AddTexture(kOff);
        for (int faction = 0; faction < 4; ++faction)
        {
            for (const char* kind : {"cannon", "barrack", "cannonbarrack", "harvester", "walker", "taxi"})
            {
                AddTexture(Texture(faction, kind, "emissive"));
                AddTexture(Texture(faction, kind, "inactive"));
            }
        }
        for (const char* suffix : {"", "_snow", "_rock"})
        {
            for (const char* stem : {"tile_layer_1", "tile_layer_2", "tile_layer_specular", "tile_layer_cracked_specular"})
            {
                AddTexture(std::string("Graphics/Textures/World/") + stem + suffix + ".tga");
            }
        }
        for (const Row& row : kRows)
        {
            const std::string group = std::string(kFactions[row.faction]) + "_" + row.kind;
            AddModelMaterial(group.c_str(), row.base);
        }
        // The sources of the tile layer materials, one for the plain and one for the cracked
        // tiles.
        AddModelMaterial("neutral_tile", "OstrinBasicMaterial5");
        AddModelMaterial("neutral_tile_cracked", "OstrinBasicMaterial5");
    }

    std::string TextureName(const MaterialMap* map) const
    {
        // Three cases are kept apart: "-" for no map, "none" for a map without a texture, and "?"
        // for a texture that did not come through AddTexture.
        if (map == nullptr)
        {
            return "-";
        }
        if (!map->GetTexture().IsLoaded())
        {
            return "none";
        }
        // The Texture function above hides the class of that name, so the class has to be named
        // from the global scope.
        const auto it = names.find(map->GetTexture().Get<::Texture>()->GetName());
        return it == names.end() ? "?" : it->second;
    }
    // One line per material of the group: maps 0-4 (texture and sampler word), scalar.
    std::map<uint64_t, std::string> Dump(const char* groupName) const
    {
        std::map<uint64_t, std::string> dump;
        MaterialManager* manager = GetMaterialManager();
        // A group that was never created gives an empty dump, so a test can check for size 0
        // without creating it.
        if (!manager->Contains(scope->GetId(), HashText(groupName)))
        {
            return dump;
        }
        ResourceGroup* group = manager->GetGroup(scope->GetId(), HashText(groupName));
        for (auto it = group->GetEntries().begin(); it != group->GetEntries().end(); ++it)
        {
            const Material* material = it.Value().Get<Material>();
            std::ostringstream line;
            for (uint32_t i = 0; i < kMaterialMapCount; ++i)
            {
                const MaterialMap* map = material->GetMap(i);
                // A missing map prints as "-/0". The stream goes back to decimal so that the blend
                // mode at the end of the line is not printed in hexadecimal.
                line << TextureName(map) << "/" << std::hex << (map != nullptr ? map->GetSamplerWord() : 0) << std::dec
                     << " ";
            }
            line << material->GetShininess() << " " << material->GetBlendMode();
            // Keyed by the name's hash, so two dumps compare equal whatever order the group lists
            // its entries in. The UV scale is not part of the line and needs its own check.
            dump[it.Key()] = line.str();
        }
        return dump;
    }
    const Material* Find(const char* groupName, const std::string& name) const
    {
        return GetMaterialManager()->Find(scope, HashText(name.c_str()), HashText(groupName)).Get<Material>();
    }
    void ExpectMaps(const char* groupName, const std::string& name, const std::string& diffuse,
                    const std::string& specular, const std::string& glow) const
    {
        SCOPED_TRACE(name);
        const Material* material = Find(groupName, name);
        // Ends only this helper when the material is missing. The calling test goes on, so callers
        // that use the material themselves must check it again.
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(TextureName(material->GetMap(kMapDiffuse)), diffuse);
        EXPECT_EQ(TextureName(material->GetMap(kMapSpecular)), specular);
        EXPECT_EQ(TextureName(material->GetMap(kMapSelfIllumination)), glow);
    }

    void CreateAll()
    {
        CreateTileLayerMaterials(scope);
        CreateEmissiveTextureMaterials(scope);
        CreateWorldMaterials(scope);
    }

    ResourceScope* scope = nullptr;
    std::map<uint64_t, std::string> names;
};

TEST_F(WorldMaterialScope, TheThreeGroupsHoldThePredictedMaterials)
{
    FillScope();
    CreateAll();
    // Three themes by two tile materials.
    EXPECT_EQ(Dump("TileLayerTextures").size(), 6u);
    // Four factions by four kinds, each with an on and an off holder.
    EXPECT_EQ(Dump("EmissiveTextures").size(), 32u);
    // Twenty rows by three states make 60, and four mixed cannonbarrack materials for each of the
    // four factions add 16.
    EXPECT_EQ(Dump("materials").size(), 76u);

    for (const Row& row : kRows)
    {
        const std::string prefix = std::string(kFactions[row.faction]) + "_" + row.kind + "_";
        // The pirates' cannon is the exception: pirates_cannon_inactive carries
        // pirates_harvester_inactive.tga. The mixed cannonbarrack materials below do use the
        // pirates' own cannon texture.
        const std::string inactiveKind =
            row.faction == 2 && std::string(row.kind) == "cannon" ? "harvester" : row.kind;
        // By day and by night only the glow differs. The inactive state also gets its own diffuse
        // texture, with the off texture for both specular and glow.
        ExpectMaps("materials", prefix + "daytime", "none", "none", kOff);
        ExpectMaps("materials", prefix + "nighttime", "none", "none", Texture(row.faction, row.kind, "emissive"));
        ExpectMaps("materials", prefix + "inactive", Texture(row.faction, inactiveKind, "inactive"), kOff, kOff);
        for (const char* state : {"daytime", "nighttime", "inactive"})
        {
            const Material* material = Find("materials", prefix + state);
            ASSERT_NE(material, nullptr);
            // The model's scalar of 7 is reset to 0, while its blend mode and UV scale are carried
            // over.
            EXPECT_EQ(material->GetShininess(), 0.0f);
            EXPECT_EQ(material->GetBlendMode(), 3u);
            EXPECT_EQ(material->GetDiffuseSpecularUVScale().y, 3.0f);
            // Copied maps keep the source's sampler fields over the new map's other bits.
            EXPECT_EQ(material->GetMap(kMapOpacity)->GetSamplerWord(), 0x802Au);
        }
        // The model's own material keeps a self-illumination map, without texture.
        const std::string group = std::string(kFactions[row.faction]) + "_" + row.kind;
        ExpectMaps(group.c_str(), row.base, "none", "none", "none");
    }
    for (int faction = 0; faction < 4; ++faction)
    {
        const std::string f = kFactions[faction];
        // In the mixed names the first state is the cannon's and the second the barrack's. The
        // inactive half supplies the diffuse texture and the active half the glow:
        // "inactive_nighttime" shows the cannon's inactive texture with the barrack's emissive
        // one.
        ExpectMaps("materials", f + "_cannonbarrack_inactive_daytime", Texture(faction, "cannon", "inactive"), "none",
                   kOff);
        ExpectMaps("materials", f + "_cannonbarrack_inactive_nighttime", Texture(faction, "cannon", "inactive"),
                   "none", Texture(faction, "barrack", "emissive"));
        ExpectMaps("materials", f + "_cannonbarrack_daytime_inactive", Texture(faction, "barrack", "inactive"), "none",
                   kOff);
        ExpectMaps("materials", f + "_cannonbarrack_nighttime_inactive", Texture(faction, "barrack", "inactive"),
                   "none", Texture(faction, "cannon", "emissive"));
        for (const char* kind : {"cannonbarrack", "harvester", "walker", "taxi"})
        {
            const std::string name = f + "_" + kind + "_emissive_";
            // Holders start with no diffuse or specular map at all, hence "-" and not "none".
            // ApplyEmissiveMaterial fills these in from the model.
            ExpectMaps("EmissiveTextures", name + "on", "-", "-", Texture(faction, kind, "emissive"));
            ExpectMaps("EmissiveTextures", name + "off", "-", "-", kOff);
        }
    }
    for (const char* suffix : {"", "_snow", "_rock"})
    {
        const std::string world = "Graphics/Textures/World/";
        const std::string s = suffix;
        for (const std::string name : {"cracked_tile_material", "non_cracked_tile_material"})
        {
            // The two names differ in their first letter, which is enough to tell them apart.
            const bool cracked = name[0] == 'c';
            // The glow is still the model's own, unlike in the world materials: it stays until
            // SetTileLayerGlow replaces it.
            ExpectMaps("TileLayerTextures", name + s,
                       world + (cracked ? "tile_layer_1" : "tile_layer_2") + s + ".tga",
                       world + (cracked ? "tile_layer_cracked_specular" : "tile_layer_specular") + s + ".tga",
                       "model_glow.tga");
            const Material* material = Find("TileLayerTextures", name + s);
            // The two maps that receive tile textures get a new sampler word, while the shininess
            // map keeps the 0x802A of the model. The scalar of 7 is kept as well.
            EXPECT_EQ(material->GetMap(kMapDiffuse)->GetSamplerWord(), 0x8015u);
            EXPECT_EQ(material->GetMap(kMapSpecular)->GetSamplerWord(), 0x8015u);
            EXPECT_EQ(material->GetMap(kMapShininess)->GetSamplerWord(), 0x802Au);
            EXPECT_EQ(material->GetShininess(), 7.0f);
        }
    }
}

TEST_F(WorldMaterialScope, ASecondSetUpChangesNothingAndMissingGroupsAreFilledIn)
{
    FillScope();
    // Running one set-up alone leaves the other groups empty, so the full run that follows meets
    // one finished group and two it still has to fill.
    CreateEmissiveTextureMaterials(scope);
    EXPECT_EQ(Dump("EmissiveTextures").size(), 32u);
    EXPECT_EQ(Dump("materials").size(), 0u);

    CreateAll();
    const auto tiles = Dump("TileLayerTextures");
    const auto emissive = Dump("EmissiveTextures");
    const auto materials = Dump("materials");
    EXPECT_EQ(tiles.size(), 6u);
    EXPECT_EQ(materials.size(), 76u);

    // The base materials now lack their glow texture; a second run must not notice.
    CreateAll();
    // Whole dumps are compared and not just counts, so a changed texture, sampler word, scalar or
    // blend mode would show as well.
    EXPECT_EQ(Dump("TileLayerTextures"), tiles);
    EXPECT_EQ(Dump("EmissiveTextures"), emissive);
    EXPECT_EQ(Dump("materials"), materials);
}

TEST_F(WorldMaterialScope, TheTileLayersOfOneThemeTakeItsNightGlowStepByStep)
{
    FillScope();
    const std::string world = "Graphics/Textures/World/";
    // Steps count from 1, as step 0 uses the off texture. Each step needs six textures: plain and
    // cracked for three themes.
    for (int32_t step = 1; step <= kTileGlowSteps; ++step)
    {
        for (const char* suffix : {"", "_snow", "_rock"})
        {
            AddTexture(world + "tile_layer_glow" + std::to_string(step) + suffix + ".tga");
            AddTexture(world + "tile_layer_cracked_glow" + std::to_string(step) + suffix + ".tga");
        }
    }
    CreateAll();
    // Uses the found material without a null check, so it may be called only with names that
    // CreateAll has made.
    auto glowOf = [&](const std::string& name)
    { return TextureName(Find("TileLayerTextures", name)->GetMap(kMapSelfIllumination)); };

    // Theme 1 is the one with the suffix "_snow", and 3 is the glow step.
    SetTileLayerGlow(scope, 1, 3);
    EXPECT_EQ(glowOf("non_cracked_tile_material_snow"), world + "tile_layer_glow3_snow.tga");
    EXPECT_EQ(glowOf("cracked_tile_material_snow"), world + "tile_layer_cracked_glow3_snow.tga");
    // Another theme's materials are not touched.
    EXPECT_EQ(glowOf("non_cracked_tile_material"), "model_glow.tga");
    EXPECT_EQ(glowOf("cracked_tile_material_rock"), "model_glow.tga");
    // Back to day: the off texture, not the model's own.
    SetTileLayerGlow(scope, 1, 0);
    EXPECT_EQ(glowOf("non_cracked_tile_material_snow"), kOff);
    EXPECT_EQ(glowOf("cracked_tile_material_snow"), kOff);
    // A step without its texture leaves the material as it was.
    SetTileLayerGlow(scope, 1, kTileGlowSteps + 1);
    // No texture was added for a step past the last, so the off texture of the previous call
    // stays.
    EXPECT_EQ(glowOf("non_cracked_tile_material_snow"), kOff);

    // The look's curve to steps, rounded and held to the range.
    const std::pair<float, int32_t> steps[] = {{-0.5f, 0}, {0.0f, 0}, {0.12f, 0}, {0.13f, 1}, {0.5f, 2}, {0.99f, 4}, {1.0f, 4}, {3.0f, 4}};
    for (const auto& [glow, step] : steps)
    {
        // The expected values fit four steps: 0.12 * 4 = 0.48 rounds down to 0, 0.13 * 4 = 0.52
        // rounds up to 1, and 0.99 * 4 = 3.96 gives 4. Values below 0 or above 1 end at 0 and 4.
        EXPECT_EQ(GetTileGlowStep(glow), step) << glow;
    }
}

TEST_F(WorldMaterialScope, MissingBaseMaterialsSkipTheirRowsOnly)
{
    // Neither model_glow.tga nor any faction texture is added, so the maps that would carry them
    // are left without a texture.
    AddTexture(kOff);
    AddModelMaterial("empire_cannon", "cannonbarrack_shader");
    CreateWorldMaterials(scope);
    const auto materials = Dump("materials");
    EXPECT_EQ(materials.size(), 5u); // the cannon's three states and the two mixed ones from them
    ExpectMaps("materials", "empire_cannon_daytime", "none", "none", kOff);
    // The barrack's inactive texture is absent, yet the material is made: its diffuse map is
    // simply empty.
    ExpectMaps("materials", "empire_cannonbarrack_daytime_inactive", "none", "none", kOff);
}

// Adds a small taxi model to the filled scope: the hull hangs directly under the root and the sail
// one level deeper, under the deck. Applying a holder therefore has to reach parts at different
// depths.
class EmissiveModel : public WorldMaterialScope
{
protected:
    EmissiveModel()
    {
        FillScope();
        CreateEmissiveTextureMaterials(scope);
        root = new TransformNode(HashedName("taxi_TRANSFORM"));
        hull = static_cast<MeshInstanceNode*>(root->AddChild(new MeshInstanceNode(nullptr, HashedName("hull"))));
        TransformNode* deck = root->AddTransformNode(HashedName("deck"));
        sail = static_cast<MeshInstanceNode*>(deck->AddChild(new MeshInstanceNode(nullptr, HashedName("sail"))));
        // The hull has every map but self-illumination, and the sail only a diffuse one. Their
        // textures and scalars of 4 and 9 differ, so the result shows which part a value came
        // from.
        hullMaterial = AddMaterial("taxi", "hull");
        hullMaterial->CreateMap(kMapDiffuse)->SetTexture(FindTexture(scope, HashText("model_glow.tga"), 0));
        hullMaterial->CreateMap(kMapSpecular);
        hullMaterial->CreateMap(kMapShininess);
        hullMaterial->CreateMap(kMapOpacity);
        hullMaterial->SetShininess(4.0f);
        Material* sailMaterial = AddMaterial("taxi", "sail");
        // The off texture serves here only as a diffuse texture that differs from the hull's.
        sailMaterial->CreateMap(kMapDiffuse)->SetTexture(FindTexture(scope, HashText(kOff), 0));
        sailMaterial->SetShininess(9.0f);
        hull->AddPart(1)->SetMaterial(GetMaterialManager()->Find(scope, HashText("hull"), HashText("taxi")));
        sail->AddPart(2)->SetMaterial(GetMaterialManager()->Find(scope, HashText("sail"), HashText("taxi")));
    }
    // Runs before the base destructor, so the nodes are gone before the scope and the managers
    // that their material handles refer to.
    ~EmissiveModel() override { delete root; }
    // The pirates' taxi holder for "on" or "off", made by the constructor's call to
    // CreateEmissiveTextureMaterials.
    ResourceHandle Holder(const char* state) const
    {
        return GetMaterialManager()->Find(scope, HashText((std::string("pirates_taxi_emissive_") + state).c_str()),
                                          HashText("EmissiveTextures"));
    }

    TransformNode* root = nullptr;
    MeshInstanceNode* hull = nullptr;
    MeshInstanceNode* sail = nullptr;
    Material* hullMaterial = nullptr;
};

TEST_F(EmissiveModel, OnOffOnKeepsTheModelMapsAndPartsShareTheLastCopy)
{
    // Only the hull here: the model's maps survive each round.
    root->GetChild(1)->Remove();
    // The second "on" returns to a holder already filled in the first round, while the hull is
    // showing the "off" holder. The model's maps must pass from one holder to the next.
    for (const char* state : {"on", "off", "on"})
    {
        SCOPED_TRACE(state);
        ApplyEmissiveMaterial(root, Holder(state));
        const Material* shown = hull->PartsBegin()[0]->GetMaterialHandle().Get<Material>();
        // The part shows the holder itself, not a copy of it.
        EXPECT_EQ(shown, Holder(state).Get<Material>());
        EXPECT_EQ(TextureName(shown->GetMap(kMapDiffuse)), "model_glow.tga");
        for (uint32_t i = kMapSpecular; i <= kMapOpacity; ++i)
        {
            EXPECT_NE(shown->GetMap(i), nullptr) << i;
        }
        // The glow is the one map that comes from the holder; the others come from the material
        // the part showed before.
        EXPECT_EQ(TextureName(shown->GetMap(kMapSelfIllumination)),
                  std::string(state) == "on" ? Texture(2, "taxi", "emissive") : kOff);
        EXPECT_EQ(shown->GetShininess(), 4.0f);
    }
}

TEST_F(EmissiveModel, TwoPartMaterialsEndSharingTheHolder)
{
    ApplyEmissiveMaterial(root, Holder("on"));
    const Material* holder = Holder("on").Get<Material>();
    // Both parts end on one shared material, so the values each part had of its own are merged and
    // cannot be told apart afterwards.
    EXPECT_EQ(hull->PartsBegin()[0]->GetMaterialHandle().Get<Material>(), holder);
    EXPECT_EQ(sail->PartsBegin()[0]->GetMaterialHandle().Get<Material>(), holder);
    // The sail is visited last: its diffuse and scalar win; the maps it lacks stay from the hull.
    EXPECT_EQ(TextureName(holder->GetMap(kMapDiffuse)), kOff);
    EXPECT_EQ(holder->GetShininess(), 9.0f);
    // The sail has no opacity map, and that does not clear the one taken from the hull.
    EXPECT_NE(holder->GetMap(kMapOpacity), nullptr);
    // An empty holder changes nothing.
    ApplyEmissiveMaterial(root, ResourceHandle());
    EXPECT_EQ(hull->PartsBegin()[0]->GetMaterialHandle().Get<Material>(), holder);
}
} // namespace

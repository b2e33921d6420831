/*
 * Derives the building and tile materials of a scope by copying the models' own materials and
 * exchanging some of their textures. Each of the three set-up functions creates one named group
 * and stops if it exists; lookups that miss are mostly logged and skipped, so one absent asset
 * does not halt the rest. CreateWorldMaterials works in two passes, the second reading the results
 * of the first by name. SetTileLayerGlow and ApplyEmissiveMaterial act on the finished materials
 * later, so they depend on the same group and material names.
 */
#include "world/WorldMaterials.h"

#include "Core/Format.h"
#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Texture.h"
#include "model/FactionNames.h"
#include "world/SceneNames.h"
#include "world/WorldLog.h"

#include <cmath>
#include <string>

namespace
{
const char* const kOffTexture = "Graphics/Textures/World/emissive_off.tga";
// Selects the low six bits of a sampler word, the part CopyMaterialRange carries over.
constexpr uint32_t kSamplerFieldBits = 0x3F;

// The kinds from cannon-barrack to taxi must stay consecutive, because
// CreateEmissiveTextureMaterials loops over them. kPirates is a faction index, not a kind,
// although it has the same value as kKindCannon.
enum : int32_t
{
    kKindCannon = 2,
    kKindBarrack = 3,
    kKindCannonBarrack = 4,
    kKindHarvester = 5,
    kKindWalker = 6,
    kKindTaxi = 7,
    kPirates = 2,
};

// One row yields a day, a night and an inactive material. The group is needed to tell materials
// apart, since "cannonbarrack_shader" occurs in many of them. The cannon and barrack rows also
// feed the mixed cannon-barrack materials, so dropping one removes those mixes too.
struct BaseMaterialRow
{
    int32_t faction;
    int32_t kind;
    const char* group;
    const char* material;
};

// Cartel, Empire, Freemen, Pirates; within each harvester, barrack, cannon, cannon-barrack, walker.
const BaseMaterialRow kBaseMaterials[] = {
    {3, kKindHarvester, "cartel_harvester", "cartel_harvester_harvester_shader"},
    {3, kKindBarrack, "cartel_barrack", "cannonbarrack_shader"},
    {3, kKindCannon, "cartel_cannon", "cannonbarrack_shader"},
    {3, kKindCannonBarrack, "cartel_cannonbarrack", "cannonbarrack_shader"},
    {3, kKindWalker, "cartel_walker", "OstrinBasicMaterial3"},
    {1, kKindHarvester, "empire_harvester", "harvester_shader"},
    {1, kKindBarrack, "empire_barrack", "cannonbarrack_shader"},
    {1, kKindCannon, "empire_cannon", "cannonbarrack_shader"},
    {1, kKindCannonBarrack, "empire_cannonbarrack", "cannonbarrack_shader"},
    {1, kKindWalker, "empire_walker", "walker_OstrinBasicMaterial1"},
    {0, kKindHarvester, "kangaroo_harvester", "harvester_shader"},
    {0, kKindBarrack, "kangaroo_barrack", "cannonbarrack_shader"},
    {0, kKindCannon, "kangaroo_cannon", "cannonbarrack_shader"},
    {0, kKindCannonBarrack, "kangaroo_cannonbarrack", "cannonbarrack_shader"},
    {0, kKindWalker, "kangaroo_walker", "OstrinBasicMaterial2"},
    {2, kKindHarvester, "pirates_harvester", "pirates_harvester_idle_harvester_shader"},
    {2, kKindBarrack, "pirates_barrack", "cannonbarrack_shader"},
    {2, kKindCannon, "pirates_cannon", "cannonbarrack_shader"},
    {2, kKindCannonBarrack, "pirates_cannonbarrack", "cannonbarrack_shader"},
    {2, kKindWalker, "pirates_walker", "OstrinBasicMaterial4"},
};

ResourceHandle LookUpTexture(const ResourceScope* scope, const String& path)
{
    return FindTexture(scope, HashedName(path).Value(), 0);
}

String FormatName(const char* pattern, const String& first, const String& second)
{
    Format format(pattern);
    return String(format.Arg(first).Arg(second).Text());
}

// Must build the same text as the "{0}_{1}_daytime" style patterns in CreateStateMaterials,
// because CreateWorldMaterials uses it to find the materials made there.
String JoinName(const String& faction, const char* kind, const char* state)
{
    String name(faction);
    name.Append("_");
    name.Append(kind);
    name.Append("_");
    name.Append(state);
    return name;
}

// A new group for the scope, or null when the scope has it already (a second set-up).
MaterialGroup* CreateGroupOnce(const ResourceScope* scope, const char* name)
{
    MaterialManager* manager = GetMaterialManager();
    if (manager == nullptr || scope == nullptr)
    {
        return nullptr;
    }
    const uint64_t groupId = HashedName(name).Value();
    // Callers take null as nothing to do, so a repeated set-up leaves the existing materials and
    // their current textures alone.
    if (manager->Contains(scope->GetId(), groupId))
    {
        return nullptr;
    }
    return static_cast<MaterialGroup*>(manager->CreateGroup(scope->GetId(), groupId));
}

Material* MaterialOf(const ResourceHandle& handle)
{
    // A handle that is not loaded gives null, so callers need just one test for both a failed
    // lookup and a failed creation.
    return handle.IsLoaded() ? handle.Get<Material>() : nullptr;
}

// The texture of an existing map; a map the material lacks is logged and left out.
void SetMapTexture(Material& material, uint32_t index, const ResourceHandle& texture, const String& name)
{
    // Only changes a map that is already there, unlike the direct CreateMap calls elsewhere. The
    // copy made beforehand must therefore have brought the map along.
    MaterialMap* map = material.GetMap(index);
    if (map == nullptr)
    {
        String what("Material map ");
        what.Append(Material::GetMapName(index));
        what.Append(" of");
        LogMissingOnce(what.Text(), name.Text());
        return;
    }
    map->SetTexture(texture);
}

// The source's maps in [first, last], its render fields and two-float parameters. Each copied map
// is new on the destination; the source map's values are taken first, so a material may be copied
// into itself.
void CopyMaterialRange(const Material& source, Material& destination, uint32_t first, uint32_t last)
{
    // Both ends are included. An index the source has no map for is passed over, so a map the
    // destination already has there survives.
    for (uint32_t index = first; index <= last; ++index)
    {
        const MaterialMap* map = source.GetMap(index);
        if (map == nullptr)
        {
            continue;
        }
        const ResourceHandle texture = map->GetTexture();
        const uint32_t fields = map->GetSamplerWord() & kSamplerFieldBits;
        MaterialMap* copy = destination.CreateMap(index);
        copy->SetTexture(texture);
        // Only the low six bits come from the source; the new map keeps its other bits. A source
        // word of 0x1C5 and a new word of 0x240 give 0x240 | 0x05 = 0x245.
        copy->SetSamplerWord((copy->GetSamplerWord() & ~kSamplerFieldBits) | fields);
    }
    // Shininess is not set here, because the callers differ: CopyMaterial clears it and the other
    // two take it from the source.
    destination.SetBlendMode(source.GetBlendMode());
    destination.SetCullMode(source.GetCullMode());
    destination.SetFillMode(source.GetFillMode());
    destination.SetDiffuseSpecularUVScale(source.GetDiffuseSpecularUVScale());
    destination.SetDiffuseSpecularUVOffset(source.GetDiffuseSpecularUVOffset());
    destination.SetOpacityUVScale(source.GetOpacityUVScale());
    destination.SetOpacityUVOffset(source.GetOpacityUVOffset());
}

// Creates the name in the group and copies the source in with CopyMaterial.
Material* CreateCopiedMaterial(MaterialGroup& group, const Material& source, const String& name)
{
    ResourceHandle handle = group.CreateMaterial(HashedName(name).Value());
    Material* material = MaterialOf(handle);
    if (material != nullptr)
    {
        CopyMaterial(source, *material);
    }
    return material;
}
} // namespace

String GetInactiveTextureName(int32_t kind, int32_t faction)
{
    // Nothing separates the folder from the faction name in the pattern, so the folder text has to
    // bring its own separator.
    Format format("{0}{1}_{2}_inactive.tga");
    return String(
        format.Arg(GetFactionTextureFolder(faction)).Arg(GetFactionName(faction)).Arg(GetStructureName(kind)).Text());
}

String GetEmissiveTextureName(int32_t kind, int32_t faction)
{
    Format format("{0}{1}_{2}_emissive.tga");
    return String(
        format.Arg(GetFactionTextureFolder(faction)).Arg(GetFactionName(faction)).Arg(GetStructureName(kind)).Text());
}

String MakeStructureInactiveTextureName(int32_t structure, int32_t faction)
{
    return GetInactiveTextureName(structure, faction);
}

ResourceHandle CreateMaterialCopy(MaterialGroup& group, const Material& source, const char* name)
{
    ResourceHandle handle = group.CreateMaterial(HashedName(name).Value());
    if (Material* material = MaterialOf(handle))
    {
        // Diffuse and specular lie outside this range and are left for the caller to create, as
        // CreateTileLayerMaterials does.
        CopyMaterialRange(source, *material, kMapShininess, kMapSelfIllumination);
        material->SetShininess(source.GetShininess());
    }
    return handle;
}

void CopyMaterial(const Material& source, Material& destination)
{
    CopyMaterialRange(source, destination, kMapDiffuse, kMapSelfIllumination);
    destination.SetShininess(0.0f);
}

void CopyMaterialExceptSelfIllumination(const Material& source, Material& destination)
{
    // Stopping at opacity is what lets an emissive holder keep its own glow texture while taking
    // on the look of a mesh part.
    CopyMaterialRange(source, destination, kMapDiffuse, kMapOpacity);
    destination.SetShininess(source.GetShininess());
}

void CreateStateMaterials(const ResourceScope* scope, MaterialGroup& group, const char* baseName,
                          const char* baseGroup, int32_t faction, int32_t kind)
{
    const ResourceHandle off = LookUpTexture(scope, String(kOffTexture));
    const ResourceHandle baseHandle = FindMaterial(scope, HashedName(baseName).Value(), HashedName(baseGroup).Value());
    Material* base = MaterialOf(baseHandle);
    // Only this building row is given up; CreateWorldMaterials goes on with the next one.
    if (base == nullptr)
    {
        String name(baseGroup);
        name.Append("/");
        name.Append(baseName);
        LogMissingOnce("Base material", name.Text());
        return;
    }
    // The model's own material loses its self-illumination texture for good.
    base->CreateMap(kMapSelfIllumination);

    const String factionName = GetFactionName(faction);
    const String kindName = GetStructureName(kind);

    // The copies have to follow the CreateMap above: it guarantees a self-illumination map on the
    // base, so each copy has one and SetMapTexture can fill it below.
    const String dayName = FormatName("{0}_{1}_daytime", factionName, kindName);
    if (Material* day = CreateCopiedMaterial(group, *base, dayName))
    {
        SetMapTexture(*day, kMapSelfIllumination, off, dayName);
    }

    const String nightName = FormatName("{0}_{1}_nighttime", factionName, kindName);
    if (Material* night = CreateCopiedMaterial(group, *base, nightName))
    {
        // Night differs from day only in this map, which shows the building's emissive texture
        // instead of the off texture.
        SetMapTexture(*night, kMapSelfIllumination, LookUpTexture(scope, GetEmissiveTextureName(kind, faction)),
                      nightName);
    }

    const String inactiveName = FormatName("{0}_{1}_inactive", factionName, kindName);
    if (Material* inactive = CreateCopiedMaterial(group, *base, inactiveName))
    {
        // The Pirates cannon shows the Pirates harvester's inactive texture.
        const int32_t textureKind = faction == kPirates && kind == kKindCannon ? kKindHarvester : kind;
        // Specular and self-illumination both get the off texture. If the base had no specular or
        // diffuse map, that step is logged and the material is kept without it.
        SetMapTexture(*inactive, kMapSpecular, off, inactiveName);
        SetMapTexture(*inactive, kMapDiffuse, LookUpTexture(scope, GetInactiveTextureName(textureKind, faction)),
                      inactiveName);
        SetMapTexture(*inactive, kMapSelfIllumination, off, inactiveName);
    }
}

void CreateWorldMaterials(const ResourceScope* scope)
{
    MaterialGroup* group = CreateGroupOnce(scope, "materials");
    if (group == nullptr)
    {
        return;
    }
    // Has to finish before the mixed materials below, which use the day and night materials of the
    // barracks and cannons as their sources.
    for (const BaseMaterialRow& row : kBaseMaterials)
    {
        CreateStateMaterials(scope, *group, row.material, row.group, row.faction, row.kind);
    }
    // Describes a cannon-barrack with one half inactive: the active half supplies the whole source
    // material, the inactive half only its diffuse texture. For "inactive_daytime" the barrack's
    // daytime material is copied and given the cannon's inactive texture.
    struct Mixed
    {
        const char* suffix;
        int32_t sourceKind;
        const char* sourceState;
        int32_t inactiveKind;
    };
    // The first word is the cannon's state, the second the barrack's.
    const Mixed mixed[] = {
        {"inactive_daytime", kKindBarrack, "daytime", kKindCannon},
        {"inactive_nighttime", kKindBarrack, "nighttime", kKindCannon},
        {"daytime_inactive", kKindCannon, "daytime", kKindBarrack},
        {"nighttime_inactive", kKindCannon, "nighttime", kKindBarrack},
    };
    // Must be the name passed to CreateGroupOnce above, or the sources would not be found.
    const uint64_t groupId = HashedName("materials").Value();
    for (int32_t faction = 0; faction < 4; ++faction)
    {
        const String factionName = GetFactionName(faction);
        const ResourceHandle cannonInactive = LookUpTexture(scope, GetInactiveTextureName(kKindCannon, faction));
        const ResourceHandle barrackInactive = LookUpTexture(scope, GetInactiveTextureName(kKindBarrack, faction));
        for (const Mixed& entry : mixed)
        {
            const String sourceName =
                JoinName(factionName, GetStructureName(entry.sourceKind).Text(), entry.sourceState);
            const ResourceHandle sourceHandle = FindMaterial(scope, HashedName(sourceName).Value(), groupId);
            const Material* source = MaterialOf(sourceHandle);
            // Happens when the base material of that row was missing in the first pass; only this
            // mix is left out.
            if (source == nullptr)
            {
                LogMissingOnce("State material", sourceName.Text());
                continue;
            }
            const String name = JoinName(factionName, "cannonbarrack", entry.suffix);
            if (Material* material = CreateCopiedMaterial(*group, *source, name))
            {
                // Replaces just the diffuse texture, so the self-illumination still follows the
                // source: off for a daytime source, the emissive texture for a nighttime one.
                SetMapTexture(*material, kMapDiffuse,
                              entry.inactiveKind == kKindCannon ? cannonInactive : barrackInactive, name);
            }
        }
    }
}

int32_t GetTileGlowStep(float glow)
{
    // Clamping keeps the step within 0 to kTileGlowSteps, the range the texture names are made
    // for.
    const float clamped = glow < 0.0f ? 0.0f : (glow > 1.0f ? 1.0f : glow);
    // Halves round away from zero: 0.6 gives 2.4 and step 2, 0.625 gives 2.5 and step 3. A glow
    // below 0.125 ends at step 0, which means the off texture.
    return static_cast<int32_t>(std::lround(clamped * static_cast<float>(kTileGlowSteps)));
}

String GetTileGlowTextureName(int32_t theme, bool cracked, int32_t step)
{
    String name(cracked ? "Graphics/Textures/World/tile_layer_cracked_glow" : "Graphics/Textures/World/tile_layer_glow");
    // For a cracked tile at step 3 the name so far is
    // "Graphics/Textures/World/tile_layer_cracked_glow3"; the theme suffix and the extension
    // follow.
    name.Append(std::to_string(step).c_str());
    name.Append(GetVisualThemeSuffix(theme).Text());
    name.Append(".tga");
    return name;
}

void SetTileLayerGlow(const ResourceScope* scope, int32_t theme, int32_t step)
{
    // Hashed once and kept for later calls. It has to match the group name in
    // CreateTileLayerMaterials, as the two material names below must match the ones given there.
    static const uint64_t group = HashText("TileLayerTextures");
    for (const bool cracked : {false, true})
    {
        String name(cracked ? "cracked_tile_material" : "non_cracked_tile_material");
        name.Append(GetVisualThemeSuffix(theme).Text());
        Material* material = MaterialOf(FindMaterial(scope, HashText(name.Text()), group));
        const ResourceHandle glow =
            LookUpTexture(scope, step > 0 ? GetTileGlowTextureName(theme, cracked, step) : String(kOffTexture));
        // Tested before CreateMap, which puts a new map in place of the old one; a failed texture
        // lookup would otherwise cost the material its present glow.
        if (material != nullptr && glow.IsLoaded())
        {
            material->CreateMap(kMapSelfIllumination)->SetTexture(glow);
        }
    }
}

void CreateTileLayerMaterials(const ResourceScope* scope)
{
    MaterialGroup* group = CreateGroupOnce(scope, "TileLayerTextures");
    if (group == nullptr)
    {
        return;
    }
    for (int32_t theme = 0; theme < 3; ++theme)
    {
        const String suffix = GetVisualThemeSuffix(theme);
        // Completes a stem with the folder, this theme's suffix and the extension. It captures by
        // reference and is used only within the same pass of the loop.
        auto texture = [&](const char* stem) {
            String path("Graphics/Textures/World/");
            path.Append(stem);
            path.Append(suffix);
            path.Append(".tga");
            return LookUpTexture(scope, path);
        };
        const ResourceHandle layer2 = texture("tile_layer_2");
        const ResourceHandle specular = texture("tile_layer_specular");
        const ResourceHandle layer1 = texture("tile_layer_1");
        const ResourceHandle crackedSpecular = texture("tile_layer_cracked_specular");

        // Holds references to the texture handles above, so a Tile must not outlive this pass of
        // the theme loop.
        struct Tile
        {
            const char* sourceGroup;
            const char* name;
            const ResourceHandle& diffuse;
            const ResourceHandle& specular;
        };
        const Tile tiles[] = {
            {"neutral_tile_cracked", "cracked_tile_material", layer1, crackedSpecular},
            {"neutral_tile", "non_cracked_tile_material", layer2, specular},
        };
        for (const Tile& tile : tiles)
        {
            const ResourceHandle sourceHandle =
                FindMaterial(scope, HashedName("OstrinBasicMaterial5").Value(), HashedName(tile.sourceGroup).Value());
            const Material* source = MaterialOf(sourceHandle);
            // The other tile kind is still built. SetTileLayerGlow later finds no material under
            // the skipped name and passes over it.
            if (source == nullptr)
            {
                String name(tile.sourceGroup);
                name.Append("/OstrinBasicMaterial5");
                LogMissingOnce("Base material", name.Text());
                continue;
            }
            String name(tile.name);
            name.Append(suffix);
            const ResourceHandle copy = CreateMaterialCopy(*group, *source, name.Text());
            if (Material* material = MaterialOf(copy))
            {
                // CreateMaterialCopy leaves out the diffuse and specular maps, so they are created
                // here rather than changed through SetMapTexture.
                material->CreateMap(kMapDiffuse)->SetTexture(tile.diffuse);
                material->CreateMap(kMapSpecular)->SetTexture(tile.specular);
            }
        }
    }
}

void CreateEmissiveTextureMaterials(const ResourceScope* scope)
{
    MaterialGroup* group = CreateGroupOnce(scope, "EmissiveTextures");
    if (group == nullptr)
    {
        return;
    }
    const ResourceHandle off = LookUpTexture(scope, String(kOffTexture));
    for (int32_t faction = 0; faction < 4; ++faction)
    {
        const String factionName = GetFactionName(faction);
        // Covers kinds 4 to 7, cannon-barrack, harvester, walker and taxi; with two holders for
        // each of the four factions that makes up to 32 materials.
        for (int32_t kind = kKindCannonBarrack; kind <= kKindTaxi; ++kind)
        {
            const String kindName = GetStructureName(kind);
            // The holder starts with nothing set but its self-illumination map.
            // ApplyEmissiveMaterial fills in the rest from the mesh parts it is put on.
            ResourceHandle on = group->CreateMaterial(HashedName(FormatName("{0}_{1}_emissive_on", factionName, kindName)).Value());
            if (Material* material = MaterialOf(on))
            {
                material->CreateMap(kMapSelfIllumination)->SetTexture(LookUpTexture(scope, GetEmissiveTextureName(kind, faction)));
            }
            ResourceHandle offHolder =
                group->CreateMaterial(HashedName(FormatName("{0}_{1}_emissive_off", factionName, kindName)).Value());
            if (Material* material = MaterialOf(offHolder))
            {
                material->CreateMap(kMapSelfIllumination)->SetTexture(off);
            }
        }
    }
}

void ApplyEmissiveMaterial(SceneNode* node, ResourceHandle holder)
{
    Material* target = MaterialOf(holder);
    // Ends the recursion for a null child as well, and leaves the meshes unchanged when the holder
    // is not loaded.
    if (node == nullptr || target == nullptr)
    {
        return;
    }
    const Vector<SceneNode*>& meshes = node->GetMeshInstanceNodes();
    for (uint32_t i = 0; i < meshes.Size(); ++i)
    {
        auto* mesh = static_cast<MeshInstanceNode*>(meshes[i]);
        for (MeshPart* const* part = mesh->PartsBegin(); part != mesh->PartsEnd(); ++part)
        {
            // All parts share the one holder, so each copy overwrites the values of the part
            // before. A part that already wears the holder copies it into itself, which
            // CopyMaterialRange allows for by reading each map before replacing it. A part without
            // a loaded material takes the holder with no copy.
            if (const Material* current = MaterialOf((*part)->GetMaterialHandle()))
            {
                CopyMaterialExceptSelfIllumination(*current, *target);
            }
            (*part)->SetMaterial(holder);
        }
    }
    // Children come after the node's own meshes, so where both have a map or value, the child's is
    // the one the holder ends up with.
    for (uint32_t i = 0; i < node->GetNumChildren(); ++i)
    {
        ApplyEmissiveMaterial(node->GetChild(i), holder);
    }
}

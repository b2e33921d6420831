#pragma once
// The materials the buildings and land tiles are drawn with, derived once per resource scope from
// the models' own materials: day, night and inactive states per faction and building kind, the
// mixed cannon-barrack states, the tile-layer materials of the three themes, and the emissive
// holders that switch a model's self-illumination.

#include "Core/ResourceEntry.h"
#include "Core/String.h"

#include <cstdint>

class Material;
class MaterialGroup;
class ResourceScope;
class SceneNode;

// "{folder}{faction}_{kind}_inactive.tga" and "..._emissive.tga".
String GetInactiveTextureName(int32_t kind, int32_t faction);
String GetEmissiveTextureName(int32_t kind, int32_t faction);
// The same inactive name with the structure first.
String MakeStructureInactiveTextureName(int32_t structure, int32_t faction);

// The tile tops' night glow comes in steps: 0 none (by day), up to kTileGlowSteps at full night.
constexpr int32_t kTileGlowSteps = 4;
// The step for a glow of the day's look (0 to 1), rounded to the nearest.
int32_t GetTileGlowStep(float glow);
// "Graphics/Textures/World/tile_layer{_cracked}_glow{step}{theme suffix}.tga" for steps 1 and up.
String GetTileGlowTextureName(int32_t theme, bool cracked, int32_t step);
// The theme's two tile-layer materials take that step's glow as their self-illumination (the off
// texture at step 0). A material or texture the scope lacks is left as it is.
void SetTileLayerGlow(const ResourceScope* scope, int32_t theme, int32_t step);

// Each builds its group in the scope unless the group is there already.
void CreateTileLayerMaterials(const ResourceScope* scope);
void CreateEmissiveTextureMaterials(const ResourceScope* scope);
void CreateWorldMaterials(const ResourceScope* scope);

// The day, night and inactive materials of one building row. A missing base material is logged once
// and the row skipped.
void CreateStateMaterials(const ResourceScope* scope, MaterialGroup& group, const char* baseName,
                          const char* baseGroup, int32_t faction, int32_t kind);

// Maps 2-4, scalar copied; creates the destination under the name.
ResourceHandle CreateMaterialCopy(MaterialGroup& group, const Material& source, const char* name);
// Maps 0-4, scalar set to 0.
void CopyMaterial(const Material& source, Material& destination);
// Maps 0-3, scalar copied; the destination's self-illumination map stays.
void CopyMaterialExceptSelfIllumination(const Material& source, Material& destination);

// Every mesh part below the node (the node's own mesh instances first, then each child in order)
// takes the holder after its current material has been copied into it, all but self-illumination.
// Nothing for an empty holder.
void ApplyEmissiveMaterial(SceneNode* node, ResourceHandle holder);

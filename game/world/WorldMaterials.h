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

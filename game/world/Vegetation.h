#pragma once
// The plants of a level's tiles: which models stand at each vegetation locator of a tile, drawn once
// per tile from the level's Vegetation record.

#include "Core/HashMap.h"
#include "Core/HashedName.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "world/WorldRecords.h"

class ResourceScope;

struct VegetationPlacement
{
    String model;
    float scale = 0.0f;
    float angle = 0.0f;
};

class VegetationModel : public Serialisable
{
public:
    explicit VegetationModel(uint64_t id = 0) : Serialisable(id) {}
    WORLD_RECORD_CLASS(VegetationModel);

    float GetSpawnChance() const { return m_spawnChance; }
    void SetSpawnChance(float value) { m_spawnChance = value; }
    const String& GetModel() const { return m_model; }
    void SetModel(const String& value) { m_model = value; }
    float GetScaleMin() const { return m_scaleMin; }
    void SetScaleMin(float value) { m_scaleMin = value; }
    float GetScaleMax() const { return m_scaleMax; }
    void SetScaleMax(float value) { m_scaleMax = value; }

private:
    float m_spawnChance = 0.0f;
    String m_model;
    float m_scaleMin = 0.0f;
    float m_scaleMax = 0.0f;
};

class VegetationConfiguration : public Serialisable
{
public:
    explicit VegetationConfiguration(uint64_t id = 0) : Serialisable(id) {}
    WORLD_RECORD_CLASS(VegetationConfiguration);

    const Vector<VegetationModel*>& GetVegetationModels() const { return m_models; }
    void SetVegetationModels(const Vector<VegetationModel*>& models) { m_models = models; }
    // Per model in list order: the chance, then for a chosen model the scale and the angle. A model
    // that did not resolve is skipped without a draw.
    void RollModels(Vector<VegetationPlacement>& placements) const;

private:
    Vector<VegetationModel*> m_models;
};

using VegetationMappingTable = HashMap<HashedName, HashedName>;

class Vegetation : public Serialisable
{
public:
    explicit Vegetation(uint64_t id = 0) : Serialisable(id) {}
    // Registers VegetationModel and VegetationConfiguration first.
    WORLD_RECORD_CLASS(Vegetation);

    void OnLoaded(SerialisableTable* table) override;

    const Vector<VegetationConfiguration*>& GetVegetationConfigurations() const { return m_configurations; }
    const Vector<String>& GetVegetationMappings() const { return m_mappings; }
    // Takes effect at the next OnLoaded.
    void SetVegetationMappings(const Vector<String>& mappings) { m_mappings = mappings; }
    const VegetationMappingTable& GetMappingTable() const { return m_table; }
    VegetationMappingTable& GetMappingTable() { return m_table; }
    uint64_t GetScopeId() const { return m_scopeId; }

    // The selection of the configuration the key maps to; empty (logged once) when the key or the
    // configuration is missing.
    void ChooseModels(Vector<VegetationPlacement>& placements, HashedName key) const;

private:
    void BuildMappingTable();

    Vector<VegetationConfiguration*> m_configurations;
    Vector<String> m_mappings;
    VegetationMappingTable m_table;
    // The configuration names behind the table's values, for the log.
    HashMap<HashedName, String> m_configurationNames;
    const ResourceScope* m_scope = nullptr;
    uint64_t m_scopeId = 0;
};

// "vegetation{0}" with the theme's suffix, of class Vegetation, in the scope; null (logged once)
// when absent or of another class.
Vegetation* FindVegetation(const ResourceScope* scope, int32_t visualTheme);

// Registers the three vegetation classes, the post-process settings with their light curves and
// the camera settings: the presentation records, before any package loads.
void RegisterWorldRecordTypes();

/*
 * Picks plants from the loaded records: a key leads through the mapping table to a configuration,
 * and each of its models is rolled for presence, scale and angle. OnLoaded has to run before
 * ChooseModels, because it keeps the scope for the lookup and turns the mapping strings into the
 * table; until then ChooseModels adds nothing. FindVegetation fetches the record for a visual
 * theme from a scope. The registration functions tie property names to members and accessors and
 * give each class a factory.
 */
#include "world/Vegetation.h"

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/PropertyRegistrar.h"
#include "Core/Random.h"
#include "Core/ResourceScope.h"
#include "world/SceneNames.h"
#include "world/WorldLog.h"

namespace
{
template <class T>
void RegisterFactory()
{
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<T>()));
}

constexpr float kFullTurn = 6.2831855f;
} // namespace

TypeDescriptor& VegetationModel::Descriptor()
{
    // Built on the first call and shared by later ones; asking for the parent's descriptor here
    // makes sure that one exists first.
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), GetClassName());
    return descriptor;
}

void VegetationModel::RegisterProperties()
{
    using C = VegetationModel;
    RegisterFactory<C>();
    PropertyRegistrar<C>()
        .Value("SpawnChance", &C::GetSpawnChance, &C::SetSpawnChance)
        .Value("Model", &C::GetModel, &C::SetModel)
        .Value("ScaleMin", &C::GetScaleMin, &C::SetScaleMin)
        .Value("ScaleMax", &C::GetScaleMax, &C::SetScaleMax);
}

TypeDescriptor& VegetationConfiguration::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), GetClassName());
    return descriptor;
}

void VegetationConfiguration::RegisterProperties()
{
    using C = VegetationConfiguration;
    RegisterFactory<C>();
    // The list is bound to the member itself, whereas VegetationModel's values go through its
    // getters and setters.
    PropertyRegistrar<C>().ObjectList("VegetationModels", &C::m_models);
}

void VegetationConfiguration::RollModels(Vector<VegetationPlacement>& placements) const
{
    for (uint32_t i = 0; i < m_models.Size(); ++i)
    {
        const VegetationModel* model = m_models[i];
        if (model == nullptr)
        {
            continue;
        }
        const float draw = RandomFloat(0.0f, 1.0f);
        // A draw equal to the chance still counts: with a chance of 0.25, draws of 0.25 and below
        // place the model and 0.3 does not. Models are rolled independently, so one call may add
        // several placements or none.
        if (model->GetSpawnChance() >= draw)
        {
            VegetationPlacement placement;
            placement.model = model->GetModel();
            placement.scale = RandomFloat(model->GetScaleMin(), model->GetScaleMax());
            placement.angle = RandomFloat(0.0f, kFullTurn);
            placements.PushBack(placement);
        }
    }
}

TypeDescriptor& Vegetation::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), GetClassName());
    return descriptor;
}

void Vegetation::RegisterProperties()
{
    VegetationModel::RegisterProperties();
    VegetationConfiguration::RegisterProperties();
    using C = Vegetation;
    RegisterFactory<C>();
    PropertyRegistrar<C>()
        .ObjectList("VegetationConfigurations", &C::m_configurations)
        .List("VegetationMappings", &C::m_mappings);
}

void Vegetation::OnLoaded(SerialisableTable* table)
{
    // Without a table the scope stays null and ChooseModels returns early, though the mapping
    // table is still built.
    m_scope = table != nullptr ? table->GetScope() : nullptr;
    m_scopeId = m_scope != nullptr ? m_scope->GetId() : 0;
    BuildMappingTable();
}

void Vegetation::BuildMappingTable()
{
    for (uint32_t i = 0; i < m_mappings.Size(); ++i)
    {
        Vector<String> pieces;
        SplitText(m_mappings[i], pieces, ";");
        // "a;b" maps a to b. Pieces after the second are ignored, and an entry without a second
        // piece is logged and skipped while the rest still load.
        if (pieces.Size() < 2)
        {
            LogMissingOnce("Separator \";\" of vegetation mapping", m_mappings[i].Text());
            continue;
        }
        m_table.Insert(HashedName(pieces[0]), HashedName(pieces[1]));
        m_configurationNames.Insert(HashedName(pieces[1]), pieces[1]);
    }
}

void Vegetation::ChooseModels(Vector<VegetationPlacement>& placements, HashedName key) const
{
    // Checked before Get, so the lookup below runs only for a key the table holds. The caller's
    // placements stay as they were.
    if (!m_table.Contains(key) || m_scope == nullptr)
    {
        return;
    }
    const HashedName name = m_table.Get(key);
    const ResourceHandle handle =
        FindSerialisableObject(m_scope, name.Value(), HashedName(VegetationConfiguration::GetClassName()).Value());
    const VegetationConfiguration* configuration = ReflectedCast<VegetationConfiguration>(GetSerialisableObject(handle));
    if (configuration == nullptr)
    {
        // The table holds only hashes, so the readable name for the log comes from the second map.
        LogMissingOnce("VegetationConfiguration", m_configurationNames.Get(name).Text());
        return;
    }
    configuration->RollModels(placements);
}

Vegetation* FindVegetation(const ResourceScope* scope, int32_t visualTheme)
{
    String name("vegetation");
    name.Append(GetVisualThemeSuffix(visualTheme));
    const ResourceHandle handle =
        FindSerialisableObject(scope, HashedName(name).Value(), HashedName(Vegetation::GetClassName()).Value());
    Vegetation* record = ReflectedCast<Vegetation>(GetSerialisableObject(handle));
    if (record == nullptr)
    {
        LogMissingOnce("Vegetation", name.Text());
    }
    return record;
}

void RegisterWorldRecordTypes()
{
    Vegetation::RegisterProperties();
    PostProcessSettings::RegisterProperties();
    CameraSettings::RegisterProperties();
}

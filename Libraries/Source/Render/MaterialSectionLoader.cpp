/*
 * Turns the records of a package's material section into materials filed in their groups.
 * Registration ties the section to its loader and material references to the manager, which must
 * therefore exist already. Each record is checked for size, becomes a new material that reads
 * itself, and then owns the texture requests it queued.
 */
#include "Render/MaterialSectionLoader.h"

#include "Core/ByteReader.h"
#include "Core/Format.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Render/Material.h"

SectionLoader* CreateMaterialSectionLoader(const PackageContext& context)
{
    return new MaterialSectionLoader(context);
}

void RegisterMaterialSectionLoader()
{
    RegisterSectionLoader(kMaterialSection, &CreateMaterialSectionLoader);
    SetReferenceManager(ReferenceKind::Material, GetMaterialManager());
}

void UnregisterMaterialSectionLoader()
{
    RegisterSectionLoader(kMaterialSection, nullptr);
    SetReferenceManager(ReferenceKind::Material, nullptr);
}

void MaterialSectionLoader::CreateGroup(uint64_t groupId)
{
    // OnRecord looks the group up again, so it must exist before its first record arrives.
    GetMaterialManager()->CreateGroup(GetScopeId(), groupId);
}

ResourceManager* MaterialSectionLoader::GetManager()
{
    return GetMaterialManager();
}

void MaterialSectionLoader::OnRecord(ByteReader& reader, const DirectoryEntry& entry)
{
    // Counted before the size check, so the message numbers records from 0 in the order they came.
    const uint32_t recordIndex = m_recordIndex++;
    if (reader.GetSize() != kMaterialRecordSize)
    {
        Format text("Material record {0} (id {1}, group {2}) is {3} bytes long, not 80.");
        text.Arg(recordIndex).Arg(static_cast<unsigned long long>(entry.resourceId))
            .Arg(static_cast<unsigned long long>(entry.groupId)).Arg(static_cast<unsigned long long>(reader.GetSize()));
        FailDamaged(text.Text());
    }
    auto* group = static_cast<MaterialGroup*>(GetMaterialManager()->GetGroup(GetScopeId(), entry.groupId));
    ResourceHandle material = group->CreateMaterial(entry.resourceId);
    Vector<DeferredReference>& fixUps = *GetContext().textureReferences;
    // The list may already hold other requests. If it has 10 and this material adds 3, only
    // entries 10 to 12 get this owner.
    const size_t first = fixUps.Size();
    material.Get<Material>()->Read(reader, fixUps);
    // The requests point into the material's maps: it lives until they are filled in, even when a
    // later record of the same name takes its place in the group.
    for (size_t i = first; i < fixUps.Size(); ++i)
    {
        fixUps[i].owner = material;
    }
}

// Section type 2 of a resource package: one material record of exactly 80 bytes per directory
// entry; a record of any other size is a damaged package.
#pragma once

#include "Core/SectionLoader.h"

class MaterialSectionLoader : public SectionLoader
{
public:
    using SectionLoader::SectionLoader;
    void CreateGroup(uint64_t groupId) override;

protected:
    ResourceManager* GetManager() override;
    void OnRecord(ByteReader& reader, const DirectoryEntry& entry) override;

private:
    uint32_t m_recordIndex = 0;
};

SectionLoader* CreateMaterialSectionLoader(const PackageContext& context);
// The material section's loader and the manager material references resolve in; unregistered
// again when the table goes.
void RegisterMaterialSectionLoader();
void UnregisterMaterialSectionLoader();

// Section type 6 of a resource package: one animation record per directory entry, filed under the
// entry's group and resource ids. A record that does not hold what it declares ends the load with
// the damaged-package error naming the package and the record.
#pragma once

#include "Core/SectionLoader.h"

class AnimationSectionLoader : public SectionLoader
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

SectionLoader* CreateAnimationSectionLoader(const PackageContext& context);
// Made and dropped with the animation manager.
void RegisterAnimationSectionLoader();
void UnregisterAnimationSectionLoader();

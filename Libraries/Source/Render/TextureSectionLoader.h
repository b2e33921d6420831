// Section type 0 of a package: each record one image file, read into a buffer the texture group owns
// and decoded into the texture filed under the record's id.
#pragma once

#include "Core/SectionLoader.h"

class TextureSectionLoader : public SectionLoader
{
public:
    using SectionLoader::SectionLoader;
    ~TextureSectionLoader() override;

    void CreateGroup(uint64_t groupId) override;
    void ReadRecord(File* file) override;

protected:
    ResourceManager* GetManager() override;
    // Not used: the records are read into the group's buffer (ReadRecord).
    void OnRecord(ByteReader&, const DirectoryEntry&) override {}

private:
    void OnTextureRead(FileOperation* operation);
    // An image the decoder refuses ends the load before anything reaches the graphics library.
    [[noreturn]] void Refuse(const DirectoryEntry& entry);

    ResourceHandle m_texture;
    uint8_t* m_buffer = nullptr;
};

SectionLoader* CreateTextureSectionLoader(const PackageContext& context);
// Hands packages the texture loader and the table their texture references resolve in (the texture
// table while it exists, nothing otherwise).
void RegisterTextureSectionLoader();

// Section type 5 of a resource package: one geometry record per directory entry, {8 bytes the reader
// skips; box minimum and maximum, 3 x f32 each; u32 vertex count; u32 triangle-list count; u32
// attribute mask; the vertices in the interleaved layout; per list a u32 triangle count and its
// 16-bit indices}, little-endian. A record is checked whole before anything of it reaches the GPU.
#pragma once

#include "Core/SectionLoader.h"

#include <cstddef>
#include <cstdint>

struct GeometryRecordHeader
{
    float minimum[3] = {};
    float maximum[3] = {};
    uint32_t vertexCount = 0;
    uint32_t triangleListCount = 0;
    uint32_t attributeMask = 0;
};

constexpr uint32_t kGeometryRecordHeaderSize = 44;

// Null when the record is sound; otherwise what is wrong with it. The header is filled when the
// record holds one.
const char* CheckGeometryRecord(const uint8_t* bytes, size_t size, GeometryRecordHeader& header);

class GeometrySectionLoader : public SectionLoader
{
public:
    using SectionLoader::SectionLoader;
    void CreateGroup(uint64_t groupId) override;

protected:
    ResourceManager* GetManager() override;
    void OnRecord(ByteReader& reader, const DirectoryEntry& entry) override;

private:
    ResourceHandle m_geometry; // the record being loaded; released when the next starts
    uint32_t m_recordIndex = 0;
};

SectionLoader* CreateGeometrySectionLoader(const PackageContext& context);
// The geometry section's loader and the manager its references resolve in; again with a null
// manager when the tables go.
void RegisterGeometrySectionLoader();
void UnregisterGeometrySectionLoader();

/*
 * Turns each record of a package's geometry section into a Geometry whose vertices and indices are
 * copied into buffers of its group. OnRecord first has CheckGeometryRecord walk the record from
 * end to end without creating anything, then walks the same bytes again to create and fill. The
 * second walk does no bounds checks of its own, so a change to the layout must be made in both.
 * CreateGroup must have added a group before its records arrive, since OnRecord looks it up by
 * scope and id.
 */
#include "Render/GeometrySectionLoader.h"

#include "Core/ByteReader.h"
#include "Core/Format.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Render/Geometry.h"

#include <cstring>

const char* CheckGeometryRecord(const uint8_t* bytes, size_t size, GeometryRecordHeader& header)
{
    ByteReader reader(bytes, size);
    // These 8 bytes, 24 of box and 12 of counts and mask make up the 44 of
    // kGeometryRecordHeaderSize, where OnRecord starts copying.
    reader.Skip(8);
    for (float& value : header.minimum)
    {
        reader.ReadFloat(value);
    }
    for (float& value : header.maximum)
    {
        reader.ReadFloat(value);
    }
    reader.ReadU32(header.vertexCount);
    reader.ReadU32(header.triangleListCount);
    reader.ReadU32(header.attributeMask);
    if (reader.HasFailed())
    {
        return "Its header runs past its directory entry.";
    }
    if ((header.attributeMask & ~kVertexAttributeBits) != 0)
    {
        return "Its attribute mask has bits that stand for nothing.";
    }
    // Widened before multiplying: at a stride of 32, 134217728 vertices take 2^32 bytes, which
    // would wrap to 0 in 32 bits and pass the test.
    const uint64_t vertexBytes = uint64_t(GetVertexStride(header.attributeMask)) * header.vertexCount;
    if (vertexBytes > reader.Remaining())
    {
        return "Its vertices run past its directory entry.";
    }
    reader.Skip(size_t(vertexBytes));
    for (uint32_t list = 0; list < header.triangleListCount; ++list)
    {
        uint32_t triangles = 0;
        // A triangle is three 16-bit indices, so 2 triangles need 12 bytes. Once this holds, the
        // index reads below cannot run out, and an absurd list count ends at the first list that
        // does not fit.
        if (!reader.ReadU32(triangles) || uint64_t(triangles) * 6 > reader.Remaining())
        {
            return "Its triangle lists run past its directory entry.";
        }
        for (uint64_t i = 0; i < uint64_t(triangles) * 3; ++i)
        {
            uint16_t index = 0;
            reader.ReadU16(index);
            // With 4 vertices the indices 0 to 3 pass; with none, only empty lists do.
            if (index >= header.vertexCount)
            {
                return "It has an index beyond its vertices.";
            }
        }
    }
    return nullptr;
}

SectionLoader* CreateGeometrySectionLoader(const PackageContext& context)
{
    return new GeometrySectionLoader(context);
}

void RegisterGeometrySectionLoader()
{
    RegisterSectionLoader(kGeometrySection, &CreateGeometrySectionLoader);
    SetReferenceManager(ReferenceKind::Geometry, GetGeometryManager());
}

void UnregisterGeometrySectionLoader()
{
    RegisterSectionLoader(kGeometrySection, nullptr);
    SetReferenceManager(ReferenceKind::Geometry, nullptr);
}

void GeometrySectionLoader::CreateGroup(uint64_t groupId)
{
    // OnRecord casts what it finds under this id to GeometryGroup, so no other kind of group may
    // be added here.
    GetGeometryManager()->GetOrCreateScopeTable(GetScopeId())->AddGroup(groupId, new GeometryGroup(GetContext().device));
}

ResourceManager* GeometrySectionLoader::GetManager()
{
    return GetGeometryManager();
}

void GeometrySectionLoader::OnRecord(ByteReader& reader, const DirectoryEntry& entry)
{
    // Counted before the check, so the message gives the record's zero-based place among those
    // handed to this loader.
    const uint32_t recordIndex = m_recordIndex++;
    m_geometry.Reset();
    const uint8_t* bytes = reader.GetData();
    GeometryRecordHeader header;
    const char* problem = CheckGeometryRecord(bytes, reader.GetSize(), header);
    if (problem != nullptr)
    {
        Format text("Geometry record {0} (id {1}, group {2}): {3}");
        text.Arg(recordIndex).Arg(static_cast<unsigned long long>(entry.resourceId))
            .Arg(static_cast<unsigned long long>(entry.groupId)).Arg(problem);
        FailDamaged(text.Text());
    }
    auto* group = static_cast<GeometryGroup*>(GetGeometryManager()->GetGroup(GetScopeId(), entry.groupId));
    GeometryParameters parameters;
    parameters.group = group;
    parameters.vertexCapacity = header.vertexCount;
    parameters.attributeMask = header.attributeMask;
    parameters.usage = kUsageStatic;
    parameters.allocate = 0;
    parameters.boundingBox = BoundingBox(Vector3(header.minimum[0], header.minimum[1], header.minimum[2]),
                                         Vector3(header.maximum[0], header.maximum[1], header.maximum[2]));
    m_geometry = group->CreateGeometry(entry.resourceId, parameters);
    Geometry* geometry = m_geometry.Get<Geometry>();

    size_t cursor = kGeometryRecordHeaderSize;
    VertexData& vertices = geometry->GetVertexData();
    const size_t vertexBytes = size_t(GetVertexStride(header.attributeMask)) * header.vertexCount;
    uint8_t* out = group->LockVertexBuffer(vertices);
    // An empty record still locks and unlocks as a pair; only the copy is left out.
    if (out != nullptr && vertexBytes > 0)
    {
        std::memcpy(out, bytes + cursor, vertexBytes);
    }
    group->UnlockVertexBuffer(vertices);
    // With 4 vertices of stride 32 the cursor goes from 44 to 172, where the first count lies; a
    // list of 2 triangles then has its indices at 176 and the next count at 188.
    cursor += vertexBytes;

    for (uint32_t list = 0; list < header.triangleListCount; ++list)
    {
        uint32_t triangles = 0;
        ByteReader count(bytes, reader.GetSize());
        count.SetCursor(cursor);
        count.ReadU32(triangles);
        cursor += 4;
        TriangleList* triangleList = geometry->AddTriangleList(triangles, kUsageStatic, 0);
        IndexData& indices = triangleList->GetIndexData();
        out = group->LockIndexBuffer(indices);
        if (out != nullptr && triangles > 0)
        {
            // Copied without conversion, which relies on a little-endian host.
            std::memcpy(out, bytes + cursor, size_t(triangles) * 6);
        }
        group->UnlockIndexBuffer(indices);
        cursor += size_t(triangles) * 6;
    }
}

// Meshes: a Geometry holds one VertexData (the attributes of an attribute mask) shared by its
// TriangleLists, each with an IndexData of 16-bit indices, and a bounding box. The GPU side of both
// is a buffer binding made by the GeometryGroup by usage (0 static, 1 dynamic, other CPU only).
#pragma once

#include "Core/BoundingBox.h"
#include "Core/ResourceManager.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"
#include "Render/GpuBuffers.h"

#include <cstdint>

class Geometry;
class GeometryGroup;
class RenderDevice;

// Attribute mask bits; bits from 0x40 up carry nothing.
enum VertexAttribute : uint32_t
{
    kVertexPositions = 0x01,
    kVertexNormals = 0x02,
    kVertexTextureCoordinates0 = 0x04,
    kVertexTextureCoordinates1 = 0x08,
    kVertexColours0 = 0x10,
    kVertexColours1 = 0x20, // kept on the CPU only
};
constexpr uint32_t kVertexAttributeBits = 0x3F;

enum GeometryUsage : uint32_t
{
    kUsageStatic = 0,
    kUsageDynamic = 1,
    kUsageCpuOnly = 2,
};

// Bytes per vertex of the interleaved layout: positions 12, normals 12, colour set 0 4, texture
// coordinates 8 and 8, in that order; colour set 1 takes none.
uint32_t GetVertexStride(uint32_t mask);

struct TextureCoordinate
{
    float u = 0.0f;
    float v = 0.0f;
};

class VertexData
{
public:
    // allocate: make the CPU arrays (run-time geometry; package geometry has none).
    VertexData(uint64_t name, uint32_t capacity, uint32_t attributeMask, uint32_t usage, bool allocate);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    uint64_t GetName() const { return m_name; }
    VertexBinding* GetBinding() const { return m_binding; }
    void SetBinding(VertexBinding* binding) { m_binding = binding; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    // Does not resize the arrays.
    void SetVertexCount(uint32_t count) { m_vertexCount = count; }
    uint32_t GetAttributeMask() const { return m_attributeMask; }
    uint32_t GetUsage() const { return m_usage; }

    Vector<Vector3>& GetPositions() { return m_positions; }
    Vector<Vector3>& GetNormals() { return m_normals; }
    // Set 0 or 1; present only when the mask has it.
    Vector<TextureCoordinate>& GetTextureCoordinates(uint32_t set) { return m_textureCoordinates[set]; }
    // Packed colours, alpha in the top byte.
    Vector<uint32_t>& GetColours(uint32_t set) { return m_colours[set]; }

private:
    uint64_t m_name;
    VertexBinding* m_binding = nullptr;
    uint32_t m_capacity;
    uint32_t m_vertexCount;
    uint32_t m_attributeMask;
    uint32_t m_usage;
    Vector<Vector3> m_positions;
    Vector<Vector3> m_normals;
    Vector<Vector<TextureCoordinate>> m_textureCoordinates;
    Vector<Vector<uint32_t>> m_colours;
};

class IndexData
{
public:
    IndexData(Geometry* owner, uint32_t capacity, uint32_t usage, bool allocate);
    IndexData(const IndexData&) = delete;
    IndexData& operator=(const IndexData&) = delete;

    uint64_t GetName() const { return m_name; }
    IndexBinding* GetBinding() const { return m_binding; }
    void SetBinding(IndexBinding* binding) { m_binding = binding; }
    Geometry* GetOwner() const { return m_owner; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetIndexCount() const { return m_indexCount; }
    // Tells the owner's group when the count changes.
    void SetIndexCount(uint32_t count);
    uint32_t GetUsage() const { return m_usage; }
    Vector<uint16_t>& GetIndices() { return m_indices; }

private:
    uint64_t m_name;
    IndexBinding* m_binding = nullptr;
    Geometry* m_owner;
    uint32_t m_capacity;
    uint32_t m_indexCount;
    uint32_t m_usage;
    Vector<uint16_t> m_indices;
};

class TriangleList
{
public:
    TriangleList(Geometry* owner, uint32_t triangleCapacity, uint32_t usage, bool allocate);
    virtual ~TriangleList();
    TriangleList(const TriangleList&) = delete;
    TriangleList& operator=(const TriangleList&) = delete;

    // Adds each face's unit normal, (p2 - p0) x (p1 - p0), to its three corners; a degenerate face
    // adds nothing.
    virtual void AccumulateFaceNormals();

    Geometry* GetOwner() const { return m_owner; }
    IndexData& GetIndexData() { return *m_indexData; }
    uint32_t GetTriangleCount() const { return m_indexData->GetIndexCount() / 3; }
    uint32_t GetTriangleCapacity() const { return m_indexData->GetCapacity() / 3; }
    void SetTriangleCount(uint32_t count) { m_indexData->SetIndexCount(count * 3); }

private:
    Geometry* m_owner;
    IndexData* m_indexData;
};

struct GeometryParameters
{
    GeometryGroup* group = nullptr;
    uint32_t vertexCapacity = 0;
    uint32_t attributeMask = 0;
    uint32_t usage = kUsageStatic;
    uint32_t allocate = 0;
    BoundingBox boundingBox;
};

class Geometry
{
public:
    Geometry(uint64_t name, const GeometryParameters& parameters);
    // Lets the group release and delete every triangle list, then deletes the vertex data.
    virtual ~Geometry();
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    uint64_t GetName() const { return m_name; }
    const BoundingBox& GetBoundingBox() const { return m_boundingBox; }
    void SetBoundingBox(const BoundingBox& box) { m_boundingBox = box; }
    GeometryGroup* GetGroup() const { return m_group; }
    VertexData& GetVertexData() { return *m_vertexData; }
    const Vector<TriangleList*>& GetTriangleLists() const { return m_triangleLists; }

    TriangleList* AddTriangleList(uint32_t triangleCapacity, uint32_t usage, uint32_t allocate);
    void RemoveTriangleList(TriangleList* list);
    // Empty, then grown by every CPU position.
    void ComputeBoundingBox();
    void RecomputeNormals();

private:
    uint64_t m_name;
    BoundingBox m_boundingBox;
    GeometryGroup* m_group;
    VertexData* m_vertexData;
    Vector<TriangleList*> m_triangleLists;
};

class GeometryGroup : public ResourceGroup
{
public:
    // A group without a device writes its buffers to a back end that keeps nothing.
    explicit GeometryGroup(RenderDevice* device);
    ~GeometryGroup() override;

    // The geometry, its vertex data and vertex binding, filed under the name; the result is the
    // caller's reference.
    ResourceHandle CreateGeometry(uint64_t name, const GeometryParameters& parameters);
    // Releases the geometry's vertex binding and deletes it.
    virtual void DestroyResource(Geometry* geometry);

    virtual void UploadIndexData(IndexData& data);
    virtual void UploadVertexData(VertexData& data);
    virtual void OnIndexCountChanged(IndexData&) {}
    virtual void CreateIndexBinding(IndexData& data);
    virtual void CreateVertexBinding(VertexData& data);
    virtual void ReleaseIndexBinding(IndexData& data);
    virtual void ReleaseVertexBinding(VertexData& data);

    TriangleList* CreateTriangleList(Geometry* geometry, uint32_t triangleCapacity, uint32_t usage, bool allocate);
    void ReleaseTriangleList(TriangleList* list);

    // Memory for the data's bytes, sent to the GPU by the matching unlock; null when the data has no
    // binding.
    uint8_t* LockVertexBuffer(VertexData& data);
    void UnlockVertexBuffer(VertexData& data);
    uint8_t* LockIndexBuffer(IndexData& data);
    void UnlockIndexBuffer(IndexData& data);

    RenderDevice* GetDevice() const { return m_device; }

private:
    VertexData* m_currentVertexData = nullptr;
    IndexData* m_currentIndexData = nullptr;
    RenderDevice* m_device;
    StaticBufferPool* m_pool;
};

class GeometryManager : public ResourceManager
{
protected:
    ResourceGroup* NewGroup() override { return new GeometryGroup(nullptr); }
};

// The geometry table, then the texture table; made before the render device, destroyed after it
// (textures first, then geometry, then the static buffer pool).
void CreateGeometryAndTextureManagers();
void DestroyGeometryAndTextureManagers();
GeometryManager* GetGeometryManager();

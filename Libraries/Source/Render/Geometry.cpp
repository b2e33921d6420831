/*
 * Keeps mesh data in CPU arrays and copies it into GPU buffers through bindings that the group
 * makes by usage. CreateGeometry builds a geometry with its vertex binding and files it in an
 * entry; triangle lists are added later, each with index data of its own. Edits to the arrays do
 * not reach the buffers until UploadVertexData or UploadIndexData copies them. Teardown runs from
 * the entry's unload through DestroyResource to the geometry's destructor, which hands its lists
 * back to the group, so the group has to outlive its geometries.
 */
#include "Render/Geometry.h"

#include "Render/RenderDevice.h"

#include <cmath>
#include <cstring>

namespace
{
// Sizes of attribute kinds 0 to 5 in bit order.
constexpr uint32_t kAttributeSizes[6] = {12, 12, 8, 8, 4, 0};

// Holds one geometry; unloading goes through the group so that its buffers are given back.
class GeometryEntry : public ResourceEntry
{
public:
    explicit GeometryEntry(Geometry* geometry) { SetObject(geometry); }
    ~GeometryEntry() override { Unload(); }
    // The object is cleared before it is destroyed, so a second call, such as the destructor's
    // after an explicit unload, finds null and does nothing.
    void Unload() override
    {
        auto* geometry = static_cast<Geometry*>(GetObject());
        ClearObject();
        if (geometry != nullptr)
        {
            geometry->GetGroup()->DestroyResource(geometry);
        }
    }
};
} // namespace

// Adds the size of each set bit: mask 21 (bits 0, 2 and 4) gives 12 + 8 + 4 = 24.
uint32_t GetVertexStride(uint32_t mask)
{
    uint32_t stride = 0;
    for (uint32_t kind = 0; kind < 6; ++kind)
    {
        if ((mask & (1u << kind)) != 0)
        {
            stride += kAttributeSizes[kind];
        }
    }
    return stride;
}

// The vertex count starts at the full capacity, so allocated arrays can be indexed at once.
// Without allocate the arrays stay empty, and so do the lists of sets, which then have no set 0 to
// ask for.
VertexData::VertexData(uint64_t name, uint32_t capacity, uint32_t attributeMask, uint32_t usage, bool allocate)
    : m_name(name), m_capacity(capacity), m_vertexCount(capacity), m_attributeMask(attributeMask), m_usage(usage)
{
    if (!allocate)
    {
        return;
    }
    m_textureCoordinates.Reserve(2);
    m_colours.Reserve(2);
    if ((attributeMask & kVertexPositions) != 0)
    {
        m_positions.Reserve(capacity);
        m_positions.Resize(m_vertexCount);
    }
    if ((attributeMask & kVertexNormals) != 0)
    {
        m_normals.Reserve(capacity);
        m_normals.Resize(m_vertexCount);
    }
    // The second set's bit alone still makes two sets, because sets are reached by index: with
    // mask 0x08, set 1 has to exist, so set 0 is made beside it.
    const uint32_t textureSets = (attributeMask & kVertexTextureCoordinates1) != 0   ? 2
                                 : (attributeMask & kVertexTextureCoordinates0) != 0 ? 1
                                                                                     : 0;
    m_textureCoordinates.Resize(textureSets);
    for (Vector<TextureCoordinate>& set : m_textureCoordinates)
    {
        set.Reserve(capacity);
        set.Resize(m_vertexCount);
    }
    const uint32_t colourSets = (attributeMask & kVertexColours1) != 0 ? 2 : (attributeMask & kVertexColours0) != 0 ? 1 : 0;
    m_colours.Resize(colourSets);
    for (Vector<uint32_t>& set : m_colours)
    {
        set.Reserve(capacity);
        set.Resize(m_vertexCount);
    }
}

// After DestroyResource the binding is already released and null, so this deletes one only when
// the data is destroyed by another route.
VertexData::~VertexData()
{
    delete m_binding;
}

// Capacity and count are in indices, not triangles. The count starts at the capacity, so a new
// list reports itself full until SetIndexCount lowers it.
IndexData::IndexData(Geometry* owner, uint32_t capacity, uint32_t usage, bool allocate)
    : m_name(NewRandomId()), m_owner(owner), m_capacity(capacity), m_indexCount(capacity), m_usage(usage)
{
    if (allocate)
    {
        m_indices.Reserve(capacity);
        m_indices.Resize(capacity);
    }
}

// The count is stored before the group is told, so an override of OnIndexCountChanged reads the
// new value. The index array keeps its size.
void IndexData::SetIndexCount(uint32_t count)
{
    if (count != m_indexCount)
    {
        m_indexCount = count;
        m_owner->GetGroup()->OnIndexCountChanged(*this);
    }
}

TriangleList::TriangleList(Geometry* owner, uint32_t triangleCapacity, uint32_t usage, bool allocate)
    : m_owner(owner), m_indexData(new IndexData(owner, triangleCapacity * 3, usage, allocate))
{
}

// IndexData does not delete its binding, so ReleaseTriangleList has to release that first.
TriangleList::~TriangleList()
{
    delete m_indexData;
}

// Only adds to the normals, so RecomputeNormals zeroes them before and scales them after. Corners
// (0,0,0), (1,0,0), (0,1,0) give (0,1,0) x (1,0,0) = (0,0,-1).
void TriangleList::AccumulateFaceNormals()
{
    VertexData& vertices = m_owner->GetVertexData();
    Vector<Vector3>& positions = vertices.GetPositions();
    Vector<Vector3>& normals = vertices.GetNormals();
    Vector<uint16_t>& indices = m_indexData->GetIndices();
    // Drops an incomplete last triangle: 11 indices count as 9.
    const uint32_t count = m_indexData->GetIndexCount() / 3 * 3;
    for (uint32_t i = 0; i + 2 < count && i + 2 < indices.Size(); i += 3)
    {
        const uint16_t a = indices[i];
        const uint16_t b = indices[i + 1];
        const uint16_t c = indices[i + 2];
        if (a >= positions.Size() || b >= positions.Size() || c >= positions.Size() || a >= normals.Size() ||
            b >= normals.Size() || c >= normals.Size())
        {
            continue;
        }
        Vector3 n = Vector3::Cross(positions[c] - positions[a], positions[b] - positions[a]);
        const float length = n.Length();
        // The negated test also skips a NaN length, which would otherwise spread into the sums of
        // all three corners.
        if (!(length > 0.0f))
        {
            continue;
        }
        // Unit length gives each face the same weight, whatever its area.
        n = n * (1.0f / length);
        normals[a] = normals[a] + n;
        normals[b] = normals[b] + n;
        normals[c] = normals[c] + n;
    }
}

// Only an allocate of exactly 1 makes the CPU arrays. The vertex binding is not made here;
// CreateGeometry adds it once the object exists.
Geometry::Geometry(uint64_t name, const GeometryParameters& parameters)
    : m_name(name), m_boundingBox(parameters.boundingBox), m_group(parameters.group),
      m_vertexData(new VertexData(name, parameters.vertexCapacity, parameters.attributeMask, parameters.usage,
                                  parameters.allocate == 1))
{
}

Geometry::~Geometry()
{
    for (TriangleList* list : m_triangleLists)
    {
        m_group->ReleaseTriangleList(list);
    }
    delete m_vertexData;
}

TriangleList* Geometry::AddTriangleList(uint32_t triangleCapacity, uint32_t usage, uint32_t allocate)
{
    TriangleList* list = m_group->CreateTriangleList(this, triangleCapacity, usage, allocate == 1);
    m_triangleLists.PushBack(list);
    return list;
}

// A list that is not in this geometry is left alone. The pointer is erased before the release, so
// the geometry does not hold a deleted list.
void Geometry::RemoveTriangleList(TriangleList* list)
{
    TriangleList** found = Vector<TriangleList*>::Find(m_triangleLists.begin(), m_triangleLists.end(), list);
    if (found != m_triangleLists.end())
    {
        m_triangleLists.Erase(found);
        m_group->ReleaseTriangleList(list);
    }
}

// Without CPU positions this replaces the box given at construction with the reset one.
void Geometry::ComputeBoundingBox()
{
    m_boundingBox.Reset();
    for (const Vector3& position : m_vertexData->GetPositions())
    {
        m_boundingBox.ExtendPoint(position);
    }
}

// Shared corners end up with the normalised sum of their faces' normals. A vertex that no usable
// face touches keeps a zero normal, since it cannot be scaled to unit length.
void Geometry::RecomputeNormals()
{
    for (Vector3& normal : m_vertexData->GetNormals())
    {
        normal = Vector3(0.0f, 0.0f, 0.0f);
    }
    for (TriangleList* list : m_triangleLists)
    {
        list->AccumulateFaceNormals();
    }
    for (Vector3& normal : m_vertexData->GetNormals())
    {
        const float length = normal.Length();
        if (length > 0.0f)
        {
            normal = normal * (1.0f / length);
        }
    }
}

GeometryGroup::GeometryGroup(RenderDevice* device) : m_device(device), m_pool(StaticBufferPool::Get(device))
{
}

GeometryGroup::~GeometryGroup()
{
    // Cleared here, while the group can still give the buffers back.
    HashMap<uint64_t, ResourceHandle>& entries = GetEntries();
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        ResourceEntry* entry = it.Value().GetEntry();
        if (entry != nullptr && entry->IsLoaded())
        {
            // This empties the entry, so its own destructor later finds null and does not call
            // into the destroyed group. Virtual calls made from here run this class's versions,
            // not a derived group's.
            entry->Unload();
        }
    }
}

ResourceHandle GeometryGroup::CreateGeometry(uint64_t name, const GeometryParameters& parameters)
{
    // The copy lets this group replace whatever group the caller put in, since teardown goes
    // through the geometry's own group.
    GeometryParameters own = parameters;
    own.group = this;
    auto* geometry = new Geometry(name, own);
    CreateVertexBinding(geometry->GetVertexData());
    ResourceHandle handle(new GeometryEntry(geometry));
    Store(name, handle);
    return handle;
}

void GeometryGroup::DestroyResource(Geometry* geometry)
{
    ReleaseVertexBinding(geometry->GetVertexData());
    delete geometry;
}

// The CPU arrays of every attribute in the mask must hold at least the number of vertices copied;
// nothing here checks their sizes.
void GeometryGroup::UploadVertexData(VertexData& data)
{
    m_currentVertexData = &data;
    VertexBinding* binding = data.GetBinding();
    uint8_t* out = binding != nullptr ? binding->Lock(data) : nullptr;
    const uint32_t mask = data.GetAttributeMask();
    if (out != nullptr)
    {
        // The lock holds room for at most the capacity.
        const uint32_t count = data.GetVertexCount() < data.GetCapacity() ? data.GetVertexCount() : data.GetCapacity();
        for (uint32_t i = 0; i < count; ++i)
        {
            auto put = [&out](const void* value, size_t size)
            {
                std::memcpy(out, value, size);
                out += size;
            };
            if ((mask & kVertexPositions) != 0)
            {
                put(&data.GetPositions()[i], 12);
            }
            if ((mask & kVertexNormals) != 0)
            {
                put(&data.GetNormals()[i], 12);
            }
            // Colours go before texture coordinates although their bit is higher. With mask 21 a
            // vertex has its position at byte 0, colour at 12 and texture coordinates at 16, as in
            // DebugTextVertex.
            if ((mask & kVertexColours0) != 0)
            {
                put(&data.GetColours(0)[i], 4);
            }
            if ((mask & kVertexTextureCoordinates0) != 0)
            {
                put(&data.GetTextureCoordinates(0)[i], 8);
            }
            if ((mask & kVertexTextureCoordinates1) != 0)
            {
                put(&data.GetTextureCoordinates(1)[i], 8);
            }
        }
    }
    m_currentVertexData = nullptr;
    if (binding != nullptr)
    {
        binding->Unlock(data);
    }
}

void GeometryGroup::UploadIndexData(IndexData& data)
{
    m_currentIndexData = &data;
    IndexBinding* binding = data.GetBinding();
    uint8_t* out = binding != nullptr ? binding->Lock(data) : nullptr;
    uint32_t count = data.GetIndexCount() < data.GetCapacity() ? data.GetIndexCount() : data.GetCapacity();
    // The smallest of count, capacity and array size wins: a count of 36 with capacity and array
    // at 30 copies 30 indices, 60 bytes. Data made without its array copies nothing.
    count = count < data.GetIndices().Size() ? count : uint32_t(data.GetIndices().Size());
    if (out != nullptr && count > 0)
    {
        std::memcpy(out, data.GetIndices().Begin(), size_t(count) * 2);
    }
    m_currentIndexData = nullptr;
    if (binding != nullptr)
    {
        binding->Unlock(data);
    }
}

// Static data takes its block from the pool here, sized by capacity rather than by the current
// count. CPU-only data, and dynamic data in a group without a device, get no binding, which the
// upload and lock methods accept.
void GeometryGroup::CreateIndexBinding(IndexData& data)
{
    if (data.GetUsage() == kUsageStatic)
    {
        data.SetBinding(new StaticIndexBinding(m_pool->AcquireIndexBlock(data.GetCapacity()), m_pool));
    }
    else if (data.GetUsage() == kUsageDynamic && m_device != nullptr)
    {
        data.SetBinding(new DynamicIndexBinding(*m_device, data.GetCapacity()));
    }
}

// Unlike the index side, a static binding is given no capacity here, only the stride and the pool.
void GeometryGroup::CreateVertexBinding(VertexData& data)
{
    const uint32_t stride = GetVertexStride(data.GetAttributeMask());
    if (data.GetUsage() == kUsageStatic)
    {
        data.SetBinding(new StaticVertexBinding(stride, m_pool));
    }
    else if (data.GetUsage() == kUsageDynamic && m_device != nullptr)
    {
        data.SetBinding(new DynamicVertexBinding(*m_device, stride, data.GetCapacity()));
    }
}

// Clearing the pointer makes a repeated release harmless, as deleting null does nothing.
void GeometryGroup::ReleaseIndexBinding(IndexData& data)
{
    delete data.GetBinding();
    data.SetBinding(nullptr);
}

void GeometryGroup::ReleaseVertexBinding(VertexData& data)
{
    delete data.GetBinding();
    data.SetBinding(nullptr);
}

TriangleList* GeometryGroup::CreateTriangleList(Geometry* geometry, uint32_t triangleCapacity, uint32_t usage,
                                                bool allocate)
{
    auto* list = new TriangleList(geometry, triangleCapacity, usage, allocate);
    CreateIndexBinding(list->GetIndexData());
    return list;
}

void GeometryGroup::ReleaseTriangleList(TriangleList* list)
{
    ReleaseIndexBinding(list->GetIndexData());
    delete list;
}

// The caller has to write the same interleaved layout as UploadVertexData, and pair each lock with
// UnlockVertexBuffer.
uint8_t* GeometryGroup::LockVertexBuffer(VertexData& data)
{
    m_currentVertexData = &data;
    return data.GetBinding() != nullptr ? data.GetBinding()->Lock(data) : nullptr;
}

void GeometryGroup::UnlockVertexBuffer(VertexData& data)
{
    m_currentVertexData = nullptr;
    if (data.GetBinding() != nullptr)
    {
        data.GetBinding()->Unlock(data);
    }
}

// Indices are 16-bit, so the returned bytes take two per index.
uint8_t* GeometryGroup::LockIndexBuffer(IndexData& data)
{
    m_currentIndexData = &data;
    return data.GetBinding() != nullptr ? data.GetBinding()->Lock(data) : nullptr;
}

void GeometryGroup::UnlockIndexBuffer(IndexData& data)
{
    m_currentIndexData = nullptr;
    if (data.GetBinding() != nullptr)
    {
        data.GetBinding()->Unlock(data);
    }
}

/*
 * Keeps a list of coloured segments and turns it into triangles that the scene draws. The Draw
 * functions break a shape into segments and end in AddLine, which stamps each with an expiry
 * measured from m_time. Update copies the whole list into chunk geometry, forgets what has
 * expired, removes spare chunks and moves m_time on last. m_chunks and m_chunkGeometry run in
 * parallel: one index names a chunk's node and its geometry, so both must grow and shrink
 * together.
 */
#include "Render/DebugLineHelper.h"

#include "Core/BoundingBox.h"
#include "Core/Colour.h"
#include "Core/Format.h"
#include "Core/Quaternion.h"
#include "Core/ResourceScope.h"
#include "Core/Timer.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Scene.h"
#include "Render/Texture.h"

#include <cmath>

namespace
{
// Names of chunks never repeat within a run.
uint32_t s_chunkCounter = 0;

// 3 × 1000 = 3000 vertices, so the highest index, 2999, fits the 16-bit indices CreateChunk
// writes.
constexpr uint32_t kVerticesPerChunk = 3 * DebugLineHelper::kLinesPerChunk;
constexpr uint32_t kChunkAttributes =
    kVertexPositions | kVertexNormals | kVertexTextureCoordinates0 | kVertexTextureCoordinates1;

HashedName Numbered(const char* stem, uint32_t n)
{
    Format text("{0}{1}");
    text.Arg(stem).Arg(n);
    return HashedName(text.Text());
}

Vector3 Row3(const Matrix4x4& m, int row)
{
    return Vector3(m[4 * row], m[4 * row + 1], m[4 * row + 2]);
}
} // namespace

// Keeps the top four bits of each channel, so 16 neighbouring levels share a cell. Channels 255,
// 128 and 0 give 15 << 8 | 8 << 4 | 0 = 3968.
uint32_t DebugLinePaletteCell(const Vector3& colour)
{
    const uint32_t argb = Colour::ToOpaqueArgb(colour);
    const uint32_t r = (argb >> 16) & 0xFF;
    const uint32_t g = (argb >> 8) & 0xFF;
    const uint32_t b = argb & 0xFF;
    return (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
}

// The low six bits are the column, the rest the row: cell 3968 is column 0, row 62, giving (0.5 /
// 64, 62.5 / 64). At a texel's centre bilinear filtering takes nothing from neighbouring cells.
TextureCoordinate DebugLinePaletteCoordinate(const Vector3& colour)
{
    const uint32_t cell = DebugLinePaletteCell(colour);
    return TextureCoordinate{(static_cast<float>(cell & 63) + 0.5f) / 64.0f,
                             (static_cast<float>(cell >> 6) + 0.5f) / 64.0f};
}

DebugLineHelper::DebugLineHelper(Scene* scene, const ResourceScope* package, RenderDevice* device,
                                 const char* textureName)
    : m_scene(scene)
{
    const uint64_t scopeId = package->GetId();
    const uint64_t geometryScope = HashText("DebugLineHelperScope");
    GeometryManager* geometries = GetGeometryManager();
    // Helpers made for the same package share one geometry group, so chunk names must differ
    // between helpers too.
    if (geometries->Contains(scopeId, geometryScope))
    {
        m_geometryGroup = static_cast<GeometryGroup*>(geometries->GetGroup(scopeId, geometryScope));
    }
    else
    {
        m_geometryGroup = new GeometryGroup(device);
        geometries->GetOrCreateScopeTable(scopeId)->AddGroup(geometryScope, m_geometryGroup);
    }

    // A second helper replaces the first one's material.
    const uint64_t layer = HashText("DebugLineHelperLayer");
    MaterialManager* materials = GetMaterialManager();
    if (materials->Contains(layer, geometryScope))
    {
        materials->DropScope(layer);
    }
    auto* group = static_cast<MaterialGroup*>(materials->CreateGroup(layer, geometryScope));
    m_material = group->CreateMaterial(HashText("DebugLineHelperMaterial"));
    Material* material = m_material.Get<Material>();
    material->SetFillMode(1);
    material->SetCullMode(1);
    material->CreateMap(4)->SetTexture(FindTexture(package, HashText(textureName), 0));

    m_timer = CreateTimer(false);
    m_time = m_timer->GetTime();
}

DebugLineHelper::~DebugLineHelper()
{
    delete m_timer;
}

// The midpoint makes a triangle without area whose edges all lie on the segment: from (0, 0, 0) to
// (2, 0, 0) the third corner is (1, 0, 0).
void DebugLineHelper::AddLine(const Vector3& from, const Vector3& to, const Vector3& colour, float duration)
{
    m_lines.PushBack(DebugLine{from, to, (from + to) * 0.5f, colour, m_time + duration});
}

void DebugLineHelper::AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& colour,
                                  float duration)
{
    m_lines.PushBack(DebugLine{a, b, c, colour, m_time + duration});
}

MeshInstanceNode* DebugLineHelper::CreateChunk()
{
    const uint32_t n = s_chunkCounter++;
    const HashedName geometryName = Numbered("DebugLineHelperGeometry", n);
    GeometryParameters parameters;
    parameters.group = m_geometryGroup;
    parameters.vertexCapacity = kVerticesPerChunk;
    parameters.attributeMask = kChunkAttributes;
    parameters.usage = kUsageDynamic;
    parameters.allocate = 1;
    ResourceHandle handle = m_geometryGroup->CreateGeometry(geometryName.Value(), parameters);
    Geometry* geometry = handle.Get<Geometry>();
    VertexData& vertices = geometry->GetVertexData();
    for (uint32_t i = 0; i < kVerticesPerChunk; ++i)
    {
        vertices.GetNormals()[i] = Vector3(1.0f, 0.0f, 0.0f);
    }

    TriangleList* list = geometry->AddTriangleList(kLinesPerChunk, kUsageStatic, 1);
    IndexData& indices = list->GetIndexData();
    for (uint32_t i = 0; i < kVerticesPerChunk; ++i)
    {
        // No vertex is shared, so triangle t uses vertices 3t to 3t + 2. Flush can then shorten
        // the list by its triangle count without touching the indices.
        indices.GetIndices()[i] = static_cast<uint16_t>(i);
    }
    indices.SetIndexCount(kVerticesPerChunk);
    m_geometryGroup->UploadIndexData(indices);

    SceneNode* holder = m_scene->GetRootNode()->AddChild(new TransformNode(m_scene, HashedName("DebugLineHelperNode")));
    auto* node = static_cast<MeshInstanceNode*>(
        holder->AddChild(new MeshInstanceNode(m_scene, Numbered("DebugLineHelperModelNode", n))));
    node->SetGeometry(handle);
    MeshPart* part = node->AddPart(Numbered("DebugLineHelperSubNode", n).Value());
    part->SetMaterial(m_material);
    part->SetTriangleList(list);

    m_chunks.PushBack(node);
    m_chunkGeometry.PushBack(Chunk{handle, geometryName.Value()});
    return node;
}

// Sets the counts before the upload, so vertices left from a fuller Update are not drawn: 250
// lines mean 250 triangles and 750 vertices.
void DebugLineHelper::Flush(uint32_t chunk, uint32_t lineCount)
{
    Geometry* geometry = m_chunkGeometry[chunk].geometry.Get<Geometry>();
    geometry->GetTriangleLists()[0]->SetTriangleCount(lineCount);
    geometry->GetVertexData().SetVertexCount(3 * lineCount);
    m_geometryGroup->UploadVertexData(geometry->GetVertexData());
    geometry->ComputeBoundingBox();
}

void DebugLineHelper::Update()
{
    uint32_t chunk = 0;
    uint32_t inChunk = 0;
    bool used = false;
    Vector<DebugLine> kept;
    for (const DebugLine* line = m_lines.Begin(); line != m_lines.End(); ++line)
    {
        // A full chunk is flushed when another line needs room, so exactly 1000 lines never open
        // chunk 1, and the flush after the loop handles chunk 0.
        if (inChunk == kLinesPerChunk)
        {
            Flush(chunk, inChunk);
            ++chunk;
            inChunk = 0;
        }
        if (chunk == m_chunks.Size())
        {
            CreateChunk();
        }
        used = true;
        VertexData& vertices = m_chunkGeometry[chunk].geometry.Get<Geometry>()->GetVertexData();
        const uint32_t first = 3 * inChunk;
        vertices.GetPositions()[first] = line->from;
        vertices.GetPositions()[first + 1] = line->to;
        vertices.GetPositions()[first + 2] = line->third;
        const TextureCoordinate cell = DebugLinePaletteCoordinate(line->colour);
        for (uint32_t v = first; v < first + 3; ++v)
        {
            vertices.GetTextureCoordinates(0)[v] = cell;
        }
        ++inChunk;
        // Every line is drawn at least once.
        if (line->expiry > m_time)
        {
            // m_time is still the value new lines were stamped with, so a line of duration 0 is
            // not kept and is drawn this once.
            kept.PushBack(*line);
        }
    }
    // Replaced after the loop because line points into m_lines.
    m_lines = kept;
    if (used)
    {
        Flush(chunk, inChunk);
    }

    // From index to count: 2500 lines end in chunk 2, so three are in use. chunk is 0 both for an
    // empty list and for one chunk, and used tells them apart.
    const uint32_t usedChunks = used ? chunk + 1 : 0;
    // From the back, so the indices of the chunks that stay do not move. The node leaves the scene
    // before its geometry is destroyed.
    while (m_chunks.Size() > usedChunks)
    {
        const std::size_t last = m_chunks.Size() - 1;
        m_chunks[last]->Remove();
        Chunk& removed = m_chunkGeometry[last];
        m_geometryGroup->Destroy(removed.geometryName, removed.geometry);
        m_chunks.Resize(last);
        m_chunkGeometry.Resize(last);
    }

    m_timer->Tick();
    m_time = m_timer->GetTime();
}

// Bits 0, 1 and 2 of a corner's index choose the side in x, y and z: corner 5 is (0.5, -0.5, 0.5).
void DebugLineHelper::DrawBox(const Matrix4x4& m, const Vector3& colour, float duration)
{
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i)
    {
        corners[i] = TransformPoint(
            Vector3((i & 1) != 0 ? 0.5f : -0.5f, (i & 2) != 0 ? 0.5f : -0.5f, (i & 4) != 0 ? 0.5f : -0.5f), m);
    }
    // Corners differing in one bit share an edge.
    for (int i = 0; i < 8; ++i)
    {
        for (int bit = 1; bit < 8; bit <<= 1)
        {
            // Starting from the end whose bit is clear gives each edge once: 8 × 3 / 2 = 12.
            if ((i & bit) == 0)
            {
                AddLine(corners[i], corners[i | bit], colour, duration);
            }
        }
    }
}

// size is the full extent, as it scales a cube of side 1. The translation is set afterwards, so it
// is not scaled.
void DebugLineHelper::DrawBoxAt(const Vector3& position, const Vector3& size, const Vector3& colour, float duration)
{
    Matrix4x4 m = Matrix4x4::ScalingFromVector(size);
    m.SetTranslation(position);
    DrawBox(m, colour, duration);
}

void DebugLineHelper::DrawBoxScaled(const Vector3& position, float scale, const Vector3& colour, float duration)
{
    DrawBoxAt(position, Vector3(scale, scale, scale), colour, duration);
}

void DebugLineHelper::DrawBoundingBox(const BoundingBox& box, const Vector3& colour, float duration)
{
    const Vector3 size = box.GetMax() - box.GetMin();
    DrawBoxAt(box.GetMin() + size * 0.5f, size, colour, duration);
}

// Row 0 is the image of the local X axis and holds no translation, so the centre is added to each
// point. X and Y axes of unequal length give an ellipse.
void DebugLineHelper::DrawCircle(const Matrix4x4& m, const Vector3& colour, float duration)
{
    const Matrix4x4 step = Matrix4x4::RotationZ(6.2831855f / 17.0f);
    const Vector3 centre = m.GetTranslation();
    Matrix4x4 p = m;
    const Vector3 start = Row3(m, 0) + centre;
    Vector3 previous = start;
    for (int i = 0; i < 17; ++i)
    {
        // The step goes on the left, so it turns within the matrix's own XY plane.
        p = Matrix4x4::Multiply(step, p);
        const Vector3 point = Row3(p, 0) + centre;
        AddLine(previous, point, colour, duration);
        previous = point;
    }
    // Seventeen steps make the full turn except for rounding, and this covers the gap. A circle
    // costs 18 lines.
    AddLine(previous, start, colour, duration);
}

// Turns +Z onto the normal, which must have unit length: w is 1 + Z·normal and the vector part is
// Z × normal, the half-angle form once normalised. (1, 0, 0) gives (1, 0, 1, 0), a quarter turn
// about Y. A zero normal gives no turn, so the circle lies in the XY plane.
void DebugLineHelper::DrawCircleAt(const Vector3& centre, const Vector3& normal, float radius, const Vector3& colour,
                                   float duration)
{
    Quaternion turn(normal.z + 1.0f, -normal.y, normal.x, 0.0f);
    // Straight down the quaternion vanishes; a half turn about X serves, the circle being the same.
    if (Quaternion::Dot(turn, turn) == 0.0f)
    {
        turn = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
    }
    turn.Normalise();
    Matrix4x4 m = Matrix4x4::Multiply(Matrix4x4::Scaling(radius, radius, radius), Matrix4x4::FromQuaternion(turn));
    m.SetTranslation(centre);
    DrawCircle(m, colour, duration);
}

// DrawCircle spans its plane with rows 0 and 1. On the left, aboutY puts row 2 of m in place of
// row 0, and aboutX puts it in place of row 1. Row 3 is unchanged, so the three circles share a
// centre.
void DebugLineHelper::DrawSphere(const Matrix4x4& m, const Vector3& colour, float duration)
{
    DrawCircle(m, colour, duration);
    const Matrix4x4 aboutY(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);
    DrawCircle(Matrix4x4::Multiply(aboutY, m), colour, duration);
    const Matrix4x4 aboutX(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
    DrawCircle(Matrix4x4::Multiply(aboutX, m), colour, duration);
}

void DebugLineHelper::DrawSphereAt(const Vector3& centre, float radius, const Vector3& colour, float duration)
{
    Matrix4x4 m = Matrix4x4::Scaling(radius, radius, radius);
    m.SetTranslation(centre);
    DrawSphere(m, colour, duration);
}

void DebugLineHelper::DrawAxes(const Matrix4x4& m, const Vector3& x, const Vector3& y, const Vector3& z, float duration)
{
    const Vector3 colours[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis)
    {
        Vector3 a;
        Vector3 b;
        float* ac[3] = {&a.x, &a.y, &a.z};
        float* bc[3] = {&b.x, &b.y, &b.z};
        *ac[axis] = -0.5f;
        *bc[axis] = 0.5f;
        AddLine(TransformPoint(a, m), TransformPoint(b, m), colours[axis], duration);
    }
}

void DebugLineHelper::DrawAxes(const Matrix4x4& m, float duration)
{
    DrawAxes(m, Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), duration);
}

void DebugLineHelper::DrawAxes(const Matrix4x4& m, const Vector3& colour, float duration)
{
    DrawAxes(m, colour, colour, colour, duration);
}

// scale is an axis' whole length: 2 reaches from -1 to +1 about the position.
void DebugLineHelper::DrawAxesAt(const Vector3& position, float scale, float duration)
{
    Matrix4x4 m = Matrix4x4::Scaling(scale, scale, scale);
    m.SetTranslation(position);
    DrawAxes(m, duration);
}

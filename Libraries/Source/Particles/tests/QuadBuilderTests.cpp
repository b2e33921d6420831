// Camera-facing quads: corner order and rotation, the cursors of the unsorted and sorted writes,
// and the indices of sorted drawing.
#include "Core/MathsFunctions.h"
#include "Particles/ParticleEmitter.h"
#include "Particles/ParticleQuadBuilder.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Counts the uploads and passes them on to the base, so geometry behaves as usual while tests
// check how often data is sent.
class CountingGroup : public GeometryGroup
{
public:
    CountingGroup() : GeometryGroup(nullptr) {}
    void UploadVertexData(VertexData& data) override
    {
        ++vertexUploads;
        GeometryGroup::UploadVertexData(data);
    }
    void UploadIndexData(IndexData& data) override
    {
        ++indexUploads;
        GeometryGroup::UploadIndexData(data);
    }
    int vertexUploads = 0;
    int indexUploads = 0;
};

struct Particles
{
    std::vector<float> x, y, z, sizes, rotations;
    std::vector<uint32_t> colours;

    void Add(Vector3 p, float size, float rotation, uint32_t colour)
    {
        x.push_back(p.x);
        y.push_back(p.y);
        z.push_back(p.z);
        sizes.push_back(size);
        rotations.push_back(rotation);
        colours.push_back(colour);
    }
    ParticleRenderView View() const
    {
        // The view points into the vectors and copies nothing. It must not outlive this object,
        // and a later Add may move the arrays, so tests ask for a new view for each call.
        return {x.data(), y.data(), z.data(), colours.data(), sizes.data(), rotations.data(), uint32_t(x.size())};
    }
};

class QuadBuilder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The corners are turned with table lookups, so the tables have to be filled before a quad
        // is written.
        InitSinCosTables();
        GeometryParameters parameters;
        // Room for 16 quads of four vertices; the tests write two at most.
        parameters.vertexCapacity = 64;
        parameters.attributeMask = kVertexPositions | kVertexTextureCoordinates0 | kVertexColours0;
        parameters.usage = kUsageCpuOnly;
        parameters.allocate = 1;
        handle = group.CreateGeometry(1, parameters);
        geometry = handle.Get<Geometry>();
        // Two triangles a quad, enough for the largest sorted draw.
        list = geometry->AddTriangleList(kMaxParticleQuadsPerDraw * 2, kUsageCpuOnly, 1);
    }

    // The default tolerance of 0 asks for exact corners. That works for unrotated quads at whole
    // coordinates; turned ones need a margin.
    void ExpectCorners(uint32_t quad, const std::vector<Vector3>& corners, float tolerance = 0.0f)
    {
        for (uint32_t k = 0; k < 4; ++k)
        {
            const Vector3& actual = geometry->GetVertexData().GetPositions()[4 * quad + k];
            EXPECT_NEAR(actual.x, corners[k].x, tolerance) << "quad " << quad << " corner " << k;
            EXPECT_NEAR(actual.y, corners[k].y, tolerance) << "quad " << quad << " corner " << k;
            EXPECT_NEAR(actual.z, corners[k].z, tolerance) << "quad " << quad << " corner " << k;
        }
    }

    std::vector<uint16_t> Indices()
    {
        const uint16_t* begin = list->GetIndexData().GetIndices().Begin();
        // Returns a copy, so a later write to the list does not change a result already taken.
        return {begin, begin + list->GetIndexData().GetIndexCount()};
    }

    // The group is declared before the handle and the builder, so it is destroyed after both; the
    // builder holds its address.
    CountingGroup group;
    ResourceHandle handle;
    Geometry* geometry = nullptr;
    TriangleList* list = nullptr;
    ParticleQuadBuilder builder{&group};
};

TEST_F(QuadBuilder, CornersFaceTheCameraAndTurnWithTheRotation)
{
    struct Case
    {
        const char* what;
        Matrix4x4 view;
        Vector3 position;
        float rotation;
        std::vector<Vector3> corners;
    };
    const Matrix4x4 facingBack = Matrix4x4::LookAt(Vector3(0, 0, 5), Vector3(), Vector3(0, 1, 0));
    // Size 2 means a half side h of 1. In the turned case the top left corner is the centre minus
    // right plus up: (3, 2, 1) - (-1, 0, 0) + (0, 1, 0) = (4, 3, 1).
    const Case cases[] = {
        // Right (1, 0, 0), up (0, 1, 0): top left, top right, bottom right, bottom left.
        {"rotation 0", Matrix4x4(), Vector3(), 0.0f, {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}}},
        // A quarter turn: B = h U, C = -h R.
        {"rotation pi/2", Matrix4x4(), Vector3(), kHalfPi, {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}},
        // The camera's right is world -x here; the quad follows it and the particle's place.
        {"turned camera", facingBack, Vector3(3, 2, 1), 0.0f, {{4, 3, 1}, {2, 3, 1}, {2, 1, 1}, {4, 1, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Particles particles;
        particles.Add(c.position, 2.0f, c.rotation, 0x80FF2010u);
        PerspectiveCameraData camera;
        camera.SetView(c.view);
        uint32_t cursor = 0;
        builder.WriteQuads(camera, 1, particles.View(), geometry->GetVertexData(), cursor);
        // The sine tables step about 0.006 radians.
        ExpectCorners(0, c.corners, 0.01f);
        for (uint32_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(geometry->GetVertexData().GetColours(0)[k], 0x80FF2010u);
        }
    }
}

TEST_F(QuadBuilder, WritesFromTheCursorsAndUploadsOnce)
{
    Particles particles;
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Place and colour both name the particle: number i sits at x = 10 * i and has i in the
        // low bits of its colour.
        particles.Add(Vector3(float(10 * i), 0, 0), 2.0f, 0.0f, 0xFF000000u + i);
    }
    PerspectiveCameraData camera;
    VertexData& vertices = geometry->GetVertexData();
    auto centredOn = [](float x) { return std::vector<Vector3>{{x - 1, 1, 0}, {x + 1, 1, 0}, {x + 1, -1, 0}, {x - 1, -1, 0}}; };

    uint32_t cursor = 1;
    // The cursor picks the first particle to read, not the first vertex to write. Particles 1 and
    // 2 go to quads 0 and 1, and the cursor moves on to 3 for the next call.
    builder.WriteQuads(camera, 2, particles.View(), vertices, cursor);
    EXPECT_EQ(cursor, 3u);
    EXPECT_EQ(vertices.GetVertexCount(), 8u);
    ExpectCorners(0, centredOn(10));
    ExpectCorners(1, centredOn(20));
    // Vertex 4 is the first corner of quad 1, which holds particle 2.
    EXPECT_EQ(vertices.GetColours(0)[4], 0xFF000002u);
    EXPECT_EQ(group.vertexUploads, 1);

    Vector<ParticleSortEntry> entries;
    // Each entry is a sort key and a particle index. Starting at entry 1, the write takes the
    // particles 0 and 2; here the cursor counts entries, not particles.
    entries.PushBack({7, 3});
    entries.PushBack({8, 0});
    entries.PushBack({9, 2});
    uint32_t entryCursor = 1;
    builder.WriteSortedQuads(camera, 2, particles.View(), vertices, entries, entryCursor);
    EXPECT_EQ(entryCursor, 3u);
    // Still eight vertices: each write starts again at the front of the buffer and replaces the
    // quads before it.
    EXPECT_EQ(vertices.GetVertexCount(), 8u);
    ExpectCorners(0, centredOn(0));
    ExpectCorners(1, centredOn(20));
    EXPECT_EQ(vertices.GetColours(0)[7], 0xFF000002u);
    EXPECT_EQ(group.vertexUploads, 2);

    // More than the view holds: only what is left.
    cursor = 3;
    builder.WriteQuads(camera, 5, particles.View(), vertices, cursor);
    // One of the four particles is left, so one quad is written and the cursor stops at the end
    // instead of moving on by 5.
    EXPECT_EQ(cursor, 4u);
    EXPECT_EQ(vertices.GetVertexCount(), 4u);
}

TEST_F(QuadBuilder, SortedIndicesDrawEachQuadInEntryOrder)
{
    Vector<ParticleSortEntry> entries;
    entries.PushBack({0xAAu, 3});
    entries.PushBack({0xBBu, 0});
    builder.WriteSortedIndices(entries, *list);
    // Quad q owns the vertices 4q to 4q + 3 and becomes two triangles sharing the diagonal from
    // its first to its third corner. Quad 3 gives 12, 13, 14 and 12, 14, 15, and comes first
    // because its entry does.
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{12, 13, 14, 12, 14, 15, 0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(list->GetTriangleCount(), 4u);
    EXPECT_EQ(group.indexUploads, 1);

    // The last quad one draw can address still gets its own vertices.
    entries.Resize(1);
    // The largest 16-bit index is 65535, which is 4 * 16383 + 3, so a quad beyond this one would
    // wrap round to the first vertices. Only indices are written here, so the small vertex buffer
    // does not matter.
    entries[0].index = kMaxParticleQuadsPerDraw - 1;
    builder.WriteSortedIndices(entries, *list);
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{65532, 65533, 65534, 65532, 65534, 65535}));
    // Two triangles, not six: the second write replaces the first.
    EXPECT_EQ(list->GetTriangleCount(), 2u);
}
} // namespace

/*
 * Expands particles into world-space quads on the processor and hands each finished block to the
 * geometry group for upload. The camera's axes are taken once per call, then each particle's
 * corners are built from its size, rotation and position. A large emitter takes several calls: the
 * caller keeps the cursor, and every call overwrites the mesh from vertex 0, so a block has to be
 * drawn before the next one is written. Sorted drawing either reorders the vertices or leaves them
 * in storage order and reorders the indices.
 */
#include "Particles/ParticleQuadBuilder.h"

#include "Core/MathsFunctions.h"
#include "Particles/ParticleEmitter.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"

namespace
{
struct CameraAxes
{
    Vector3 right;
    Vector3 up;
};

// The camera's own right and up in world space, once per call.
CameraAxes GetCameraAxes(const CameraData& camera)
{
    // The view matrix takes world space to camera space, so the first two rows of its inverse are
    // the camera's right and up directions in the world.
    const Matrix4x4 world = camera.GetView().Inverse();
    return {Vector3::FromVector4(world.GetRow(0)), Vector3::FromVector4(world.GetRow(1))};
}

// Writes the four corners and colours of one particle and advances both pointers.
inline void BuildParticleQuad(const ParticleRenderView& view, uint32_t i, const CameraAxes& axes, Vector3*& position,
                              uint32_t*& colour)
{
    const float h = view.sizes[i] * 0.5f;
    float s;
    float c;
    FastSinCos(view.rotations[i], s, c);
    const Vector3& r = axes.right;
    const Vector3& u = axes.up;
    // Half the quad's width along the rotated right axis; d below is half its height along the
    // rotated up axis. With rotation 0 they are h * right and h * up; a quarter turn gives h * up
    // and -h * right, which is anticlockwise on screen.
    const Vector3 b(h * (r.x * c + u.x * s), h * (r.y * c + u.y * s), h * (r.z * c + u.z * s));
    const Vector3 d(h * (u.x * c - r.x * s), h * (u.y * c - r.y * s), h * (u.z * c - r.z * s));
    const Vector3 p(view.positionX[i], view.positionY[i], view.positionZ[i]);
    // The corner order has to match the texture coordinates and the 0, 1, 2 and 0, 2, 3 index
    // pattern.
    position[0] = p - b + d;
    position[1] = p + b + d;
    position[2] = p + b - d;
    position[3] = p - b - d;
    position += 4;
    const uint32_t packed = view.colours[i];
    colour[0] = packed;
    colour[1] = packed;
    colour[2] = packed;
    colour[3] = packed;
    colour += 4;
}

uint32_t Least(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

uint32_t QuadRoom(VertexData& vertexData)
{
    const size_t vertices = Least(uint32_t(vertexData.GetPositions().Size()), uint32_t(vertexData.GetColours(0).Size()));
    return uint32_t(vertices / 4);
}
} // namespace

void ParticleQuadBuilder::WriteQuads(const CameraData& camera, uint32_t count, const ParticleRenderView& view,
                                     VertexData& vertexData, uint32_t& cursor)
{
    const CameraAxes axes = GetCameraAxes(camera);
    // The test keeps the unsigned subtraction from wrapping once the cursor is at or past the end.
    // With 20,000 particles, a cursor of 16,384 and a count of 16,384, 3,616 quads are written.
    count = Least(Least(count, cursor < view.count ? view.count - cursor : 0), QuadRoom(vertexData));
    vertexData.SetVertexCount(4 * count);
    Vector3* position = vertexData.GetPositions().Begin();
    uint32_t* colour = vertexData.GetColours(0).Begin();
    for (uint32_t k = 0; k < count; ++k)
    {
        BuildParticleQuad(view, cursor, axes, position, colour);
        ++cursor;
    }
    m_group->UploadVertexData(vertexData);
}

void ParticleQuadBuilder::WriteSortedQuads(const CameraData& camera, uint32_t count, const ParticleRenderView& view,
                                           VertexData& vertexData, const Vector<ParticleSortEntry>& entries,
                                           uint32_t& entryCursor)
{
    const CameraAxes axes = GetCameraAxes(camera);
    const uint32_t left = entryCursor < entries.Size() ? uint32_t(entries.Size()) - entryCursor : 0;
    count = Least(Least(count, left), QuadRoom(vertexData));
    vertexData.SetVertexCount(4 * count);
    Vector3* position = vertexData.GetPositions().Begin();
    uint32_t* colour = vertexData.GetColours(0).Begin();
    for (uint32_t k = 0; k < count; ++k)
    {
        BuildParticleQuad(view, entries[entryCursor].index, axes, position, colour);
        ++entryCursor;
    }
    m_group->UploadVertexData(vertexData);
}

void ParticleQuadBuilder::WriteSortedIndices(const Vector<ParticleSortEntry>& entries, TriangleList& list)
{
    Vector<uint16_t>& indices = list.GetIndexData().GetIndices();
    const uint32_t room = Least(uint32_t(indices.Size()), list.GetIndexData().GetCapacity()) / 6;
    const uint32_t n = Least(uint32_t(entries.Size()), room);
    uint16_t* out = indices.Begin();
    for (uint32_t j = 0; j < n; ++j)
    {
        // Particle 5 gives vertices 20 to 23. Index 16,383 gives 65,532 to 65,535; a larger one
        // would wrap in 16 bits and name another particle's quad.
        const auto a = uint16_t(entries[j].index * 4);
        out[0] = a;
        out[1] = uint16_t(a + 1);
        out[2] = uint16_t(a + 2);
        out[3] = a;
        out[4] = uint16_t(a + 2);
        out[5] = uint16_t(a + 3);
        out += 6;
    }
    list.SetTriangleCount(2 * n);
    m_group->UploadIndexData(list.GetIndexData());
}

#pragma once
// Turns an emitter's particles into camera-facing quads in a dynamic mesh: four corners and four
// colours per particle (top left, top right, bottom right, bottom left as the camera sees them,
// drawn as the triangles 0, 1, 2 and 0, 2, 3), and for depth-sorted drawing the indices of the
// quads in sorted order. Texture coordinates are the mesh owner's, written once.

#include "Core/Vector.h"
#include "Particles/ParticleDepthSort.h"

#include <cstdint>

class CameraData;
class GeometryGroup;
class TriangleList;
class VertexData;
struct ParticleRenderView;

// The most quads one draw can address: 16-bit indices reach vertex 65,535, the last corner of quad
// 16,383.
constexpr uint32_t kMaxParticleQuadsPerDraw = 16384;

class ParticleQuadBuilderBase
{
public:
    virtual ~ParticleQuadBuilderBase() = default;
    virtual void WriteQuads(const CameraData& camera, uint32_t count, const ParticleRenderView& view,
                            VertexData& vertexData, uint32_t& cursor) = 0;
    virtual void WriteSortedQuads(const CameraData& camera, uint32_t count, const ParticleRenderView& view,
                                  VertexData& vertexData, const Vector<ParticleSortEntry>& entries,
                                  uint32_t& entryCursor) = 0;
    virtual void WriteSortedIndices(const Vector<ParticleSortEntry>& entries, TriangleList& list) = 0;
};

class ParticleQuadBuilder : public ParticleQuadBuilderBase
{
public:
    // The group receives every written block for upload; it is not owned.
    explicit ParticleQuadBuilder(GeometryGroup* group) : m_group(group) {}

    // Quads of particles cursor .. cursor + count - 1 at vertices 0 .. 4 count - 1; the cursor moves
    // past them. The count is cut to the particles left and to the vertex arrays' room.
    void WriteQuads(const CameraData& camera, uint32_t count, const ParticleRenderView& view,
                    VertexData& vertexData, uint32_t& cursor) override;
    // The same for the particles named by count entries from the entry cursor, in entry order; the
    // entries are the depth sort of this view.
    void WriteSortedQuads(const CameraData& camera, uint32_t count, const ParticleRenderView& view,
                          VertexData& vertexData, const Vector<ParticleSortEntry>& entries,
                          uint32_t& entryCursor) override;
    // Two triangles per entry over the quad its particle has in storage order, 2 n triangles in
    // all. The quads must lie within one draw (indices below kMaxParticleQuadsPerDraw); the count
    // is cut to the list's room.
    void WriteSortedIndices(const Vector<ParticleSortEntry>& entries, TriangleList& list) override;

private:
    GeometryGroup* m_group;
};

// Coloured line segments drawn into a scene for debugging. Lines wait in a list with a lifetime;
// each Update writes them into dynamic geometry chunks of 1000 lines hanging under the scene's root,
// so the scene renderer draws them with everything else. A line is a wireframe triangle (start, end,
// midpoint) whose colour is a cell of a 64 × 64 palette texture, so one material serves every colour.
#pragma once

#include "Core/HashedName.h"
#include "Core/Matrix4x4.h"
#include "Core/ResourceEntry.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>

class BoundingBox;
class GeometryGroup;
class MeshInstanceNode;
class RenderDevice;
class ResourceScope;
class Scene;
class Timer;
struct TextureCoordinate;

struct DebugLine
{
    Vector3 from;
    Vector3 to;
    Vector3 third; // the midpoint of a line, the third corner of a triangle outline
    Vector3 colour;
    float expiry;
};

// The palette cell of a colour: 4 bits per channel, red highest (0 to 4095).
uint32_t DebugLinePaletteCell(const Vector3& colour);
// The centre of that cell's texel in the 64 × 64 palette.
TextureCoordinate DebugLinePaletteCoordinate(const Vector3& colour);

class DebugLineHelper
{
public:
    static constexpr uint32_t kLinesPerChunk = 1000;

    // The palette texture is found by name in group 0 of the package's scope.
    DebugLineHelper(Scene* scene, const ResourceScope* package, RenderDevice* device, const char* textureName);
    // The chunk nodes stay in the scene and their geometries in the group.
    ~DebugLineHelper();
    DebugLineHelper(const DebugLineHelper&) = delete;
    DebugLineHelper& operator=(const DebugLineHelper&) = delete;

    void AddLine(const Vector3& from, const Vector3& to, const Vector3& colour, float duration);
    // The outline of the triangle.
    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& colour, float duration);

    // Once per frame: writes the pending lines into the chunks, drops the expired ones and the chunks
    // not needed, then advances the helper's time.
    void Update();

    // The 12 edges of the cube of corners ±0.5 under the matrix.
    void DrawBox(const Matrix4x4& m, const Vector3& colour, float duration);
    void DrawBoxAt(const Vector3& position, const Vector3& size, const Vector3& colour, float duration);
    void DrawBoxScaled(const Vector3& position, float scale, const Vector3& colour, float duration);
    void DrawBoundingBox(const BoundingBox& box, const Vector3& colour, float duration);
    // 17 chords round the matrix's XY plane, radius its X axis' length, then a closing line.
    void DrawCircle(const Matrix4x4& m, const Vector3& colour, float duration);
    void DrawCircleAt(const Vector3& centre, const Vector3& normal, float radius, const Vector3& colour,
                      float duration);
    // Circles in the matrix's XY, ZY and XZ planes.
    void DrawSphere(const Matrix4x4& m, const Vector3& colour, float duration);
    void DrawSphereAt(const Vector3& centre, float radius, const Vector3& colour, float duration);
    // From −0.5 to +0.5 along each local axis: X red, Y green, Z blue unless one colour is given.
    void DrawAxes(const Matrix4x4& m, float duration);
    void DrawAxes(const Matrix4x4& m, const Vector3& colour, float duration);
    void DrawAxes(const Matrix4x4& m, const Vector3& x, const Vector3& y, const Vector3& z, float duration);
    void DrawAxesAt(const Vector3& position, float scale, float duration);

    const Vector<DebugLine>& GetPendingLines() const { return m_lines; }
    const Vector<MeshInstanceNode*>& GetChunks() const { return m_chunks; }
    float GetTime() const { return m_time; }
    const ResourceHandle& GetMaterial() const { return m_material; }

private:
    struct Chunk
    {
        ResourceHandle geometry;
        uint64_t geometryName;
    };

    MeshInstanceNode* CreateChunk();
    void Flush(uint32_t chunk, uint32_t lineCount);

    GeometryGroup* m_geometryGroup;
    Scene* m_scene;
    ResourceHandle m_material;
    Vector<MeshInstanceNode*> m_chunks;
    Vector<Chunk> m_chunkGeometry;
    Vector<DebugLine> m_lines;
    Timer* m_timer;
    float m_time;
};

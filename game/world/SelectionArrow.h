#pragma once
// The move arrow's shape: an arched ribbon from the source tile to the target tile, a head 14 wide
// and 7 long at the target and a shaft 5 wide, written as an upper face and a lower face.

#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>

constexpr uint32_t kArrowSegments = 50;
// Both faces: (2 n + 5) vertices each.
constexpr uint32_t kArrowVertexCount = 2 * (2 * kArrowSegments + 5);
// Triangles of each face: the head's three and two per shaft quad.
constexpr uint32_t kArrowTriangles = 3 + 2 * kArrowSegments;
constexpr uint32_t kArrowIndexCount = 3 * kArrowTriangles;

struct ArrowVertex
{
    Vector3 position;
    Vector3 normal;
    float u = 0.0f;
    float v = 0.0f;
};

// The arch: P(0) is the target point, P(1) the source, and the middle lies 25 off the chord, above
// it for a level arrow.
class ArrowCurve
{
public:
    ArrowCurve(const Vector3& target, const Vector3& source);
    Vector3 GetPoint(float x) const;
    Vector3 GetNormal(float x) const;
    const Vector3& GetSide() const { return m_side; }

private:
    Vector3 m_start;
    Vector3 m_span;
    Vector3 m_side;
    Vector3 m_bend;
};

// The upper face's list (list 0) and the lower face's (list 1: list 0 reversed on the second half).
void BuildArrowIndices(uint16_t (&upper)[kArrowIndexCount], uint16_t (&lower)[kArrowIndexCount]);
// Both faces for an arrow from source to target in n segments.
void BuildArrowVertices(const Vector3& source, const Vector3& target, uint32_t segments,
                        Vector<ArrowVertex>& out);

// The name of indicator kind 0 to 6 ("tile_selection", ...), with "_waiting_mode" for a player who
// is not a local human.
String GetIndicatorName(uint32_t kind, bool localHuman);

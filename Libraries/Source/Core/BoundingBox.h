#pragma once

#include "Core/Matrix4x4.h"
#include "Core/Vector3.h"

// Axis-aligned box. The empty box has min = 1e30 and max = -1e30 on every axis, so extending it
// by a point gives that point; a box is valid when max.x >= min.x.
class BoundingBox
{
public:
    BoundingBox() { Reset(); }
    BoundingBox(const Vector3& min, const Vector3& max) : m_min(min), m_max(max) {}

    void Reset();
    const Vector3& GetMin() const { return m_min; }
    const Vector3& GetMax() const { return m_max; }
    bool IsValid() const { return m_max.x >= m_min.x; }
    Vector3 GetSize() const { return m_max - m_min; }
    float GetDiagonal() const { return GetSize().Length(); }
    void ExtendPoint(const Vector3& p);
    void ExtendBox(const BoundingBox& other);

    static bool Equals(const BoundingBox& a, const BoundingBox& b);
    static BoundingBox Union(const BoundingBox& a, const BoundingBox& b);
    // Encloses the transformed box from its centre and half extents, without visiting the corners.
    static BoundingBox Transform(const BoundingBox& box, const Matrix4x4& m);

private:
    Vector3 m_min;
    Vector3 m_max;
};

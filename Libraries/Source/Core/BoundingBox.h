#pragma once

#include "Core/Matrix4x4.h"
#include "Core/Vector3.h"

#include <algorithm>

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
    // Inline: a scene's bounds are gathered from every moving node in every frame.
    void ExtendPoint(const Vector3& p)
    {
        m_min = {std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z)};
        m_max = {std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z)};
    }
    void ExtendBox(const BoundingBox& other)
    {
        m_min = {std::min(m_min.x, other.m_min.x), std::min(m_min.y, other.m_min.y),
                 std::min(m_min.z, other.m_min.z)};
        m_max = {std::max(m_max.x, other.m_max.x), std::max(m_max.y, other.m_max.y),
                 std::max(m_max.z, other.m_max.z)};
    }

    static bool Equals(const BoundingBox& a, const BoundingBox& b);
    static BoundingBox Union(const BoundingBox& a, const BoundingBox& b);
    // Encloses the transformed box from its centre and half extents, without visiting the corners.
    static BoundingBox Transform(const BoundingBox& box, const Matrix4x4& m);

private:
    Vector3 m_min;
    Vector3 m_max;
};

/*
 * Empties, compares, joins and transforms boxes, with the inverted corners of the empty box making
 * it neutral in a union.
 */
#include "Core/BoundingBox.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kEmptyExtent = 1e30f;
}

void BoundingBox::Reset()
{
    m_min = {kEmptyExtent, kEmptyExtent, kEmptyExtent};
    m_max = {-kEmptyExtent, -kEmptyExtent, -kEmptyExtent};
}

bool BoundingBox::Equals(const BoundingBox& a, const BoundingBox& b)
{
    if (a.IsValid() != b.IsValid())
    {
        return false;
    }
    // Two empty boxes are equal whatever their corners hold.
    if (!a.IsValid())
    {
        return true;
    }
    return Vector3::Equals(a.m_min, b.m_min) && Vector3::Equals(a.m_max, b.m_max);
}

BoundingBox BoundingBox::Union(const BoundingBox& a, const BoundingBox& b)
{
    BoundingBox result = a;
    result.ExtendBox(b);
    return result;
}

BoundingBox BoundingBox::Transform(const BoundingBox& box, const Matrix4x4& m)
{
    if (!box.IsValid())
    {
        return BoundingBox();
    }
    const Vector3 half = (box.m_max - box.m_min) * 0.5f;
    const Vector3 centre = TransformPoint(box.m_min + half, m);
    const Vector3 row0(std::fabs(m[0]), std::fabs(m[1]), std::fabs(m[2]));
    const Vector3 row1(std::fabs(m[4]), std::fabs(m[5]), std::fabs(m[6]));
    const Vector3 row2(std::fabs(m[8]), std::fabs(m[9]), std::fabs(m[10]));
    // Each row is the image of one axis, and absolute values add up the farthest reach. For a
    // quarter turn about z, half extents (2, 1, 0) become (1, 2, 0).
    const Vector3 extent = row0 * half.x + row1 * half.y + row2 * half.z;
    return BoundingBox(centre - extent, centre + extent);
}

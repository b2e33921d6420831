/*
 * Builds, combines and blends rotation quaternions, leaving it to the caller to run Normalise
 * where unit length matters.
 */
#include "Core/Quaternion.h"

#include <cmath>

Quaternion Quaternion::FromAxisAngle(float angle, const Vector3& axis)
{
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    return {std::cos(half), axis.x * s, axis.y * s, axis.z * s};
}

Quaternion Quaternion::Multiply(const Quaternion& a, const Quaternion& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z, a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x};
}

float Quaternion::Dot(const Quaternion& a, const Quaternion& b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

void Quaternion::Normalise()
{
    // The length must not be zero: a zero quaternion would become NaN through 0 * infinity.
    const float length = std::sqrt(Dot(*this, *this));
    const float inverse = 1.0f / length;
    w *= inverse;
    x *= inverse;
    y *= inverse;
    z *= inverse;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t)
{
    Quaternion p = a;
    float d = Dot(a, b);
    // A quaternion and its negation are the same rotation, so flipping one end takes the shorter
    // arc.
    if (d < 0.0f)
    {
        p = a.Negate();
        d = -d;
    }
    float s0 = 1.0f - t;
    float s1 = t;
    // Near-parallel inputs keep the linear weights: sin(theta) would be too small to divide by.
    if (d < 0.9999f)
    {
        // For d = 0.7071 and t = 0.5, theta is about 0.785 and both weights come out near 0.541.
        const float theta = std::acos(d);
        const float k = 1.0f / std::sin(theta);
        s0 = std::sin((1.0f - t) * theta) * k;
        s1 = std::sin(t * theta) * k;
    }
    return b.Scale(s1).Add(p.Scale(s0));
}

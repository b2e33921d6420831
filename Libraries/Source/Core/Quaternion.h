#pragma once

#include "Core/Vector3.h"

// Rotation quaternion, stored w first; the identity is (1, 0, 0, 0).
class Quaternion
{
public:
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float wValue, float xValue, float yValue, float zValue)
        : w(wValue), x(xValue), y(yValue), z(zValue)
    {
    }

    // The axis is used as given, not normalised.
    static Quaternion FromAxisAngle(float angle, const Vector3& axis);
    // Hamilton product a·b.
    static Quaternion Multiply(const Quaternion& a, const Quaternion& b);
    static float Dot(const Quaternion& a, const Quaternion& b);
    // Negates a (not b) when the dot product is negative; the result is not normalised.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static bool Equals(const Quaternion& a, const Quaternion& b)
    {
        return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
    }

    void Normalise();
    Quaternion Negate() const { return {-w, -x, -y, -z}; }
    Quaternion Add(const Quaternion& o) const { return {w + o.w, x + o.x, y + o.y, z + o.z}; }
    Quaternion Scale(float s) const { return {w * s, x * s, y * s, z * s}; }
};

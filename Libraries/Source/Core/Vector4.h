#pragma once

#include "Core/Vector3.h"

// Four floats; also one row of a Matrix4x4.
class Vector4
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue)
    {
    }
    constexpr Vector4(const Vector3& v, float wValue) : x(v.x), y(v.y), z(v.z), w(wValue) {}

    static Vector4 FromPoint(const Vector3& p) { return Vector4(p, 1.0f); }
    Vector4 Copy() const { return *this; }

    static bool Equals(const Vector4& a, const Vector4& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
    // Each component within 1.1920929e-5 (a hundred float epsilons).
    static bool NearlyEquals(const Vector4& a, const Vector4& b);
};

// |a - b| <= tolerance, with the difference rounded to float.
bool NearlyEqual(float a, float b, float tolerance);

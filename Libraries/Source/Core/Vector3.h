/*
 * A plain three-float value type whose arithmetic is inline, while the operations needing the
 * maths library or the full Vector4 are defined out of line. Operators return new values, and the
 * compound forms change the vector in place.
 */
#pragma once

// Declared rather than included because Vector4.h includes this header for its own constructor.
class Vector4;

// Three floats: a point, a direction, or a three-float colour (R, G, B).
class Vector3
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    static Vector3 FromVector4(const Vector4& v);

    float Length() const;
    // Needs no square root, so comparing two squared lengths gives the cheaper ordering test.
    float LengthSquared() const { return x * x + y * y + z * z; }
    // Scales to unit length through the float reciprocal; a zero vector stays zero.
    void Normalise();
    Vector3 Normalised() const;
    void Abs();

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, as swapping the arguments negates the result: (1,0,0) with (0,1,0) gives
    // (0,0,1).
    static Vector3 Cross(const Vector3& a, const Vector3& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Exact comparison without tolerance.
    static bool Equals(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3& operator+=(const Vector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
};

/*
 * Computes vector lengths, unit vectors and componentwise absolute values, and holds the float
 * tolerance test that Vector4 comparison applies to each component.
 */
#include "Core/Vector3.h"

#include "Core/Vector4.h"

#include <cmath>

Vector3 Vector3::FromVector4(const Vector4& v)
{
    return {v.x, v.y, v.z};
}

float Vector3::Length() const
{
    return std::sqrt(LengthSquared());
}

void Vector3::Normalise()
{
    const float length = Length();
    // Dividing by zero would make the reciprocal infinite, and infinity times zero turns each
    // component into NaN.
    if (length == 0.0f)
    {
        return;
    }
    const float inverse = 1.0f / length;
    x *= inverse;
    y *= inverse;
    z *= inverse;
}

Vector3 Vector3::Normalised() const
{
    Vector3 result = *this;
    result.Normalise();
    return result;
}

void Vector3::Abs()
{
    x = std::fabs(x);
    y = std::fabs(y);
    z = std::fabs(z);
}

bool Vector4::NearlyEquals(const Vector4& a, const Vector4& b)
{
    constexpr float kTolerance = 1.1920929e-5f;
    return NearlyEqual(a.x, b.x, kTolerance) && NearlyEqual(a.y, b.y, kTolerance) &&
           NearlyEqual(a.z, b.z, kTolerance) && NearlyEqual(a.w, b.w, kTolerance);
}

// The bound is inclusive. A NaN operand makes the result false, even against itself.
bool NearlyEqual(float a, float b, float tolerance)
{
    const float difference = a - b;
    return std::fabs(difference) <= tolerance;
}

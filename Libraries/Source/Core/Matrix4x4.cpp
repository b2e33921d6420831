/*
 * Builds and combines 4x4 matrices for row vectors and applies them to points and 4-vectors. The
 * factories adjust an identity or list all sixteen elements, Multiply chains their results in the
 * order in which they are to act, and TransformPoint ends with the division by w that a
 * Perspective matrix needs. No error is reported here: a zero divisor, from a singular matrix, an
 * empty depth range or a zero w, carries through as non-finite values.
 */
#include "Core/Matrix4x4.h"

#include <cmath>

Matrix4x4::Matrix4x4() : m_elements{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

Matrix4x4::Matrix4x4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                     float m9, float m10, float m11, float m12, float m13, float m14, float m15)
    : m_elements{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
{
}

Matrix4x4::Matrix4x4(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& row3)
    : m_elements{row0.x, row0.y, row0.z, row0.w, row1.x, row1.y, row1.z, row1.w,
                 row2.x, row2.y, row2.z, row2.w, row3.x, row3.y, row3.z, row3.w}
{
}

Matrix4x4 Matrix4x4::Transpose() const
{
    Matrix4x4 result;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            result.m_elements[4 * c + r] = m_elements[4 * r + c];
        }
    }
    return result;
}

void Matrix4x4::SetTranslation(const Vector3& t)
{
    // Only these three elements change, so rotation, scale and the last column stay as they were.
    m_elements[12] = t.x;
    m_elements[13] = t.y;
    m_elements[14] = t.z;
}

Vector3 Matrix4x4::GetTranslation() const
{
    return {m_elements[12], m_elements[13], m_elements[14]};
}

Vector4 Matrix4x4::GetRow(int i) const
{
    return {m_elements[4 * i], m_elements[4 * i + 1], m_elements[4 * i + 2], m_elements[4 * i + 3]};
}

Vector4 Matrix4x4::GetColumn(int i) const
{
    // i runs from 0 to 3; column 3, for example, is elements 3, 7, 11 and 15.
    return {m_elements[i], m_elements[i + 4], m_elements[i + 8], m_elements[i + 12]};
}

bool Matrix4x4::IsIdentity() const
{
    const Matrix4x4 identity;
    for (int r = 0; r < 4; ++r)
    {
        // Goes row by row through NearlyEquals, whereas Equals compares the elements exactly.
        if (!Vector4::NearlyEquals(GetRow(r), identity.GetRow(r)))
        {
            return false;
        }
    }
    return true;
}

Matrix4x4 Matrix4x4::Inverse() const
{
    const float* a = m_elements;
    // 2x2 minors of rows 2 and 3 (columns i, j).
    const float c01 = a[8] * a[13] - a[9] * a[12];
    const float c02 = a[8] * a[14] - a[10] * a[12];
    const float c03 = a[8] * a[15] - a[11] * a[12];
    const float c12 = a[9] * a[14] - a[10] * a[13];
    const float c13 = a[9] * a[15] - a[11] * a[13];
    const float c23 = a[10] * a[15] - a[11] * a[14];

    // Cofactors of row 0, then the determinant along row 0.
    const float k00 = a[5] * c23 - a[6] * c13 + a[7] * c12;
    const float k01 = -(a[4] * c23 - a[6] * c03 + a[7] * c02);
    const float k02 = a[4] * c13 - a[5] * c03 + a[7] * c01;
    const float k03 = -(a[4] * c12 - a[5] * c02 + a[6] * c01);
    const float determinant = a[0] * k00 + a[1] * k01 + a[2] * k02 + a[3] * k03;
    const float inverse = 1.0f / determinant;

    // The cofactors of row 1 leave that row out, so they can reuse the minors of rows 2 and 3.
    const float k10 = -(a[1] * c23 - a[2] * c13 + a[3] * c12);
    const float k11 = a[0] * c23 - a[2] * c03 + a[3] * c02;
    const float k12 = -(a[0] * c13 - a[1] * c03 + a[3] * c01);
    const float k13 = a[0] * c12 - a[1] * c02 + a[2] * c01;

    // 2x2 minors of rows 0 and 1.
    const float d01 = a[0] * a[5] - a[1] * a[4];
    const float d02 = a[0] * a[6] - a[2] * a[4];
    const float d03 = a[0] * a[7] - a[3] * a[4];
    const float d12 = a[1] * a[6] - a[2] * a[5];
    const float d13 = a[1] * a[7] - a[3] * a[5];
    const float d23 = a[2] * a[7] - a[3] * a[6];

    // For rows 2 and 3 the roles swap: the minors of rows 0 and 1 combine with the lower row that
    // is left, row 3 for k20 to k23 and row 2 for k30 to k33.
    const float k20 = a[13] * d23 - a[14] * d13 + a[15] * d12;
    const float k21 = -(a[12] * d23 - a[14] * d03 + a[15] * d02);
    const float k22 = a[12] * d13 - a[13] * d03 + a[15] * d01;
    const float k23 = -(a[12] * d12 - a[13] * d02 + a[14] * d01);
    const float k30 = -(a[9] * d23 - a[10] * d13 + a[11] * d12);
    const float k31 = a[8] * d23 - a[10] * d03 + a[11] * d02;
    const float k32 = -(a[8] * d13 - a[9] * d03 + a[11] * d01);
    const float k33 = a[8] * d12 - a[9] * d02 + a[10] * d01;

    // The adjugate is the transposed cofactor matrix.
    return Matrix4x4(k00 * inverse, k10 * inverse, k20 * inverse, k30 * inverse, k01 * inverse, k11 * inverse,
                     k21 * inverse, k31 * inverse, k02 * inverse, k12 * inverse, k22 * inverse, k32 * inverse,
                     k03 * inverse, k13 * inverse, k23 * inverse, k33 * inverse);
}

Matrix4x4 Matrix4x4::Multiply(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 result;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                // Row r of a times column c of b. Scaling by 2 times a translation by 1 along x
                // takes x = 1 to 2 and then to 3; the opposite order gives 4.
                sum += a.m_elements[4 * r + k] * b.m_elements[4 * k + c];
            }
            result.m_elements[4 * r + c] = sum;
        }
    }
    return result;
}

void Matrix4x4::MultiplyInPlace(const Matrix4x4& b)
{
    // The product is complete before this matrix is overwritten, so b may be this same matrix.
    const Matrix4x4 product = Multiply(*this, b);
    *this = product;
}

bool Matrix4x4::Equals(const Matrix4x4& a, const Matrix4x4& b)
{
    for (int i = 0; i < 16; ++i)
    {
        // Exact comparison: 0 equals -0, and a matrix holding a NaN is unequal even to itself.
        if (a.m_elements[i] != b.m_elements[i])
        {
            return false;
        }
    }
    return true;
}

Matrix4x4 Matrix4x4::Scaling(float x, float y, float z)
{
    Matrix4x4 result;
    result.m_elements[0] = x;
    result.m_elements[5] = y;
    result.m_elements[10] = z;
    return result;
}

Matrix4x4 Matrix4x4::Translation(float x, float y, float z)
{
    Matrix4x4 result;
    result.SetTranslation({x, y, z});
    return result;
}

Matrix4x4 Matrix4x4::RotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The angle is in radians. Row 1 is where the y axis goes, (0, c, s), so a positive angle
    // turns y towards z.
    return Matrix4x4(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

Matrix4x4 Matrix4x4::RotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Row 2 is (s, 0, c), so a positive angle turns z towards x; that puts the minus sign in row
    // 0.
    return Matrix4x4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

Matrix4x4 Matrix4x4::RotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Row 0 is (c, s, 0), so a positive angle turns x towards y.
    return Matrix4x4(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

Matrix4x4 Matrix4x4::FromQuaternion(const Quaternion& q)
{
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    // Gives a pure rotation only for a unit quaternion, since nothing is normalised here. With w =
    // z = √½ and x = y = 0, row 0 becomes (0, 1, 0), the same quarter turn as RotationZ(π / 2).
    return Matrix4x4(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, 0,
                     2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x, 0,
                     2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y, 0, 0, 0, 0, 1);
}

Matrix4x4 Matrix4x4::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    const Vector3 u = up.Normalised();
    const Vector3 zAxis = (target - eye).Normalised();
    // up need not be at right angles to the viewing direction, but it must not be parallel to it:
    // the cross product would be zero and leave no side axis.
    const Vector3 xAxis = Vector3::Cross(u, zAxis).Normalised();
    const Vector3 yAxis = Vector3::Cross(zAxis, xAxis);
    // The axes fill the columns, which inverts the camera's rotation, and the last row brings eye
    // to the origin. An eye at (0, 0, -5) looking at the origin with up (0, 1, 0) gives a last row
    // of (0, 0, 5, 1), so the target ends at depth 5.
    return Matrix4x4(xAxis.x, yAxis.x, zAxis.x, 0, xAxis.y, yAxis.y, zAxis.y, 0, xAxis.z, yAxis.z, zAxis.z, 0,
                     -Vector3::Dot(xAxis, eye), -Vector3::Dot(yAxis, eye), -Vector3::Dot(zAxis, eye), 1);
}

Matrix4x4 Matrix4x4::Perspective(float verticalFieldOfView, float aspect, float nearPlane, float farPlane)
{
    // Cotangent of half the angle, in radians: a quarter turn gives s = 1, so a point with y = z
    // lands on the edge at 1.
    const float s = 1.0f / std::tan(verticalFieldOfView * 0.5f);
    const float range = farPlane - nearPlane;
    // Element 11 copies z into w for the later division. With near 1 and far 5, elements 10 and 14
    // are 1.25 and -1.25: z = 1 gives 0 / 1 = 0 and z = 5 gives 5 / 5 = 1.
    return Matrix4x4(s / aspect, 0, 0, 0, 0, s, 0, 0, 0, 0, farPlane / range, 1, 0, 0,
                     -nearPlane * farPlane / range, 0);
}

Matrix4x4 Matrix4x4::Orthographic(float width, float height, float nearPlane, float farPlane)
{
    Matrix4x4 result;
    result.m_elements[0] = 2.0f / width;
    result.m_elements[5] = 2.0f / height;
    result.m_elements[10] = 1.0f / (farPlane - nearPlane);
    // With near 1 and far 5, z is scaled by 0.25 and shifted by -0.25, so 1 maps to 0 and 5 to 1.
    // w stays 1, so depth is linear here.
    result.m_elements[14] = nearPlane / (nearPlane - farPlane);
    return result;
}

Vector4 TransformVector4(const Vector4& v, const Matrix4x4& m)
{
    Vector4 result;
    // Addresses the named members by column number so that one loop can fill them.
    float* out[4] = {&result.x, &result.y, &result.z, &result.w};
    for (int c = 0; c < 4; ++c)
    {
        *out[c] = v.x * m[c] + v.y * m[4 + c] + v.z * m[8 + c] + v.w * m[12 + c];
    }
    return result;
}

Vector3 TransformPoint(const Vector3& p, const Matrix4x4& m)
{
    const Vector4 v = TransformVector4(Vector4::FromPoint(p), m);
    // w stays 1 under rotation, scaling and translation; under Perspective it is the point's view
    // depth.
    const float inverseW = 1.0f / v.w;
    return {v.x * inverseW, v.y * inverseW, v.z * inverseW};
}

void TransformPointInPlace(Vector3& p, const Matrix4x4& m)
{
    p = TransformPoint(p, m);
}

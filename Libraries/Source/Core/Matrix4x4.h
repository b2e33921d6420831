#pragma once

#include "Core/Quaternion.h"
#include "Core/Vector3.h"
#include "Core/Vector4.h"

// 4x4 matrix stored row by row (element 4r + c is row r, column c). Points are row vectors
// multiplied on the left, so the translation sits in elements 12, 13, 14 and a × b applies a, then b.
// View and projection are the left-handed forms with depth 0..1; rendering converts in one place.
class Matrix4x4
{
public:
    // The identity.
    Matrix4x4();
    Matrix4x4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
              float m9, float m10, float m11, float m12, float m13, float m14, float m15);
    Matrix4x4(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& row3);

    float& operator[](int index) { return m_elements[index]; }
    float operator[](int index) const { return m_elements[index]; }
    const float* Data() const { return m_elements; }

    Matrix4x4 Transpose() const;
    void SetTranslation(const Vector3& t);
    Vector3 GetTranslation() const;
    Vector4 GetRow(int i) const;
    Vector4 GetColumn(int i) const;
    bool IsIdentity() const;
    // Adjugate over determinant; a singular matrix gives non-finite elements, never a failure.
    Matrix4x4 Inverse() const;
    // this = this × b.
    void MultiplyInPlace(const Matrix4x4& b);

    static Matrix4x4 Identity() { return Matrix4x4(); }
    static Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b);
    static bool Equals(const Matrix4x4& a, const Matrix4x4& b);
    static Matrix4x4 Scaling(float x, float y, float z);
    static Matrix4x4 ScalingFromVector(const Vector3& v) { return Scaling(v.x, v.y, v.z); }
    static Matrix4x4 Translation(float x, float y, float z);
    static Matrix4x4 RotationX(float angle);
    static Matrix4x4 RotationY(float angle);
    static Matrix4x4 RotationZ(float angle);
    static Matrix4x4 FromQuaternion(const Quaternion& q);
    static Matrix4x4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
    static Matrix4x4 Perspective(float verticalFieldOfView, float aspect, float nearPlane, float farPlane);
    static Matrix4x4 Orthographic(float width, float height, float nearPlane, float farPlane);

private:
    float m_elements[16];
};

// The row v times m.
Vector4 TransformVector4(const Vector4& v, const Matrix4x4& m);
// (p, 1) times m, divided by the resulting w.
Vector3 TransformPoint(const Vector3& p, const Matrix4x4& m);
void TransformPointInPlace(Vector3& p, const Matrix4x4& m);

/*
 * Pins the conventions and numeric results of the maths types: row vectors and left-handed views,
 * quaternion products and blending, box growth and transformation, colour packing and scalar
 * helpers. Many tests run a table of inputs through one function and compare with results worked
 * out by hand, either exactly or within a tolerance through the ExpectNear overloads. The fast
 * sine and cosine read from tables, which InitSinCosTables has to fill first.
 */
#include "Core/BoundingBox.h"
#include "Core/Colour.h"
#include "Core/MathsFunctions.h"
#include "Core/Matrix4x4.h"
#include "Core/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// An absolute tolerance, suited to the small values used here; the inverse test passes a wider one
// because its rounding errors add up.
constexpr float kTolerance = 1e-5f;

void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = kTolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The sign matters: q and -q describe the same rotation but do not match here, which the Slerp
// cases rely on.
void ExpectNear(const Quaternion& expected, const Quaternion& actual)
{
    EXPECT_NEAR(expected.w, actual.w, kTolerance);
    EXPECT_NEAR(expected.x, actual.x, kTolerance);
    EXPECT_NEAR(expected.y, actual.y, kTolerance);
    EXPECT_NEAR(expected.z, actual.z, kTolerance);
}

// Elements are numbered row by row, so in a failure message 12 to 14 are the translation.
void ExpectNear(const Matrix4x4& expected, const Matrix4x4& actual, float tolerance = kTolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
    }
}
} // namespace

TEST(Matrix4x4, RowVectorConventions)
{
    ExpectNear({11, 22, 33}, TransformPoint({1, 2, 3}, Matrix4x4::Translation(10, 20, 30)));
    // a × b applies a first.
    const Matrix4x4 product =
        Matrix4x4::Multiply(Matrix4x4::Translation(1, 0, 0), Matrix4x4::Scaling(2, 2, 2));
    // The origin moves to 1 and is then doubled to 2; in the other order it would end at 1.
    ExpectNear({2, 0, 0}, TransformPoint({0, 0, 0}, product));

    Matrix4x4 inPlace = Matrix4x4::Translation(1, 0, 0);
    // Keeps the same order as Multiply: the matrix itself is applied first, the argument second.
    inPlace.MultiplyInPlace(Matrix4x4::Scaling(2, 2, 2));
    EXPECT_TRUE(Matrix4x4::Equals(product, inPlace));

    const Matrix4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(13.0f, m.GetTranslation().x);
    EXPECT_EQ(15.0f, m.GetTranslation().z);
    // Columns count from zero, so this is the second one.
    const Vector4 column = m.GetColumn(1);
    EXPECT_TRUE(Vector4::Equals({2, 6, 10, 14}, column));
    EXPECT_EQ(5.0f, m.Transpose()[1]);
    EXPECT_TRUE(
        Matrix4x4::Equals(m, Matrix4x4({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16})));
    // With x and w set to 1, the result is the first row plus the last: 1 + 13 = 14, 2 + 14 = 16
    // and so on.
    const Vector4 v = TransformVector4({1, 0, 0, 1}, m);
    EXPECT_TRUE(Vector4::Equals({14, 16, 18, 20}, v));

    // The homogeneous divide of TransformPoint.
    Matrix4x4 halving;
    // Makes the transformed w equal 2, so each coordinate is halved by the divide.
    halving[15] = 2.0f;
    Vector3 p(4, 6, 8);
    TransformPointInPlace(p, halving);
    ExpectNear({2, 3, 4}, p);
}

TEST(Matrix4x4, Rotations)
{
    const float angle = 0.3f;
    const float c = std::cos(angle), s = std::sin(angle);
    // For row vectors a positive angle about z takes the x axis to (c, s, 0). The positive sine
    // therefore sits above the diagonal for X and Z, but below it for Y.
    ExpectNear(Matrix4x4(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1), Matrix4x4::RotationX(angle));
    ExpectNear(Matrix4x4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1), Matrix4x4::RotationY(angle));
    ExpectNear(Matrix4x4(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), Matrix4x4::RotationZ(angle));

    EXPECT_TRUE(Matrix4x4::FromQuaternion(Quaternion(1, 0, 0, 0)).IsIdentity());
    const struct
    {
        Vector3 axis;
        Matrix4x4 rotation;
    } cases[] = {{{1, 0, 0}, Matrix4x4::RotationX(angle)},
                 {{0, 1, 0}, Matrix4x4::RotationY(angle)},
                 {{0, 0, 1}, Matrix4x4::RotationZ(angle)}};
    for (const auto& entry : cases)
    {
        // The quaternion path must turn the same way as the direct matrices; a flipped sign in
        // either would show here.
        ExpectNear(entry.rotation, Matrix4x4::FromQuaternion(Quaternion::FromAxisAngle(angle, entry.axis)));
    }
}

TEST(Matrix4x4, IsIdentityTolerance)
{
    Matrix4x4 m;
    // The two values bracket the limit for a single element, which lies between 1.1e-5 and 1.3e-5.
    // Diagonal elements are measured from 1, as the last check shows.
    m[6] = 1.1e-5f;
    EXPECT_TRUE(m.IsIdentity());
    m[6] = 1.3e-5f;
    EXPECT_FALSE(m.IsIdentity());
    m = Matrix4x4();
    m[15] = 1.0f - 1.0e-5f;
    EXPECT_TRUE(m.IsIdentity());
}

TEST(Matrix4x4, InverseTimesMatrixIsIdentity)
{
    // The matrix written out in numbers and the perspective one have a last column other than 0,
    // 0, 0, 1, so an inverse that assumed a purely affine matrix would fail on them.
    const Matrix4x4 cases[] = {
        Matrix4x4::Translation(3, -4, 5),
        Matrix4x4::Multiply(Matrix4x4::RotationY(0.7f), Matrix4x4::Translation(1, 2, 3)),
        Matrix4x4::Multiply(Matrix4x4::Scaling(2, 0.5f, 4), Matrix4x4::RotationX(-1.2f)),
        Matrix4x4(2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 0.5f, 0, 1, 5),
        Matrix4x4::Perspective(1.0f, 1.5f, 0.5f, 50.0f),
        Matrix4x4::LookAt({5, 7, -9}, {0, 1, 0}, {0, 1, 0}),
    };
    for (const Matrix4x4& m : cases)
    {
        const Matrix4x4 inverse = m.Inverse();
        // Checked on both sides, so a mistake in the multiplication order cannot hide.
        ExpectNear(Matrix4x4(), Matrix4x4::Multiply(inverse, m), 1e-4f);
        ExpectNear(Matrix4x4(), Matrix4x4::Multiply(m, inverse), 1e-4f);
    }

    // A singular matrix has no inverse: the elements go non-finite and nothing fails.
    const Matrix4x4 zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const Matrix4x4 inverse = zero.Inverse();
    for (int i = 0; i < 16; ++i)
    {
        // isfinite is false for infinities and NaN alike, so either outcome of dividing by the
        // zero determinant passes.
        EXPECT_FALSE(std::isfinite(inverse[i]));
    }
}

TEST(Matrix4x4, LookAtIsLeftHanded)
{
    struct Case
    {
        Vector3 eye, target, up;
        Matrix4x4 expected;
    };
    // The columns hold the right, up and forward directions, and the last row holds minus the
    // eye's distance along each. In the second case the eye (10, 0, 0) lies at -10 along forward
    // (-1, 0, 0), which gives the 10.
    const Case cases[] = {
        // Looking along +z: the view is a translation.
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1)},
        // Looking along -x: world +z is to the right, the up vector's length does not matter.
        {{10, 0, 0}, {0, 0, 0}, {0, 3, 0}, Matrix4x4(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 10, 1)},
        // Looking down -y with +z as up.
        {{0, 5, 0}, {0, 0, 0}, {0, 0, 1}, Matrix4x4(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 5, 1)},
    };
    for (const Case& c : cases)
    {
        ExpectNear(c.expected, Matrix4x4::LookAt(c.eye, c.target, c.up));
    }
    const Matrix4x4 view = Matrix4x4::LookAt({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
    // Seen from x = 10 towards the origin, a point at z = 5 is 5 to the right and 10 ahead.
    ExpectNear({5, 0, 10}, TransformPoint({0, 0, 5}, view));
}

TEST(Matrix4x4, PerspectiveAndOrthographic)
{
    const float nearPlane = 1.0f, farPlane = 101.0f;
    const Matrix4x4 p = Matrix4x4::Perspective(kHalfPi, 2.0f, nearPlane, farPlane);
    // The angle is the full vertical field of view: for 90 degrees, 1 / tan(45 degrees) is 1. The
    // aspect ratio of 2 then halves the scale of x but not of y.
    const float s = 1.0f / std::tan(kHalfPi * 0.5f);
    const Matrix4x4 expected(s / 2.0f, 0, 0, 0, 0, s, 0, 0, 0, 0, 101.0f / 100.0f, 1, 0, 0, -101.0f / 100.0f,
                             0);
    EXPECT_TRUE(Matrix4x4::Equals(expected, p));
    // Depth runs 0 at the near plane to 1 at the far plane; x and y are divided by distance.
    EXPECT_NEAR(0.0f, TransformPoint({0, 0, nearPlane}, p).z, kTolerance);
    // The numbers behind it: 101 * 1.01 - 1.01 = 101, divided by a w of 101, gives 1.
    EXPECT_NEAR(1.0f, TransformPoint({0, 0, farPlane}, p).z, kTolerance);
    ExpectNear({0.25f, 0.5f, 0.0f}, TransformPoint({0.5f, 0.5f, 1.0f}, p));

    const Matrix4x4 o = Matrix4x4::Orthographic(800, 600, 1, 11);
    // Width and height are full extents, so 400 and -300 land on the edges at 1 and -1. Depth is
    // (z - 1) / 10, which makes 11 the far end at 1.
    ExpectNear(Matrix4x4(2.0f / 800, 0, 0, 0, 0, 2.0f / 600, 0, 0, 0, 0, 0.1f, 0, 0, 0, -0.1f, 1), o);
    ExpectNear({1, -1, 1}, TransformPoint({400, -300, 11}, o));
}

TEST(Quaternion, ProductsAndSlerp)
{
    const Quaternion identity;
    const Quaternion quarterZ = Quaternion::FromAxisAngle(kHalfPi, {0, 0, 1});
    // Both the cosine and the sine of 45 degrees, since a quaternion stores half the turn of 90.
    const float h = std::sqrt(0.5f);
    ExpectNear({h, 0, 0, h}, quarterZ);
    // Two quarter turns make a half turn: w is h * h - h * h = 0 and z is 2 * h * h = 1.
    ExpectNear({0, 0, 0, 1}, Quaternion::Multiply(quarterZ, quarterZ));
    // i·j = k, j·i = -k.
    ExpectNear({0, 0, 0, 1}, Quaternion::Multiply({0, 1, 0, 0}, {0, 0, 1, 0}));
    ExpectNear({0, 0, 0, -1}, Quaternion::Multiply({0, 0, 1, 0}, {0, 1, 0, 0}));
    // The axis is not normalised.
    ExpectNear({0, 0, 0, 2}, Quaternion::FromAxisAngle(3.14159265f, {0, 0, 2}));

    Quaternion q(2, 0, 0, 0);
    q.Normalise();
    ExpectNear(identity, q);

    struct Case
    {
        Quaternion a, b;
        float t;
        Quaternion expected;
    };
    const Quaternion negatedIdentity(-1, 0, 0, 0);
    const Quaternion eighthZ = Quaternion::FromAxisAngle(kQuarterPi, {0, 0, 1});
    // Halfway from no turn to 90 degrees is 45 degrees. The negated identity has a dot product of
    // -h with quarterZ, so its sign is flipped first, and t = 0 returns +1 in w rather than the
    // input's -1.
    const Case cases[] = {
        {identity, quarterZ, 0.0f, identity},
        {identity, quarterZ, 1.0f, quarterZ},
        {identity, quarterZ, 0.5f, eighthZ},
        // A negative dot product negates the first quaternion, not the second.
        {negatedIdentity, quarterZ, 0.0f, identity},
        {negatedIdentity, quarterZ, 1.0f, quarterZ},
        {negatedIdentity, quarterZ, 0.5f, eighthZ},
        // Nearly equal inputs blend linearly, unnormalised.
        {identity, {1, 0, 0, 0.001f}, 0.5f, {1, 0, 0, 0.0005f}},
    };
    for (const Case& c : cases)
    {
        ExpectNear(c.expected, Quaternion::Slerp(c.a, c.b, c.t));
    }
}

TEST(BoundingBox, EmptyBoxAndExtension)
{
    BoundingBox box;
    // A new box holds nothing, and the first point added becomes both its minimum and its maximum.
    EXPECT_FALSE(box.IsValid());
    box.ExtendPoint({1, 2, 3});
    EXPECT_TRUE(box.IsValid());
    EXPECT_TRUE(Vector3::Equals({1, 2, 3}, box.GetMin()));
    EXPECT_TRUE(Vector3::Equals({1, 2, 3}, box.GetMax()));
    box.ExtendPoint({-1, 5, 0});
    EXPECT_TRUE(BoundingBox::Equals(BoundingBox({-1, 2, 0}, {1, 5, 3}), box));
    // The sides are 1 - (-1) = 2, 5 - 2 = 3 and 3 - 0 = 3, so the diagonal is the root of 4 + 9 +
    // 9 = 22.
    ExpectNear({2, 3, 3}, box.GetSize());
    EXPECT_NEAR(std::sqrt(22.0f), box.GetDiagonal(), kTolerance);

    const BoundingBox empty;
    // An empty box changes nothing in a union, on either side, so it can serve as the starting
    // value when boxes are gathered up.
    EXPECT_TRUE(BoundingBox::Equals(box, BoundingBox::Union(box, empty)));
    EXPECT_TRUE(BoundingBox::Equals(box, BoundingBox::Union(empty, box)));
    // A minimum above the maximum on one axis, here 5 over 4 in x, is enough to make a box count
    // as empty.
    EXPECT_TRUE(BoundingBox::Equals(empty, BoundingBox({5, 0, 0}, {4, 9, 9})));
    EXPECT_FALSE(BoundingBox::Equals(empty, box));
    box.Reset();
    EXPECT_FALSE(box.IsValid());
}

TEST(BoundingBox, Transform)
{
    const float r = std::sqrt(2.0f);
    struct Case
    {
        BoundingBox box;
        Matrix4x4 m;
        Vector3 min, max;
    };
    // The negative y scale in the second case swaps the ends: 0 and 4 become 1 and -3, so the
    // bounds must be sorted again. The cube turned by 45 degrees reaches the root of 2 in x and y
    // instead of 1.
    const Case cases[] = {
        {BoundingBox({-1, -1, -1}, {1, 1, 1}), Matrix4x4::Translation(10, 0, 0), {9, -1, -1}, {11, 1, 1}},
        {BoundingBox({0, 0, 0}, {2, 4, 6}),
         Matrix4x4::Multiply(Matrix4x4::Scaling(2, -1, 0.5f), Matrix4x4::Translation(1, 1, 1)),
         {1, -3, 1},
         {5, 1, 4}},
        // A rotated cube: the result encloses the turned corners.
        {BoundingBox({-1, -1, -1}, {1, 1, 1}),
         Matrix4x4::Multiply(Matrix4x4::RotationZ(kQuarterPi), Matrix4x4::Translation(10, 0, 0)),
         {10 - r, -r, -1},
         {10 + r, r, 1}},
    };
    for (const Case& c : cases)
    {
        const BoundingBox result = BoundingBox::Transform(c.box, c.m);
        ExpectNear(c.min, result.GetMin());
        ExpectNear(c.max, result.GetMax());
    }
    // An empty box must stay empty; moving its corners like ordinary points could yield one that
    // looks real.
    EXPECT_FALSE(BoundingBox::Transform(BoundingBox(), Matrix4x4::Translation(1, 2, 3)).IsValid());
}

TEST(Colour, Packing)
{
    struct Case
    {
        Colour colour;
        uint32_t argb, rgba;
    };
    // Channels are scaled by 255 and the fraction is dropped: 0.5 gives 127.5 and so 0x7F, while
    // 0.2 gives 51, which is 0x33. Alpha is the top byte in argb and the lowest in rgba.
    const Case cases[] = {
        {{1, 0.5f, 0, 1}, 0xFFFF7F00u, 0xFF7F00FFu},
        {{0, 0, 0, 0}, 0x00000000u, 0x00000000u},
        {{0.2f, 0.4f, 0.6f, 0.5f}, 0x7F336699u, 0x3366997Fu},
        {{1, 1, 1, 1}, 0xFFFFFFFFu, 0xFFFFFFFFu},
        // Out-of-range channels are held to their byte.
        {{1.5f, -0.5f, 2, -1}, 0x00FF00FFu, 0xFF00FF00u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.argb, Colour::ToArgb(c.colour));
        EXPECT_EQ(c.rgba, Colour::ToRgba(c.colour));
    }
    // Takes three channels and sets alpha to 0xFF itself.
    EXPECT_EQ(0xFF336699u, Colour::ToOpaqueArgb({0.2f, 0.4f, 0.6f}));
    EXPECT_EQ(0xFF000000u, Colour::ToOpaqueArgb({0, 0, 0}));

    Vector3 colour(0.5f, 0.5f, 0.5f);
    // The ceiling is 1.5, not 1: 0.5 + 2 is cut to 1.5. There is no floor at zero, as 0.5 - 1
    // stays at -0.5.
    Colour::AddClamped(colour, {2.0f, 0.25f, -1.0f});
    ExpectNear({1.5f, 0.75f, -0.5f}, colour);
}

TEST(MathsFunctions, ScalarTables)
{
    // Negative values go down, not towards zero: -0.5 becomes -1. Whole numbers stay as they are.
    const struct
    {
        float x, floor;
    } floors[] = {{-2.0f, -2.0f}, {-0.5f, -1.0f}, {2.7f, 2.0f}, {-2.5f, -3.0f}, {0.0f, 0.0f}, {3.0f, 3.0f}};
    for (const auto& c : floors)
    {
        EXPECT_EQ(c.floor, Floor(c.x)) << c.x;
    }
    // Larger than a 64-bit integer can hold, so this fails if Floor relies on a plain conversion
    // to an integer.
    EXPECT_EQ(1e20f, Floor(1e20f));

    // In the third row the bounds are crossed, with low at 2 and high at 1, and the upper one
    // wins.
    const struct
    {
        float value, low, high, result;
    } clamps[] = {{5, 0, 1, 1}, {-5, 0, 1, 0}, {0.5f, 2, 1, 1}, {0.25f, 0, 1, 0.25f}};
    for (const auto& c : clamps)
    {
        EXPECT_EQ(c.result, Clamp(c.value, c.low, c.high));
    }

    // Below the middle the curve is half of (2t)^k: for t = 0.25 and k = 2 that is 0.125, or 1.25
    // out of 10. The upper half mirrors it, giving 8.75 at 0.75, and k = 1 is a straight line.
    const struct
    {
        float a, b, t, k, result;
    } eases[] = {{0, 10, 0.25f, 2, 1.25f}, {0, 10, 0.5f, 2, 5}, {0, 10, 0.75f, 2, 8.75f},
                 {0, 10, 0, 3, 0},         {0, 10, 1, 3, 10},   {4, 2, 0.5f, 1, 3}};
    for (const auto& c : eases)
    {
        EXPECT_NEAR(c.result, EaseInOut(c.a, c.b, c.t, c.k), kTolerance);
    }
}

TEST(MathsFunctions, FastSinCos)
{
    // Must come before the first FastSinCos call, which reads the tables filled here.
    InitSinCosTables();
    const float angles[] = {0.0f, 0.1f, 1.0f, 2.5f, 4.0f, 6.0f};
    for (float angle : angles)
    {
        float sine = 0, cosine = 0, negativeSine = 0, negativeCosine = 0;
        FastSinCos(angle, sine, cosine);
        FastSinCos(-angle, negativeSine, negativeCosine);
        // One table step is 2π/1023.
        EXPECT_NEAR(std::sin(angle), sine, 0.01f);
        // A step is about 0.0061 and neither function changes faster than its angle, so 0.01
        // leaves room for an error of one whole step.
        EXPECT_NEAR(std::cos(angle), cosine, 0.01f);
        // Exact on purpose: a negative angle has to land on the same table entry as its positive
        // twin, since a neighbouring one would differ slightly.
        EXPECT_EQ(-sine, negativeSine);
        EXPECT_EQ(cosine, negativeCosine);
    }
    // The index wraps every 1024 steps: entry 1023 is again the angle 0.
    float sine = 1, cosine = 0;
    // The angle is chosen to scale to 1023.5, the middle of a step, so rounding cannot tip it into
    // another entry. Both outputs start with the opposite of the expected values, which exposes a
    // call that writes nothing.
    FastSinCos(1023.5f / (1023.0f / kTwoPi), sine, cosine);
    EXPECT_NEAR(0.0f, sine, 1e-5f);
    EXPECT_NEAR(1.0f, cosine, 1e-5f);
    // Far outside the range of an integer index; the check asks for a finite sine, not an accurate
    // one.
    FastSinCos(1e30f, sine, cosine);
    EXPECT_TRUE(std::isfinite(sine));
}

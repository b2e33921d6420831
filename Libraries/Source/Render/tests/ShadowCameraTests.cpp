// Polygon clipping and the fit of the shadow camera to the visible part of the scene box.

#include "Render/Camera.h"
#include "Render/ShadowCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
Polygon Square(float z, float half)
{
    return MakeQuad(Vector3(-half, -half, z), Vector3(half, -half, z), Vector3(half, half, z), Vector3(-half, half, z));
}

TEST(ClipPolygonToPlane, KeepsDropsAndCutsByTheSignedDistance)
{
    const Plane keepBelowOne{Vector3(0.0f, 0.0f, -1.0f), 1.0f}; // keeps z <= 1
    struct Case
    {
        const char* name;
        Polygon polygon;
        size_t points;
        float maxZ;
    };
    const Case cases[] = {
        {"all inside", Square(0.0f, 1.0f), 4, 0.0f},
        {"all outside", Square(2.0f, 1.0f), 0, 0.0f},
        {"on the plane within 0.001", Square(1.0009f, 1.0f), 4, 1.0009f},
        {"one point beyond", MakeQuad(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 3), Vector3(0, 0, 0.5f)), 5,
         1.0f},
    };
    for (const Case& c : cases)
    {
        const Polygon clipped = ClipPolygonToPlane(c.polygon, keepBelowOne);
        ASSERT_EQ(clipped.Size(), c.points) << c.name;
        float maxZ = -1e30f;
        for (const Vector3& p : clipped)
        {
            maxZ = std::fmax(maxZ, p.z);
        }
        if (c.points > 0)
        {
            EXPECT_NEAR(maxZ, c.maxZ, 1e-6f) << c.name;
        }
    }
    // The cut keeps the walk's order: the intersection enters before the point that comes back.
    const Polygon cut = ClipPolygonToPlane(cases[3].polygon, keepBelowOne);
    EXPECT_NEAR(cut[2].x, 1.0f, 1e-6f);
    EXPECT_NEAR(cut[2].z, 1.0f, 1e-6f);
    EXPECT_NEAR(cut[3].z, 1.0f, 1e-6f);
}

TEST(ClipPolygonToBox, AFaceOnABoxPlaneSurvivesWhole)
{
    Polygon face = Square(1.0005f, 0.5f);
    ClipPolygonToBox(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f), face);
    ASSERT_EQ(face.Size(), 4u);
    EXPECT_EQ(face[0].z, 1.0005f);

    Polygon wide = Square(0.0f, 3.0f);
    ClipPolygonToBox(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f), wide);
    ASSERT_EQ(wide.Size(), 4u);
    for (const Vector3& p : wide)
    {
        EXPECT_EQ(std::fabs(p.x), 1.0f);
        EXPECT_EQ(std::fabs(p.y), 1.0f);
    }
}

// Looks along +z from (0, 0, -10) with a square 90-degree view from 1 to 5: the near face spans
// -1..1 at z = -9, the far face -5..5 at z = -5.
PerspectiveCameraData ViewCamera()
{
    PerspectiveCameraData camera;
    camera.SetFieldOfView(1.5707964f);
    camera.SetAspectRatio(1.0f);
    camera.SetNear(1.0f);
    camera.SetFar(5.0f);
    camera.SetView(Matrix4x4::LookAt(Vector3(0.0f, 0.0f, -10.0f), Vector3(), Vector3(0.0f, 1.0f, 0.0f)));
    return camera;
}

void ExpectProjectionCovers(const OrthographicCameraData& shadow, const Vector3& minimum, const Vector3& maximum)
{
    ASSERT_TRUE(shadow.HasCustomProjection());
    const Matrix4x4& p = shadow.GetCustomProjection();
    const Vector3 low = TransformPoint(minimum, p);
    const Vector3 high = TransformPoint(maximum, p);
    EXPECT_NEAR(low.x, -1.0f, 1e-3f);
    EXPECT_NEAR(low.y, -1.0f, 1e-3f);
    EXPECT_NEAR(high.x, 1.0f, 1e-3f);
    EXPECT_NEAR(high.y, 1.0f, 1e-3f);
    EXPECT_EQ(p[10], 0.002f);
    EXPECT_EQ(p[14], 0.5f);
}

TEST(FitShadowCamera, CoversTheVisiblePartOfTheSceneBox)
{
    const PerspectiveCameraData view = ViewCamera();
    struct Case
    {
        const char* name;
        Vector3 boxMin;
        Vector3 boxMax;
        Vector3 coveredMin;
        Vector3 coveredMax;
    };
    const Case cases[] = {
        // The whole frustum inside the box: the box of its eight corners.
        {"frustum inside the box", Vector3(-100, -100, -100), Vector3(100, 100, 100), Vector3(-5, -5, -9),
         Vector3(5, 5, -5)},
        // The box inside the frustum: its eight corners; no face reaches it.
        {"box inside the frustum", Vector3(-0.5f, -0.25f, -7), Vector3(0.5f, 0.25f, -6), Vector3(-0.5f, -0.25f, -7),
         Vector3(0.5f, 0.25f, -6)},
        // A box cut by the far plane: the far face clipped to the box adds the cut.
        {"box through the far plane", Vector3(-1, -1, -6), Vector3(1, 1, 0), Vector3(-1, -1, -6), Vector3(1, 1, -5)},
    };
    for (const Case& c : cases)
    {
        OrthographicCameraData shadow;
        shadow.SetView(Matrix4x4::Translation(30.0f, 40.0f, 50.0f)); // only the rotation is kept
        FitShadowCamera(view, nullptr, c.boxMin, c.boxMax, shadow);
        EXPECT_TRUE(shadow.GetView().IsIdentity()) << c.name;
        SCOPED_TRACE(c.name);
        ExpectProjectionCovers(shadow, c.coveredMin, c.coveredMax);
    }
}

TEST(FitShadowCamera, TheLightsRotationOrientsTheBox)
{
    // Seen from a light turned a quarter about z, x and y of the covered box swap.
    const PerspectiveCameraData view = ViewCamera();
    OrthographicCameraData shadow;
    const float half = std::sqrt(0.5f);
    const Matrix4x4 turn = Matrix4x4::FromQuaternion(Quaternion(half, 0.0f, 0.0f, half));
    shadow.SetView(turn);
    FitShadowCamera(view, nullptr, Vector3(-1.0f, -0.5f, -7.0f), Vector3(1.0f, 0.5f, -6.0f), shadow);
    const Matrix4x4& p = shadow.GetCustomProjection();
    EXPECT_NEAR(p[0], 2.0f / 1.0f, 1e-4f);
    EXPECT_NEAR(p[5], 2.0f / 2.0f, 1e-4f);
}

TEST(FitShadowCamera, NothingVisibleKeepsThePreviousProjection)
{
    const PerspectiveCameraData view = ViewCamera();
    OrthographicCameraData shadow;
    FitShadowCamera(view, nullptr, Vector3(-1, -1, -6), Vector3(1, 1, -5.5f), shadow);
    const Matrix4x4 previous = shadow.GetCustomProjection();
    // Behind the camera: no corner inside, every face clipped away.
    FitShadowCamera(view, nullptr, Vector3(-1, -1, -30), Vector3(1, 1, -20), shadow);
    EXPECT_TRUE(Matrix4x4::Equals(shadow.GetCustomProjection(), previous));
    EXPECT_TRUE(std::isfinite(shadow.GetCustomProjection()[0]));
}

TEST(SetShadowProjection, ABoxWithoutWidthOrHeightKeepsThePreviousProjection)
{
    OrthographicCameraData shadow;
    SetShadowProjection(BoundingBox(Vector3(-1, -1, 0), Vector3(1, 1, 0)), shadow);
    const Matrix4x4 previous = shadow.GetCustomProjection();
    const BoundingBox degenerate[] = {
        BoundingBox(Vector3(2, 2, 2), Vector3(2, 2, 2)),    // a single point
        BoundingBox(Vector3(3, -1, 0), Vector3(3, 1, 5)),   // no width
        BoundingBox(Vector3(-1, 4, 0), Vector3(1, 4, 5)),   // no height
    };
    for (const BoundingBox& box : degenerate)
    {
        SetShadowProjection(box, shadow);
        EXPECT_TRUE(Matrix4x4::Equals(shadow.GetCustomProjection(), previous));
    }
    // A scene box shrunk to one point in view: all eight corners visible, all at one place.
    FitShadowCamera(ViewCamera(), nullptr, Vector3(0, 0, -7), Vector3(0, 0, -7), shadow);
    EXPECT_TRUE(Matrix4x4::Equals(shadow.GetCustomProjection(), previous));
}

TEST(SetShadowProjection, XAndYMapToTheUnitSquareWhateverTheDepth)
{
    OrthographicCameraData shallow;
    OrthographicCameraData deep;
    SetShadowProjection(BoundingBox(Vector3(2, -4, 0), Vector3(6, 4, 1)), shallow);
    SetShadowProjection(BoundingBox(Vector3(2, -4, -200), Vector3(6, 4, 300)), deep);
    EXPECT_TRUE(Matrix4x4::Equals(shallow.GetCustomProjection(), deep.GetCustomProjection()));
    ExpectProjectionCovers(deep, Vector3(2, -4, 0), Vector3(6, 4, 0));
    // Light-space depth -250..250 becomes 0..1.
    EXPECT_NEAR(TransformPoint(Vector3(0, 0, -250), deep.GetCustomProjection()).z, 0.0f, 1e-6f);
    EXPECT_NEAR(TransformPoint(Vector3(0, 0, 250), deep.GetCustomProjection()).z, 1.0f, 1e-6f);
}
} // namespace

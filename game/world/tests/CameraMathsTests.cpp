// The lens projection, screen mapping and camera-move targets of the match camera.

#include "Render/Camera.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "world/CameraMaths.h"
#include "world/LevelScene.h"
#include "world/WorldRecords.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kQuarterTurn = 1.5707964f;

TEST(CameraMaths, DepthRunsFromZeroAtNearToOneAtFar)
{
    Matrix4x4 projection;
    MakePerspectiveProjection(projection, 0.8f, 16.0f / 9.0f, 2.0f, 500.0f);
    EXPECT_NEAR(TransformPoint(Vector3(0.0f, 0.0f, 2.0f), projection).z, 0.0f, 1e-6f);
    // The point lies off the axis to show that depth depends on z alone, not on x or y.
    EXPECT_NEAR(TransformPoint(Vector3(3.0f, -1.0f, 500.0f), projection).z, 1.0f, 1e-6f);
    // w carries the view-space depth.
    EXPECT_EQ(projection[11], 1.0f);
    // With no constant part, w equals the view-space z exactly, and dividing by it gives the
    // perspective.
    EXPECT_EQ(projection[15], 0.0f);
}

// A camera with a 90 degree field of view at (10, 20, 30), left unrotated so that it looks along
// +z. The tests can then place points by plain offsets.
class CameraFixture : public ::testing::Test
{
protected:
    CameraFixture() : camera(nullptr, HashedName("Camera"))
    {
        camera.GetCameraData()->SetFieldOfView(kQuarterTurn);
        camera.GetCameraData()->SetAspectRatio(4.0f / 3.0f);
        camera.GetCameraData()->SetNear(1.0f);
        camera.GetCameraData()->SetFar(1000.0f);
        camera.SetTranslation(Vector3(10.0f, 20.0f, 30.0f));
        // Has to follow SetTranslation, since it carries the new position into the world
        // transform.
        camera.UpdateWorld(Matrix4x4(), true);
    }
    PerspectiveCameraNode camera;
};

TEST_F(CameraFixture, APointAheadLandsInTheMiddleAndYGrowsDownwards)
{
    float x = 0.0f;
    float y = 0.0f;
    // The point shares the camera's x and y and lies 50 units ahead. The next two move it 5 up and
    // 5 to the side, which lowers the screen y and raises the screen x.
    WorldToNormalisedScreen(x, y, 10.0f, 20.0f, 80.0f, camera);
    EXPECT_NEAR(x, 0.5f, 1e-6f);
    EXPECT_NEAR(y, 0.5f, 1e-6f);
    WorldToNormalisedScreen(x, y, 10.0f, 25.0f, 80.0f, camera);
    EXPECT_LT(y, 0.5f);
    WorldToNormalisedScreen(x, y, 15.0f, 20.0f, 80.0f, camera);
    EXPECT_GT(x, 0.5f);

    RenderDevice* device = CreateRenderDevice(RenderDeviceSettings(), new RecordingGlBackend());
    WorldToPixels(x, y, 10.0f, 20.0f, 80.0f, camera, *device);
    // The middle of the screen again, now in pixels: 0.5 of 800 and 0.5 of 600, the size the
    // default device settings give.
    EXPECT_NEAR(x, 400.0f, 1e-3f);
    EXPECT_NEAR(y, 300.0f, 1e-3f);
    delete device;
}

TEST(CameraMaths, MovesKeepTheRigHeightAndAimAtTheGroundPoint)
{
    LevelScene scene(nullptr, nullptr);
    scene.SetCameraPosition(Vector3(5.0f, 40.0f, -7.0f));
    const Vector3 d = scene.GetCameraDirection();
    // The view has to point downwards, because the expected values below divide by d.y.
    ASSERT_LT(d.y, 0.0f);

    // A point already on the ground needs no shift along the view, so x and z pass through and y
    // is the rig's own 40.
    const Vector3 flat = GetCameraMoveTarget(scene, Vector3(23.3f, 0.0f, -54.0f));
    EXPECT_FLOAT_EQ(flat.x, 23.3f);
    EXPECT_FLOAT_EQ(flat.z, -54.0f);
    EXPECT_EQ(flat.y, 40.0f);

    // A node raised by two layers: the view line through it meets the ground further along.
    const Vector3 raised(23.3f, 12.0f, -54.0f);
    const Vector3 to = GetCameraMoveTarget(scene, raised);
    const Vector3 ground = ProjectAlongViewToGround(raised.x, raised.y, raised.z, scene);
    EXPECT_NEAR(ground.y, 0.0f, 1e-5f);
    // Following the view line down by 12 takes -12 / d.y steps of d. With d.y at -0.6, for
    // example, that is 20 steps forward, and the height becomes 12 - 0.6 * 20 = 0.
    EXPECT_FLOAT_EQ(to.x, raised.x - d.x * (12.0f / d.y));
    EXPECT_FLOAT_EQ(to.z, raised.z - d.z * (12.0f / d.y));
    // Guards against a target that merely copies the node's z, which would leave the raised node
    // off the middle of the view.
    EXPECT_NE(to.z, raised.z);
    EXPECT_EQ(to.y, 40.0f);
}

// A view this flat meets the ground extremely far away or not at all: from height 2 with dy at
// -5e-7 it would take 4 million steps. Such directions, of either sign, return the point with its
// height unchanged, so the result is not on the ground.
TEST(CameraMaths, AHorizontalViewLeavesThePointWhereItIs)
{
    const Vector3 point(1.0f, 2.0f, 3.0f);
    for (float dy : {0.0f, 5e-7f, -5e-7f})
    {
        const Vector3 result = ProjectAlongViewToGround(point, Vector3(0.0f, dy, 1.0f));
        EXPECT_EQ(result.x, 1.0f);
        EXPECT_EQ(result.y, 2.0f);
        EXPECT_EQ(result.z, 3.0f);
    }
}

TEST(CameraSettings, CurveValuesStartAtZero)
{
    CameraSettings settings;
    EXPECT_EQ(settings.GetCurveWidth(), 0.0f);
    EXPECT_EQ(settings.GetCurveDepth(), 0.0f);
}
} // namespace

/*
 * Carries world points through a camera's view and lens to the screen, and along the view
 * direction down to the ground. The functions that take a camera node first build its
 * view-projection and then hand over to the matrix-based ones, so normalised and pixel results
 * share one projection. Nothing is kept between calls.
 */
#include "world/CameraMaths.h"

#include "Core/Vector4.h"
#include "Render/Camera.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "world/LevelScene.h"

#include <cmath>

namespace
{
constexpr float kLevelViewEpsilon = 1e-6f;
}

void MakePerspectiveProjection(Matrix4x4& out, float verticalFieldOfView, float aspect, float nearDistance,
                               float farDistance)
{
    // t is the cotangent of half the vertical angle. The 1 beside q copies view z into w, so after
    // the divide depth is q * (1 - near / z): 0 at near, 1 at far. Near and far must differ.
    const float t = 1.0f / std::tan(verticalFieldOfView * 0.5f);
    const float q = farDistance / (farDistance - nearDistance);
    out = Matrix4x4(t / aspect, 0.0f, 0.0f, 0.0f, 0.0f, t, 0.0f, 0.0f, 0.0f, 0.0f, q, 1.0f, 0.0f, 0.0f,
                    -nearDistance * q, 0.0f);
}

void GetCameraViewProjection(Matrix4x4& out, const CameraNode& camera)
{
    Matrix4x4 projection;
    const CameraData* lens = camera.GetCameraData();
    if (lens != nullptr)
    {
        MakePerspectiveProjection(projection, lens->GetFieldOfView(), lens->GetAspectRatio(), lens->GetNear(),
                                  lens->GetFar());
    }
    out = Matrix4x4::Multiply(camera.GetWorldMatrix().Inverse(), projection);
}

void ProjectToNormalisedScreen(float& x, float& y, const Vector3& point, const Matrix4x4& viewProjection)
{
    const Vector3 projected = TransformPoint(point, viewProjection);
    x = (projected.x + 1.0f) * 0.5f;
    // Projected y points up while screen y runs down, hence the flip: 1 becomes 0 and -1 becomes
    // 1.
    y = (1.0f - projected.y) * 0.5f;
}

void ProjectToPixels(float& x, float& y, const Vector3& point, const Matrix4x4& viewProjection, uint32_t width,
                     uint32_t height)
{
    ProjectToNormalisedScreen(x, y, point, viewProjection);
    x *= static_cast<float>(width);
    y *= static_cast<float>(height);
}

void ProjectToPixels(float& x, float& y, const Vector3& point, const Matrix4x4& viewProjection,
                     RenderDevice& device)
{
    const RenderTarget& target = device.GetBackBufferTarget();
    ProjectToPixels(x, y, point, viewProjection, target.GetWidth(), target.GetHeight());
}

void WorldToNormalisedScreen(float& outX, float& outY, float x, float y, float z, const CameraNode& camera)
{
    Matrix4x4 viewProjection;
    GetCameraViewProjection(viewProjection, camera);
    ProjectToNormalisedScreen(outX, outY, Vector3(x, y, z), viewProjection);
}

void WorldToPixels(float& outX, float& outY, float x, float y, float z, const CameraNode& camera,
                   RenderDevice& device)
{
    Matrix4x4 viewProjection;
    GetCameraViewProjection(viewProjection, camera);
    ProjectToPixels(outX, outY, Vector3(x, y, z), viewProjection, device);
}

Vector3 ProjectAlongViewToGround(const Vector3& point, const Vector3& viewDirection)
{
    if (std::fabs(viewDirection.y) < kLevelViewEpsilon)
    {
        return point;
    }
    // From (0, 8, 0) along (0, -0.8, 0.6) the factor is -10, which lands on (0, 0, 6).
    return point - viewDirection * (point.y / viewDirection.y);
}

Vector3 ProjectAlongViewToGround(float x, float y, float z, const LevelScene& scene)
{
    return ProjectAlongViewToGround(Vector3(x, y, z), scene.GetCameraDirection());
}

Vector3 GetCameraMoveTarget(const LevelScene& scene, const Vector3& target)
{
    Vector3 to = ProjectAlongViewToGround(target, scene.GetCameraDirection());
    // Keeps the camera's height, so the move changes x and z alone.
    to.y = scene.GetCameraPosition().y;
    return to;
}

#pragma once
// The camera maths the match shares: the lens projection, world points to normalised screen
// coordinates and back-buffer pixels, and the ground point a camera move aims at.

#include "Core/Matrix4x4.h"
#include "Core/Vector3.h"

#include <cstdint>

class CameraNode;
class LevelScene;
class RenderDevice;

// Left-handed field-of-view projection: depth 0 at the near distance, 1 at the far one.
void MakePerspectiveProjection(Matrix4x4& out, float verticalFieldOfView, float aspect, float nearDistance,
                               float farDistance);
// Inverse(world matrix of the camera node) x the projection of its lens.
void GetCameraViewProjection(Matrix4x4& out, const CameraNode& camera);

// 0 at the left and top edges, 1 at the right and bottom ones.
void ProjectToNormalisedScreen(float& x, float& y, const Vector3& point, const Matrix4x4& viewProjection);
void ProjectToPixels(float& x, float& y, const Vector3& point, const Matrix4x4& viewProjection, uint32_t width,
                     uint32_t height);
// In pixels of the device's back buffer.
void ProjectToPixels(float& x, float& y, const Vector3& point, const Matrix4x4& viewProjection,
                     RenderDevice& device);
void WorldToNormalisedScreen(float& outX, float& outY, float x, float y, float z, const CameraNode& camera);
void WorldToPixels(float& outX, float& outY, float x, float y, float z, const CameraNode& camera,
                   RenderDevice& device);

// Where the line through the point along the view direction meets y = 0. A view direction that
// is (nearly) horizontal never meets the ground there: the point itself is returned.
Vector3 ProjectAlongViewToGround(const Vector3& point, const Vector3& viewDirection);
Vector3 ProjectAlongViewToGround(float x, float y, float z, const LevelScene& scene);
// The end of a camera move that brings the target into view: its ground point at the rig's height.
Vector3 GetCameraMoveTarget(const LevelScene& scene, const Vector3& target);

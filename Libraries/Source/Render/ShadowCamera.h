#pragma once
// Fits the orthographic shadow camera to what the view camera sees of the scene: the view
// volume is clipped against the scene box and the visible part, seen from the light, sets a
// projection that just covers it.

#include "Core/BoundingBox.h"
#include "Core/Matrix4x4.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"
#include "Core/Vector4.h"

class CameraData;
class OrthographicCameraData;
class RenderDevice;

// A convex polygon, points in order.
using Polygon = Vector<Vector3>;

struct Plane
{
    Vector3 normal;
    float d = 0.0f;
};

// The world-space corners of the view volume: near face c0..c3, far face c4..c7.
void GetFrustumCorners(const Matrix4x4& view, const Matrix4x4& projection, Vector4 corners[8]);
// Near, far, then the four side faces.
void GetFrustumFaces(const Vector4 corners[8], Polygon faces[6]);
Polygon MakeQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);
// Keeps the part where the signed distance is not below -0.001.
Polygon ClipPolygonToPlane(const Polygon& polygon, const Plane& plane);
void ClipPolygonToBox(const Vector3& minimum, const Vector3& maximum, Polygon& polygon);
// Extends the light-space box by the scene-box corners inside the view volume.
void AddVisibleBoxCorners(const Vector3& minimum, const Vector3& maximum, const Matrix4x4& view,
                          const Matrix4x4& projection, const Matrix4x4& lightView, BoundingBox& box);
// Maps the box's x and y to -1..1 and light-space z from -250..250 to 0..1. An empty box, or one
// without width or height, keeps the camera's previous projection: there is nothing to cover.
void SetShadowProjection(const BoundingBox& box, OrthographicCameraData& shadow);
void FitShadowCamera(const CameraData& view, const RenderDevice* device, const Vector3& minimum,
                     const Vector3& maximum, OrthographicCameraData& shadow);

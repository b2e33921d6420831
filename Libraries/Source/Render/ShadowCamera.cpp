/*
 * Fits an orthographic light camera to the part of the scene box that the viewing camera sees. The
 * view frustum is taken back to world space and its six faces are clipped to the scene box; the
 * remaining points, with the box corners inside the frustum, are gathered into a light-space
 * bounding box. The x and y extents of that box become the shadow camera's projection, so
 * shadow-map texels go to what is visible. FitShadowCamera runs the stages in this order, and they
 * keep no state between calls.
 */
#include "Render/ShadowCamera.h"

#include "Render/Camera.h"

#include <initializer_list>

namespace
{
// Points this close to a plane count as lying on it. An edge that is cut therefore has ends at
// least 0.002 apart in distance, which keeps the divisor in Intersect away from zero.
constexpr float kOnPlane = 0.001f;

// Positive on the side the normal points to, which is the side that clipping keeps. It is a true
// length only for unit normals, as the box planes have.
float Distance(const Plane& plane, const Vector3& p)
{
    return plane.normal.x * p.x + plane.normal.y * p.y + plane.normal.z * p.z + plane.d;
}

Vector3 Point(const Vector4& v)
{
    return Vector3(v.x, v.y, v.z);
}

Vector3 Intersect(const Vector3& a, float sa, const Vector3& b, float sb)
{
    // The distances must have opposite signs. With sa = 3 and sb = -1, t is 0.75, three quarters
    // of the way from a to b.
    const float t = -sa / (sb - sa);
    return a + (b - a) * t;
}
} // namespace

void GetFrustumCorners(const Matrix4x4& view, const Matrix4x4& projection, Vector4 corners[8])
{
    // Device depth runs from 0 to 1, so corners 0-3 are the near face and 4-7 the far one, each
    // listed around its edge.
    static const float kDevice[8][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0},
                                        {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    const Matrix4x4 inverseProjection = projection.Inverse();
    const Matrix4x4 inverseView = view.Inverse();
    for (int i = 0; i < 8; ++i)
    {
        Vector4 corner(kDevice[i][0], kDevice[i][1], kDevice[i][2], 1.0f);
        corner = TransformVector4(TransformVector4(corner, inverseProjection), inverseView);
        // The division by w undoes the perspective and leaves each corner with w = 1.
        const float scale = 1.0f / corner.w;
        corners[i] = Vector4(corner.x * scale, corner.y * scale, corner.z * scale, corner.w * scale);
    }
}

Polygon MakeQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
{
    Polygon quad;
    quad.Reserve(4);
    quad.PushBack(a);
    quad.PushBack(b);
    quad.PushBack(c);
    quad.PushBack(d);
    return quad;
}

void GetFrustumFaces(const Vector4 corners[8], Polygon faces[6])
{
    // Near, far, left, right, bottom and top. Each row goes around the face's edge, because
    // clipping treats neighbouring entries as joined.
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 3, 7, 4},
                                     {1, 2, 6, 5}, {0, 4, 5, 1}, {3, 7, 6, 2}};
    for (int f = 0; f < 6; ++f)
    {
        faces[f] = MakeQuad(Point(corners[kFaces[f][0]]), Point(corners[kFaces[f][1]]), Point(corners[kFaces[f][2]]),
                            Point(corners[kFaces[f][3]]));
    }
}

// Keeps the part in front of the plane by walking the edges from each previous point to the
// current one. For a square with x from 0 to 2 cut at x <= 1, the distances are 1, -1, -1, 1 and
// the result is (0,0), (1,0), (1,2), (0,2).
Polygon ClipPolygonToPlane(const Polygon& polygon, const Plane& plane)
{
    const size_t count = polygon.Size();
    Vector<float> distances;
    Vector<int> sides;
    distances.Resize(count);
    sides.Resize(count);
    bool anyBehind = false;
    bool anyInFront = false;
    for (size_t i = 0; i < count; ++i)
    {
        const float s = Distance(plane, polygon[i]);
        distances[i] = s;
        sides[i] = s > kOnPlane ? 1 : (s < -kOnPlane ? -1 : 0);
        anyBehind = anyBehind || sides[i] < 0;
        anyInFront = anyInFront || sides[i] > 0;
    }
    // Also the way out for an empty polygon, so one that has been clipped away can go on through
    // the remaining planes.
    if (!anyBehind)
    {
        return polygon;
    }
    Polygon result;
    // A polygon that only touches the plane from behind is dropped as well.
    if (!anyInFront)
    {
        return result;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const size_t previous = i == 0 ? count - 1 : i - 1;
        const int side = sides[i];
        const int previousSide = sides[previous];
        if (side == 1 && previousSide == -1)
        {
            // Entering the front side adds the crossing point and then the point itself. Both
            // crossing cases pass the front point first, so the sign of sb - sa stays the same.
            result.PushBack(Intersect(polygon[i], distances[i], polygon[previous], distances[previous]));
            result.PushBack(polygon[i]);
        }
        else if (side == 0 || side == 1)
        {
            result.PushBack(polygon[i]);
        }
        else if (previousSide == 1)
        {
            result.PushBack(Intersect(polygon[previous], distances[previous], polygon[i], distances[i]));
        }
    }
    return result;
}

void ClipPolygonToBox(const Vector3& minimum, const Vector3& maximum, Polygon& polygon)
{
    const float minimums[3] = {minimum.x, minimum.y, minimum.z};
    const float maximums[3] = {maximum.x, maximum.y, maximum.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        Plane upper;
        Plane lower;
        float* upperNormal[3] = {&upper.normal.x, &upper.normal.y, &upper.normal.z};
        float* lowerNormal[3] = {&lower.normal.x, &lower.normal.y, &lower.normal.z};
        *upperNormal[axis] = -1.0f;
        // The distances are maximum - p and p - minimum, both positive inside the box: with a
        // maximum of 10, a point at 12 measures -2 and is cut.
        upper.d = maximums[axis];
        *lowerNormal[axis] = 1.0f;
        lower.d = -minimums[axis];
        polygon = ClipPolygonToPlane(polygon, upper);
        polygon = ClipPolygonToPlane(polygon, lower);
    }
}

// Covers what face clipping cannot find: when the scene box lies wholly inside the frustum, no
// face crosses it and its corners are the only points.
void AddVisibleBoxCorners(const Vector3& minimum, const Vector3& maximum, const Matrix4x4& view,
                          const Matrix4x4& projection, const Matrix4x4& lightView, BoundingBox& box)
{
    const Vector3 corners[8] = {
        Vector3(minimum.x, minimum.y, minimum.z), Vector3(maximum.x, minimum.y, minimum.z),
        Vector3(maximum.x, maximum.y, minimum.z), Vector3(minimum.x, maximum.y, minimum.z),
        Vector3(minimum.x, minimum.y, maximum.z), Vector3(maximum.x, minimum.y, maximum.z),
        Vector3(maximum.x, maximum.y, maximum.z), Vector3(minimum.x, maximum.y, maximum.z)};
    for (const Vector3& corner : corners)
    {
        const Vector4 clip =
            TransformVector4(TransformVector4(Vector4(corner.x, corner.y, corner.z, 1.0f), view), projection);
        const float x = clip.x / clip.w;
        const float y = clip.y / clip.w;
        const float z = clip.z / clip.w;
        if (x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f && z >= 0.0f && z <= 1.0f)
        {
            box.ExtendPoint(Point(TransformVector4(Vector4(corner.x, corner.y, corner.z, 1.0f), lightView)));
        }
    }
}

void SetShadowProjection(const BoundingBox& box, OrthographicCameraData& shadow)
{
    const Vector3& lo = box.GetMin();
    const Vector3& hi = box.GetMax();
    // A box with no width or no height (a single visible point, a flat scene box) would divide
    // by zero just as the empty one does.
    if (!box.IsValid() || !(hi.x > lo.x) || !(hi.y > lo.y))
    {
        // The camera keeps the projection it already had.
        return;
    }
    Matrix4x4 projection;
    // Maps the box's x and y extents to -1..1. For x from 10 to 30 the scale is 0.1 and the offset
    // -2, so 10 becomes -1 and 30 becomes 1.
    projection[0] = 2.0f / (hi.x - lo.x);
    projection[5] = 2.0f / (hi.y - lo.y);
    // Depth ignores the box: with the 0.5 offset below, light-space z from -250 to 250 maps to
    // 0..1.
    projection[10] = 0.002f;
    projection[12] = -(hi.x + lo.x) / (hi.x - lo.x);
    projection[13] = -(hi.y + lo.y) / (hi.y - lo.y);
    projection[14] = 0.5f;
    shadow.SetCustomProjection(projection);
}

void FitShadowCamera(const CameraData& view, const RenderDevice* device, const Vector3& minimum,
                     const Vector3& maximum, OrthographicCameraData& shadow)
{
    const Matrix4x4 projection = view.GetProjection(device);
    const Matrix4x4 viewMatrix = view.GetView();
    Vector4 corners[8];
    GetFrustumCorners(viewMatrix, projection, corners);
    Polygon faces[6];
    GetFrustumFaces(corners, faces);

    Matrix4x4 lightView = shadow.GetView();
    // Clears the translation and the last column, so light space turns about the world origin. The
    // offset in the projection does the centring instead, and the stripped view is stored back
    // because the fit holds only for that view.
    for (int element : {3, 7, 11, 12, 13, 14})
    {
        lightView[element] = 0.0f;
    }
    lightView[15] = 1.0f;
    shadow.SetView(lightView);

    BoundingBox box;
    AddVisibleBoxCorners(minimum, maximum, viewMatrix, projection, lightView, box);
    for (Polygon& face : faces)
    {
        ClipPolygonToBox(minimum, maximum, face);
        // Fewer than three points enclose no area.
        if (face.Size() > 2)
        {
            for (size_t i = 0; i < face.Size(); ++i)
            {
                box.ExtendPoint(TransformPoint(face[i], lightView));
            }
        }
    }
    // If nothing was visible the box is still empty, and the call leaves the previous projection
    // in place.
    SetShadowProjection(box, shadow);
}

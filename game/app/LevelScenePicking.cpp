/*
 * Lets the interface's edge scrolling and tile picking work on a LevelScene. The adapter passes
 * calls through to the scene, turning a screen scroll into ground axes with ScrollOnGround on the
 * way. Picking builds a PickCamera from the scene's camera node and lens, then casts it into the
 * scene's collision world, and the hit's tag is read back as a PickRecord, which needs both
 * structs to share one layout.
 */
#include "app/LevelScenePicking.h"

#include "Core/HashedName.h"
#include "Render/Camera.h"
#include "Render/CollisionWorld.h"
#include "world/CameraMaths.h"
#include "world/ClipPlayer.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"
#include "world/WorldRecords.h"

#include <cmath>
#include <cstddef>

// The tile nodes tag their pick shapes with the tile's outer and inner coordinates; picking reads
// the same three words as its record.
static_assert(sizeof(TileCollisionTag) == sizeof(PickRecord));
// The tag's first word is read as the row and its second as the column, so reordering either
// struct has to stop the build here.
static_assert(offsetof(TileCollisionTag, kind) == offsetof(PickRecord, kind));
static_assert(offsetof(TileCollisionTag, first) == offsetof(PickRecord, row));
static_assert(offsetof(TileCollisionTag, second) == offsetof(PickRecord, column));
static_assert(static_cast<int32_t>(TileCollisionTag::kTopping) == static_cast<int32_t>(kPickTile));

uint32_t LevelSceneCameraAdapter::GetCameraControlMask() const
{
    return m_scene.GetCameraControlMask();
}

void ScrollOnGround(const Matrix4x4& cameraWorld, float x, float y, float& panX, float& panZ)
{
    // The camera's right and forward axes (rows 0 and 2) laid flat; a camera looking straight down
    // goes up the screen along its up axis.
    float rightX = cameraWorld[0];
    // Each matrix row takes four floats, so row 0 starts at index 0, row 1 at 4 and row 2 at 8;
    // the y entries are skipped.
    float rightZ = cameraWorld[2];
    float aheadX = cameraWorld[8];
    float aheadZ = cameraWorld[10];
    // Looking straight down, the forward axis has next to no x or z, and dividing by its length
    // would give a wild direction.
    if (std::fabs(aheadX) + std::fabs(aheadZ) < 1e-4f)
    {
        aheadX = cameraWorld[4];
        aheadZ = cameraWorld[6];
    }
    const float right = std::sqrt(rightX * rightX + rightZ * rightZ);
    const float ahead = std::sqrt(aheadX * aheadX + aheadZ * aheadZ);
    // With an axis that has no length on the ground, the velocity passes through unturned instead
    // of being divided by zero.
    if (right <= 0.0f || ahead <= 0.0f)
    {
        panX = x;
        panZ = y;
        return;
    }
    // Dividing by the flat lengths keeps the camera's tilt from slowing the scroll. With right (1,
    // 0, 0), forward (0, -0.6, 0.8) and a velocity of (2, 3), ahead is 0.8 and the pan is (2, 3).
    panX = x * rightX / right + y * aheadX / ahead;
    panZ = x * rightZ / right + y * aheadZ / ahead;
}

void LevelSceneCameraAdapter::SetScrollVelocity(float x, float y)
{
    float panX = x;
    float panZ = y;
    if (const CameraNode* camera = m_scene.GetCameraNode())
    {
        ScrollOnGround(camera->GetWorldMatrix(), x, y, panX, panZ);
    }
    m_scene.SetCameraPanVelocity(panX, panZ);
}

bool LevelSceneCameraAdapter::IsCameraClipPlaying() const
{
    const ClipPlayer* clip = m_scene.GetCameraViewClip();
    return clip != nullptr && !clip->IsFinished();
}

void LevelSceneCameraAdapter::ToggleCameraView()
{
    m_scene.ToggleCameraView();
}

float LevelSceneCameraAdapter::GetCurveWidth() const
{
    return m_settings != nullptr ? m_settings->GetCurveWidth() : 0.0f;
}

float LevelSceneCameraAdapter::GetCurveDepth() const
{
    return m_settings != nullptr ? m_settings->GetCurveDepth() : 0.0f;
}

PickCamera MakeLevelScenePickCamera(const LevelScene& scene, uint32_t width, uint32_t height)
{
    PickCamera camera;
    const CameraNode* node = scene.GetCameraNode();
    const CameraData* lens = node != nullptr ? node->GetCameraData() : nullptr;
    if (lens == nullptr)
    {
        // No viewport: the pick reports nothing.
        return camera;
    }
    camera.world = node->GetWorldMatrix();
    MakePerspectiveProjection(camera.projection, lens->GetFieldOfView(), lens->GetAspectRatio(), lens->GetNear(),
                              lens->GetFar());
    camera.viewportWidth = width;
    camera.viewportHeight = height;
    return camera;
}

PickResult PickLevelSceneTile(LevelScene& scene, float x, float y, uint32_t width, uint32_t height, int32_t& row,
                              int32_t& column)
{
    CollisionWorld* world = scene.GetCollisionWorld();
    if (world == nullptr)
    {
        return kPickNothing;
    }
    CollisionGroupMask query(&world->GetGroupRegistry());
    // The query holds this one group. Without a collision world the function has already returned,
    // leaving row and column unwritten, so check the result before reading them.
    query.Add(HashText("ToppingCollisionGroup"));
    return PickTileUnderCursor(x, y, MakeLevelScenePickCamera(scene, width, height), *world, query, row, column);
}

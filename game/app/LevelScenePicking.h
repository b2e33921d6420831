#pragma once
// The match's level scene as the interface code's camera control and tile picking see it. The
// world and the interface may not include each other, so the shell joins them here.

#include "ui/CameraControl.h"

#include <cstdint>

class CameraSettings;
class LevelScene;

class LevelSceneCameraAdapter final : public LevelSceneCamera
{
public:
    // Without camera settings there is no scroll curve, so nothing scrolls.
    LevelSceneCameraAdapter(LevelScene& scene, const CameraSettings* settings)
        : m_scene(scene), m_settings(settings)
    {
    }

    uint32_t GetCameraControlMask() const override;
    // Nothing in the game drags the camera, so the scene never places it itself.
    bool IsCameraFollowing() const override { return false; }
    void SetCameraPosition() override {}
    // Along the ground as the camera shows it (ScrollOnGround).
    void SetScrollVelocity(float x, float y) override;
    bool IsCameraClipPlaying() const override;
    void ToggleCameraView() override;
    float GetCurveWidth() const override;
    float GetCurveDepth() const override;

private:
    LevelScene& m_scene;
    const CameraSettings* m_settings;
};

// A scroll velocity in screen axes (x right, y up the screen) as a pan velocity (x, z) on the
// ground: right along the camera's right, up the screen the way the camera looks.
void ScrollOnGround(const Matrix4x4& cameraWorld, float x, float y, float& panX, float& panZ);

// The scene's camera as picking needs it: the node's world matrix and its lens's projection, over a
// back buffer of that size. A scene without a camera gives a camera that picks nothing.
PickCamera MakeLevelScenePickCamera(const LevelScene& scene, uint32_t width, uint32_t height);

// The tile topping under the pointer (pixels of a back buffer of that size), by a ray from the
// scene's camera against the toppings' collision group.
PickResult PickLevelSceneTile(LevelScene& scene, float x, float y, uint32_t width, uint32_t height, int32_t& row,
                              int32_t& column);

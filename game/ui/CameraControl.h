#pragma once
// Three small services of the in-match interface: scrolling the match camera at the window edges
// and by keys (with the view switch), handing the pointer to a movie, and picking what lies under
// the pointer by a ray from the camera.

#include "Core/Matrix4x4.h"

#include <cstdint>

class CollisionGroupMask;
class CollisionWorld;
class GameInput;
class GFxMovieView;

// What scrolling needs of the match's level scene, which implements it (the interface sits here
// because the interface code may not reach the scene's folder).
class LevelSceneCamera
{
public:
    virtual ~LevelSceneCamera() = default;
    // Bit 0 scrolling, bit 1 the view switch.
    virtual uint32_t GetCameraControlMask() const = 0;
    // The scene places the camera itself.
    virtual bool IsCameraFollowing() const = 0;
    virtual void SetCameraPosition() = 0;
    virtual void SetScrollVelocity(float x, float y) = 0;
    virtual bool IsCameraClipPlaying() const = 0;
    virtual void ToggleCameraView() = 0;
    // The match's camera settings record.
    virtual float GetCurveWidth() const = 0;
    virtual float GetCurveDepth() const = 0;
};

enum : uint32_t
{
    kCameraScroll = 1,
    kCameraViewSwitch = 2,
    kCameraEdgeBorder = 3,
};

struct CameraScrollContext
{
    LevelSceneCamera* scene = nullptr;
    const GameInput* input = nullptr;
    // A menu screen is shown over the match.
    bool menuActive = false;
    uint32_t viewportWidth = 0;
    uint32_t viewportHeight = 0;
    // "camera_max_speed" of the general properties.
    float maxSpeed = 0.0f;
};

// One axis: sign(v) × (|v| ÷ curve width) ^ curve depth, within −1 … 1, times the top speed.
float CameraScrollSpeed(float input, float curveWidth, float curveDepth, float maxSpeed);
void ScrollCameraAtEdge(const CameraScrollContext& context, uint32_t mask);

// Pointer moves and the left button as movie events, unless another movie took the pointer this
// frame; a pointer over the movie's content then marks the pointer as over the interface.
void ForwardMouseToMovie(GFxMovieView& movie, GameInput& input);

// One frame of the pointer as forwarding reads it.
struct PointerFrame
{
    float x = 0.0f;
    float y = 0.0f;
    bool moving = false;
    bool leftPressed = false;
    bool leftReleased = false;
    bool overInterface = false;
};
// The events for the frame; true when the pointer is over the movie's content.
bool ForwardPointerToMovie(GFxMovieView& movie, const PointerFrame& pointer);

enum PickResult : int32_t
{
    kPickTile = 0,
    kPickNothing = 5,
};

// What a pickable collision object's user data points at.
struct PickRecord
{
    int32_t kind = 0;
    int32_t row = 0;
    int32_t column = 0;
};

struct PickCamera
{
    // Row-vector world matrix of the camera node, and its lens's projection.
    Matrix4x4 world;
    Matrix4x4 projection;
    uint32_t viewportWidth = 0;
    uint32_t viewportHeight = 0;
};

// Kinds 0 to 3 come back as they are; a higher kind writes row and column and gives nothing found.
// Without a hit row and column are left as they were.
PickResult PickTileUnderCursor(float x, float y, const PickCamera& camera, CollisionWorld& world,
                               const CollisionGroupMask& query, int32_t& row, int32_t& column);

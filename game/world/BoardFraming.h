#pragma once
// Framing the board: the part of the screen the match HUD leaves free, and the camera lens and rig
// position that show the whole board there, large, with the pan limits that keep it there.

#include "Core/Matrix4x4.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>

// A rectangle in normalised screen coordinates: 0 at the left and top edges, 1 at the right and
// bottom ones.
struct ScreenArea
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    bool Contains(const ScreenArea& inner) const
    {
        return inner.left >= left && inner.right <= right && inner.top >= top && inner.bottom <= bottom;
    }
};

// The rectangles the match HUD leaves free at a width ÷ height with that many player panels:
// between the panels (left) and the timer disc and end-turn button (right) down to the action frame;
// beside the panels and under the button; and across the whole width between the lowest of the
// panels, the disc and the button and the action frame. The HUD lays itself out on a 1280 × 720
// stage scaled to fit and centred, so a narrower screen shows more stage above and below.
// Where the HUD's parts sit at a width ÷ height with that many player panels: each panel with its
// turn mark, the timer disc with its turn pips, the end-turn button and the action frame.
struct HudParts
{
    Vector<ScreenArea> panels;
    ScreenArea disc;
    ScreenArea endTurn;
    ScreenArea actionFrame;
};
HudParts GetHudParts(float aspect, uint32_t players);

struct HudFreeAreas
{
    ScreenArea between;
    ScreenArea beside;
    ScreenArea across;
};
HudFreeAreas GetHudFreeAreas(float aspect, uint32_t players);

// What the board's outline covers on screen: the box of the projected points.
ScreenArea ProjectBounds(const Vector<Vector3>& points, const Matrix4x4& viewProjection);

// The lens and rig that frame a board. cameraFromRig places the camera in the rig's space (the rig
// only moves, it does not turn, once the opening flight is over).
struct BoardFramingInput
{
    const Vector<Vector3>* outline = nullptr; // world points: every standing tile's top and foot corners
    Matrix4x4 cameraFromRig;
    float aspect = 16.0f / 9.0f;
    float nearDistance = 5.0f;
    float farDistance = 2000.0f;
    float rigHeight = 0.0f;
    uint32_t players = 4;
};

struct BoardFraming
{
    bool framed = false;      // false without an outline: the scene's own limits apply
    float aspect = 0.0f;      // the aspect it was made for
    float fieldOfView = 0.0f; // vertical, radians
    ScreenArea area;          // the free rectangle the board is framed in
    Vector3 position;         // the rig where the board sits in the middle of the free area
    Vector3 lowest;           // the rig's pan limits on x and z
    Vector3 highest;
};

// The board fills this share of the free area's limiting side, so a pan of a little way and the
// soldiers' labels over the top row stay inside.
constexpr float kFramingFill = 0.97f;

BoardFraming FrameBoard(const BoardFramingInput& input);
// The view-projection of a camera at cameraFromRig on a rig at position, with this lens.
Matrix4x4 FramedViewProjection(const Matrix4x4& cameraFromRig, const Vector3& position, float fieldOfView,
                               float aspect, float nearDistance, float farDistance);
// The position held within the framing's pan limits (y untouched).
Vector3 ClampToFraming(const Vector3& position, const BoardFraming& framing);
// The six corners of a tile's hexagon around a centre, at a height.
void AddHexagonCorners(Vector<Vector3>& out, const Vector3& centre, float height);

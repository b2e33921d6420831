#include "world/BoardFraming.h"

#include "world/CameraMaths.h"

#include <algorithm>
#include <cmath>

namespace
{
// The HUD's stage and the edges of what it draws there (the match HUD movie's layout).
constexpr float kStageWidth = 1280.0f;
constexpr float kStageHeight = 720.0f;
// The player panels' column, from the left edge: the panels start at 36, the turn mark of the player
// whose turn it is 22 further out.
constexpr float kPanelsLeft = 36.0f - 22.0f;
constexpr float kPanelsRight = 36.0f + 280.0f;
constexpr float kPanelStep = 86.0f;             // each panel's place below the one before
constexpr float kPanelsTop = 14.0f;
constexpr float kPanelHeight = 80.0f;
constexpr float kDiscLeft = 176.0f;             // the timer disc and its turn pips, from the right edge
constexpr float kDiscRight = 20.0f;
constexpr float kDiscTop = 14.0f;
constexpr float kDiscBottom = 14.0f + 134.0f + 36.0f;
constexpr float kButtonLeft = 200.0f + 24.0f;   // the end-turn button, from the right edge
constexpr float kButtonRight = 24.0f;
constexpr float kButtonTop = 200.0f;
constexpr float kButtonBottom = 200.0f + 52.0f;
constexpr float kFrameWidth = 36.0f + 10.0f * 76.0f - 12.0f; // the action frame, centred
constexpr float kFrameTop = 96.0f + 12.0f;      // from the bottom edge
constexpr float kFrameBottom = 12.0f;
constexpr float kClearance = 8.0f;             // room between the board and the HUD's art
// The pan limits stop this far short of the free area's edge, for the rounding of the camera's
// matrices.
constexpr float kLimitMargin = 0.001f;

// A tile's hexagon: flats 27 apart across the columns' offset direction, corners 15.6 out.
constexpr float kHexCorner = 15.5885f;
constexpr float kHexHalfFlat = 13.5f;

constexpr int kFramingSteps = 60;
constexpr int kLimitSteps = 40;
constexpr float kFurthestPan = 1000.0f;

ScreenArea BoundsAt(const BoardFramingInput& input, const Vector3& position, float fieldOfView)
{
    return ProjectBounds(*input.outline, FramedViewProjection(input.cameraFromRig, position, fieldOfView, input.aspect,
                                                              input.nearDistance, input.farDistance));
}

// How far the rig may move from the framed position along a direction with the board still inside.
float FurthestPan(const BoardFramingInput& input, const BoardFraming& framing, const ScreenArea& free,
                  const Vector3& direction)
{
    if (!free.Contains(BoundsAt(input, framing.position, framing.fieldOfView)))
    {
        return 0.0f;
    }
    float inside = 0.0f;
    float outside = kFurthestPan;
    for (int i = 0; i < kLimitSteps; ++i)
    {
        const float middle = (inside + outside) * 0.5f;
        if (free.Contains(BoundsAt(input, framing.position + direction * middle, framing.fieldOfView)))
        {
            inside = middle;
        }
        else
        {
            outside = middle;
        }
    }
    return inside;
}
} // namespace

namespace
{
// The part of the HUD's stage on screen: the stage scaled to fit the screen and centred.
void StageView(float aspect, float& width, float& height)
{
    width = kStageWidth;
    height = kStageHeight;
    if (aspect >= kStageWidth / kStageHeight)
    {
        width = kStageHeight * aspect;
    }
    else if (aspect > 0.0f)
    {
        height = kStageWidth / aspect;
    }
}
} // namespace

HudParts GetHudParts(float aspect, uint32_t players)
{
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    StageView(aspect, viewWidth, viewHeight);
    HudParts parts;
    for (uint32_t i = 0; i < players; ++i)
    {
        const float top = kPanelsTop + kPanelStep * static_cast<float>(i);
        parts.panels.PushBack(ScreenArea{kPanelsLeft / viewWidth, top / viewHeight, kPanelsRight / viewWidth,
                                         (top + kPanelHeight) / viewHeight});
    }
    parts.disc = ScreenArea{1.0f - kDiscLeft / viewWidth, kDiscTop / viewHeight, 1.0f - kDiscRight / viewWidth,
                            kDiscBottom / viewHeight};
    parts.endTurn = ScreenArea{1.0f - kButtonLeft / viewWidth, kButtonTop / viewHeight,
                               1.0f - kButtonRight / viewWidth, kButtonBottom / viewHeight};
    const float frameLeft = (viewWidth - kFrameWidth) * 0.5f;
    parts.actionFrame = ScreenArea{frameLeft / viewWidth, 1.0f - kFrameTop / viewHeight,
                                   (frameLeft + kFrameWidth) / viewWidth, 1.0f - kFrameBottom / viewHeight};
    return parts;
}

HudFreeAreas GetHudFreeAreas(float aspect, uint32_t players)
{
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    StageView(aspect, viewWidth, viewHeight);
    const float panelsBottom = kPanelsTop + kPanelStep * static_cast<float>(players > 0 ? players - 1 : 0) + kPanelHeight;
    HudFreeAreas areas;
    areas.between.left = (kPanelsRight + kClearance) / viewWidth;
    areas.between.right = 1.0f - (std::max(kDiscLeft, kButtonLeft) + kClearance) / viewWidth;
    areas.between.top = kClearance / viewHeight;
    areas.between.bottom = 1.0f - (kFrameTop + kClearance) / viewHeight;
    areas.beside = areas.between;
    areas.beside.right = 1.0f - kClearance / viewWidth;
    areas.beside.top = (std::max(kDiscBottom, kButtonBottom) + kClearance) / viewHeight;
    areas.across.left = kClearance / viewWidth;
    areas.across.right = 1.0f - kClearance / viewWidth;
    areas.across.top = (std::max({panelsBottom, kDiscBottom, kButtonBottom}) + kClearance) / viewHeight;
    areas.across.bottom = areas.between.bottom;
    return areas;
}

ScreenArea ProjectBounds(const Vector<Vector3>& points, const Matrix4x4& viewProjection)
{
    ScreenArea bounds;
    for (uint32_t i = 0; i < points.Size(); ++i)
    {
        float x = 0.0f;
        float y = 0.0f;
        ProjectToNormalisedScreen(x, y, points.At(i), viewProjection);
        if (i == 0)
        {
            bounds = ScreenArea{x, y, x, y};
            continue;
        }
        bounds.left = std::min(bounds.left, x);
        bounds.right = std::max(bounds.right, x);
        bounds.top = std::min(bounds.top, y);
        bounds.bottom = std::max(bounds.bottom, y);
    }
    return bounds;
}

Matrix4x4 FramedViewProjection(const Matrix4x4& cameraFromRig, const Vector3& position, float fieldOfView,
                               float aspect, float nearDistance, float farDistance)
{
    const Matrix4x4 world =
        Matrix4x4::Multiply(cameraFromRig, Matrix4x4::Translation(position.x, position.y, position.z));
    Matrix4x4 projection;
    MakePerspectiveProjection(projection, fieldOfView, aspect, nearDistance, farDistance);
    return Matrix4x4::Multiply(world.Inverse(), projection);
}

namespace
{
BoardFraming FrameIn(const BoardFramingInput& input, const ScreenArea& free)
{
    BoardFraming framing;
    const float wantedU = (free.left + free.right) * 0.5f;
    const float wantedV = (free.top + free.bottom) * 0.5f;

    // Start over the outline's middle with the rig's usual lens, then alternately fit the size with
    // the lens and the middle with the rig; both settle within a few steps.
    Vector3 lo = input.outline->At(0);
    Vector3 hi = lo;
    for (uint32_t i = 1; i < input.outline->Size(); ++i)
    {
        const Vector3& p = input.outline->At(i);
        lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    Vector3 position((lo.x + hi.x) * 0.5f, input.rigHeight, (lo.z + hi.z) * 0.5f);
    float fieldOfView = 0.7f;
    for (int step = 0; step < kFramingSteps; ++step)
    {
        ScreenArea bounds = BoundsAt(input, position, fieldOfView);
        const float scale =
            std::max(bounds.Width() / (kFramingFill * free.Width()), bounds.Height() / (kFramingFill * free.Height()));
        fieldOfView = 2.0f * std::atan(std::tan(fieldOfView * 0.5f) * scale);
        bounds = BoundsAt(input, position, fieldOfView);
        const float errorU = wantedU - (bounds.left + bounds.right) * 0.5f;
        const float errorV = wantedV - (bounds.top + bounds.bottom) * 0.5f;
        // The middle's response to a unit step of the rig on x and on z.
        const ScreenArea alongX = BoundsAt(input, position + Vector3(1.0f, 0.0f, 0.0f), fieldOfView);
        const ScreenArea alongZ = BoundsAt(input, position + Vector3(0.0f, 0.0f, 1.0f), fieldOfView);
        const float uX = (alongX.left + alongX.right - bounds.left - bounds.right) * 0.5f;
        const float vX = (alongX.top + alongX.bottom - bounds.top - bounds.bottom) * 0.5f;
        const float uZ = (alongZ.left + alongZ.right - bounds.left - bounds.right) * 0.5f;
        const float vZ = (alongZ.top + alongZ.bottom - bounds.top - bounds.bottom) * 0.5f;
        const float determinant = uX * vZ - uZ * vX;
        if (std::fabs(determinant) < 1e-12f)
        {
            break;
        }
        position.x += (errorU * vZ - uZ * errorV) / determinant;
        position.z += (uX * errorV - errorU * vX) / determinant;
        if (std::fabs(scale - 1.0f) < 1e-5f && std::fabs(errorU) < 1e-5f && std::fabs(errorV) < 1e-5f)
        {
            break;
        }
    }
    framing.framed = true;
    framing.aspect = input.aspect;
    framing.fieldOfView = fieldOfView;
    framing.position = position;
    framing.area = free;

    // The pan limits: how far the rig may go each way along z, then along x at both ends of that,
    // so a pan on both axes at once keeps the board inside as well.
    const ScreenArea limit{free.left + kLimitMargin, free.top + kLimitMargin, free.right - kLimitMargin,
                           free.bottom - kLimitMargin};
    const float forward = FurthestPan(input, framing, limit, Vector3(0.0f, 0.0f, 1.0f));
    const float back = FurthestPan(input, framing, limit, Vector3(0.0f, 0.0f, -1.0f));
    framing.lowest = Vector3(position.x, position.y, position.z - back);
    framing.highest = Vector3(position.x, position.y, position.z + forward);
    float right = kFurthestPan;
    float left = kFurthestPan;
    for (float z : {framing.lowest.z, position.z, framing.highest.z})
    {
        BoardFraming at = framing;
        at.position.z = z;
        right = std::min(right, FurthestPan(input, at, limit, Vector3(1.0f, 0.0f, 0.0f)));
        left = std::min(left, FurthestPan(input, at, limit, Vector3(-1.0f, 0.0f, 0.0f)));
    }
    framing.lowest.x = position.x - left;
    framing.highest.x = position.x + right;
    return framing;
}
} // namespace

BoardFraming FrameBoard(const BoardFramingInput& input)
{
    if (input.outline == nullptr || input.outline->Size() == 0 || !(input.aspect > 0.0f))
    {
        return BoardFraming();
    }
    // The board goes where it shows largest: a square or tall board between the panels and the disc,
    // a wide and shallow one across the screen below them.
    const HudFreeAreas areas = GetHudFreeAreas(input.aspect, input.players);
    BoardFraming best;
    for (const ScreenArea& area : {areas.between, areas.beside, areas.across})
    {
        const BoardFraming framing = FrameIn(input, area);
        if (!best.framed || framing.fieldOfView < best.fieldOfView)
        {
            best = framing;
        }
    }
    return best;
}

Vector3 ClampToFraming(const Vector3& position, const BoardFraming& framing)
{
    Vector3 p = position;
    p.x = std::clamp(p.x, framing.lowest.x, framing.highest.x);
    p.z = std::clamp(p.z, framing.lowest.z, framing.highest.z);
    return p;
}

void AddHexagonCorners(Vector<Vector3>& out, const Vector3& centre, float height)
{
    const float half = kHexCorner * 0.5f;
    const float corners[6][2] = {{kHexCorner, 0.0f}, {half, kHexHalfFlat},   {-half, kHexHalfFlat},
                                 {-kHexCorner, 0.0f}, {-half, -kHexHalfFlat}, {half, -kHexHalfFlat}};
    for (const auto& corner : corners)
    {
        out.PushBack(Vector3(centre.x + corner[0], height, centre.z + corner[1]));
    }
}

/*
 * Turns pointer and key input into camera scrolling, movie mouse events and picked tiles. The
 * functions keep no state of their own: they read the input and the context they are given, and
 * act on the scene, the movie or the output arguments. Movies share the pointer through the
 * mouse-over-interface flag of GameInput, so within a frame they must be served from front to
 * back, the first one hit keeping the pointer. Scrolling and picking do not look at that flag.
 */
#include "ui/CameraControl.h"

#include "Core/Vector.h"
#include "Core/Vector3.h"
#include "Input/GameInput.h"
#include "Movie/GFxMovieView.h"
#include "Render/CollisionWorld.h"

#include <algorithm>
#include <cmath>

namespace
{
enum : uint32_t
{
    kActionViewSwitch = 15,
    kActionLeftButton = 37,
    kActionScrollLeft = 40,
    kActionScrollRight = 41,
    kActionScrollUp = 42,
    kActionScrollDown = 43,
};

// In world units; an object farther than this from the camera is not picked.
constexpr float kPickRayLength = 20000.0f;

void SendMouse(GFxMovieView& movie, GFxEventType type, float x, float y)
{
    GFxMouseEvent event;
    event.type = type;
    event.button = 0;
    event.x = x;
    event.y = y;
    movie.HandleEvent(event);
}
} // namespace

float CameraScrollSpeed(float input, float curveWidth, float curveDepth, float maxSpeed)
{
    // Without this test a curve depth of 0 would scroll at full speed with no input, since pow(0,
    // 0) is 1, and a width of 0 would divide by zero.
    if (input == 0.0f || curveWidth <= 0.0f)
    {
        return 0.0f;
    }
    const float sign = input < 0.0f ? -1.0f : 1.0f;
    // The sign is kept apart because pow of a negative base with a fractional exponent is NaN.
    // With width 2, depth 2 and top speed 10, an input of -1 gives -(0.5 ^ 2) = -0.25, hence -2.5.
    const float speed = sign * std::pow(std::fabs(input) / curveWidth, curveDepth);
    return std::clamp(speed, -1.0f, 1.0f) * maxSpeed;
}

void ScrollCameraAtEdge(const CameraScrollContext& context, uint32_t mask)
{
    if (context.menuActive || context.scene == nullptr || context.input == nullptr)
    {
        return;
    }
    LevelSceneCamera& scene = *context.scene;
    const GameInput& input = *context.input;
    // Both sides must agree: a scene mask of 3 with a caller mask of 1 leaves scrolling without
    // the view switch.
    const uint32_t allowed = scene.GetCameraControlMask() & mask;
    if ((allowed & kCameraScroll) != 0)
    {
        float px = 0.0f;
        float py = 0.0f;
        input.GetPointerPosition(px, py);
        // The pointer comes back from the device's -1 … 1 range: whole pixels again, so the border
        // test is exact.
        px = std::round(px);
        py = std::round(py);
        const float w = static_cast<float>(context.viewportWidth);
        const float h = static_cast<float>(context.viewportHeight);
        const float border = static_cast<float>(kCameraEdgeBorder);
        float x = 0.0f;
        float y = 0.0f;
        // The comparisons are strict: in a view 800 wide with a border of 3, pixels 2 and 798
        // scroll while 3 and 797 do not.
        if (px < border)
        {
            x -= 1.0f;
        }
        if (px > w - border)
        {
            x += 1.0f;
        }
        // The top edge scrolls forward.
        if (py < border)
        {
            y += 1.0f;
        }
        if (py > h - border)
        {
            y -= 1.0f;
        }
        // A following camera ignores the scroll keys, but the edge input gathered above still goes
        // into the velocity below.
        if (scene.IsCameraFollowing())
        {
            scene.SetCameraPosition();
        }
        else
        {
            // Keys add to the edge input: the left edge plus the left key gives -2, which moves
            // further along the speed curve, while opposite directions cancel to 0.
            x -= input.IsActionDown(kActionScrollLeft) ? 1.0f : 0.0f;
            x += input.IsActionDown(kActionScrollRight) ? 1.0f : 0.0f;
            y += input.IsActionDown(kActionScrollUp) ? 1.0f : 0.0f;
            y -= input.IsActionDown(kActionScrollDown) ? 1.0f : 0.0f;
        }
        const float width = scene.GetCurveWidth();
        const float depth = scene.GetCurveDepth();
        // Sent even when both inputs are 0, so that the velocity of an earlier frame is replaced
        // once the pointer leaves the edge.
        scene.SetScrollVelocity(CameraScrollSpeed(x, width, depth, context.maxSpeed),
                                CameraScrollSpeed(y, width, depth, context.maxSpeed));
    }
    if ((allowed & kCameraViewSwitch) != 0 && !scene.IsCameraClipPlaying() &&
        input.IsActionPressed(kActionViewSwitch))
    {
        scene.ToggleCameraView();
    }
}

bool ForwardPointerToMovie(GFxMovieView& movie, const PointerFrame& pointer)
{
    if (pointer.overInterface)
    {
        return false;
    }
    // Tested before the events: a click that hides the content under the pointer still belongs to
    // the movie, not to the board beneath it.
    const bool over = movie.HitTest(pointer.x, pointer.y, HitTest_ShapesNoInvisible);
    // The move goes first so that the movie knows the new position before a click arrives there.
    if (pointer.moving)
    {
        SendMouse(movie, GFxEvent_MouseMove, pointer.x, pointer.y);
    }
    if (pointer.leftPressed)
    {
        SendMouse(movie, GFxEvent_MouseDown, pointer.x, pointer.y);
    }
    else if (pointer.leftReleased)
    {
        SendMouse(movie, GFxEvent_MouseUp, pointer.x, pointer.y);
    }
    return over;
}

void ForwardMouseToMovie(GFxMovieView& movie, GameInput& input)
{
    PointerFrame pointer;
    input.GetPointerPosition(pointer.x, pointer.y);
    pointer.overInterface = input.IsMouseOverUi();
    pointer.moving = input.IsPointerMoving();
    // Read before the flag is set: the flag hides the mouse buttons from everything after.
    pointer.leftPressed = input.IsActionPressed(kActionLeftButton);
    pointer.leftReleased = input.IsActionReleased(kActionLeftButton);
    // Movies further down this frame, and the game's own mouse buttons, leave the pointer alone.
    if (ForwardPointerToMovie(movie, pointer))
    {
        // The flag is raised here but never lowered: a miss must not undo the claim of a movie
        // served earlier in the frame.
        input.SetMouseOverUi(true);
    }
}

PickResult PickTileUnderCursor(float x, float y, const PickCamera& camera, CollisionWorld& world,
                               const CollisionGroupMask& query, int32_t& row, int32_t& column)
{
    const float w = static_cast<float>(camera.viewportWidth);
    const float h = static_cast<float>(camera.viewportHeight);
    const Matrix4x4& p = camera.projection;
    if (w <= 0.0f || h <= 0.0f || p[0] == 0.0f || p[5] == 0.0f)
    {
        return kPickNothing;
    }
    // Maps the pixel to -1 … 1 and undoes the lens scale, giving a point one unit ahead of the
    // camera. For x = 600 in a width of 800 that is 0.5 before the division; y is negated because
    // pixel rows grow downwards.
    const float cx = (2.0f * x / w - 1.0f) / p[0];
    const float cy = -(2.0f * y / h - 1.0f) / p[5];
    const Matrix4x4& m = camera.world;
    // Only the three axis rows of the world matrix take part, as this is a direction; the
    // translation in elements 12 to 14 becomes the start of the ray.
    Vector3 direction(cx * m[0] + cy * m[4] + m[8], cx * m[1] + cy * m[5] + m[9],
                      cx * m[2] + cy * m[6] + m[10]);
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length <= 0.0f)
    {
        return kPickNothing;
    }
    const Vector3 from(m[12], m[13], m[14]);
    const float scale = kPickRayLength / length;
    const Vector3 to(from.x + direction.x * scale, from.y + direction.y * scale,
                     from.z + direction.z * scale);
    CollisionHit hit;
    const Vector<CollisionObject*> none;
    if (world.RayTest(from, to, hit, &query, 0, none) != 0 || hit.object == nullptr)
    {
        return kPickNothing;
    }
    // The cast is unchecked, so any object the query lets through must carry either a PickRecord
    // or null as its user data.
    const PickRecord* record = reinterpret_cast<const PickRecord*>(hit.object->GetUserData());
    if (record == nullptr)
    {
        return kPickNothing;
    }
    row = record->row;
    column = record->column;
    // Kinds 1 to 3 have no enumerator; the fixed int32_t base of PickResult lets the cast carry
    // them.
    return record->kind >= 0 && record->kind <= 3 ? static_cast<PickResult>(record->kind) : kPickNothing;
}

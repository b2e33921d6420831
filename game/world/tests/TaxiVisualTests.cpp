// The carrier's legs, its stops, the two moments, its trails and its lights.

#include "Core/Delegate.h"
#include "Core/Matrix4x4.h"
#include "Core/Quaternion.h"
#include "Render/SceneNode.h"
#include "model/Tile.h"
#include "world/LevelScene.h"
#include "world/TaxiVisual.h"
#include "world/WorldEffects.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace
{
// Logs one letter for each callback, so a single string shows the order of the two moments and how
// often each came.
struct Moments
{
    void PickUp() { log += "P"; }
    void DropOff() { log += "D"; }
    std::string log;
};

TEST(TaxiVisual, EachMomentFiresOnceAndTheAirshipLeaves350PastTheTarget)
{
    // The frames go from 1/144 s to 100 s. The longest ones could carry the airship past several
    // stops at once, and both moments still have to come, in order and once.
    for (float frame : {1.0f / 144.0f, 1.0f / 60.0f, 1.0f / 30.0f, 1.0f, 100.0f})
    {
        SCOPED_TRACE(frame);
        Tile source(0, TilePosition{0, 0});
        Tile target(5, TilePosition{3, 2});
        Moments moments;
        TaxiVisual taxi(nullptr, nullptr, nullptr, source, target, 0, MakeDelegate(&moments, &Moments::PickUp),
                        MakeDelegate(&moments, &Moments::DropOff));
        taxi.Start();
        // A paused frame moves nothing.
        const Vector3 start = taxi.GetPosition();
        taxi.Update(0.0f);
        EXPECT_FLOAT_EQ(taxi.GetPosition().x, start.x);
        EXPECT_FLOAT_EQ(taxi.GetPosition().z, start.z);
        int frames = 0;
        for (; !taxi.IsFinished() && frames < 100000; ++frames)
        {
            taxi.Update(frame);
            // Checked after each update: the pick-up has been logged exactly when the phase has
            // reached the flight with the soldiers, neither earlier nor later.
            EXPECT_EQ(moments.log.size() >= 1, taxi.GetPhase() >= kTaxiFlyingWithSoldiers);
        }
        EXPECT_TRUE(taxi.IsFinished());
        EXPECT_EQ(moments.log, "PD");
        EXPECT_EQ(taxi.GetPhase(), kTaxiDone);
        // The distance is a lower bound, as the last frame may carry the airship beyond it.
        EXPECT_GE((taxi.GetCruisePoint(false) - taxi.GetPosition()).Length(), kTaxiLeaveDistance);
        // An update after the end must not fire a callback again.
        taxi.Update(frame);
        EXPECT_EQ(moments.log, "PD");
    }
}

TEST(TaxiVisual, TheApproachStops23BeforeTheCruisePointEvenWhenAFrameWouldPassIt)
{
    Tile source(0, TilePosition{1, 1});
    Tile target(5, TilePosition{4, 3});
    for (float frame : {1.0f / 60.0f, 0.5f, 5.0f})
    {
        SCOPED_TRACE(frame);
        // Empty callbacks are allowed; the flight goes on without anyone to tell.
        TaxiVisual taxi(nullptr, nullptr, nullptr, source, target, 1, TaxiVisual::Callback(),
                        TaxiVisual::Callback());
        taxi.Start();
        const Vector3 s = taxi.GetCruisePoint(true);
        EXPECT_NEAR((s - taxi.GetPosition()).Length(), kTaxiStartDistance, 1e-3f);
        EXPECT_FLOAT_EQ(s.y, 20.0f);
        while (taxi.GetPhase() == kTaxiFlyingToSource)
        {
            taxi.Update(frame);
        }
        // The pick-up point is compared rather than the current position, because a long frame may
        // already have moved the airship on by the time the loop ends.
        const Vector3 stop = taxi.GetPickUpPoint();
        const Vector3 expected = s - taxi.GetDirection() * kTaxiStopDistance;
        EXPECT_NEAR(stop.x, expected.x, 1e-3f);
        EXPECT_NEAR(stop.y, expected.y, 1e-3f);
        EXPECT_NEAR(stop.z, expected.z, 1e-3f);
    }
}

TEST(TaxiStop, TheMomentFiresOnceWhenHalfTheClipIsReachedOrPassed)
{
    // A 1.2 s clip played at 30, 60 and 144 frames a second, in 1 s frames, and started past its half
    // by a long frame: the callback is due exactly once.
    struct Case
    {
        float start;
        float dt;
    };
    // Half of the clip is 0.6 s. The start at 0.9 s is already beyond it, so the first step fires,
    // and the 5 s step jumps from 0 to the end and must fire too.
    for (const Case& c : {Case{0.0f, 1.0f / 30.0f}, Case{0.0f, 1.0f / 60.0f}, Case{0.0f, 1.0f / 144.0f},
                          Case{0.0f, 1.0f}, Case{0.9f, 1.0f / 30.0f}, Case{0.0f, 5.0f}})
    {
        SCOPED_TRACE(c.dt);
        const float end = 1.2f;
        float t = c.start;
        bool fired = false;
        int fires = 0;
        while (t < end)
        {
            // The time is held at the end of the clip, so the half is still tested on the last
            // step and the loop then stops.
            t = t + c.dt < end ? t + c.dt : end;
            if (IsHalfClipReached(t, end, fired))
            {
                // The caller keeps the flag; once it is set, later steps past the half no longer
                // count.
                fired = true;
                ++fires;
            }
        }
        EXPECT_EQ(fires, 1);
    }
}

TEST(TaxiVisual, TrailsComeOneUpdateLateByFactionAndLightsSwitchOncePerPhase)
{
    // Indexed by faction; the last, 4, has no trails at all.
    const uint32_t expected[] = {4, 3, 3, 2, 0};
    for (int32_t faction = 0; faction < 5; ++faction)
    {
        SCOPED_TRACE(faction);
        TransformNode root(HashedName("root"));
        SceneNode* container = root.AddTransformNode(HashedName("TN_TileContainer"));
        Tile source(0, TilePosition{0, 0});
        Tile target(5, TilePosition{3, 2});
        TaxiVisual taxi(nullptr, container, nullptr, source, target, faction, TaxiVisual::Callback(),
                        TaxiVisual::Callback());
        taxi.Start();
        // The paused update doesn't count towards the delay: the first update with time in it
        // brings no trails, the second does.
        taxi.Update(0.0f);
        taxi.Update(1.0f / 60.0f);
        EXPECT_TRUE(taxi.GetTrails().IsEmpty());
        taxi.Update(1.0f / 60.0f);
        EXPECT_EQ(taxi.GetTrails().Size(), expected[faction]);
        EXPECT_EQ(GetTaxiTrailCount(faction), expected[faction]);
    }
    Tile source(0, TilePosition{0, 0});
    Tile target(5, TilePosition{3, 2});
    TaxiVisual taxi(nullptr, nullptr, nullptr, source, target, 2, TaxiVisual::Callback(), TaxiVisual::Callback());
    // Only the change to phase 1 and the change to phase 3 switch the lights. The repeats and the
    // phases 0, 2 and 4 do nothing, so the list gives three switches: on, off and on again.
    for (int32_t phase : {0, 1, 1, 2, 2, 3, 3, 4, 0, 4, 1})
    {
        taxi.UpdateLights(phase);
    }
    // On at 1, off at 3, on again at 1.
    EXPECT_EQ(taxi.GetLightSwitches(), 3u);
    EXPECT_EQ(taxi.GetLightsOn(), 1);
}

TEST(TaxiVisual, ItsTrailsAreItsOwnNotAnEarlierCarriersFadingOnes)
{
    TransformNode root(HashedName("root"));
    SceneNode* container = root.AddTransformNode(HashedName("TN_TileContainer"));
    // An earlier carrier's stopped trail, still fading under the same name.
    SceneNode* fading = root.AddTransformNode(HashedName("taxi_trail_effect_1"));
    Tile source(0, TilePosition{0, 0});
    Tile target(5, TilePosition{3, 2});
    TaxiVisual taxi(nullptr, container, nullptr, source, target, 0, TaxiVisual::Callback(), TaxiVisual::Callback());
    taxi.Start();
    taxi.Update(1.0f / 60.0f);
    taxi.Update(1.0f / 60.0f);
    ASSERT_EQ(taxi.GetTrails().Size(), 4u);
    SceneNode* own = taxi.GetTrailNode(0);
    ASSERT_NE(own, nullptr);
    // Both nodes have the same name, so a lookup by name could return the fading one; the carrier
    // has to hold on to the node it made.
    EXPECT_NE(own, fading);
    EXPECT_EQ(own->GetName(), HashedName("taxi_trail_effect_1"));
    // Once the scene has deleted it, the carrier no longer reaches it.
    own->Remove();
    EXPECT_EQ(taxi.GetTrailNode(0), nullptr);
    // The fading node hangs under the root, not the container, so the search succeeds only when
    // given its actual parent.
    EXPECT_EQ(FindLiveChild(&root, SceneNodeRef(fading)), fading);
    EXPECT_EQ(FindLiveChild(container, SceneNodeRef(fading)), nullptr);
}

namespace
{
// Nodes made in one slot, so a node made after one is deleted takes its address, as the allocator
// may do with a deleted effect node and the next shot's trail.
class SlotNode final : public TransformNode
{
public:
    using TransformNode::TransformNode;
    // Each node made this way gets the same storage, so at most one may be alive at a time. The
    // check makes sure that the object fits in it.
    static void* operator new(size_t size)
    {
        EXPECT_LE(size, sizeof(s_slot));
        return s_slot;
    }
    // The storage is static, so there is nothing to give back; the next node simply takes it over.
    static void operator delete(void*) {}

private:
    alignas(std::max_align_t) static unsigned char s_slot[sizeof(TransformNode) + 64];
};
alignas(std::max_align_t) unsigned char SlotNode::s_slot[sizeof(TransformNode) + 64];
} // namespace

TEST(TaxiVisual, AHeldTrailIsNotALaterNodeAtItsAddress)
{
    TransformNode root(HashedName("root"));
    SceneNode* first = root.AddChild(new SlotNode(HashedName("cannon_trail_effect")));
    // Taken while the first node is alive and kept after its removal, as a visual does with its
    // trail.
    const SceneNodeRef held(first);
    EXPECT_EQ(FindLiveChild(&root, held), first);
    first->Remove();
    SceneNode* second = root.AddChild(new SlotNode(HashedName("cannon_trail_effect")));
    // If the address were not reused, the checks after this would prove nothing. Since name and
    // address are now both equal, the reference must tell the two nodes apart by something else.
    ASSERT_EQ(second, first) << "the later node took the address";
    EXPECT_EQ(FindLiveChild(&root, held), nullptr);
    EXPECT_EQ(FindLiveChild(&root, SceneNodeRef(second)), second);
}

TEST(TrailRotation, AStandardConversionGivesTheMatrixRotationBack)
{
    const Quaternion identity = RotationOfMatrix(Matrix4x4());
    EXPECT_FLOAT_EQ(identity.w, 1.0f);
    EXPECT_FLOAT_EQ(identity.y, 0.0f);
    for (float angle : {0.3f, 1.5f, 3.0f, 4.5f, 6.0f})
    {
        for (const Vector3& axis : {Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0.6f, 0.0f, 0.8f)})
        {
            const Quaternion q = Quaternion::FromAxisAngle(angle, axis);
            const Quaternion back = RotationOfMatrix(Matrix4x4::FromQuaternion(q));
            // A quaternion and its negative stand for the same rotation, so the dot product may be
            // 1 or -1. Angles above pi, such as 4.5, give a negative w, and the conversion back
            // may return the opposite sign.
            EXPECT_NEAR(std::fabs(Quaternion::Dot(q, back)), 1.0f, 1e-4f) << angle;
        }
    }
}
} // namespace

// Animation records, track sampling and the player: look-up with its fallbacks, the track kinds, the
// sampled key pair and fraction, the controller's binding rules and damaged records.

#include "Core/ByteReader.h"
#include "Core/FatalError.h"
#include "Core/HashedName.h"
#include "Core/PropertyDescriptor.h"
#include "Core/ResourceScope.h"
#include "Core/String.h"
#include "Core/TypeDescriptor.h"
#include "Render/Animation.h"
#include "Render/AnimationController.h"
#include "Render/AnimationManager.h"
#include "Render/AnimationSectionLoader.h"
#include "Render/SceneNode.h"
#include "Render/tests/AnimationRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using animation_test::AnimationRecord;

// Writes small records by hand or with a builder, reads or files them, and compares what is
// sampled or written to properties with values worked out beforehand. The fixtures give each test
// a new manager with a parent and a child scope, where clips are filed before a controller plays
// them. A controller needs an instance before a track can be bound, and bindings before an update
// shows anything; an update of 0 seconds writes the pose without moving time. Damaged records are
// read twice, through the loader in a child process and by the reader alone in this one.
constexpr float kEndMargin = 1.1920928955078125e-05f;

const ValueProperty* PropertyOf(TransformNode& node, const char* name)
{
    // The cast is unchecked, so the name must be that of a value property of the node, as "Scale",
    // "Translation" and "Rotation" are.
    return static_cast<const ValueProperty*>(node.GetClassDescriptor().FindProperty(HashText(name)));
}

class AnimationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager comes first because the tests file clips through it. The scope ids 1 and 2
        // are the numbers that tests pass when they file a clip or create a group.
        CreateAnimationManager();
        root = ResourceScope::Create(1);
        child = root->CreateChild(2);
    }
    void TearDown() override
    {
        // The scopes are taken down while the manager still exists; only the root is released here
        // by hand.
        root->Destroy();
        delete root;
        DestroyAnimationManager();
    }

    ResourceScope* root = nullptr;
    ResourceScope* child = nullptr;
};

TEST_F(AnimationFixture, AHandWrittenRecordReadsItsKeysAndTracks)
{
    // keyCount 2, 4 keys per second, two tracks: node 1 / property 2 float linear {1.0, 3.0}, and one
    // of kinds (2, 0, 2), which is read over.
    const uint8_t bytes[] = {
        0xEF, 0xBE, 0xAD, 0xDE, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
        // track 1
        0x01, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0, 0, 0, 0x01, 0, 0, 0,
        0x0C, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x40, 0x40,
        // track 2
        0x03, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0x00, 0, 0, 0, 0x02, 0, 0, 0,
        0x05, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x07};
    // The animation's own id, 9, plays no part in the track ids checked below.
    Animation animation(9);
    ByteReader reader(bytes, sizeof bytes);
    ASSERT_EQ(animation.Read(reader), nullptr);
    // The second track is not stored, but its bytes must still be consumed, or a track after it
    // would be read from the wrong place.
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(animation.GetKeyCount(), 2u);
    EXPECT_EQ(animation.GetKeysPerSecond(), 4u);
    // Two keys span one interval, so the duration is (2 - 1) / 4 = 0.25 s.
    EXPECT_FLOAT_EQ(animation.GetDuration(), 0.25f);
    ASSERT_EQ(animation.GetNumTracks(), 1u);
    // A track id is the property hash times 65599 plus the node hash, here 131199. It is spelled
    // out as arithmetic so that the test does not lean on the hash helper.
    const uint64_t id = 2ull * 65599ull + 1ull;
    ASSERT_TRUE(animation.HasTrack(id));
    const AnimationTrack* track = animation.GetTrack(id);
    EXPECT_EQ(track->GetName(), id);
    EXPECT_EQ(track->GetValueType(), PropertyType::Float);
    // The 4 leading bytes are counted along with the two floats: 4 + 2 * 4 = 12.
    EXPECT_EQ(track->GetValueByteCount(), 12u);
    float key1 = 0.0f;
    // Key 1 is the second float, 00 00 40 40 or 3.0, which shows that the 4 leading bytes are not
    // taken for a key.
    std::memcpy(&key1, track->GetKey(1), 4);
    EXPECT_EQ(key1, 3.0f);
}

TEST_F(AnimationFixture, TheRegistryMakesTheFiveKindsAndNothingElse)
{
    // The three numbers select the kind together: value kind 2 is stored with interpolation 1 but
    // not with 2. In the rows that are not stored the type is only a filler and is not checked.
    const struct
    {
        uint32_t value, reserved, interpolation;
        bool stored;
        PropertyType type;
    } cases[] = {
        {1, 0, 1, true, PropertyType::Float},       {1, 0, 0, true, PropertyType::Float},
        {3, 0, 2, true, PropertyType::Quaternion},  {2, 0, 1, true, PropertyType::Vector3},
        {0, 0, 0, true, PropertyType::Bool},        {2, 0, 2, false, PropertyType::Bool},
        {0, 5, 0, false, PropertyType::Bool},       {3, 0, 1, false, PropertyType::Bool},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.value << ", " << c.reserved << ", " << c.interpolation);
        AnimationRecord record(2, 30);
        // 32 bytes hold two keys of the widest kind, a quaternion of 16 bytes, so no row can fail
        // for want of values.
        record.Track("n", "p", c.value, c.reserved, c.interpolation, std::vector<uint8_t>(32, 0));
        Animation animation(1);
        ByteReader reader(record.Bytes().data(), record.Bytes().size());
        // A kind that is not known is no damage: the read succeeds and the track is simply absent.
        ASSERT_EQ(animation.Read(reader), nullptr);
        const uint64_t id = HashCombine(HashText("n"), HashText("p"));
        ASSERT_EQ(animation.HasTrack(id), c.stored);
        if (c.stored)
        {
            EXPECT_EQ(animation.GetTrack(id)->GetValueType(), c.type);
        }
    }
}

TEST_F(AnimationFixture, TheLaterOfTwoTracksWithOneIdIsKeptAndNoTracksBindNothing)
{
    AnimationRecord record(2, 1);
    // Both tracks have the same node and property and so the same id; only their values tell which
    // one survived.
    record.Floats("n", "p", kInterpolationStep, {1.0f, 1.0f}).Floats("n", "p", kInterpolationStep, {2.0f, 2.0f});
    Animation animation(1);
    ByteReader reader(record.Bytes().data(), record.Bytes().size());
    ASSERT_EQ(animation.Read(reader), nullptr);
    ASSERT_EQ(animation.GetNumTracks(), 1u);
    float key = 0.0f;
    std::memcpy(&key, animation.GetTrack(HashCombine(HashText("n"), HashText("p")))->GetKey(0), 4);
    EXPECT_EQ(key, 2.0f);

    // Keys without tracks make a sound record. The clip can be filed and played, but it offers
    // nothing to bind.
    ResourceHandle empty = AnimationRecord(5, 10).File(1, "empty");
    EXPECT_EQ(empty.Get<Animation>()->GetNumTracks(), 0u);
    AnimationController controller;
    controller.AddInstance(empty, 0.0f, 1.0f, 1.0f, false);
    EXPECT_FALSE(controller.CanBind(HashText("n"), HashText("Translation"), PropertyType::Vector3));
}

TEST_F(AnimationFixture, FindFallsBackToGroupZeroAndToTheParentScope)
{
    // Filed in scope 1 under a group named like the clip, so the search from the child finds it
    // only by going up to the parent.
    AnimationRecord(3, 1).File(1, "shake");
    auto* group = static_cast<AnimationGroup*>(GetAnimationManager()->CreateGroup(2, 0));
    // Filed in group 0 of scope 2. It is never read from a record, yet creating it is enough for
    // it to count as loaded.
    group->CreateAnimation(HashText("sway"));
    ResourceHandle shake = FindAnimation(child, HashText("shake"));
    ASSERT_TRUE(shake.IsLoaded());
    // Three keys at 1 per second last (3 - 1) / 1 = 2 s, which identifies the clip as the one
    // written above.
    EXPECT_FLOAT_EQ(shake.Get<Animation>()->GetDuration(), 2.0f);
    EXPECT_TRUE(FindAnimation(child, HashText("sway")).IsLoaded());
    // The search goes up and never down: what the child scope holds is not visible from its
    // parent.
    EXPECT_FALSE(FindAnimation(root, HashText("sway")).IsLoaded());
    EXPECT_FALSE(FindAnimation(child, HashText("absent")).IsLoaded());
}

// 31 keys at 30 per second: key i holds i, so a linear track shows 30 × the sampled time.
class SamplingFixture : public AnimationFixture
{
protected:
    void SetUp() override
    {
        // The base set-up must run first, since filing the clip below needs the manager and scope
        // 1.
        AnimationFixture::SetUp();
        AnimationRecord record(31, 30);
        std::vector<uint8_t> linear(31 * 4);
        std::vector<uint8_t> step(31 * 4);
        for (int i = 0; i < 31; ++i)
        {
            const float value = static_cast<float>(i);
            std::memcpy(&linear[4 * i], &value, 4);
            std::memcpy(&step[4 * i], &value, 4);
        }
        // Both tracks hold the same values, so any difference between them comes from the
        // interpolation alone.
        record.Track("node", "Linear", kAnimationFloat, 0, kInterpolationLinear, linear);
        record.Track("node", "Step", kAnimationFloat, 0, kInterpolationStep, step);
        clip = record.File(1, "clip");
    }
    ResourceHandle clip;
};

TEST_F(SamplingFixture, KeysPairsAndFractionsAcrossAClip)
{
    EXPECT_EQ(clip.Get<Animation>()->GetDuration(), 1.0f);
    // A clip that does not loop is held just short of its end, so the last pair stays 29 and 30
    // and the next key is always in range. The fraction there is (1 - margin) * 30 - 29 = 1 - 30 *
    // margin, about 0.99964.
    const float endT = 1.0f - 30.0f * kEndMargin;
    // Time 0.11 gives 0.11 * 30 = 3.3, hence keys 3 and 4 with fraction 0.3. Looping, 1.5 wraps to
    // 0.5 and lands on key 15. A negative time is not wrapped back from the end but shows the
    // start, looping or not, and so does a NaN.
    const struct
    {
        const char* what;
        float time;
        bool loop;
        uint32_t index, next;
        float t;
    } cases[] = {
        {"start", 0.0f, false, 0, 1, 0.0f},
        {"between keys 3 and 4", 0.11f, false, 3, 4, 0.3f},
        {"at the end", 1.0f, false, 29, 30, endT},
        {"past the end", 7.5f, false, 29, 30, endT},
        {"negative time", -0.5f, false, 0, 1, 0.0f},
        {"negative time, looping", -0.5f, true, 0, 1, 0.0f},
        {"looping, half", 0.5f, true, 15, 16, 0.0f},
        {"looping, one and a half", 1.5f, true, 15, 16, 0.0f},
        {"looping, just before the end", 0.99f, true, 29, 30, 0.7f},
        {"not a number", std::nanf(""), true, 0, 1, 0.0f},
        {"not a number, not looping", std::nanf(""), false, 0, 1, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationInstance instance(clip, c.time, 1.0f, 1.0f, c.loop);
        const TrackPosition p = SampleTrackPosition(instance);
        EXPECT_EQ(p.index, c.index);
        EXPECT_EQ(p.next, c.next);
        // The tolerance is smaller than the end margin's share of the fraction, about 3.6e-4, so a
        // fraction of exactly 1 at the end would fail.
        EXPECT_NEAR(p.t, c.t, 2e-4f);
    }
}

TEST_F(SamplingFixture, AtTheEndLinearShowsTheLastKeyAndStepTheOneBefore)
{
    // Written values are seen through a recording float property on a plain object.
    struct Target : ReflectedObject
    {
        TypeDescriptor& GetClassDescriptor() const override { return ReflectedObject::Descriptor(); }
    };
    // The controller sees a Float property; each write it makes is copied and counted, and nothing
    // reaches the target object.
    struct Recorder : ValueProperty
    {
        explicit Recorder(const char* name) : ValueProperty(HashText(name)) {}
        PropertyType GetType() const override { return PropertyType::Float; }
        bool Get(const ReflectedObject*, void*) const override { return false; }
        bool Set(ReflectedObject*, const void* value) const override
        {
            std::memcpy(&last, value, 4);
            ++writes;
            return true;
        }
        bool Load(ReflectedObject*, const void*) const override { return false; }
        // Set is const, so what it records must be mutable. The start value -1 is no key of the
        // clip, which lets the first check tell a write of 0 from no write.
        mutable float last = -1.0f;
        mutable int writes = 0;
    };
    Target target;
    Recorder linear("Linear");
    Recorder step("Step");
    AnimationController controller;
    controller.AddInstance(clip, 0.0f, 1.0f, 1.0f, false);
    controller.Bind(HashText("node"), HashText("Linear"), &target, &linear);
    controller.Bind(HashText("node"), HashText("Step"), &target, &step);
    // Advances by nothing but still writes, so the value of key 0 is there at once.
    controller.Update(0.0f);
    EXPECT_EQ(linear.last, 0.0f);
    controller.Update(0.11f);
    // Linear gives 3 + 0.3 * (4 - 3) = 3.3, while the step track holds key 3 until key 4 is
    // reached.
    EXPECT_NEAR(linear.last, 3.3f, 1e-4f);
    EXPECT_EQ(step.last, 3.0f);
    // Time is now 5.11, far past the end. The sampled pair is 29 and 30 with a fraction just under
    // 1, so linear comes close to 30 and step stays on key 29.
    controller.Update(5.0f);
    EXPECT_NEAR(linear.last, 30.0f, 1e-2f);
    EXPECT_EQ(step.last, 29.0f);

    // Weight 0 writes nothing; of two weighted instances, the later one's value remains.
    AnimationController weighted;
    weighted.AddInstance(clip, 0.5f, 1.0f, 0.0f, false);
    weighted.Bind(HashText("node"), HashText("Step"), &target, &step);
    // The recorder is shared with the first controller and has counted its writes already, so only
    // the difference matters.
    const int before = step.writes;
    weighted.Update(0.0f);
    EXPECT_EQ(step.writes, before);
    // Instances added after the binding was made are played through it as well.
    weighted.AddInstance(clip, 0.2f, 1.0f, 1.0f, false);
    weighted.AddInstance(clip, 0.4f, 1.0f, 1.0f, false);
    weighted.Update(0.0f);
    // Both weighted instances write in the order they were added and nothing is blended: first 0.2
    // * 30 = 6, then 0.4 * 30 = 12, which remains.
    EXPECT_EQ(step.writes, before + 2);
    EXPECT_EQ(step.last, 12.0f);
}

TEST_F(AnimationFixture, QuaternionKeysAreWxyzAndOneKeyClipsShowKeyZero)
{
    // The second key has y = 1 and w = 0, a half turn about y, so a mix-up of the component order
    // would show in w and y below.
    ResourceHandle turn = AnimationRecord(2, 1)
                              .Rotations("n", "Rotation", {Quaternion(1, 0, 0, 0), Quaternion(0, 0, 1, 0)})
                              .Vectors("n", "Translation", {{0, 0, 0}, {10, 20, 30}})
                              .File(1, "turn");
    // One key spans no interval, so the duration is 0. Sampling must cope with that even when
    // looping from a start time of 3.
    ResourceHandle still = AnimationRecord(1, 30).Vectors("n", "Scale", {{2, 3, 4}}).File(1, "still");
    EXPECT_EQ(still.Get<Animation>()->GetDuration(), 0.0f);

    TransformNode node(HashedName("n"));
    // A rotation that is neither key, so the check for w = 1 and y = 0 proves that key 0 was
    // written.
    node.SetRotation(Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    AnimationController controller;
    controller.AddInstance(turn, 0.0f, 1.0f, 1.0f, false);
    controller.AddInstance(still, 3.0f, 1.0f, 1.0f, true);
    for (const char* name : {"Rotation", "Translation", "Scale"})
    {
        controller.Bind(HashText("n"), HashText(name), &node, PropertyOf(node, name));
    }
    controller.Update(0.0f);
    EXPECT_EQ(node.GetRotation().w, 1.0f);
    EXPECT_EQ(node.GetRotation().y, 0.0f);
    EXPECT_TRUE(Vector3::Equals(node.GetScale(), Vector3(2, 3, 4)));
    // Half way through the one second between the keys, the half turn has become a quarter turn: w
    // and y are both cos 45° = sqrt(0.5). Translation y is half of 20.
    controller.Update(0.5f);
    EXPECT_NEAR(node.GetRotation().w, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(node.GetRotation().y, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(node.GetTranslation().y, 10.0f, 1e-4f);
    EXPECT_TRUE(Vector3::Equals(node.GetScale(), Vector3(2, 3, 4)));
}

TEST_F(AnimationFixture, BindingRulesAndAFinishingClip)
{
    // Three keys at 2 per second last 1 s. The float track deliberately carries the name of a
    // Vector3 property.
    ResourceHandle handle = AnimationRecord(3, 2)
                                .Floats("n", "Translation", kInterpolationLinear, {0, 1, 2})
                                .Vectors("n", "Scale", {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}})
                                .File(1, "clip");
    AnimationController controller;
    controller.AddInstance(handle, 0.0f, 2.0f, 1.0f, false);
    // Same clip at weight 0: it counts when instances are found and tracks are listed, but it
    // writes nothing over the first one's values.
    controller.AddInstance(handle, 0.5f, 1.0f, 0.0f, false);
    // The first of two instances of the same animation is the one found.
    EXPECT_FLOAT_EQ(controller.FindInstance(HashText("clip"))->GetTime(), 0.0f);
    EXPECT_EQ(controller.FindInstance(HashText("other")), nullptr);
    EXPECT_FALSE(controller.IsPlaying(HashText("other")));

    TransformNode node(HashedName("n"));
    // The track exists, but its values are floats, so it cannot drive a Vector3.
    EXPECT_FALSE(controller.CanBind(HashText("n"), HashText("Translation"), PropertyType::Vector3));
    EXPECT_TRUE(controller.CanBind(HashText("n"), HashText("Scale"), PropertyType::Vector3));
    // Tracks are listed once for each instance, even when the clip is the same: 2 tracks * 2
    // instances = 4.
    EXPECT_EQ(controller.ListUnboundTrackIds().Size(), 4u);
    controller.Bind(HashText("n"), HashText("Scale"), &node, PropertyOf(node, "Scale"));
    // A track that is bound already cannot be bound again.
    EXPECT_FALSE(controller.CanBind(HashText("n"), HashText("Scale"), PropertyType::Vector3));
    EXPECT_TRUE(controller.IsBound(HashText("n"), HashText("Scale")));
    // One binding covers the Scale track of both instances, which leaves the two float tracks.
    EXPECT_EQ(controller.ListUnboundTrackIds().Size(), 2u);

    // Rate 2 over an end time of 1.0: finished after 0.5 s, then keeps the end pose.
    AnimationInstance* instance = controller.FindInstance(HashText("clip"));
    EXPECT_FLOAT_EQ(instance->GetEndTime(), 1.0f);
    controller.Update(0.25f);
    EXPECT_LT(instance->GetTime(), instance->GetEndTime());
    // At rate 2 a step of 0.25 s moves the clip to 0.5 s, which is key 1 at 2 keys per second.
    EXPECT_NEAR(node.GetScale().x, 2.0f, 1e-5f);
    controller.Update(0.25f);
    EXPECT_GE(instance->GetTime(), instance->GetEndTime());
    // The end pose is sampled slightly before the last key, so the tolerance is wider here than in
    // the middle of the clip.
    EXPECT_NEAR(node.GetScale().x, 3.0f, 1e-3f);
    controller.Update(1.0f);
    EXPECT_NEAR(node.GetScale().x, 3.0f, 1e-3f);
    controller.Rewind();
    EXPECT_FLOAT_EQ(instance->GetTime(), 0.0f);
    // No update runs in between: rewinding writes the start pose by itself.
    EXPECT_EQ(node.GetScale().x, 1.0f);
}

// Two clips may carry one node property with values of different types: a binding writes only values
// of its own type, read with their own key size, and only into a property of that type.
TEST_F(AnimationFixture, ABindingSkipsTracksAndPropertiesOfAnotherType)
{
    struct Target : ReflectedObject
    {
        TypeDescriptor& GetClassDescriptor() const override { return ReflectedObject::Descriptor(); }
    };
    // Like a real translation property in name and type, but it records the 12 bytes it is given
    // and counts the writes.
    struct Recorder : ValueProperty
    {
        Recorder() : ValueProperty(HashText("Translation")) {}
        PropertyType GetType() const override { return PropertyType::Vector3; }
        bool Get(const ReflectedObject*, void*) const override { return false; }
        bool Set(ReflectedObject*, const void* value) const override
        {
            std::memcpy(&last, value, sizeof last);
            ++writes;
            return true;
        }
        bool Load(ReflectedObject*, const void*) const override { return false; }
        mutable Vector3 last;
        mutable int writes = 0;
    };
    ResourceHandle floats =
        AnimationRecord(2, 1).Floats("n", "Translation", kInterpolationLinear, {5, 5}).File(1, "floats");
    ResourceHandle vectors = AnimationRecord(2, 1).Vectors("n", "Translation", {{1, 2, 3}, {1, 2, 3}}).File(1, "vectors");
    Target target;

    // The Vector3 binding comes from the first instance; the float track of the second is not its kind.
    Recorder recorder;
    AnimationController controller;
    controller.AddInstance(vectors, 0.0f, 1.0f, 1.0f, false);
    controller.AddInstance(floats, 0.0f, 1.0f, 1.0f, false);
    ASSERT_TRUE(controller.CanBind(HashText("n"), HashText("Translation"), PropertyType::Vector3));
    controller.Bind(HashText("n"), HashText("Translation"), &target, &recorder);
    controller.Update(0.0f);
    // A second write would mean that the float track's 4-byte keys had been read as a Vector3.
    EXPECT_EQ(recorder.writes, 1);
    EXPECT_TRUE(Vector3::Equals(recorder.last, Vector3(1, 2, 3)));

    // Here the first instance's float track is bound to the Vector3 property: it writes nothing.
    Recorder other;
    AnimationController reversed;
    reversed.AddInstance(floats, 0.0f, 1.0f, 1.0f, false);
    reversed.AddInstance(vectors, 0.0f, 1.0f, 1.0f, false);
    // The second instance's Vector3 track is what allows the binding; a float track alone would be
    // refused.
    ASSERT_TRUE(reversed.CanBind(HashText("n"), HashText("Translation"), PropertyType::Vector3));
    reversed.Bind(HashText("n"), HashText("Translation"), &target, &other);
    reversed.Update(0.0f);
    EXPECT_EQ(other.writes, 0);
}

// A clip on a small tree: "root" moves, "arm" turns and scales, the tree below stays as it was.
TEST_F(AnimationFixture, AClipOnANodeTreeShowsTheKeysWorkedOutByHand)
{
    // Keys lie at 0, 0.5 and 1 s. The arm's rotations are 0, 90 and 180 degrees about z, since w
    // and z hold the cosine and sine of half the angle.
    ResourceHandle clip = AnimationRecord(3, 2)
                              .Vectors("root", "Translation", {{0, 0, 0}, {4, 0, 0}, {4, 8, 0}})
                              .Rotations("arm", "Rotation",
                                         {Quaternion(1, 0, 0, 0), Quaternion(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)),
                                          Quaternion(0, 0, 0, 1)})
                              .Vectors("arm", "Scale", {{1, 1, 1}, {1, 1, 1}, {3, 3, 3}})
                              .File(1, "wave");
    // Hides the fixture's scope of the same name for the rest of this test.
    TransformNode root(HashedName("root"));
    auto* arm = static_cast<TransformNode*>(root.AddChild(new TransformNode(HashedName("arm"))));
    auto* hand = static_cast<TransformNode*>(arm->AddChild(new TransformNode(HashedName("hand"))));
    AnimationController controller;
    controller.AddInstance(clip, 0.0f, 1.0f, 1.0f, false);
    for (TransformNode* node : {&root, arm, hand})
    {
        for (const char* name : {"Scale", "Translation", "Rotation"})
        {
            const ValueProperty* property = PropertyOf(*node, name);
            // All nine pairs of node and property are tried, and only those with a track of the
            // right type pass: translation of the root, rotation and scale of the arm. The hand
            // gets nothing.
            if (controller.CanBind(node->GetName().Value(), HashText(name), property->GetType()))
            {
                controller.Bind(node->GetName().Value(), HashText(name), node, property);
            }
        }
    }
    EXPECT_EQ(controller.GetNumBindings(), 3u);

    const float h = std::sqrt(0.5f);
    // At 0.75 s the position is 0.75 * 2 = 1.5, half way from key 1 to key 2. Translation y is 4
    // and scale is 2; the angle is 135 degrees, whose half is 3/8 of pi.
    const struct
    {
        float time;
        Vector3 rootTranslation;
        Quaternion armRotation;
        Vector3 armScale;
    } table[] = {
        {0.0f, {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {0.5f, {4, 0, 0}, {h, 0, 0, h}, {1, 1, 1}},
        {0.75f, {4, 4, 0}, {std::cos(3.14159265f * 3 / 8), 0, 0, std::sin(3.14159265f * 3 / 8)}, {2, 2, 2}},
        {1.0f, {4, 8, 0}, {0, 0, 0, 1}, {3, 3, 3}},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.time);
        // Setting the time alone is followed by an update of 0 seconds, which writes the pose for
        // exactly that time.
        controller.SetTimeOfAll(row.time);
        controller.Update(0.0f);
        for (int i = 0; i < 3; ++i)
        {
            // The components are compared through their addresses, which relies on the translation
            // being returned by reference.
            const float* expected[3] = {&row.rootTranslation.x, &row.rootTranslation.y, &row.rootTranslation.z};
            const float* actual[3] = {&root.GetTranslation().x, &root.GetTranslation().y, &root.GetTranslation().z};
            EXPECT_NEAR(*actual[i], *expected[i], 1e-3f);
        }
        EXPECT_NEAR(arm->GetRotation().w, row.armRotation.w, 1e-3f);
        EXPECT_NEAR(arm->GetRotation().z, row.armRotation.z, 1e-3f);
        EXPECT_NEAR(arm->GetScale().x, row.armScale.x, 1e-3f);
        // Scale and translation here are each node's own: the hand keeps scale 1 while its parent
        // grows to 3, and the arm does not take over the root's movement.
        EXPECT_TRUE(Vector3::Equals(hand->GetScale(), Vector3(1, 1, 1)));
        EXPECT_TRUE(Vector3::Equals(arm->GetTranslation(), Vector3(0, 0, 0)));
    }
}

// Calls OnRecord directly with one record.
class TestAnimationLoader : public AnimationSectionLoader
{
public:
    using AnimationSectionLoader::AnimationSectionLoader;
    void Record(const std::vector<uint8_t>& bytes, uint64_t group, uint64_t id)
    {
        // The group is created only when the manager does not hold it yet, so several records,
        // even from different loaders, can go into one group.
        if (!GetManager()->Contains(GetScopeId(), group))
        {
            CreateGroup(group);
        }
        DirectoryEntry entry;
        entry.groupId = group;
        entry.resourceId = id;
        entry.dataSize = uint32_t(bytes.size());
        ByteReader reader(bytes.data(), bytes.size());
        OnRecord(reader, entry);
    }
};

[[noreturn]] void ExitWithText(int code, const char* text)
{
    // Written to stderr because that is the stream a death test matches its pattern against.
    std::fprintf(stderr, "fatal %d: %s\n", code, text);
    std::fflush(stderr);
    // Leaves at once with the given code and without exit handlers or destructors, hence the
    // explicit flush before it.
    std::_Exit(code);
}

TEST_F(AnimationFixture, DamagedRecordsEndInTheNamedFatalErrorAndSoundOnesAreFiled)
{
    String packageName("test.pkg");
    PackageContext context;
    context.scope = root;
    context.packageName = &packageName;

    TestAnimationLoader loader(context);
    // The sound record goes first and creates group 0, which the damaged ones then find in place.
    loader.Record(AnimationRecord(2, 1).Floats("n", "p", kInterpolationStep, {1, 2}).Bytes(), 0, HashText("good"));
    ASSERT_TRUE(FindAnimation(root, HashText("good")).IsLoaded());

    // Three keys are declared but only two floats follow.
    std::vector<uint8_t> shortValues = AnimationRecord(3, 1).Floats("n", "p", kInterpolationLinear, {1, 2}).Bytes();
    std::vector<uint8_t> pastEnd = AnimationRecord(2, 1).Floats("n", "p", kInterpolationLinear, {1, 2}).Bytes();
    // The last value byte is cut off while the track still claims all 12.
    pastEnd.resize(pastEnd.size() - 1);
    std::vector<uint8_t> moreTracks = AnimationRecord(2, 1).Bytes();
    // Byte 12 is the low byte of the track count, so one track is announced and none follows.
    moreTracks[12] = 1;
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"no keys", AnimationRecord(0, 30).Bytes(), "has no keys"},
        {"key rate 0", AnimationRecord(2, 0).Bytes(), "key rate is 0"},
        {"values short of the keys", shortValues, "fewer values than its keys"},
        {"values past the entry", pastEnd, "tracks run past"},
        {"a track count beyond the bytes", moreTracks, "tracks run past"},
        {"header short", std::vector<uint8_t>(15, 0), "header runs past"},
    };
    for (const auto& c : cases)
    {
        // The pattern is a regular expression, so the message's own parentheses are escaped, and
        // ".*" leaves room for words before the reason.
        const std::string expected = std::string("fatal 1: Damaged resource file: test.pkg. Animation record 0 \\(id ") +
                                     std::to_string(HashText("bad")) + ", group 0\\): .*" + c.message;
        // The statement runs in a child process, so its fatal error handler does not stay set in
        // this one. Should the loader accept the record, the child leaves with code 0 and the
        // expectation of code 1 fails.
        EXPECT_EXIT(
            {
                SetFatalErrorHandler(&ExitWithText);
                TestAnimationLoader child(context);
                child.Record(c.bytes, 0, HashText("bad"));
                std::fprintf(stderr, "no fatal error\n");
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1), expected)
            << c.name;

        // In this process the reader alone: the animation keeps nothing of the record.
        Animation animation(1);
        // Without the loader, a refusal is only a returned message and no fatal error, which
        // allows a look at the animation afterwards.
        ByteReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_NE(animation.Read(reader), nullptr) << c.name;
        EXPECT_EQ(animation.GetNumTracks(), 0u);
        EXPECT_EQ(animation.GetKeyCount(), 0u);
    }
}
} // namespace

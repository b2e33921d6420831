// Clip player over loaded and missing animations.

#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/Animation.h"
#include "Render/AnimationController.h"
#include "Render/AnimationManager.h"
#include "Render/SceneNode.h"
#include "Render/tests/AnimationRecord.h"
#include "world/ClipPlayer.h"

#include <gtest/gtest.h>

namespace
{
// An animation manager with one scope holding the clip "walk" (1 s, moves "arm" and "leg").
class ClipFixture : public ::testing::Test
{
protected:
    // The record is filed under 77, the number the scope is created with, so a player given this
    // scope can find "walk". The tree's node names match the record's track names, which is what
    // binding goes by.
    void SetUp() override
    {
        CreateAnimationManager();
        scope = ResourceScope::Create(77);
        animation_test::AnimationRecord(2, 1)
            .Vectors("arm", "Translation", {{0, 0, 0}, {1, 2, 3}})
            .Rotations("leg", "Rotation", {Quaternion(1, 0, 0, 0), Quaternion(0, 1, 0, 0)})
            // A track whose type does not match the node's property stays unbound.
            .Floats("leg", "Scale", kInterpolationLinear, {1, 2})
            .File(77, "walk");
        root.AddChild(new TransformNode(HashedName("arm")))->AddChild(new TransformNode(HashedName("leg")));
    }
    // Undoes SetUp in reverse: the scope goes first and the animation manager last.
    void TearDown() override
    {
        scope->Destroy();
        delete scope;
        DestroyAnimationManager();
    }

    ResourceScope* scope = nullptr;
    TransformNode root{HashedName("root")};
};

TEST_F(ClipFixture, LoadedClipBindsTreeAndFinishesAtItsEnd)
{
    ClipPlayer player(scope, &root, HashedName("walk"), 2.0f, 1.0f, false, false);
    ASSERT_TRUE(player.HasInstance());
    // Of the three tracks, the translation of "arm" and the rotation of "leg" bind; the mismatched
    // "Scale" track is left out of the count.
    EXPECT_EQ(player.GetController()->GetNumBindings(), 2u);
    EXPECT_TRUE(player.GetController()->IsBound(HashText("leg"), HashText("Rotation")));
    EXPECT_FALSE(player.GetController()->IsBound(HashText("leg"), HashText("Scale")));
    EXPECT_FLOAT_EQ(player.GetEndTime(), 1.0f);

    // Nothing advances before Start.
    player.Update(0.25f);
    EXPECT_FLOAT_EQ(player.GetTime(), 0.0f);
    player.Start();
    // At rate 2 an update of 0.25 s moves the clip by 0.5 s. The first leaves it at 0.5 of 1.0 and
    // the second lands exactly on the end, which already counts as finished.
    player.Update(0.25f);
    EXPECT_FALSE(player.IsFinished());
    player.Update(0.25f);
    EXPECT_TRUE(player.IsFinished());
    player.Rewind();
    EXPECT_FALSE(player.IsFinished());
}

TEST_F(ClipFixture, LoopingClipNeverFinishesAndRebindKeepsTimeAndRate)
{
    ClipPlayer player(scope, &root, HashedName("walk"), 1.0f, 1.0f, true, false);
    player.Start();
    // Five clip lengths in one update still leave a looping clip unfinished.
    player.Update(5.0f);
    EXPECT_FALSE(player.IsFinished());
    player.SetTime(0.4f);
    player.SetRate(3.0f);
    TransformNode other(HashedName("arm"));
    player.Rebind(&other);
    EXPECT_FLOAT_EQ(player.GetTime(), 0.4f);
    // The time was 0.4 and the kept rate is 3, so 0.1 s gives 0.4 + 0.3 = 0.7. The player also
    // stays started across Rebind, or the time would not move.
    player.Update(0.1f);
    EXPECT_FLOAT_EQ(player.GetTime(), 0.7f);
    // The new tree is a lone "arm", so neither track of "leg" finds a node.
    EXPECT_EQ(player.GetController()->GetNumBindings(), 1u);
}

TEST_F(ClipFixture, MissingClipHasLengthZero)
{
    ClipPlayer player(scope, &root, HashedName("absent"), 1.0f, 1.0f, false, false);
    EXPECT_FALSE(player.HasInstance());
    // With no instance, starting, updating and setting a time are all accepted and leave the time
    // at 0. The end is 0 too, so the player counts as finished at once.
    player.Start();
    player.Update(1.0f);
    player.SetTime(3.0f);
    EXPECT_FLOAT_EQ(player.GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(player.GetEndTime(), 0.0f);
    EXPECT_TRUE(player.IsFinished());
    // The loop flag outweighs the zero length, and the player can be built without a scope or a
    // root.
    ClipPlayer looping(nullptr, nullptr, HashedName("absent"), 1.0f, 1.0f, true, false);
    EXPECT_FALSE(looping.IsFinished());
}
} // namespace

// Clip player over loaded and missing animations, the harvest sound set and the impact timings.

#include "Audio/SoundSystem.h"
#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "events/ClipPlayer.h"
#include "events/HarvestSounds.h"
#include "model/MatchController.h"
#include "model/Player.h"
#include "Render/Animation.h"
#include "Render/AnimationController.h"
#include "Render/AnimationManager.h"
#include "Render/SceneNode.h"

#include <gtest/gtest.h>

namespace
{
// Plays a one-second clip on a small node tree, then checks the harvest sounds and the impact
// timings on their own. The controller returns a settable frame time, 0.25 s by default, which
// UpdateByModelTime advances by, while Update takes its seconds from the caller. The fixture
// creates the animation manager, the resource scope and the clip before a test makes its players,
// so the clip can be found by name. The sound tests do their work between CreateSoundSystem and
// DestroySoundSystem.
class ClipController : public MatchController
{
public:
    ClipController() : MatchController(MatchSetupRecord{kGameModeLocal, 0, 0.0f}) {}
    float GetFrameSeconds() const override { return frameSeconds; }
    float frameSeconds = 0.25f;
};

// An animation manager with one scope holding the clip "walk" (1 s, moves "arm" and "leg").
class ClipFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateAnimationManager();
        scope = ResourceScope::Create(77);
        controller.SetResourceScope(scope);
        auto* group = static_cast<AnimationGroup*>(GetAnimationManager()->CreateGroup(77, HashText("walk")));
        ResourceHandle handle = group->CreateAnimation(HashText("walk"));
        Animation* walk = handle.Get<Animation>();
        walk->SetDuration(1.0f);
        walk->AddTrack(HashCombine(HashText("arm"), HashText("Translation")), PropertyType::Vector3);
        walk->AddTrack(HashCombine(HashText("leg"), HashText("Rotation")), PropertyType::Quaternion);
        // A track whose type does not match the node's property stays unbound.
        walk->AddTrack(HashCombine(HashText("leg"), HashText("Scale")), PropertyType::Float);
        root.AddChild(new SceneNode(HashedName("arm")))->AddChild(new SceneNode(HashedName("leg")));
    }
    // Takes things down in reverse: the scope goes first, then the manager that was created before
    // it.
    void TearDown() override
    {
        scope->Destroy();
        delete scope;
        DestroyAnimationManager();
    }

    ClipController controller;
    ResourceScope* scope = nullptr;
    SceneNode root{HashedName("root")};
};

// At rate 2 the first 0.25 s moves the clip to 0.5, and the controller's 0.25 s frame moves it to
// 1.0, its end. Rewind clears the finished state.
TEST_F(ClipFixture, LoadedClipBindsTreeAndFinishesAtItsEnd)
{
    ClipPlayer player(&controller, &root, HashedName("walk"), 0.0f, 2.0f, 1.0f, false, false);
    ASSERT_TRUE(player.HasInstance());
    EXPECT_EQ(player.GetController()->GetNumBindings(), 2u);
    EXPECT_TRUE(player.GetController()->IsBound(HashText("leg"), HashText("Rotation")));
    EXPECT_FALSE(player.GetController()->IsBound(HashText("leg"), HashText("Scale")));
    EXPECT_FLOAT_EQ(player.GetEndTime(), 1.0f);

    // Nothing advances before Start.
    player.Update(0.25f);
    EXPECT_FLOAT_EQ(player.GetTime(), 0.0f);
    player.Start();
    player.Update(0.25f);
    EXPECT_FALSE(player.IsFinished());
    player.UpdateByModelTime();
    EXPECT_TRUE(player.IsFinished());
    player.Rewind();
    EXPECT_FALSE(player.IsFinished());
}

TEST_F(ClipFixture, LoopingClipNeverFinishesAndRebindKeepsTimeAndRate)
{
    ClipPlayer player(&controller, &root, HashedName("walk"), 0.0f, 1.0f, 1.0f, true, false);
    player.Start();
    player.Update(5.0f);
    EXPECT_FALSE(player.IsFinished());
    player.SetTime(0.4f);
    player.SetRate(3.0f);
    SceneNode other(HashedName("arm"));
    player.Rebind(&other);
    EXPECT_FLOAT_EQ(player.GetTime(), 0.4f);
    player.Update(0.1f);
    // 0.4 + 0.1 x 3 = 0.7: the time and the rate set before Rebind are both still in force.
    EXPECT_FLOAT_EQ(player.GetTime(), 0.7f);
    // The new tree is the single node "arm", so the root itself can be bound, and the leg track
    // finds no node.
    EXPECT_EQ(player.GetController()->GetNumBindings(), 1u);
}

// Without a clip the player accepts the same calls, but its time stays 0 even after SetTime(3).
// Since 0 is also its end, it counts as finished, unless it loops: a looping player does not
// report an end even when there is nothing to play.
TEST_F(ClipFixture, MissingClipHasLengthZero)
{
    ClipPlayer player(&controller, &root, HashedName("absent"), 0.0f, 1.0f, 1.0f, false, false);
    EXPECT_FALSE(player.HasInstance());
    player.Start();
    player.Update(1.0f);
    player.SetTime(3.0f);
    EXPECT_FLOAT_EQ(player.GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(player.GetEndTime(), 0.0f);
    EXPECT_TRUE(player.IsFinished());
    ClipPlayer looping(nullptr, nullptr, HashedName("absent"), 0.0f, 1.0f, 1.0f, true, false);
    EXPECT_FALSE(looping.IsFinished());
}

TEST(HarvestSounds, ReplayRulesAndPositions)
{
    CreateSoundSystem(SoundOutput::Silent);
    HarvestSounds sounds;
    EXPECT_FALSE(sounds.IsHarvestSoundPlaying(0));
    sounds.PlayHarvestSound(0, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(sounds.GetHarvestChannel(0), 0);
    sounds.Setup(kFactionPirates, true);
    for (int32_t kind = 0; kind < 3; ++kind)
    {
        // Each kind is started twice in a row, so a count of 1 below means the second call was
        // ignored while the sound still played.
        sounds.PlayHarvestSound(kind, Vector3(1.0f, 2.0f, 3.0f));
        sounds.PlayHarvestSound(kind, Vector3(1.0f, 2.0f, 3.0f));
    }
    // Only the power sound starts again while it plays.
    EXPECT_EQ(sounds.GetHarvestSound(0)->GetNumPlays(), 1u);
    EXPECT_EQ(sounds.GetHarvestSound(1)->GetNumPlays(), 2u);
    EXPECT_EQ(sounds.GetHarvestSound(2)->GetNumPlays(), 1u);
    // Several harvesters: the harvest sound plays at the listener and does not follow positions.
    EXPECT_TRUE(sounds.GetHarvestSound(0)->IsHeadRelative());
    sounds.SetHarvestSoundPosition(0, Vector3(9.0f, 9.0f, 9.0f));
    // Neither the x of 1 it was played at nor the 9 set above reaches a head-relative sound; its
    // position stays 0.
    EXPECT_FLOAT_EQ(sounds.GetHarvestSound(0)->GetLastPosition().x, 0.0f);
    sounds.SetHarvestSoundPosition(1, Vector3(9.0f, 9.0f, 9.0f));
    EXPECT_FLOAT_EQ(sounds.GetHarvestSound(1)->GetLastPosition().x, 9.0f);
    sounds.PlayTileSound(kTileSoundCritical, Vector3(5.0f, 5.0f, 5.0f));
    sounds.PlayTileSound(kTileSoundCritical, Vector3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(sounds.GetTileSound(kTileSoundCritical)->GetNumPlays(), 1u);
    EXPECT_TRUE(sounds.GetTileSound(kTileSoundCritical)->IsHeadRelative());
    DestroySoundSystem();
}

TEST(HarvestSounds, RumbleFadesOnlyAfterTheDelay)
{
    CreateSoundSystem(SoundOutput::Silent);
    HarvestSounds sounds;
    sounds.StartRumble();
    // Starts are not counted: one StopRumble is enough after two of them. It only arms the fade,
    // and the rumble plays on until UpdateRumble has passed the delay.
    sounds.StartRumble();
    EXPECT_TRUE(sounds.GetRumble().IsPlaying());
    sounds.StopRumble();
    EXPECT_TRUE(sounds.GetRumble().IsFadeArmed());
    // The shipped delay is 0 unless the records say otherwise; a zero frame does not pass it.
    sounds.UpdateRumble(0.0f);
    EXPECT_TRUE(sounds.GetRumble().IsPlaying());
    sounds.UpdateRumble(0.5f);
    EXPECT_FALSE(sounds.GetRumble().IsPlaying());
    EXPECT_TRUE(sounds.GetRumble().HasFaded());
    DestroySoundSystem();
}

TEST(HarvestTimings, FactionImpactTimes)
{
    // The times are whole 24ths of a second, 59 / 24 being about 2.46 s. Index 4, past the
    // factions 0 to 3, gets 0.
    EXPECT_FLOAT_EQ(GetFactionImpactTime(0), 59.0f / 24.0f);
    EXPECT_FLOAT_EQ(GetFactionImpactTime(1), 61.0f / 24.0f);
    EXPECT_FLOAT_EQ(GetFactionImpactTime(2), 37.0f / 24.0f);
    EXPECT_FLOAT_EQ(GetFactionImpactTime(3), 49.0f / 24.0f);
    EXPECT_FLOAT_EQ(GetFactionImpactTime(4), 0.0f);
}

// An impact is reported in the frame whose step passes the moment. For faction 0, time 1.30 with a
// 0.02 frame began at 1.28 and hits, while 31 / 24, about 1.2917, does not. Times past endTime
// wrap: 3.30 - 2.0 = 1.30 hits again. Faction 4 and a clip of length 0 give no impact.
TEST(HarvestTimings, PowerHarvestImpactMoments)
{
    struct Case
    {
        int32_t faction;
        float time, endTime, frame;
        bool impact;
    };
    const Case cases[] = {
        {0, 1.30f, 2.0f, 0.02f, true},
        {0, 31.0f / 24.0f, 2.0f, 0.02f, false},
        {0, 3.30f, 2.0f, 0.02f, true},
        {1, 1.21f, 2.0f, 0.02f, true},
        {2, 0.67f, 2.0f, 0.02f, true},
        {2, 0.60f, 2.0f, 0.02f, false},
        {3, 0.55f, 2.0f, 0.02f, true},
        {3, 1.05f, 2.0f, 0.02f, true},
        // The wrap counts only once the clip has run past 1 s.
        {3, 0.01f, 2.0f, 0.02f, false},
        {3, 2.01f, 2.0f, 0.02f, true},
        {4, 1.30f, 2.0f, 0.02f, false},
        {0, 1.30f, 0.0f, 0.02f, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsPowerHarvestImpact(c.faction, c.time, c.endTime, c.frame), c.impact)
            << c.faction << " at " << c.time;
    }
}
} // namespace

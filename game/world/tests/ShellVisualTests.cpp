// The shell's arc, its clock, the scream before the impact and the arrival.

#include "Core/ResourceScope.h"
#include "Core/WideString.h"
#include "Render/AnimationManager.h"
#include "Render/Camera.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "events/ActionContext.h"
#include "match/MatchController.h"
#include "model/Board.h"
#include "model/MatchClock.h"
#include "model/MatchSession.h"
#include "model/Tile.h"
#include "model/tests/GamePropertiesFixture.h"
#include "world/LevelScene.h"
#include "world/SelectionVisuals.h"
#include "world/ShellVisual.h"
#include "world/TileNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Reports the same frame time on each call, so a test can work out how far a shell has flown after
// a number of updates. The field is public for tests to pick another frame length.
class SteadyClock : public MatchClock
{
public:
    float GetFrameSeconds() const override { return seconds; }
    TimeLimit GetTimeLimit() const override { return kTimeLimit60; }
    float seconds = 1.0f / 30.0f;
};

// A path is laid out from its lower end. When the shot goes downhill that end is the target, and
// the path counts as reversed, but GetPoint still has to run from the caller's start at 0 to the
// caller's end at 1.
TEST(ShellFlightPath, TheApexLiesFortyAboveTheHigherEndAndTheEndsAreTheCallers)
{
    struct Case
    {
        const char* what;
        Vector3 from, to;
        float apex;
        float peak;
        bool reversed;
    };
    // The apex parameter follows from the drops to both ends of a parabola. For a rise of 12 the
    // top is at 12 + 40 = 52, so the drops are 52 and 40, and sqrt(52) / (sqrt(52) + sqrt(40)) =
    // 0.5327. An apex of 0 in the table means the value isn't compared.
    const Case cases[] = {
        {"level", Vector3(0, 18, 0), Vector3(50, 18, 0), 0.5f, 58.0f, false},
        {"rise of 12 over 50", Vector3(0, 0, 0), Vector3(0, 12, -50), 0.5327f, 52.0f, false},
        {"downhill from the barrel", Vector3(0, 12, -50), Vector3(0, 0, 0), 0.5327f, 52.0f, true},
        {"target with no layers", Vector3(23.3f, 30, 0), Vector3(69.9f, 0, 0), 0.0f, 70.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ShellFlightPath path(c.from, c.to, 40.0f);
        EXPECT_EQ(path.IsReversed(), c.reversed);
        if (c.apex > 0.0f)
        {
            EXPECT_NEAR(path.GetApexParameter(), c.apex, 1e-4f);
        }
        for (float t : {0.0f, 1.0f})
        {
            const Vector3 expected = t == 0.0f ? c.from : c.to;
            const Vector3 point = path.GetPoint(t);
            EXPECT_NEAR(point.x, expected.x, 1e-3f);
            EXPECT_NEAR(point.y, expected.y, 1e-3f);
            EXPECT_NEAR(point.z, expected.z, 1e-3f);
        }
        // The top, measured from the lower end, is 40 above the higher one.
        const float s = path.GetApexParameter();
        // The apex parameter counts from the lower end, so on a reversed path the caller's
        // parameter is its complement: 1 - 0.5327 = 0.4673 for the downhill case.
        const float top = path.GetPoint(c.reversed ? 1.0f - s : s).y;
        EXPECT_NEAR(top, c.peak, 1e-3f);
        // Sampling the whole flight shows that the apex is the highest point, not just a point at
        // the right height.
        for (float t = 0.0f; t <= 1.0f; t += 0.01f)
        {
            EXPECT_LE(path.GetPoint(t).y, c.peak + 1e-3f);
        }
    }
}

TEST(ShellFlightPath, PointsOnOneVerticalGiveTheStraightSegment)
{
    // A hop in place has no horizontal distance: no division by zero.
    const ShellFlightPath path(Vector3(5, 6, 7), Vector3(5, 18, 7), 40.0f);
    // The height goes evenly from 6 to 18, so the middle is at 12; the 40 of extra height is not
    // applied here.
    const Vector3 middle = path.GetPoint(0.5f);
    EXPECT_FLOAT_EQ(middle.x, 5.0f);
    EXPECT_FLOAT_EQ(middle.y, 12.0f);
    EXPECT_FLOAT_EQ(middle.z, 7.0f);
    EXPECT_FLOAT_EQ(path.GetApexParameter(), 0.5f);
}

TEST(ShellTimeLaw, EveryFlightLastsBetweenTheTwoLimitsAndRunsFromZeroToOne)
{
    struct Case
    {
        float apex;
        float duration;
    };
    // The first two cases sit on the limits: an apex halfway gives the longest flight and an apex
    // at the very end the shortest. The third has 0 for its duration, so it is checked only
    // against the limits.
    for (const Case& c : {Case{0.5f, 2.0761f}, Case{1.0f, 1.6823f}, Case{0.5327f, 0.0f}})
    {
        SCOPED_TRACE(c.apex);
        const ShellTimeLaw law(c.apex);
        if (c.duration > 0.0f)
        {
            EXPECT_NEAR(law.GetDuration(), c.duration, 1e-4f);
        }
        EXPECT_GE(law.GetDuration(), 1.6823f - 1e-4f);
        EXPECT_LE(law.GetDuration(), 2.0761f + 1e-4f);
        EXPECT_FLOAT_EQ(law.GetParameter(0.0f), 0.0f);
        // The law has two parts that must meet: at the end of the ascent the parameter is exactly
        // the path's apex, and the rest of the time takes it on to 1.
        EXPECT_NEAR(law.GetParameter(law.ascentDuration), c.apex, 1e-5f);
        EXPECT_NEAR(law.GetParameter(law.GetDuration()), 1.0f, 1e-5f);
        // Starting below 0 lets the first sample, which is 0, pass the strict comparison. After
        // that a parameter that stalled or ran back would fail.
        float previous = -1.0f;
        for (float tau = 0.0f; tau <= law.GetDuration(); tau += 0.01f)
        {
            const float s = law.GetParameter(tau);
            EXPECT_GT(s, previous);
            previous = s;
        }
    }
}

TEST(ShellVisual, FliesOnlyFromTheShotScreamsInTheLastSecondsAndArrivesOnce)
{
    for (float frame : {1.0f / 30.0f, 1.0f / 60.0f, 0.1f, 0.5f})
    {
        SCOPED_TRACE(frame);
        SteadyClock clock;
        clock.seconds = frame;
        // Only the timer is given; without a controller, container or scope the flight is still
        // timed and moved, which is all this test looks at.
        ShellVisual shell(nullptr, nullptr, nullptr, 0, 1, CreateActionTimer(&clock));
        const float duration = shell.GetTimeLaw().GetDuration();
        EXPECT_NEAR(duration, 2.0761f, 1e-4f);
        // Before the shot an update moves nothing.
        shell.Update();
        EXPECT_FALSE(shell.HasArrived());
        EXPECT_FALSE(shell.IsFlightSoundStarted());
        // Time counts from this call on, so the update made before it is left out of the sum
        // below.
        shell.StartTrail();
        double time = 0.0;
        int updates = 0;
        // The cap keeps a shell that never lands from hanging the test; at 60 frames a second
        // about 125 updates are enough.
        while (!shell.HasArrived() && updates < 10000)
        {
            // Read before the update, so each update is judged up to and including the one that
            // starts the sound, and none after it.
            const bool screamBefore = shell.IsFlightSoundStarted();
            shell.Update();
            time += frame;
            ++updates;
            // With frames of 0.5 s, 1.0761 s are left after the second update and 0.5761 s after
            // the third, so the sound is due in the third. The small tolerance absorbs rounding in
            // the summed frame times.
            const bool due = static_cast<double>(duration) - time <= kShellScreamLead + 1e-6;
            if (!screamBefore)
            {
                // The scream starts in the first update with at most 0.84 s left.
                EXPECT_EQ(shell.IsFlightSoundStarted(), due || shell.HasArrived()) << time;
            }
        }
        EXPECT_TRUE(shell.HasArrived());
        // Arrival is noticed only at an update, so it can come up to one frame late: with frames
        // of 0.5 s the shell lands at 2.5 s.
        EXPECT_NEAR(time, duration, frame + 1e-4);
        const Vector3 landed = shell.GetPosition();
        // A further update after landing must neither move the shell nor undo the arrival.
        shell.Update();
        EXPECT_TRUE(shell.HasArrived());
        EXPECT_FLOAT_EQ(shell.GetPosition().x, landed.x);
        EXPECT_FLOAT_EQ(shell.GetPosition().y, landed.y);
    }
}

// The scene a shot is fired in: a row of standing tiles of two layers, the shell model in the scope.
class ShotController : public MatchController
{
public:
    ShotController() : MatchController(MatchSetupRecord{kGameModeLocal, 0, 0.0f}) {}
    // Null until the fixture has built its scene, since the scene itself needs the controller
    // first.
    LevelScene* GetLevelScene() const override { return scene; }
    float GetFrameSeconds() const override { return 0.0f; }
    LevelScene* scene = nullptr;
};

// Builds enough of a match to fire real shots: a scope holding the shell model, two players, a
// board of four tiles in a row and a level scene made from them.
class ShellShot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateAnimationManager();
        CreateSceneManager();
        scope = ResourceScope::Create(37);
        SceneGroup* models = static_cast<SceneGroup*>(
            GetSceneManager()->CreateGroup(scope->GetId(), HashText("VisualSceneNode")));
        Scene& shell =
            *models->CreateScene(HashedName("neutral_shell"), GetSceneObjectFactory()).Get<Scene>();
        // The name matters: ShellNodesInTheContainer counts the clones of this node by it.
        shell.GetRootNode()->AddTransformNode(HashedName("shell_TRANSFORM"));
        controller.SetResourceScope(scope);
        auto* session = new MatchSession(kGameModeLocal, 2);
        session->AddPlayer(0, WideString(u"a"), static_cast<Faction>(0), kPlayerLocalHuman, true, true, 0);
        session->AddPlayer(1, WideString(u"b"), static_cast<Faction>(1), kPlayerComputer, false, false, 0);
        auto* board = new Board(4, 1, nullptr);
        // Tiles are made standing and given their layers before the level scene is set up from the
        // board.
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            board->GetTile(t)->SetState(kTileStanding);
            board->GetTile(t)->SetNumLayers(2);
        }
        session->SetBoard(board);
        session->SetCurrentPlayer(0);
        controller.SetMatchSession(session);
        scene = std::make_unique<LevelScene>(&controller, nullptr);
        scene->SetUpScene(0, 0.0f, nullptr);
        // Scene and controller refer to each other, so this link can be made only once the scene
        // exists.
        controller.scene = scene.get();
    }
    void TearDown() override
    {
        // The controller's pointer is cleared before the scene goes, so it can't hand out a
        // deleted scene. The scope follows, and the managers come last because the scene and scope
        // were made with them in place.
        controller.scene = nullptr;
        scene.reset();
        scope->Destroy();
        delete scope;
        DestroySceneManager();
        DestroyAnimationManager();
    }

    // A barrel on the source tile: its base and tip as the cannon model places them.
    void AddBarrel(uint32_t tile, const Vector3& base, const Vector3& tip)
    {
        SceneNode* building =
            scene->GetTileNodeSlot(tile)->GetRootNode()->AddTransformNode(HashedName("barrack_TRANSFORM"));
        building->AddTransformNode(HashedName("shell_SPAWN_begin"))->SetTranslation(base);
        building->AddTransformNode(HashedName("shell_SPAWN_end"))->SetTranslation(tip);
        // The new nodes' transforms are brought up to date here because the barrel's pitch is
        // already read right after Fire, with no update in between.
        scene->GetScene()->UpdateTransforms();
    }
    std::unique_ptr<ShellVisual> Fire(uint32_t source, uint32_t target)
    {
        return std::make_unique<ShellVisual>(&controller, scene->GetTileContainerNode(), scope, source,
                                             target, CreateActionTimer(&clock));
    }
    // Counts by name because the container holds other nodes besides shells.
    uint32_t ShellNodesInTheContainer() const
    {
        uint32_t count = 0;
        for (SceneNode* node : scene->GetTileContainerNode()->GetTransformNodes())
        {
            count += node->GetName() == HashedName("shell_TRANSFORM") ? 1u : 0u;
        }
        return count;
    }

    // Members are built in this order and destroyed in reverse, so the properties are in place
    // before the controller is made and outlast it.
    ScopedGameProperties properties;
    SteadyClock clock;
    ShotController controller;
    ResourceScope* scope = nullptr;
    std::unique_ptr<LevelScene> scene;
};

TEST_F(ShellShot, TheBarrelPitchesUpToTheArcAboveItsTip)
{
    // The barrel points along the shot, its tip out and up from its base: the pitch is minus the
    // elevation of the arc's point above the tip, seen from the base.
    struct Case
    {
        uint32_t source, target;
        float height, out, rise;
    };
    // Each case fires from a different tile, so no tile gets a second barrel. The shots go both
    // ways along the row, and the last has a tip 2 out and 2 up from its base.
    const Case cases[] = {
        {0, 3, 1.0f, 3.0f, 0.0f},
        {3, 0, 1.0f, 3.0f, 0.0f},
        {1, 2, 2.0f, 2.0f, 2.0f},
    };
    const Board& board = *controller.GetMatchSession()->GetBoard();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source * 10 + c.target);
        const Vector3 a = LevelScene::GetTileLayoutPosition(*board.GetTile(c.source));
        const Vector3 b = LevelScene::GetTileLayoutPosition(*board.GetTile(c.target));
        const Vector3 shot(b.x - a.x, 0.0f, b.z - a.z);
        const Vector3 heading = shot.Normalised();
        const Vector3 base(0.0f, c.height, 0.0f);
        AddBarrel(c.source, base, base + heading * c.out + Vector3(0.0f, c.rise, 0.0f));
        std::unique_ptr<ShellVisual> shell = Fire(c.source, c.target);
        const Vector3 from = shell->GetPosition();
        ASSERT_NEAR(from.x, a.x, 1e-4f);
        ASSERT_NEAR(from.z, a.z, 1e-4f);
        // The path's parameter is the share of the horizontal distance covered, so the barrel's
        // reach divided by the shot's length gives the point of the arc straight above the tip.
        const Vector3 above = shell->GetPath().GetPoint(c.out / shot.Length());
        const float elevation = std::atan2(above.y - from.y, std::hypot(above.x - from.x, above.z - from.z));
        // Without this a flat arc and a pitch of 0 would agree with each other and pass.
        EXPECT_GT(elevation, 0.1f);
        EXPECT_NEAR(shell->GetBarrelPitch(), -elevation, 1e-4f);
    }
}

TEST_F(ShellShot, WithoutABarrelTheCannonKeepsItsPitch)
{
    std::unique_ptr<ShellVisual> shell = Fire(0, 2);
    EXPECT_EQ(shell->GetBarrelPitch(), 0.0f);
}

TEST_F(ShellShot, TheShellLeavesTheSceneWhenItLands)
{
    std::unique_ptr<ShellVisual> shell = Fire(0, 2);
    ASSERT_NE(shell->GetShellNode(), nullptr);
    EXPECT_EQ(ShellNodesInTheContainer(), 1u);
    shell->StartTrail();
    // No flight lasts longer than 2.0761 s, which is at most 63 updates at 30 frames a second, so
    // the cap is reached only if the shell never lands.
    for (int updates = 0; !shell->HasArrived() && updates < 1000; ++updates)
    {
        shell->Update();
        if (!shell->HasArrived())
        {
            EXPECT_EQ(ShellNodesInTheContainer(), 1u);
        }
    }
    ASSERT_TRUE(shell->HasArrived());
    // The visual has to drop its pointer along with the node, or it would keep the address of a
    // deleted one.
    EXPECT_EQ(shell->GetShellNode(), nullptr);
    EXPECT_EQ(ShellNodesInTheContainer(), 0u);
    // An action ended early takes its shell out too.
    std::unique_ptr<ShellVisual> early = Fire(0, 2);
    EXPECT_EQ(ShellNodesInTheContainer(), 1u);
    // This shell was never started, so its removal from the container is the destructor's work
    // alone.
    early.reset();
    EXPECT_EQ(ShellNodesInTheContainer(), 0u);
}
} // namespace

// The level scene on a small board without a display: layout, themes, the day-night clock, light
// phases and switching, the camera pan and shake, the delayed HUD value, leaves, bounds and the
// end-turn flag.

#include "Audio/MusicPlayer.h"
#include "Core/ResourceScope.h"
#include "Core/WideString.h"
#include "Particles/ParticleRendererInterface.h"
#include "Render/AnimationManager.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Camera.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "Render/SceneRenderer.h"
#include "Render/Texture.h"
#include "Render/tests/AnimationRecord.h"
#include "model/Board.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "model/tests/GamePropertiesFixture.h"
#include "world/LevelScene.h"
#include "world/LevelSceneHud.h"
#include "world/SelectionArrow.h"
#include "world/TileNode.h"
#include "world/WorldRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
class FrameController : public MatchController
{
public:
    FrameController() : MatchController(MatchSetupRecord{kGameModeLocal, 0, 0.0f}) {}
    float GetFrameSeconds() const override { return frameSeconds; }
    float frameSeconds = 0.0f;
};

class RecordingHudHooks : public LevelSceneHudHooks
{
public:
    void InitialiseHud() override
    {
        ++initialised;
        indicatorAtInitialise = scene != nullptr && scene->GetPlayerSelectionVisual(0).GetIndicatorNode() != nullptr;
    }
    void UpdateHud() override { ++updates; }
    void TakeDelayedHudValue(int32_t value) override { values.push_back(value); }
    void RefreshEndTurnButton(bool available) override { refreshes.push_back(available); }
    bool IsCurrentPlayerIdle() const override { return idle; }
    bool IsEndTurnAllowed() const override { return true; }

    LevelScene* scene = nullptr;
    int initialised = 0;
    bool indicatorAtInitialise = false;
    int updates = 0;
    bool idle = false;
    std::vector<int32_t> values;
    std::vector<bool> refreshes;
};

class ThemeDisplay : public LevelSceneDisplay
{
public:
    int32_t GetThemeOverride() const override { return themeOverride; }
    ArrowResources GetArrowResources() const override { return arrow; }
    int32_t themeOverride = 0;
    ArrowResources arrow;
};

// A board of columns x rows standing neutral tiles, player 0 a local human, the shipped records,
// and a scope for clips.
class SceneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateAnimationManager();
        scope = ResourceScope::Create(31);
        controller.SetResourceScope(scope);
        properties.general.m_dayNightCycleDuration = 600.0f;
        properties.general.m_lightsOnStartFrame = 1000.0f;
        properties.general.m_lightsOnEndFrame = 1200.0f;
        properties.general.m_lightsOffStartFrame = 2000.0f;
        properties.general.m_lightsOffEndFrame = 2200.0f;
        properties.general.m_cameraMaxAcceleration = 100.0f;
    }
    void TearDown() override
    {
        scene.reset();
        scope->Destroy();
        delete scope;
        DestroyAnimationManager();
    }

    void MakeBoard(uint32_t columns, uint32_t rows,
                   std::initializer_list<PlayerType> players = {kPlayerLocalHuman})
    {
        auto* session = new MatchSession(controller.GetGameMode(), static_cast<uint32_t>(players.size()));
        uint32_t i = 0;
        for (PlayerType type : players)
        {
            session->AddPlayer(i, WideString(u"p"), static_cast<Faction>(i), type, type == kPlayerLocalHuman,
                               i == 0, 0);
            ++i;
        }
        auto* board = new Board(columns, rows, nullptr);
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            board->GetTile(t)->SetState(kTileStanding);
            board->GetTile(t)->SetNumLayers(2);
        }
        session->SetBoard(board);
        controller.SetMatchSession(session);
    }
    Board& GetBoard() { return *controller.GetMatchSession()->GetBoard(); }

    // A lighting clip of that many seconds.
    void AddLightingClip(uint32_t seconds)
    {
        animation_test::AnimationRecord(seconds + 1, 1).File(31, "lighting");
    }

    LevelScene& SetUpScene(float startTime = 0.0f, int32_t theme = 0)
    {
        scene = std::make_unique<LevelScene>(&controller, nullptr);
        hud.scene = scene.get();
        scene->SetHudHooks(&hud);
        scene->SetDisplay(&display);
        scene->SetUpScene(theme, startTime, nullptr);
        return *scene;
    }

    void Frame(float seconds)
    {
        controller.frameSeconds = seconds;
        scene->Update();
    }

    ScopedGameProperties properties;
    FrameController controller;
    ResourceScope* scope = nullptr;
    RecordingHudHooks hud;
    ThemeDisplay display;
    std::unique_ptr<LevelScene> scene;
};

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(LevelSceneLayout, TilesSitOnTheHexGrid)
{
    ExpectNear(LevelScene::GetTileLayoutPosition(1, 0), Vector3(23.3f, 0.0f, -13.5f));
    ExpectNear(LevelScene::GetTileLayoutPosition(0, 1), Vector3(0.0f, 0.0f, -27.0f));
    ExpectNear(LevelScene::GetTileLayoutPosition(3, 2), Vector3(69.9f, 0.0f, -67.5f));
    EXPECT_EQ(LevelScene::MakeTileLocationName(3, 12), HashedName("TN_TileLocation_3_12"));
}

TEST_F(SceneFixture, TheContainerCentresTheBoardAndOnlyStandingTilesGetNodes)
{
    MakeBoard(5, 4);
    GetBoard().GetTileAt(TilePosition{1, 2})->SetState(kTileCollapsed);
    LevelScene& level = SetUpScene();

    SceneNode* container = level.GetTileContainerNode();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetParent(), level.GetLevelMapNode());
    ExpectNear(container->GetTranslation(), Vector3(-58.25f, 0.0f, 54.0f));
    // 19 tile places and the one player's indicator node.
    EXPECT_EQ(container->GetNumChildren(), 20u);
    EXPECT_EQ(container->FindChild(LevelScene::MakeTileLocationName(1, 2)), nullptr);
    SceneNode* location = container->FindChild(LevelScene::MakeTileLocationName(1, 3));
    ASSERT_NE(location, nullptr);
    // The tile node lifts its node to the tile's height; the place on the grid stays.
    EXPECT_NEAR(location->GetTranslation().x, 23.3f, 1e-4f);
    EXPECT_NEAR(location->GetTranslation().z, -94.5f, 1e-4f);

    const uint32_t collapsed = GetBoard().GetTileAt(TilePosition{1, 2})->GetIndex();
    EXPECT_FALSE(level.HasTileNode(collapsed));
    EXPECT_TRUE(level.HasTileNode(collapsed + 1));
    EXPECT_EQ(hud.initialised, 1);
    // The HUD is set up before the players' visuals are made.
    EXPECT_FALSE(hud.indicatorAtInitialise);
}

// Each player gets an indicator node under the tile container; it stays where it was made until the
// player has a focus, then stands 0.1 above the focus tile's top layer. Without the game's arrow
// geometry there is no arrow, and the actions' calls only keep their state.
TEST_F(SceneFixture, EachPlayersIndicatorFollowsItsFocusAndNoArrowWithoutGeometry)
{
    MakeBoard(3, 2, {kPlayerLocalHuman, kPlayerComputer});
    LevelScene& level = SetUpScene();
    EXPECT_EQ(level.GetArrowModelNode(), nullptr);
    SceneNode* indicators[2] = {level.GetPlayerSelectionVisual(0).GetIndicatorNode(),
                                level.GetPlayerSelectionVisual(1).GetIndicatorNode()};
    for (SceneNode* node : indicators)
    {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParent(), level.GetTileContainerNode());
        EXPECT_EQ(node->GetName(), HashedName("TN_PlayerFocussedTileIndicator"));
        ExpectNear(node->GetTranslation(), Vector3(0.0f, 0.0f, 0.0f));
    }
    EXPECT_NE(indicators[0], indicators[1]);

    Tile& focus = *GetBoard().GetTile(4);
    focus.SetNumLayers(3);
    controller.GetMatchSession()->GetPlayer(1)->SetFocussedTile(&focus, 0);
    PlayerSelectionVisual& selection = level.GetPlayerSelectionVisual(1);
    selection.MoveIndicatorToFocus(focus.GetNumLayers(), 0.5f);
    Vector3 expected = LevelScene::GetTileLayoutPosition(focus);
    expected.y = 3.5f * 6.0f + 0.1f;
    ExpectNear(indicators[1]->GetTranslation(), expected);
    ExpectNear(indicators[0]->GetTranslation(), Vector3(0.0f, 0.0f, 0.0f));

    selection.SetArrowVisible(true);
    selection.ShowArrow(0, 4);
    selection.SetArrowMode(1);
    EXPECT_TRUE(selection.IsArrowVisible());
    EXPECT_EQ(selection.GetArrowTo(), 4u);
    EXPECT_EQ(selection.GetArrowMode(), 1);
    EXPECT_FALSE(selection.IsIndicatorVisible(0));
}

TEST(LevelSceneThemes, SuffixesAndTheDebugOverride)
{
    for (const char* name : {"PostProcessSettings{0}", "vegetation{0}", "lighting{0}", "Clouds{0}",
                             "Graphics/Textures/World/fog{0}.tga"})
    {
        String rock = MakeThemedName(name, 2);
        String plain = MakeThemedName(name, 0);
        EXPECT_NE(std::string(rock.Text()).find("_rock"), std::string::npos) << name;
        EXPECT_EQ(std::string(plain.Text()).find('{'), std::string::npos) << name;
        EXPECT_EQ(std::string(plain.Text()).find("_"), std::string(name).find("_")) << name;
    }
    EXPECT_STREQ(MakeThemedName("fog{0}.tga", 1).Text(), "fog_snow.tga");
    EXPECT_STREQ(MakeThemedName("fog{0}.tga", 0).Text(), "fog.tga");
    // Override 0 keeps the level's theme; 1 to 3 force themes 0 to 2.
    const int32_t cases[][3] = {{0, 2, 2}, {1, 2, 0}, {2, 0, 1}, {3, 0, 2}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ResolveVisualTheme(c[0], c[1]), c[2]);
    }
}

// The shipped themes have no cloud effect: the scene keeps no cloud deck, and its frames run without
// one (a deck around a system without its effect ended in the first frame and left the scene a
// pointer to the removed node).
TEST_F(SceneFixture, AThemeWithoutACloudEffectHasNoCloudDeck)
{
    MakeBoard(2, 2);
    LevelScene& scene = SetUpScene();
    EXPECT_EQ(scene.GetCloudDeck(), nullptr);
    EXPECT_EQ(FindSceneNodeByName(scene.GetScene()->GetRootNode(), HashedName("cloud_deck")), nullptr);
    Frame(0.1f);
    Frame(0.1f);
}

TEST_F(SceneFixture, OverrideOneForcesThemeZero)
{
    MakeBoard(2, 2);
    display.themeOverride = 1;
    EXPECT_EQ(SetUpScene(0.0f, 2).GetVisualTheme(), 0);
}

TEST(LevelSceneClock, StartTimesWrapOnlyPastACycle)
{
    EXPECT_FLOAT_EQ(WrapStartTime(0.0f, 600.0f), 0.0f);
    EXPECT_FLOAT_EQ(WrapStartTime(1500.0f, 600.0f), 300.0f);
    EXPECT_FLOAT_EQ(WrapStartTime(600.0f, 600.0f), 600.0f);
    EXPECT_FLOAT_EQ(TimeOfDayFromClipTime(99.99f), 2399.0f / 2400.0f);
    EXPECT_FLOAT_EQ(TimeOfDayFromClipTime(100.0f), 0.0f);
    EXPECT_FLOAT_EQ(TimeOfDayFromClipTime(0.0f), 0.0f);
}

TEST_F(SceneFixture, AHundredSecondClipOverASixHundredSecondCyclePlaysAtASixth)
{
    MakeBoard(2, 2);
    AddLightingClip(100);
    LevelScene& level = SetUpScene(2.5f * 600.0f);
    EXPECT_FLOAT_EQ(level.GetWrappedStartTime(), 300.0f);
    ASSERT_NE(level.GetDayNightClip(), nullptr);
    EXPECT_FLOAT_EQ(level.GetDayNightClip()->GetTime(), 50.0f);
    Frame(6.0f);
    EXPECT_NEAR(level.GetDayNightClip()->GetTime(), 51.0f, 1e-3f);
    // Paused: the clip stands still.
    Frame(0.0f);
    EXPECT_NEAR(level.GetDayNightClip()->GetTime(), 51.0f, 1e-3f);
}

TEST(LevelSceneLights, PhasesFollowTheFrameOfTheCycle)
{
    const LightPhaseFrames frames{1000.0f, 1200.0f, 2000.0f, 2200.0f};
    struct Case
    {
        float frame;
        int32_t phase;
        float fraction;
    };
    for (const Case& c : {Case{1000.0f, 1, 0.0f}, Case{1100.0f, 1, 0.5f}, Case{1200.0f, 1, 1.0f},
                          Case{1201.0f, 2, 0.0f}, Case{1999.0f, 2, 0.0f}, Case{2000.0f, 3, 0.0f},
                          Case{2200.0f, 3, 1.0f}, Case{2201.0f, 4, 0.0f}, Case{999.0f, 4, 0.0f}})
    {
        float fraction = -1.0f;
        EXPECT_EQ(ComputeLightPhase(c.frame, frames, 0, fraction), c.phase) << c.frame;
        EXPECT_FLOAT_EQ(fraction, c.fraction) << c.frame;
    }
}

TEST_F(SceneFixture, NightFallsAndBreaksWithTheAmbience)
{
    MakeBoard(2, 2);
    AddLightingClip(100);
    // Frame 1100 of 2400 is 45.83 s into the clip, 275 s into the cycle.
    LevelScene& level = SetUpScene(275.0f);
    Frame(0.0f);
    EXPECT_EQ(level.GetLightPhase(), 1);
    EXPECT_FALSE(controller.GetMusicPlayer()->IsDay());
    // Dawn: frame 2100 is 525 s into the cycle.
    level.GetDayNightClip()->SetTime(2100.0f / 24.0f);
    Frame(0.0f);
    EXPECT_EQ(level.GetLightPhase(), 3);
    EXPECT_TRUE(controller.GetMusicPlayer()->IsDay());
}

TEST_F(SceneFixture, WalkerLightsSwitchOnInStaggeredSteps)
{
    MakeBoard(2, 2);
    LevelScene& level = SetUpScene();
    for (uint32_t t = 0; t < 4; ++t)
    {
        level.AddWalkerLight(t);
    }
    auto lit = [&]
    {
        int count = 0;
        for (uint32_t t = 0; t < 4; ++t)
        {
            count += level.GetTileNodeSlot(t)->IsWalkerNight() ? 1 : 0;
        }
        return count;
    };
    level.SwitchWalkerLightsOn(0.3f);
    EXPECT_EQ(lit(), 2);
    level.SwitchWalkerLightsOn(0.3f);
    EXPECT_EQ(lit(), 2);
    level.SwitchWalkerLightsOn(1.0f);
    EXPECT_EQ(lit(), 4);
    // A collapsed tile leaves every list.
    level.RemoveTile(3);
    EXPECT_EQ(level.GetLightList(kWalkerLights).Size(), 3u);
}

TEST_F(SceneFixture, ALightRegisteredAtNightComesOnAtOnce)
{
    MakeBoard(2, 2);
    AddLightingClip(100);
    // Lights are on from frame 1200 (300 s) until frame 2000 (500 s).
    LevelScene& level = SetUpScene(400.0f);
    level.AddHarvesterLight(0);
    EXPECT_FALSE(level.GetTileNodeSlot(0)->IsHarvesterNight());
    Frame(0.0f);
    EXPECT_EQ(level.GetLightPhase(), 2);
    level.AddCannonBarrackLight(1);
    level.AddWalkerLight(2);
    level.AddWalkerLight(2);
    EXPECT_TRUE(level.GetTileNodeSlot(1)->IsCannonBarrackNight());
    EXPECT_TRUE(level.GetTileNodeSlot(2)->IsWalkerNight());
    EXPECT_EQ(level.GetLightList(kWalkerLights).Size(), 1u);
}

TEST_F(SceneFixture, LockedTimeKeepsThePhaseAndTheLights)
{
    MakeBoard(2, 2);
    AddLightingClip(100);
    PostProcessSettings locked;
    locked.SetTimeLocked(true);
    locked.SetLockedTime(0.5f);
    LevelScene& level = SetUpScene(275.0f);
    level.SetPostProcessSettings(&locked);
    level.AddWalkerLight(0);
    // Each frame puts the clip back at the locked time before it advances.
    Frame(1.0f);
    Frame(1.0f);
    EXPECT_EQ(level.GetLightPhase(), 0);
    EXPECT_FALSE(level.GetTileNodeSlot(0)->IsWalkerNight());
    EXPECT_NEAR(level.GetDayNightClip()->GetTime(), 50.0f + 1.0f / 6.0f, 1e-4f);
    EXPECT_TRUE(controller.GetMusicPlayer()->IsDay());
}

TEST(LevelSceneCamera, PanAcceleratesAndStaysOverTheBoard)
{
    float vx = 0.0f;
    float vz = 0.0f;
    StepPanVelocity(30.0f, 40.0f, 100.0f, 0.1f, vx, vz);
    EXPECT_FLOAT_EQ(vx, 6.0f);
    EXPECT_FLOAT_EQ(vz, 8.0f);
    StepPanVelocity(6.0f, 8.0f, 100.0f, 0.1f, vx, vz);
    EXPECT_FLOAT_EQ(vx, 6.0f);

    const BoundingBox wide(Vector3(0.0f, 0.0f, -200.0f), Vector3(200.0f, 0.0f, 0.0f));
    ExpectNear(ClampCameraToBounds(Vector3(500.0f, 40.0f, 10.0f), wide), Vector3(176.7f, 40.0f, -27.0f));
    ExpectNear(ClampCameraToBounds(Vector3(-5.0f, 40.0f, -500.0f), wide), Vector3(23.3f, 40.0f, -173.0f));
    // Narrower than two tiles: the lower bound wins.
    const BoundingBox narrow(Vector3(0.0f, 0.0f, -20.0f), Vector3(30.0f, 0.0f, 0.0f));
    for (float x : {-100.0f, 15.0f, 100.0f})
    {
        EXPECT_FLOAT_EQ(ClampCameraToBounds(Vector3(x, 0.0f, 0.0f), narrow).x, 23.3f);
        EXPECT_FLOAT_EQ(ClampCameraToBounds(Vector3(0.0f, 0.0f, x), narrow).z, 7.0f);
    }
}

TEST_F(SceneFixture, AZeroSecondFadeEndsTheShakeNextFrameAtFullStrength)
{
    MakeBoard(2, 2);
    LevelScene& level = SetUpScene();
    // A looping shake whose clip is not loaded plays on until it is faded.
    level.PlayCameraShake("camera_shake_big", true, 0.7f);
    Frame(0.1f);
    EXPECT_TRUE(level.IsCameraShakePlaying());
    level.FadeOutCameraShake(0.0f);
    Frame(0.1f);
    EXPECT_FALSE(level.IsCameraShakePlaying());
    EXPECT_FLOAT_EQ(level.GetShakeStrength(), 0.7f);

    level.PlayCameraShake("camera_shake_big", true, 1.0f);
    level.FadeOutCameraShake(1.0f);
    Frame(0.25f);
    EXPECT_NEAR(level.GetShakeStrength(), 0.75f, 1e-5f);
}

TEST_F(SceneFixture, ADelayedHudValueIsReleasedTwoSecondsLater)
{
    MakeBoard(2, 2, {kPlayerComputer});
    LevelScene& level = SetUpScene();
    level.SetDelayedHudValue(0, 5);
    EXPECT_EQ(hud.values, std::vector<int32_t>{5});

    level.SetDelayedHudValue(1, 7);
    level.SetDelayedHudValue(0, 9);
    for (int i = 0; i < 19; ++i)
    {
        Frame(0.1f);
    }
    EXPECT_EQ(hud.values.size(), 1u);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(hud.values, (std::vector<int32_t>{5, 9}));

    level.SetDelayedHudValue(1, 3);
    level.CancelDelayedHudValue();
    for (int i = 0; i < 30; ++i)
    {
        Frame(0.1f);
    }
    EXPECT_EQ(hud.values.size(), 2u);
}

TEST_F(SceneFixture, TheLocalPlayersFirstTurnHoldsTheHud)
{
    MakeBoard(2, 2);
    LevelScene& level = SetUpScene();
    EXPECT_TRUE(level.IsDelayedHudHeld());
}

TEST_F(SceneFixture, TheEndTurnButtonFollowsOneFrameLate)
{
    MakeBoard(2, 2);
    SetUpScene();
    Frame(0.0f);
    EXPECT_EQ(hud.refreshes, std::vector<bool>{false});
    hud.idle = true;
    Frame(0.0f);
    EXPECT_EQ(hud.refreshes.size(), 1u);
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_EQ(hud.refreshes, (std::vector<bool>{false, true, true}));
}

TEST(LevelSceneLeaves, APointFiresOnlyAfterTheSharedDelay)
{
    std::minstd_rand random(1);
    const LeavesTiming timing{2.0f, 4.0f, 1.0f};
    float elapsed = 0.0f;
    float interval = -1.0f;
    float delay = 0.0f;
    // The first interval is drawn from 0 to max - min.
    EXPECT_FALSE(StepLeavesPoint(elapsed, interval, delay, 0.0f, timing, random));
    EXPECT_GE(interval, 0.0f);
    EXPECT_LE(interval, 2.0f);
    // Time up with the delay too short: no leaves, and a new interval all the same.
    elapsed = 10.0f;
    delay = 0.5f;
    EXPECT_FALSE(StepLeavesPoint(elapsed, interval, delay, 0.1f, timing, random));
    EXPECT_EQ(elapsed, 0.0f);
    EXPECT_EQ(delay, 0.0f);
    EXPECT_GE(interval, 2.0f);
    elapsed = 10.0f;
    delay = 1.5f;
    EXPECT_TRUE(StepLeavesPoint(elapsed, interval, delay, 0.1f, timing, random));
}

TEST(LevelSceneBounds, HalfATileAroundEveryTile)
{
    Vector<Vector3> positions;
    positions.PushBack(Vector3(0.0f, 6.0f, 0.0f));
    positions.PushBack(Vector3(23.3f, 12.0f, -40.5f));
    const BoundingBox box = ComputeSceneBounds(positions);
    ExpectNear(box.GetMin(), Vector3(-11.65f, 6.0f, -54.0f));
    ExpectNear(box.GetMax(), Vector3(34.95f, 12.0f, 13.5f));
}

TEST_F(SceneFixture, TheBoundsFollowWhereTheTilesStandNotTheirAnimation)
{
    MakeBoard(1, 1);
    LevelScene& level = SetUpScene();
    TileNode& node = *level.GetTileNodeSlot(0);
    const Vector3 tile = node.FindTileTransform()->GetWorldMatrix().GetTranslation();
    // An animated node of the tile model that has wandered off (a drop, a collapse).
    node.GetRootNode()->AddTransformNode(HashedName("tile_ANIM"))->SetTranslation(Vector3(100.0f, -30.0f, 100.0f));
    level.UpdateSceneBounds();
    ExpectNear(level.GetSceneBounds().GetMin(), Vector3(tile.x - 11.65f, tile.y, tile.z - 13.5f));
    ExpectNear(level.GetSceneBounds().GetMax(), Vector3(tile.x + 11.65f, tile.y, tile.z + 13.5f));
}

TEST_F(SceneFixture, ABoardWithoutTileNodesGetsTheZeroBox)
{
    MakeBoard(2, 2);
    LevelScene& level = SetUpScene();
    EXPECT_GT(level.GetSceneBounds().GetMax().x, level.GetSceneBounds().GetMin().x);
    for (uint32_t t = 0; t < 4; ++t)
    {
        level.RemoveTile(t);
    }
    level.UpdateSceneBounds();
    ExpectNear(level.GetSceneBounds().GetMin(), Vector3(0.0f, 0.0f, 0.0f));
    ExpectNear(level.GetSceneBounds().GetMax(), Vector3(0.0f, 0.0f, 0.0f));
}
} // namespace

namespace
{
TEST(LevelSceneRender, TheAntialiasedCopyStartsHalfATexelUpAndLeft)
{
    const Vector2 p = GetCopyQuadPosition(1280, 720);
    EXPECT_FLOAT_EQ(p.x, -1.00078125f);
    EXPECT_FLOAT_EQ(p.y, 1.0013889f);
}
} // namespace

namespace
{
// The scene drawn on a back end that writes down its calls.
class RenderFixture : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        RenderDeviceSettings settings;
        settings.width = 1280;
        settings.height = 720;
        backend = new RecordingGlBackend();
        device = CreateRenderDevice(settings, backend);
        device->CreateResourceManagers();
        renderer.reset(CreateSceneRenderer(*device));
    }
    void TearDown() override
    {
        SceneFixture::TearDown();
        renderer.reset();
        device->ReleaseResourceManagers();
        delete device;
    }

    RecordingGlBackend* backend = nullptr;
    RenderDevice* device = nullptr;
    std::unique_ptr<SceneRenderer> renderer;
};

TEST_F(RenderFixture, ADisabledSceneDrawsNothing)
{
    MakeBoard(3, 3);
    LevelScene& level = SetUpScene();
    // The AI count, as the frame-rate box's count is emptied every half second.
    level.SetAiFrameCounting(true);
    level.SetRenderEnabled(false);
    backend->Calls().clear();
    level.Render(renderer.get(), nullptr, device);
    EXPECT_TRUE(backend->Calls().empty());
    EXPECT_EQ(level.GetAiFrameCount(), 0u);

    level.SetRenderEnabled(true);
    for (bool postEffects : {false, true})
    {
        level.SetGraphicsSettings(postEffects, 1, 2, 1, 0);
        backend->Calls().clear();
        level.Render(renderer.get(), nullptr, device);
        EXPECT_FALSE(backend->Calls().empty());
    }
    EXPECT_EQ(level.GetAiFrameCount(), 2u);
    EXPECT_EQ(renderer->GetShadowQuality(), 2);
    EXPECT_EQ(renderer->GetLightingMode(), 1);
}

// The order of a frame's drawing: the world, its particles over the target the world went into, then
// the overlay; a disabled scene reaches none of them.
class OrderLog
{
public:
    std::vector<std::string> steps;
};

class LoggingParticles : public ParticleRendererInterface
{
public:
    explicit LoggingParticles(OrderLog& log, RecordingGlBackend*& backend) : m_log(log), m_backend(backend) {}
    void RenderFrame(RenderTarget& target, const ParticleDrawCallback&, const ParticleDrawCallback&,
                     const ParticleDrawCallback&, const ResourceHandle&) override
    {
        // Whether the world was drawn before: the back end has seen the frame's calls.
        m_log.steps.push_back(m_backend->Calls().empty() ? "particles before world" : "particles after world");
        targets.push_back(&target);
    }
    void DrawPlain(const ParticleRenderView&, Texture*, int, const CameraData&) override {}
    void DrawSoft(const ParticleRenderView&, Texture*, int, const CameraData&, float, float) override {}

    std::vector<RenderTarget*> targets;

private:
    OrderLog& m_log;
    RecordingGlBackend*& m_backend;
};

class LoggingHud : public LevelSceneHud
{
public:
    explicit LoggingHud(OrderLog& log) : m_log(log) {}
    void SetTurnTime(int32_t) override {}
    void SetFrameRateVisible(bool) override { m_log.steps.push_back("overlay"); }
    void SetFrameRateText(const String&) override {}
    void UpdateHudMovie(float) override { m_log.steps.push_back("hud movie"); }
    void ShowNotificationDialog(const WideString&) override {}
    void HideNotificationDialog() override {}

private:
    OrderLog& m_log;
};

TEST_F(RenderFixture, ParticlesFollowTheWorldInItsTargetAndTheOverlayComesLast)
{
    MakeBoard(3, 3);
    LevelScene& level = SetUpScene();
    OrderLog log;
    LoggingParticles particles(log, backend);
    LoggingHud hud(log);
    level.SetOverlayHud(&hud);
    // No package, so no rig: a camera of the test's own.
    auto* camera = static_cast<CameraNode*>(level.GetScene()->GetRootNode()->CreateChildOfKind(
        static_cast<uint8_t>(SceneNodeKind::PerspectiveCamera), HashedName("Camera")));
    level.GetScene()->SetActiveCamera(camera);

    level.SetRenderEnabled(false);
    level.Render(renderer.get(), &particles, device);
    EXPECT_TRUE(log.steps.empty());

    // Plain path without antialiasing: straight into the back buffer. The HUD movie waits for the
    // intro camera.
    level.SetRenderEnabled(true);
    level.SetGraphicsSettings(false, 0, 0, 0, 0);
    backend->Calls().clear();
    level.Render(renderer.get(), &particles, device);
    EXPECT_EQ(log.steps, (std::vector<std::string>{"particles after world", "overlay"}));
    ASSERT_EQ(particles.targets.size(), 1u);
    EXPECT_EQ(particles.targets[0], static_cast<RenderTarget*>(&device->GetBackBufferTarget()));

    level.FinishIntroCamera();
    log.steps.clear();
    backend->Calls().clear();
    level.Render(renderer.get(), &particles, device);
    EXPECT_EQ(log.steps, (std::vector<std::string>{"particles after world", "overlay", "hud movie"}));

    // Without a particle renderer the world and the overlay are still drawn.
    log.steps.clear();
    level.Render(renderer.get(), nullptr, device);
    EXPECT_EQ(log.steps, (std::vector<std::string>{"overlay", "hud movie"}));
}

// The game's arrow resources over the recording back end, as its scene set-up makes them.
class ArrowFixture : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        display.arrow.geometry = CreateArrowGeometry(scope, *device);
        display.arrow.material = CreateArrowMaterials(scope);
        display.arrow.redMaterial = CreateRedArrowMaterials(scope);
    }
    void TearDown() override
    {
        scene.reset();
        display.arrow = ArrowResources();
        RenderFixture::TearDown();
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
    }
};

// The shared arrow in a set-up scene: drawn from the source tile's "TN_Tile" to the target's, both
// ends 15 above them in the tile container's space (the container is not at the origin), its middle
// 25 above the chord; the mode swaps the material on both faces; every player's visual shows and
// hides the one model.
TEST_F(ArrowFixture, TheArrowRunsFifteenAboveTheTilesInTheContainersSpace)
{
    MakeBoard(3, 2, {kPlayerLocalHuman, kPlayerComputer});
    LevelScene& level = SetUpScene();
    MeshInstanceNode* arrow = level.GetArrowModelNode();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->GetParent(), level.GetTileContainerNode());
    ASSERT_EQ(arrow->GetNumParts(), 2u);
    EXPECT_FALSE(arrow->GetVisibility());

    // Two tiles of equal height at least two places apart.
    const uint32_t from = 0;
    const uint32_t to = 5;
    Vector3 ends[2];
    for (uint32_t k = 0; k < 2; ++k)
    {
        // "TN_Tile" below the tile's place, which stands on the container at the tile's height.
        SceneNode* top = level.GetTileNodeSlot(k == 0 ? from : to)->FindTileTransform();
        ASSERT_NE(top, nullptr);
        SceneNode* place = top->GetParent();
        ASSERT_EQ(place->GetParent(), level.GetTileContainerNode());
        ends[k] = place->GetTranslation() + top->GetTranslation() + Vector3(0.0f, 15.0f, 0.0f);
    }
    ASSERT_GT((ends[1] - ends[0]).Length(), 40.0f);
    EXPECT_FLOAT_EQ(ends[0].y, ends[1].y);

    PlayerSelectionVisual& selection = level.GetPlayerSelectionVisual(1);
    selection.SetArrowVisible(true);
    selection.ShowArrow(from, to);
    EXPECT_TRUE(arrow->GetVisibility());
    VertexData& vertices = display.arrow.geometry.Get<Geometry>()->GetVertexData();
    ASSERT_EQ(vertices.GetVertexCount(), kArrowVertexCount);
    ExpectNear(vertices.GetPositions().At(1), ends[1]);
    ExpectNear((vertices.GetPositions().At(103) + vertices.GetPositions().At(104)) * 0.5f, ends[0]);
    // The shaft's middle pair (segment 25 of 50 lies just past the middle of the curve).
    const Vector3 middle = (vertices.GetPositions().At(53) + vertices.GetPositions().At(54)) * 0.5f;
    EXPECT_GT(middle.y, ends[0].y + 24.0f);
    EXPECT_LT(middle.y, ends[0].y + 25.0f + 1e-3f);

    selection.SetArrowMode(1);
    for (MeshPart* const* part = arrow->PartsBegin(); part != arrow->PartsEnd(); ++part)
    {
        EXPECT_EQ((*part)->GetMaterial().GetEntry(), display.arrow.redMaterial.GetEntry());
    }
    selection.SetArrowMode(0);
    for (MeshPart* const* part = arrow->PartsBegin(); part != arrow->PartsEnd(); ++part)
    {
        EXPECT_EQ((*part)->GetMaterial().GetEntry(), display.arrow.material.GetEntry());
    }
    level.GetPlayerSelectionVisual(0).SetArrowVisible(false);
    EXPECT_FALSE(arrow->GetVisibility());
}
} // namespace

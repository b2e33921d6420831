// Framing the board between the HUD's parts: the framing maths on a small outline, and every
// shipped level at the start of its match, at 16:9 and 4:3, through the scene's own camera.

#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/tests/PumpFileSystem.h"
#include "Render/AnimationManager.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"
#include "Render/GlBackend.h"
#include "Render/Material.h"
#include "Render/RenderDevice.h"
#include "Render/Scene.h"
#include "Render/Texture.h"
#include "match/MatchController.h"
#include "model/LevelRecords.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/tests/GamePropertiesFixture.h"
#include "world/BoardFraming.h"
#include "world/CameraMaths.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"
#include "world/tests/RootPackageTypes.h"
#include "world/tests/ScopedLevelLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
const std::string kRootPackage = std::string(VELLMOOR_BINARY_DIR) + "/data/KZRGame.OstrinResourcePC_Linux";
constexpr float kWide = 16.0f / 9.0f;
constexpr float kSquarer = 4.0f / 3.0f;

// A camera 540 back and up from the rig, looking down at 60 degrees towards -z, as the shipped rig
// does: the rows are its right, up and forward axes and its place.
Matrix4x4 RestingCamera()
{
    const float s = std::sin(60.0f * 3.14159265f / 180.0f);
    const float c = std::cos(60.0f * 3.14159265f / 180.0f);
    return Matrix4x4(-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, 0.0f, -s, -c, 0.0f, 0.0f, 461.6f, 281.7f, 1.0f);
}

// columns x rows hexagons on the layout's grid, two layers high.
Vector<Vector3> GridOutline(uint32_t columns, uint32_t rows)
{
    Vector<Vector3> outline;
    for (uint32_t c = 0; c < columns; ++c)
    {
        for (uint32_t r = 0; r < rows; ++r)
        {
            const Vector3 centre = LevelScene::GetTileLayoutPosition(c, r);
            AddHexagonCorners(outline, centre, 12.0f);
            AddHexagonCorners(outline, centre, 0.0f);
        }
    }
    return outline;
}

float Fill(const ScreenArea& bounds, const ScreenArea& free)
{
    return bounds.Width() * bounds.Height() / (free.Width() * free.Height());
}

// The share of the HUD's free rectangle that holds the board that the board's box covers; 0 when
// neither holds it.
float FillOfFreeArea(const ScreenArea& bounds, float aspect, uint32_t players)
{
    const HudFreeAreas areas = GetHudFreeAreas(aspect, players);
    float fill = 0.0f;
    for (const ScreenArea& area : {areas.between, areas.beside, areas.across})
    {
        if (area.Contains(bounds))
        {
            fill = std::max(fill, Fill(bounds, area));
        }
    }
    return fill;
}

TEST(BoardFraming, ABoardOfAnyShapeSitsLargeInTheMiddleOfTheFreeAreaAndItsPanLimitsKeepItThere)
{
    struct Case
    {
        uint32_t columns, rows;
        float aspect;
    };
    const Case cases[] = {{11, 11, kWide}, {11, 11, kSquarer}, {3, 3, kWide}, {11, 3, kWide}, {11, 3, kSquarer},
                          {4, 11, kSquarer}, {7, 9, 21.0f / 9.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + " at " + std::to_string(c.aspect));
        const Vector<Vector3> outline = GridOutline(c.columns, c.rows);
        BoardFramingInput input;
        input.outline = &outline;
        input.cameraFromRig = RestingCamera();
        input.aspect = c.aspect;
        input.players = 2;
        const BoardFraming framing = FrameBoard(input);
        ASSERT_TRUE(framing.framed);
        const ScreenArea free = framing.area;
        // A wide, shallow board goes across the screen below the panels.
        const HudFreeAreas areas = GetHudFreeAreas(c.aspect, 2);
        if (c.rows <= 3 && c.columns > 3)
        {
            EXPECT_FLOAT_EQ(free.top, areas.across.top);
            EXPECT_FLOAT_EQ(free.left, areas.across.left);
        }
        auto boundsAt = [&](const Vector3& rig)
        {
            return ProjectBounds(outline, FramedViewProjection(input.cameraFromRig, rig, framing.fieldOfView,
                                                               c.aspect, input.nearDistance, input.farDistance));
        };
        const ScreenArea framed = boundsAt(framing.position);
        EXPECT_TRUE(free.Contains(framed));
        EXPECT_NEAR((framed.left + framed.right) * 0.5f, (free.left + free.right) * 0.5f, 1e-3f);
        EXPECT_NEAR((framed.top + framed.bottom) * 0.5f, (free.top + free.bottom) * 0.5f, 1e-3f);
        // The limiting side is filled to the framing's share.
        EXPECT_NEAR(std::max(framed.Width() / free.Width(), framed.Height() / free.Height()), kFramingFill, 1e-3f);
        // Wherever a pan or a focus asks the rig to go, even diagonally far off, the board stays inside.
        for (float dx : {-500.0f, 0.0f, 500.0f})
        {
            for (float dz : {-500.0f, 0.0f, 500.0f})
            {
                const Vector3 asked = framing.position + Vector3(dx, 0.0f, dz);
                EXPECT_TRUE(free.Contains(boundsAt(ClampToFraming(asked, framing)))) << dx << ", " << dz;
            }
        }
    }
}

TEST(BoardFraming, TheFreeAreasFollowTheScreensShapeAndThePlayerPanels)
{
    // A narrower screen shows more of the HUD's stage above and below, so the parts take less of it;
    // a wider one more at the sides. Each panel more pushes the area across the screen down.
    const HudFreeAreas wide = GetHudFreeAreas(kWide, 2);
    const HudFreeAreas squarer = GetHudFreeAreas(kSquarer, 2);
    const HudFreeAreas wider = GetHudFreeAreas(21.0f / 9.0f, 2);
    EXPECT_FLOAT_EQ(wide.between.left, squarer.between.left);
    EXPECT_LT(squarer.between.top, wide.between.top);
    EXPECT_GT(squarer.between.bottom, wide.between.bottom);
    EXPECT_LT(wider.between.left, wide.between.left);
    EXPECT_FLOAT_EQ(wider.between.bottom, wide.between.bottom);
    float top = 0.0f;
    for (uint32_t players : {2u, 3u, 4u})
    {
        const HudFreeAreas areas = GetHudFreeAreas(kWide, players);
        EXPECT_GE(areas.across.top, top) << players;
        top = areas.across.top;
        for (const ScreenArea& area : {areas.between, areas.beside, areas.across})
        {
            EXPECT_TRUE((ScreenArea{0.0f, 0.0f, 1.0f, 1.0f}.Contains(area)));
            EXPECT_GT(area.Width() * area.Height(), 0.25f);
        }
    }
    EXPECT_GT(GetHudFreeAreas(kWide, 4).across.top, GetHudFreeAreas(kWide, 2).across.top);

    // No free area reaches under a part of the HUD, at any shape and with any number of panels.
    auto overlaps = [](const ScreenArea& a, const ScreenArea& b)
    { return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom; };
    for (float aspect : {kWide, kSquarer, 21.0f / 9.0f, 5.0f / 4.0f})
    {
        for (uint32_t players : {2u, 3u, 4u})
        {
            const HudParts parts = GetHudParts(aspect, players);
            const HudFreeAreas areas = GetHudFreeAreas(aspect, players);
            Vector<ScreenArea> taken = parts.panels;
            taken.PushBack(parts.disc);
            taken.PushBack(parts.actionFrame);
            for (const ScreenArea& area : {areas.between, areas.beside, areas.across})
            {
                for (uint32_t i = 0; i < taken.Size(); ++i)
                {
                    EXPECT_FALSE(overlaps(area, taken.At(i))) << aspect << ", " << players << " players, part " << i;
                }
            }
        }
    }
}

// Every shipped level set up as a match starts it: the scene frames the board for the screen, then
// the camera moves to focus the first player's tile. The board's outline, projected through the
// scene's own camera, stays in the free area and fills at least half of it.
class ShippedLevels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Create();
        StringTableManager::Create();
        SerialisableManager::Create();
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        CreateSceneManager();
        CreateAnimationManager();
        RegisterRootPackageTypes();
        m_device = CreateRenderDevice(RenderDeviceSettings(), CreateNullGlBackend());
        m_device->CreateResourceManagers();
        m_scope = ResourceScope::Create(HashText("Game"));
        ASSERT_TRUE(std::filesystem::exists(kRootPackage)) << kRootPackage << " (built by the content target)";
        LoadPackage(m_scope, kRootPackage.c_str(), MakeDelegate(this, &ShippedLevels::OnLoaded), m_device);
        ASSERT_TRUE(PumpFileSystemUntil([&] { return m_loaded; }));
        m_levelLists = std::make_unique<ScopedLevelLists>(m_scope);
    }

    void TearDown() override
    {
        m_levelLists.reset();
        delete m_scope;
        if (m_device != nullptr)
        {
            m_device->ReleaseResourceManagers();
            delete m_device;
        }
        DestroyAnimationManager();
        DestroySceneManager();
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
        SerialisableManager::Destroy();
        StringTableManager::Destroy();
        FileSystem::Destroy();
    }

    void OnLoaded() { m_loaded = true; }

    RenderDevice* m_device = nullptr;
    ResourceScope* m_scope = nullptr;
    bool m_loaded = false;
    std::unique_ptr<ScopedLevelLists> m_levelLists;
    ScopedGameProperties m_properties;
};

TEST_F(ShippedLevels, EachBoardStartsInsideTheFreeAreaAndFillsAtLeastHalfOfIt)
{
    const Vector<LevelMapProperties*>& levels = GetLevels();
    ASSERT_EQ(levels.Size(), 72u);
    float leastFill = 1.0f;
    for (uint32_t level = 0; level < levels.Size(); ++level)
    {
        MatchController controller(MatchSetupRecord{kGameModeLocal, 0, 0.0f});
        controller.SetResourceScope(m_scope);
        MatchSession* session = BuildMatchFromLevel(controller.GetGameMode(), *levels[level]);
        ASSERT_NE(session, nullptr) << level;
        controller.SetMatchSession(session);
        LevelScene scene(&controller, nullptr);
        scene.SetUpScene(0, 0.0f, nullptr);
        scene.FinishIntroCamera();
        ASSERT_NE(scene.GetCameraNode(), nullptr);
        const Vector<Vector3> outline = scene.GetBoardOutline();
        ASSERT_GT(outline.Size(), 0u) << level;
        for (float aspect : {kWide, kSquarer})
        {
            SCOPED_TRACE("level " + std::to_string(level) + (aspect == kWide ? " at 16:9" : " at 4:3"));
            scene.GetCameraNode()->SetAspectRatio(aspect);
            scene.SetCameraAspect(aspect);
            // The match's first move: the camera to the first player's focus tile.
            SharedPtr<TileNode> focus = scene.FindPlayerFocusTileNode(session->GetCurrentPlayer());
            if (focus.Get() != nullptr)
            {
                scene.SetCameraPosition(scene.GetCameraViewPoint(focus->GetWorldPosition()));
            }
            scene.GetScene()->UpdateTransforms();
            Matrix4x4 viewProjection;
            GetCameraViewProjection(viewProjection, *scene.GetCameraNode());
            const ScreenArea bounds = ProjectBounds(outline, viewProjection);
            // Held in one of the HUD's free rectangles, filling half of it or more.
            const float fill = FillOfFreeArea(bounds, aspect, session->GetNumPlayers());
            EXPECT_GE(fill, 0.5f) << "board " << bounds.left << ", " << bounds.top << " to " << bounds.right << ", "
                                  << bounds.bottom;
            leastFill = std::min(leastFill, fill);
        }
    }
    std::printf("the least filled board covers %.0f %% of the free area\n", leastFill * 100.0f);
}
} // namespace

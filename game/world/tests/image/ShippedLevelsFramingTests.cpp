// Every shipped level at the start of its match, at 16:9 and 4:3, through the scene's own camera:
// the board stays in a rectangle the HUD leaves free and fills at least half of it. In the optimised
// tree only: 144 scene set-ups from the root package take minutes under the sanitisers, and the
// framing's maths run there in the world tests (BoardFraming).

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
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
const std::string kLevelsPackage = std::string(VELLMOOR_BINARY_DIR) + "/data/KZRGame.OstrinResourcePC_Linux";
constexpr float kWideScreen = 16.0f / 9.0f;
constexpr float kSquarerScreen = 4.0f / 3.0f;

float BoxFill(const ScreenArea& bounds, const ScreenArea& free)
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
            fill = std::max(fill, BoxFill(bounds, area));
        }
    }
    return fill;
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
        ASSERT_TRUE(std::filesystem::exists(kLevelsPackage)) << kLevelsPackage << " (built by the content target)";
        LoadPackage(m_scope, kLevelsPackage.c_str(), MakeDelegate(this, &ShippedLevels::OnLoaded), m_device);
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
        for (float aspect : {kWideScreen, kSquarerScreen})
        {
            SCOPED_TRACE("level " + std::to_string(level) + (aspect == kWideScreen ? " at 16:9" : " at 4:3"));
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

// The look sheet: the start of a two-, a three- and a four-player match at noon, dusk and midnight,
// framed as the game frames it, with the HUD's parts drawn where the HUD puts them, in one contact
// sheet per screen shape. The test draws the smallest board of each player count at a small size;
// with VELLMOOR_LOOK_SHEET=<folder> it draws the largest at 1280 × 720 and 960 × 720 and writes the
// sheets there instead (scripts/look-sheet).

#include "GoldenImage.h"

#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/Random.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/tests/PumpFileSystem.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleRenderer.h"
#include "Render/AnimationManager.h"
#include "Render/Geometry.h"
#include "Render/GpuBuffers.h"
#include "Render/Material.h"
#include "Render/PostFX.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/SceneRenderer.h"
#include "Render/Texture.h"
#include "match/MatchController.h"
#include "model/Board.h"
#include "model/LevelRecords.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/tests/GamePropertiesFixture.h"
#include "world/BoardFraming.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"
#include "world/Vegetation.h"
#include "world/WorldRecords.h"
#include "world/tests/RootPackageTypes.h"
#include "world/tests/ScopedLevelLists.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Renders nine match starts per screen shape and either compares the assembled sheet with a golden
// image or writes it out as a PNG. The fixture brings up the engine and loads the root package
// once per shape; ChooseLevel then picks one level for a player count, and DrawStart builds a new
// match and scene for each cell and returns its pixels. The device, scene target, post effect and
// resource scope are shared by the nine cells, while the match and the scene are not. An empty
// m_folder selects the test's behaviour throughout: small frames, small boards and the golden
// comparison.
const std::string kRootPackage = std::string(VELLMOOR_BINARY_DIR) + "/data/KZRGame.OstrinResourcePC_Linux";
// Noon, dusk (halfway through the lights coming on) and midnight on the day's clock.
constexpr float kSheetHours[3] = {0.35f, 0.77f, 0.86f};

struct SheetShape
{
    // Ends the name of the golden and of the written file, as in look_sheet_16x9, so changing it
    // also changes which golden is looked up.
    const char* name;
    int width, height;         // a frame of the test
    int fullWidth, fullHeight; // a frame of the tool run
};

// Lends the fixture's target, effect and device to each scene that DrawStart makes. It owns none
// of them: SetUp fills the pointers last, and TearDown frees what they point to.
class SheetDisplay : public LevelSceneDisplay
{
public:
    RenderTarget* GetSceneTarget() override { return target; }
    PostEffect* GetPostEffect() override { return effect; }
    Colour GetClearColour() const override { return Colour(0.0f, 0.0f, 0.0f, 1.0f); }
    RenderDevice* GetRenderDevice() override { return device; }

    RenderTarget* target = nullptr;
    PostEffect* effect = nullptr;
    RenderDevice* device = nullptr;
};

// A HUD part as the HUD draws it: a dark translucent panel with a light border.
void DrawHudPart(std::vector<uint8_t>& rgba, int width, int height, const ScreenArea& area)
{
    // The area is in fractions of the frame, so a left edge of 0.25 in a frame 256 wide is pixel
    // 64. The clamp keeps a part that reaches past the screen inside the buffer, and one that lies
    // wholly outside draws nothing.
    const int left = std::clamp(static_cast<int>(area.left * width), 0, width);
    const int right = std::clamp(static_cast<int>(area.right * width), 0, width);
    const int top = std::clamp(static_cast<int>(area.top * height), 0, height);
    const int bottom = std::clamp(static_cast<int>(area.bottom * height), 0, height);
    for (int y = top; y < bottom; ++y)
    {
        for (int x = left; x < right; ++x)
        {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            // Right and bottom are exclusive, so the last column and row are one less. The border
            // is one pixel thick at any frame size.
            const bool border = x == left || x == right - 1 || y == top || y == bottom - 1;
            for (int c = 0; c < 3; ++c)
            {
                // A quarter of the old colour and three quarters of a dark grey of 16: 255 becomes
                // (765 + 144) / 12 = 75 and 0 becomes 12. Alpha is the fourth byte, which the loop
                // leaves as it was.
                p[c] = border ? 232 : static_cast<uint8_t>((p[c] * 3 + 16 * 9) / 12);
            }
        }
    }
}

// Runs once per SheetShape, with a new device and package load each time. SetUp builds in order of
// dependence and TearDown releases users before what they use, so a new member needs a place in
// both.
class LookSheet : public ::testing::TestWithParam<SheetShape>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        const char* folder = std::getenv("VELLMOOR_LOOK_SHEET");
        // An unset variable and an empty one both mean a test run.
        m_folder = folder != nullptr ? folder : "";
        const SheetShape& shape = GetParam();
        m_width = m_folder.empty() ? shape.width : shape.fullWidth;
        m_height = m_folder.empty() ? shape.height : shape.fullHeight;
        FileSystem::Create();
        StringTableManager::Create();
        SerialisableManager::Create();
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        CreateSceneManager();
        CreateAnimationManager();
        RegisterRootPackageTypes();
        m_device = CreateImageTestDevice(m_width, m_height);
        InitialiseParticles(*m_device);
        CreateParticleRenderer(m_particles, *m_device, *m_device->GetGeometryGroup());
        m_scope = ResourceScope::Create(HashText("Game"));
        // A failure here ends SetUp and googletest skips the test body, but TearDown still runs.
        // It can, because the members not yet made are null or empty and releasing those does
        // nothing.
        ASSERT_TRUE(std::filesystem::exists(kRootPackage)) << kRootPackage << " (built by the content target)";
        bool loaded = false;
        // The delegate is bound to this local and its flag, so the call has to come while SetUp is
        // still running; the pump below waits for it.
        struct Done
        {
            bool* flag;
            void OnLoaded() { *flag = true; }
        } done{&loaded};
        LoadPackage(m_scope, kRootPackage.c_str(), MakeDelegate(&done, &Done::OnLoaded), m_device);
        ASSERT_TRUE(PumpFileSystemUntil([&] { return loaded; }));
        m_levelLists = std::make_unique<ScopedLevelLists>(m_scope);

        m_renderer.reset(CreateSceneRenderer(*m_device));
        m_effect.reset(CreatePostFX(*m_device));
        // Both textures come out of the package, so this has to follow the finished load.
        m_effect->SetTextures(
            FindTexture(m_scope, HashText("Graphics/Textures/PostEffects/noise.tga"), 0).Get<Texture>(),
            FindTexture(m_scope, HashText("Graphics/Textures/PostEffects/vignette.tga"), 0).Get<Texture>());
        // The handle holds the pooled target for the fixture's lifetime, and m_display gets just
        // the raw pointer from it.
        m_target = m_device->GetRenderTargetPool()->Acquire(HashText("SceneTarget"), m_width, m_height,
                                                            kTargetFormatRgba8, 0, 1);
        m_display.target = m_target.Get<RenderTargetTexture>();
        m_display.effect = m_effect.get();
        m_display.device = m_device;
    }

    void TearDown() override
    {
        // Still null after a skip, when SetUp has not yet created any of the managers destroyed
        // below.
        if (m_device == nullptr)
        {
            return;
        }
        // The level lists were made from the scope, and the renderer and effect from the device,
        // so they go before either.
        m_levelLists.reset();
        m_effect.reset();
        m_renderer.reset();
        delete m_particles;
        ShutdownParticles();
        // Cleared while the device whose pool supplied the target still exists.
        m_target = ResourceHandle();
        delete m_scope;
        m_device->ReleaseResourceManagers();
        delete m_device;
        StaticBufferPool::Destroy();
        // From here the managers go in the reverse of the order in which SetUp created them.
        DestroyAnimationManager();
        DestroySceneManager();
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
        SerialisableManager::Destroy();
        StringTableManager::Destroy();
        FileSystem::Destroy();
        SDL_Quit();
    }

    // The menus' level of that many players with the fewest cells (the test) or the most (the tool).
    uint32_t ChooseLevel(uint32_t players) const
    {
        const Vector<LevelMapProperties*>& levels = GetLevels();
        // The list holds twelve levels per player count, starting with two players: two starts at
        // 0, three at 12 and four at 24.
        const uint32_t first = (players - 2) * 12;
        uint32_t chosen = first;
        uint32_t chosenCells = 0;
        for (uint32_t level = first; level < first + 12 && level < levels.Size(); ++level)
        {
            // This match is built just to count its tiles. The session is not handed to the
            // controller, so the unique_ptr frees it, before the controller it was built from.
            MatchController controller(MatchSetupRecord{kGameModeLocal, 0, 0.0f});
            std::unique_ptr<MatchSession> session(BuildMatchFromLevel(controller.GetGameMode(), *levels[level]));
            const uint32_t cells = session->GetBoard()->GetNumTiles();
            const bool better = m_folder.empty() ? cells < chosenCells : cells > chosenCells;
            // The first level is taken whatever its size, since chosenCells starts at 0 and no
            // count is smaller than that. The comparison is strict, so a tie keeps the earlier
            // level: counts of 20, 16 and 16 choose the second.
            if (level == first || better)
            {
                chosen = level;
                chosenCells = cells;
            }
        }
        return chosen;
    }

    // The start of the level's match at that hour, as the screen shows it with the HUD's parts.
    std::vector<uint8_t> DrawStart(uint32_t level, float hour)
    {
        // Seeded again for each frame, so that a cell's random numbers do not depend on the cells
        // drawn before it.
        Core::srand(1);
        MatchController controller(MatchSetupRecord{kGameModeLocal, 0, 0.0f});
        controller.SetResourceScope(m_scope);
        MatchSession* session = BuildMatchFromLevel(controller.GetGameMode(), *GetLevels()[level]);
        EXPECT_NE(session, nullptr);
        controller.SetMatchSession(session);
        // Declared after the controller it points to, so it is destroyed first.
        LevelScene scene(&controller, nullptr);
        scene.SetDisplay(&m_display);
        scene.SetUpScene(0, 0.0f, nullptr);
        PostProcessSettings* settings = scene.GetPostProcessSettings();
        EXPECT_NE(settings, nullptr);
        // The settings are fetched after SetUpScene and then locked, so the light comes from the
        // hour passed in and not from a running clock.
        settings->SetTimeLocked(true);
        settings->SetLockedTime(hour);
        scene.SetGraphicsSettings(true, 0, 1, 1, 0);
        scene.FinishIntroCamera();
        // The same ratio goes to the camera and to GetHudParts below, so that the board's framing
        // and the panels agree.
        const float aspect = static_cast<float>(m_width) / static_cast<float>(m_height);
        scene.SetCameraAspect(aspect);
        // The match's first move: the camera to the first player's focus tile.
        SharedPtr<TileNode> focus = scene.FindPlayerFocusTileNode(session->GetCurrentPlayer());
        // Without a focus tile the camera stays where the scene put it.
        if (focus.Get() != nullptr)
        {
            scene.SetCameraPosition(scene.GetCameraViewPoint(focus->GetWorldPosition()));
        }
        scene.Update();
        m_device->BeginScene();
        scene.Render(m_renderer.get(), m_particles, m_device);
        m_device->EndScene();
        EXPECT_EQ(m_device->Present(), PresentResult::Ok);
        std::vector<uint8_t> rgba = ReadBackFrame(*m_device, m_width, m_height);
        const HudParts parts = GetHudParts(aspect, session->GetNumPlayers());
        // The parts are painted on the pixels read back, after the post effect, so they do not
        // pass through it. Where two overlap, the later one darkens the earlier one again.
        for (uint32_t i = 0; i < parts.panels.Size(); ++i)
        {
            DrawHudPart(rgba, m_width, m_height, parts.panels.At(i));
        }
        DrawHudPart(rgba, m_width, m_height, parts.disc);
        DrawHudPart(rgba, m_width, m_height, parts.endTurn);
        DrawHudPart(rgba, m_width, m_height, parts.actionFrame);
        return rgba;
    }

    std::string m_folder;
    int m_width = 0;
    int m_height = 0;
    // Constructed with the fixture, so it is in place before SetUp runs and lasts until after
    // TearDown.
    ScopedGameProperties m_properties;
    RenderDevice* m_device = nullptr;
    ParticleRenderer* m_particles = nullptr;
    ResourceScope* m_scope = nullptr;
    std::unique_ptr<SceneRenderer> m_renderer;
    std::unique_ptr<PostFX> m_effect;
    ResourceHandle m_target;
    SheetDisplay m_display;
    // Held by pointer because it can be made only after the package has loaded and must go before
    // the scope.
    std::unique_ptr<ScopedLevelLists> m_levelLists;
};

TEST_P(LookSheet, TwoThreeAndFourPlayersAtNoonDuskAndMidnight)
{
    // Rows: two, three and four players; columns: noon, dusk, midnight; a 4-pixel gutter.
    constexpr int kGutter = 4;
    // Three frames and four gutters, the outer edges included: frames of 256 × 144 give a sheet of
    // 784 × 448.
    const int sheetWidth = 3 * m_width + 4 * kGutter;
    const int sheetHeight = 3 * m_height + 4 * kGutter;
    std::vector<uint8_t> sheet(static_cast<size_t>(sheetWidth) * sheetHeight * 4, 0);
    // Sets the alpha bytes alone, which leaves the gutters opaque black.
    for (size_t i = 3; i < sheet.size(); i += 4)
    {
        sheet[i] = 255;
    }
    for (uint32_t players = 2; players <= 4; ++players)
    {
        // Chosen once per row, so that its three hours show the same board.
        const uint32_t level = ChooseLevel(players);
        for (int column = 0; column < 3; ++column)
        {
            SCOPED_TRACE("level " + std::to_string(level) + " at " + std::to_string(kSheetHours[column]));
            const std::vector<uint8_t> frame = DrawStart(level, kSheetHours[column]);
            // Guards the copy below, which would read past the end of a shorter frame.
            ASSERT_EQ(frame.size(), static_cast<size_t>(m_width) * m_height * 4);
            // With frames of 256 × 144 the middle column starts at 4 + 260 = 264, and the row for
            // four players at 4 + 2 * 148 = 300.
            const int x0 = kGutter + column * (m_width + kGutter);
            const int y0 = kGutter + static_cast<int>(players - 2) * (m_height + kGutter);
            for (int y = 0; y < m_height; ++y)
            {
                // Copied row by row, because a row of the sheet is longer than a row of the frame.
                std::copy_n(&frame[static_cast<size_t>(y) * m_width * 4], static_cast<size_t>(m_width) * 4,
                            &sheet[(static_cast<size_t>(y0 + y) * sheetWidth + x0) * 4]);
            }
        }
    }
    const std::string name = std::string("look_sheet_") + GetParam().name;
    // A tool run compares nothing and fails only if drawing or writing does. The stream creates
    // the file but not its folder, so the folder has to exist already.
    if (!m_folder.empty())
    {
        const std::vector<uint8_t> png = EncodePng(sheetWidth, sheetHeight, 4, sheet);
        const std::string path = m_folder + "/" + name + ".png";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        EXPECT_TRUE(out.good()) << path;
        std::printf("wrote %s\n", path.c_str());
        return;
    }
    EXPECT_TRUE(MatchesGolden(name.c_str(), sheet, sheetWidth, sheetHeight));
}

// The lambda's result ends the test's name, while the golden is named after SheetShape::name. It
// returns Squarer for anything but 16x9, and googletest needs unique names, so a third shape needs
// its own case.
INSTANTIATE_TEST_SUITE_P(Shapes, LookSheet,
                         ::testing::Values(SheetShape{"16x9", 256, 144, 1280, 720}, SheetShape{"4x3", 192, 144, 960, 720}),
                         [](const ::testing::TestParamInfo<SheetShape>& info)
                         { return std::string(info.param.name) == "16x9" ? "Wide" : "Squarer"; });
} // namespace

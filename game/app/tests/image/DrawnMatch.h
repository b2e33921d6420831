// Test support: a development match in fixed steps, drawn by the whole Game on the display's device
// through the scene renderer, the particles, the post effects and the HUD, as the window shows it.
#pragma once

#include "GoldenImage.h"

#include "Audio/SoundSystem.h"
#include "Core/FileSystem.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Particles/ParticleModule.h"
#include "Render/DebugText.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "app/DevelopmentMatch.h"
#include "app/Game.h"
#include "progress/GameSettings.h"
#include "ui/UiSystem.h"

#include "../RootPackageGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

struct DrawnMatch
{
    DevelopmentMatchOptions options;
    int width = 640;
    int height = 360;
    // Updates of the match to play; every frame in the match is drawn.
    uint32_t updates = 0;
    // Before each update, with the count of updates done.
    std::function<void(Game&, uint32_t)> beforeUpdate;
    // Each drawn frame, with the count of updates done.
    std::function<void(uint32_t, const std::vector<uint8_t>&)> onFrame;
    // With it, the game is given the settings read at start-up as it leaves them.
    std::function<void(GameSettings&)> configure;
    // The HUD's movies loaded and drawn over the board, as the window shows them.
    bool hud = false;
};

// The last frame drawn.
inline std::vector<uint8_t> DrawMatch(const DrawnMatch& run)
{
    // The colour and the depth, as the main loop clears after presenting.
    constexpr uint32_t kClearTargetAndDepth = 3;
    const auto width = static_cast<uint32_t>(run.width);
    const auto height = static_cast<uint32_t>(run.height);
    RootPackageServices services(CreateOpenGlBackend(), width, height);
    EXPECT_NE(services.device->GetWindow(), nullptr);
    InitialiseParticles(*services.device);
    CreateDebugText(*services.device, false, 1);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*services.device));
    CreateSoundSystem(SoundOutput::Silent);
    ScriptedInput source(InputScript(), services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    // The movies are found from the data folder, as the game finds them when it runs.
    const std::filesystem::path before = std::filesystem::current_path();
    std::unique_ptr<UiSystem> ui;
    if (run.hud)
    {
        std::filesystem::current_path(std::string(VELLMOOR_BINARY_DIR) + "/data");
        ui = std::make_unique<UiSystemGl>(*services.device);
        EXPECT_TRUE(ui->Initialise(services.device));
    }
    else
    {
        ui = std::make_unique<UiSystem>();
    }
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    std::vector<uint8_t> frame;
    std::unique_ptr<GameSettings> settings;
    if (run.configure != nullptr)
    {
        settings = std::make_unique<GameSettings>(width, height);
        run.configure(*settings);
    }
    {
        Game game(services.device, renderer.get(), String(RootPackageServices::PackagePath().c_str()), ui.get(),
                  settings.get(), nullptr, BackBufferSize{run.width, run.height});
        EXPECT_TRUE(RootPackageServices::PumpUntilSceneReady(game));
        DevelopmentMatch match(run.options, game, out, stderr);
        // Only a safety net: in fixed steps nothing waits for the clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        uint32_t prepared = 0;
        while (match.GetMatchUpdates() < run.updates && !game.IsQuitRequested() &&
               std::chrono::steady_clock::now() < deadline)
        {
            if (run.beforeUpdate != nullptr && (prepared == 0 || prepared <= match.GetMatchUpdates()))
            {
                run.beforeUpdate(game, match.GetMatchUpdates());
                prepared = match.GetMatchUpdates() + 1;
            }
            match.Update();
            game.Update();
            if (game.GetBootStep() == 1)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Every frame of the match is drawn, as in the window.
            if (game.GetState() == kGameStateInMatch)
            {
                game.Draw();
                if (game.IsFrameRendered())
                {
                    // As the main loop does: the frame's debug text over everything else.
                    FlushDebugText();
                    services.device->Present();
                    // At the back buffer's size: a test may change the mode on the way.
                    const BackBufferTarget& back = services.device->GetBackBufferTarget();
                    frame = ReadBackFrame(*services.device, static_cast<int>(back.GetWidth()),
                                          static_cast<int>(back.GetHeight()));
                    if (run.onFrame != nullptr)
                    {
                        run.onFrame(match.GetMatchUpdates(), frame);
                    }
                    services.device->Clear(game.GetClearColour(), kClearTargetAndDepth);
                }
            }
            FileSystem::Update();
        }
        EXPECT_EQ(match.GetMatchUpdates(), run.updates);
    }
    std::fclose(out);
    ui.reset();
    std::filesystem::current_path(before);
    DestroyInputManager();
    DestroySoundSystem();
    renderer.reset();
    DestroyDebugText();
    ShutdownParticles();
    return frame;
}

// A frame of the development match in fixed steps, drawn by the whole Game on the display's device
// through the scene renderer, the particles and the post effects, as the window shows it.
#include "GoldenImage.h"

#include "Audio/SoundSystem.h"
#include "Core/FileSystem.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Particles/ParticleModule.h"
#include "Render/RenderDevice.h"
#include "Render/SceneRenderer.h"
#include "app/DevelopmentMatch.h"
#include "app/Game.h"
#include "ui/UiSystem.h"

#include "../RootPackageGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace
{
// The colour and the depth, as the main loop clears after presenting.
constexpr uint32_t kClearTargetAndDepth = 3;
constexpr int kWidth = 640;
constexpr int kHeight = 360;
// Updates into the match: five seconds at the fixed step, in the first computer turn.
constexpr uint32_t kFrameUpdate = 150;

TEST(MatchFrame, DrawsTheDevelopmentMatchInFixedSteps)
{
    SKIP_WITHOUT_DISPLAY();
    RootPackageServices services(CreateOpenGlBackend(), kWidth, kHeight);
    ASSERT_NE(services.device->GetWindow(), nullptr);
    InitialiseParticles(*services.device);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*services.device));
    CreateSoundSystem(SoundOutput::Silent);
    ScriptedInput source(InputScript(), services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    UiSystem ui;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::vector<uint8_t> frame;
    {
        Game game(services.device, renderer.get(), String(RootPackageServices::PackagePath().c_str()), &ui,
                  nullptr, nullptr, BackBufferSize{kWidth, kHeight});
        ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(game));
        DevelopmentMatchOptions options;
        options.requested = true;
        options.level = 24;
        options.seats = {2, 1, 2, 0};
        options.seed = 7;
        options.fixedSteps = true;
        DevelopmentMatch match(options, game, out, stderr);
        // Only a safety net: in fixed steps nothing waits for the clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (match.GetMatchUpdates() < kFrameUpdate && !game.IsQuitRequested() &&
               std::chrono::steady_clock::now() < deadline)
        {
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
                    services.device->Present();
                    frame = ReadBackFrame(*services.device, kWidth, kHeight);
                    services.device->Clear(game.GetClearColour(), kClearTargetAndDepth);
                }
            }
            FileSystem::Update();
        }
        ASSERT_EQ(match.GetMatchUpdates(), kFrameUpdate);
    }
    std::fclose(out);
    EXPECT_TRUE(MatchesGolden("match-level24-seed7", frame, kWidth, kHeight));
    DestroyInputManager();
    DestroySoundSystem();
    renderer.reset();
    ShutdownParticles();
}
} // namespace

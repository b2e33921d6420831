// One front-end frame at 1280 x 720 on OpenGL: the screen's update, the built menu movie's advance
// and draw, until the frame is finished (a one-pixel read-back waits for the rasteriser). Every
// few frames the pointer rolls over another option (main menu) or a volume steps (settings), so
// the info text, a percent and its bar change as they do in use. Reports the 50th and 95th
// percentile of the frame, beside the clear and read-back alone. Needs a display (Xvfb with
// Mesa's llvmpipe; LP_NUM_THREADS sets its threads) and the built movies.
#include "Audio/SoundSystem.h"
#include "Core/Colour.h"
#include "Render/GlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "app/Game.h"
#include "menus/FrontEndScreens.h"
#include "menus/SettingsScreen.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

const char* const kMainOptions[] = {"btnCreateGame", "btnJoinGame", "btnHowToPlay", "btnSettings",
                                    "btnCredits"};
const char* const kVolumeButtons[] = {"btnSoundVolumeMin",  "btnMusicVolumePlus", "btnAmbientVolumeMin",
                                      "btnSoundVolumePlus", "btnMusicVolumeMin",  "btnAmbientVolumePlus"};

double Percentile(std::vector<double> values, int percent)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t rank = (values.size() * static_cast<size_t>(percent) + 99) / 100;
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// Argument: 0 nothing but the clear and the read-back, 1 the main menu, 2 the settings screen.
void BM_FrontEndFrame(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs a display");
        return;
    }
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    if (chdir(data.c_str()) != 0)
    {
        state.SkipWithError("no built data folder");
        return;
    }
    RenderDeviceSettings settings;
    settings.applicationName = "Vellmoor";
    settings.width = kWidth;
    settings.height = kHeight;
    RenderDevice* device = CreateRenderDevice(settings, CreateOpenGlBackend());
    device->CreateResourceManagers();
    CreateSoundSystem(SoundOutput::Silent);
    {
        UiSystemGl ui(*device);
        ui.Initialise(device);
        ScreenManager screens(&ui, nullptr, device);
        if (!screens.LoadMenuMovie())
        {
            state.SkipWithError("the menu movie is not built");
        }
        Game game;
        game.UseDisplay(device, {kWidth, kHeight});
        game.SetScreenManager(&screens);
        screens.SetScreen(kScreenMainMenu, SharedPtr<Screen>(new MainMenuScreen(game)));
        screens.SetScreen(kScreenSettings, SharedPtr<Screen>(new SettingsScreen(game)));
        screens.Activate();
        const bool settingsScreen = state.range(0) == 2;
        screens.SwitchScreen(settingsScreen ? kScreenSettings : kScreenMainMenu);

        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, kWidth, kHeight});
        back.Bind(*device);
        std::vector<double> frames;
        uint8_t pixel[4];
        uint32_t frame = 0;
        for (auto _ : state)
        {
            ++frame;
            const auto start = std::chrono::steady_clock::now();
            device->Clear(Colour(0.30f, 0.52f, 0.62f, 1.0f), 3);
            if (state.range(0) != 0)
            {
                if (frame % 10 == 0)
                {
                    const uint32_t pick = frame / 10;
                    if (settingsScreen)
                    {
                        const String clip(kVolumeButtons[pick % 6]);
                        screens.OnButtonCommand("ButtonRolledOver", clip);
                        screens.OnButtonCommand("ButtonPressed", clip);
                        screens.OnButtonReleased(clip);
                    }
                    else
                    {
                        screens.OnButtonCommand("ButtonRolledOver", String(kMainOptions[pick % 5]));
                    }
                }
                screens.Update(1.0f / 60.0f);
                screens.Display();
            }
            device->GetBackend().ReadPixels({0, 0, 1, 1}, pixel);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            state.SetIterationTime(elapsed.count());
            frames.push_back(elapsed.count() * 1000.0);
        }
        state.counters["p50_ms"] = Percentile(frames, 50);
        state.counters["p95_ms"] = Percentile(frames, 95);
        screens.Deactivate();
        game.SetScreenManager(nullptr);
        game.UseDisplay(nullptr, {0, 0});
    }
    DestroySoundSystem();
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}
BENCHMARK(BM_FrontEndFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
} // namespace

BENCHMARK_MAIN();

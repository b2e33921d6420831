// One match frame of the HUD at 1280 x 720 on OpenGL: the bridge's UpdateHud over a four-player
// match on a board of 121 tiles, then the built HUD movie's advance and draw, until the frame is
// finished (a one-pixel read-back waits for the rasteriser). The camera pans a little every frame,
// so every label moves, and now and then a soldier count, the timer and the credits change, as in
// play. Reports the 50th and 95th percentile of the frame and of UpdateHud alone, beside the same
// frame without the HUD. Needs a display (Xvfb with Mesa's llvmpipe; LP_NUM_THREADS sets its
// threads) and the built movies.
#include "Core/Colour.h"
#include "Render/GlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "model/tests/GamePropertiesFixture.h"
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
constexpr uint32_t kColumns = 11;
constexpr uint32_t kRows = 11;
constexpr uint32_t kPlayers = 4;

class BenchController : public MatchController
{
public:
    BenchController() : MatchController(MatchSetupRecord{kGameModeLocal, 0, 0.0f}) {}
    TimeLimit GetTimeLimit() const override { return kTimeLimit60; }
};

// An offset hex grid over most of the screen, panned sideways by the camera.
class PanningScene final : public HudScene
{
public:
    Vector3 GetTileWorldPosition(const Tile& tile) const override
    {
        const uint32_t row = tile.GetIndex() / kColumns;
        const uint32_t column = tile.GetIndex() % kColumns;
        return Vector3(static_cast<float>(column) + ((row & 1u) != 0 ? 0.5f : 0.0f), static_cast<float>(row), 0.0f);
    }
    void ProjectToNormalisedScreen(const Vector3& point, float& x, float& y) const override
    {
        x = 0.25f + pan + point.x * 0.05f;
        y = 0.12f + point.y * 0.065f;
    }
    void RestartDelayedHudValue() override {}

    float pan = 0.0f;
};

double Percentile(std::vector<double> values, int percent)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    // Nearest rank, as the game's own print at a match's end: the ceiling of percent % of the count.
    const size_t rank = (values.size() * static_cast<size_t>(percent) + 99) / 100;
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// Each player holds a quarter of the board; about half the tiles carry soldiers, four a cannon.
void FillMatch(MatchSession& session, Board& board)
{
    const char16_t* names[] = {u"Ada", u"Computer 1", u"Computer 2", u"Computer 3"};
    for (uint32_t i = 0; i < kPlayers; ++i)
    {
        Player* player = session.AddPlayer(i, WideString(names[i]), static_cast<Faction>(i),
                                           i == 0 ? kPlayerLocalHuman : kPlayerComputer, i == 0, i == 0, 0);
        player->SetCredits(40 + 7 * i);
        player->SetNumTaxis(1 + i % 2);
    }
    for (uint32_t t = 0; t < board.GetNumTiles(); ++t)
    {
        Tile& tile = *board.GetTile(t);
        tile.SetState(kTileStanding);
        tile.SetNumLayers(2);
        const uint32_t row = t / kColumns;
        const uint32_t column = t % kColumns;
        const int32_t owner = static_cast<int32_t>((row < kRows / 2 ? 0u : 2u) + (column < kColumns / 2 ? 0u : 1u));
        tile.SetOwner(owner);
        if ((t % 2) == 0)
        {
            tile.SetNumTotalSoldiers(1 + t % 9);
            tile.SetNumActiveSoldiers(1 + t % 9);
        }
        if (t % 30 == 7)
        {
            tile.AddCannon();
            tile.SetNumTotalShells(3);
            tile.SetNumActiveShells(2);
        }
    }
}

void BM_HudFrame(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs a display");
        return;
    }
    // The movie files are found as the game finds them, from its data folder.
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
    {
        ScopedGameProperties properties;
        properties.SetTurnIncome({0, 4, 60, 6});
        properties.tile.m_soldierInfoOffset = Vector3(0.0f, -0.3f, 0.0f);
        properties.tile.m_cannonInfoOffset = Vector3(0.0f, 0.3f, 0.0f);
        UiSystemGl ui(*device);
        ui.Initialise(device);
        ui.LoadHudMovie();
        if (!ui.IsHudMovieLoaded())
        {
            state.SkipWithError("the HUD movie is not built");
        }

        BenchController controller;
        auto* session = new MatchSession(controller.GetGameMode(), kPlayers);
        auto* board = new Board(kColumns, kRows, nullptr);
        FillMatch(*session, *board);
        session->SetBoard(board);
        controller.SetMatchSession(session);

        PanningScene scene;
        ui.SetHudScene(&scene);
        ui.InitialiseHud(&controller);
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            const Tile& tile = *board->GetTile(t);
            ui.SetTileTotalSoldiers(t, tile.GetNumTotalSoldiers());
            ui.SetTileActiveSoldiers(t, tile.GetNumActiveSoldiers());
            ui.SetTileInfoVisible(t, tile.GetNumTotalSoldiers() > 0);
            if (tile.HasCannon())
            {
                ui.SetTileTotalShells(t, tile.GetNumTotalShells());
                ui.SetTileActiveShells(t, tile.GetNumActiveShells());
                ui.SetCannonInfoVisible(t, true);
            }
        }
        ui.SetCurrentPlayer(0);
        // The local player's own turn: the action frame is shown and open, as the busiest HUD has it.
        session->GetBuildMenu().SetInteractive(true);
        session->GetBuildMenu().Activate();
        ui.UpdateHud(&controller);

        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, kWidth, kHeight});
        back.Bind(*device);
        std::vector<double> frames;
        std::vector<double> updates;
        uint8_t pixel[4];
        uint32_t frame = 0;
        for (auto _ : state)
        {
            // What the match changes between frames, outside the timed part.
            ++frame;
            scene.pan = 0.002f * static_cast<float>(frame % 50);
            if (frame % 15 == 0)
            {
                const uint32_t t = (frame / 15 * 2) % board->GetNumTiles();
                Tile& tile = *board->GetTile(t);
                tile.SetNumTotalSoldiers(1 + frame % 12);
                ui.SetTileTotalSoldiers(t, tile.GetNumTotalSoldiers());
                ui.SetTileInfoVisible(t, true);
            }
            if (frame % 30 == 0)
            {
                ui.SetTime(static_cast<int32_t>(60 - frame / 30 % 60));
            }
            if (frame % 45 == 0)
            {
                session->GetPlayer(0)->SetCredits(40 + frame % 90);
            }

            const auto start = std::chrono::steady_clock::now();
            device->Clear(Colour(0.30f, 0.52f, 0.62f, 1.0f), 3);
            if (state.range(0) != 0)
            {
                ui.UpdateHud(&controller);
                updates.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                StateBlock* block = device->CaptureStateBlock();
                ui.UpdateHudMovie(nullptr, 1.0f / 30.0f);
                device->ApplyStateBlock(block);
                device->ReleaseStateBlock(block);
            }
            device->GetBackend().ReadPixels({0, 0, 1, 1}, pixel);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            state.SetIterationTime(elapsed.count());
            frames.push_back(elapsed.count() * 1000.0);
        }
        state.counters["p50_ms"] = Percentile(frames, 50);
        state.counters["p95_ms"] = Percentile(frames, 95);
        if (!updates.empty())
        {
            state.counters["update_p50_ms"] = Percentile(updates, 50);
            state.counters["update_p95_ms"] = Percentile(updates, 95);
        }
        ui.SetHudScene(nullptr);
    }
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}
// Argument 0: the clear and the read-back alone, the floor under the HUD's own cost.
BENCHMARK(BM_HudFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace

BENCHMARK_MAIN();

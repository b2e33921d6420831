// The recorded whole match: the development match of four computer seats on level 24 in fixed
// steps, played by the whole Game to its winner. Each turn's hash line must equal the headless
// runner's for the same level, seats and seed (--online), and the frame drawn right after chosen
// turns end must match its golden. Every drawn frame takes a random number for the post effect's
// noise from the stream the particles use, so a frame repeats only after every frame before it
// was drawn, and drawing the whole match takes twenty processor-minutes on the software
// rasteriser. By default frames are therefore drawn up to the turn-2 golden and the rest of the
// match is played undrawn (the hashes do not depend on drawing); VELLMOOR_RECORD_FRAMES=all draws
// every frame and checks every golden (ctest -C full -L match-drawn, scripts/record-match).
// VELLMOOR_RECORD_HASHES names other runner lines to compare with.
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
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kRecordClearTargetAndDepth = 3;
constexpr int kRecordWidth = 640;
constexpr int kRecordHeight = 360;
constexpr uint64_t kSeed = 4;
// The turns whose frames are goldens, and the last one drawn by default.
const std::set<uint32_t> kFrameTurns = {1, 2, 10, 20, 30, 40};
constexpr uint32_t kDefaultDrawnTurns = 2;

const std::string kGoldenHashes = std::string(VELLMOOR_GOLDEN_DIR) + "/level24-ai2120-seed4.jsonl";

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// The turn of a {"game", "turn", ...} line; 0 for the result line.
uint32_t TurnOf(const std::string& line)
{
    const std::string key = "\"turn\":";
    const size_t at = line.find(key);
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(line.c_str() + at + key.size(), nullptr, 10));
}

// The complete lines written to the file since the last call.
std::vector<std::string> TakeNewLines(std::FILE* file, long& offset)
{
    std::vector<std::string> lines;
    std::fflush(file);
    std::fseek(file, offset, SEEK_SET);
    std::string line;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    {
        if (c == '\n')
        {
            lines.push_back(line);
            line.clear();
            offset = std::ftell(file);
        }
        else
        {
            line.push_back(static_cast<char>(c));
        }
    }
    std::fseek(file, 0, SEEK_END);
    return lines;
}

TEST(MatchRecord, EveryTurnRepeatsTheRunnersHashAndChosenFramesTheirGoldens)
{
    SKIP_WITHOUT_DISPLAY();
    const char* framesSetting = std::getenv("VELLMOOR_RECORD_FRAMES");
    const bool everyFrame = framesSetting != nullptr && std::string(framesSetting) == "all";
    const char* hashesSetting = std::getenv("VELLMOOR_RECORD_HASHES");
    std::vector<std::string> expected = ReadLines(hashesSetting != nullptr ? hashesSetting : kGoldenHashes);
    // The turn lines and the result line.
    ASSERT_GE(expected.size(), 2u);

    RootPackageServices services(CreateOpenGlBackend(), kRecordWidth, kRecordHeight);
    ASSERT_NE(services.device->GetWindow(), nullptr);
    InitialiseParticles(*services.device);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*services.device));
    CreateSoundSystem(SoundOutput::Silent);
    ScriptedInput source(InputScript(), services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    UiSystem ui;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::vector<std::string> lines;
    {
        Game game(services.device, renderer.get(), String(RootPackageServices::PackagePath().c_str()), &ui,
                  nullptr, nullptr, BackBufferSize{kRecordWidth, kRecordHeight});
        ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(game));
        DevelopmentMatchOptions options;
        options.requested = true;
        options.level = 24;
        options.seats = {2, 1, 2, 0};
        options.seed = kSeed;
        options.fixedSteps = true;
        DevelopmentMatch match(options, game, out, stderr);
        long offset = 0;
        uint32_t frameWanted = 0;
        uint32_t turnsSeen = 0;
        bool over = false;
        bool drawing = true;
        // Only against a match that never ends; no figure of speed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(90);
        while (!over && !game.IsQuitRequested() && std::chrono::steady_clock::now() < deadline)
        {
            match.Update();
            for (const std::string& line : TakeNewLines(out, offset))
            {
                lines.push_back(line);
                const uint32_t turn = TurnOf(line);
                if (turn == 0)
                {
                    over = true;
                    continue;
                }
                turnsSeen = turn;
                if (drawing && kFrameTurns.count(turn) != 0)
                {
                    frameWanted = turn;
                }
            }
            game.Update();
            if (game.GetBootStep() == 1)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (game.GetState() == kGameStateInMatch && drawing)
            {
                game.Draw();
                if (game.IsFrameRendered())
                {
                    services.device->Present();
                    if (frameWanted != 0)
                    {
                        const std::string name = "match-level24-seed4-turn" + std::to_string(frameWanted);
                        EXPECT_TRUE(MatchesGolden(name.c_str(), ReadBackFrame(*services.device, kRecordWidth, kRecordHeight),
                                                  kRecordWidth, kRecordHeight));
                        drawing = everyFrame || frameWanted < kDefaultDrawnTurns;
                        frameWanted = 0;
                    }
                    services.device->Clear(game.GetClearColour(), kRecordClearTargetAndDepth);
                }
            }
            FileSystem::Update();
        }
        EXPECT_TRUE(over) << "the match did not end; last turn " << turnsSeen;
        EXPECT_EQ(turnsSeen, TurnOf(expected[expected.size() - 2]));
    }
    std::fclose(out);
    // The turn lines as the runner writes them; of the result line the winner, placings and turns
    // (its times differ).
    auto withoutTimes = [](const std::string& line) { return line.substr(0, line.find(",\"seconds\"")); };
    for (size_t i = 0; i < lines.size() && i < expected.size(); ++i)
    {
        if (TurnOf(lines[i]) == 0)
        {
            EXPECT_EQ(withoutTimes(lines[i]), withoutTimes(expected[i])) << "line " << i + 1;
            break;
        }
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
    DestroyInputManager();
    DestroySoundSystem();
    renderer.reset();
    ShutdownParticles();
}
} // namespace

// A person's first move in the development match, played by an input script through the drawn
// scene: the pointer goes to tiles by their index, the pick finds them through the camera and the
// toppings' collision shapes, and a click, End and a click move every soldier to a free neighbour.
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
#include "app/MatchScriptHost.h"
#include "match/InteractionStateMachine.h"
#include "model/Board.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "ui/UiSystem.h"

#include "../RootPackageGame.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace
{
constexpr uint32_t kClearAll = 3;
constexpr int kPlayWidth = 640;
constexpr int kPlayHeight = 360;

// Player 0's tile with the most soldiers and a free standing neighbour of it, or false.
bool ChooseMove(const MatchSession& session, uint32_t& source, uint32_t& target)
{
    const Board& board = *session.GetBoard();
    uint32_t best = 0;
    bool found = false;
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile* tile = board.GetTile(i);
        if (!tile->HasOwner() || tile->GetOwner() != 0 || tile->GetNumActiveSoldiers() <= best)
        {
            continue;
        }
        for (uint32_t direction = 0; direction < Board::kNumDirections; ++direction)
        {
            if (!board.HasNeighbour(tile, direction))
            {
                continue;
            }
            const Tile* next = board.GetNeighbour(tile, direction);
            if (!next->HasOwner() && next->GetState() == kTileStanding)
            {
                best = tile->GetNumActiveSoldiers();
                source = i;
                target = next->GetIndex();
                found = true;
                break;
            }
        }
    }
    return found;
}

TEST(PlayedMatch, AScriptedPersonMovesSoldiersThroughTheDrawnScene)
{
    SKIP_WITHOUT_DISPLAY();
    RootPackageServices services(CreateOpenGlBackend(), kPlayWidth, kPlayHeight);
    ASSERT_NE(services.device->GetWindow(), nullptr);
    InitialiseParticles(*services.device);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*services.device));
    CreateSoundSystem(SoundOutput::Silent);
    InputScript empty;
    empty.width = kPlayWidth;
    empty.height = kPlayHeight;
    ScriptedInput source(empty, services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    UiSystem ui;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::vector<uint8_t> frame;
    {
        Game game(services.device, renderer.get(), String(RootPackageServices::PackagePath().c_str()), &ui,
                  nullptr, nullptr, BackBufferSize{kPlayWidth, kPlayHeight});
        MatchScriptHost host(game, kPlayWidth, kPlayHeight);
        source.SetHost(&host);
        ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(game));
        DevelopmentMatchOptions options;
        options.requested = true;
        options.level = 24;
        options.seats = {kHumanSeat, 1, 1, 1};
        options.seed = 7;
        options.fixedSteps = true;
        DevelopmentMatch match(options, game, out, stderr);
        uint32_t from = 0;
        uint32_t to = 0;
        bool appended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        uint32_t settled = 0;
        while (settled < 30 && !game.IsQuitRequested() && std::chrono::steady_clock::now() < deadline)
        {
            source.BeginFrame();
            match.Update();
            game.Update();
            if (game.GetBootStep() == 1)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            MatchController* controller = game.GetMatchController();
            if (!appended && controller != nullptr && host.IsConditionMet(kScriptWaitTurn))
            {
                ASSERT_TRUE(ChooseMove(*controller->GetMatchSession(), from, to));
                const std::string text =
                    "frame 1 pointer tile " + std::to_string(from) + "\nframe 2 wait idle\n" +
                    "frame 3 button down left\nframe 4 button up left\nframe 5 wait idle\nframe 6 pointer tile " +
                    std::to_string(to) + "\nframe 7 wait idle\nframe 8 key down End\nframe 9 key up End\n" +
                    "frame 10 wait idle\nframe 11 button down left\nframe 12 button up left\nframe 13 wait idle\n";
                InputScript script;
                std::string error;
                ASSERT_TRUE(ParseInputScript(text.data(), text.size(), "move", script, error)) << error;
                source.Append(script);
                appended = true;
            }
            if (game.GetState() == kGameStateInMatch)
            {
                game.Draw();
                if (game.IsFrameRendered())
                {
                    services.device->Present();
                    frame = ReadBackFrame(*services.device, kPlayWidth, kPlayHeight);
                    services.device->Clear(game.GetClearColour(), kClearAll);
                }
            }
            FileSystem::Update();
            settled = appended && source.IsFinished() ? settled + 1 : 0;
        }
        ASSERT_TRUE(appended);
        EXPECT_TRUE(source.IsFinished());
        EXPECT_EQ(source.GetMissedTargets(), 0u);
        const MatchController* controller = game.GetMatchController();
        ASSERT_NE(controller, nullptr);
        const Board& board = *controller->GetMatchSession()->GetBoard();
        EXPECT_TRUE(board.GetTile(to)->HasOwner());
        EXPECT_EQ(board.GetTile(to)->GetOwner(), 0);
        EXPECT_GT(board.GetTile(to)->GetNumTotalSoldiers(), 0u);
        source.SetHost(nullptr);
    }
    std::fclose(out);
    const std::string pictures = std::string(VELLMOOR_BINARY_DIR) + "/pictures";
    std::filesystem::create_directories(pictures);
    const std::string path = pictures + "/played-match-first-move.png";
    EXPECT_NE(stbi_write_png(path.c_str(), kPlayWidth, kPlayHeight, 4, frame.data(), kPlayWidth * 4), 0) << path;
    DestroyInputManager();
    DestroySoundSystem();
    renderer.reset();
    ShutdownParticles();
}
} // namespace

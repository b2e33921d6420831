// A person's first moves in the development match, played by an input script through the drawn
// scene and its HUD: the pointer goes to tiles by their index or to their soldier labels, the pick
// finds them through the camera and the toppings' collision shapes, and a click, End and a click
// move every soldier to a neighbour.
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
#include "match/MatchController.h"
#include "model/Board.h"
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
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint32_t kClearAll = 3;
constexpr int kPlayWidth = 640;
constexpr int kPlayHeight = 360;

// Player 0's tile with the most soldiers and a standing neighbour of it the test wants (free, or
// held by player 0 with soldiers so that both tiles show a soldier label), or false.
bool ChooseMove(const MatchSession& session, bool toOwnSoldiers, uint32_t& source, uint32_t& target)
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
            const bool wanted =
                toOwnSoldiers ? next->HasOwner() && next->GetOwner() == 0 && next->GetNumTotalSoldiers() > 0
                              : !next->HasOwner();
            if (wanted && next->GetState() == kTileStanding)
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

// Plays the development match drawn, with its HUD, until player 0 first has the turn; then appends
// the script `turnScript` writes for that position and plays until it has run. `check` looks at
// the session afterwards. Returns the last frame drawn.
std::vector<uint8_t> PlayScriptedTurn(const std::function<std::string(const MatchSession&)>& turnScript,
                                      const std::function<void(const MatchSession&)>& check)
{
    std::vector<uint8_t> frame;
    // The game runs in its data folder, where the HUD's movie is.
    char before[4096] = {};
    if (getcwd(before, sizeof before) == nullptr ||
        chdir((std::string(VELLMOOR_BINARY_DIR) + "/data").c_str()) != 0)
    {
        ADD_FAILURE() << "cannot enter the data folder";
        return frame;
    }
    RootPackageServices services(CreateOpenGlBackend(), kPlayWidth, kPlayHeight);
    if (services.device->GetWindow() == nullptr)
    {
        ADD_FAILURE() << "no window";
        EXPECT_EQ(chdir(before), 0);
        return frame;
    }
    InitialiseParticles(*services.device);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*services.device));
    CreateSoundSystem(SoundOutput::Silent);
    InputScript empty;
    empty.width = kPlayWidth;
    empty.height = kPlayHeight;
    ScriptedInput source(empty, services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    UiSystemGl ui(*services.device);
    EXPECT_TRUE(ui.Initialise(services.device));
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    [&]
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
        bool appended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        uint32_t settled = 0;
        while (settled < 30 && !game.IsQuitRequested() && !source.HasFailed() &&
               std::chrono::steady_clock::now() < deadline)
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
                const std::string text = turnScript(*controller->GetMatchSession());
                ASSERT_FALSE(text.empty()) << "no move for the script";
                InputScript script;
                std::string error;
                ASSERT_TRUE(ParseInputScript(text.data(), text.size(), "turn", script, error)) << error;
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
        source.SetHost(nullptr);
        ASSERT_TRUE(appended);
        EXPECT_FALSE(source.HasFailed()) << source.GetError();
        EXPECT_TRUE(source.IsFinished());
        EXPECT_EQ(source.GetMissedTargets(), 0u);
        const MatchController* controller = game.GetMatchController();
        ASSERT_NE(controller, nullptr);
        check(*controller->GetMatchSession());
    }();
    source.SetHost(nullptr);
    if (out != nullptr)
    {
        std::fclose(out);
    }
    DestroyInputManager();
    DestroySoundSystem();
    renderer.reset();
    ShutdownParticles();
    EXPECT_EQ(chdir(before), 0);
    return frame;
}

// The pointer to a target, then the game reading input again.
std::string PointAt(uint32_t& line, const std::string& target)
{
    const char* bound = target.rfind("clip ", 0) == 0 ? " within 30" : "";
    std::string text = "frame " + std::to_string(line) + " pointer " + target + bound + "\nframe " +
                       std::to_string(line + 1) + " wait idle\n";
    line += 2;
    return text;
}

// Press and release, then the game reading input again.
std::string Press(uint32_t& line, const char* down, const char* up)
{
    std::string text = "frame " + std::to_string(line) + " " + down + "\nframe " + std::to_string(line + 1) +
                       " " + up + "\nframe " + std::to_string(line + 2) + " wait idle\n";
    line += 3;
    return text;
}

// Every soldier moved: a click on the source, then over the target End to take them all and a click.
std::string MoveAllScript(const std::string& from, const std::string& to)
{
    uint32_t line = 1;
    std::string text = PointAt(line, from);
    text += Press(line, "button down left", "button up left");
    text += PointAt(line, to);
    text += Press(line, "key down End", "key up End");
    return text + Press(line, "button down left", "button up left");
}

TEST(PlayedMatch, AScriptedPersonMovesSoldiersThroughTheDrawnScene)
{
    SKIP_WITHOUT_DISPLAY();
    uint32_t from = 0;
    uint32_t to = 0;
    const std::vector<uint8_t> frame = PlayScriptedTurn(
        [&](const MatchSession& session)
        {
            return ChooseMove(session, false, from, to)
                       ? MoveAllScript("tile " + std::to_string(from), "tile " + std::to_string(to))
                       : std::string();
        },
        [&](const MatchSession& session)
        {
            const Tile& target = *session.GetBoard()->GetTile(to);
            EXPECT_TRUE(target.HasOwner());
            EXPECT_EQ(target.GetOwner(), 0);
            EXPECT_GT(target.GetNumTotalSoldiers(), 0u);
        });
    ASSERT_EQ(frame.size(), static_cast<size_t>(kPlayWidth * kPlayHeight * 4));
    const std::string pictures = std::string(VELLMOOR_BINARY_DIR) + "/pictures";
    std::filesystem::create_directories(pictures);
    const std::string path = pictures + "/played-match-first-move.png";
    EXPECT_NE(stbi_write_png(path.c_str(), kPlayWidth, kPlayHeight, 4, frame.data(), kPlayWidth * 4), 0)
        << path;
}

// The soldier labels cover the lower part of their tiles: the pointer on a label, not on the
// tile's middle, picks the soldiers up and moves them, as the board beneath it would.
TEST(PlayedMatch, ClicksOnSoldierLabelsActOnTheirTiles)
{
    SKIP_WITHOUT_DISPLAY();
    uint32_t from = 0;
    uint32_t to = 0;
    uint32_t sourceBefore = 0;
    uint32_t targetBefore = 0;
    PlayScriptedTurn(
        [&](const MatchSession& session)
        {
            if (!ChooseMove(session, true, from, to))
            {
                return std::string();
            }
            sourceBefore = session.GetBoard()->GetTile(from)->GetNumTotalSoldiers();
            targetBefore = session.GetBoard()->GetTile(to)->GetNumTotalSoldiers();
            return MoveAllScript("clip _root.tileInfo.s" + std::to_string(from),
                                 "clip _root.tileInfo.s" + std::to_string(to));
        },
        [&](const MatchSession& session)
        {
            const Board& board = *session.GetBoard();
            const uint32_t left = board.GetTile(from)->GetNumTotalSoldiers();
            ASSERT_LT(left, sourceBefore) << "nothing was picked up on tile " << from;
            EXPECT_EQ(board.GetTile(to)->GetOwner(), 0);
            EXPECT_EQ(board.GetTile(to)->GetNumTotalSoldiers(), targetBefore + (sourceBefore - left));
        });
}
} // namespace

// A person's turns in a development match, played by input scripts through the drawn scene and its
// HUD: the pointer goes to tiles by their index, to their soldier and shell labels or to the HUD's
// buttons, the pick finds tiles through the camera and the toppings' collision shapes; moves,
// attacks, a shot and the refusals are checked on the board, the cues and the HUD's texts.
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
#include "Movie/GFxMovieView.h"
#include "match/InteractionServices.h"
#include "match/InteractionStateMachine.h"
#include "match/MatchController.h"
#include "model/ActionTargets.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/TaxiProperties.h"
#include "model/Tile.h"
#include "ui/UiSystem.h"
#include "world/BoardFraming.h"
#include "world/LevelScene.h"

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

// The match a played test starts: a level, its seats and the match identifier.
struct PlayedStart
{
    int32_t level = 24;
    std::vector<int32_t> seats;
    uint64_t seed = 7;
};

// What a step's check sees: the session, the cues the step played, the HUD's movie and the scene.
struct PlayedStep
{
    const MatchSession& session;
    const std::vector<std::string>& cues;
    GFxMovieView* hud;
    const LevelScene* scene;
};

// One script of a turn: written for the position when a local player has the turn, then checked
// once it has run and the game reads input again.
struct TurnScript
{
    std::function<std::string(const MatchSession&)> write;
    std::function<void(const PlayedStep&)> check;
};

// The game's own interaction services, with the cues they play written down.
class CueRecorder final : public InteractionServices
{
public:
    void ScrollCamera(uint32_t mask) override { inner->ScrollCamera(mask); }
    PickResult PickUnderPointer(int32_t& row, int32_t& column) override { return inner->PickUnderPointer(row, column); }
    bool IsPointerOverHud() const override { return inner->IsPointerOverHud(); }
    void PickBird() override { inner->PickBird(); }
    void OpenPlayerChat(const String& button) override { inner->OpenPlayerChat(button); }
    void PlayMenuCue(int32_t index) override
    {
        cues.push_back(index == 9 ? "menu_cannot" : index == 10 ? "menu_select" : "menu " + std::to_string(index));
        inner->PlayMenuCue(index);
    }
    void PlayInterfaceCue(const char* name) override
    {
        cues.push_back(name);
        inner->PlayInterfaceCue(name);
    }
    DebugMenuServices& GetDebugMenuServices() override { return inner->GetDebugMenuServices(); }

    // Puts itself between the machine and whatever services it was given last.
    void Attach(InteractionStateMachine& machine)
    {
        if (&machine.GetServices() != this)
        {
            inner = &machine.GetServices();
            machine.SetServices(this);
        }
    }

    InteractionServices* inner = &InteractionServices::Null();
    std::vector<std::string> cues;
};

// Plays a development match drawn, with its HUD; each time a local player has the turn, appends
// the next script written for that position, plays until it has run and checks it. Returns the
// last frame drawn.
std::vector<uint8_t> PlayScriptedTurns(const PlayedStart& start, const std::vector<TurnScript>& turns)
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
    // Before the game: its states may play a cue while the match is torn down.
    CueRecorder recorder;
    [&]
    {
        Game game(services.device, renderer.get(), String(RootPackageServices::PackagePath().c_str()), &ui,
                  nullptr, nullptr, BackBufferSize{kPlayWidth, kPlayHeight});
        MatchScriptHost host(game, kPlayWidth, kPlayHeight);
        source.SetHost(&host);
        ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(game));
        DevelopmentMatchOptions options;
        options.requested = true;
        options.level = start.level;
        options.seats = start.seats;
        options.seed = start.seed;
        options.fixedSteps = true;
        DevelopmentMatch match(options, game, out, stderr);
        // The machine gets its own services back before the game goes.
        struct Detach
        {
            Game& game;
            CueRecorder& recorder;
            ~Detach()
            {
                MatchController* controller = game.GetMatchController();
                InteractionStateMachine* machine =
                    controller != nullptr ? controller->GetInteractionStateMachine() : nullptr;
                if (machine != nullptr && &machine->GetServices() == &recorder)
                {
                    machine->SetServices(recorder.inner);
                }
            }
        } detach{game, recorder};
        size_t turn = 0;
        bool appended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        uint32_t settled = 0;
        while (turn < turns.size() && !game.IsQuitRequested() && !source.HasFailed() &&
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
            if (controller != nullptr && controller->GetInteractionStateMachine() != nullptr)
            {
                recorder.Attach(*controller->GetInteractionStateMachine());
            }
            if (!appended && controller != nullptr && host.IsConditionMet(kScriptWaitTurn))
            {
                const std::string text = turns[turn].write(*controller->GetMatchSession());
                ASSERT_FALSE(text.empty()) << "no position for script " << turn;
                InputScript script;
                std::string error;
                ASSERT_TRUE(ParseInputScript(text.data(), text.size(), "turn", script, error)) << error;
                source.Append(script);
                recorder.cues.clear();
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
            if (settled == 30)
            {
                SCOPED_TRACE("script " + std::to_string(turn));
                turns[turn].check(PlayedStep{*controller->GetMatchSession(), recorder.cues, ui.GetHudMovie(),
                                             controller->GetLevelScene()});
                ++turn;
                appended = false;
                settled = 0;
            }
        }
        source.SetHost(nullptr);
        EXPECT_EQ(turn, turns.size()) << "scripts run";
        EXPECT_FALSE(source.HasFailed()) << source.GetError();
        EXPECT_TRUE(source.IsFinished());
        EXPECT_EQ(source.GetMissedTargets(), 0u);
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

// A click on a clip or a tile, then the game reading input again.
std::string ClickOn(uint32_t& line, const std::string& target)
{
    std::string text = PointAt(line, target);
    return text + Press(line, "button down left", "button up left");
}

// The first moves of the development match, and two lesson maps played as plain matches against a
// computer: an enemy beside the person's land at once (64) and a loaded cannon with enemies in its
// range (68).
const PlayedStart kFirstMoves{24, {kHumanSeat, 1, 1, 1}, 7};
const PlayedStart kEnemyBeside{64, {kHumanSeat, 1}, 7};
const PlayedStart kCannonLoaded{68, {kHumanSeat, 1}, 7};

std::string SoldierLabel(uint32_t tile)
{
    return "clip _root.tileInfo.s" + std::to_string(tile);
}

bool IsEnemy(const Tile& tile)
{
    return tile.HasOwner() && tile.GetOwner() != 0 && tile.GetNumTotalSoldiers() > 0;
}

TEST(PlayedMatch, AScriptedPersonMovesSoldiersThroughTheDrawnScene)
{
    SKIP_WITHOUT_DISPLAY();
    uint32_t from = 0;
    uint32_t to = 0;
    const std::vector<uint8_t> frame = PlayScriptedTurns(
        kFirstMoves,
        {{[&](const MatchSession& session)
          {
              return ChooseMove(session, false, from, to)
                         ? MoveAllScript("tile " + std::to_string(from), "tile " + std::to_string(to))
                         : std::string();
          },
          [&](const PlayedStep& step)
          {
              const Tile& target = *step.session.GetBoard()->GetTile(to);
              EXPECT_TRUE(target.HasOwner());
              EXPECT_EQ(target.GetOwner(), 0);
              EXPECT_GT(target.GetNumTotalSoldiers(), 0u);
          }}});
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
    PlayScriptedTurns(kFirstMoves,
                      {{[&](const MatchSession& session)
                        {
                            if (!ChooseMove(session, true, from, to))
                            {
                                return std::string();
                            }
                            sourceBefore = session.GetBoard()->GetTile(from)->GetNumTotalSoldiers();
                            targetBefore = session.GetBoard()->GetTile(to)->GetNumTotalSoldiers();
                            return MoveAllScript(SoldierLabel(from), SoldierLabel(to));
                        },
                        [&](const PlayedStep& step)
                        {
                            const Board& board = *step.session.GetBoard();
                            const uint32_t left = board.GetTile(from)->GetNumTotalSoldiers();
                            ASSERT_LT(left, sourceBefore) << "nothing was picked up on tile " << from;
                            EXPECT_EQ(board.GetTile(to)->GetOwner(), 0);
                            EXPECT_EQ(board.GetTile(to)->GetNumTotalSoldiers(),
                                      targetBefore + (sourceBefore - left));
                        }}});
}

// Player 0's tile with the most active soldiers that can walk onto an enemy's tile, and that tile.
bool ChooseAttack(const MatchSession& session, uint32_t& source, uint32_t& target)
{
    const Board& board = *session.GetBoard();
    uint32_t best = 0;
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (!tile.HasOwner() || tile.GetOwner() != 0 || tile.GetNumActiveSoldiers() <= best)
        {
            continue;
        }
        const std::unique_ptr<ActionTargetSet> reach(GetActionTargets(session, tile, kRangeSoldierMovement));
        for (uint32_t j = 0; j < board.GetNumTiles(); ++j)
        {
            if (IsEnemy(*board.GetTile(j)) && reach->Contains(j) && reach->Get(j) == kTargetOnFoot)
            {
                best = tile.GetNumActiveSoldiers();
                source = i;
                target = j;
                break;
            }
        }
    }
    return best > 0;
}

// The shell label stands on its cannon's tile: a click on it selects the cannon, and one on the
// enemy's soldier label fires there, as clicks on the tiles beneath would.
TEST(PlayedMatch, ClicksOnShellLabelsFireAtAnEnemyInRange)
{
    SKIP_WITHOUT_DISPLAY();
    uint32_t cannon = 0;
    uint32_t target = 0;
    uint32_t shellsBefore = 0;
    uint32_t soldiersBefore = 0;
    uint32_t layersBefore = 0;
    PlayScriptedTurns(
        kCannonLoaded,
        {{[&](const MatchSession& session)
          {
              const Board& board = *session.GetBoard();
              for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
              {
                  const Tile& tile = *board.GetTile(i);
                  if (!tile.HasOwner() || tile.GetOwner() != 0 || !tile.HasCannon() || !tile.IsCannonActive() ||
                      tile.GetNumActiveShells() == 0)
                  {
                      continue;
                  }
                  const std::unique_ptr<ActionTargetSet> range(GetActionTargets(session, tile, kRangeCannon));
                  for (uint32_t j = 0; j < board.GetNumTiles(); ++j)
                  {
                      if (IsEnemy(*board.GetTile(j)) && range->Contains(j))
                      {
                          cannon = i;
                          target = j;
                          shellsBefore = tile.GetNumTotalShells();
                          soldiersBefore = board.GetTile(j)->GetNumTotalSoldiers();
                          layersBefore = board.GetTile(j)->GetNumLayers();
                          // The shoot key, the cannon by its shell label, the aim on the enemy's
                          // label shown in range, and the click that fires.
                          uint32_t line = 1;
                          std::string text = Press(line, "key down F5", "key up F5");
                          text += ClickOn(line, "clip _root.tileInfo.c" + std::to_string(cannon));
                          text += PointAt(line, SoldierLabel(target));
                          text += "frame " + std::to_string(line++) + " wait idle\n";
                          return text + Press(line, "button down left", "button up left");
                      }
                  }
              }
              return std::string();
          },
          [&](const PlayedStep& step)
          {
              const Board& board = *step.session.GetBoard();
              EXPECT_EQ(board.GetTile(cannon)->GetNumTotalShells(), shellsBefore - 1) << "tile " << cannon;
              const Tile& hit = *board.GetTile(target);
              EXPECT_TRUE(hit.GetNumTotalSoldiers() < soldiersBefore || hit.GetNumLayers() < layersBefore)
                  << "tile " << target << " soldiers " << hit.GetNumTotalSoldiers() << " of " << soldiersBefore;
          }}});
}

// The text and visibility a HUD clip shows, or "(none)".
std::string HudText(GFxMovieView* hud, const std::string& clip)
{
    GFxValue text;
    GFxValue shown;
    if (hud == nullptr || !hud->GetVariable(&text, (clip + ".text").c_str()) ||
        !hud->GetVariable(&shown, (clip + "._visible").c_str()))
    {
        return "(none)";
    }
    const std::string value = text.GetType() == GFxValue::VT_String ? text.GetString() : "(not a string)";
    return shown.GetType() == GFxValue::VT_Boolean && shown.GetBool() ? value : "(hidden) " + value;
}

// An own standing tile with no structure on it, or false.
bool FindBareOwnTile(const MatchSession& session, uint32_t& found)
{
    const Board& board = *session.GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (tile.HasOwner() && tile.GetOwner() == 0 && tile.GetState() == kTileStanding && !tile.HasBarrack() &&
            !tile.HasCannon() && !tile.HasHarvester())
        {
            found = i;
            return true;
        }
    }
    return false;
}

// Beside an enemy, one turn: what a person is refused says why, and then labels attack. A purchase
// the credits do not pay for, by its key, plays the refusal cue; the pointer on its button shows the
// frame's reason and its click the cue; a click on a tile out of the soldiers' reach moves nobody,
// plays the deselect cue and drops the selection; clicks on the soldier labels of an own tile and of
// the enemy's beside it attack; a barracks built this turn sells no soldiers until the next.
TEST(PlayedMatch, RefusalsSayWhyThenLabelsAttack)
{
    SKIP_WITHOUT_DISPLAY();
    uint32_t credits = 0;
    uint32_t from = 0;
    uint32_t away = 0;
    uint32_t sourceBefore = 0;
    uint32_t awayBefore = 0;
    uint32_t enemy = 0;
    uint32_t enemyBefore = 0;
    uint32_t barracks = 0;
    uint32_t barracksSoldiers = 0;
    PlayScriptedTurns(
        kEnemyBeside,
        {{[&](const MatchSession& session)
          {
              credits = session.GetPlayer(0)->GetCredits();
              if (session.GetBuildMenu().GetReason(kActionCannon) != kReasonNotEnoughCredits)
              {
                  return std::string();
              }
              uint32_t line = 1;
              return Press(line, "key down F3", "key up F3");
          },
          [&](const PlayedStep& step)
          {
              EXPECT_EQ(step.cues, std::vector<std::string>{"menu_cannot"});
              EXPECT_EQ(step.session.GetPlayer(0)->GetCredits(), credits);
              EXPECT_EQ(step.session.GetBuildMenu().GetSelectedAction(), kActionMove);
          }},
         {[&](const MatchSession& session)
          {
              credits = session.GetPlayer(0)->GetCredits();
              uint32_t line = 1;
              return ClickOn(line, "clip _root.actionFrame.btnCannon");
          },
          [&](const PlayedStep& step)
          {
              EXPECT_EQ(step.cues, std::vector<std::string>{"menu_cannot"});
              EXPECT_EQ(HudText(step.hud, "_root.actionFrame.txtReason"), "Label_ErrorInsufficientFunds");
              EXPECT_EQ(step.session.GetPlayer(0)->GetCredits(), credits);
              EXPECT_EQ(step.session.GetBuildMenu().GetSelectedAction(), kActionMove);
          }},
         {[&](const MatchSession& session)
          {
              if (!ChooseAttack(session, from, enemy))
              {
                  return std::string();
              }
              const Board& board = *session.GetBoard();
              const std::unique_ptr<ActionTargetSet> reach(
                  GetActionTargets(session, *board.GetTile(from), kRangeSoldierMovement));
              for (away = 0; away < board.GetNumTiles(); ++away)
              {
                  const Tile& tile = *board.GetTile(away);
                  // Only a carrier would reach it, and there is none.
                  if (away != from && tile.GetState() == kTileStanding &&
                      (!reach->Contains(away) || reach->Get(away) == kTargetByTaxi))
                  {
                      break;
                  }
              }
              if (away == board.GetNumTiles())
              {
                  return std::string();
              }
              sourceBefore = board.GetTile(from)->GetNumTotalSoldiers();
              awayBefore = board.GetTile(away)->GetNumTotalSoldiers();
              uint32_t line = 1;
              std::string text = ClickOn(line, SoldierLabel(from));
              return text + ClickOn(line, "tile " + std::to_string(away));
          },
          [&](const PlayedStep& step)
          {
              const Board& board = *step.session.GetBoard();
              EXPECT_EQ(board.GetTile(from)->GetNumTotalSoldiers(), sourceBefore);
              EXPECT_EQ(board.GetTile(away)->GetNumTotalSoldiers(), awayBefore);
              EXPECT_EQ(step.cues, std::vector<std::string>{"interface_cannonmode_deselect"});
              EXPECT_FALSE(step.session.GetPlayer(0)->HasSourceTile());
          }},
         {[&](const MatchSession& session)
          {
              if (!ChooseAttack(session, from, enemy))
              {
                  return std::string();
              }
              sourceBefore = session.GetBoard()->GetTile(from)->GetNumTotalSoldiers();
              enemyBefore = session.GetBoard()->GetTile(enemy)->GetNumTotalSoldiers();
              return MoveAllScript(SoldierLabel(from), SoldierLabel(enemy));
          },
          [&](const PlayedStep& step)
          {
              const Board& board = *step.session.GetBoard();
              EXPECT_LT(board.GetTile(from)->GetNumTotalSoldiers(), sourceBefore) << "tile " << from;
              const Tile& attacked = *board.GetTile(enemy);
              // Taken, or its defenders fewer.
              EXPECT_TRUE(attacked.GetOwner() == 0 || attacked.GetNumTotalSoldiers() < enemyBefore)
                  << "tile " << enemy << " owner " << attacked.GetOwner() << " soldiers "
                  << attacked.GetNumTotalSoldiers() << " of " << enemyBefore;
          }},
         {[&](const MatchSession& session)
          {
              // A barracks the credits pay for, on an own tile without structures, and no other
              // barracks that could sell soldiers.
              const BuildMenu& menu = session.GetBuildMenu();
              if (menu.GetReason(kActionBarracks) != kReasonAvailable ||
                  menu.GetReason(kActionWalker) != kReasonNoActiveBarrack || !FindBareOwnTile(session, barracks))
              {
                  return std::string();
              }
              credits = session.GetPlayer(0)->GetCredits();
              uint32_t line = 1;
              std::string text = Press(line, "key down F6", "key up F6");
              return text + ClickOn(line, "tile " + std::to_string(barracks));
          },
          [&](const PlayedStep& step)
          {
              const Tile& tile = *step.session.GetBoard()->GetTile(barracks);
              ASSERT_TRUE(tile.HasBarrack()) << "tile " << barracks;
              EXPECT_FALSE(tile.IsBarrackActive());
              EXPECT_LT(step.session.GetPlayer(0)->GetCredits(), credits);
          }},
         // Soldiers bought at the barracks built this turn, by the key and by the button: both
         // refused with the cue, the frame saying why, nothing bought.
         {[&](const MatchSession& session)
          {
              credits = session.GetPlayer(0)->GetCredits();
              barracksSoldiers = session.GetBoard()->GetTile(barracks)->GetNumTotalSoldiers();
              uint32_t line = 1;
              std::string text = Press(line, "key down F7", "key up F7");
              return text + ClickOn(line, "clip _root.actionFrame.btnWalker");
          },
          [&](const PlayedStep& step)
          {
              EXPECT_EQ(step.cues, (std::vector<std::string>{"menu_cannot", "menu_cannot"}));
              EXPECT_EQ(HudText(step.hud, "_root.actionFrame.txtReason"), "Label_ErrorActiveArmoryRequired");
              EXPECT_EQ(step.session.GetPlayer(0)->GetCredits(), credits);
              EXPECT_NE(step.session.GetBuildMenu().GetSelectedAction(), kActionWalker);
              EXPECT_EQ(step.session.GetBoard()->GetTile(barracks)->GetNumTotalSoldiers(), barracksSoldiers);
          }}});
}
// Two people at one machine, so that no turn waits on a computer. Each starts with a barracks and no
// credits, and the board's 33 tiles pay 10 a turn: the fifth turn buys a carrier.
const PlayedStart kTwoPeople{2, {kHumanSeat, kHumanSeat}, 7};

// The person whose turn it is ends it by the button; the check comes once the other has the turn.
TurnScript EndTurnOf(uint32_t person)
{
    return {[person](const MatchSession& session)
            {
                if (session.GetCurrentPlayer() != person)
                {
                    return std::string();
                }
                uint32_t line = 1;
                const std::string text = ClickOn(line, "clip _root.generalMenu.btnEndTurn");
                return text + "frame " + std::to_string(line) + " wait turn\n";
            },
            [person](const PlayedStep& step) { EXPECT_NE(step.session.GetCurrentPlayer(), person); }};
}

// Player 0's tile with the most active soldiers, or false.
bool FindStrongestOwnTile(const MatchSession& session, uint32_t& found)
{
    const Board& board = *session.GetBoard();
    uint32_t best = 0;
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (tile.HasOwner() && tile.GetOwner() == 0 && tile.GetNumActiveSoldiers() > best)
        {
            best = tile.GetNumActiveSoldiers();
            found = i;
        }
    }
    return best > 0;
}

// The free standing tiles that only a carrier reaches from the source.
std::vector<uint32_t> FindFlightTargets(const MatchSession& session, uint32_t source)
{
    const Board& board = *session.GetBoard();
    const std::unique_ptr<ActionTargetSet> reach(
        GetActionTargets(session, *board.GetTile(source), kRangeSoldierMovement));
    std::vector<uint32_t> targets;
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (reach->Contains(i) && reach->Get(i) == kTargetByTaxi && !tile.HasOwner() &&
            tile.GetState() == kTileStanding)
        {
            targets.push_back(i);
        }
    }
    return targets;
}

// Where the camera stands to show a tile, within the pan limits that keep the board framed.
Vector3 FramedViewOver(const LevelScene& scene, const Tile& tile)
{
    return ClampToFraming(scene.GetCameraViewPoint(scene.GetTileWorldPosition(tile)), scene.GetBoardFraming());
}

// A carrier bought in a person's fifth turn flies in the sixth: the soldiers picked up on their tile
// land on a tile out of walking reach, and the camera, held on the carrier, ends as near over that
// tile as the board's framing lets it.
TEST(PlayedCarrier, AFlightTakesTheCameraToItsTarget)
{
    SKIP_WITHOUT_DISPLAY();
    uint32_t credits = 0;
    uint32_t from = 0;
    uint32_t to = 0;
    uint32_t sourceBefore = 0;
    Vector3 cameraBefore;
    std::vector<TurnScript> turns;
    for (int round = 0; round < 4; ++round)
    {
        turns.push_back(EndTurnOf(0));
        turns.push_back(EndTurnOf(1));
    }
    turns.insert(
        turns.end(),
        {{[&](const MatchSession& session)
          {
              credits = session.GetPlayer(0)->GetCredits();
              if (session.GetCurrentPlayer() != 0 || session.GetBuildMenu().GetReason(kActionTaxi) != kReasonAvailable)
              {
                  return std::string();
              }
              uint32_t line = 1;
              return ClickOn(line, "clip _root.actionFrame.btnTaxi");
          },
          [&](const PlayedStep& step)
          {
              const Player& person = *step.session.GetPlayer(0);
              EXPECT_EQ(person.GetNumTaxis(), 1u);
              EXPECT_EQ(person.GetNumActiveTaxis(), 0u);
              EXPECT_EQ(person.GetCredits(), credits - static_cast<uint32_t>(GetTaxiPrice()));
          }},
         EndTurnOf(0),
         EndTurnOf(1),
         {[&](const MatchSession& session)
          {
              if (session.GetCurrentPlayer() != 0 || session.GetPlayer(0)->GetNumActiveTaxis() != 1 ||
                  !FindStrongestOwnTile(session, from))
              {
                  return std::string();
              }
              sourceBefore = session.GetBoard()->GetTile(from)->GetNumTotalSoldiers();
              uint32_t line = 1;
              return ClickOn(line, "tile " + std::to_string(from));
          },
          [&](const PlayedStep& step)
          {
              EXPECT_EQ(step.session.GetPlayer(0)->GetSourceTile(), step.session.GetBoard()->GetTile(from));
              ASSERT_NE(step.scene, nullptr);
              cameraBefore = step.scene->GetCameraPosition();
              // The whole board is framed and the camera pans only a little: the target is the one
              // whose view lies furthest from the camera within those limits.
              float furthest = 0.0f;
              for (uint32_t target : FindFlightTargets(step.session, from))
              {
                  const Vector3 view = FramedViewOver(*step.scene, *step.session.GetBoard()->GetTile(target));
                  if ((view - cameraBefore).Length() > furthest)
                  {
                      furthest = (view - cameraBefore).Length();
                      to = target;
                  }
              }
              ASSERT_GT(furthest, 1.0f) << "no flight would move the camera";
          }},
         {[&](const MatchSession&)
          {
              uint32_t line = 1;
              std::string text = PointAt(line, "tile " + std::to_string(to));
              text += Press(line, "key down End", "key up End");
              text += Press(line, "button down left", "button up left");
              // Away from the edges, where the pointer would scroll the camera once it is free.
              return text + "frame " + std::to_string(line) + " pointer " + std::to_string(kPlayWidth / 2) + " " +
                     std::to_string(kPlayHeight / 2) + "\nframe " + std::to_string(line + 1) + " wait idle\n";
          },
          [&](const PlayedStep& step)
          {
              const Board& board = *step.session.GetBoard();
              const Player& person = *step.session.GetPlayer(0);
              EXPECT_EQ(person.GetNumTaxis(), 0u);
              EXPECT_EQ(person.GetNumActiveTaxis(), 0u);
              const uint32_t left = board.GetTile(from)->GetNumTotalSoldiers();
              ASSERT_LT(left, sourceBefore) << "nobody left tile " << from;
              const Tile& landed = *board.GetTile(to);
              EXPECT_EQ(landed.GetOwner(), 0) << "tile " << to;
              EXPECT_EQ(landed.GetNumTotalSoldiers(), sourceBefore - left);
              ASSERT_NE(step.scene, nullptr);
              const Vector3 over = FramedViewOver(*step.scene, landed);
              EXPECT_LT((step.scene->GetCameraPosition() - over).Length(), 1.0f)
                  << "the camera stayed " << (step.scene->GetCameraPosition() - cameraBefore).Length()
                  << " from where it was";
          }}});
    PlayScriptedTurns(kTwoPeople, turns);
}
} // namespace

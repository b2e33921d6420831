// The bridge over the real HUD movie, in the game's English texts: a four-player match on a board
// of 121 tiles, built by InitialiseHud, changed through the calls the match's actions make, sent by
// UpdateHud and drawn by the interface system's renderer, then compared with goldens at 16:9 and 4:3.
#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Core/WideString.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "model/tests/GamePropertiesFixture.h"
#include "ui/UiSystem.h"
#include "ui/tests/StringTableTestSupport.h"
#include "ui/tests/TutorialInfoKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kColumns = 11;
constexpr uint32_t kRows = 11;

class ImageController : public MatchController
{
public:
    ImageController() : MatchController(MatchSetupRecord{kGameModeLocal, 0, 0.0f}) {}
    TimeLimit GetTimeLimit() const override { return kTimeLimit60; }
};

// The tiles of an offset hex grid around the middle of the screen, a label's width apart.
class GridScene final : public HudScene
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
        x = 0.56f + (point.x - 5.0f) * 0.085f;
        y = 0.5f + (point.y - 5.0f) * 0.09f;
    }
    void RestartDelayedHudValue() override {}
};

// The game's English tables, read from their sources, for every language the player may have.
LocalisedText EnglishTexts()
{
    LocalisedText::LanguageEntry english;
    for (const char* area : {"match", "menus", "story"})
    {
        const auto texts = ReadStringSource(std::string(VELLMOOR_SOURCE_DIR) + "/content/strings/en/" + area + ".po");
        EXPECT_FALSE(texts.empty()) << area;
        english.tables.PushBack(MakeStringTable(texts));
    }
    Vector<LocalisedText::LanguageEntry> records;
    for (int32_t language = 1; language <= 4; ++language)
    {
        english.language = language;
        records.PushBack(english);
    }
    return LocalisedText(records);
}

// Who holds which tiles: tile, soldiers (active and total), owner; shells where there is a cannon.
struct Holding
{
    uint32_t tile;
    uint32_t active;
    uint32_t total;
    int32_t owner;
    uint32_t shells;
};
const Holding kHoldings[] = {{25, 6, 6, 0, 0}, {29, 3, 4, 0, 0},   {36, 12, 12, 0, 3}, {50, 1, 1, 0, 0},
                             {15, 2, 2, 1, 0}, {60, 8, 8, 1, 0},    {62, 16, 16, 1, 5}, {71, 2, 2, 2, 0},
                             {84, 5, 5, 3, 0}, {96, 4, 4, 3, 0}};

// The match a golden shows, and what its actions do to the interface before the frame.
struct Rig
{
    UiSystem& ui;
    ImageController& controller;
    MatchSession& session;
    Board& board;
};

struct Scene
{
    bool computersOnly = false;
    uint32_t currentPlayer = 0;
    // The first this many seats play; the others' holdings stay off the board.
    uint32_t players = 4;
    std::function<void(Rig&)> act;
};

// One frame to compare: what the actions do after the scene's own, and its golden.
struct Shot
{
    std::string golden;
    std::function<void(Rig&)> act;
};

// Sets the match up once and draws each shot over it in turn.
void DrawShots(int width, int height, const Scene& scene, const std::vector<Shot>& shots)
{
    // The movie files are found as the game finds them, from its data folder.
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    ASSERT_EQ(chdir(data.c_str()), 0);
    RenderDevice* device = CreateImageTestDevice(width, height);
    ASSERT_NE(device, nullptr);
    {
        ScopedGameProperties properties;
        properties.SetTurnIncome({0, 4, 60, 6});
        properties.tile.m_soldierInfoOffset = Vector3(0.0f, -0.3f, 0.0f);
        properties.tile.m_cannonInfoOffset = Vector3(0.0f, 0.3f, 0.0f);
        properties.tile.m_moveInfoOffset = Vector3(0.0f, -1.2f, 0.0f);
        UiSystemGl ui(*device);
        ASSERT_TRUE(ui.Initialise(device));
        ui.SetLocalisedText(EnglishTexts());
        ui.LoadHudMovie();
        ASSERT_TRUE(ui.IsHudMovieLoaded());

        ImageController controller;
        auto* session = new MatchSession(controller.GetGameMode(), scene.players);
        const char16_t* names[] = {scene.computersOnly ? u"Computer 4" : u"Ada", u"Computer 1", u"Computer 2",
                                   u"Computer 3"};
        for (uint32_t i = 0; i < scene.players; ++i)
        {
            const bool human = i == 0 && !scene.computersOnly;
            Player* player = session->AddPlayer(i, WideString(names[i]), static_cast<Faction>(i),
                                                human ? kPlayerLocalHuman : kPlayerComputer, human, human, 0);
            if (!human)
            {
                player->SetComputerLevel(static_cast<ComputerLevel>(i % 3));
            }
            player->SetCredits(12 + 9 * i);
            player->SetNumTaxis(i % 3);
        }
        session->SetCurrentPlayer(scene.currentPlayer);
        auto* board = new Board(kColumns, kRows, nullptr);
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            board->GetTile(t)->SetState(kTileStanding);
            board->GetTile(t)->SetNumLayers(2);
        }
        std::vector<Holding> holdings;
        for (const Holding& holding : kHoldings)
        {
            if (static_cast<uint32_t>(holding.owner) < scene.players)
            {
                holdings.push_back(holding);
            }
        }
        for (const Holding& holding : holdings)
        {
            Tile& tile = *board->GetTile(holding.tile);
            tile.SetOwner(holding.owner);
            tile.SetNumTotalSoldiers(holding.total);
            tile.SetNumActiveSoldiers(holding.active);
            if (holding.shells > 0)
            {
                tile.AddCannon();
                tile.SetNumTotalShells(holding.shells);
                tile.SetNumActiveShells(holding.shells - 1);
            }
        }
        session->SetBoard(board);
        controller.SetMatchSession(session);

        GridScene grid;
        ui.SetHudScene(&grid);
        ui.InitialiseHud(&controller);
        // What the tiles' own updates tell the interface as the match starts.
        for (const Holding& holding : holdings)
        {
            ui.SetTileTotalSoldiers(holding.tile, holding.total);
            ui.SetTileActiveSoldiers(holding.tile, holding.active);
            ui.SetTileInfoVisible(holding.tile, true);
            if (holding.shells > 0)
            {
                ui.SetTileTotalShells(holding.tile, holding.shells);
                ui.SetTileActiveShells(holding.tile, holding.shells - 1);
                ui.SetCannonInfoVisible(holding.tile, true);
            }
        }
        ui.SetCurrentPlayer(scene.currentPlayer);
        Rig rig{ui, controller, *session, *board};
        if (scene.act)
        {
            scene.act(rig);
        }
        for (const Shot& shot : shots)
        {
            if (shot.act)
            {
                shot.act(rig);
            }
            ui.UpdateHud(&controller);

            BackBufferTarget& back = device->GetBackBufferTarget();
            back.SetViewportRect({0, 0, width, height});
            back.Bind(*device);
            device->Clear(Colour(0.30f, 0.52f, 0.62f, 1.0f), 3);
            StateBlock* block = device->CaptureStateBlock();
            ui.UpdateHudMovie(nullptr, 0.0f);
            device->ApplyStateBlock(block);
            device->ReleaseStateBlock(block);
            EXPECT_TRUE(MatchesGolden(shot.golden.c_str(), ReadBackFrame(*device, width, height), width, height))
                << shot.golden;
        }
        ui.SetHudScene(nullptr);
    }
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}

void DrawScene(int width, int height, const std::string& golden, const Scene& scene)
{
    DrawShots(width, height, scene, {Shot{golden, nullptr}});
}

struct Shape
{
    int width;
    int height;
    const char* suffix;
};
const Shape kShapes[] = {{1280, 720, "16x9"}, {960, 720, "4x3"}};

void DrawBothShapes(const char* name, const Scene& scene)
{
    for (const Shape& shape : kShapes)
    {
        DrawScene(shape.width, shape.height, std::string("hud_bridge_") + name + "_" + shape.suffix, scene);
    }
}

// The local player's build menu as a turn opens: some actions offered, the harvester focussed
// though too dear, moving selected.
void OpenBuildMenu(Rig& rig)
{
    BuildMenu& menu = rig.session.GetBuildMenu();
    for (uint32_t kind : {0u, 3u, 5u, 7u, 8u})
    {
        menu.SetActionEnabled(kind, true);
    }
    menu.SetReason(1, kReasonNotEnoughCredits);
    menu.SetFocussedAction(kActionHarvester);
    menu.SetSelectedAction(7);
    menu.Activate();
    menu.SetInteractive(true);
}

TEST(HudBridgeImage, StartOfALocalTurn)
{
    SKIP_WITHOUT_DISPLAY();
    Scene scene;
    scene.act = OpenBuildMenu;
    DrawBothShapes("local_turn", scene);
}

// Seven soldiers picked up on the cannon tile and aimed at the free tile beside it, as the move's actions tell
// the interface: source tile, indicator tile, amount, type, visibility and the amount buttons.
TEST(HudBridgeImage, AMoveWithItsIndicatorAndAmountButtons)
{
    SKIP_WITHOUT_DISPLAY();
    Scene scene;
    scene.act = [](Rig& rig)
    {
        OpenBuildMenu(rig);
        Player& ada = *rig.session.GetPlayer(0);
        ada.SetSourceTile(rig.board.GetTile(36));
        ada.SetTargetTile(rig.board.GetTile(37));
        rig.ui.SetMoveIndicatorTile(37);
        rig.ui.SetMoveIndicatorNumUnits(7);
        rig.ui.SetMoveAmountButtons("NotSet", "Unavailable");
        rig.ui.SetMoveIndicatorType(0);
        rig.ui.SetMoveIndicatorVisible(true);
        rig.ui.SetTime(42);
    };
    DrawBothShapes("move", scene);
}

// Computer 2 loses its last tile on Computer 1's turn: the pop-up, the bonus taken over, the panel.
TEST(HudBridgeImage, AnEliminationPopup)
{
    SKIP_WITHOUT_DISPLAY();
    Scene scene;
    scene.currentPlayer = 1;
    scene.act = [](Rig& rig)
    {
        rig.session.GetPlayer(2)->SetEliminated();
        rig.ui.ShowEliminationPopup(2, 0);
        rig.ui.SetEliminationBonus(3, 12, 0);
        rig.ui.RemovePlayerPanel(2);
    };
    DrawBothShapes("elimination", scene);
}

// The last opponents gone, the local player wins: panels removed, the pop-up over the board.
TEST(HudBridgeImage, Victory)
{
    SKIP_WITHOUT_DISPLAY();
    Scene scene;
    scene.act = [](Rig& rig)
    {
        for (uint32_t player = 1; player < 4; ++player)
        {
            rig.session.GetPlayer(player)->SetEliminated();
            rig.ui.RemovePlayerPanel(player);
        }
        rig.ui.ShowVictoryPopup(0);
        rig.ui.SetTileHeightIndicatorVisible(false);
    };
    DrawBothShapes("victory", scene);
}

// Without a local human the HUD starts from the current player's panel, and no turn is local.
TEST(HudBridgeImage, AComputerOnlyMatch)
{
    SKIP_WITHOUT_DISPLAY();
    Scene scene;
    scene.computersOnly = true;
    scene.currentPlayer = 2;
    DrawBothShapes("computers_only", scene);
}

std::function<void(Rig&)> ShowInformationStep(const char* key)
{
    return [key](Rig& rig)
    {
        rig.ui.ShowTutorialInfoPopupFrame(String(key));
        rig.ui.SetTutorialInfoPopupVisible(true);
    };
}

// Every step of the lessons in the information popup over the paused match: its picture and its text.
TEST(HudBridgeImage, EveryTutorialInformationStep)
{
    SKIP_WITHOUT_DISPLAY();
    std::vector<Shot> shots;
    for (const char* key : kTutorialInfoKeys)
    {
        shots.push_back({std::string("hud_bridge_info_") + key + "_16x9", ShowInformationStep(key)});
    }
    DrawShots(1280, 720, Scene(), shots);
}

// A lesson's task with its how-to and the count so far, as a lesson shows them at the start of its task;
// every lesson is played by two.
TEST(HudBridgeImage, TheTaskPanelWithItsHowTo)
{
    SKIP_WITHOUT_DISPLAY();
    Scene scene;
    scene.players = 2;
    scene.act = [](Rig& rig)
    {
        OpenBuildMenu(rig);
        rig.ui.SetTutorialPanelTexts(String("Label_TaskActionUseHarvesters1Text"),
                                     String("Label_TaskActionUseHarvestersHowToTitle"),
                                     String("Label_TaskActionUseHarvestersHowToSteps"));
        rig.ui.SetTutorialPanelVisible(true);
        rig.ui.SetTaskResultText(String("Label_CreditsEarnedByHarvester"), 20, 50);
        rig.ui.SetTutorialButtonsVisible(true);
        rig.ui.SetTaskResultVisible(true);
    };
    DrawBothShapes("tutorial_task", scene);
}

// The information popup at 4:3 (every step is drawn at 16:9 above), and the warning popup over the
// paused match.
TEST(HudBridgeImage, TutorialPopups)
{
    SKIP_WITHOUT_DISPLAY();
    DrawShots(960, 720, Scene(), {Shot{"hud_bridge_tutorial_info_4x3", ShowInformationStep("WalkInThePark")}});
    Scene warning;
    warning.act = [](Rig& rig) {
        rig.ui.ShowTutorialErrorPopup(false);
        rig.ui.SetTutorialWarningText(String("Label_WarningPopupLoseTileToTheEnemyText"));
    };
    DrawBothShapes("tutorial_warning", warning);
}
} // namespace

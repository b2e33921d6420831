// The HUD bridge over a recording view: what InitialiseHud sends, and which values UpdateHud and
// the one-shot calls send, when, and in which form.

#include "HudTestSupport.h"

#include "model/Board.h"
#include "model/BuildMenu.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "model/tests/GamePropertiesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// Makes the time limit a plain field, so that a test can choose it before InitialiseHud reads it.
class HudController : public MatchController
{
public:
    explicit HudController(GameMode mode) : MatchController(MatchSetupRecord{mode, 0, 0.0f}) {}
    TimeLimit GetTimeLimit() const override { return timeLimit; }
    TimeLimit timeLimit = kTimeLimit60;
};

// Tile i stands at x = i; the camera maps x and y straight to tenths of the screen.
class LineScene final : public HudScene
{
public:
    Vector3 GetTileWorldPosition(const Tile& tile) const override
    {
        return Vector3(static_cast<float>(tile.GetIndex()), 0.0f, 0.0f);
    }
    void ProjectToNormalisedScreen(const Vector3& point, float& x, float& y) const override
    {
        // On the 1280 × 720 view, a tile's index becomes 128 pixels per step in x and each unit of
        // height 72 pixels in y. Tile 1 raised by 3 lands on (128, 216).
        x = point.x / 10.0f;
        y = point.y / 10.0f;
    }
    void RestartDelayedHudValue() override { ++restarts; }
    int restarts = 0;
};

// Players of the given types on a board of columns x 1 standing tiles; player i owns tile i with
// i + 1 soldiers and 10 × (i + 1) credits. A later match may run on an earlier one's interface.
class HudMatch
{
public:
    // Builds the whole match but sends nothing to the HUD; that begins with InitialiseHud, called
    // by Start or by the test. This leaves room to change the board or the time limit first.
    HudMatch(std::initializer_list<PlayerType> types, uint32_t columns = 3, GameMode mode = kGameModeLocal,
             TestUiSystem* shared = nullptr)
        : controller(mode), ui(shared != nullptr ? *shared : ownUi)
    {
        // The 4 is what the tests expect in _root.SetTurnIncome(4) at the start.
        properties.SetTurnIncome({0, 4});
        // Three different heights, so the y of a sent position tells which offset was used: 72 for
        // the soldier labels, 144 for the cannon offset and 216 for the move indicator.
        properties.tile.m_soldierInfoOffset = Vector3(0.0f, 1.0f, 0.0f);
        properties.tile.m_cannonInfoOffset = Vector3(0.0f, 2.0f, 0.0f);
        properties.tile.m_moveInfoOffset = Vector3(0.0f, 3.0f, 0.0f);
        auto* session = new MatchSession(controller.GetGameMode(), static_cast<uint32_t>(types.size()));
        uint32_t i = 0;
        for (PlayerType type : types)
        {
            // The name is one digit long, so this works for up to ten players: P0 to P9.
            const char16_t name[] = {u'P', static_cast<char16_t>(u'0' + i), 0};
            Player* player = session->AddPlayer(i, WideString(name), static_cast<Faction>(i), type,
                                                type == kPlayerLocalHuman, i == 0, 0);
            player->SetCredits(10 * (i + 1));
            ++i;
        }
        board = new Board(columns, 1, nullptr);
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            Tile& tile = *board->GetTile(t);
            tile.SetState(kTileStanding);
            tile.SetNumLayers(2);
            // With more columns than players the remaining tiles stand without owner or soldiers.
            // On the usual three columns and two players, that is tile 2.
            if (t < types.size())
            {
                tile.SetOwner(static_cast<int32_t>(t));
                tile.SetNumTotalSoldiers(t + 1);
                tile.SetNumActiveSoldiers(t + 1);
            }
        }
        session->SetBoard(board);
        controller.SetMatchSession(session);
        // On a shared interface this replaces the scene of the earlier match.
        ui.SetHudScene(&scene);
    }

    MatchSession& Session() { return *controller.GetMatchSession(); }
    RecordingHudView& View() { return *ui.view; }
    // Throws away the calls of the initialisation, so that a test sees just what comes after it.
    // The values sent there still count as sent, and repeating one of them sends nothing.
    void Start()
    {
        ui.InitialiseHud(&controller);
        View().Take();
    }
    // One frame's push; the calls of that frame.
    Lines Update()
    {
        ui.UpdateHud(&controller);
        return View().Take();
    }
    // The frame's other calls are dropped too, not kept for later, so two calls in a row compare
    // two separate frames.
    Lines UpdateMatching(const std::string& prefix)
    {
        ui.UpdateHud(&controller);
        Lines lines = View().Matching(prefix);
        View().Take();
        return lines;
    }

    // Declared first, so the game properties are in place before the controller, board and
    // interface are built and go away after them.
    ScopedGameProperties properties;
    HudController controller;
    Board* board = nullptr;
    LineScene scene;
    TestUiSystem ownUi;
    // Refers either to ownUi or to another match's interface. In the second case that other match
    // has to outlive this one.
    TestUiSystem& ui;
};

// Compares the complete list of calls, so a step that is added, dropped or moved shows up here.
// The movie is advanced once, after the panels have their positions and before the current player
// is sent.
TEST(HudBridge, InitialiseHudSendsItsStepsInOrder)
{
    // A remote human holds the turn; the local human comes after it, so the panels start there.
    HudMatch match({kPlayerRemoteHuman, kPlayerLocalHuman}, 2);
    // Gives tile 1 different numbers from tile 0 in its SetTileProperties line: 2 active and 2
    // total soldiers, then 2 active and 3 total shells.
    match.board->GetTile(1)->AddCannon();
    match.board->GetTile(1)->SetNumTotalShells(3);
    match.board->GetTile(1)->SetNumActiveShells(2);
    match.ui.InitialiseHud(&match.controller);

    // The panels start at the local player and go round, so player 1 comes before player 0. Player
    // 0's credits appear twice, once with the panel and once more with the current player. The
    // highlight 4294967295 is -1 as an unsigned 32-bit number, meaning no item.
    const Lines expected = {
        "SetInterfaceVisibility(true)",
        "_root.InitTiles(2)",
        "_root.SetSourceTileID(-1)",
        "_root.SetTileProperties(0, 1, 1, 0, 0, false, true, false, true)",
        "_root.SetTileProperties(1, 2, 2, 2, 3, true, true, true, false)",
        "_root.SetViewPort(0, 0, 1280, 720)",
        "_root.InitTileActionMenu()",
        "_root.actionFrame.SetItemActivity(0, false)",
        "_root.actionFrame.SetItemActivity(1, false)",
        "_root.actionFrame.SetItemActivity(2, false)",
        "_root.actionFrame.SetItemActivity(3, false)",
        "_root.actionFrame.SetItemActivity(4, false)",
        "_root.actionFrame.SetItemActivity(5, false)",
        "_root.actionFrame.SetItemActivity(6, false)",
        "_root.actionFrame.SetItemActivity(7, false)",
        "_root.actionFrame.SetItemActivity(8, false)",
        "_root.actionFrame.SetItemActivity(9, false)",
        "_root.actionFrame.SetHighlight(4294967295, \"\")",
        "_root.actionFrame.SetVisibility(false)",
        "_root.InitTurnTimer()",
        "_root.SetTurnIncome(4)",
        "_root.SetTime(60)",
        "_root.InitMoveIndicator()",
        "_root.InitBuildWalkerIndicator()",
        "_root.InitBuildAmmoIndicator()",
        "_root.InitPlayerPanels()",
        "_root.AddPlayerPanel(1, 1)",
        "_root.SetPlayerIsLocal(1, true)",
        "_root.SetPlayerTitle(1, u\"\")",
        "_root.SetPlayerName(1, u\"P1\")",
        "_root.SetPlayerMoney(1, 20)",
        "_root.SetNumTaxis(1, 0, 0)",
        "_root.AddPlayerPanel(0, 0)",
        "_root.SetPlayerIsLocal(0, false)",
        "_root.SetPlayerTitle(0, u\"\")",
        "_root.SetPlayerName(0, u\"P0\")",
        "_root.SetPlayerMoney(0, 10)",
        "_root.SetNumTaxis(0, 0, 0)",
        "_root.SetChatButtonVisibility(0, 1)",
        "_root.UpdateTimerDiscFactions()",
        "_root.InitTileHeightIndicator()",
        "_root.InitPlayerPanelPositions(1)",
        "<advance>",
        "_root.SetCurrentPlayer(0)",
        "_root.SetPlayerMoney(0, 10)",
        "_root.InitEndTurnDialog()",
        "_root.InitTutorial()",
        "_root.tutorialPanel._visible = false",
        "_root.tutorialButtons._visible = false",
        "_root.InitTutorialInfoPopup()",
        "_root.tutorialInfoPopup._visible = false",
        "_root.InitTutorialErrorPopup()",
        "_root.tutorialErrorPopup._visible = false",
        "_root.InitTutorialCompleted()",
        "_root.tutorialCompleted._visible = false",
        "_root.actionFrame.SetCurrentModeHighlight(7)",
        "_root.tutorialErrorPopup._visible = false",
        "_root.tutorialButtons.taskResult._visible = false",
    };
    EXPECT_EQ(match.View().calls, expected);
    EXPECT_EQ(match.ui.GetLocalPlayer(), 1u);
    EXPECT_EQ(match.ui.GetNumTileCells(), 2u);
}

// With no human in the match there is no local player to find, so the HUD takes the side of the
// player whose turn it is. From player 2 of three the panels go round as 2, 0, 1.
TEST(HudBridge, ComputerOnlyMatchTakesTheCurrentPlayerAsLocal)
{
    HudMatch match({kPlayerComputer, kPlayerComputer, kPlayerComputer}, 4, kGameModeLocal);
    // The limit is read during InitialiseHud, so it has to be set before. Without a limit no time
    // is sent at all.
    match.controller.timeLimit = kTimeLimitUnlimited;
    match.Session().SetCurrentPlayer(2);
    match.ui.InitialiseHud(&match.controller);
    EXPECT_EQ(match.ui.GetLocalPlayer(), 2u);
    const Lines panels = match.View().Matching("_root.AddPlayerPanel");
    EXPECT_EQ(panels, (Lines{"_root.AddPlayerPanel(2, 2)", "_root.AddPlayerPanel(0, 0)", "_root.AddPlayerPanel(1, 1)"}));
    EXPECT_TRUE(match.View().Matching("_root.SetTime").empty());
}

// The buttons are first hidden, as in the local match above, and shown afterwards. The order
// matters, because the last call is the one the player sees.
TEST(HudBridge, TutorialMatchShowsItsButtons)
{
    HudMatch match({kPlayerLocalHuman, kPlayerComputer}, 2, kGameModeTutorial);
    match.ui.InitialiseHud(&match.controller);
    EXPECT_EQ(match.View().Matching("_root.tutorialButtons._visible"),
              (Lines{"_root.tutorialButtons._visible = false", "_root.tutorialButtons._visible = true"}));
}

// A case returns its own lines, so it can run several frames, join their calls and add plain
// numbers as text where a value has no call of its own.
struct PushCase
{
    const char* name;
    std::function<Lines(HudMatch&)> run;
    Lines expected;
};

// Setters only store a value and UpdateHud sends what changed since the last push. Each case
// starts after a first frame has been pushed, so what it gets was caused by its own changes.
TEST(HudBridge, UpdatePushes)
{
    const PushCase cases[] = {
        {"a value set twice is sent once, with the last value",
         [](HudMatch& m) {
             m.ui.SetTileTotalSoldiers(1, 3);
             m.ui.SetTileTotalSoldiers(1, 5);
             Lines first = m.UpdateMatching("_root.SetNumTotalSoldiers");
             // The second frame must add nothing, since the value has been sent by then.
             Lines second = m.UpdateMatching("_root.SetNumTotalSoldiers");
             first.insert(first.end(), second.begin(), second.end());
             return first;
         },
         {"_root.SetNumTotalSoldiers(1, 5)"}},
        {"a tile cell's values go in their order",
         [](HudMatch& m) {
             // Set in exactly the reverse of the order they are sent in, so the expected lines
             // cannot come from the order of the calls.
             m.ui.SetCannonInfoVisible(2, true);
             m.ui.SetTileInfoVisible(2, true);
             m.ui.SetTileTotalShells(2, 4);
             m.ui.SetTileActiveShells(2, 1);
             m.ui.SetTileTotalSoldiers(2, 6);
             m.ui.SetTileActiveSoldiers(2, 6);
             return m.UpdateMatching("_root.Set");
         },
         {"_root.SetNumActiveSoldiers(2, 6)", "_root.SetNumTotalSoldiers(2, 6)", "_root.SetNumActiveShells(2, 1)",
          "_root.SetNumTotalShells(2, 4)", "_root.SetTileInfoVisibility(2, true)",
          "_root.SetCannonInfoVisibility(2, true)"}},
        {"soldier labels shrink to a count of 0",
         [](HudMatch& m) {
             const auto labels = [&m]() {
                 Lines lines;
                 for (const std::string& line : m.Update())
                 {
                     // Keeps the three arrays and the call that uses them, by comparing the start
                     // of each line.
                     if (line.find("tile") == 0 || line.find("SetSoldierInfoPositions") == 0)
                     {
                         lines.push_back(line);
                     }
                 }
                 return lines;
             };
             // A soldier on the ownerless tile 2 makes it the third tile with a label, at x = 2 ×
             // 128 = 256.
             m.board->GetTile(2)->SetNumTotalSoldiers(1);
             Lines lines = labels();
             for (uint32_t t = 0; t < 3; ++t)
             {
                 // With no soldiers left the arrays go out empty with a count of 0. Were the push
                 // skipped in that case, the movie would be left with the three old labels.
                 m.board->GetTile(t)->SetNumTotalSoldiers(0);
             }
             Lines after = labels();
             lines.insert(lines.end(), after.begin(), after.end());
             return lines;
         },
         {"tilesIndices[] = {0, 1, 2}", "tilePosX[] = {0, 128, 256}", "tilePosY[] = {72, 72, 72}",
          "SetSoldierInfoPositions(3)", "tilesIndices[] = {}", "tilePosX[] = {}", "tilePosY[] = {}",
          "SetSoldierInfoPositions(0)"}},
        {"a collapsed indicator tile keeps its tile but its position is no longer sent",
         [](HudMatch& m) {
             m.ui.SetMoveIndicatorTile(1);
             Lines lines = m.UpdateMatching("_root.SetMoveIndicatorPosition");
             // The tile is on its way out, so its position stops being sent, but the indicator
             // still remembers tile 1, as the last expected line shows.
             m.board->GetTile(1)->SetCollapsing();
             Lines after = m.UpdateMatching("_root.SetMoveIndicatorPosition");
             lines.insert(lines.end(), after.begin(), after.end());
             lines.push_back(std::to_string(m.ui.GetMoveIndicatorTile()));
             return lines;
         },
         {"_root.SetMoveIndicatorPosition(128, 216)", "1"}},
        {"a harvest position is sent until the movie says it is placed",
         [](HudMatch& m) {
             // The view answers this call with false, which stands for a movie that has not placed
             // the harvest info yet.
             m.View().results["_root.SetHarvestInfoPosition"] = GFxValue(false);
             m.ui.StartHarvest(2);
             Lines lines = m.View().Take();
             for (int frame = 0; frame < 2; ++frame)
             {
                 Lines sent = m.UpdateMatching("_root.SetHarvestInfoPosition");
                 lines.insert(lines.end(), sent.begin(), sent.end());
             }
             // The answer is learned by making the call, so the position goes out once more, gets
             // true and then stops. That makes three sends in all: two answered with false and one
             // with true.
             m.View().results["_root.SetHarvestInfoPosition"] = GFxValue(true);
             for (int frame = 0; frame < 2; ++frame)
             {
                 Lines sent = m.UpdateMatching("_root.SetHarvestInfoPosition");
                 lines.insert(lines.end(), sent.begin(), sent.end());
             }
             return lines;
         },
         {"_root.StartHarvest(2)", "_root.SetHarvestInfoPosition(2, 256, 0)", "_root.SetHarvestInfoPosition(2, 256, 0)",
          "_root.SetHarvestInfoPosition(2, 256, 0)"}},
        {"no highlighted item arrives as 4294967295",
         [](HudMatch& m) {
             // The menu is opened without choosing an item, so the highlight is -1, which reaches
             // the movie as an unsigned number.
             m.Session().GetBuildMenu().Activate();
             m.Session().GetBuildMenu().SetInteractive(true);
             return m.UpdateMatching("_root.actionFrame");
         },
         {"_root.actionFrame.SetVisibility(true)", "_root.actionFrame.Activate()",
          "_root.actionFrame.SetHighlight(4294967295, \"\")", "_root.actionFrame.SetCurrentModeHighlight(7)"}},
        {"the source tile goes as a signed number",
         [](HudMatch& m) {
             Player& p = *m.Session().GetPlayer(0);
             p.SetSourceTile(m.board->GetTile(2));
             Lines lines = m.UpdateMatching("_root.SetSourceTileID");
             // A frame in between with the source tile unchanged; its calls are not part of the
             // comparison.
             m.UpdateMatching("_root.SetSourceTileID");
             // No source tile is sent as -1, so the movie gets a call that clears the old one.
             p.SetSourceTile(nullptr);
             Lines after = m.UpdateMatching("_root.SetSourceTileID");
             lines.insert(lines.end(), after.begin(), after.end());
             return lines;
         },
         {"_root.SetSourceTileID(2)", "_root.SetSourceTileID(-1)"}},
        {"credits and carriers go for the players there are, when they change",
         [](HudMatch& m) {
             // Each player has one value changed, and just those two calls go out: player 0's
             // credits and player 1's carriers stay unsent, and so does everything in the second
             // frame.
             m.Session().GetPlayer(1)->SetCredits(99);
             m.Session().GetPlayer(0)->SetNumActiveTaxis(1);
             Lines lines = m.UpdateMatching("_root.Set");
             Lines again = m.UpdateMatching("_root.Set");
             lines.insert(lines.end(), again.begin(), again.end());
             return lines;
         },
         {"_root.SetNumTaxis(0, 1, 0)", "_root.SetPlayerMoney(1, 99)"}},
        {"the turn state: panels, friend tiles, active numbers, carriers and credits",
         [](HudMatch& m) {
             // Two changes before one push: just the last is sent. It is sent although player 0
             // was already the current one, so setting the turn counts as a change by itself.
             m.ui.SetCurrentPlayer(1);
             m.ui.SetCurrentPlayer(0);
             Lines lines = m.Update();
             Lines turn;
             for (const std::string& line : lines)
             {
                 if (line.find("_root.SetCurrentPlayer") == 0 || line.find("_root.ShowTile") == 0 ||
                     line.find("_root.SetNumTaxis") == 0 || line.find("_root.SetPlayerMoney") == 0)
                 {
                     turn.push_back(line);
                 }
             }
             // Two turn changes lead to a single restart of the delayed value.
             turn.push_back("restarts " + std::to_string(m.scene.restarts));
             // Counts the turn calls of the following frame, which must be 0.
             turn.push_back(std::to_string(m.UpdateMatching("_root.SetCurrentPlayer").size()));
             return turn;
         },
         {"_root.SetCurrentPlayer(0)", "_root.ShowTileAsFriend(0, true)", "_root.ShowTileActiveNumbers(0, true)",
          "_root.ShowTileAsFriend(1, false)", "_root.ShowTileActiveNumbers(1, false)", "_root.SetNumTaxis(0, 0, 0)",
          "_root.SetPlayerMoney(0, 10)", "restarts 1", "0"}},
        {"indicator cells send visibility, type and amount once each",
         [](HudMatch& m) {
             // The cell's visibility is set last and still goes out first, followed by type and
             // amount.
             m.ui.SetMoveIndicatorType(2);
             m.ui.SetMoveIndicatorNumUnits(4);
             m.ui.SetMoveIndicatorVisible(true);
             // Tile 1 and amount 3. The position that goes with them uses the cannon offset: (1 ×
             // 128, 2 × 72) = (128, 144).
             m.ui.SetBuildAmmoIndicator(1, 3, true);
             Lines lines = m.UpdateMatching("_root.Set");
             Lines again = m.UpdateMatching("_root.SetMoveIndicatorType");
             lines.insert(lines.end(), again.begin(), again.end());
             return lines;
         },
         {"_root.SetMoveIndicatorVisibility(true)", "_root.SetMoveIndicatorType(2)", "_root.SetMoveIndicatorNumUnits(4)",
          "_root.SetBuildAmmoIndicatorVisibility(true)", "_root.SetBuildAmmoIndicatorAmount(3)",
          "_root.SetBuildAmmoIndicatorPosition(128, 144)"}},
    };
    for (const PushCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        HudMatch match({kPlayerLocalHuman, kPlayerComputer});
        match.Start();
        match.ui.UpdateHud(&match.controller); // the new cells' first state and the credits
        match.View().Take();
        EXPECT_EQ(c.run(match), c.expected);
    }
}

// New indicator cells count as changed, so even their starting values of false and 0 are sent
// once. The board has three tiles but tile 2 has no soldiers, so two labels are sent.
TEST(HudBridge, FirstUpdateSendsTheNewIndicatorCellsAndOnlyTheTwoPlayers)
{
    HudMatch match({kPlayerLocalHuman, kPlayerComputer});
    match.Start();
    const Lines lines = match.Update();
    const Lines expected = {
        "_root.SetMoveIndicatorVisibility(false)",
        "_root.SetMoveIndicatorType(0)",
        "_root.SetMoveIndicatorNumUnits(0)",
        "_root.SetBuildWalkerIndicatorVisibility(false)",
        "_root.SetBuildWalkerIndicatorAmount(0)",
        "_root.SetBuildAmmoIndicatorVisibility(false)",
        "_root.SetBuildAmmoIndicatorAmount(0)",
        "tilesIndices[] = {0, 1}",
        "tilePosX[] = {0, 128}",
        "tilePosY[] = {72, 72}",
        "SetSoldierInfoPositions(2)",
        "_root.SetPlayerMoney(0, 10)",
        "_root.SetPlayerMoney(1, 20)",
    };
    EXPECT_EQ(lines, expected);
}

// Gets the interface alone and no frame is pushed, so the expected calls are those that leave
// straight from the setter.
struct OneShotCase
{
    const char* name;
    std::function<void(TestUiSystem&)> run;
    Lines expected;
};

TEST(HudBridge, OneShotCalls)
{
    const OneShotCase cases[] = {
        {"pausing twice sends once; resuming hides the action frame unless kept",
         [](TestUiSystem& ui) {
             // The second argument keeps the action frame when resuming, and the third hides the
             // tutorial's buttons and panel when pausing. The second pause is dropped because the
             // game is already paused.
             ui.SetPaused(true, false, true);
             ui.SetPaused(true, false, true);
             ui.SetPaused(false, false, false);
             ui.SetPaused(true, true, false);
             ui.SetPaused(false, true, false);
         },
         {"_root.Pause()", "_root.tutorialButtons._visible = false", "_root.tutorialPanel._visible = false",
          "_root.Resume()", "_root.actionFrame.SetVisibility(false)", "_root.Pause()", "_root.Resume()"}},
        {"the time shown is not sent again",
         [](TestUiSystem& ui) {
             // InitialiseHud has already sent 60, so the first new value is 59.
             ui.SetTime(60);
             ui.SetTime(59);
             ui.SetTime(59);
         },
         {"_root.SetTime(59)"}},
        {"elimination reasons: eliminated, deserted, and an empty line for any other",
         [](TestUiSystem& ui) {
             ui.ShowEliminationPopup(1, 0);
             ui.ShowEliminationPopup(1, 1);
             // Reason 2 is neither of the two known ones and clears the line, so that the text of
             // an earlier popup does not stay.
             ui.ShowEliminationPopup(0, 2);
         },
         {"_root.ShowEliminationPopup(1, u\"\", u\"P1\")", "eliminationPopup.txtElimination.text = u\"Label_Eliminated\"",
          "_root.ShowEliminationPopup(1, u\"\", u\"P1\")", "eliminationPopup.txtElimination.text = u\"Label_Deserted\"",
          "_root.ShowEliminationPopup(0, u\"\", u\"P0\")", "eliminationPopup.txtElimination.text = u\"\""}},
        {"the arrow: tile, item, tile again; the same tile twice sends once",
         [](TestUiSystem& ui) {
             // Pointing at one kind of target makes the HUD forget the other. After the menu item,
             // tile 5 is sent again although it was the last tile, and only a direct repeat is
             // held back.
             ui.PointArrowToTile(5);
             ui.PointArrowToBuildMenuItem(3);
             ui.PointArrowToTile(5);
             ui.PointArrowToTile(5);
             ui.PointArrowToBuildMenuItem(3);
             ui.PointArrowToBuildMenuItem(3);
         },
         {"_root.PointArrowToTile(5)", "_root.PointArrowToBuildMenuItem(3)", "_root.PointArrowToTile(5)",
          "_root.PointArrowToBuildMenuItem(3)"}},
        {"arrow visibility and state are sent when they change",
         [](TestUiSystem& ui) {
             // Hidden is the state an arrow starts in, so this sends nothing; the same goes for
             // state 0 further down.
             ui.SetArrowVisibility(false);
             ui.SetArrowVisibility(true);
             ui.SetMenuArrowVisibility(true);
             ui.SetArrowState(0);
             ui.SetArrowState(2);
             ui.SetArrowState(2);
         },
         {"_root.SetArrowVisibility(true)", "_root.SetMenuArrowVisibility(true)", "_root.SetArrowState(2)"}},
        {"a removed panel updates the timer disc; a player who left loses name and title",
         [](TestUiSystem& ui) {
             ui.RemovePlayerPanel(1);
             ui.SetPlayerNameAndTitle(0);
         },
         {"_root.RemovePlayerPanel(1)", "_root.UpdateTimerDiscFactions()", "_root.SetPlayerTitle(0, u\"\")",
          "_root.SetPlayerName(0, u\"\")"}},
        {"victory, the bonus and the income",
         [](TestUiSystem& ui) {
             ui.ShowVictoryPopup(0);
             ui.SetEliminationBonus(3, 40, 1);
             // The starting income of 4 is already with the movie, so just the 7 goes out.
             ui.SetTurnIncome(4);
             ui.SetTurnIncome(7);
         },
         {"_root.ShowVictoryPopup(0, u\"\", u\"P0\")", "_root.SetEliminationBonus(3, 40, 1)", "_root.SetTurnIncome(7)"}},
        {"the tutorial's panel texts, error popup and task result",
         [](TestUiSystem& ui) {
             ui.SetTutorialPanelTexts(String("Task_1"), String(""), String("Steps_1"));
             ui.ShowTutorialErrorPopup(true);
             ui.SetTutorialWarningText(String("Warn_1"));
             ui.RepeatTaskResult();
         },
         {"_root.tutorialPanel.contents.txtTask.text = \"Task_1\"",
          "_root.tutorialPanel.contents.txtHowToTitle.text = \"\"",
          "_root.tutorialPanel.contents.txtHowToSteps.text = \"Steps_1\"",
          "_root.tutorialPanel.contents.howToPanel._visible = false", "_root.tutorialErrorPopup._visible = true",
          "_root.tutorialErrorPopup.gotoAndStop(\"Fail\")", "_root.tutorialErrorPopup.txt.text = \"Warn_1\"",
          "_root.tutorialErrorPopup.btnCenter.txt.text = \"Label_WarningPopupButtonText\"",
          "_root.tutorialButtons.taskResult.gotoAndPlay(\"Repeat\")"}},
        {"the move-amount buttons and the end-turn button",
         [](TestUiSystem& ui) {
             // Both buttons are made visible before they get their frames, so they show up
             // whatever state they were left in.
             ui.SetMoveAmountButtons("Unavailable", "NotSet");
             ui.RefreshEndTurnButton(false);
             ui.RefreshEndTurnButton(true);
         },
         {"_root.moveIndicator.btnMoveAmountDecrease._visible = true",
          "_root.moveIndicator.btnMoveAmountIncrease._visible = true",
          "_root.moveIndicator.btnMoveAmountDecrease.gotoAndStop(\"Unavailable\")",
          "_root.moveIndicator.btnMoveAmountIncrease.gotoAndStop(\"NotSet\")",
          "_root.generalMenu.btnEndTurn.gotoAndStop(\"Unavailable\")",
          "_root.generalMenu.btnEndTurn.gotoAndStop(\"NotSet\")"}},
    };
    for (const OneShotCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new match for each case, since what is sent depends on what was sent before.
        HudMatch match({kPlayerLocalHuman, kPlayerComputer});
        match.Start();
        c.run(match.ui);
        EXPECT_EQ(match.View().calls, c.expected);
    }
}

// The interface remembers what it last sent in order to skip repeats. A new HUD view knows none of
// it, so InitialiseHud has to forget these values, or the next match would miss every call that
// happens to repeat the old one.
TEST(HudBridge, NextMatchStartsWithTheArrowActionFrameAndTimeUnsent)
{
    // A tutorial that ends with its arrow shown, the build menu open and 42 seconds on the clock.
    HudMatch first({kPlayerLocalHuman, kPlayerComputer}, 3, kGameModeTutorial);
    first.Start();
    // Both matches ask for exactly the same values. That is the hard case, because any value still
    // remembered from the first match would hold back the call in the second.
    auto showAll = [](HudMatch& m)
    {
        m.ui.PointArrowToTile(1);
        m.ui.SetArrowVisibility(true);
        m.ui.SetMenuArrowVisibility(true);
        m.ui.SetArrowState(2);
        m.ui.SetTime(42);
        m.Session().GetBuildMenu().Activate();
        m.Session().GetBuildMenu().SetInteractive(true);
    };
    showAll(first);
    // Pushes the frame, so the open action frame of the first match has really been sent and is
    // part of what must be forgotten.
    first.Update();

    // The next tutorial, untimed, asks the same of its new HUD view: all of it must reach the view.
    HudMatch second({kPlayerLocalHuman, kPlayerComputer}, 3, kGameModeTutorial, &first.ui);
    // An untimed match sends no time at its start. With a limit, the 60 sent there would make 42 a
    // new value anyway and hide a time kept from the first match.
    second.controller.timeLimit = kTimeLimitUnlimited;
    second.Start();
    // Its first frame has no arrow to place and no open frame to close.
    Lines stale;
    // This has to come before showAll, while the second match has neither an arrow nor an open
    // menu. Calls of these two kinds could only come from the first match.
    for (const std::string& line : second.Update())
    {
        if (line.find("_root.SetArrowPosition") == 0 || line.find("_root.actionFrame") == 0)
        {
            stale.push_back(line);
        }
    }
    EXPECT_EQ(stale, Lines{});
    showAll(second);
    // Arrow and time calls leave at once and are taken first. The action frame follows with the
    // next push, so the two parts are joined in that order.
    Lines sent = second.View().Take();
    const Lines frame = second.UpdateMatching("_root.actionFrame");
    sent.insert(sent.end(), frame.begin(), frame.end());
    EXPECT_EQ(sent, (Lines{"_root.PointArrowToTile(1)", "_root.SetArrowVisibility(true)",
                           "_root.SetMenuArrowVisibility(true)", "_root.SetArrowState(2)", "_root.SetTime(42)",
                           "_root.actionFrame.SetVisibility(true)", "_root.actionFrame.Activate()",
                           "_root.actionFrame.SetHighlight(4294967295, \"\")",
                           "_root.actionFrame.SetCurrentModeHighlight(7)"}));
}

// With two players the valid indices are 0 and 1. A call for 2 or 3 must not reach for a player,
// and sends nothing.
TEST(HudBridge, PlayerIndexTheMatchLacksReadsNoPlayer)
{
    HudMatch match({kPlayerLocalHuman, kPlayerComputer});
    match.Start();
    match.ui.ShowVictoryPopup(2);
    match.ui.ShowEliminationPopup(3, 0);
    match.ui.SetPlayerName(2);
    EXPECT_TRUE(match.View().calls.empty());
    // A turn player left unsent by an earlier, larger match.
    match.ui.SetCurrentPlayer(2);
    EXPECT_EQ(match.UpdateMatching("_root.SetNumTaxis(2"), Lines{});
}

// The board has tiles 0 to 2, so 3 is the first index past the end and 200 is far beyond it.
// Reading such a tile gives 0.
TEST(HudBridge, TileSetterOutsideTheBoardChangesNothing)
{
    HudMatch match({kPlayerLocalHuman, kPlayerComputer});
    match.Start();
    match.ui.SetTileTotalSoldiers(3, 9);
    match.ui.SetTileInfoVisible(200, true);
    match.ui.StartHarvest(3);
    EXPECT_EQ(match.ui.GetTileTotalSoldiers(3), 0u);
    EXPECT_TRUE(match.View().calls.empty());
    // Also checked after a push, so the value was dropped and not stored for the next frame.
    EXPECT_TRUE(match.UpdateMatching("_root.SetNumTotalSoldiers").empty());
}

// The interface is created without a HUD movie, so each call must return without one to send to.
TEST(HudBridge, NotReadyDoesNothing)
{
    ScopedGameProperties properties;
    HudController controller(kGameModeLocal);
    UiSystem ui;
    ui.InitialiseHud(&controller);
    ui.UpdateHud(&controller);
    ui.SetCurrentPlayer(2);
    ui.SetTime(30);
    ui.SetPaused(true, false, false);
    EXPECT_FALSE(ui.HasHudMovie());
    // The turn player and the time keep their starting values, because setting them does nothing
    // without a movie.
    EXPECT_EQ(ui.GetCurrentPlayer(), 0u);
    EXPECT_EQ(ui.GetTime(), 0);
    // Pausing is the exception: the state is kept even when there is no movie to show it.
    EXPECT_TRUE(ui.IsPaused());
}
} // namespace

// The screens over a match: the pause menu driven as the player drives it (the opening press, the
// question that holds the keys, its No and its Yes, the way out of an online match's room), and the
// rows of the results and of the standings an eliminated player watches.
#include "menus/MenuScreens.h"

#include "Core/PausableTimer.h"
#include "menus/FrontEndScreens.h"
#include "match/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kHuman = kSlotLocalHuman;
constexpr int32_t kComputer = kSlotComputerSkilled;
constexpr int32_t kRemote = kSlotPublicOnline;

// A match that the game owns, as the screens find it, drawn on a recording view.
class MatchInTheGame
{
public:
    MatchInTheGame(GameMode mode, const std::vector<int32_t>& kinds) : rig(static_cast<uint32_t>(kinds.size()))
    {
        controller = &rig.Start(mode, kinds);
        controller->Update();
        OwnedPtr<MatchController> owned(rig.controller.release());
        rig.game.StartMatch(owned);
        // The game's first frame with the match takes the start over, as a running game does before
        // any menu can open; a start still pending would turn a later leave back into the match.
        rig.game.Update();
        auto recording = std::make_unique<RecordingMenuView>();
        view = recording.get();
        rig.screens.UseMovieView(std::move(recording));
    }
    ~MatchInTheGame()
    {
        OwnedPtr<MatchController> none;
        rig.game.StartMatch(none);
    }
    MatchInTheGame(const MatchInTheGame&) = delete;
    MatchInTheGame& operator=(const MatchInTheGame&) = delete;

    // The text a variable of the view was last given.
    std::string Shown(const std::string& path) const
    {
        const auto found = view->variables.find(path);
        return found == view->variables.end() ? "unset" : RecordingMenuView::Describe(found->second);
    }

    ControllerRig rig;
    ScriptedController* controller = nullptr;
    RecordingMenuView* view = nullptr;
};

// The pause screen in its slot, opened by an Escape press that is still the frame's press when the
// menu first updates.
class PausedMatch : public MatchInTheGame
{
public:
    // Slots listed in `missing` are empty when the menu opens.
    PausedMatch(GameMode mode, const std::vector<int32_t>& kinds, const std::vector<ScreenId>& missing = {})
        : MatchInTheGame(mode, kinds)
    {
        for (ScreenId id : missing)
        {
            rig.screens.SetScreen(id, SharedPtr<Screen>());
        }
        rig.screens.SetScreen(kScreenPause, SharedPtr<Screen>(pause = new PauseScreen(rig.game)));
        ScriptedEscape escape;
        escape.Press(rig.input);
        controller->CheckPauseRequest();
        rig.screens.Update(0.0f);
    }

    // A fresh Escape press and the menus' frame.
    void PressEscape()
    {
        ScriptedEscape escape;
        escape.Press(rig.input);
        rig.screens.Update(0.0f);
    }

    PauseScreen* pause = nullptr;
};

std::vector<int32_t>* g_pauseSounds = nullptr;
void RecordPauseSound(int32_t index)
{
    if (g_pauseSounds != nullptr)
    {
        g_pauseSounds->push_back(index);
    }
}

TEST(PauseScreen, TheQuestionHoldsTheKeysNoKeepsThePauseAndYesLeaves)
{
    PausedMatch match(kGameModeLocal, {kHuman, kComputer});
    ScreenManager& screens = match.rig.screens;
    std::vector<int32_t> sounds;
    g_pauseSounds = &sounds;
    const MenuScreenSoundPlayer before = SetMenuScreenSoundPlayer(RecordPauseSound);
    screens.SetScreen(kScreenMainMenu, SharedPtr<Screen>(new MainMenuScreen(match.rig.game)));
    ASSERT_EQ(screens.GetCurrentScreen(), kScreenPause);
    EXPECT_TRUE(screens.IsActive()) << "the opening press does not close the menu";
    const std::string info = "frmInfoBar.txtInfoText.text";
    screens.OnButtonCommand("ButtonRolledOver", String("btnLeave"));
    EXPECT_EQ(match.Shown(info), "u\"Desc_PauseQuit\"");
    screens.OnButtonCommand("ButtonRolledOver", String("frmInfoBar"));
    EXPECT_EQ(match.Shown(info), "u\"$NO_LABEL!\"") << "a clip outside the table";

    screens.OnButtonReleased(String("btnLeave"));
    EXPECT_EQ(match.pause->GetDialogState(), 1);
    EXPECT_EQ(match.Shown("frmLargeCustomDialog.btnRight.txt.text"), "u\"Label_Yes\"");
    match.PressEscape();
    EXPECT_TRUE(screens.IsActive()) << "Escape does nothing while the question is shown";
    EXPECT_EQ(match.pause->GetDialogState(), 1);
    screens.OnButtonCommand("ButtonRolledOver", String("btnReturn"));
    EXPECT_EQ(match.Shown(info), "u\"$NO_LABEL!\"") << "nor does rolling over an option";

    sounds.clear();
    screens.OnButtonReleased(String("btnLeft"));
    EXPECT_EQ(match.pause->GetDialogState(), 0);
    EXPECT_TRUE(screens.IsActive());
    EXPECT_TRUE(PausableTimer::IsPaused()) << "No keeps the match paused";
    EXPECT_EQ(match.rig.game.GetState(), kGameStateInMatch);
    EXPECT_EQ(sounds, std::vector<int32_t>{10}) << "menu_select";

    screens.OnButtonReleased(String("btnLeave"));
    screens.OnButtonReleased(String("btnRight"));
    EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToMainMenu);
    EXPECT_EQ(match.rig.SavedProgress(), 1u);
    EXPECT_FALSE(PausableTimer::IsPaused()) << "the timers do not wait for the next match";
    // The game's next update takes the match down and shows the main menu.
    match.rig.game.Update();
    EXPECT_EQ(match.rig.game.GetState(), kGameStateFrontEnd);
    EXPECT_FALSE(match.rig.game.HasMatchController());
    EXPECT_TRUE(screens.IsActive());
    EXPECT_EQ(screens.GetCurrentScreen(), kScreenMainMenu);
    SetMenuScreenSoundPlayer(before);
    g_pauseSounds = nullptr;
}

TEST(PauseScreen, EscapeAfterTheOpeningFrameResumes)
{
    PausedMatch match(kGameModeLocal, {kHuman, kComputer});
    ASSERT_TRUE(match.rig.screens.IsActive());
    match.PressEscape();
    EXPECT_FALSE(match.rig.screens.IsActive());
    EXPECT_FALSE(PausableTimer::IsPaused());
    EXPECT_FALSE(match.controller->IsPausedByScreen());
}

// The progress, how-to-play and settings buttons open their screens once those are in their slots;
// until then they show unavailable and do nothing.
TEST(PauseScreen, ItsOtherButtonsOpenOnlyTheScreensThatExist)
{
    const struct
    {
        const char* clip;
        ScreenId target;
    } buttons[] = {{"btnMyProgress", kScreenMyProgress}, {"btnHowToPlay", kScreenHowToPlay}, {"btnSettings", kScreenSettings}};
    for (const auto& button : buttons)
    {
        for (const bool exists : {false, true})
        {
            PausedMatch match(kGameModeLocal, {kHuman, kComputer},
                              exists ? std::vector<ScreenId>{} : std::vector<ScreenId>{button.target});
            const std::string look = std::string("_root.") + button.clip + ".gotoAndStop(\"" +
                                     (exists ? "NotSetNotHighlighted" : "UnavailableNotSelectable") + "\")";
            const std::vector<std::string>& calls = match.view->calls;
            EXPECT_NE(std::find(calls.begin(), calls.end(), look), calls.end()) << look;
            const uint32_t switches = match.rig.screens.GetScreenSwitches();
            match.rig.screens.OnButtonReleased(String(button.clip));
            EXPECT_EQ(match.rig.screens.GetCurrentScreen(), exists ? button.target : kScreenPause) << button.clip;
            EXPECT_EQ(match.rig.screens.GetScreenSwitches(), switches + (exists ? 1u : 0u)) << button.clip;
        }
    }
}

// Quitting an online match closes the menu first and leaves the room only while the match is in it.
TEST(PauseScreen, QuittingAnOnlineMatchLeavesItsRoomOnlyWhileItIsInOne)
{
    for (const bool roomClosed : {false, true})
    {
        PausedMatch match(kGameModeOnline, {kHuman, kRemote});
        if (roomClosed)
        {
            match.rig.online.GetEventHub().Event<OnlineEvent::Error>().Emit(6);
        }
        match.rig.screens.OnButtonReleased(String("btnLeave"));
        match.rig.screens.OnButtonReleased(String("btnRight"));
        EXPECT_FALSE(match.rig.screens.IsActive()) << roomClosed;
        EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToMainMenu) << roomClosed;
        EXPECT_EQ(match.rig.online.GetLeaveRequests(), roomClosed ? 0u : 1u) << roomClosed;
    }
}
const char* const kFactionFrames[] = {"Kangaroo", "Empire", "Pirates", "Kartel"};

// Players out in the order given, each at the placing the match gives it: players minus those out
// with it.
void EliminateInOrder(MatchSession& session, const std::vector<uint32_t>& order)
{
    int32_t placing = static_cast<int32_t>(session.GetNumPlayers());
    for (uint32_t player : order)
    {
        session.GetPlayer(player)->SetEliminated();
        session.GetPlayer(player)->SetPlacing(--placing);
    }
}

// Watching on closes the menus and keeps the match; leaving goes to the main menu.
TEST(PostGameScreens, TheEliminatedPlayerWatchesOnOrLeaves)
{
    MatchInTheGame match(kGameModeLocal, {kHuman, kComputer, kComputer});
    EliminateInOrder(*match.controller->GetMatchSession(), {0});
    ScreenManager& screens = match.rig.screens;
    screens.SetScreen(kScreenPostGameInProgress, SharedPtr<Screen>(new PostGameInProgressScreen(match.rig.game)));
    screens.Activate();
    screens.SwitchScreen(kScreenPostGameInProgress);
    screens.OnButtonReleased(String("btnKeepWatching"));
    EXPECT_FALSE(screens.IsActive());
    EXPECT_EQ(match.rig.game.GetState(), kGameStateInMatch);
    screens.Activate();
    screens.OnButtonReleased(String("btnReturn"));
    EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToMainMenu);
}

TEST(PostGameScreens, RowsStandByPlacingWithTheirPositionsAndTheRestHidden)
{
    const struct
    {
        ScreenId screen;
        std::vector<int32_t> kinds;
        std::vector<uint32_t> out;
        // Player of each row from the top.
        std::vector<uint32_t> rows;
        std::vector<std::string> positions;
        std::vector<std::string> visible;
    } cases[] = {
        {kScreenPostGameFinished, {kHuman, kComputer}, {1}, {0, 1}, {"\"Label_Winner\"", "\"$2\"", "unset", "unset"},
         {"true", "false", "false"}},
        {kScreenPostGameFinished, {kHuman, kComputer, kComputer, kComputer}, {1, 3, 2}, {0, 2, 3, 1},
         {"\"Label_Winner\"", "\"$2\"", "\"$3\"", "\"$4\""}, {"true", "true", "true"}},
        // The local player out first of three: the two still playing head the standings.
        {kScreenPostGameInProgress, {kHuman, kComputer, kComputer}, {0}, {1, 2, 0},
         {"\"Label_StillPlaying\"", "\"Label_StillPlaying\"", "\"$3\"", "unset"}, {"unset", "unset", "false"}},
        {kScreenPostGameInProgress, {kHuman, kComputer, kComputer, kComputer}, {0}, {1, 2, 3, 0},
         {"\"Label_StillPlaying\"", "\"Label_StillPlaying\"", "\"Label_StillPlaying\"", "\"$4\""},
         {"unset", "unset", "true"}},
    };
    for (const auto& c : cases)
    {
        MatchInTheGame match(kGameModeLocal, c.kinds);
        MatchSession& session = *match.controller->GetMatchSession();
        EliminateInOrder(session, c.out);
        SharedPtr<Screen> screen(c.screen == kScreenPostGameFinished
                                     ? static_cast<Screen*>(new PostGameFinishedScreen(match.rig.game))
                                     : static_cast<Screen*>(new PostGameInProgressScreen(match.rig.game)));
        match.rig.screens.SetScreen(c.screen, screen);
        match.rig.screens.SwitchScreen(c.screen);
        const std::string table = c.screen == kScreenPostGameFinished ? "frmPlayerResults" : "frmPlayerProgress";
        const std::string where = table + " of " + std::to_string(c.kinds.size());
        for (size_t row = 0; row < c.rows.size(); ++row)
        {
            const std::string clip = table + ".frmCharacter" + std::to_string(row + 1);
            const int32_t faction = static_cast<int32_t>(session.GetPlayer(c.rows[row])->GetFaction());
            const std::string shows = clip + ".frmCharacterDisplay.gotoAndStop(\"" + kFactionFrames[faction] + "\")";
            EXPECT_NE(std::find(match.view->calls.begin(), match.view->calls.end(), shows), match.view->calls.end())
                << where << ": " << shows;
        }
        for (size_t row = 0; row < 4; ++row)
        {
            const std::string clip = table + ".frmCharacter" + std::to_string(row + 1);
            EXPECT_EQ(match.Shown(clip + ".txtPosition.text"), c.positions[row]) << where << " row " << row + 1;
            if (row > 0)
            {
                EXPECT_EQ(match.Shown(clip + "._visible"), c.visible[row - 1]) << where << " row " << row + 1;
            }
        }
    }
}
} // namespace

TEST(PauseScreen, HowToPlayOpenedFromItGoesBackThere)
{
    PausedMatch match(kGameModeLocal, {kHuman, kComputer});
    ScreenManager& screens = match.rig.screens;
    screens.SetScreen(kScreenHowToPlay, SharedPtr<Screen>(new HowToPlayScreen(match.rig.game)));
    screens.OnButtonReleased(String("btnHowToPlay"));
    ASSERT_EQ(screens.GetCurrentScreen(), kScreenHowToPlay);
    screens.OnButtonReleased(String("btnTileActions"));
    screens.OnButtonReleased(String("btnCircle"));
    EXPECT_EQ(screens.GetCurrentScreen(), kScreenHowToPlay) << "back from a tab returns to the tabs";
    screens.OnButtonReleased(String("btnCircle"));
    EXPECT_EQ(screens.GetCurrentScreen(), kScreenPause);
    EXPECT_TRUE(screens.IsActive());
}

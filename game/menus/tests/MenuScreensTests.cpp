// The pause menu over a match, driven as the player drives it: the opening press, the question
// that holds the keys, its No and its Yes, and the way out of an online match's room.
#include "menus/MenuScreens.h"

#include "Core/PausableTimer.h"
#include "model/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr int32_t kHuman = kSlotLocalHuman;
constexpr int32_t kComputer = kSlotComputerSkilled;
constexpr int32_t kRemote = kSlotPublicOnline;

// A match that the game owns, as the screens find it, with the real pause screen in its slot.
class PausedMatch
{
public:
    PausedMatch(GameMode mode, const std::vector<int32_t>& kinds) : rig(2)
    {
        controller = &rig.Start(mode, kinds);
        controller->Update();
        OwnedPtr<MatchController> owned(rig.controller.release());
        rig.game.StartMatch(owned);
        rig.screens.SetScreen(kScreenPause, SharedPtr<Screen>(pause = new PauseScreen(rig.game)));
        // Opened by an Escape press, which is still the frame's press when the menu first updates.
        ScriptedEscape escape;
        escape.Press(rig.input);
        controller->CheckPauseRequest();
        rig.screens.Update(0.0f);
    }
    ~PausedMatch()
    {
        OwnedPtr<MatchController> none;
        rig.game.StartMatch(none);
    }
    PausedMatch(const PausedMatch&) = delete;
    PausedMatch& operator=(const PausedMatch&) = delete;

    // A fresh Escape press and the menus' frame.
    void PressEscape()
    {
        ScriptedEscape escape;
        escape.Press(rig.input);
        rig.screens.Update(0.0f);
    }

    ControllerRig rig;
    ScriptedController* controller = nullptr;
    PauseScreen* pause = nullptr;
};

TEST(PauseScreen, TheQuestionHoldsTheKeysNoKeepsThePauseAndYesLeaves)
{
    PausedMatch match(kGameModeLocal, {kHuman, kComputer});
    ScreenManager& screens = match.rig.screens;
    ASSERT_EQ(screens.GetCurrentScreen(), kScreenPause);
    EXPECT_TRUE(screens.IsActive()) << "the opening press does not close the menu";

    screens.OnButtonReleased(String("btnLeave"));
    EXPECT_EQ(match.pause->GetDialogState(), 1);
    match.PressEscape();
    EXPECT_TRUE(screens.IsActive()) << "Escape does nothing while the question is shown";
    EXPECT_EQ(match.pause->GetDialogState(), 1);

    screens.OnButtonReleased(String("btnLeft"));
    EXPECT_EQ(match.pause->GetDialogState(), 0);
    EXPECT_TRUE(screens.IsActive());
    EXPECT_TRUE(PausableTimer::IsPaused()) << "No keeps the match paused";
    EXPECT_EQ(match.rig.game.GetState(), kGameStateInMatch);

    screens.OnButtonReleased(String("btnLeave"));
    screens.OnButtonReleased(String("btnRight"));
    EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToMainMenu);
    EXPECT_EQ(match.rig.SavedProgress(), 1u);
    EXPECT_FALSE(PausableTimer::IsPaused()) << "the timers do not wait for the next match";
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
// until then they do nothing.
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
            PausedMatch match(kGameModeLocal, {kHuman, kComputer});
            if (!exists)
            {
                match.rig.screens.SetScreen(button.target, SharedPtr<Screen>());
            }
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
            match.rig.online.GetEventHub().PostNotice(6);
        }
        match.rig.screens.OnButtonReleased(String("btnLeave"));
        match.rig.screens.OnButtonReleased(String("btnRight"));
        EXPECT_FALSE(match.rig.screens.IsActive()) << roomClosed;
        EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToMainMenu) << roomClosed;
        EXPECT_EQ(match.rig.online.GetLeaveRequests(), roomClosed ? 0u : 1u) << roomClosed;
    }
}
} // namespace

// The Game's frame time, drawing and top-level states, on a scripted frame timer.
#include "ui/MoviePlayer.h"
#include "Video/VideoPlayer.h"
#include "Audio/AudioProperties.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SoundSystem.h"
#include "Core/Random.h"
#include "Core/Timer.h"
#include "Input/GameInput.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "menus/GameRoomScreen.h"
#include "Platform/PlatformHelpers.h"
#include "Render/Window.h"
#include "app/Game.h"
#include "app/MatchScriptHost.h"
#include "model/GeneralProperties.h"
#include "match/MatchController.h"
#include "online/GameSetup.h"
#include "progress/SaveManager.h"
#include "progress/tests/SaveManagerRig.h"
#include "ui/LimitTo30Fps.h"
#include "ui/ScreenManager.h"
#include "ui/tests/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Every tick advances by the step, whatever real time passed.
class ScriptedTimer final : public Timer
{
public:
    ScriptedTimer() { SetRunning(true); }
    float step = 0.02f;

protected:
    void RestartBaseline() override {}
    float Advance(float t) override { return t + step; }
};

// A video that plays from Play until it is closed; it counts its draws.
class EndlessVideo final : public VideoPlayer
{
public:
    void Open(const char* path) override { opened = path; }
    void Close() override { playing = false; }
    void Play() override { playing = true; }
    bool IsPlaying() const override { return playing; }
    void Stop() override { playing = false; }
    void GotoFrame(int32_t, int32_t, int32_t) override {}
    void Draw() override { ++draws; }
    void Advance() override {}

    std::string opened;
    bool playing = false;
    int draws = 0;
};

class GameStates : public testing::Test
{
protected:
    GameStates()
    {
        CreateSoundSystem(SoundOutput::Silent);
        m_general.m_dayNightCycleDuration = 240.0f;
        g_generalProperties = &m_general;
        ResetLimitTo30Fps();
        m_game.SetFrameTimer(m_timer);
        FillCountingScreens(m_screens);
        m_game.SetScreenManager(&m_screens);
    }
    ~GameStates() override
    {
        SaveManager::DestroyInstance();
        g_generalProperties = nullptr;
        DestroySoundSystem();
    }

    // Boot steps 0 to 3 with nothing to wait for: the scene is in, no audio record, no banks.
    void BootToLogo()
    {
        m_game.OnPackageLoaded();
        m_game.Update();
        m_game.Update();
        m_game.OnStatsReceived(1);
        m_game.Update();
        m_game.Update();
        ASSERT_EQ(m_game.GetBootStep(), 4);
    }

    void BootToFrontEnd()
    {
        BootToLogo();
        m_timer->step = 1.0f;
        for (int update = 0; update < 200 && m_game.GetState() != kGameStateFrontEnd; ++update)
        {
            m_game.Update();
        }
        ASSERT_EQ(m_game.GetState(), kGameStateFrontEnd);
        m_timer->step = 0.02f;
    }

    GeneralProperties m_general;
    ScriptedTimer* m_timer = new ScriptedTimer();
    ScreenManager m_screens;
    Game m_game;
};

TEST_F(GameStates, AStallOrABrokenDeltaCountsOneSecond)
{
    const struct
    {
        float step;
        float frameTime;
    } cases[] = {{0.02f, 0.02f}, {1.0f, 1.0f}, {2.5f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const auto& c : cases)
    {
        m_timer->step = c.step;
        m_game.Update();
        EXPECT_EQ(m_game.GetFrameTime(), c.frameTime) << c.step;
    }
}

TEST(LimitTo30Fps, LetsAFrameThroughOnceAThirtiethOfASecondHasPassed)
{
    ResetLimitTo30Fps();
    EXPECT_TRUE(LimitTo30Fps(0.1f, true));
    EXPECT_FALSE(LimitTo30Fps(0.12f, true));
    EXPECT_TRUE(LimitTo30Fps(0.14f, true));
    EXPECT_TRUE(LimitTo30Fps(0.141f, false));
    EXPECT_FALSE(LimitTo30Fps(0.15f, true));
}

TEST_F(GameStates, BootDrawsOneOfTwoFramesTenMillisecondsApartAndTheFrontEndBoth)
{
    // Past the first thirtieth of a second; a boot frame that renders ticks the timer once more.
    m_timer->step = 0.05f;
    m_game.Update();
    m_timer->step = 0.01f;
    m_game.Draw();
    EXPECT_TRUE(m_game.IsFrameRendered());
    m_game.Draw();
    EXPECT_FALSE(m_game.IsFrameRendered());

    m_game.SetState(kGameStateFrontEnd);
    m_game.Draw();
    EXPECT_TRUE(m_game.IsFrameRendered());
    m_game.Draw();
    EXPECT_TRUE(m_game.IsFrameRendered());
}

// A match clears to its fog's colour, which its level and hour choose; the menus after it clear to
// the colour they had before any match, not to the last match's fog.
TEST_F(GameStates, TheMenusAfterAMatchClearToTheColourTheyHadBeforeIt)
{
    m_game.SetState(kGameStateFrontEnd);
    m_game.Draw();
    const Colour before = m_game.GetClearColour();
    m_game.SetFogColour(Vector3(0.9f, 0.5f, 0.1f));
    m_game.SetState(kGameStateLeaveToMainMenu);
    m_game.Draw();
    EXPECT_FLOAT_EQ(m_game.GetClearColour().r, 0.9f) << "in the match's states, the fog";
    for (const GameState menus : {kGameStateFrontEnd, kGameStateIntroMovie})
    {
        m_game.SetState(kGameStateLeaveToMainMenu);
        m_game.Draw();
        m_game.SetState(menus);
        m_game.Draw();
        const Colour after = m_game.GetClearColour();
        EXPECT_EQ(std::vector<float>({after.r, after.g, after.b, after.a}),
                  std::vector<float>({before.r, before.g, before.b, before.a}))
            << menus;
    }
}

TEST_F(GameStates, TheIntroShowsTheLoadingScreenForOneMoreFrame)
{
    m_game.PlayIntroMovie();
    EXPECT_EQ(m_game.GetState(), kGameStateIntroMovie);
    EXPECT_EQ(Game::GetLoadingFramesDrawn(), 0u);
    m_game.Draw();
    EXPECT_EQ(Game::GetLoadingFramesDrawn(), 1u);
    m_game.Draw();
    EXPECT_EQ(Game::GetLoadingFramesDrawn(), 1u);
}

TEST_F(GameStates, BootStepsRunInOrderAndTheLogoAdvancesOneFrameAnUpdate)
{
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 0);
    m_game.OnPackageLoaded();
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 1);
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 2);
    EXPECT_TRUE(m_screens.IsMovieLoaded());
    m_game.Update();
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 2) << "waits for the statistics";
    m_game.OnStatsReceived(1);
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 3);
    // However long the frames, one logo frame an update: frame 185 ends it after 184 updates.
    m_timer->step = 1.0f;
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 4);
    EXPECT_EQ(m_game.GetLogoFrame(), 1);

    for (int update = 1; update < 184; ++update)
    {
        m_game.Update();
        ASSERT_EQ(m_game.GetLogoFrame(), 1 + update);
        ASSERT_EQ(m_game.GetState(), kGameStateBoot);
    }
    m_game.Update();
    EXPECT_EQ(m_game.GetLogoFrame(), 185);
    EXPECT_EQ(m_game.GetState(), kGameStateIntroMovie);
    ASSERT_NE(SaveManager::Instance(), nullptr);

    // The game updates the manager each frame, and the menu's buttons answer its dialogs. Without a
    // data folder (no platform here) the progress cannot be read: a one-button dialog.
    SaveManager& saves = *SaveManager::Instance();
    saves.LoadPlayerProgress();
    m_screens.OnButtonReleased(String("btnRight"));
    EXPECT_TRUE(saves.IsBusy()) << "no dialog is up before the game's update";
    m_game.Update();
    m_screens.OnButtonReleased(String("btnRight"));
    EXPECT_FALSE(saves.IsBusy());
    EXPECT_FALSE(saves.IsSavingEnabled());
    ASSERT_NE(saves.GetPlayerProgress(), nullptr);
}

TEST_F(GameStates, APressOfTheLeftButtonEndsTheLogoAndTheIntroAFrameLater)
{
    Window window(String("test"), 640, 480, 0);
    InputScript script;
    std::string error;
    const char text[] = "frame 1 button down left\nframe 2 button up left\nframe 3 button down left\n";
    ASSERT_TRUE(ParseInputScript(text, sizeof text - 1, "skip", script, error)) << error;
    ScriptedInput source(std::move(script), &window);
    CreateInputManager(&window, &source);
    {
        GameInput input(640, 480);
        m_game.SetGameInput(&input);
        BootToLogo();
        EndlessVideo video;
        m_game.UseVideoPlayer(&video);

        // Frame 1: the press ends the logo at once.
        source.BeginFrame();
        m_game.Update();
        EXPECT_EQ(m_game.GetState(), kGameStateIntroMovie);
        EXPECT_EQ(m_game.GetLogoFrame(), 1);
        source.BeginFrame();
        m_game.Update();
        EXPECT_FALSE(m_game.IsIntroSkipped());
        // Frame 3: pressed again, the skip is noted; the movie stops in the next frame.
        source.BeginFrame();
        m_game.Update();
        EXPECT_TRUE(m_game.IsIntroSkipped());
        EXPECT_EQ(m_game.GetState(), kGameStateIntroMovie);
        source.BeginFrame();
        m_game.Update();
        EXPECT_EQ(m_game.GetState(), kGameStateFrontEnd);
        EXPECT_TRUE(m_screens.IsActive());
        // The screens are made and the splash entered.
        EXPECT_EQ(m_screens.GetScreenSwitches(), 1u);
        EXPECT_EQ(m_screens.GetCurrentScreen(), kScreenSplash);
        m_game.SetGameInput(nullptr);
        m_game.UseVideoPlayer(nullptr);
    }
    DestroyInputManager();
}

TEST_F(GameStates, TheIntroPlaysWithSubtitlesInTheLanguageUntilSpaceOrEscapeSkipsIt)
{
    for (const char* key : {"Space", "Escape"})
    {
        Window window(String("test"), 640, 480, 0);
        InputScript script;
        std::string error;
        const std::string text = std::string("frame 3 key down ") + key + "\n";
        ASSERT_TRUE(ParseInputScript(text.data(), text.size(), "skip", script, error)) << error;
        ScriptedInput source(std::move(script), &window);
        CreateInputManager(&window, &source);
        {
            Game game;
            game.SetFrameTimer(new ScriptedTimer());
            game.SetScreenManager(&m_screens);
            GameInput input(640, 480);
            game.SetGameInput(&input);
            EndlessVideo video;
            game.UseVideoPlayer(&video);
            game.PlayIntroMovie();
            EXPECT_EQ(video.opened, "kzr_intro_movie.ogv");
            const std::string subtitles =
                std::string("kzr_intro_movie_subtitles") + MoviePlayer::LanguageSuffix(GetGameLanguage());
            EXPECT_EQ(std::string(game.GetMoviePlayer().GetSubtitleMovieName().Text()), subtitles + "/" + subtitles);
            for (int frame = 1; frame <= 3; ++frame)
            {
                source.BeginFrame();
                game.Update();
                game.Draw();
                EXPECT_EQ(game.GetState(), kGameStateIntroMovie) << key << " frame " << frame;
            }
            EXPECT_TRUE(game.IsIntroSkipped()) << key;
            EXPECT_GE(video.draws, 1);
            source.BeginFrame();
            game.Update();
            EXPECT_EQ(game.GetState(), kGameStateFrontEnd) << key;
            EXPECT_FALSE(video.playing) << "the skipped video is closed";
            EXPECT_TRUE(game.GetMoviePlayer().IsPlaying()) << "a stopped movie keeps its flag until the next Open";
            game.SetGameInput(nullptr);
            game.UseVideoPlayer(nullptr);
        }
        DestroyInputManager();
    }
}

// A run straight into a match passes the menus by: the intro video is never opened, the screens
// the match shows are built but none is entered on the way in or out (there are no menus yet).
TEST_F(GameStates, ARunStraightIntoAMatchOpensNoIntroAndEntersNoScreen)
{
    // A record with a menu track, so a wrongly started menu music shows in its state.
    AudioProperties record;
    std::unique_ptr<MusicTrack> theme(new MusicTrack);
    theme->SetName(String("menu_theme"));
    theme->SetUp();
    record.m_music.PushBack(theme.get());
    struct ClearRecord
    {
        ~ClearRecord() { AudioProperties::Set(nullptr); }
    } clearRecord;
    EndlessVideo video;
    m_game.UseVideoPlayer(&video);
    m_game.SkipFrontEnd();
    BootToLogo();
    // After the boot, which would wait for the record's banks.
    AudioProperties::Set(&record);
    m_timer->step = 1.0f;
    for (int update = 0; update < 200 && m_game.GetState() != kGameStateIntroMovie; ++update)
    {
        m_game.Update();
    }
    ASSERT_EQ(m_game.GetState(), kGameStateIntroMovie);
    m_game.Draw();
    m_game.Update();
    EXPECT_EQ(m_game.GetState(), kGameStateFrontEnd) << "one pass in the intro state, as a skipped intro";
    EXPECT_EQ(video.opened, "");
    EXPECT_EQ(video.draws, 0);
    EXPECT_EQ(m_screens.GetScreenSwitches(), 0u);
    EXPECT_TRUE(m_screens.IsActive());
    EXPECT_TRUE(m_screens.GetMenuMusic().IsBuilt()) << "built with the screens";
    ASSERT_TRUE(m_screens.GetMenuMusic().GetSound());
    EXPECT_EQ(m_screens.GetMenuMusic().GetState(), MenuMusic::kStopped) << "no menu music before the match";

    // Leaving the match goes back to the front end without asking for a menu screen.
    m_game.SetState(kGameStateInMatch);
    m_screens.Deactivate();
    m_game.LeaveToMainMenu();
    m_game.Update();
    EXPECT_EQ(m_game.GetState(), kGameStateFrontEnd);
    EXPECT_EQ(m_screens.GetScreenSwitches(), 0u);
    EXPECT_EQ(m_screens.GetMenuMusic().GetState(), MenuMusic::kStopped) << "nor after it";
    m_game.UseVideoPlayer(nullptr);
}

TEST_F(GameStates, WithoutItsVideoTheIntroEndsAtOnce)
{
    BootToLogo();
    m_game.PlayIntroMovie();
    EXPECT_FALSE(m_game.GetMoviePlayer().IsPlaying());
    m_game.Update();
    EXPECT_EQ(m_game.GetState(), kGameStateFrontEnd);
}

TEST_F(GameStates, LeaveOperationsReachTheirStateThenTheFrontEndWithTheirScreen)
{
    BootToFrontEnd();
    const struct
    {
        void (Game::*leave)();
        GameState leaving;
        ScreenId screen;
    } cases[] = {
        {&Game::LeaveToMainMenu, kGameStateLeaveToMainMenu, kScreenMainMenu},
        {&Game::LeaveToCredits, kGameStateLeaveToCredits, kScreenCredits},
        {&Game::LeaveToCampaign, kGameStateLeaveToCampaign, kScreenCampaign},
        {&Game::LeaveToTutorial, kGameStateLeaveToTutorialMenu, kScreenTutorialMenu},
    };
    for (const auto& c : cases)
    {
        // In the front end the screen switches at once.
        m_screens.SwitchScreen(kScreenEmpty);
        (m_game.*c.leave)();
        EXPECT_EQ(m_game.GetState(), kGameStateFrontEnd);
        EXPECT_EQ(m_screens.GetCurrentScreen(), c.screen);

        // In a match: the leaving state, then the front end with the screen and the menus on.
        m_game.SetState(kGameStateInMatch);
        m_screens.Deactivate();
        m_screens.SwitchScreen(kScreenEmpty);
        (m_game.*c.leave)();
        EXPECT_EQ(m_game.GetState(), c.leaving);
        m_game.Update();
        EXPECT_EQ(m_game.GetState(), kGameStateFrontEnd);
        EXPECT_EQ(m_screens.GetCurrentScreen(), c.screen);
        EXPECT_TRUE(m_screens.IsActive());

        // Elsewhere nothing happens.
        m_game.SetState(kGameStateIntroMovie);
        m_screens.SwitchScreen(kScreenEmpty);
        (m_game.*c.leave)();
        EXPECT_EQ(m_game.GetState(), kGameStateIntroMovie);
        EXPECT_EQ(m_screens.GetCurrentScreen(), kScreenEmpty);
        m_game.SetState(kGameStateFrontEnd);
    }

    // The post-game route acts in every state.
    for (GameState state : {kGameStateBoot, kGameStateIntroMovie, kGameStateFrontEnd, kGameStateInMatch})
    {
        m_game.SetState(state);
        m_game.LeaveToPostGame(new GameSetup());
        EXPECT_EQ(m_game.GetState(), kGameStateLeaveToPostGame);
    }
    m_game.Update();
    EXPECT_EQ(m_game.GetState(), kGameStateFrontEnd);
    EXPECT_EQ(m_screens.GetCurrentScreen(), kScreenGameRoom);
    // The last setup went to a fresh room in slot 2.
    EXPECT_EQ(m_game.GetPostGameSetup(), nullptr);
    const auto* room = dynamic_cast<GameRoomScreen*>(m_screens.GetScreen(kScreenGameRoom));
    ASSERT_NE(room, nullptr);
    EXPECT_NE(room->GetSetup(), nullptr);

    // Without a setup the room left in slot 2 has nothing to show.
    m_game.SetState(kGameStateInMatch);
    m_game.LeaveToPostGame(nullptr);
    m_game.Update();
    EXPECT_EQ(m_screens.GetCurrentScreen(), kScreenMainMenu);
}

TEST_F(GameStates, AnInvitationWaitsForTheFrontEndAndOpensTheInvitationScreen)
{
    m_game.SetState(kGameStateInMatch);
    m_game.OnLobbyJoinRequested(42);
    m_game.SetPendingRequestBlocked(true);
    m_game.Update();
    EXPECT_EQ(m_screens.GetScreenSwitches(), 0u);
    m_game.SetState(kGameStateFrontEnd);
    m_game.Update();
    EXPECT_EQ(m_screens.GetScreenSwitches(), 0u) << "blocked";
    m_game.SetPendingRequestBlocked(false);
    m_game.Update();
    EXPECT_EQ(m_screens.GetCurrentScreen(), kScreenAcceptInvite);
    EXPECT_EQ(m_game.GetLobbyToJoin(), 42u);
    EXPECT_EQ(m_game.GetPendingRequest(), 0);
}

TEST_F(GameStates, AMatchStartShowsTheEmptyScreenAndDrawsTheThemeAndTimeFromItsIdentifier)
{
    const uint64_t identifier = 0x123456789ABCDEF0ull;
    Core::srand(static_cast<uint32_t>(identifier));
    const int32_t theme = RandomInt(0, 2);
    const float time = RandomFloat(0.0f, GetGeneralDayNightCycleDuration());
    for (int run = 0; run < 2; ++run)
    {
        m_game.SetState(kGameStateFrontEnd);
        m_screens.Activate();
        auto* start = new PendingMatchStart(identifier, new GameSetup(), Vector<uint32_t>(), 0, true);
        m_game.OnMatchStartReceived(start);
        EXPECT_EQ(start, nullptr);
        EXPECT_EQ(m_game.GetPendingRequest(), 2);
        Core::srand(99);
        m_game.Update();
        EXPECT_EQ(m_screens.GetCurrentScreen(), kScreenEmpty);
        ASSERT_TRUE(m_game.HasMatchController());
        EXPECT_EQ(m_game.GetMatchController()->GetStartData().gameMode, kGameModeOnline);
        EXPECT_EQ(m_game.GetMatchController()->GetStartData().visualTheme, theme);
        EXPECT_EQ(m_game.GetMatchController()->GetStartData().dayNightCycleOffset, time);
        // The next frame enters the match with the menus off.
        m_game.Update();
        EXPECT_EQ(m_game.GetState(), kGameStateInMatch);
        EXPECT_FALSE(m_screens.IsActive());
        m_game.LeaveToMainMenu();
        m_game.Update();
        EXPECT_FALSE(m_game.HasMatchController());
        m_screens.SwitchScreen(kScreenSplash);
    }
}

TEST_F(GameStates, ATutorialLessonAskedForDuringAMatchLeavesThroughStateThree)
{
    m_game.SetState(kGameStateInMatch);
    m_game.StartTutorial(3);
    EXPECT_EQ(m_game.GetState(), kGameStateLeaveToTutorialLesson);
    EXPECT_EQ(m_game.GetTutorialLesson(), 3);
    m_game.Update();
    // No menu in between (there is no lesson 3 without the root package: the front end stays).
    EXPECT_FALSE(m_screens.IsActive());
    EXPECT_EQ(m_screens.GetScreenSwitches(), 0u);
    EXPECT_EQ(m_game.GetState(), kGameStateFrontEnd);
}

// A save's indicator and its dialogs lie over whatever screen is current and take its clicks (the
// exit of a match saves on the way to the main menu): a script's wait for the screen lasts until
// they have gone.
TEST_F(GameStates, AScriptWaitsForAScreenUntilTheSaveOverItHasGone)
{
    save_rig::ScopedSaveManager saves;
    BootToFrontEnd();
    saves.Progress();
    MatchScriptHost host(m_game, 640, 480);
    m_screens.SwitchScreen(kScreenMainMenu);
    ASSERT_TRUE(host.IsScreenShown(kScreenMainMenu));

    // The failed write disables saving once answered: last.
    const struct
    {
        const char* what;
        uint8_t result;
        const char* answer;
    } cases[] = {
        {"the indicator of a write", kSaveResultWritten, nullptr},
        {"the dialog of a failed write", kSaveResultDiskWrite, "btnLeft"},
    };
    for (const auto& c : cases)
    {
        saves.cloud->writeResults.push_back(c.result);
        ASSERT_TRUE(saves.Manager().SavePlayerProgress()) << c.what;
        for (int update = 0; update < 20 && saves.Manager().IsBusy(); ++update)
        {
            EXPECT_FALSE(host.IsScreenShown(kScreenMainMenu)) << c.what << ", update " << update;
            m_game.Update();
        }
        if (c.answer != nullptr)
        {
            EXPECT_FALSE(host.IsScreenShown(kScreenMainMenu)) << c.what << " waits for its answer";
            saves.dialogs.Release(c.answer);
        }
        EXPECT_FALSE(saves.Manager().IsBusy()) << c.what;
        EXPECT_TRUE(host.IsScreenShown(kScreenMainMenu)) << c.what;
        EXPECT_EQ(m_screens.GetCurrentScreen(), kScreenMainMenu);
    }
}
} // namespace

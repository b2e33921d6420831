// The settings screen driven as a player drives it: volume steps at their ends and held on a
// stepped clock, the option cycles, the resolution kept between visits, Back, Escape and Accept,
// a hand-edited settings file, a display without four samples, and the screen over a paused match.
#include "menus/SettingsScreen.h"

#include "Audio/SoundSystem.h"
#include "Core/FileSystem.h"
#include "Platform/PlatformServices.h"
#include "Platform/tests/TemporaryFolder.h"
#include "Render/NullGlBackend.h"
#include "Render/RenderDevice.h"
#include "app/DisplayModeRequest.h"
#include "app/StartupSettings.h"
#include "match/tests/ControllerTestSupport.h"
#include "online/CloudStorage.h"
#include "online/LocalDiskStorage.h"
#include "world/LevelScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Runs the settings screen inside a game with its screen and save managers, on recorded views,
// stepped clocks and a display whose modes are fixed. A test sets volumes or stored settings
// first, opens the screen from a menu, sends presses and releases by clip name, and then reads the
// view's variables, the sound groups, the stored settings or the posted display request. The sound
// list, the sound player and the display request are shared by the whole process, so the rig puts
// them back when it goes. The closing test forks two processes that share nothing but a folder.
std::vector<int32_t>* g_settingsSounds = nullptr;

// The player is installed as a bare function, so it finds the current rig's list through the
// pointer. With no rig alive the pointer is null and the sound is dropped.
void RecordSettingsSound(int32_t index)
{
    if (g_settingsSounds != nullptr)
    {
        g_settingsSounds->push_back(index);
    }
}

constexpr float kTick = 1.0f / 64.0f; // exact in binary, so 32 ticks make the half second
// The index expected for a volume step that moved the value; a step refused at an end must leave
// the list empty.
constexpr int32_t kMoveCursor = 3;

// A display that lists the modes given and may or may not do four samples.
class ModeListBackend final : public NullGlBackend
{
public:
    ModeListBackend(std::vector<DisplayMode> modes, bool fourSamples)
        : m_modes(std::move(modes)), m_four(fourSamples)
    {
    }
    // Appends in the given order and filters nothing, so sorting and dropping duplicates are left
    // to the code under test.
    void GetDisplayModes(Vector<DisplayMode>& modes) override
    {
        for (const DisplayMode& mode : m_modes)
        {
            modes.PushBack(mode);
        }
    }
    // With the flag set, 2 and 4 samples are accepted and 8 refused; without it every count is
    // refused.
    bool SupportsMultisample(uint32_t samples) override { return m_four && samples <= 4; }

private:
    std::vector<DisplayMode> m_modes;
    bool m_four;
};

// Each Tick moves on by one step.
class TickTimer final : public Timer
{
protected:
    // Time here comes from counted steps and not from a running clock, so there is no baseline to
    // take again.
    void RestartBaseline() override {}
    float Advance(float t) override { return t + kTick; }
};

// Deliberately out of order, with 1280 x 720 at two refresh rates and a square mode. The screen is
// expected to reduce these five to 800x600, 1280x720 and 1920x1080.
const std::vector<DisplayMode> kModes = {
    {800, 600, 60, 0}, {1920, 1080, 60, 0}, {1280, 720, 60, 0}, {1000, 1000, 60, 0}, {1280, 720, 75, 0}};

// The game with the main menu, the pause menu and the settings screen in their slots, on a
// recording view, over a display with a mode list.
class SettingsRig
{
public:
    explicit SettingsRig(BackBufferSize backBuffer = {1280, 720}, bool fourSamples = true)
        : rig(2), device(CreateRenderDevice(RenderDeviceSettings(), new ModeListBackend(kModes, fourSamples)))
    {
        // The display is in place before the factory makes the screen, because one test reads the
        // resolution list without ever opening the screen.
        rig.game.UseDisplay(device, backBuffer);
        auto* frameTimer = new TickTimer();
        frameTimer->SetRunning(true);
        rig.game.SetFrameTimer(frameTimer);
        // Kept so that Frames can tick the timer the game was given; the rig never deletes it.
        m_frameTimer = frameTimer;
        auto recording = std::make_unique<RecordingMenuView>();
        // Taken before the move, since the unique pointer is null afterwards. From then on the
        // view belongs to the screen manager and this pointer only borrows it.
        view = recording.get();
        rig.screens.UseMovieView(std::move(recording));
        // Every slot is emptied first, so the three screens made below are the ones the tests can
        // meet.
        for (int32_t id = 0; id < kScreenCount; ++id)
        {
            rig.screens.SetScreen(static_cast<ScreenId>(id), SharedPtr<Screen>());
        }
        MenuScreenFactory factory(rig.game);
        for (ScreenId id : {kScreenMainMenu, kScreenPause, kScreenSettings})
        {
            rig.screens.SetScreen(id, factory.CreateScreen(id));
        }
        // Borrowed from the slot, which keeps the screen alive until the destructor empties it.
        settings = dynamic_cast<SettingsScreen*>(rig.screens.GetScreen(kScreenSettings));
        // The hold time runs on a timer of its own, which the rig hands over and does not tick
        // itself. It steps by the same 1/64 s as the frame timer.
        settings->UseHoldTimer(new TickTimer());
        g_settingsSounds = &sounds;
        // The player found here is kept and goes back in the destructor, so a rig leaves no trace
        // for the next test.
        m_before = SetMenuScreenSoundPlayer(RecordSettingsSound);
        // An Accept in an earlier test may have left a request behind, which would make a check
        // that nothing was posted fail.
        ResetDisplayModeRequests();
    }
    // The order matters: the screens are deactivated and dropped, then the game lets go of the
    // display, and the device is deleted last. The rig member outlives this body, so it must not
    // be left holding a deleted device.
    ~SettingsRig()
    {
        SetMenuScreenSoundPlayer(m_before);
        g_settingsSounds = nullptr;
        ResetDisplayModeRequests();
        rig.screens.Deactivate();
        for (int32_t id = 0; id < kScreenCount; ++id)
        {
            rig.screens.SetScreen(static_cast<ScreenId>(id), SharedPtr<Screen>());
        }
        rig.game.UseDisplay(nullptr, {0, 0});
        delete device;
    }
    // A copy would delete the device and restore the sound player a second time.
    SettingsRig(const SettingsRig&) = delete;
    SettingsRig& operator=(const SettingsRig&) = delete;

    // The front end between matches, on the settings screen.
    void OpenFromMainMenu()
    {
        rig.game.SetState(kGameStateFrontEnd);
        rig.screens.Activate();
        rig.screens.SwitchScreen(kScreenMainMenu);
        // Going in by the main menu's own button, and not by a direct switch, is what gives Back
        // and Accept a menu to return to.
        Release("btnSettings");
    }
    // A path that was never written gives "unset", which differs from any written text. Describe
    // keeps the quotes, and some texts carry a u in front, so expected strings must spell out
    // both.
    std::string Shown(const std::string& path) const
    {
        const auto found = view->variables.find(path);
        return found == view->variables.end() ? "unset" : RecordingMenuView::Describe(found->second);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The timer moves before the update, so each update sees 1/64 s more. The update
            // itself is passed zero, which leaves the timers as the source of time.
            m_frameTimer->Tick();
            rig.screens.Update(0.0f);
        }
    }
    // The two halves of a click are separate because they do different work: a volume steps on the
    // press, while btnSettings, btnCircle and btnSquare act on the release alone.
    void Press(const char* clip) { rig.screens.OnButtonCommand("ButtonPressed", String(clip)); }
    void Release(const char* clip) { rig.screens.OnButtonReleased(String(clip)); }
    // A click: down and up on the button.
    void Click(const char* clip)
    {
        Press(clip);
        Release(clip);
    }
    ScreenId Current() const { return rig.screens.GetCurrentScreen(); }
    // This is the save manager's own object, not a copy. Values set before the screen opens are
    // what it shows, and after Accept the same object holds the new ones.
    GameSettings& Stored() const { return *rig.saves.Manager().GetSettings(); }

    ControllerRig rig;
    RenderDevice* device;
    RecordingMenuView* view = nullptr;
    SettingsScreen* settings = nullptr;
    // Members are destroyed in reverse order, so this list goes before rig does; the destructor
    // has cleared g_settingsSounds by then.
    std::vector<int32_t> sounds;

private:
    Timer* m_frameTimer = nullptr;
    MenuScreenSoundPlayer m_before = nullptr;
};

TEST(SettingsScreen, VolumeStepsStopAtTheEndsAndTheVoiceNeverMoves)
{
    struct Case
    {
        int32_t group;
        float before;
        const char* button;
        float after;
        const char* text;
        bool cue;
    };
    // A step is 0.01 and is cut off at the ends: 0.995 would become 1.005 and stops at 1, 0.005
    // would become -0.005 and stops at 0. Both still moved, so both sound. The last two cases
    // start at an end, move nothing and stay silent.
    for (const Case& c : {Case{kSoundGroupSound, 0.995f, "btnSoundVolumePlus", 1.0f, "$100 %", true},
                          Case{kSoundGroupSound, 0.005f, "btnSoundVolumeMin", 0.0f, "$0 %", true},
                          Case{kSoundGroupMusic, 0.5f, "btnMusicVolumePlus", 0.51f, "$51 %", true},
                          Case{kSoundGroupAmbience, 0.0f, "btnAmbientVolumeMin", 0.0f, "$0 %", false},
                          Case{kSoundGroupMusic, 1.0f, "btnMusicVolumePlus", 1.0f, "$100 %", false}})
    {
        SCOPED_TRACE(c.button);
        SettingsRig menus;
        // Set before the screen opens, so that the text and the first step start from this value.
        SetSoundGroupVolume(c.group, c.before);
        menus.OpenFromMainMenu();
        // Drops any sound made on the way in, so the list holds the click's own.
        menus.sounds.clear();
        menus.Click(c.button);
        EXPECT_FLOAT_EQ(GetSoundGroupVolume(c.group), c.after);
        const char* field = c.group == kSoundGroupSound   ? "txtSoundVolume.text"
                            : c.group == kSoundGroupMusic ? "txtMusicVolume.text"
                                                          : "txtAmbientVolume.text";
        EXPECT_EQ(menus.Shown(field), std::string("\"") + c.text + "\"");
        EXPECT_EQ(menus.sounds, c.cue ? std::vector<int32_t>{kMoveCursor} : std::vector<int32_t>{});
    }

    SettingsRig menus;
    menus.OpenFromMainMenu();
    EXPECT_EQ(menus.Shown("txtVoiceVolume.text"), "\"$100 %\"");
    menus.sounds.clear();
    for (const char* button : {"btnVoiceVolumeMin", "btnVoiceVolumePlus"})
    {
        menus.Press(button);
        // Sixty ticks are about 0.94 s, well past the half second after which a working volume
        // button would repeat.
        menus.Frames(60);
        menus.Release(button);
    }
    EXPECT_EQ(menus.Shown("txtVoiceVolume.text"), "\"$100 %\"");
    EXPECT_EQ(menus.sounds, std::vector<int32_t>{}) << "the voice buttons are silent";
}

TEST(SettingsScreen, AHeldVolumeButtonStepsOnceThenRepeatsAfterHalfASecond)
{
    SettingsRig menus;
    SetSoundGroupVolume(kSoundGroupMusic, 0.5f);
    menus.OpenFromMainMenu();
    menus.Press("btnMusicVolumeMin");
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 0.49f) << "one step of 0.01 at once";
    // 31 ticks make 31/64 = 0.484 s, just short of the half second; the next one reaches exactly
    // 0.5 s.
    menus.Frames(31);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 0.49f) << "nothing before half a second";
    menus.Frames(1);
    // State 2 is the repeating one. Entering it moves nothing by itself: the volume is still 0.49
    // three ticks later.
    EXPECT_EQ(menus.settings->GetHoldState(), 2);
    // From here a step of one frame's time every 0.05 s: four ticks of 1/64 s.
    float expected = 0.49f;
    // Three ticks are 0.047 s, under the 0.05 s interval, and the fourth makes 0.0625 s. Each
    // repeat takes off 1/64 and not 0.01, so the volume goes 0.49, 0.474375, 0.45875, 0.443125.
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        menus.Frames(3);
        EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), expected);
        menus.Frames(1);
        expected -= kTick;
        EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), expected) << repeat;
    }
    menus.Release("btnMusicVolumeMin");
    // If the hold had survived the release, forty ticks would bring ten more repeats.
    menus.Frames(40);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), expected) << "the release ends the repeat";

    // Only volumes repeat.
    menus.Press("btnShadowsNext");
    // Read after the press, so a change made by the press itself is not taken for a repeat.
    const std::string once = menus.Shown("txtShadows.text");
    menus.Frames(60);
    EXPECT_EQ(menus.Shown("txtShadows.text"), once);
}

TEST(SettingsScreen, OptionsCycleThroughTheirValues)
{
    SettingsRig menus;
    // The starting values go into the stored settings before the screen opens, because that is
    // where it takes them from.
    menus.Stored().SetShadow(0);
    menus.Stored().SetParticle(0);
    menus.Stored().SetLighting(0);
    menus.Stored().SetVerticalSync(0);
    menus.OpenFromMainMenu();
    struct Case
    {
        const char* button;
        const char* field;
        std::vector<const char*> texts; // the first is before any click
    };
    // All cases share one open screen, so a case on the same option starts where the one before
    // ended: the shadows come back to Label_Off before btnShadowsPrevious is tried. The extra l in
    // btnlParticlesNext is part of the name the screen answers to.
    for (const Case& c :
         {Case{"btnShadowsNext", "txtShadows.text", {"Label_Off", "Label_Low", "Label_High", "Label_Off"}},
          Case{"btnShadowsPrevious", "txtShadows.text", {"Label_Off", "Label_High", "Label_Low"}},
          Case{"btnlParticlesNext",
               "txtParticles.text",
               {"Label_Low", "Label_Medium", "Label_High", "Label_Low"}},
          Case{"btnLightingPrevious", "txtLighting.text", {"Label_Low", "Label_High", "Label_Low"}},
          Case{"btnVerticalSyncNext", "txtVerticalSync.text", {"Label_Off", "Label_On", "Label_Off"}}})
    {
        SCOPED_TRACE(c.button);
        // The first text is checked before any click, which proves the starting point; the loop
        // then clicks once for each further text.
        EXPECT_EQ(menus.Shown(c.field), std::string("\"") + c.texts[0] + "\"");
        for (size_t i = 1; i < c.texts.size(); ++i)
        {
            menus.Click(c.button);
            EXPECT_EQ(menus.Shown(c.field), std::string("\"") + c.texts[i] + "\"") << i;
        }
    }
}

// The first rig has a block of its own, so it has given back the sound player and cleared the
// requests before the second one is built.
TEST(SettingsScreen, TheResolutionListAndTheBrowsedEntryKeptAfterBack)
{
    {
        // The back buffer is one of the device's sizes: the candidates it lists, in order, each once.
        SettingsRig menus({1280, 720});
        std::vector<std::string> listed;
        for (const DisplayResolution& size : menus.settings->GetResolutions())
        {
            listed.push_back(std::to_string(size.width) + "x" + std::to_string(size.height));
        }
        // The square 1000x1000 mode is left out, 1280x720 appears once despite its two refresh
        // rates, and the order is by size and not the display's.
        EXPECT_EQ(listed, (std::vector<std::string>{"800x600", "1280x720", "1920x1080"}));
    }
    // A back buffer the device does not list is offered in its place by size.
    SettingsRig menus({1366, 700});
    menus.OpenFromMainMenu();
    EXPECT_EQ(menus.Shown("txtResolution.text"), "\"$1366 x 700\"");
    menus.Click("btnResolutionPrevious");
    EXPECT_EQ(menus.Shown("txtResolution.text"), "\"$1280 x 720\"");
    // From 1280 x 720 the first two clicks reach 1366 x 700 and 1920 x 1080; the third has nowhere
    // to go and must not start over at the smallest.
    for (int i = 0; i < 3; ++i)
    {
        menus.Click("btnResolutionNext");
    }
    EXPECT_EQ(menus.Shown("txtResolution.text"), "\"$1920 x 1080\"") << "the list does not wrap";
    menus.Release("btnCircle");
    EXPECT_EQ(menus.Current(), kScreenMainMenu);
    EXPECT_FALSE(HasDisplayModeRequest()) << "Back changes no display mode";
    menus.Release("btnSettings");
    EXPECT_EQ(menus.Shown("txtResolution.text"), "\"$1920 x 1080\"") << "the browsed entry is kept";
    // Three clicks are enough to reach the smallest size from the largest, so the last two push
    // against the lower end.
    for (int i = 0; i < 5; ++i)
    {
        menus.Click("btnResolutionPrevious");
    }
    EXPECT_EQ(menus.Shown("txtResolution.text"), "\"$800 x 600\"");
}

TEST(SettingsScreen, BackRestoresTheVolumesEscapeKeepsThemUnsaved)
{
    for (const bool escape : {false, true})
    {
        SCOPED_TRACE(escape ? "Escape" : "btnCircle");
        SettingsRig menus;
        SetSoundGroupVolume(kSoundGroupSound, 0.5f);
        SetSoundGroupVolume(kSoundGroupAmbience, 0.25f);
        menus.OpenFromMainMenu();
        menus.Click("btnSoundVolumePlus");
        menus.Click("btnAmbientVolumeMin");
        if (escape)
        {
            ScriptedEscape key;
            key.Press(menus.rig.input);
            // The key press is only put into the input; the screen acts on it in its next update.
            menus.rig.screens.Update(0.0f);
        }
        else
        {
            menus.Release("btnCircle");
        }
        EXPECT_EQ(menus.Current(), kScreenMainMenu);
        // Both ways out lead to the main menu, but Back puts 0.5 and 0.25 back while Escape leaves
        // the stepped 0.51 and 0.24 in force.
        EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupSound), escape ? 0.51f : 0.5f);
        EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupAmbience), escape ? 0.24f : 0.25f);
        EXPECT_EQ(menus.rig.saves.local->written, 0) << "nothing is written without Accept";
    }
}

TEST(SettingsScreen, PressesReachItOnlyWhileCurrentAndOnceAfterReturning)
{
    SettingsRig menus;
    SetSoundGroupVolume(kSoundGroupMusic, 0.5f);
    menus.OpenFromMainMenu();
    menus.Release("btnCircle");
    // Sent while the main menu is current, so a listener the settings screen had left connected
    // would show as a moved volume.
    menus.Press("btnMusicVolumePlus");
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 0.5f) << "a screen left hears no press";
    menus.Release("btnSettings");
    const float before = GetSoundGroupVolume(kSoundGroupMusic);
    menus.Click("btnMusicVolumePlus");
    // A connection left over from the first visit, added to the one of the second, would step
    // twice and give 0.52.
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), before + 0.01f) << "one step, not one per visit";
}

TEST(SettingsScreen, AcceptPostsTheModeWritesTheFileThenLeaves)
{
    SettingsRig menus;
    SetSoundGroupVolume(kSoundGroupMusic, 0.3f);
    menus.OpenFromMainMenu();
    menus.Click("btnResolutionNext");
    menus.Click("btnShadowsNext");
    menus.Click("btnVerticalSyncNext");
    menus.Click("btnMusicVolumePlus");
    // Read from the screen and not written as a number, so the comparison with the request and the
    // file holds whatever the default was.
    const int32_t vsync = menus.settings->GetOption(SettingsScreen::kVerticalSync);
    menus.Release("btnSquare");

    DisplayModeRequest request;
    ASSERT_TRUE(GetDisplayModeRequest(request));
    EXPECT_EQ(request.width, 1920u);
    EXPECT_EQ(request.height, 1080u);
    EXPECT_EQ(request.fullscreen, 0) << "the device's own flag";
    EXPECT_EQ(request.verticalSync, vsync);
    ASSERT_EQ(menus.rig.saves.local->written, 1);
    EXPECT_TRUE(menus.rig.game.IsPendingRequestBlocked()) << "held while the save runs";
    // Frames does not update the save manager, so the save cannot end here, and the screen has to
    // stay however many frames pass.
    menus.Frames(1);
    EXPECT_EQ(menus.Current(), kScreenSettings) << "the screen waits for the save";
    menus.Release("btnCircle");
    EXPECT_EQ(menus.Current(), kScreenSettings) << "Back waits for the save too";

    menus.rig.saves.UpdateUntilIdle();
    // The save has ended, but the screen learns of it in its own update, so one more frame is
    // needed before it leaves.
    menus.Frames(1);
    EXPECT_EQ(menus.Current(), kScreenMainMenu);
    EXPECT_FALSE(menus.rig.game.IsPendingRequestBlocked());

    // Starts with a resolution of 0 x 0, so the 1920 x 1080 found below must have come out of the
    // file's bytes.
    GameSettings written(0, 0);
    const save_rig::FileBytes& file = *menus.rig.saves.local->file;
    ByteReader reader(file.data(), file.size());
    ASSERT_TRUE(written.Read(reader));
    EXPECT_EQ(written.GetResolution(), (std::pair<int32_t, int32_t>{1920, 1080}));
    EXPECT_FLOAT_EQ(written.GetMusicVolume(), 0.31f);
    EXPECT_EQ(written.GetShadow(), menus.settings->GetOption(SettingsScreen::kShadows));
    EXPECT_EQ(written.GetVerticalSync(), vsync);
}

TEST(SettingsScreen, AHandEditedFileShowsClampedAndIsWrittenBackClean)
{
    SettingsRig menus;
    GameSettings& stored = menus.Stored();
    // None of these six values is one the screen offers. Each is brought to the nearer end of its
    // range: shadow 7 to 2, particle -3 to 0, lighting 200 to 1, antialiasing 4 to 1.
    stored.SetAntialiasing(4);
    stored.SetVerticalSync(-1);
    stored.SetShadow(7);
    stored.SetParticle(-3);
    stored.SetLighting(200);
    stored.SetPostEffect(2);
    menus.OpenFromMainMenu();
    EXPECT_EQ(menus.Shown("antiAliasingOption.txtAntiAliasing.text"), "\"Label_On\"");
    EXPECT_EQ(menus.Shown("txtVerticalSync.text"), "\"Label_Off\"");
    EXPECT_EQ(menus.Shown("txtShadows.text"), "\"Label_High\"");
    EXPECT_EQ(menus.Shown("txtParticles.text"), "\"Label_Low\"");
    EXPECT_EQ(menus.Shown("txtLighting.text"), "\"Label_High\"");
    EXPECT_EQ(menus.Shown("txtPostEffects.text"), "\"Label_On\"");
    // Next moves on from the clamped 2 and wraps to 0, not from the stored 7.
    menus.Click("btnShadowsNext");
    EXPECT_EQ(menus.Shown("txtShadows.text"), "\"Label_Off\"") << "the cycle goes on from the shown value";
    menus.Release("btnSquare");
    // No save update runs after Accept, so these checks also show that the stored settings change
    // at once and not when the write ends.
    EXPECT_EQ(stored.GetAntialiasing(), 1);
    EXPECT_EQ(stored.GetVerticalSync(), 0);
    EXPECT_EQ(stored.GetShadow(), 0);
    EXPECT_EQ(stored.GetParticle(), 0);
    EXPECT_EQ(stored.GetLighting(), 1);
    EXPECT_EQ(stored.GetPostEffect(), 1);
}

TEST(SettingsScreen, AntiAliasingHiddenWithoutFourSamplesYetWritten)
{
    for (const bool four : {true, false})
    {
        SCOPED_TRACE(four);
        SettingsRig menus({1280, 720}, four);
        menus.Stored().SetAntialiasing(1);
        menus.OpenFromMainMenu();
        // The screen writes the visibility only to hide the option, so with four samples the
        // variable is never set.
        EXPECT_EQ(menus.Shown("antiAliasingOption._visible"), four ? "unset" : "false");
        menus.Release("btnSquare");
        // Accept must carry a hidden option's value through unchanged, or a display without four
        // samples would wipe the player's choice.
        EXPECT_EQ(menus.Stored().GetAntialiasing(), 1);
    }
}

TEST(SettingsScreen, DescriptionsOfTheButtons)
{
    SettingsRig menus;
    const std::string info = "frmInfoBar.txtInfoText.text";
    // The main menu's description of the button that opened the screen does not stay at its foot.
    menus.rig.game.SetState(kGameStateFrontEnd);
    // Opened step by step and not through OpenFromMainMenu, because the pointer has to roll over
    // the button between the menu showing and the click.
    menus.rig.screens.Activate();
    menus.rig.screens.SwitchScreen(kScreenMainMenu);
    menus.rig.screens.OnButtonCommand("ButtonRolledOver", String("btnSettings"));
    ASSERT_EQ(menus.Shown(info), "u\"Desc_Settings\"");
    menus.Release("btnSettings");
    ASSERT_EQ(menus.Current(), kScreenSettings);
    // A lone dollar sign is how an empty description looks; rolling off a button gives the same.
    EXPECT_EQ(menus.Shown(info), "u\"$\"");
    for (const auto& [clip, label] :
         std::vector<std::pair<const char*, const char*>>{{"btnSoundVolumeMin", "Desc_Sound"},
                                                          {"btnVoiceVolumePlus", "Desc_Voice"},
                                                          {"btnAmbientVolumePlus", "Desc_Ambient"},
                                                          {"btnAntiAliasingNext", "Desc_Anti-Aliasing"},
                                                          {"btnlParticlesNext", "Desc_Particles"},
                                                          {"btnResolutionPrevious", "Desc_Resolution"},
                                                          {"btnSquare", "Desc_AcceptSettings"},
                                                          {"btnCircle", "Desc_Back"}})
    {
        menus.rig.screens.OnButtonCommand("ButtonRolledOver", String(clip));
        EXPECT_EQ(menus.Shown(info), std::string("u\"") + label + "\"") << clip;
    }
    // The description still standing is that of btnCircle, the last row of the loop above.
    menus.rig.screens.OnButtonCommand("ButtonRolledOver", String("frmInfoBar"));
    EXPECT_EQ(menus.Shown(info), "u\"Desc_Back\"") << "a clip outside the table changes nothing";
    menus.rig.screens.OnButtonCommand("ButtonRolledOut", String("btnCircle"));
    EXPECT_EQ(menus.Shown(info), "u\"$\"");
}

TEST(SettingsScreen, FromThePauseMenuItHidesTheBoardAndReturnsThere)
{
    SettingsRig menus;
    ScriptedController& match = menus.rig.Start(kGameModeLocal, {kSlotLocalHuman, kSlotComputerSkilled});
    match.Update();
    // The rig gives up its pointer, so the game becomes the match's one owner.
    OwnedPtr<MatchController> owned(menus.rig.controller.release());
    menus.rig.game.StartMatch(owned);
    LevelScene& scene = *menus.rig.game.GetMatchController()->GetLevelScene();
    MatchSession& session = *menus.rig.game.GetMatchController()->GetMatchSession();
    menus.rig.screens.Activate();
    menus.rig.screens.SwitchScreen(kScreenPause);
    menus.Release("btnSettings");
    ASSERT_EQ(menus.Current(), kScreenSettings);
    EXPECT_FALSE(scene.IsRenderEnabled()) << "the board is not drawn behind the screen";

    menus.Release("btnCircle");
    EXPECT_EQ(menus.Current(), kScreenPause);
    EXPECT_TRUE(scene.IsRenderEnabled());

    // Accept sets the scene's options and holds the match's save until the file is written.
    menus.Release("btnSettings");
    const int32_t shadows = scene.GetShadowSetting();
    menus.Click("btnShadowsNext");
    menus.Click("btnPostEffectsNext");
    // Read after the click on purpose: the screen's choice must not reach the scene until Accept,
    // which is then expected to flip this value.
    const bool postEffects = scene.IsPostEffectsEnabled();
    menus.Release("btnSquare");
    // There are three shadow settings, so the next one wraps from 2 to 0.
    EXPECT_EQ(scene.GetShadowSetting(), (shadows + 1) % 3);
    EXPECT_NE(scene.IsPostEffectsEnabled(), postEffects);
    EXPECT_TRUE(session.GetSettingsSavePending());
    menus.rig.saves.UpdateUntilIdle();
    menus.Frames(1);
    EXPECT_FALSE(session.GetSettingsSavePending());
    EXPECT_EQ(menus.Current(), kScreenPause);
    EXPECT_TRUE(scene.IsRenderEnabled());

    // An empty pointer ends the match here, while the device its scene was drawn on still exists;
    // the references to scene and session are dead afterwards.
    OwnedPtr<MatchController> none;
    menus.rig.game.StartMatch(none);
}

// Runs body in a process of its own with the homes of the folder; its exit status, -1 when it did
// not end by itself.
template <typename Body> int InOwnProcess(const TemporaryFolder& folder, Body body)
{
    // Text still buffered at the fork would be copied into the child and could come out twice.
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        // Both homes are set before the platform starts, so the child's settings land in the
        // folder and not in the user's own.
        StartPlatform();
        FileSystem::Create();
        // Ends the child on the spot. A plain return would carry on with the remaining tests in a
        // second process, and exit would run the parent's cleanup handlers in the copy.
        _exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SettingsScreen, AcceptWritesTheFileAndTheNextStartOpensAtTheChosenSize)
{
    TemporaryFolder folder;
    // The first run: the screen over a 1280 x 720 window, one size down, Accept, until it has left.
    const int accepted =
        InOwnProcess(folder,
                     []
                     {
                         GameSettings::RegisterProperties();
                         CreateSoundSystem(SoundOutput::Silent);
                         SaveManager::CreateInstance(nullptr, GameSettings(1280, 720),
                                                     OwnedPtr<SaveStorage>(new CloudStorage()),
                                                     OwnedPtr<SaveStorage>(new LocalDiskStorage()),
                                                     OwnedPtr<Timer>(new save_rig::SteppedTimer(0.25f)));
                         RenderDevice* device =
                             CreateRenderDevice(RenderDeviceSettings(), new ModeListBackend(kModes, false));
                         int status = 1;
                         {
                             // The block around the game and the screens ends both before the
                             // device is deleted.
                             Game game;
                             ScreenManager screens;
                             game.UseDisplay(device, {1280, 720});
                             game.SetScreenManager(&screens);
                             MenuScreenFactory factory(game);
                             screens.SetScreen(kScreenEmpty, factory.CreateScreen(kScreenEmpty));
                             // An empty screen fills the main menu's slot: the settings screen
                             // needs somewhere to go, and the test only asks which slot is
                             // current.
                             screens.SetScreen(kScreenMainMenu, factory.CreateScreen(kScreenEmpty));
                             screens.SetScreen(kScreenSettings, factory.CreateScreen(kScreenSettings));
                             screens.Activate();
                             screens.SwitchScreen(kScreenSettings);
                             screens.OnButtonCommand("ButtonPressed", String("btnResolutionPrevious"));
                             screens.OnButtonReleased(String("btnResolutionPrevious"));
                             screens.OnButtonReleased(String("btnSquare"));
                             // The write ends on the file system's worker; a lost one fails after a minute,
                             // not hangs.
                             const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                             while (screens.GetCurrentScreen() == kScreenSettings &&
                                    std::chrono::steady_clock::now() < deadline)
                             {
                                 // File system, save manager, screen: in this order the end of the
                                 // write can pass through all three in a single round.
                                 FileSystem::Update();
                                 SaveManager::Instance()->Update(0.0f);
                                 screens.Update(0.0f);
                                 std::this_thread::yield();
                             }
                             status = screens.GetCurrentScreen() == kScreenMainMenu ? 0 : 2;
                             screens.Deactivate();
                             // The screens were declared after the game and so are destroyed
                             // before it; the game must let go of them first.
                             game.SetScreenManager(nullptr);
                             game.UseDisplay(nullptr, {0, 0});
                         }
                         delete device;
                         return status;
                     });
    ASSERT_EQ(accepted, 0) << "the screen left once the save had ended";
    const std::filesystem::path file = folder / "config/vellmoor/settings.dat";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 144u) << "the 140-byte record and its checksum";

    // The next start reads it as the game's start-up does, on a display that offers the size.
    const std::string result = folder / "result";
    const int started = InOwnProcess(folder,
                                     [&result]
                                     {
                                         // The size passed in differs from the chosen one, so an
                                         // answer of 800 x 600 can only have come from the file.
                                         LoadSettingsAtStartup(1920, 1080);
                                         Vector<DisplaySize> display;
                                         for (const DisplayMode& mode : kModes)
                                         {
                                             display.PushBack(DisplaySize{mode.width, mode.height});
                                         }
                                         const StartupDisplayMode mode = DecideStartupDisplayMode(display);
                                         // The stream is a temporary and closes at the end of this
                                         // statement, so the text is written out before _exit,
                                         // which flushes nothing.
                                         std::ofstream(result) << mode.width << ' ' << mode.height;
                                         return 0;
                                     });
    ASSERT_EQ(started, 0);
    // Zero to begin with, so a missing or unreadable result fails the checks below.
    uint32_t width = 0;
    uint32_t height = 0;
    std::ifstream(result) >> width >> height;
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(height, 600u);
}
} // namespace

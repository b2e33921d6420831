// The front end driven as a player drives it: the splash's statistics check and its keys, the main
// menu's info bar, title, rooms and save block, the how-to-play pages, the credits, the listeners
// a screen connects each time it is entered, and a held Escape that leaves one screen only.
#include "menus/FrontEndScreens.h"
#include "Core/ByteBuffer.h"
#include "Platform/PlatformServices.h"
#include "Platform/tests/ScopedEnvironment.h"
#include "app/StartupSettings.h"
#include "progress/SavedDataFiles.h"
#include "ui/LocalisedText.h"
#include "ui/tests/StringTableTestSupport.h"

#include "Platform/Linux/LocalPlatformServices.h"
#include "match/tests/ControllerTestSupport.h"
#include "ui/TextKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Points at the living fixture's list, because the recorder below is installed as a plain function
// and has no object to reach it through. While it is null, sounds are ignored.
std::vector<int32_t>* g_sounds = nullptr;

void RecordSound(int32_t index)
{
    if (g_sounds != nullptr)
    {
        g_sounds->push_back(index);
    }
}

// A keyboard played from a script, read by the rig's input front one frame at a time.
class ScriptedKeyboard
{
public:
    // The input manager made here is a global one that reads from this object's window and source,
    // so only one keyboard should live at a time. The destructor takes the manager down while both
    // members still exist.
    explicit ScriptedKeyboard(const std::string& text)
        : m_window(String("test"), 640, 480, 0), m_source(Parse(text), &m_window)
    {
        CreateInputManager(&m_window, &m_source);
    }
    ~ScriptedKeyboard() { DestroyInputManager(); }
    ScriptedKeyboard(const ScriptedKeyboard&) = delete;
    ScriptedKeyboard& operator=(const ScriptedKeyboard&) = delete;

    // BeginFrame moves the script on by one frame before the game input reads it, so the order
    // matters. Script frames count from 1: an event at "frame 2" arrives with the second call.
    void Frame(GameInput& input)
    {
        m_source.BeginFrame();
        input.Forward(1.0f / 60.0f);
    }

private:
    // Static because it runs in the initialiser list, before the object is complete. A script that
    // does not parse fails the test with the parser's message, but the keyboard is still built.
    static InputScript Parse(const std::string& text)
    {
        InputScript script;
        std::string error;
        EXPECT_TRUE(ParseInputScript(text.c_str(), text.size(), "keys", script, error)) << error;
        return script;
    }

    // Must stay declared before m_source, which is given the window's address when it is
    // constructed.
    Window m_window;
    ScriptedInput m_source;
};

// The game between matches with the front end's screens in their slots, drawn on a recording view.
class FrontEnd
{
public:
    // Every slot is emptied before the seven screens are put in, so a test never meets a screen
    // left there by the rig. The sound recorder goes in after Activate, which keeps sounds from
    // the setting up out of the list.
    FrontEnd() : rig(2), factory(rig.game)
    {
        rig.game.SetState(kGameStateFrontEnd);
        auto recording = std::make_unique<RecordingMenuView>();
        view = recording.get();
        rig.screens.UseMovieView(std::move(recording));
        for (int32_t id = 0; id < kScreenCount; ++id)
        {
            rig.screens.SetScreen(static_cast<ScreenId>(id), SharedPtr<Screen>());
        }
        for (ScreenId id : {kScreenSplash, kScreenMainMenu, kScreenRoomBrowser, kScreenHowToPlay, kScreenCredits,
                            kScreenPause, kScreenEmpty})
        {
            rig.screens.SetScreen(id, factory.CreateScreen(id));
        }
        rig.screens.Activate();
        g_sounds = &sounds;
        m_before = SetMenuScreenSoundPlayer(RecordSound);
    }
    // The earlier player is put back before the pointer is cleared, so the recorder is no longer
    // installed once its list is gone.
    ~FrontEnd()
    {
        SetMenuScreenSoundPlayer(m_before);
        g_sounds = nullptr;
    }
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Gives the last value written to the path since the fixture was made, or "unset" if there was
    // none. Text set as a wide string is shown with a u before the quotes.
    std::string Shown(const std::string& path) const
    {
        const auto found = view->variables.find(path);
        return found == view->variables.end() ? "unset" : RecordingMenuView::Describe(found->second);
    }
    std::string Info() const { return Shown("frmInfoBar.txtInfoText.text"); }
    // Returns null when the slot is empty or holds a screen of another type, so a test that may
    // meet either has to check before using it.
    template <typename Kind> Kind* Get(ScreenId id) const { return dynamic_cast<Kind*>(rig.screens.GetScreen(id)); }
    // Frames of the keyboard with the menus' update after each.
    void Frames(ScriptedKeyboard& keys, int count)
    {
        // The keys are read before the menus update, so a press is seen by the screens in the same
        // frame. The menus get a time step of zero, and saves do not advance here: tests finish
        // them with UpdateUntilIdle.
        for (int i = 0; i < count; ++i)
        {
            keys.Frame(rig.input);
            rig.screens.Update(0.0f);
        }
    }
    void Release(const char* clip) { rig.screens.OnButtonReleased(String(clip)); }
    void RollOver(const char* clip) { rig.screens.OnButtonCommand("ButtonRolledOver", String(clip)); }
    void RollOut(const char* clip) { rig.screens.OnButtonCommand("ButtonRolledOut", String(clip)); }

    ControllerRig rig;
    MenuScreenFactory factory;
    RecordingMenuView* view = nullptr;
    std::vector<int32_t> sounds;

private:
    MenuScreenSoundPlayer m_before = nullptr;
};

// A script for tests that need a keyboard but no press. Its one event lies at frame 1000, far
// beyond the few frames these tests play.
const char kNoKeys[] = "frame 1000 key down Escape\n";

// Result 0 passes the check, and 1 and 2 bring up the notice. With 3 and -1 the splash goes on
// checking and shows no dialog.
TEST(SplashScreen, TheStatisticsResultDecidesWhatFollows)
{
    struct Case
    {
        int32_t result;
        SplashScreen::State after;
        bool dialog;
    };
    for (const Case& c : {Case{0, SplashScreen::kWaitingForKey, false}, Case{1, SplashScreen::kNotSignedIn, true},
                          Case{2, SplashScreen::kNotSignedIn, true}, Case{3, SplashScreen::kCheckingStatistics, false},
                          Case{-1, SplashScreen::kCheckingStatistics, false}})
    {
        SCOPED_TRACE(c.result);
        FrontEnd menus;
        menus.rig.game.OnStatsReceived(c.result);
        menus.rig.screens.SwitchScreen(kScreenSplash);
        // The splash does not check the statistics while its load is running, so the load is
        // finished before any frame is played.
        menus.rig.saves.UpdateUntilIdle();
        ScriptedKeyboard keys(kNoKeys);
        menus.Frames(keys, 4);
        auto* splash = menus.Get<SplashScreen>(kScreenSplash);
        EXPECT_EQ(splash->GetState(), c.after);
        // Take hands over the recorded calls and leaves the list empty. Counting over four frames
        // shows that the dialog's text is written once and not again at each update.
        const std::vector<std::string> calls = menus.view->Take();
        const auto shown = std::count(calls.begin(), calls.end(),
                                      "frmLargeCustomDialog.txt.text = u\"Label_NotLoggedInToSteam\"");
        EXPECT_EQ(shown, c.dialog ? 1 : 0) << "told once, however many frames pass";
        if (c.dialog)
        {
            menus.Release("btnLeft");
            EXPECT_EQ(splash->GetState(), SplashScreen::kNotSignedIn) << "only the dialog's own button ends it";
            menus.Release("btnRight");
            EXPECT_EQ(splash->GetState(), SplashScreen::kWaitingForKey);
        }
    }
}

// The not-signed-in notice says why where the platform knows: a service not reached (naming it) or
// one with another key; the general notice otherwise. A log-on that comes meanwhile ends it.
TEST(SplashScreen, TheNotSignedInNoticeSaysWhy)
{
    // The logged-on answer follows from the problem, so a test changes both by setting one field
    // and the two cannot disagree.
    class Services final : public LocalPlatformServices
    {
    public:
        Services() : LocalPlatformServices(nullptr, 7, "player") {}
        LogOnProblem GetLogOnProblem() const override { return problem; }
        String GetServiceAddress() const override { return String("lobby.example.org:27960"); }
        bool BLoggedOn() const override { return problem == LogOnProblem::None; }
        LogOnProblem problem = LogOnProblem::None;
    };
    struct Case
    {
        LogOnProblem problem;
        const char* text;
    };
    const Case cases[] = {
        // With the interface's translator the address fills in Replace_Address; this rig has none.
        {LogOnProblem::Unreachable, "Label_LobbyUnreachable"},
        {LogOnProblem::KeyMismatch, "Label_LobbyKeyMismatch"},
        {LogOnProblem::Refused, "Label_NotLoggedInToSteam"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Services services;
        services.problem = c.problem;
        // Installed before the front end is built and removed at the end of each pass, since the
        // global pointer must not be left on an object local to the loop.
        SetPlatformServices(&services);
        FrontEnd menus;
        menus.rig.game.WatchLogOn();
        // Result 1 leads to the notice in all three cases, so the text differs only by the
        // reported log-on problem.
        menus.rig.game.OnStatsReceived(1);
        menus.rig.screens.SwitchScreen(kScreenSplash);
        menus.rig.saves.UpdateUntilIdle();
        ScriptedKeyboard keys(kNoKeys);
        menus.Frames(keys, 4);
        auto* splash = menus.Get<SplashScreen>(kScreenSplash);
        ASSERT_EQ(splash->GetState(), SplashScreen::kNotSignedIn);
        const std::vector<std::string> calls = menus.view->Take();
        // The first test ties the call to the dialog's text and the second looks for the label
        // anywhere in it, so the check does not depend on how the value is quoted.
        const auto shown = std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
            return call.rfind("frmLargeCustomDialog.txt.text = ", 0) == 0 && call.find(c.text) != std::string::npos;
        });
        EXPECT_EQ(shown, 1);

        services.problem = LogOnProblem::None;
        // Clearing the problem alone does not reach the splash. The game has to look at the log-on
        // again, and the splash then leaves the notice at its next update without a button.
        menus.rig.game.WatchLogOn();
        menus.Frames(keys, 1);
        EXPECT_EQ(splash->GetState(), SplashScreen::kWaitingForKey) << "signed in meanwhile";
        SetPlatformServices(nullptr);
    }
}

// Escape is down from frame 1 and released at frame 8, and Space goes down at frame 10. The calls
// below play 1, 1, 6 and 2 frames, ten in all, so the splash begins to wait for a key while Escape
// is still held and the last frame brings the only fresh press.
TEST(SplashScreen, WaitsForTheLoadAndTakesOnlyAFreshPress)
{
    FrontEnd menus;
    // Escape went down during the intro and is still held when the splash opens.
    ScriptedKeyboard keys("frame 1 key down Escape\nframe 8 key up Escape\nframe 10 key down Space\n");
    // Only the input is stepped here, without an update of the menus, so that the press happens
    // before the splash is entered.
    keys.Frame(menus.rig.input);
    menus.rig.screens.SwitchScreen(kScreenSplash);
    auto* splash = menus.Get<SplashScreen>(kScreenSplash);
    ASSERT_TRUE(menus.rig.saves.Manager().IsBusy()) << "the splash starts reading the progress";
    menus.Frames(keys, 1);
    EXPECT_EQ(splash->GetState(), SplashScreen::kCheckingStatistics) << "no check while the load runs";
    EXPECT_FALSE(splash->IsReadingInput()) << "a script waiting for the splash must not press yet";
    menus.rig.saves.UpdateUntilIdle();
    menus.Frames(keys, 6);
    EXPECT_EQ(splash->GetState(), SplashScreen::kWaitingForKey);
    EXPECT_TRUE(splash->IsReadingInput());
    EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenSplash) << "the held skip key does not pass it";
    menus.Frames(keys, 2);
    EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMainMenu);
}

// A player presses as soon as the splash shows, while the progress still loads: the press opens
// the main menu once the checks pass, and is no answer to the not-signed-in notice.
TEST(SplashScreen, APressWhileTheChecksRunIsKeptForWhenTheyPass)
{
    struct Case
    {
        int32_t result;
        ScreenId after;
    };
    // Space is pressed and released within the first five frames, all before the load is finished.
    // With result 0 that press is enough to open the main menu afterwards. With result 2 the
    // notice comes up and the press must not close it.
    for (const Case& c : {Case{0, kScreenMainMenu}, Case{2, kScreenSplash}})
    {
        SCOPED_TRACE(c.result);
        FrontEnd menus;
        menus.rig.game.OnStatsReceived(c.result);
        ScriptedKeyboard keys("frame 3 key down Space\nframe 4 key up Space\n");
        menus.rig.screens.SwitchScreen(kScreenSplash);
        auto* splash = menus.Get<SplashScreen>(kScreenSplash);
        menus.Frames(keys, 5);
        ASSERT_EQ(splash->GetState(), SplashScreen::kCheckingStatistics) << "the press came while the load ran";
        menus.rig.saves.UpdateUntilIdle();
        menus.Frames(keys, 3);
        EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), c.after);
        if (c.after == kScreenSplash)
        {
            // After the notice is closed, three more frames without a key must leave the splash
            // waiting. This shows that the early press was dropped and not saved up behind the
            // notice.
            menus.Release("btnRight");
            menus.Frames(keys, 3);
            EXPECT_EQ(splash->GetState(), SplashScreen::kWaitingForKey);
            EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenSplash) << "the next key opens the menu";
        }
    }
}

// The Replace_ entries give the marker that stands for each value, and the notices contain the
// same markers. A marker changed in one place only would stay in the text unreplaced.
LocalisedText NoticeTexts()
{
    Vector<LocalisedText::LanguageEntry> languages;
    LocalisedText::LanguageEntry english;
    // Must be the same number as the language that StartupNotices is asked for below.
    english.language = 1;
    english.tables.PushBack(MakeStringTable({{"Replace_Path", u"{path}"},
                                             {"Replace_Folder", u"{folder}"},
                                             {"Replace_Language", u"{language}"},
                                             {"Label_NoticeProfileKeptId", u"Profile kept as {path}."},
                                             {"Label_NoticeProfileNewId", u"New id; earlier in {folder}; kept as {path}."},
                                             {"Label_NoticeLanguageIgnored", u"Language \"{language}\" ignored."},
                                             {"Label_NoticeSettingsKept", u"Settings kept as {path}."},
                                             {"Label_NoticeSettingsNotMoved", u"Settings {path} left."},
                                             {"Label_NoticeTitleDropped", u"Title dropped."}}));
    languages.PushBack(english);
    return LocalisedText(languages);
}

// One notice per thing start-up did with the player's files, paths under HOME from "~".
TEST(StartupNotice, OneForEachFileKeptAsideOrMended)
{
    // The home folder is fixed for the test so that the shortening to "~" gives the same text on
    // every machine.
    ScopedEnvironment environment;
    environment.Set("HOME", "/home/wren");
    const LocalisedText texts = NoticeTexts();
    // All fields are filled whatever the kind is. The kind alone must decide which of them appear,
    // and with kNone none of them may.
    const auto profile = [](ProfileReport::Kind kind)
    {
        ProfileReport report;
        report.kind = kind;
        report.aside = String("/home/wren/.config/vellmoor/profile.damaged-2");
        report.earlierData = String("/home/wren/.local/share/vellmoor/00000000000000a1");
        report.language = String("it");
        return report;
    };
    StartupSettingsReport kept;
    kept.damaged = true;
    kept.movedAside = true;
    kept.path = String("/home/wren/.config/vellmoor/settings.dat.damaged");
    // Damaged but not moved aside, which selects the other settings notice. Its path lies outside
    // HOME and must therefore be shown in full.
    StartupSettingsReport stuck;
    stuck.damaged = true;
    stuck.path = String("/elsewhere/vellmoor/settings.dat");
    // Where both a folder and a kept file are named, the folder is shortened from HOME and the
    // file is given by its name alone. The last case has all three sources at once and fixes their
    // order: profile, settings, then title.
    const struct
    {
        ProfileReport profile;
        StartupSettingsReport settings;
        bool titleDropped;
        std::vector<std::u16string> notices;
    } cases[] = {
        {profile(ProfileReport::kNone), {}, false, {}},
        {profile(ProfileReport::kDamagedIdKept), {}, false, {u"Profile kept as ~/.config/vellmoor/profile.damaged-2."}},
        {profile(ProfileReport::kDamagedNewId), {}, false,
         {u"New id; earlier in ~/.local/share/vellmoor/00000000000000a1; kept as profile.damaged-2."}},
        {profile(ProfileReport::kLanguageIgnored), {}, false, {u"Language \"it\" ignored."}},
        {profile(ProfileReport::kNone), kept, false, {u"Settings kept as ~/.config/vellmoor/settings.dat.damaged."}},
        {profile(ProfileReport::kNone), stuck, false, {u"Settings /elsewhere/vellmoor/settings.dat left."}},
        {profile(ProfileReport::kDamagedIdKept), kept, true,
         {u"Profile kept as ~/.config/vellmoor/profile.damaged-2.",
          u"Settings kept as ~/.config/vellmoor/settings.dat.damaged.", u"Title dropped."}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::u16string> notices;
        for (const WideString& notice : StartupNotices(texts, 1, c.profile, c.settings, c.titleDropped))
        {
            notices.push_back(notice.Text());
        }
        EXPECT_EQ(notices, c.notices) << static_cast<int>(c.profile.kind);
    }
    // A text object without tables finds no entry for the label and gives back the label, so the
    // player is still told something.
    const Vector<WideString> bare = StartupNotices(LocalisedText(), 1, profile(ProfileReport::kNone), {}, true);
    ASSERT_EQ(bare.Size(), 1u);
    EXPECT_EQ(std::u16string(bare[0].Text()), u"Label_NoticeTitleDropped") << "without the tables the label itself";
}

// Start-up's notices are told once each, on the splash, after the load and before the statistics.
TEST(SplashScreen, TellsStartUpsNoticesOnceBeforeTheStatistics)
{
    FrontEnd menus;
    menus.rig.ui.SetLocalisedText(NoticeTexts());
    PlayerProgress edited;
    edited.SelectTitle(99); // a hand-edited file
    ByteBuffer payload;
    // The file is written for the current user's id and placed where the rig's saves read it, so
    // the splash loads it as the player's own progress.
    WriteProgressFile(edited, GetUserId(), payload);
    menus.rig.saves.cloud->file = save_rig::FileBytes(payload.GetData(), payload.GetData() + payload.GetSize());
    menus.rig.game.OnStatsReceived(1);
    menus.rig.screens.SwitchScreen(kScreenSplash);
    menus.rig.saves.UpdateUntilIdle();
    ScriptedKeyboard keys(kNoKeys);
    menus.Frames(keys, 4);
    auto* splash = menus.Get<SplashScreen>(kScreenSplash);
    EXPECT_EQ(splash->GetState(), SplashScreen::kStartupNotice);
    // The title is taken out of the loaded progress itself, not just reported.
    EXPECT_FALSE(menus.rig.saves.Manager().GetPlayerProgress()->HasTitleSelected());
    std::vector<std::string> calls = menus.view->Take();
    // Finished text is written with a leading "$", while labels are written bare, as in the checks
    // of the other notices.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "frmLargeCustomDialog.txt.text = u\"$Title dropped.\""), 1);
    menus.Release("btnLeft");
    EXPECT_EQ(splash->GetState(), SplashScreen::kStartupNotice) << "only its own button ends it";
    menus.Release("btnRight");
    // Several frames are played after the button so that a notice told a second time would show up
    // in the calls taken below.
    menus.Frames(keys, 4);
    EXPECT_EQ(splash->GetState(), SplashScreen::kNotSignedIn) << "then the statistics, as before";
    calls = menus.view->Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "frmLargeCustomDialog.txt.text = u\"$Title dropped.\""), 0);
}

TEST(MainMenuScreen, InfoBarTitleAndQuit)
{
    FrontEnd menus;
    menus.rig.screens.SwitchScreen(kScreenMainMenu);
    EXPECT_EQ(menus.Shown("txtTitle.text"), "unset") << "without a title the movie's own text stays";
    // Only the first three characters are compared, the u, the quote and the "$", because the rest
    // depends on the player's name.
    EXPECT_EQ(menus.Shown("txtPlayerID.text").substr(0, 3), "u\"$");
    menus.RollOver("btnExitGame");
    EXPECT_EQ(menus.Info(), "u\"Desc_Quit\"");
    menus.RollOver("frmInfoBar");
    EXPECT_EQ(menus.Info(), "u\"Desc_Quit\"") << "a clip outside the table changes nothing";
    // A roll-out empties the info bar even though btnCredits is not the button whose text is
    // showing. The "$" that remains is an empty text.
    menus.RollOut("btnCredits");
    EXPECT_EQ(menus.Info(), "u\"$\"");

    menus.rig.saves.Progress().SelectTitle(3);
    // The title is read when the menu is entered, so the switch is made again although the main
    // menu is already the current screen.
    menus.rig.screens.SwitchScreen(kScreenMainMenu);
    EXPECT_EQ(menus.Shown("txtTitle.text"), "\"" + std::string(GetRankTitleKey(3).Text()) + "\"");

    // The press lies in the second frame. The first frame without a quit shows that the request
    // comes from the key and not from entering the menu.
    ScriptedKeyboard keys("frame 2 key down Escape\n");
    menus.Frames(keys, 1);
    EXPECT_FALSE(menus.rig.game.IsQuitRequested());
    menus.Frames(keys, 1);
    EXPECT_TRUE(menus.rig.game.IsQuitRequested()) << "Escape quits at once, without a question";
}

TEST(MainMenuScreen, RoomsAreMadeFreshAndTheSeatHasNoTitleWithoutOne)
{
    FrontEnd menus;
    menus.rig.screens.SwitchScreen(kScreenMainMenu);
    menus.Release("btnJoinGame");
    ASSERT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenRoomBrowser);
    const Screen* first = menus.rig.screens.GetScreen(kScreenRoomBrowser);
    EXPECT_NE(dynamic_cast<const RoomBrowserScreen*>(first), nullptr);
    menus.rig.screens.SwitchScreen(kScreenMainMenu);
    menus.Release("btnJoinGame");
    EXPECT_NE(menus.rig.screens.GetScreen(kScreenRoomBrowser), first) << "each visit is a new browser";

    menus.rig.screens.SwitchScreen(kScreenMainMenu);
    // The fixture leaves the game room's slot empty, so the room found there afterwards was made
    // by this release.
    menus.Release("btnCreateGame");
    ASSERT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenGameRoom);
    const auto* room = menus.Get<GameRoomScreen>(kScreenGameRoom);
    ASSERT_NE(room, nullptr);
    ASSERT_NE(room->GetSetup(), nullptr);
    EXPECT_TRUE(room->IsHost());
    const GameSetupSlot& seat = room->GetSetup()->GetSlot(0);
    EXPECT_EQ(seat.GetKind(), 1);
    ASSERT_NE(seat.GetPlayer(), nullptr);
    // 26 is the title number a seat carries when the player has selected none, as in this fresh
    // profile.
    EXPECT_EQ(seat.GetPlayer()->GetDetails().GetTitle(), 26);

    // Options whose screens are not built yet leave the menu where it is.
    menus.rig.screens.SwitchScreen(kScreenMainMenu);
    menus.Release("btnTutorial");
    EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMainMenu);
    menus.Release("btnExitGame");
    EXPECT_TRUE(menus.rig.game.IsQuitRequested());
}

// Frames does not advance the save, so the block must outlast an ordinary update. UpdateUntilIdle
// then ends the save, and the menu lifts the block in its next update, not before.
TEST(MainMenuScreen, ASaveRunningAtEnterHoldsRequestsUntilItEnds)
{
    FrontEnd menus;
    menus.rig.saves.Progress();
    menus.rig.saves.Manager().SavePlayerProgress();
    ASSERT_TRUE(menus.rig.saves.Manager().IsSaving());
    menus.rig.screens.SwitchScreen(kScreenMainMenu);
    EXPECT_TRUE(menus.rig.game.IsPendingRequestBlocked());
    ScriptedKeyboard keys(kNoKeys);
    menus.Frames(keys, 1);
    EXPECT_TRUE(menus.rig.game.IsPendingRequestBlocked());
    menus.rig.saves.UpdateUntilIdle();
    menus.Frames(keys, 1);
    EXPECT_FALSE(menus.rig.game.IsPendingRequestBlocked());
}

TEST(MenuScreenPattern, EnteringAScreenTwiceConnectsEachListenerOnce)
{
    FrontEnd menus;
    // The main menu is entered three times. If leaving did not disconnect its listeners, one
    // roll-over would write the info text three times instead of once.
    for (int visit = 0; visit < 3; ++visit)
    {
        menus.rig.screens.SwitchScreen(kScreenCredits);
        menus.rig.screens.SwitchScreen(kScreenMainMenu);
    }
    menus.view->Take();
    menus.RollOver("btnExitGame");
    const std::vector<std::string> calls = menus.view->Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "frmInfoBar.txtInfoText.text = u\"Desc_Quit\""), 1);
    menus.rig.screens.SwitchScreen(kScreenCredits);
    // The calls made by entering the credits are thrown away, so that whatever is left after the
    // roll-over can only be an answer to it.
    menus.view->Take();
    menus.RollOver("btnExitGame");
    EXPECT_TRUE(menus.view->Take().empty()) << "a screen left hears nothing";
}

// The main menu quits on Escape without asking, so a held key that reached it would end the game.
// The script never releases the key: it is down from frame 2 to frame 31, thirty frames, of which
// only the first may count.
TEST(MenuScreenPattern, EscapeHeldLeavesOneScreenOnly)
{
    for (ScreenId id : {kScreenCredits, kScreenHowToPlay})
    {
        SCOPED_TRACE(id);
        FrontEnd menus;
        menus.rig.screens.SwitchScreen(kScreenMainMenu);
        menus.rig.screens.SwitchScreen(id);
        ScriptedKeyboard keys("frame 2 key down Escape\n");
        menus.Frames(keys, 31);
        EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMainMenu);
        EXPECT_FALSE(menus.rig.game.IsQuitRequested()) << "the main menu did not take the held key";
        EXPECT_EQ(menus.sounds, std::vector<int32_t>{}) << "the switch plays the back cue, not the screen";
    }
}

TEST(HowToPlayScreen, TabsTopicsAndTheWayBack)
{
    FrontEnd menus;
    menus.rig.screens.SwitchScreen(kScreenMainMenu);
    menus.rig.screens.SwitchScreen(kScreenHowToPlay);
    auto* help = menus.Get<HowToPlayScreen>(kScreenHowToPlay);
    struct Case
    {
        const char* tab;
        int32_t topic;
        const char* frame;
        const char* text;
    };
    // Releasing a tab opens one of its topics at once: topic 2 for the general tab and topic 9 for
    // the tile actions. The topic's button is set, the picture clip moves to its frame and the
    // text is written.
    for (const Case& c : {Case{"btnGeneral", 2, "Overview", "Label_HowToPlayBackgroundInformation"},
                          Case{"btnTileActions", 9, "Harvester", "Desc_Harvester"}})
    {
        SCOPED_TRACE(c.tab);
        menus.view->Take();
        // Sounds are cleared before each step because the checks compare the whole list, not just
        // the last cue.
        menus.sounds.clear();
        menus.Release(c.tab);
        EXPECT_EQ(help->GetSelectedTopic(), c.topic);
        EXPECT_TRUE(help->IsButtonSet(c.topic));
        const std::vector<std::string> calls = menus.view->Take();
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string("frmImages.gotoAndStop(\"") + c.frame + "\")"),
                  calls.end());
        EXPECT_EQ(menus.Shown("frmImages.txtHowToPlay.text"), std::string("\"") + c.text + "\"");
        EXPECT_EQ(menus.Shown("frmImages._visible"), "true");
        EXPECT_EQ(menus.sounds, std::vector<int32_t>{10});

        // The shown topic again: cleared and set again, with the set-option cue.
        menus.sounds.clear();
        menus.Release(c.topic == 2 ? "btnOverview" : "btnHarvester");
        EXPECT_TRUE(help->IsButtonSet(c.topic));
        EXPECT_EQ(menus.sounds, std::vector<int32_t>{2});

        menus.sounds.clear();
        // From a topic, btnCircle goes back to the tabs only. It also unsets the topic's button
        // and hides the pictures, so the second pass starts from the same state as the first.
        menus.Release("btnCircle");
        EXPECT_EQ(help->GetPage(), HowToPlayScreen::kTabs);
        EXPECT_FALSE(help->IsButtonSet(c.topic));
        EXPECT_EQ(menus.sounds, std::vector<int32_t>{0}) << "menu_back";
        EXPECT_EQ(menus.Shown("frmImages._visible"), "false");
    }
    menus.sounds.clear();
    // frmInfoBar is not a tab, yet its release plays the same sound 10 that a tab does. The page
    // stays on the tabs, and so the next btnCircle leaves the screen.
    menus.Release("frmInfoBar");
    EXPECT_EQ(menus.sounds, std::vector<int32_t>{10}) << "every release on the tabs clicks";
    menus.Release("btnCircle");
    EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMainMenu) << "no match: back to the main menu";
}

TEST(CreditsScreen, BackByButtonOrKey)
{
    FrontEnd menus;
    menus.rig.screens.SwitchScreen(kScreenMainMenu);
    menus.rig.screens.SwitchScreen(kScreenCredits);
    // The back button has an info text of its own on this screen, and rolling out empties the bar
    // again as on the main menu.
    menus.RollOver("btnCircle");
    EXPECT_EQ(menus.Info(), "u\"Desc_Back\"");
    menus.RollOut("btnCircle");
    EXPECT_EQ(menus.Info(), "u\"$\"");
    menus.Release("btnCircle");
    EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMainMenu);
}
} // namespace

// The progress screens driven as the player drives them: the titles (none unlocked, choosing and
// choosing again, the choice on the main menu and in the saved progress, a leaderboard title's
// numbers), the trophies' looks, the way back from the hub, and the trophies check after the last
// lesson waiting on the stores and the notices.
#include "menus/ProgressScreens.h"

#include "Core/ByteReader.h"
#include "Platform/Linux/LocalPlatformServices.h"
#include "Platform/PlatformServices.h"
#include "lobby/AchievementManager.h"
#include "lobby/Achievements.h"
#include "match/tests/ControllerTestSupport.h"
#include "model/ScoreBoardTitleProperties.h"
#include "progress/SavedDataFiles.h"
#include "ui/TextKeys.h"
#include "ui/tests/StringTableTestSupport.h"
#include "world/LevelScene.h"
#include "world/LevelSceneHud.h"
#include "world/LevelSceneOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The sound player is a plain function with no state of its own, so it reaches the current
// fixture's list through this pointer. It is null whenever no ProgressMenus is alive, and two of
// them alive at once would share the later one's list.
std::vector<int32_t>* g_progressSounds = nullptr;

// A sound played while no list is set is dropped, so the function may be called at any time.
void RecordProgressSound(int32_t index)
{
    if (g_progressSounds != nullptr)
    {
        g_progressSounds->push_back(index);
    }
}

void ClearNotices()
{
    // Each pass hands the queue ten seconds at once against a HUD that shows nothing. The loop
    // ends only when the queue reports itself idle, so it relies on such steps retiring every
    // notice.
    while (GetNotificationQueue().IsActive())
    {
        GetNotificationQueue().Update(10.0f, NullLevelSceneHud::Instance());
    }
}

// The front end with the progress screens in their slots, on a recording view; with a match when
// asked (the pause menu's way in).
class ProgressMenus
{
public:
    explicit ProgressMenus(bool inMatch = false) : rig(2), factory(rig.game)
    {
        if (inMatch)
        {
            // The controller is updated once while the rig still holds it. Ownership then passes
            // from the rig to the game, and the raw pointer kept here stays usable only as long as
            // the game keeps that match.
            controller = &rig.Start(kGameModeLocal, {kSlotLocalHuman, kSlotComputerSkilled});
            controller->Update();
            OwnedPtr<MatchController> owned(rig.controller.release());
            rig.game.StartMatch(owned);
            rig.game.Update();
        }
        else
        {
            rig.game.SetState(kGameStateFrontEnd);
        }
        auto recording = std::make_unique<RecordingMenuView>();
        // The raw pointer has to be taken before the move, since the screens own the view from
        // then on.
        view = recording.get();
        rig.screens.UseMovieView(std::move(recording));
        // Every screen slot is filled before activation, so a test can walk on to screens outside
        // the progress ones, such as the main menu or the game room.
        for (int32_t id = 0; id < kScreenCount; ++id)
        {
            rig.screens.SetScreen(static_cast<ScreenId>(id), factory.CreateScreen(static_cast<ScreenId>(id)));
        }
        rig.screens.Activate();
        g_progressSounds = &sounds;
        // The previous sound player and title table are kept for the destructor to put back,
        // because both are globals that other tests in the same process share.
        m_soundsBefore = SetMenuScreenSoundPlayer(RecordProgressSound);
        m_titlesBefore = g_scoreBoardTitleProperties;
        // Only slot 13 is given numbers. The leaderboard title test reads them back as "Top 3
        // after 40 matches".
        titles.m_positions[13] = 3;
        titles.m_minimumMatches[13] = 40;
        g_scoreBoardTitleProperties = &titles;
    }
    // The globals are put back first, since they point at members of this object that are about to
    // be destroyed. A match handed to the game is then replaced by an empty pointer, so it is gone
    // before the rig's own members are.
    ~ProgressMenus()
    {
        g_scoreBoardTitleProperties = m_titlesBefore;
        SetMenuScreenSoundPlayer(m_soundsBefore);
        g_progressSounds = nullptr;
        if (controller != nullptr)
        {
            OwnedPtr<MatchController> none;
            rig.game.StartMatch(none);
        }
    }
    ProgressMenus(const ProgressMenus&) = delete;
    ProgressMenus& operator=(const ProgressMenus&) = delete;

    std::string Shown(const std::string& path) const
    {
        // A path never written gives "unset", which no described text equals because those carry
        // their quotes. Expected values keep the kind of text too: u"..." for the info bar, plain
        // "..." for a key such as Title_Recruit.
        const auto found = view->variables.find(path);
        return found == view->variables.end() ? "unset" : RecordingMenuView::Describe(found->second);
    }
    std::string Info() const { return Shown("frmInfoBar.txtInfoText.text"); }
    bool Called(const std::string& call) const
    {
        // The whole recorded line must match, and only calls made since the last Take are
        // searched.
        return std::find(view->calls.begin(), view->calls.end(), call) != view->calls.end();
    }
    void Release(const char* clip) { rig.screens.OnButtonReleased(String(clip)); }
    void RollOver(const char* clip) { rig.screens.OnButtonCommand("ButtonRolledOver", String(clip)); }
    // Frames of the save manager and the screens until the titles screen has gone back.
    void LeaveAfterSave()
    {
        // The limit of 100 frames turns a save that never finishes into a failed expectation in
        // the caller instead of an endless loop. The save manager runs before the screens in each
        // frame, so a screen sees a finished save in that same frame.
        for (int frame = 0; frame < 100 && rig.screens.GetCurrentScreen() == kScreenTitleProgress; ++frame)
        {
            rig.saves.Manager().Update(0.0f);
            rig.screens.Update(0.0f);
        }
    }
    TitleProgressScreen& Titles() const
    {
        // The cast is unchecked and holds because the constructor put the factory's own title
        // screen in this slot.
        return *static_cast<TitleProgressScreen*>(rig.screens.GetScreen(kScreenTitleProgress));
    }

    // The rig must be declared before the factory, whose initialiser takes the rig's game. Members
    // are destroyed in reverse order, so the rig also outlives the factory.
    ControllerRig rig;
    MenuScreenFactory factory;
    // Not owned, and null when the fixture starts in the front end. The destructor uses that to
    // tell whether there is a match to take away.
    ScriptedController* controller = nullptr;
    RecordingMenuView* view = nullptr;
    std::vector<int32_t> sounds;
    ScoreBoardTitleProperties titles;

private:
    MenuScreenSoundPlayer m_soundsBefore = nullptr;
    ScoreBoardTitleProperties* m_titlesBefore = nullptr;
};

std::string Frame(const String& clip, const char* label)
{
    // The result is in the recorder's own form: clip btnCaptain with label Set gives
    // btnCaptain.gotoAndStop("Set").
    return std::string(clip.Text()) + ".gotoAndStop(\"" + label + "\")";
}

TEST(TitleProgressScreen, WithNoTitleUnlockedEveryButtonIsUnavailableAndEveryClickCannot)
{
    ProgressMenus menus;
    menus.rig.saves.Progress();
    menus.rig.screens.SwitchScreen(kScreenTitleProgress);
    for (int32_t id = 0; id < TitleProgressScreen::kTitleCount; ++id)
    {
        EXPECT_TRUE(menus.Called(Frame(GetRankTitleName(id, String("btn")), "Unavailable"))) << id;
    }
    // With no title to describe, the bar holds only the "$" that otherwise stands in front of the
    // description.
    EXPECT_EQ(menus.Info(), "u\"$\"");
    EXPECT_EQ(menus.Titles().GetShownTitle(), TitleProgressScreen::kNoTitle);
    menus.Release("btnGeneral");
    menus.Release("btnVeteran");
    menus.Release("btnNobody");
    // Three clicks give two sounds: General and Veteran are locked title buttons and answer with
    // 9, while Nobody matches no button and stays silent.
    EXPECT_EQ(menus.sounds, (std::vector<int32_t>{9, 9})) << "a clip that is no title button is ignored";
    EXPECT_FALSE(menus.rig.saves.Progress().HasTitleSelected());
}

// The choice moves "Set", is written into the progress at once, shows on the main menu and in the
// next room's seat, and reaches the file with the next save.
TEST(TitleProgressScreen, ChoosingMovesTheSetLookAndTheChoiceIsShownAndSaved)
{
    ProgressMenus menus;
    PlayerProgress& progress = menus.rig.saves.Progress();
    progress.UnlockTitle(3);
    progress.UnlockTitle(21);
    // Title 3 is selected before the screen opens, so Captain's "Set" comes from the stored
    // progress and not from a click.
    progress.SelectTitle(3);
    menus.rig.screens.SwitchScreen(kScreenTitleProgress);
    EXPECT_TRUE(menus.Called(Frame(String("btnCaptain"), "Set")));
    EXPECT_TRUE(menus.Called(Frame(String("btnRecruit"), "NotSet")));
    EXPECT_EQ(menus.Titles().GetShownTitle(), 3);

    // Dropping the calls of the opening screen lets the next check compare the full list, so a
    // click may redraw only the two buttons concerned.
    menus.view->Take();
    menus.Release("btnRecruit");
    // The order counts as well: the old choice loses its look before the new one gains it.
    EXPECT_EQ(menus.view->calls, (std::vector<std::string>{Frame(String("btnCaptain"), "NotSet"),
                                                           Frame(String("btnRecruit"), "Set")}));
    EXPECT_EQ(progress.GetSelectedTitle(), 21);
    // A second click on the chosen title must not switch it off. It still plays the accepting
    // sound, hence two entries of 2 below.
    menus.Release("btnRecruit");
    EXPECT_TRUE(menus.Titles().GetButton(21).IsSet()) << "chosen again, it stays chosen";
    EXPECT_EQ(progress.GetSelectedTitle(), 21);
    EXPECT_EQ(menus.sounds, (std::vector<int32_t>{2, 2}));

    menus.Release("btnCircle");
    // Back does not change the screen at once here, because the new choice is being saved first.
    menus.LeaveAfterSave();
    EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMyProgress);
    menus.Release("btnCircle");
    EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMainMenu);
    EXPECT_EQ(menus.Shown("txtTitle.text"), "\"Title_Recruit\"");
    menus.Release("btnCreateGame");
    ASSERT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenGameRoom);
    const std::vector<std::string> seat = menus.view->Take();
    EXPECT_NE(std::find_if(seat.begin(), seat.end(),
                           [](const std::string& call) { return call.find("Title_Recruit") != std::string::npos; }),
              seat.end())
        << "the room's own seat carries the title";

    ASSERT_TRUE(menus.rig.saves.Manager().SavePlayerProgress());
    menus.rig.saves.UpdateUntilIdle();
    // The progress in memory is thrown away between saving and loading, so the 21 found afterwards
    // can only have come from the file.
    menus.rig.saves.Manager().ResetPlayerProgress();
    menus.rig.saves.Manager().LoadPlayerProgress();
    menus.rig.saves.UpdateUntilIdle();
    ASSERT_NE(menus.rig.saves.Manager().GetPlayerProgress(), nullptr);
    EXPECT_EQ(menus.rig.saves.Manager().GetPlayerProgress()->GetSelectedTitle(), 21) << "read back from the file";
}

// The selected title of the progress file the cloud holds now; -1 when none is selected or no
// file reads.
int32_t TitleInFile(ProgressMenus& menus)
{
    // No file at all gives the same -1 as an unreadable file or one without a title, so a test
    // expecting -1 does not tell these apart.
    if (!menus.rig.saves.cloud->file.has_value())
    {
        return -1;
    }
    // A restart: a fresh manager over the same file.
    const save_rig::FileBytes bytes = *menus.rig.saves.cloud->file;
    // The fresh progress is made with the live one's stored level count before the file is read
    // into it.
    PlayerProgress restarted(static_cast<uint32_t>(menus.rig.saves.Progress().GetStoredLevelCount()));
    ByteReader reader(bytes.data(), bytes.size());
    // The order matters: the selection is looked at only once the file has been read successfully.
    if (!ReadProgressFile(reader, GetUserId(), restarted) || !restarted.HasTitleSelected())
    {
        return -1;
    }
    return restarted.GetSelectedTitle();
}

// A title chosen is in the file the moment the screen is left, by back or any other way, so a
// game quit at once has it after a restart; back waits behind the saving notice, holding requests.
TEST(TitleProgressScreen, AChosenTitleIsWrittenWhenTheScreenIsLeft)
{
    {
        // Each block has its own ProgressMenus, so its cloud file and write count start afresh.
        ProgressMenus menus;
        menus.rig.saves.Progress().UnlockTitle(21);
        menus.rig.screens.SwitchScreen(kScreenTitleProgress);
        menus.Release("btnRecruit");
        EXPECT_EQ(TitleInFile(menus), -1) << "not written while the player still chooses";
        // The log is emptied so that the final check sees only the notices caused by pressing
        // back.
        menus.rig.saves.dialogs.log.clear();
        menus.Release("btnCircle");
        EXPECT_EQ(TitleInFile(menus), 21) << "written as back is pressed: a quit at once keeps it";
        EXPECT_TRUE(menus.Titles().IsSavingChoice());
        EXPECT_TRUE(menus.rig.game.IsPendingRequestBlocked());
        // Only the screens get a frame here. The save manager does not, so the save cannot finish
        // and the screen has to stay.
        menus.rig.screens.Update(0.0f);
        EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenTitleProgress) << "behind the saving notice";
        menus.LeaveAfterSave();
        EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMyProgress);
        // The block on pending requests must be lifted together with the screen change, or
        // requests would stay held after the player has left.
        EXPECT_FALSE(menus.rig.game.IsPendingRequestBlocked());
        EXPECT_EQ(menus.rig.saves.dialogs.log, (std::vector<std::string>{"saving", "hide"}));
    }
    {
        ProgressMenus menus;
        menus.rig.saves.Progress().UnlockTitle(3);
        menus.rig.screens.SwitchScreen(kScreenTitleProgress);
        menus.Release("btnCaptain");
        menus.rig.screens.SwitchScreen(kScreenMainMenu); // taken away, as by an invitation
        // The file is checked with no frame run in between, so leaving by a screen switch must
        // write the choice within the switch itself.
        EXPECT_EQ(TitleInFile(menus), 3);
    }
    {
        ProgressMenus menus;
        menus.rig.saves.Progress().UnlockTitle(3);
        menus.rig.saves.Progress().SelectTitle(3);
        menus.rig.screens.SwitchScreen(kScreenTitleProgress);
        // Clicking the title that is already selected counts as no change, so back leaves in the
        // same call, without a save or a notice to wait for.
        menus.Release("btnCaptain");
        menus.Release("btnCircle");
        EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMyProgress) << "nothing changed: nothing to save";
        EXPECT_EQ(menus.rig.saves.cloud->written, 0);
    }
}

// Every leaderboard title, Dictator the last of them, fills in its position and matches.
TEST(TitleProgressScreen, TheRequirementOfALeaderboardTitleCarriesItsNumbers)
{
    ProgressMenus menus;
    Vector<LocalisedText::LanguageEntry> languages;
    LocalisedText::LanguageEntry english;
    english.language = 1;
    // The table supplies the placeholders as well as the descriptions. For Dictator, #P becomes
    // the position 3 and #M the 40 matches from the fixture's slot 13.
    english.tables.PushBack(MakeStringTable({{"Replace_pos", u"#P"},
                                             {"Replace_match", u"#M"},
                                             {"Desc_Dictator", u"Top #P after #M matches"},
                                             {"Desc_Recruit", u"Play #P"}}));
    languages.PushBack(english);
    // The texts are put in place before the screen is opened and before any description is asked
    // for.
    menus.rig.ui.SetLocalisedText(LocalisedText(languages));
    menus.rig.saves.Progress();
    menus.rig.screens.SwitchScreen(kScreenTitleProgress);
    menus.RollOver("btnDictator");
    EXPECT_EQ(menus.Info(), "u\"$Top 3 after 40 matches\"");
    menus.RollOver("btnRecruit");
    // Recruit's text contains #P on purpose: it must come out untouched, as only leaderboard
    // titles have their placeholders filled.
    EXPECT_EQ(menus.Info(), "u\"$Play #P\"") << "the other titles are their description as it stands";
    menus.RollOver("btnCircle");
    EXPECT_EQ(menus.Info(), "u\"Desc_Back\"");
}

TEST(TrophyProgressScreen, UnlockedTrophiesShowSetAndTheirPictureLockedOnesTheLock)
{
    LocalPlatformServices platform(nullptr, 9, "trophies");
    SetPlatformServices(&platform);
    // The stats are requested and their callback run before anything is unlocked, and a second
    // round of callbacks then completes the unlock before the screen reads it.
    RequestUserStats(AchievementManager::StatsListener());
    platform.RunCallbacks();
    UnlockAchievement(10);
    platform.RunCallbacks();
    {
        // The inner scope destroys the screens before the achievement manager and the platform
        // below them are taken down.
        ProgressMenus menus;
        menus.rig.screens.SwitchScreen(kScreenTrophyProgress);
        EXPECT_TRUE(menus.Called("btnAchievement10.gotoAndStop(\"Set\")"));
        // An unlocked trophy shows its own picture, frame 11 for trophy 10, while the locked
        // trophies 9 and 0 share frame 13. Clip names pad the number to two digits.
        EXPECT_TRUE(menus.Called("iconAchievement10.gotoAndStop(11)"));
        EXPECT_TRUE(menus.Called("btnAchievement09.gotoAndStop(\"Unavailable\")"));
        EXPECT_TRUE(menus.Called("iconAchievement09.gotoAndStop(13)"));
        EXPECT_TRUE(menus.Called("iconAchievement00.gotoAndStop(13)"));
        EXPECT_EQ(menus.Shown("btnAchievement11.txt.text"), "\"" + std::string(GetTrophyButtonKey(11).Text()) + "\"");
        // Trophy 0's description is in the bar from the start, before the pointer has rolled over
        // anything.
        EXPECT_EQ(menus.Info(), "u\"" + std::string(GetTrophyDescKey(0).Text()) + "\"");
        menus.RollOver("btnAchievement07");
        EXPECT_EQ(menus.Info(), "u\"" + std::string(GetTrophyDescKey(7).Text()) + "\"");
        menus.Release("btnAchievement10");
        // Even an unlocked trophy answers a click with 9, the sound a locked title gives, as there
        // is nothing to choose on this screen.
        EXPECT_EQ(menus.sounds, std::vector<int32_t>{9});
        menus.Release("btnCircle");
        EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMyProgress);
    }
    AchievementManager::DestroyInstance();
    SetPlatformServices(nullptr);
}

TEST(MyProgressScreen, ItLeadsToItsThreeScreensAndBackToWhereItWasOpened)
{
    for (const bool inMatch : {false, true})
    {
        SCOPED_TRACE(inMatch);
        ProgressMenus menus(inMatch);
        // The hub is opened once from the main menu and once from the pause menu, and has to
        // remember which one it was.
        const ScreenId opener = inMatch ? kScreenPause : kScreenMainMenu;
        menus.rig.screens.SwitchScreen(opener);
        menus.Release("btnMyProgress");
        ASSERT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMyProgress);
        menus.RollOver("btnScoreboards");
        EXPECT_EQ(menus.Info(), "u\"Desc_Scoreboards\"");
        menus.RollOver("btnSomething");
        // A clip the screen does not know gets a visible placeholder text and does not keep the
        // previous description.
        EXPECT_EQ(menus.Info(), "u\"$NO_LABEL!\"");
        for (const auto& [clip, target] : {std::pair{"btnTitleProgress", kScreenTitleProgress},
                                           std::pair{"btnTrophyProgress", kScreenTrophyProgress}})
        {
            menus.Release(clip);
            EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), target) << clip;
            menus.Release("btnCircle");
            EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), kScreenMyProgress) << clip;
        }
        // By now both inner screens have been visited and left, so this shows that returning from
        // them does not overwrite the remembered opener.
        menus.Release("btnCircle");
        EXPECT_EQ(menus.rig.screens.GetCurrentScreen(), opener);
    }
}

// The busy dialog shows only while the manager stores the unlocks; the notices of each set are
// gone before the next set, and the campaign follows the last one.
TEST(CheckingTrophiesScreen, WaitsForTheStoresAndTheNoticesThenLeavesForTheCampaign)
{
    LocalPlatformServices platform(nullptr, 9, "checking");
    SetPlatformServices(&platform);
    RequestUserStats(AchievementManager::StatsListener());
    platform.RunCallbacks();
    {
        ControllerRig rig(2);
        ScriptedController* controller =
            &rig.Start(kGameModeTutorial, {kSlotLocalHuman, kSlotComputerSkilled}, kTimeLimit60, 0, 4);
        controller->Update();
        // The game becomes the owner, and the raw pointer stays good until an empty pointer
        // replaces the match at the end of this block.
        OwnedPtr<MatchController> owned(rig.controller.release());
        rig.game.StartMatch(owned);
        auto recording = std::make_unique<RecordingMenuView>();
        RecordingMenuView* view = recording.get();
        rig.screens.UseMovieView(std::move(recording));
        MenuScreenFactory factory(rig.game);
        rig.screens.SetScreen(kScreenCheckingTrophies, factory.CreateScreen(kScreenCheckingTrophies));
        // The notice queue is shared by the whole process, so anything still in it would hold up
        // the first step of the check.
        ClearNotices();
        // The controller's log names the set followed by the last player left, so a last player of
        // 0 would give "titles 0" and "achievements 0".
        const std::string won = " " + std::to_string(GetLastPlayerLeft(*controller->GetMatchSession()));
        // Each set unlocks something: the achievements' store stays open until the platform answers.
        controller->onNotified = [&]
        {
            // Every set queues a notice, and the achievements set also opens a new store, so that
            // step has two things to wait for. The test on the last entry relies on the log being
            // written before this callback runs.
            LevelScene::QueueNotification(WideString(u"unlocked"));
            if (controller->notified.back() == "achievements" + won)
            {
                UnlockAchievement(4);
            }
        };
        // No callbacks are run after this unlock, so the manager is still busy when the screen
        // opens.
        UnlockAchievement(2);
        ASSERT_TRUE(AchievementManager::Instance().IsBusy());

        controller->OpenCheckingTrophiesScreen();
        auto* screen = static_cast<CheckingTrophiesScreen*>(rig.screens.GetScreen(kScreenCheckingTrophies));
        EXPECT_EQ(controller->GetState(), kMatchStateWatching);
        // The recorded calls are never taken in this test, so the count covers the whole run, and
        // 1 means the dialog was put up a single time.
        const auto dialogs = [&]
        {
            return std::count(view->calls.begin(), view->calls.end(),
                              "frmLargeCustomDialog.txt.text = u\"Label_CheckingTrophies\"");
        };
        rig.screens.Update(0.0f);
        EXPECT_EQ(screen->GetState(), CheckingTrophiesScreen::kStateWaitingForStore) << "an earlier store runs";
        // Once the platform has answered, the next frame may ask for the first set, the titles.
        platform.RunCallbacks();
        rig.screens.Update(0.0f);
        EXPECT_EQ(controller->notified, std::vector<std::string>{"titles" + won});
        rig.screens.Update(0.0f);
        EXPECT_EQ(controller->notified.size(), 1u) << "the titles' notice still shows";
        ClearNotices();
        rig.screens.Update(0.0f);
        EXPECT_EQ(controller->notified, (std::vector<std::string>{"titles" + won, "achievements" + won}));
        EXPECT_EQ(dialogs(), 1) << "storing the new unlock";
        // The notices are gone but the store is not yet answered, so the screen must stay at the
        // achievements: either one alone is enough to hold it.
        ClearNotices();
        rig.screens.Update(0.0f);
        EXPECT_EQ(screen->GetState(), CheckingTrophiesScreen::kStateAchievements);
        platform.RunCallbacks();
        rig.screens.Update(0.0f);
        // The titles are checked a second time after the achievements, which makes three sets in
        // all.
        EXPECT_EQ(controller->notified.back(), "titles" + won);
        EXPECT_EQ(rig.game.GetState(), kGameStateInMatch);
        rig.screens.Update(0.0f);
        EXPECT_EQ(rig.game.GetState(), kGameStateInMatch) << "the last notice still shows";
        ClearNotices();
        rig.screens.Update(0.0f);
        EXPECT_EQ(rig.game.GetState(), kGameStateLeaveToCampaign);
        // One more frame after leaving must not start another set, so the log stays at three
        // entries.
        rig.screens.Update(0.0f);
        EXPECT_EQ(controller->notified.size(), 3u);
        EXPECT_EQ(dialogs(), 1);
        OwnedPtr<MatchController> none;
        rig.game.StartMatch(none);
    }
    // The manager is destroyed while the platform is still set, and only then is the platform
    // pointer cleared.
    AchievementManager::DestroyInstance();
    SetPlatformServices(nullptr);
}
} // namespace

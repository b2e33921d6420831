// "Quick match" played on a recording view as a player plays it: the four filter popups, the map
// cells of each player amount, the captions, Start with and without a running queue, and the way
// back with a popup open.
#include "menus/FrontEndScreens.h"
#include "menus/RoomBrowserScreen.h"

#include "lobby/OnlineQueue.h"
#include "match/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// RecordBrowserSound is handed over as a plain function and so can carry no object of its own; it
// finds the list through this pointer. Browser points it at its own `sounds` and sets it back to
// null on the way out, and with null a cue is dropped.
std::vector<int32_t>* g_browserSounds = nullptr;

void RecordBrowserSound(int32_t index)
{
    if (g_browserSounds != nullptr)
    {
        g_browserSounds->push_back(index);
    }
}

// Cues the tests compare by index: 2 when a filter value really changes, 9 for a map cell that has
// no map, 10 when a popup is closed without a choice or Start brings up the question. Opening a
// filter popup plays none, so a Choose that changes a value leaves exactly one cue.
constexpr int32_t kBrowserSetOptionCue = 2;
constexpr int32_t kBrowserCannotCue = 9;
constexpr int32_t kBrowserSelectCue = 10;

// Levels 0-11 for two players, 12-23 for three, 24-35 for four, named "P<players>_<cell>"; level 5
// is a three-player map in the two-player block, so that cell has no two-player map.
class BrowserLevels
{
public:
    // The current list is saved before anything is built, and the global is switched only once all
    // 36 levels are in and indexed. The block is index / 12: index 16 gives 1, so three players
    // and the name "P3_4", while index 5 is named "P2_5" but plays three.
    BrowserLevels() : m_before(g_levelsInfo)
    {
        for (int32_t index = 0; index < 36; ++index)
        {
            auto level = std::make_unique<LevelMapProperties>();
            const int32_t players = index == 5 ? 3 : 2 + index / 12;
            level->SetNumPlayers(players);
            level->SetName(String(("P" + std::to_string(2 + index / 12) + "_" + std::to_string(index % 12)).c_str()));
            // The list gets the bare pointer and m_levels keeps the ownership. The move on the
            // next line leaves the level at the same address, so the pointer stays good when the
            // vector grows.
            info.m_levels.PushBack(level.get());
            m_levels.push_back(std::move(level));
        }
        info.AssignIndices();
        g_levelsInfo = &info;
    }
    // Puts back whatever list was there at construction, so two of these alive at once must go in
    // the reverse order of their making.
    ~BrowserLevels() { g_levelsInfo = m_before; }
    // The global holds the address of this object's own `info`, and the destructor restores the
    // list before it; a copy would restore it a second time.
    BrowserLevels(const BrowserLevels&) = delete;
    BrowserLevels& operator=(const BrowserLevels&) = delete;

    LevelsInfo info;

private:
    LevelsInfo* m_before;
    std::vector<std::unique_ptr<LevelMapProperties>> m_levels;
};

// The front end with the main menu, a queue over the rig's online system, and the browser opened
// through "Quick match".
class Browser
{
public:
    // The order matters: the view is in place and the three screens exist before Activate, and the
    // queue and the sound recorder are ready before Open presses the first button.
    Browser() : rig(2), factory(rig.game)
    {
        rig.game.SetState(kGameStateFrontEnd);
        auto recording = std::make_unique<RecordingMenuView>();
        // Taken before the move below, which hands the recording to the screens; from then on
        // `view` is a look at an object the screens own.
        view = recording.get();
        rig.screens.UseMovieView(std::move(recording));
        // Empties each slot below kScreenCount first, so that the screens made next are the only
        // ones the tests can reach.
        for (int32_t id = 0; id < kScreenCount; ++id)
        {
            rig.screens.SetScreen(static_cast<ScreenId>(id), SharedPtr<Screen>());
        }
        for (ScreenId id : {kScreenMainMenu, kScreenRoomBrowser, kScreenEmpty})
        {
            rig.screens.SetScreen(id, factory.CreateScreen(id));
        }
        rig.screens.Activate();
        OnlineQueue::CreateInstance(rig.online, rig.game);
        g_browserSounds = &sounds;
        m_before = SetMenuScreenSoundPlayer(RecordBrowserSound);
        Open();
    }
    // The body runs while the members still live: the recorder is taken out before `sounds` goes,
    // and the queue before the rig it was created with. The queue instance and the sound pointer
    // are global, so one Browser must be gone before the next is made.
    ~Browser()
    {
        SetMenuScreenSoundPlayer(m_before);
        g_browserSounds = nullptr;
        OnlineQueue::DestroyInstance();
    }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // "Quick match" from the main menu; the sounds and calls so far are dropped.
    RoomBrowserScreen& Open()
    {
        rig.game.SetState(kGameStateFrontEnd);
        rig.screens.SwitchScreen(kScreenMainMenu);
        Release("btnJoinGame");
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_EQ(rig.screens.GetCurrentScreen(), kScreenRoomBrowser);
        // Tests compare the whole sound list, so it must start empty. Take drops the recorded
        // calls, but the variables stay, which is why a text can be read with Shown right after
        // opening.
        sounds.clear();
        view->Take();
        return Current();
    }
    RoomBrowserScreen& Current() const
    {
        return *dynamic_cast<RoomBrowserScreen*>(rig.screens.GetScreen(kScreenRoomBrowser));
    }
    const GameRoomFilter& Filter() const { return Current().GetFilter(); }
    std::string Shown(const std::string& path) const
    {
        // Described texts carry quotes, as in "$3" or u"Desc_AnyMap", so the bare word unset
        // cannot be mistaken for one of them.
        const auto found = view->variables.find(path);
        return found == view->variables.end() ? "unset" : RecordingMenuView::Describe(found->second);
    }
    std::string Info() const { return Shown("frmInfoBar.txtInfoText.text"); }
    void Release(const char* clip) { rig.screens.OnButtonReleased(String(clip)); }
    void RollOver(const char* clip) { rig.screens.OnButtonCommand("ButtonRolledOver", String(clip)); }
    // Opens a popup by its filter button and releases a clip in it.
    void Choose(const char* filterButton, const char* clip)
    {
        // The filter button has to come first: a clip name such as "btnAny" occurs in several
        // popups, and the open one decides which value it sets.
        Release(filterButton);
        Release(clip);
    }
    bool Called(const std::string& line)
    {
        // Looks for an exact match among the calls since the last Take, whatever their order or
        // number; a test that must see a fresh call takes the old ones first.
        for (const std::string& call : view->calls)
        {
            if (call == line)
            {
                return true;
            }
        }
        return false;
    }

    // Members are built in this order and destroyed in reverse: the factory needs rig.game, and
    // the rig's level list is put back before the rig itself goes.
    ControllerRig rig;
    // After the rig, which installs a level list of its own.
    BrowserLevels levels;
    MenuScreenFactory factory;
    RecordingMenuView* view = nullptr;
    std::vector<int32_t> sounds;

private:
    MenuScreenSoundPlayer m_before = nullptr;
};

bool Has(const std::vector<int32_t>& sounds, int32_t sound)
{
    for (int32_t s : sounds)
    {
        if (s == sound)
        {
            return true;
        }
    }
    return false;
}
} // namespace

TEST(RoomBrowserScreen, APlayerAmountResetsTheMapAndAnyAmountTakesTheMapButtonAway)
{
    Browser browser;
    EXPECT_EQ(browser.Shown("txtRoomNumber.text"), "\"$0 / 0\"");
    EXPECT_FALSE(browser.Current().GetMapFilterButton().IsAvailable());
    browser.Release("btnMap");
    EXPECT_EQ(browser.Current().GetOpenPopup(), kBrowserNoPopup) << "no map popup before an amount";
    for (const char* clip : {"btnPreviousRoom", "btnNextRoom", "btnSquare"})
    {
        browser.Release(clip);
    }
    EXPECT_TRUE(browser.sounds.empty());
    EXPECT_EQ(browser.Shown("txtRoomNumber.text"), "\"$0 / 0\"");

    // The filter holds the amount as players minus one, with 0 for any: "btnThree" gives 2 and the
    // caption shows 3.
    browser.Choose("btnPlayerAmount", "btnThree");
    EXPECT_EQ(browser.Filter().GetPlayerAmount(), 2);
    EXPECT_TRUE(browser.Current().GetMapFilterButton().IsAvailable());
    EXPECT_EQ(browser.Shown("btnPlayerAmount.txt.text"), "\"$3\"");
    EXPECT_EQ(browser.sounds, std::vector<int32_t>{kBrowserSetOptionCue});
    EXPECT_EQ(browser.Current().GetOpenPopup(), kBrowserNoPopup);

    // A cell's clip is named by row 0-3 and column 1-3, and its number is row * 3 + column - 1:
    // "map12" is 3 + 1 = 4. The filter keeps this cell number, not the level's: with three players
    // it means level 12 + 4 = 16, "P3_4".
    browser.Choose("btnMap", "map12");
    EXPECT_EQ(browser.Filter().GetMap(), 4);
    EXPECT_EQ(browser.Shown("btnMap.txt.text"), "\"Level_P3_4_Short\"");

    browser.Choose("btnPlayerAmount", "btnFour");
    EXPECT_EQ(browser.Filter().GetMap(), -1) << "a new amount resets the map";
    EXPECT_EQ(browser.Shown("btnMap.txt.text"), "\"Button_AnyMap\"");

    browser.Choose("btnPlayerAmount", "btnAny");
    EXPECT_EQ(browser.Filter().GetPlayerAmount(), 0);
    EXPECT_FALSE(browser.Current().GetMapFilterButton().IsAvailable());
    EXPECT_EQ(browser.Shown("btnPlayerAmount.txt.text"), "\"Button_AnyPlayerAmount\"");
    browser.Release("btnMap");
    EXPECT_EQ(browser.Current().GetOpenPopup(), kBrowserNoPopup);
}

TEST(RoomBrowserScreen, TheValueAlreadyChosenOnlyClosesThePopup)
{
    struct Case
    {
        const char* filterButton;
        const char* clip;
    };
    // Four cases release the value the filter already holds. The other two release a clip that is
    // no value of the open popup: another filter's button closes this popup without opening its
    // own, and "frmCharacter" closes it too.
    for (const Case& c : {Case{"btnGameType", "btnFriendly"}, Case{"btnPlayerAmount", "btnAny"},
                          Case{"btnPlayerAmount", "btnGameType"}, Case{"btnCharacter", "btnAny"},
                          Case{"btnCharacter", "frmCharacter"}, Case{"btnMap", "btnAny"}})
    {
        SCOPED_TRACE(std::string(c.filterButton) + " " + c.clip);
        Browser browser;
        // The map popup opens only once an amount is chosen.
        if (std::string(c.filterButton) == "btnMap")
        {
            browser.Choose("btnPlayerAmount", "btnTwo");
        }
        // A copy, since Filter() returns a reference and would show the state after the release.
        const GameRoomFilter before = browser.Filter();
        browser.Release(c.filterButton);
        // Without this stop, a popup that failed to open would pass the checks below unnoticed.
        ASSERT_NE(browser.Current().GetOpenPopup(), kBrowserNoPopup);
        // Choosing the amount for the map case has already played the set-option cue, which must
        // not count against the release below.
        browser.sounds.clear();
        browser.Release(c.clip);
        EXPECT_EQ(browser.Current().GetOpenPopup(), kBrowserNoPopup);
        EXPECT_FALSE(Has(browser.sounds, kBrowserSetOptionCue));
        EXPECT_EQ(browser.Filter().GetPlayerAmount(), before.GetPlayerAmount());
        EXPECT_EQ(browser.Filter().GetCharacter(), before.GetCharacter());
        EXPECT_EQ(browser.Filter().GetMap(), before.GetMap());
    }
}

TEST(RoomBrowserScreen, MapCellsOfEachAmountAndTheOneWithoutAMap)
{
    struct Case
    {
        const char* amount;
        const char* grid;
        int32_t firstLevel;
    };
    for (const Case& c : {Case{"btnTwo", "2PlayerMaps", 0}, Case{"btnThree", "3PlayerMaps", 12},
                          Case{"btnFour", "4PlayerMaps", 24}})
    {
        SCOPED_TRACE(c.amount);
        Browser browser;
        browser.Choose("btnPlayerAmount", c.amount);
        browser.view->Take();
        browser.Release("btnMap");
        EXPECT_TRUE(browser.Called("frmRoomBrowserPopups.gotoAndStop(\"MapDialog\")"));
        EXPECT_TRUE(browser.Called(std::string("frmRoomBrowserPopups.popupMap.frmMapInfo.gotoAndStop(\"") + c.grid +
                                   "\")"));
        EXPECT_TRUE(browser.Called("frmRoomBrowserPopups.popupMap.btnAny.gotoAndStop(\"Set\")"));
        int32_t available = 0;
        for (int32_t cell = 0; cell < RoomBrowserScreen::kMapCells; ++cell)
        {
            // A cell counts when the level in the amount's own block plays that many: 0-11 without
            // level 5 makes 11, and 12-23 and 24-35 make 12 each.
            available += browser.Current().GetMapButton(cell).IsAvailable() ? 1 : 0;
        }
        // Level 5 plays three: one cell fewer for two players, one more for three.
        EXPECT_EQ(available, c.firstLevel == 0 ? 11 : 12);
        browser.RollOver("map01");
        EXPECT_EQ(browser.Info(), "u\"Desc_PlayMap\"") << "no interface texts here: the label itself";
        browser.RollOver("btnAny");
        EXPECT_EQ(browser.Info(), "u\"Desc_AnyMap\"");

        if (c.firstLevel == 0)
        {
            browser.sounds.clear();
            browser.view->Take();
            // Row 1, column 3 is cell 3 + 2 = 5, the level in the two-player block that plays
            // three.
            browser.Release("map13");
            EXPECT_EQ(browser.sounds, std::vector<int32_t>{kBrowserCannotCue});
            EXPECT_EQ(browser.Filter().GetMap(), -1);
            EXPECT_EQ(browser.Current().GetOpenPopup(), kBrowserMapPopup) << "the popup stays";
            EXPECT_TRUE(browser.view->Take().empty()) << "nothing else changes";
        }
        // The last cell, 9 + 2 = 11, present for each amount. For two players it is released in
        // the same popup that has just refused "map13".
        browser.Release("map33");
        EXPECT_EQ(browser.Filter().GetMap(), 11);
        // Opened again, the chosen cell is marked and any is not.
        browser.view->Take();
        browser.Release("btnMap");
        EXPECT_TRUE(browser.Called("frmRoomBrowserPopups.popupMap.frmMapInfo.map33.gotoAndStop(\"Set\")"));
        EXPECT_TRUE(browser.Called("frmRoomBrowserPopups.popupMap.btnAny.gotoAndStop(\"NotSet\")"));
    }
}

TEST(RoomBrowserScreen, TheCaptionsOfEveryValue)
{
    // No Browser is made here, so the level names behind the map captions need a list of their
    // own. A row with amount 2 and map 7 means level 12 + 7 = 19, "P3_7".
    BrowserLevels levels;
    struct Case
    {
        int32_t type, amount, map, character;
        const char* path;
        const char* caption;
    };
    const Case cases[] = {
        {0, 0, -1, -1, "btnGameType.txt.text", "Button_Friendly"},
        {1, 0, -1, -1, "btnGameType.txt.text", "Button_Ranked"},
        {0, 0, -1, -1, "btnPlayerAmount.txt.text", "Button_AnyPlayerAmount"},
        {0, 1, -1, -1, "btnPlayerAmount.txt.text", "$2"},
        {0, 2, -1, -1, "btnPlayerAmount.txt.text", "$3"},
        {0, 3, -1, -1, "btnPlayerAmount.txt.text", "$4"},
        {0, 1, -1, -1, "btnMap.txt.text", "Button_AnyMap"},
        {0, 1, 0, -1, "btnMap.txt.text", "Level_P2_0_Short"},
        {0, 2, 7, -1, "btnMap.txt.text", "Level_P3_7_Short"},
        {0, 3, 11, -1, "btnMap.txt.text", "Level_P4_11_Short"},
        {0, 0, -1, -1, "btnCharacter.txt.text", "Button_AnyCharacter"},
        {0, 0, -1, 0, "btnCharacter.txt.text", "Label_Freemen"},
        {0, 0, -1, 1, "btnCharacter.txt.text", "Label_Empire"},
        {0, 0, -1, 2, "btnCharacter.txt.text", "Label_Pirates"},
        {0, 0, -1, 3, "btnCharacter.txt.text", "Label_Cartel"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption);
        RecordingMenuView view;
        GameRoomFilter filter;
        filter.SetGameType(c.type);
        filter.SetPlayerAmount(c.amount);
        filter.SetMap(c.map);
        filter.SetCharacter(c.character);
        ShowRoomFilterTexts(&view, filter);
        EXPECT_EQ(RecordingMenuView::Describe(view.variables[c.path]), std::string("\"") + c.caption + "\"");
    }
}

TEST(RoomBrowserScreen, CharactersAndGameTypeByTheirClips)
{
    Browser browser;
    struct Case
    {
        const char* clip;
        int32_t faction;
    };
    // The clips do not follow the faction numbers: 1 and 2 are swapped against 0 and 1, and 3 and
    // 4 against 2 and 3. Each row differs from the value before it, so each release is a real
    // change.
    for (const Case& c : {Case{"character1", 1}, Case{"character2", 0}, Case{"character3", 3}, Case{"character4", 2},
                          Case{"btnAny", -1}})
    {
        SCOPED_TRACE(c.clip);
        browser.Choose("btnCharacter", c.clip);
        EXPECT_EQ(browser.Filter().GetCharacter(), c.faction);
    }
    browser.Choose("btnGameType", "btnRanked");
    EXPECT_EQ(browser.Filter().GetGameType(), 1);
    browser.Release("btnGameType");
    EXPECT_TRUE(browser.Called("frmRoomBrowserPopups.popupGametype.btnRanked.gotoAndStop(\"Set\")"));
    // Already the chosen type, so this just closes the popup and lets the character popup open
    // next.
    browser.Release("btnRanked");
    browser.Release("btnCharacter");
    browser.RollOver("btnAny");
    EXPECT_EQ(browser.Info(), "u\"Desc_AnyCharacter\"");
    browser.sounds.clear();
    browser.Release("frmRoomBrowserPopups");
    EXPECT_EQ(browser.Current().GetOpenPopup(), kBrowserNoPopup) << "a click beside the popup closes it";
    EXPECT_EQ(browser.sounds, std::vector<int32_t>{kBrowserSelectCue});
}

TEST(RoomBrowserScreen, StartHandsTheQueueTheFilterAndAsksFirstWhenQueued)
{
    Browser browser;
    OnlineQueue& queue = *OnlineQueue::Instance();
    browser.Choose("btnPlayerAmount", "btnTwo");
    browser.Release("btnStart");
    EXPECT_EQ(queue.GetCriteria().GetPlayerAmount(), 1);
    EXPECT_EQ(browser.rig.screens.GetCurrentScreen(), kScreenMainMenu);
    // The search becomes active in the queue's update, and the question checked below depends on a
    // running one.
    queue.Update(0.0f);
    ASSERT_TRUE(queue.IsActive());

    browser.Open();
    browser.Choose("btnCharacter", "character3");
    browser.Release("btnStart");
    EXPECT_EQ(browser.Current().GetState(), kBrowserAskingToLeaveQueue);
    EXPECT_EQ(browser.Shown("frmLargeCustomDialog.txt.text"), "u\"Label_CancelQueueConfirmationQuestion\"");
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(browser.sounds, (std::vector<int32_t>{kBrowserSetOptionCue, kBrowserSelectCue}));
    EXPECT_EQ(browser.rig.screens.GetCurrentScreen(), kScreenRoomBrowser);

    browser.Release("btnLeft");
    EXPECT_EQ(browser.Current().GetState(), kBrowserBrowsing);
    EXPECT_EQ(queue.GetCriteria().GetCharacter(), -1) << "the queue keeps its search";
    EXPECT_EQ(browser.rig.screens.GetCurrentScreen(), kScreenRoomBrowser);

    // The declined question left the browser's filter as it was, so Start asks again with the same
    // character.
    browser.Release("btnStart");
    browser.Release("btnRight");
    EXPECT_EQ(queue.GetCriteria().GetCharacter(), 3);
    // Reopening reset the amount to any, so the first search's 1 must be replaced along with the
    // character.
    EXPECT_EQ(queue.GetCriteria().GetPlayerAmount(), 0) << "the new filter whole";
    EXPECT_EQ(browser.rig.screens.GetCurrentScreen(), kScreenMainMenu);
}

TEST(RoomBrowserScreen, EscapeWithAPopupOpenClosesItAndLeavesInTheSameUpdate)
{
    Browser browser;
    browser.Release("btnCharacter");
    ASSERT_EQ(browser.Current().GetOpenPopup(), kBrowserCharacterPopup);
    ScriptedEscape escape;
    escape.Press(browser.rig.input);
    browser.rig.screens.Update(0.0f);
    EXPECT_EQ(browser.Current().GetOpenPopup(), kBrowserNoPopup);
    // One cue for both steps: closing the popup plays it and leaving adds none.
    EXPECT_EQ(browser.sounds, std::vector<int32_t>{kBrowserSelectCue});
    EXPECT_EQ(browser.rig.screens.GetCurrentScreen(), kScreenMainMenu);
}

TEST(RoomBrowserScreen, EveryVisitStartsFromTheDefaultFilter)
{
    Browser browser;
    browser.Choose("btnGameType", "btnRanked");
    browser.Choose("btnPlayerAmount", "btnFour");
    browser.Choose("btnCharacter", "character1");
    browser.Release("btnCircle");
    EXPECT_EQ(browser.rig.screens.GetCurrentScreen(), kScreenMainMenu);
    browser.Open();
    const GameRoomFilter& filter = browser.Filter();
    EXPECT_EQ(filter.GetGameType(), 0);
    EXPECT_EQ(filter.GetPlayerAmount(), 0);
    EXPECT_EQ(filter.GetMap(), -1);
    EXPECT_EQ(filter.GetCharacter(), -1);
    // The recorded variables outlast the first visit, so these captions are right only if opening
    // writes them anew; otherwise "Button_Ranked" would still stand here.
    EXPECT_EQ(browser.Shown("btnGameType.txt.text"), "\"Button_Friendly\"");
    EXPECT_EQ(browser.Shown("btnCharacter.txt.text"), "\"Button_AnyCharacter\"");
}

// The in-match debug menu over a started match: F11 opens it in the local player's move, the arrow
// keys, Return, Escape and F11 work it, and its items post debug commands that are played before it
// opens again. The local player 0 starts on tile 0.

#include "StateTestSupport.h"

#include "Platform/Linux/LocalPlatformServices.h"

#include "events/EventTypes.h"
#include "lobby/AchievementManager.h"
#include "match/DebugMenuServices.h"
#include "match/DebugMenuState.h"
#include "model/TileProperties.h"
#include "ui/DebugMenu.h"

#include <string>
#include <vector>

namespace
{

// Keeps the menu's settings in plain fields, so that a test can preset them before the match
// starts and read back what an item changed.
class FakeDebugSettings final : public DebugMenuServices
{
public:
    bool IsDebugMenuAllowed() const override { return allowed; }
    bool IsRemoteLogging() const override { return logging; }
    void SetRemoteLogging(bool on) override { logging = on; }
    String GetObserverAddress() const override { return address; }
    void SetObserverAddress(const String& text) override { address = text; }
    int32_t GetDebugValue() const override { return value; }
    void SetDebugValue(int32_t v) override { value = v; }

    bool allowed = true;
    bool logging = false;
    String address = String("127.0.0.1");
    int32_t value = 0;
};

// Adds to the state rig the fake settings, a count of debug commands that have been played, and
// shortcuts to the menu and its state. Tests call Begin before they use the menu, since the match
// exists only after it.
class DebugRig : public StateRig
{
public:
    explicit DebugRig(const std::string& script, uint32_t players = 2) : StateRig(script, players, 3) {}

    void Begin(const std::vector<int32_t>& seats, GameMode mode = kGameModeLocal)
    {
        ScriptedController& controller = Start(seats, mode);
        // The handler already on the controller is kept and called first. Replacing it outright
        // would lose the recording it does for the rest of the rig.
        auto recordCommand = controller.onActionFinished;
        controller.onActionFinished = [this, recordCommand](const GameEvent& event)
        {
            recordCommand(event);
            // Counted when a command finishes, so the number tells what was played and not merely
            // what was posted.
            if (IsDebugEventType(event.GetEventType()))
            {
                ++debugCommands;
            }
        };
    }
    // Until the script has opened the menu; false when it never did.
    bool UntilOpen()
    {
        // Both conditions are needed: the session has the menu, and the state machine is ready to
        // update the state that reads its keys.
        return RunUntil([this] { return Session().HasDebugMenu() && Machine().WouldUpdateState(); });
    }

    DebugMenuServices& GetDebugMenuServices() override { return settings; }
    DebugMenuState& State()
    {
        // The cast is unchecked and relies on the machine holding a DebugMenuState under this
        // index.
        return *static_cast<DebugMenuState*>(Machine().GetState(kInteractionDebugMenu));
    }
    DebugMenu& Menu() { return *State().GetMenu(); }
    uint32_t Selected() { return Menu().GetCurrentItem()->GetId(); }

    FakeDebugSettings settings;
    int debugCommands = 0;
};

// Points at tile 0 and opens the menu, then from frame 40 (time enough for a test to choose an item
// once the menu is open) presses each key, waiting for the game to read input again after each.
std::string OpenThenPress(const std::vector<std::string>& keys)
{
    std::string script =
        "frame 1 wait turn\nframe 2 pointer tile 0\nframe 3 wait idle\nframe 4 key down F11\n"
        "frame 5 key up F11\nframe 6 wait idle\n";
    // Each key takes three frames. For Up and then F11, Up goes down at 40 and up at 41, the wait
    // stands at 42, and F11 goes down at 43.
    int frame = 40;
    for (const std::string& key : keys)
    {
        script += "frame " + std::to_string(frame) + " key down " + key + "\n";
        script += "frame " + std::to_string(frame + 1) + " key up " + key + "\n";
        script += "frame " + std::to_string(frame + 2) + " wait idle\n";
        frame += 3;
    }
    return script;
}

} // namespace

TEST(DebugMenuState, F11OpensTheMenuOnlyWhereAllowedAndEscapeOrF11ClosesIt)
{
    struct Case
    {
        const char* name;
        GameMode mode;
        bool allowed;
        const char* closeKey;
        bool opens;
    };
    const Case cases[] = {
        {"local, Escape", kGameModeLocal, true, "Escape", true},
        {"local, F11", kGameModeLocal, true, "F11", true},
        {"local, not allowed", kGameModeLocal, false, "F11", false},
        {"online", kGameModeOnline, true, "F11", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DebugRig rig(OpenThenPress({"Up", "Down", "Down", c.closeKey}));
        rig.settings.allowed = c.allowed;
        rig.Begin({kSeatHuman, c.mode == kGameModeOnline ? kSeatRemote : kSeatComputer}, c.mode);
        // Once the pointer's focus has been played (online it is sent to the peer).
        ASSERT_TRUE(rig.RunUntil([&] { return rig.devices.source.GetFrame() >= 4; }));
        // The count is taken before F11 is pressed, so that any packet sent after it, by the menu
        // or its selection moves, shows up as a difference.
        const int packetsBefore = rig.rig.online.packets;
        bool opened = false;
        std::vector<uint32_t> selections;
        ASSERT_TRUE(rig.RunUntil(
            [&]
            {
                if (rig.Session().HasDebugMenu())
                {
                    opened = true;
                    // Only changes are stored. The starting item and three moves therefore give
                    // four entries, however many frames each selection lasts.
                    if (selections.empty() || selections.back() != rig.Selected())
                    {
                        selections.push_back(rig.Selected());
                    }
                }
                return rig.devices.source.IsFinished();
            }));
        ASSERT_TRUE(rig.Play());
        EXPECT_EQ(opened, c.opens);
        EXPECT_FALSE(rig.Session().HasDebugMenu());
        EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
        // Only the selection moves were played.
        EXPECT_EQ(rig.debugCommands, c.opens ? 3 : 0);
        EXPECT_EQ(rig.rig.online.packets, packetsBefore);
        if (c.opens)
        {
            // With the timer running "Run turn timer" is hidden: Up from "Stop turn timer" wraps to
            // the last item, Down wraps back over the hidden one, and Down again.
            EXPECT_EQ(selections, (std::vector<uint32_t>{kDebugStopTurnTimer, kDebugUnlockAchievement,
                                                         kDebugStopTurnTimer, kDebugResetTurnTimer}));
        }
    }
}

TEST(DebugMenuState, RemovePlayerCreditsTakesTwentyDownToZeroAndNothingFromZero)
{
    struct Case
    {
        uint32_t before;
        uint32_t after;
        int commands;
    };
    // From 12 the subtraction stops at 0 instead of going below it, and 45 loses the full 20. With
    // nothing to take, no command is posted at all.
    const Case cases[] = {{12, 0, 1}, {0, 0, 0}, {45, 25, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        DebugRig rig(OpenThenPress({"Enter"}));
        rig.Begin({kSeatHuman, kSeatComputer});
        ASSERT_TRUE(rig.UntilOpen());
        // The credits and the selection are set once the menu is open and before the script
        // presses Enter at frame 40.
        rig.Current().SetCredits(c.before);
        rig.Menu().SetCurrentItem(static_cast<uint32_t>(kDebugRemoveCredits));
        ASSERT_TRUE(rig.Play());
        EXPECT_EQ(rig.Current().GetCredits(), c.after);
        EXPECT_EQ(rig.debugCommands, c.commands);
        // Played and shown again, or never closed.
        EXPECT_TRUE(rig.Session().HasDebugMenu());
        // The selection outlasts the closing and reopening around the command, so the same item
        // can be used again at once.
        EXPECT_EQ(rig.Selected(), static_cast<uint32_t>(kDebugRemoveCredits));
    }
}

TEST(DebugMenuState, RightHeldOnTheObserverAddressStepsEveryFrameAndWraps)
{
    DebugRig rig("frame 1 wait turn\nframe 2 key down F11\nframe 3 key up F11\nframe 4 wait idle\n"
                 "frame 40 key down Right\nframe 50 key up Right\n");
    // Starts one below the top of the range, so that two steps are enough to reach 255 and then
    // wrap to 0.
    rig.settings.address = String("192.168.1.254");
    rig.Begin({kSeatHuman, kSeatComputer});
    ASSERT_TRUE(rig.UntilOpen());
    // Opened marked changed, so that it is drawn.
    EXPECT_TRUE(rig.Session().GetDebugMenu()->HasChanged());
    rig.Menu().SetCurrentItem(static_cast<uint32_t>(kDebugObserverAddress));
    // Stops in the very frame of the first step. The single frame after it must then bring the
    // second, which shows that a held key repeats without a delay.
    ASSERT_TRUE(rig.RunUntil([&] { return !(rig.settings.address == "192.168.1.254"); }));
    EXPECT_STREQ(rig.settings.address.Text(), "192.168.1.255");
    rig.Frame();
    EXPECT_STREQ(rig.settings.address.Text(), "192.168.1.0");
    // The item's text is rewritten along with the setting.
    EXPECT_STREQ(rig.Menu().GetItem(kDebugObserverAddress)->GetText().Text(),
                 "Remote logging IP: 192.168.1.0");
}

TEST(DebugMenuState, ObserverAddressStepsOnlyItsLastNumber)
{
    struct Case
    {
        const char* address;
        int32_t direction;
        const char* stepped;
    };
    // Stepping wraps within 0 to 255 and leaves the numbers before the last dot alone. Text that
    // is no number counts as 0, so "x" stepped up gives 1, and 999 stepped down gives 255, not
    // 998.
    const Case cases[] = {
        {"10.0.0.7", 1, "10.0.0.8"},
        {"10.0.0.7", -1, "10.0.0.6"},
        {"10.0.0.0", -1, "10.0.0.255"},
        {"10.0.0.255", 1, "10.0.0.0"},
        {"10.0.0.x", 1, "10.0.0.1"},
        {"10.0.0.999", -1, "10.0.0.255"},
        {"", 1, "1"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(StepObserverAddress(String(c.address), c.direction).Text(), c.stepped)
            << c.address << " " << c.direction;
    }
}

TEST(DebugMenuState, KillPlayerChoiceSkipsKilledPlayers)
{
    DebugRig rig(OpenThenPress({"Right", "Right", "Left"}), 4);
    rig.Begin({kSeatHuman, kSeatComputer, kSeatComputer, kSeatComputer});
    ASSERT_TRUE(rig.UntilOpen());
    // Players 1 and 3 are killed while the menu is already open, so the choice has to look at the
    // players at each key press.
    rig.Session().GetPlayer(1)->SetKilled(true);
    rig.Session().GetPlayer(3)->SetKilled(true);
    rig.Menu().SetCurrentItem(static_cast<uint32_t>(kDebugKillPlayer));
    // Seeded with the first target, so that the comparison with the last entry is valid from the
    // first frame.
    std::vector<uint32_t> targets{rig.State().GetKillTarget()};
    ASSERT_TRUE(rig.RunUntil(
        [&]
        {
            if (rig.State().GetKillTarget() != targets.back())
            {
                targets.push_back(rig.State().GetKillTarget());
            }
            return rig.devices.source.IsFinished();
        }));
    // Right from 0 passes over 1 to reach 2, Right again passes over 3 and wraps to 0, and Left
    // wraps back over 3 to 2.
    EXPECT_EQ(targets, (std::vector<uint32_t>{0, 2, 0, 2}));
    EXPECT_STREQ(rig.Menu().GetItem(kDebugKillPlayer)->GetText().Text(), "Kill player: 2");
}

TEST(DebugMenuState, SoldierItemsFollowTheFocussedTilesSoldiers)
{
    DebugRig rig(OpenThenPress({}));
    rig.Begin({kSeatHuman, kSeatComputer});
    ASSERT_TRUE(rig.UntilOpen());
    // The items act on the focussed tile, so the pointer must have settled on tile 0 or the cases
    // below would change the wrong one.
    ASSERT_EQ(rig.Current().GetFocussedTile(), &rig.TileAt(0));
    const uint32_t maximum = static_cast<uint32_t>(GetTileMaximumSoldiers());
    struct Case
    {
        uint32_t soldiers;
        DebugMenuItemId selectedBefore;
        bool addShown;
        bool removeShown;
        DebugMenuItemId selectedAfter;
    };
    // A full tile hides the adding item and an empty one the removing item. If the hidden item was
    // selected, the selection passes to its counterpart; with 2 soldiers both show and the
    // selection stays.
    const Case cases[] = {
        {maximum, kDebugAddSoldier, false, true, kDebugRemoveSoldier},
        {0, kDebugRemoveSoldier, true, false, kDebugAddSoldier},
        {2, kDebugAddSoldier, true, true, kDebugAddSoldier},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.soldiers);
        rig.TileAt(0).SetNumTotalSoldiers(c.soldiers);
        rig.Menu().SetCurrentItem(static_cast<uint32_t>(c.selectedBefore));
        // The soldiers were changed behind the menu's back, so it has to be told to look at the
        // tile again.
        rig.State().Refresh();
        EXPECT_EQ(rig.Menu().GetItem(kDebugAddSoldier)->IsVisible(), c.addShown);
        EXPECT_EQ(rig.Menu().GetItem(kDebugRemoveSoldier)->IsVisible(), c.removeShown);
        EXPECT_EQ(rig.Selected(), static_cast<uint32_t>(c.selectedAfter));
    }
}

TEST(DebugMenuState, WithoutAFocussedTileTheTileItemsAreDisabled)
{
    DebugRig rig("frame 1 wait turn\nframe 2 pointer 600 500\nframe 3 wait idle\nframe 4 key down F11\n"
                 "frame 5 key up F11\nframe 6 wait idle\n");
    rig.Begin({kSeatHuman, kSeatComputer});
    ASSERT_TRUE(rig.Play());
    ASSERT_TRUE(rig.Session().HasDebugMenu());
    // This pointer position must hit no tile; otherwise the checks below would say nothing about a
    // missing focus.
    ASSERT_FALSE(rig.Current().HasFocussedTile());
    for (uint32_t id : {3u, 4u, 5u, 6u, 11u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u})
    {
        EXPECT_FALSE(rig.Menu().GetItem(id)->IsEnabled()) << id;
    }
    // Credits belong to the player and need no tile, so this item stays usable.
    EXPECT_TRUE(rig.Menu().GetItem(kDebugAddCredits)->IsEnabled());
}

TEST(DebugMenuState, ToggleItemsNameTheActionReturnWillTake)
{
    // The first Enter, at frame 40, is for the logging item and the second, at frame 43, for the
    // theme item.
    DebugRig rig(OpenThenPress({"Enter", "Enter"}));
    rig.Begin({kSeatHuman, kSeatComputer});
    ASSERT_TRUE(rig.UntilOpen());
    EXPECT_STREQ(rig.Menu().GetItem(kDebugRemoteLogging)->GetText().Text(), "Enable remote logging");
    EXPECT_STREQ(rig.Menu().GetItem(kDebugObserverAddress)->GetText().Text(), "Remote logging IP: 127.0.0.1");
    EXPECT_STREQ(rig.Menu().GetItem(kDebugComputerDiagnostics)->GetText().Text(),
                 "Wake Vuzodu Vivuz (Level: human)");
    rig.Menu().SetCurrentItem(static_cast<uint32_t>(kDebugRemoteLogging));
    // Stopping as soon as the setting flips leaves time to select the theme item before the second
    // Enter.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.settings.logging; }));
    EXPECT_STREQ(rig.Menu().GetItem(kDebugRemoteLogging)->GetText().Text(), "Disable remote logging");
    rig.Menu().SetCurrentItem(static_cast<uint32_t>(kDebugVisualTheme));
    ASSERT_TRUE(rig.Play());
    // One Return moves the value from 0 to 1, and the text below follows it.
    EXPECT_EQ(rig.settings.value, 1);
    EXPECT_STREQ(rig.Menu().GetItem(kDebugVisualTheme)->GetText().Text(),
                 "Set visual theme: Grass (level restart needed)");
    // Neither posts a command, so the menu stays open.
    EXPECT_EQ(rig.debugCommands, 0);
    EXPECT_TRUE(rig.Session().HasDebugMenu());
}

TEST(DebugMenuState, AnItemsCommandIsPlayedBeforeTheMenuOpensAgain)
{
    DebugRig rig(OpenThenPress({"Enter"}));
    rig.Begin({kSeatHuman, kSeatComputer});
    ASSERT_TRUE(rig.UntilOpen());
    const uint32_t maximum = static_cast<uint32_t>(GetTileMaximumSoldiers());
    // One soldier below the maximum, so that a single command fills the tile and the reopened menu
    // has to hide the adding item.
    rig.TileAt(0).SetNumTotalSoldiers(maximum - 1);
    rig.TileAt(0).SetNumActiveSoldiers(maximum - 1);
    rig.Menu().SetCurrentItem(static_cast<uint32_t>(kDebugAddSoldier));
    bool closed = false;
    ASSERT_TRUE(rig.RunUntil(
        [&]
        {
            // Remembers a closing however short. The menu is open before and after, so the final
            // state alone could not show that it made way for the command.
            closed = closed || !rig.Session().HasDebugMenu();
            return rig.devices.source.IsFinished();
        }));
    ASSERT_TRUE(rig.Play());
    EXPECT_TRUE(closed);
    EXPECT_EQ(rig.debugCommands, 1);
    EXPECT_EQ(rig.TileAt(0).GetNumTotalSoldiers(), maximum);
    ASSERT_TRUE(rig.Session().HasDebugMenu());
    EXPECT_FALSE(rig.Menu().GetItem(kDebugAddSoldier)->IsVisible());
    // The hidden item cannot keep the selection, which passes to the removing item.
    EXPECT_EQ(rig.Selected(), static_cast<uint32_t>(kDebugRemoveSoldier));
}

namespace
{
// Writes down clears and stores in the order they arrive and still forwards them to the local
// services, so that the achievements really change.
class DebugPlatformRecorder : public LocalPlatformServices
{
public:
    DebugPlatformRecorder() : LocalPlatformServices(nullptr, 9, "recorder") {}
    bool ClearAchievement(const char* name) override
    {
        // A null name is written as text, because building a string from a null pointer is
        // undefined.
        calls.push_back(std::string("clear ") + (name != nullptr ? name : "(null)"));
        return LocalPlatformServices::ClearAchievement(name);
    }
    bool StoreStats() override
    {
        calls.push_back("store");
        return LocalPlatformServices::StoreStats();
    }
    std::vector<std::string> calls;
};
} // namespace

TEST(DebugMenuState, AchievementItemsUnlockTheChosenOneAndRemoveThemAll)
{
    // The manager holds unlocks back until it has the statistics.
    DebugPlatformRecorder platform;
    SetPlatformServices(&platform);
    RequestUserStats(AchievementManager::StatsListener());
    // Delivers the statistics requested above, before the menu tries to unlock anything.
    platform.RunCallbacks();
    // Two steps right from the first achievement, down to "Unlock selected achievement" and Return;
    // later Return on "Remove all achievements".
    DebugRig rig(OpenThenPress({"Right", "Right", "Right", "Left", "Down", "Enter"}) +
                 "frame 100 key down Enter\nframe 101 key up Enter\nframe 102 wait idle\n");
    rig.Begin({kSeatHuman, kSeatComputer});
    ASSERT_TRUE(rig.UntilOpen());
    rig.Menu().SetCurrentItem(static_cast<uint32_t>(kDebugChooseAchievement));
    // Frame 70 lies between the two halves of the script: the first Enter goes down at 55 and the
    // second at 100.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.devices.source.GetFrame() >= 70; }));
    // Three steps right and one left from 0.
    EXPECT_EQ(rig.State().GetChosenAchievement(), 2);
    bool set = false;
    // The call fills in the flag and returns whether it succeeded; the flag is read second, after
    // it has been written.
    EXPECT_TRUE(platform.GetAchievement("Achievement_FinanciallyIndependent", set) && set);
    EXPECT_TRUE(platform.GetAchievement("Achievement_UseItWisely", set) && !set);
    EXPECT_EQ(platform.calls, std::vector<std::string>{"store"});
    // Starts the log afresh, so that the store made by the unlock is not counted with the removal.
    platform.calls.clear();
    rig.Menu().SetCurrentItem(static_cast<uint32_t>(kDebugRemoveAchievements));
    // The result is kept and asserted only after the cleanup: a failed ASSERT returns at once and
    // would leave the global pointer on this local platform.
    const bool played = rig.Play();
    AchievementManager::DestroyInstance();
    SetPlatformServices(nullptr);
    ASSERT_TRUE(played);
    // Twelve clears in id order, then one store, on the platform's services.
    std::vector<std::string> expected;
    // The expected names come from the manager's own table, so the order of the ids is checked
    // together with the names.
    for (int32_t id = 0; id < AchievementManager::kAchievementCount; ++id)
    {
        expected.push_back(std::string("clear ") + AchievementManager::GetApiName(id));
    }
    expected.push_back("store");
    EXPECT_EQ(platform.calls, expected);
}

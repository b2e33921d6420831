// The HUD states over a started match: focus, cursor, action keys, buttons, idle and observe.

#include "StateTestSupport.h"

#include "model/BuildMenu.h"
#include "model/Tile.h"
#include "progress/GameEventListener.h"

#include <algorithm>

namespace
{

class HookLog final : public GameEventListener
{
public:
    void OnEndTurnRequested() override { log.push_back("end turn used"); }
    void OnTilePointed(int32_t tile) override { log.push_back("pointed " + std::to_string(tile)); }
    void OnHudButtonReleased(const String& button) override { log.push_back(std::string("button ") + button.Text()); }
    Texts log;
};

// A build state that keeps itself (the harvester's slot) until the build menu turns it off.
class HarvesterStandIn final : public HudState
{
public:
    HarvesterStandIn(MatchController* controller, InteractionStateMachine& machine)
        : HudState(controller, machine, kActionHarvester, false)
    {
    }

protected:
    int32_t HandleInput(PickResult, int32_t, int32_t, bool) override { return 0; }
};

} // namespace

TEST(HudStates, HoveringFocussesEachTileOnceAndLeavingTheBoardClearsTheFocusOnce)
{
    StateRig rig("frame 1 wait turn\nframe 2 pointer tile 5\nframe 3 pointer tile 6\nframe 4 wait idle\n"
                 "frame 5 pointer 600 500\nframe 6 wait idle\nframe 7 pointer 601 500\nframe 8 wait idle\n",
                 2);
    rig.Start({kSeatHuman, kSeatComputer});
    auto hooks = SharedPtr<HookLog>(new HookLog());
    rig.rig.controller->GetListenerGroup()->Add(SharedPtr<GameEventListener>(hooks));
    ASSERT_TRUE(rig.Play());
    EXPECT_EQ(rig.Commands(), (Texts{"focus 5 0", "focus 6 0", "focus 0 5"}));
    EXPECT_FALSE(rig.Current().HasFocussedTile());
    EXPECT_EQ(rig.rig.input.GetCursor(), 1u);
    // Every update while the pointer rests on a tile tells the listeners, off the board nothing.
    ASSERT_FALSE(hooks->log.empty());
    EXPECT_EQ(hooks->log.front(), "pointed 5");
    EXPECT_EQ(hooks->log.back(), "pointed 6");
    EXPECT_GT(std::count(hooks->log.begin(), hooks->log.end(), "pointed 6"), 1);
}

TEST(HudStates, ACollapsedTileShowsItsLayerCursorButTakesNoFocus)
{
    StateRig rig("frame 1 wait turn\nframe 2 pointer tile 6\nframe 3 wait idle\nframe 4 wait idle\n", 2);
    rig.Start({kSeatHuman, kSeatComputer});
    rig.TileAt(6).SetState(kTileCollapsed);
    ASSERT_TRUE(rig.Play());
    EXPECT_EQ(rig.Commands(), Texts{});
    EXPECT_EQ(rig.rig.input.GetCursor(), rig.TileAt(6).GetNumLayers() + 1);
    EXPECT_GT(rig.rig.input.GetCursor(), 1u);

    // Over the HUD the cursor is the interface's, and a click there is no click on the board.
    rig.forcedOverHud = true;
    rig.Frame();
    EXPECT_EQ(rig.rig.input.GetCursor(), 0u);
}

TEST(HudStates, ActionKeysRequestTheirStateOrSayWhyNot)
{
    struct Case
    {
        const char* key;
        uint32_t credits;
        int32_t selected;
        Texts cues;
        Texts commands;
        int32_t requested;
    };
    const Case cases[] = {
        // Already the selected action: the select cue and nothing else.
        {"F1", 999, kActionHarvester, {"menu_select"}, {}, -1},
        // Nothing to pay with: the harvester cannot be built.
        {"F1", 0, kActionMove, {"menu_cannot"}, {}, -1},
        {"F1", 999, kActionMove, {"menu_select"}, {}, kInteractionPlaceHarvester},
        // A carrier is bought at once, with its own cue and the key's.
        {"F8", 999, kActionMove, {"menu_select", "menu_select"}, {"carrier"}, -1},
        {"F8", 0, kActionMove, {"menu_cannot", "menu_cannot"}, {}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " credits " + std::to_string(c.credits));
        StateRig rig(std::string("frame 1 wait turn\nframe 2 key down ") + c.key + "\nframe 3 key up " + c.key + "\n", 2);
        rig.Start({kSeatHuman, kSeatComputer});
        ASSERT_TRUE(rig.RunUntil([&] { return rig.LocalTurnReady(); }));
        rig.Current().SetCredits(c.credits);
        // Carriers are bought where a barracks stands.
        rig.TileAt(0).AddBarrack();
        rig.TileAt(0).SetBarrackActive(true);
        rig.Session().GetBuildMenu().SetSelectedAction(c.selected);
        rig.RunUntil([&] { return rig.devices.source.GetFrame() >= 2; });
        EXPECT_EQ(rig.cues, c.cues);
        if (c.requested >= 0)
        {
            EXPECT_TRUE(rig.Machine().IsPending());
            EXPECT_EQ(rig.Machine().GetRequestedIndex(), c.requested);
        }
        else
        {
            EXPECT_FALSE(rig.Machine().IsPending());
        }
        rig.RunUntil([&] { return rig.Machine().WouldUpdateState(); });
        EXPECT_EQ(rig.Commands(), c.commands);
    }
}

TEST(HudStates, TheLastAffordableStructurePlacedHandsOverToMoving)
{
    StateRig rig("frame 1 wait turn\nframe 2 key down F1\nframe 3 key up F1\n", 2);
    rig.Start({kSeatHuman, kSeatComputer});
    rig.Machine().ReplaceState(kInteractionPlaceHarvester,
                               std::make_unique<HarvesterStandIn>(rig.rig.controller.get(), rig.Machine()));
    rig.Current().SetCredits(999);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Machine().GetCurrentIndex() == kInteractionPlaceHarvester; }));
    EXPECT_EQ(rig.Session().GetBuildMenu().GetSelectedAction(), kActionHarvester);
    rig.RunUntil([&] { return rig.Machine().WouldUpdateState(); });
    rig.Frame();
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionPlaceHarvester);

    // As if the harvester just placed took the last credits.
    rig.Current().SetCredits(0);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Machine().GetCurrentIndex() == kInteractionMoveUnits; }, 60));
    EXPECT_EQ(HudState::GetLastLeftAction(), kActionHarvester);
}

TEST(HudStates, AButtonReleasedWhileWaitingIsDropped)
{
    StateRig rig("frame 1 wait turn\n", 2);
    rig.Start({kSeatHuman, kSeatComputer});
    auto hooks = SharedPtr<HookLog>(new HookLog());
    rig.rig.controller->GetListenerGroup()->Add(SharedPtr<GameEventListener>(hooks));
    rig.Current().SetCredits(999);
    rig.TileAt(0).AddBarrack();
    rig.TileAt(0).SetBarrackActive(true);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.LocalTurnReady(); }));
    rig.Frame();

    rig.Machine().SetWaitForIdle();
    rig.rig.ui.GetReleasedSignal().Emit(String("btnTaxi"));
    EXPECT_EQ(rig.cues, Texts{});
    EXPECT_EQ(hooks->log, Texts{});

    rig.RunUntil([&] { return rig.Machine().WouldUpdateState(); });
    rig.rig.ui.GetReleasedSignal().Emit(String("btnTaxi"));
    EXPECT_EQ(rig.cues, Texts{"menu_select"});
    EXPECT_EQ(hooks->log, Texts{"button btnTaxi"});
    rig.RunUntil([&] { return rig.Machine().WouldUpdateState(); });
    EXPECT_EQ(rig.Commands(), Texts{"carrier"});
}

// The frame's move and range-view items are buttons like the others: a click does what C does,
// and the move item takes a build state back to moving.
TEST(HudStates, TheMoveAndRangeViewItemsSwitchStatesAsTheirKeysDo)
{
    StateRig rig("frame 1 wait turn\n", 2);
    rig.Start({kSeatHuman, kSeatComputer});
    ASSERT_TRUE(rig.RunUntil([&] { return rig.LocalTurnReady(); }));
    rig.Frame();
    struct Case
    {
        const char* button;
        Texts cues;
        int32_t state;
        int32_t selected;
    };
    // In turn: into the range view, its button again leaves it as its key does, in again, out by
    // the move item.
    const Case cases[] = {
        {"btnRangeView", {"menu_select"}, kInteractionRangeView, kActionRangeInformation},
        {"btnRangeView", {"interface_generic_undo"}, kInteractionMoveUnits, kActionMove},
        {"btnRangeView", {"menu_select"}, kInteractionRangeView, kActionRangeInformation},
        {"btnMove", {"menu_select"}, kInteractionMoveUnits, kActionMove},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        rig.cues.clear();
        rig.rig.ui.OnButtonRolledOver(String(c.button));
        // The range view is no build-menu item: pointing at it must not make it the focussed one,
        // whose reason line would then say it is not available.
        if (std::string(c.button) == "btnRangeView")
        {
            EXPECT_NE(rig.Session().GetBuildMenu().GetFocussedAction(), kActionRangeInformation);
        }
        rig.rig.ui.GetReleasedSignal().Emit(String(c.button));
        rig.rig.ui.OnButtonRolledOut(String(c.button));
        EXPECT_EQ(rig.cues, c.cues);
        ASSERT_TRUE(rig.RunUntil([&] {
            return rig.Machine().GetCurrentIndex() == c.state && rig.Machine().WouldUpdateState();
        }));
        EXPECT_EQ(rig.Session().GetBuildMenu().GetSelectedAction(), c.selected);
    }
}

TEST(HudStates, EndTurnByButtonAndKeyInALocalMatchAndInATutorial)
{
    struct Case
    {
        GameMode mode;
        bool byKey;
        bool ended;
    };
    const Case cases[] = {
        {kGameModeLocal, false, true},
        {kGameModeLocal, true, true},
        {kGameModeTutorial, false, false},
        {kGameModeTutorial, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.byKey ? " key" : " button"));
        StateRig rig(c.byKey ? "frame 1 wait turn\nframe 2 key down LeftShift\nframe 2 key down E\n"
                               "frame 3 key up E\nframe 3 key up LeftShift\n"
                             : "frame 1 wait turn\n",
                     2);
        rig.Start({kSeatHuman, kSeatComputer}, c.mode);
        auto hooks = SharedPtr<HookLog>(new HookLog());
        rig.rig.controller->GetListenerGroup()->Add(SharedPtr<GameEventListener>(hooks));
        ASSERT_TRUE(rig.RunUntil([&] { return rig.LocalTurnReady(); }));
        if (c.byKey)
        {
            rig.RunUntil([&] { return rig.devices.source.GetFrame() >= 2; });
        }
        else
        {
            rig.rig.ui.GetReleasedSignal().Emit(String("btnEndTurn"));
        }
        if (c.ended)
        {
            EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionIdle);
            EXPECT_EQ(rig.cues, Texts{"interface_timer_confirm_endturn"});
        }
        else
        {
            EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
            EXPECT_EQ(rig.cues, Texts{});
            EXPECT_EQ(hooks->log.back(), "end turn used");
        }
    }
}

TEST(IdleAndObserve, EndTurnSkipsTheComputersPausesExceptOnline)
{
    struct Case
    {
        GameMode mode;
        std::vector<int32_t> seats;
        bool pausesAfter;
    };
    const Case cases[] = {
        {kGameModeLocal, {kSeatComputer, kSeatHuman}, false},
        {kGameModeOnline, {kSeatRemote, kSeatHuman}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        StateRig rig("frame 3 key down LeftShift\nframe 3 key down E\nframe 4 key up E\n", 2);
        ScriptedController& controller = rig.Start(c.seats, c.mode);
        rig.RunUntil([&] { return rig.devices.source.GetFrame() >= 4; });
        EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionIdle);
        EXPECT_EQ(controller.AreAiPausesEnabled(), c.pausesAfter);
        rig.rig.controller->SetAiPausesEnabled(true);
        rig.rig.ui.GetReleasedSignal().Emit(String("btnEndTurn"));
        EXPECT_EQ(controller.AreAiPausesEnabled(), c.pausesAfter);
        EXPECT_EQ(rig.Commands(), Texts{});
    }
}

// The birds are tried on a left release while both modifiers are held, also when they went down in
// that very frame; a modifier released in the frame of the click is no longer held.
TEST(IdleAndObserve, ALeftReleaseWithControlAndShiftHeldTriesTheBirds)
{
    const struct
    {
        const char* name;
        const char* script;
        int picks;
    } cases[] = {
        {"both held", "frame 3 key down LeftControl\nframe 3 key down LeftShift\nframe 4 button down left\n"
                      "frame 5 button up left\n", 1},
        {"all in one frame", "frame 4 button down left\nframe 5 key down LeftControl\nframe 5 key down LeftShift\n"
                             "frame 5 button up left\n", 1},
        {"shift let go with the click", "frame 3 key down LeftControl\nframe 3 key down LeftShift\n"
                                        "frame 4 button down left\nframe 5 key up LeftShift\nframe 5 button up left\n", 0},
        {"control only", "frame 3 key down LeftControl\nframe 4 button down left\nframe 5 button up left\n", 0},
        {"held without a click", "frame 3 key down LeftControl\nframe 3 key down LeftShift\n", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The pointer below the board strip: the click selects nothing.
        StateRig rig(std::string("frame 2 pointer 500 300\n") + c.script, 2);
        // The idle state runs while another player plays.
        rig.Start({kSeatComputer, kSeatHuman});
        rig.RunUntil([&] { return rig.devices.source.GetFrame() >= 7; });
        EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionIdle);
        EXPECT_EQ(rig.birdPicks, c.picks);
    }
}

TEST(IdleAndObserve, ARemoteHumansTurnSwitchesWithoutWaitingForItsActions)
{
    StateRig rig("", 2);
    rig.Start({kSeatRemote, kSeatHuman}, kGameModeOnline);
    rig.RunUntil([&] { return rig.rig.controller->GetState() == kMatchStatePlaying; });
    // The remote player's waiting action never finishes; the switch happens all the same.
    rig.Machine().RequestState(kInteractionObserve);
    rig.Frame();
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionObserve);
}

TEST(HudStates, APicksRowCountsColumnsAndItsColumnTheTilesDownOne)
{
    // Five columns of three tiles: tile index = 3 × column + row, and the pick names the column first.
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer}, kGameModeLocal, 5, 3);
    const MatchSession& session = match.Session();
    struct Case
    {
        int32_t row;
        int32_t column;
        int32_t tile;
    };
    const Case cases[] = {{0, 0, 0}, {0, 2, 2}, {1, 0, 3}, {4, 2, 14}, {5, 0, -1}, {0, 3, -1}, {-1, 0, -1}};
    for (const Case& c : cases)
    {
        const Tile* tile = FindPickedTile(session, c.row, c.column);
        EXPECT_EQ(tile != nullptr ? static_cast<int32_t>(tile->GetIndex()) : -1, c.tile) << c.row << ", " << c.column;
    }
}

// A structure built this turn is not active until the player's next turn: buying at it is refused
// with the frame's reason and the refusal cue, and allowed once it is active.
TEST(HudStates, BuyingAtAStructureBuiltThisTurnIsRefusedWithItsReason)
{
    struct Case
    {
        const char* button;
        int32_t action;
        bool cannon;
        bool active;
        int32_t reason;
        Texts cues;
        int32_t requested;
    };
    const Case cases[] = {
        {"btnWalker", kActionWalker, false, false, kReasonNoActiveBarrack, {"menu_cannot"}, -1},
        {"btnWalker", kActionWalker, false, true, kReasonAvailable, {"menu_select"}, kInteractionBuySoldiers},
        {"btnAmmo", kActionAmmunition, true, false, kReasonNoActiveCannon, {"menu_cannot"}, -1},
        {"btnAmmo", kActionAmmunition, true, true, kReasonAvailable, {"menu_select"}, kInteractionBuyShells},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.button) + (c.active ? " active" : " built this turn"));
        StateRig rig("frame 1 wait turn\n", 2);
        rig.Start({kSeatHuman, kSeatComputer});
        ASSERT_TRUE(rig.RunUntil([&] { return rig.LocalTurnReady(); }));
        rig.Current().SetCredits(999);
        Tile& tile = rig.TileAt(0);
        if (c.cannon)
        {
            tile.AddCannon();
            tile.SetCannonActive(c.active);
        }
        else
        {
            tile.AddBarrack();
            tile.SetBarrackActive(c.active);
        }
        BuildMenu& menu = rig.Session().GetBuildMenu();
        menu.Refresh(rig.Current());
        // The pointer rolled over the button: the frame shows the focussed action's reason.
        menu.SetFocussedAction(c.action);
        EXPECT_EQ(menu.GetFocussedReason(), c.reason);
        rig.rig.ui.GetReleasedSignal().Emit(String(c.button));
        EXPECT_EQ(rig.cues, c.cues);
        EXPECT_EQ(rig.Machine().IsPending(), c.requested >= 0);
        if (c.requested >= 0)
        {
            EXPECT_EQ(rig.Machine().GetRequestedIndex(), c.requested);
        }
    }
}

// Firing, building, buying, power harvests and the range view by pointer, wheel and keys, over a
// started two-player match on deep land: the local player 0 holds tile 0 (and tile 1 with two
// start tiles), the computer player 1 tile 4.

#include "StateTestSupport.h"

#include "match/TileActionStates.h"
#include "model/ActionTargetSet.h"
#include "model/ActionTargets.h"
#include "ui/UiSystem.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

#include <memory>

namespace
{

// Shared by the soldier and the shell amounts so both read alike. The suffixes come in a fixed
// order, single before sound: 2 with both flags becomes "soldier amount 2 single sound". The tests
// compare whole strings, so a change of wording or order here changes their expected texts.
std::string Amount(const char* what, int32_t amount, bool single, bool sound)
{
    return std::string(what) + " " + std::to_string(amount) + (single ? " single" : "") + (sound ? " sound" : "");
}

// The commands of these states as short texts; the rest as the move tests write them.
std::string DescribeTileAction(const GameEvent& event)
{
    // The casts are tried from top to bottom and the first that fits returns. The words chosen
    // matter beyond reading, because TileActionRig::Only picks commands out by how their text
    // begins.
    if (auto* e = dynamic_cast<const SelectCannonCommand*>(&event))
    {
        return "cannon " + std::to_string(e->GetSourceTileId());
    }
    if (auto* e = dynamic_cast<const SelectCannonTargetCommand*>(&event))
    {
        // Without the select flag the command withdraws the target, so its tile id is left out.
        // "no aim" does not begin with "aim", so a test that wants both has to ask for both
        // prefixes.
        return e->GetSelectTarget() ? "aim " + std::to_string(e->GetTargetTileId()) : "no aim";
    }
    if (dynamic_cast<const DeselectCannonCommand*>(&event) != nullptr)
    {
        return "deselect cannon";
    }
    if (auto* e = dynamic_cast<const ShowRangeInfoCommand*>(&event))
    {
        // The kind of range is written as its plain number after the tile, as in "range 0 2".
        // Expected texts therefore depend on the numeric values of the range types.
        return "range " + std::to_string(e->GetTileId()) + " " + std::to_string(e->GetRangeInfoType());
    }
    if (auto* e = dynamic_cast<const FireShellCommand*>(&event))
    {
        return "fire " + std::to_string(e->GetSourceTileId()) + " " + std::to_string(e->GetTargetTileId());
    }
    if (auto* e = dynamic_cast<const ManualHarvestCommand*>(&event))
    {
        // The prefix "harvest" also matches the "harvester" texts below, while "harvester" does
        // not match this one.
        return "harvest " + std::to_string(e->GetTileId());
    }
    if (auto* e = dynamic_cast<const BuildHarvesterCommand*>(&event))
    {
        return "harvester " + std::to_string(e->GetTileId());
    }
    if (auto* e = dynamic_cast<const BuildCannonCommand*>(&event))
    {
        return "build cannon " + std::to_string(e->GetTileId());
    }
    if (auto* e = dynamic_cast<const BuildBarrackCommand*>(&event))
    {
        return "barracks " + std::to_string(e->GetTileId());
    }
    if (auto* e = dynamic_cast<const BuildSoldiersCommand*>(&event))
    {
        // "soldiers 1 x2" is the purchase, "soldier amount 2" the choice before it. The prefix
        // "soldier" finds both, "soldier amount" the choice alone.
        return "soldiers " + std::to_string(e->GetTileId()) + " x" + std::to_string(e->GetNumber());
    }
    if (auto* e = dynamic_cast<const BuildShellsCommand*>(&event))
    {
        return "shells " + std::to_string(e->GetTileId()) + " x" + std::to_string(e->GetNumber());
    }
    if (auto* e = dynamic_cast<const SetSoldiersToBuildCommand*>(&event))
    {
        return Amount("soldier amount", e->GetNumSoldiersToBuild(), e->GetSingleUnitBuild(), e->GetMustPlaySound());
    }
    if (auto* e = dynamic_cast<const SetShellsToBuildCommand*>(&event))
    {
        return Amount("shell amount", e->GetNumShellsToBuild(), e->GetSingleShellBuild(), e->GetMustPlaySound());
    }
    // A command known to neither function ends up as an empty string, which Commands() drops, so
    // the expected lists need not mention the turn's own events.
    return StateRig::Describe(event);
}

// A rig whose record names these states' commands too.
struct TileActionRig : StateRig
{
    TileActionRig(const std::string& script, uint32_t soldiers = 3, int32_t startTiles = 1)
        : StateRig(script, 2, soldiers, startTiles)
    {
        // Must come first: it sets up the match that Current() and TileAt() below reach into, and
        // it installs the plain recorder that the next statement replaces.
        Start({kSeatHuman, kSeatComputer});
        // Replaces the recorder set by Start rather than adding to it, so a command is written
        // down once. Assigned before Start, it would be overwritten and the cannon and build
        // commands would be lost from the record.
        rig.controller->onActionFinished = [this](const GameEvent& event) {
            commands.push_back(DescribeTileAction(event));
        };
        Current().SetCredits(200);
        // Deep land: a shell or a power harvest sinks no tile at once.
        for (uint32_t i = 0; i < 16; ++i)
        {
            TileAt(i).SetNumLayers(3);
        }
    }

    // The played commands that start with one of the prefixes, in order.
    Texts Only(std::initializer_list<const char*> prefixes) const
    {
        // Reads the whole record since the rig was made, so a list checked after a second PlayMore
        // still holds what the first one produced.
        Texts out;
        for (const std::string& c : Commands())
        {
            for (const char* prefix : prefixes)
            {
                // rfind with position 0 can match at the very start of the text and nowhere else.
                // "cannon" thus finds "cannon 0" but not "build cannon 0", and "deselect" finds
                // both "deselect" and "deselect cannon".
                if (c.rfind(prefix, 0) == 0)
                {
                    out.push_back(c);
                    // A command that fits two of the prefixes is still listed once.
                    break;
                }
            }
        }
        return out;
    }
    // The cast is unchecked and relies on the machine holding a CannonModeState under this index.
    CannonModeState& Cannon() { return *static_cast<CannonModeState*>(Machine().GetState(kInteractionCannonMode)); }

    // Call it before the script is played, so that the states meet the finished cannon from the
    // first frame on. With 0 shells the tile has an active cannon that has nothing to fire, which
    // the tests for the unavailable phase and for buying shells use.
    void ArmCannon(uint32_t tile, uint32_t shells)
    {
        Tile& t = TileAt(tile);
        t.AddCannon();
        t.SetCannonActive(true);
        // Total and active shells are set to the same number, so no shell is left waiting to
        // become usable.
        t.SetNumTotalShells(shells);
        t.SetNumActiveShells(shells);
    }
    // Takes the Tile methods as member pointers, so one helper serves harvesters and barracks. The
    // structure is added first and then made active.
    void AddActive(uint32_t tile, void (Tile::*add)(), void (Tile::*activate)(bool))
    {
        (TileAt(tile).*add)();
        (TileAt(tile).*activate)(true);
    }
};

// Tiles in and out of a cannon's reach from tile 0, found by the rules themselves.
struct Reach
{
    // -1 stands for "no such tile found". Tests assert that a field is at least 0 before they turn
    // it into a script line, where "tile -1" would make no sense.
    int32_t inRange = -1;
    int32_t outOfRange = -1;
    int32_t alsoInRange = -1;
};

// Asking the rules instead of writing tile numbers down keeps the tests valid if the cannon's
// reach or the board's layout changes.
Reach CannonReachFromZero(TileActionRig& rig)
{
    // The unique_ptr takes over the returned set and frees it at the end of the function. A null
    // set counts as nothing in reach, so every tile checked is then out of range.
    std::unique_ptr<ActionTargetSet> targets(GetActionTargets(rig.Session(), rig.TileAt(0), kRangeCannon));
    Reach reach;
    // Starts at 1 because tile 0 is where the cannon stands.
    for (uint32_t i = 1; i < 16; ++i)
    {
        const bool in = targets != nullptr && targets->Contains(i);
        // Tiles are visited in rising order, so inRange gets the lowest tile in reach and
        // alsoInRange the next one. Further tiles in reach match no branch. A valid alsoInRange
        // therefore implies a valid inRange.
        if (in && reach.inRange < 0)
        {
            reach.inRange = static_cast<int32_t>(i);
        }
        else if (in && reach.alsoInRange < 0)
        {
            reach.alsoInRange = static_cast<int32_t>(i);
        }
        else if (!in && reach.outOfRange < 0)
        {
            reach.outOfRange = static_cast<int32_t>(i);
        }
    }
    return reach;
}

// One line of input script. The closing newline lets the helpers' results be joined with + into a
// longer script.
std::string Line(int32_t frame, const std::string& what)
{
    return "frame " + std::to_string(frame) + " " + what + "\n";
}

// Takes up three frames: Click(7) presses in 7, releases in 8 and waits in 9, so the next line
// belongs in frame 10. The wait keeps later input back until the machine reads input again.
std::string Click(int32_t frame)
{
    return Line(frame, "button down left") + Line(frame + 1, "button up left") + Line(frame + 2, "wait idle");
}

// Spans three frames like Click: Key(2, "F5") covers 2 to 4, which is why scripts go on at frame 5
// after it.
std::string Key(int32_t frame, const char* key)
{
    return Line(frame, std::string("key down ") + key) + Line(frame + 1, std::string("key up ") + key) +
           Line(frame + 2, "wait idle");
}

// F5 and a click on the cannon at tile 0.
std::string SelectCannon()
{
    // Uses frames 1 to 9, so lines joined to it in the same script start at frame 10. The cannon
    // has to be armed before this is played, or there is none to select.
    return Line(1, "wait turn") + Key(2, "F5") + Line(5, "pointer tile 0") + Line(6, "wait idle") + Click(7);
}

} // namespace

// Plays more lines, their frames counted from where the script stands.
bool PlayMore(TileActionRig& rig, const std::string& lines)
{
    // Read reports a line it cannot parse as a test failure by itself. Play returns false if the
    // script or the wait for the machine exceeds its frame limit, hence the ASSERT_TRUE around the
    // calls.
    rig.devices.source.Append(ScriptedDevices::Read(lines));
    return rig.Play();
}

// Takes one cannon through its whole course on a single rig: pointing out of reach, pointing in
// reach, then firing. Each step builds on the phase and the record the previous one left, so they
// cannot be reordered.
TEST(CannonMode, AimingShowsATargetOnlyInRangeAndAClickFiresAtIt)
{
    TileActionRig rig(SelectCannon());
    // Making the rig only loads the script; the first PlayMore below runs it together with the
    // added lines. That leaves time to arm the cannon here.
    rig.ArmCannon(0, 2);
    const Reach reach = CannonReachFromZero(rig);
    ASSERT_GE(reach.inRange, 0);
    ASSERT_GE(reach.outOfRange, 0);
    const std::string out = std::to_string(reach.outOfRange);
    const std::string in = std::to_string(reach.inRange);

    // Out of range: aiming goes on and nothing is shown, however long the pointer stays.
    ASSERT_TRUE(PlayMore(rig, Line(1, "pointer tile " + out) + Line(2, "wait idle") + Line(3, "wait idle") +
                                  Line(4, "wait idle")));
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionCannonMode);
    EXPECT_EQ(rig.Cannon().GetPhase(), kCannonChooseTarget);
    EXPECT_EQ(rig.Cannon().GetAimMode(), kAimAiming);
    // The tile out of reach is still recorded as aimed at. What is missing is a second range
    // command: the one present is the cannon's own, from its selection.
    EXPECT_EQ(rig.Only({"cannon", "aim", "range"}), (Texts{"range 0 2", "cannon 0", "aim " + out}));

    ASSERT_TRUE(PlayMore(rig, Line(1, "pointer tile " + in) + Line(2, "wait idle") + Line(3, "wait idle")));
    EXPECT_EQ(rig.Cannon().GetAimMode(), kAimTargetShown);

    // The click fills frames 1 to 3. The extra wait in frame 4 lets the shot finish and the
    // machine settle before the state is read.
    ASSERT_TRUE(PlayMore(rig, Click(1) + Line(4, "wait idle")));
    // The select action shows the cannon's range itself; the shown target replaces it, and the
    // selection is reset before the shell flies.
    const Texts expected = {"range 0 2", "cannon 0",     "aim " + out,    "aim " + in,       "reset",
                            "range " + in + " 7", "reset", "fire 0 " + in, "deselect cannon"};
    // The list covers the run from its start, including the two aiming steps already checked
    // above.
    EXPECT_EQ(rig.Only({"cannon", "aim", "range", "reset", "fire", "deselect"}), expected);
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
    // Firing must leave neither a source nor a target on the player, since the move state that
    // takes over works with selections of its own.
    EXPECT_FALSE(rig.Current().HasSourceTile());
    EXPECT_FALSE(rig.Current().HasTargetTile());
    // The complete list of cues, so an extra sound anywhere in the run fails here too.
    EXPECT_EQ(rig.cues, (Texts{"menu_select", "interface_cannonmode_deselect"}));
}

TEST(CannonMode, AClickFiresAtTheShownTargetThoughThePointerReachedAnotherTileThatFrame)
{
    TileActionRig rig(SelectCannon());
    rig.ArmCannon(0, 2);
    const Reach reach = CannonReachFromZero(rig);
    // Checking the second tile is enough, as it is filled in only after inRange.
    ASSERT_GE(reach.alsoInRange, 0);
    const std::string in = std::to_string(reach.inRange);
    ASSERT_TRUE(PlayMore(rig, Line(1, "pointer tile " + in) + Line(2, "wait idle") + Line(3, "wait idle")));
    ASSERT_EQ(rig.Cannon().GetAimMode(), kAimTargetShown);

    // The button goes down over the shown target. In frame 2 the pointer moves to another tile in
    // reach and the button comes up, both in the same frame. The shot must still go to the tile
    // whose target was on show, not to the one now under the pointer.
    ASSERT_TRUE(PlayMore(rig, Line(1, "button down left") + Line(2, "pointer tile " + std::to_string(reach.alsoInRange)) +
                                  Line(2, "button up left") + Line(3, "wait idle") + Line(4, "wait idle")));
    EXPECT_EQ(rig.Only({"fire"}), Texts{"fire 0 " + in});
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
}

TEST(CannonMode, LeavingTheShownTargetGoesBackToAimingWithTheCannonsRange)
{
    struct Case
    {
        const char* what;
        bool offBoard;
    };
    const Case cases[] = {{"another tile in reach", false}, {"off the board", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TileActionRig rig(SelectCannon());
        rig.ArmCannon(0, 2);
        const Reach reach = CannonReachFromZero(rig);
        ASSERT_GE(reach.alsoInRange, 0);
        const std::string in = std::to_string(reach.inRange);
        const std::string other = std::to_string(reach.alsoInRange);
        ASSERT_TRUE(
            PlayMore(rig, Line(1, "pointer tile " + in) + Line(2, "wait idle") + Line(3, "wait idle")));
        ASSERT_EQ(rig.Cannon().GetAimMode(), kAimTargetShown);
        // Remembers how long the filtered record is before the pointer leaves. The same prefixes
        // are used again below, so this count marks where the new entries begin.
        const size_t shown = rig.Only({"aim", "no aim", "range", "reset"}).size();

        // The point 600, 500 is below the strip of tile cells, which ends at y 20, and above the
        // button row, which starts at y 600. It therefore picks nothing and does not count as over
        // the HUD.
        const std::string where = c.offBoard ? "pointer 600 500" : "pointer tile " + other;
        ASSERT_TRUE(
            PlayMore(rig, Line(1, where) + Line(2, "wait idle") + Line(3, "wait idle") + Line(4, "wait idle")));
        const Texts all = rig.Only({"aim", "no aim", "range", "reset"});
        const Texts after(all.begin() + static_cast<std::ptrdiff_t>(shown), all.end());
        // The cannon's own range comes back before anything else is shown.
        const Texts expected =
            c.offBoard ? Texts{"no aim", "reset", "range 0 2"}
                       : Texts{"aim " + other, "reset", "range 0 2", "reset", "range " + other + " 7"};
        EXPECT_EQ(after, expected);
        EXPECT_EQ(rig.Cannon().GetPhase(), kCannonChooseTarget);
        // Off the board the state falls back to plain aiming. On the other tile it passes through
        // aiming and, after the waits, shows the new target, so the mode is the same as before but
        // for a different tile.
        EXPECT_EQ(rig.Cannon().GetAimMode(), c.offBoard ? kAimAiming : kAimTargetShown);
        EXPECT_EQ(rig.Current().HasTargetTile(), !c.offBoard);
        // Nothing was clicked after the target was shown, so neither way of leaving it may fire.
        EXPECT_EQ(rig.Only({"fire"}), Texts{});
    }
}

TEST(CannonMode, AClickBesideTheBoardSelectsNothingAndCancellingUndoesWhileChoosingOrAiming)
{
    struct Case
    {
        const char* what;
        std::string lines;
        // The full list of cannon commands expected; empty means that no cannon was ever selected.
        Texts cannonCommands;
        std::string lastCue;
        int32_t state;
    };
    // The cannon tile is focussed when the pointer leaves the board with the button released.
    const std::string beside = Line(5, "pointer tile 0") + Line(6, "wait idle") + Line(7, "button down left") +
                               Line(8, "pointer 600 500") + Line(8, "button up left") + Line(9, "wait idle") +
                               Line(10, "wait idle");
    const Case cases[] = {
        {"click beside the board", Line(1, "wait turn") + Key(2, "F5") + beside, {}, "menu_select",
         kInteractionCannonMode},
        {"escape choosing the cannon", Line(1, "wait turn") + Key(2, "F5") + Key(5, "Escape") + Line(8, "wait idle"),
         {}, "interface_generic_undo", kInteractionMoveUnits},
        {"right-click choosing the cannon", Line(1, "wait turn") + Key(2, "F5") + Line(5, "button down right") +
                                                Line(6, "button up right") + Line(7, "wait idle") + Line(8, "wait idle"),
         {}, "interface_generic_undo", kInteractionMoveUnits},
        {"right-click aiming", SelectCannon() + Line(10, "button down right") + Line(11, "button up right") +
                                   Line(12, "wait idle") + Line(13, "wait idle"),
         {"cannon 0", "deselect cannon"}, "interface_generic_undo", kInteractionMoveUnits},
        // Tile 2 is in the cannon's reach: its target is shown when Escape comes.
        {"escape with the target shown", SelectCannon() + Line(10, "pointer tile 2") + Line(11, "wait idle") +
                                             Line(12, "wait idle") + Key(13, "Escape") + Line(16, "wait idle"),
         {"cannon 0", "deselect cannon"}, "interface_generic_undo", kInteractionMoveUnits},
        // Beside the board while aiming: back to choosing a cannon.
        {"beside the board aiming", SelectCannon() + Line(10, "pointer 600 500") + Line(11, "wait idle") + Click(12),
         {"cannon 0", "deselect cannon"}, "interface_cannonmode_deselect", kInteractionCannonMode},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TileActionRig rig(c.lines);
        rig.ArmCannon(0, 2);
        ASSERT_TRUE(rig.Play());
        // "no aim" and "fire" are asked for although no case expects them, so either one turning
        // up fails the comparison. "aim" is left out because the case with a shown target does
        // aim.
        EXPECT_EQ(rig.Only({"cannon", "deselect", "no aim", "fire"}), c.cannonCommands);
        ASSERT_FALSE(rig.cues.empty());
        EXPECT_EQ(rig.cues.back(), c.lastCue);
        EXPECT_EQ(rig.Machine().GetCurrentIndex(), c.state);
        EXPECT_FALSE(rig.Current().HasSourceTile());
        // The phase is checked only where cannon mode is still active. There it must be back at
        // choosing a cannon, whether one was selected before or not.
        if (c.state == kInteractionCannonMode)
        {
            EXPECT_EQ(rig.Cannon().GetPhase(), kCannonChooseSource);
        }
    }
}

TEST(CannonMode, WithNoCannonAbleToFireOnlyCancellingIsLeft)
{
    TileActionRig rig(Line(1, "wait turn") + Line(2, "pointer tile 0") + Line(3, "wait idle") + Click(4));
    // A cannon without shells: it exists and is active, yet cannot fire.
    rig.ArmCannon(0, 0);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.LocalTurnReady(); }));
    // Requests the state from the machine directly instead of through a key, once the local turn
    // is ready to take it.
    rig.Machine().RequestState(kInteractionCannonMode);
    // The predicate is tested after every frame because the unavailable phase does not last: by
    // the end of the script the state has gone back to moving. A check made only after Play would
    // miss it.
    ASSERT_TRUE(rig.RunUntil([&] {
        return rig.Machine().GetCurrentIndex() == kInteractionCannonMode && rig.Cannon().GetPhase() == kCannonUnavailable;
    }));
    ASSERT_TRUE(rig.Play());
    EXPECT_EQ(rig.Only({"cannon"}), Texts{});
    // The build menu no longer offers shooting: the state hands back to moving by itself.
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
}

TEST(SelfDestruct, AClickBesideTheBoardHarvestsNothingAndOneOnTheTileHarvestsIt)
{
    // Tile 0 is focussed when the pointer leaves the board with the button released.
    TileActionRig rig(Line(1, "wait turn") + Key(2, "F2") + Line(5, "pointer tile 0") + Line(6, "wait idle") +
                          Line(7, "button down left") + Line(8, "pointer 600 500") +
                          Line(8, "button up left") + Line(9, "wait idle") + Line(10, "wait idle"),
                      3, 2);
    // The harvester has to be there before the script runs, because F2 and the click on tile 0 act
    // on it.
    rig.AddActive(0, &Tile::AddHarvester, &Tile::SetHarvesterActive);
    ASSERT_TRUE(rig.Play());
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionSelfDestruct);
    EXPECT_EQ(rig.Only({"harvest"}), Texts{});

    // The board's highlights are off while the harvest plays and on again once the state is left.
    LevelScene& scene = *rig.rig.controller->GetLevelScene();
    ASSERT_NE(scene.GetTileNodeSlot(5), nullptr);
    // Starts as true so that the EXPECT_FALSE below also fails if no harvest command arrives and
    // the value is never sampled.
    bool highlightsDuringHarvest = true;
    // This takes the place of the rig's recorder, so it has to write the commands down itself.
    // Without the push_back the harvest would be missing from the list checked at the end.
    rig.rig.controller->onActionFinished = [&](const GameEvent& event) {
        if (dynamic_cast<const ManualHarvestCommand*>(&event) != nullptr)
        {
            highlightsDuringHarvest = scene.GetTileNodeSlot(5)->AreHighlightsEnabled();
        }
        rig.commands.push_back(DescribeTileAction(event));
    };
    ASSERT_TRUE(PlayMore(rig, Line(1, "pointer tile 0") + Line(2, "wait idle") + Click(3) + Line(6, "wait idle")));
    EXPECT_FALSE(highlightsDuringHarvest);
    EXPECT_TRUE(scene.GetTileNodeSlot(5)->AreHighlightsEnabled());
    // Shown, reset when the pointer left, shown again.
    EXPECT_EQ(rig.Only({"range", "reset", "harvest"}),
              (Texts{"range 0 5", "reset", "range 0 5", "reset", "harvest 0"}));
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
}

TEST(PlaceStructure, AClickWhereTheActionIsNotAllowedDoesNothingAndOneOnAnOwnTileBuilds)
{
    struct Case
    {
        const char* key;
        int32_t state;
        std::string build;
        Texts ranges;
    };
    // The harvester shows its neighbours and the cannon its reach for each hovered tile.
    const Case cases[] = {
        {"F1", kInteractionPlaceHarvester, "harvester 0", {"range 4 4", "range 0 4"}},
        {"F3", kInteractionPlaceCannon, "build cannon 0", {"range 4 3", "range 0 3"}},
        {"F6", kInteractionPlaceBarracks, "barracks 0", {}},
    };
    // A new rig for each key, so credits, structures and the record start afresh.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // Player 1's tile 4 first.
        TileActionRig rig(Line(1, "wait turn") + Key(2, c.key) + Line(5, "pointer tile 4") + Line(6, "wait idle") +
                          Click(7));
        ASSERT_TRUE(rig.Play());
        EXPECT_EQ(rig.Machine().GetCurrentIndex(), c.state);
        EXPECT_EQ(rig.Only({"harvester", "build", "barracks"}), Texts{});

        // The same state now gets a click on the player's own tile, without the key being pressed
        // again: the refused click must have left the state usable.
        ASSERT_TRUE(PlayMore(rig, Line(1, "pointer tile 0") + Line(2, "wait idle") + Click(3) + Line(6, "wait idle")));
        // The record still covers the first click, so a single entry proves both that the refused
        // click built nothing and that the second built once.
        EXPECT_EQ(rig.Only({"harvester", "build", "barracks"}), Texts{c.build});
        EXPECT_EQ(rig.Only({"range"}), c.ranges);
        EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
        // Building must also take away the range shown for the hovered tile.
        EXPECT_FALSE(rig.Session().HasActionTargets());
    }
}

TEST(BuySoldiers, AnotherOwnBarracksReclampsTheAmountSilently)
{
    // Four may be bought at tile 0 in a turn, two at the nearly full tile 1.
    TileActionRig rig(Line(1, "wait turn") + Key(2, "F7") + Line(5, "pointer tile 0") + Line(6, "wait idle") +
                          Key(7, "End") + Line(10, "pointer tile 1") + Line(11, "wait idle") + Click(12) +
                          Line(15, "wait idle"),
                      3, 2);
    rig.AddActive(0, &Tile::AddBarrack, &Tile::SetBarrackActive);
    rig.AddActive(1, &Tile::AddBarrack, &Tile::SetBarrackActive);
    rig.TileAt(1).SetNumTotalSoldiers(14);
    ASSERT_TRUE(rig.Play());
    // Hovering tile 0 offers 1, End raises it to 4 with a sound, and moving to tile 1 cuts the 4
    // down to 2 without one. The click then buys the 2 on tile 1.
    EXPECT_EQ(rig.Only({"soldier"}),
              (Texts{"soldier amount 1 single", "soldier amount 4 sound", "soldier amount 2 single", "soldiers 1 x2"}));
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
}

TEST(BuySoldiers, TheAmountOnTheHudGoesWhereNothingCanBeBoughtAndWhenTheStateIsLeft)
{
    TileActionRig rig(Line(1, "wait turn") + Key(2, "F7") + Line(5, "pointer tile 0") + Line(6, "wait idle") +
                      Line(7, "wait idle"));
    rig.AddActive(0, &Tile::AddBarrack, &Tile::SetBarrackActive);
    // Visibility is read from the UI system itself, since the recorded commands would not tell
    // whether the amount is still on display.
    const UiSystem& ui = *rig.rig.controller->GetUiSystem();
    ASSERT_TRUE(rig.Play());
    EXPECT_TRUE(ui.IsBuildWalkerVisible());

    struct Step
    {
        const char* what;
        std::string lines;
        bool visible;
        int32_t state;
    };
    // The steps share one rig and run in this order: each "back" step shows the amount again after
    // the step before it took it away, and Escape comes last because it leaves the state.
    const Step steps[] = {
        {"player 1's tile", Line(1, "pointer tile 4"), false, kInteractionBuySoldiers},
        {"back on the barracks", Line(1, "pointer tile 0"), true, kInteractionBuySoldiers},
        {"beside the board", Line(1, "pointer 600 500"), false, kInteractionBuySoldiers},
        {"back again", Line(1, "pointer tile 0"), true, kInteractionBuySoldiers},
        {"escape", Key(1, "Escape"), false, kInteractionMoveUnits},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // A step uses at most frames 1 to 3, as Escape does through Key, so the common waits in 4
        // and 5 fit after all of them.
        ASSERT_TRUE(PlayMore(rig, step.lines + Line(4, "wait idle") + Line(5, "wait idle")));
        EXPECT_EQ(ui.IsBuildWalkerVisible(), step.visible);
        EXPECT_EQ(rig.Machine().GetCurrentIndex(), step.state);
    }
}

TEST(BuySoldiers, WheelKeysAndDigitsStayWithinWhatTheTileAllows)
{
    struct Case
    {
        const char* what;
        // It also decides how digits combine. With 25, a 2 and a 3 make 23; with 9, the 3 replaces
        // the 2. A 3 and a 0 would make 30, which is cut to 25.
        int32_t maximum;
        std::string lines;
        // What is recorded after the first hover. Wheel steps at the maximum of 25 still record 25
        // with a sound, while a step down at 1 records nothing.
        Texts amounts;
    };
    // The soldiers a barracks may make in one turn set the maximum.
    const Case cases[] = {
        {"two digits below 25", 25, Key(1, "2") + Key(4, "3"),
         {"soldier amount 2 single sound", "soldier amount 23 single sound"}},
        {"one digit at most 9", 9, Key(1, "2") + Key(4, "3"),
         {"soldier amount 2 single sound", "soldier amount 3 single sound"}},
        {"wheel up at the maximum", 25, Key(1, "End") + Line(4, "wheel 120") + Line(5, "wait idle") +
                                            Line(6, "wheel 120") + Line(7, "wait idle"),
         {"soldier amount 25 sound", "soldier amount 25 sound", "soldier amount 25 sound"}},
        {"step keys, Home and the middle button", 25,
         Key(1, "Plus") + Key(4, "Minus") + Key(7, "Home") + Line(10, "button down middle") +
             Line(11, "button up middle") + Line(12, "wait idle") + Key(13, "Home"),
         {"soldier amount 2 single sound", "soldier amount 1 sound", "soldier amount 25 sound",
          "soldier amount 1 sound"}},
        {"step down at one", 25, Key(1, "Minus"), {}},
        {"one to buy: no step, no End", 1, Line(1, "wheel 120") + Line(2, "wait idle") + Key(3, "End"), {}},
        {"a leading 0 is ignored", 25, Key(1, "0") + Key(4, "5"), {"soldier amount 5 single sound"}},
        {"two digits above the maximum", 25, Key(1, "3") + Key(4, "0"),
         {"soldier amount 3 single sound", "soldier amount 25 sound"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TileActionRig rig(Line(1, "wait turn") + Key(2, "F7") + Line(5, "pointer tile 0") + Line(6, "wait idle"));
        // Lifts the tile's own limit to 40, above the largest maximum of 25, so that the turn's
        // limit is the one that decides.
        rig.rig.config.tile.m_maximumSoldiers = 40;
        rig.rig.config.barrack.m_maximumSoldiersInTurn = c.maximum;
        rig.AddActive(0, &Tile::AddBarrack, &Tile::SetBarrackActive);
        ASSERT_TRUE(rig.Play());
        // Frame 30 lies beyond the last frame of any case, the longest ending at 15, so one
        // closing wait suits them all.
        ASSERT_TRUE(PlayMore(rig, c.lines + "frame 30 wait idle\n"));
        Texts amounts = rig.Only({"soldier amount"});
        // Guards front() and begin() + 1 below, which need at least one entry.
        ASSERT_FALSE(amounts.empty());
        // The first is the hovered tile's own amount.
        EXPECT_EQ(amounts.front(), "soldier amount 1 single");
        // The first entry was checked just above and is skipped, leaving what the case's own input
        // caused.
        EXPECT_EQ(Texts(amounts.begin() + 1, amounts.end()), c.amounts);
    }
}

TEST(BuyShells, WheelAndDigitThenAClickBuysThem)
{
    // Three shells fit in one turn.
    TileActionRig rig(Line(1, "wait turn") + Key(2, "F4") + Line(5, "pointer tile 0") + Line(6, "wait idle") +
                      Line(7, "wheel 120") + Line(8, "wait idle") + Key(9, "3") + Click(12) + Line(15, "wait idle"));
    // The cannon starts empty, so the final count of 3 comes from the purchase alone.
    rig.ArmCannon(0, 0);
    ASSERT_TRUE(rig.Play());
    // Hovering offers 1, the wheel step makes it 2, the digit sets 3, and the click buys 3 at tile
    // 0.
    EXPECT_EQ(rig.Only({"shell"}), (Texts{"shell amount 1 single", "shell amount 2 single sound",
                                          "shell amount 3 sound", "shells 0 x3"}));
    EXPECT_EQ(rig.TileAt(0).GetNumTotalShells(), 3u);
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
}

TEST(RangeView, ShowsTheHoveredTilesRangeAndCGoesBackToTheStateLeftForIt)
{
    struct Case
    {
        // Key for the state to be in before the range view opens; null opens it straight from
        // moving.
        const char* before;
        const char* leave;
        int32_t state;
        bool creditsSpent = false;
    };
    const Case cases[] = {
        {nullptr, "C", kInteractionMoveUnits},
        {"F1", "C", kInteractionPlaceHarvester},
        {"F1", "Escape", kInteractionMoveUnits},
        // No harvester can be paid for any more: C leaves for moving rather than staying put.
        {"F1", "C", kInteractionMoveUnits, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.before != nullptr ? c.before : "-") + " " + c.leave +
                     (c.creditsSpent ? " spent" : ""));
        std::string lines = Line(1, "wait turn");
        // The key fills frames 2 to 4 and C follows at 5 either way, so leaving it out merely
        // leaves a gap in the script.
        if (c.before != nullptr)
        {
            lines += Key(2, c.before);
        }
        lines += Key(5, "C") + Line(8, "pointer tile 5") + Line(9, "wait idle");
        TileActionRig rig(lines);
        ASSERT_TRUE(rig.Play());
        EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionRangeView);
        // Tile 5 belongs to neither player here: the view shows ranges for tiles the player does
        // not hold.
        EXPECT_EQ(rig.Only({"range"}), Texts{"range 5 6"});
        EXPECT_TRUE(rig.Session().HasActionTargets());
        // Off the board nothing is shown; back on the tile its range comes again.
        ASSERT_TRUE(PlayMore(rig, Line(1, "pointer 600 500") + Line(2, "wait idle") + Line(3, "wait idle")));
        EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionRangeView);
        EXPECT_FALSE(rig.Session().HasActionTargets());
        ASSERT_TRUE(PlayMore(rig, Line(1, "pointer tile 5") + Line(2, "wait idle") + Line(3, "wait idle")));
        // Two equal entries: coming back to the same tile sends the command again, as the targets
        // were cleared in between.
        EXPECT_EQ(rig.Only({"range"}), (Texts{"range 5 6", "range 5 6"}));
        // The credits go only now, after F1 has opened harvester placement and the range view has
        // been entered from it. What is tested is the way back, not the way in.
        if (c.creditsSpent)
        {
            rig.Current().SetCredits(0);
        }
        ASSERT_TRUE(PlayMore(rig, Key(1, c.leave) + Line(4, "wait idle")));
        EXPECT_EQ(rig.Machine().GetCurrentIndex(), c.state);
        EXPECT_EQ(rig.cues.back(), "interface_generic_undo");
        // Harvester placement may show a range of its own for the tile under the pointer, so
        // cleared targets are required only when the case ends in moving.
        if (c.state == kInteractionMoveUnits)
        {
            EXPECT_FALSE(rig.Session().HasActionTargets());
        }
    }
}

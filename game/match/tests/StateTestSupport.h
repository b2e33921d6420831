#pragma once
// A match started as the Game starts one, driven by an input script: the script's waits and tile
// targets are answered from the match, the camera's pick is a strip of fake screen cells (tile i
// under x = 10 i .. 10 i + 9, y < 20; below that nothing), and every cue and every played command
// is written down as text.

#include "ControllerTestSupport.h"

#include <gtest/gtest.h>

#include "Audio/SoundCues.h"
#include "events/ActionCommands.h"
#include "events/AmountCommands.h"
#include "events/BuildCommands.h"
#include "events/SelectionCommands.h"
#include "match/InteractionServices.h"
#include "match/HudStates.h"
#include "match/InteractionStateMachine.h"

#include <functional>
#include <iterator>
#include <string>
#include <vector>

// The input manager over a scripted source, made before the rig's input front.
class ScriptedDevices
{
public:
    explicit ScriptedDevices(const std::string& text)
        : window(String("states"), 1280, 720, 0), source(Read("size 1280 720\n" + text), &window)
    {
        CreateInputManager(&window, &source);
    }
    ~ScriptedDevices() { DestroyInputManager(); }
    ScriptedDevices(const ScriptedDevices&) = delete;
    ScriptedDevices& operator=(const ScriptedDevices&) = delete;

    static InputScript Read(const std::string& text)
    {
        InputScript script;
        std::string error;
        EXPECT_TRUE(ParseInputScript(text.data(), text.size(), "states", script, error)) << error;
        return script;
    }

    Window window;
    ScriptedInput source;
};

class StateRig : public InputScriptHost, public InteractionServices
{
public:
    StateRig(const std::string& script, uint32_t players, uint32_t soldiers = 3, int32_t startTiles = 1)
        : devices(script), rig(players, soldiers, startTiles)
    {
        HudState::ResetLastLeftAction();
    }

    ScriptedController& Start(const std::vector<int32_t>& kinds, GameMode mode = kGameModeLocal)
    {
        ScriptedController& controller = rig.Start(mode, kinds);
        controller.frameSeconds = 0.5f;
        controller.onActionFinished = [this](const GameEvent& event) { commands.push_back(Describe(event)); };
        Machine().SetServices(this);
        devices.source.SetHost(this);
        return controller;
    }

    InteractionStateMachine& Machine() { return *rig.controller->GetInteractionStateMachine(); }
    MatchSession& Session() { return rig.Session(); }
    Player& Current() { return *Session().GetPlayer(Session().GetCurrentPlayer()); }
    Tile& TileAt(uint32_t index) { return *Session().GetBoard()->GetTile(index); }

    void Frame()
    {
        devices.source.BeginFrame();
        rig.input.Forward(1.0f / 30.0f);
        PressHudButtons();
        rig.Frame();
        rig.controller->frameSeconds = 1.0f / 30.0f;
    }
    // Frames until the predicate holds after one (false when it never did within the limit).
    bool RunUntil(const std::function<bool()>& done, int limit = 600)
    {
        for (int i = 0; i < limit; ++i)
        {
            Frame();
            if (done())
            {
                return true;
            }
        }
        return false;
    }
    // The script to its end, then frames until the machine reads input again.
    bool Play(int limit = 2000)
    {
        if (!RunUntil([this] { return devices.source.IsFinished(); }, limit))
        {
            return false;
        }
        return RunUntil([this] { return Machine().WouldUpdateState(); }, limit);
    }
    bool LocalTurnReady()
    {
        return Current().IsLocalHuman() && Machine().GetCurrentIndex() != kInteractionIdle &&
               Machine().WouldUpdateState();
    }

    // InputScriptHost
    bool IsConditionMet(InputScriptCondition condition) override
    {
        return condition == kScriptWaitTurn ? LocalTurnReady() : Machine().WouldUpdateState();
    }
    bool FindTilePoint(int32_t tile, int32_t& x, int32_t& y) override
    {
        x = 10 * tile + 5;
        y = 10;
        return true;
    }
    // The HUD's buttons lie in a row along the bottom, 100 pixels apart.
    bool FindClipPoint(const std::string& clip, int32_t& x, int32_t& y) override
    {
        for (std::size_t i = 0; i < std::size(kHudButtons); ++i)
        {
            if (clip == kHudButtons[i])
            {
                x = 100 * static_cast<int32_t>(i) + 50;
                y = 650;
                return true;
            }
        }
        return false;
    }
    // As the HUD movie does: the pointer over a button is over the interface, and a left click there
    // releases the button.
    void PressHudButtons()
    {
        float x = 0.0f;
        float y = 0.0f;
        rig.input.GetPointerPosition(x, y);
        const bool over = y >= 600.0f || forcedOverHud;
        overHud = over;
        // As the Game does after the input update: the flag is set again by whatever lies under the pointer.
        rig.input.SetMouseOverUi(false);
        const bool released = rig.input.IsActionReleased(37);
        rig.input.SetMouseOverUi(over);
        const std::size_t button = static_cast<std::size_t>(x) / 100;
        if (over && released && x >= 0.0f && button < std::size(kHudButtons))
        {
            rig.ui.GetReleasedSignal().Emit(String(kHudButtons[button]));
        }
    }
    static constexpr const char* kHudButtons[] = {"btnEndTurn", "btnTaxi", "btnMoveAmountDecrease",
                                                  "btnMoveAmountIncrease"};

    // InteractionServices
    PickResult PickUnderPointer(int32_t& row, int32_t& column) override
    {
        float x = 0.0f;
        float y = 0.0f;
        rig.input.GetPointerPosition(x, y);
        const Board& board = *Session().GetBoard();
        int32_t tile = static_cast<int32_t>(x) / 10;
        // The HUD's buttons lie over the board where the last tile pointed at is.
        if (y >= 600.0f && m_lastTile >= 0)
        {
            tile = m_lastTile;
        }
        else if (y >= 20.0f || x < 0.0f || tile >= static_cast<int32_t>(board.GetNumTiles()))
        {
            m_lastTile = -1;
            return kPickNothing;
        }
        m_lastTile = tile;
        row = tile / static_cast<int32_t>(board.GetNumRows());
        column = tile % static_cast<int32_t>(board.GetNumRows());
        return kPickTile;
    }
    bool IsPointerOverHud() const override { return overHud; }
    void PickBird() override { ++birdPicks; }
    void PlayMenuCue(int32_t index) override { cues.push_back(GetMenuSoundName(index)); }
    void PlayInterfaceCue(const char* name) override { cues.push_back(name); }

    // The played commands this system posts, as short texts.
    static std::string Describe(const GameEvent& event)
    {
        if (auto* e = dynamic_cast<const FocusTileCommand*>(&event))
        {
            return "focus " + std::to_string(e->GetTileId()) + " " + std::to_string(e->GetTileFocusType());
        }
        if (auto* e = dynamic_cast<const SelectUnitsCommand*>(&event))
        {
            return "select " + std::to_string(e->GetSourceTileId());
        }
        if (dynamic_cast<const DeselectUnitsCommand*>(&event) != nullptr)
        {
            return "deselect";
        }
        if (auto* e = dynamic_cast<const SelectMoveTargetCommand*>(&event))
        {
            return e->GetSelectTarget() ? "target " + std::to_string(e->GetTargetTileId()) : "no target";
        }
        if (auto* e = dynamic_cast<const SetUnitsToMoveCommand*>(&event))
        {
            return "amount " + std::to_string(e->GetNumSoldiersToMove()) + (e->GetSingleUnitMove() ? " single" : "") +
                   (e->GetMustPlaySound() ? " sound" : "");
        }
        if (dynamic_cast<const ResetSelectionCommand*>(&event) != nullptr)
        {
            return "reset";
        }
        if (auto* e = dynamic_cast<const MoveUnitsCommand*>(&event))
        {
            return e->GetUseTaxi() ? "move by carrier" : "move";
        }
        if (dynamic_cast<const BuildTaxiCommand*>(&event) != nullptr)
        {
            return "carrier";
        }
        return "";
    }
    // The commands of interest, leaving out the turn's own events.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const std::string& c : commands)
        {
            if (!c.empty())
            {
                out.push_back(c);
            }
        }
        return out;
    }

    ScriptedDevices devices;
    ControllerRig rig;
    bool overHud = false;
    // The pointer counts as over the HUD wherever it is.
    bool forcedOverHud = false;
    int32_t m_lastTile = -1;
    int birdPicks = 0;
    std::vector<std::string> cues;
    std::vector<std::string> commands;
};

constexpr int32_t kSeatHuman = kSlotLocalHuman;
constexpr int32_t kSeatComputer = kSlotComputerSkilled;
constexpr int32_t kSeatRemote = kSlotPrivateOnline;

using Texts = std::vector<std::string>;

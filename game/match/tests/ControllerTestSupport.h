#pragma once
// A match started the way the Game starts one: a level built in code, a game setup with chosen
// seats, and the Game with its HUD, menus, input and online system.

#include "Audio/SoundSystem.h"
#include "Input/GameInput.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Render/Window.h"
#include "SessionTestSupport.h"
#include "ai/AiTurnAction.h"
#include "events/ActionScheduler.h"
#include "events/EventQueue.h"
#include "events/EventTypes.h"
#include "events/GameCommandFactory.h"
#include "model/LevelRecords.h"
#include "online/GameSetup.h"
#include "progress/SaveManager.h"
#include "progress/tests/SaveManagerRig.h"
#include "match/InteractionStateMachine.h"
#include "ui/ScreenManager.h"
#include "ui/tests/ScreenTestSupport.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Player i (seat i) starts on tiles (i, 0) .. (i, startTiles - 1) with `soldiers` soldiers each; every
// other cell is one-layer land. Spread apart, player i starts instead on the two-layer tile
// (2 * (i / 2), 2 * (i % 2)) alone, and every other cell has three layers, so that no collapse
// chains from one player's tile to another's.
// Escape pressed in the second frame of a scripted keyboard, the rig's input front reading it.
class ScriptedEscape
{
public:
    ScriptedEscape() : m_window(String("test"), 640, 480, 0), m_source(Script(), &m_window)
    {
        CreateInputManager(&m_window, &m_source);
    }
    ~ScriptedEscape() { DestroyInputManager(); }
    ScriptedEscape(const ScriptedEscape&) = delete;
    ScriptedEscape& operator=(const ScriptedEscape&) = delete;

    void Press(GameInput& input)
    {
        for (int frame = 0; frame < 2; ++frame)
        {
            m_source.BeginFrame();
            input.Forward(1.0f / 60.0f);
        }
    }

private:
    static InputScript Script()
    {
        InputScript script;
        std::string error;
        const char text[] = "frame 2 key down Escape\n";
        ParseInputScript(text, sizeof text - 1, "escape", script, error);
        return script;
    }

    Window m_window;
    ScriptedInput m_source;
};

// The match waits on the person of that slot, as when its turn has begun: playing, that player's
// turn with no end pending, and its wait for the turn over.
inline void GiveTurnTo(MatchController& controller, uint32_t slot)
{
    controller.SetState(kMatchStatePlaying);
    controller.GetMatchSession()->SetCurrentPlayer(slot);
    controller.GetMatchSession()->SetEndPending(false);
    controller.GetEventQueue()->CancelEventOfType(kWaitForTurnEvent);
}

class ControllerRig
{
public:
    explicit ControllerRig(uint32_t players, uint32_t soldiers = 3, int32_t startTiles = 1, bool spread = false)
        : m_before(g_levelsInfo), input(1280, 720)
    {
        RegisterCommandTypes();
        saves.Progress();
        // The match mutes and pauses the sound groups; they exist only in a created sound system.
        CreateSoundSystem(SoundOutput::Silent);
        level.SetNumColumns(4);
        level.SetNumRows(4);
        level.SetNumPlayers(static_cast<int32_t>(players));
        for (int32_t c = 0; c < 4; ++c)
        {
            for (int32_t r = 0; r < 4; ++r)
            {
                auto tile = std::make_unique<LevelTileProperties>();
                tile->SetColumn(c);
                tile->SetRow(r);
                const int32_t spot = spread && c % 2 == 0 && r % 2 == 0 ? (c / 2) * 2 + r / 2 : -1;
                tile->SetNumLayers(spread ? (spot < 0 ? 3 : 2) : 1);
                // Numbered names, so that the computer opponent can map the board.
                char name[16];
                std::snprintf(name, sizeof(name), "tile_%03d", c * 4 + r + 1);
                tile->SetName(String(name));
                if (spread && spot >= 0 && spot < static_cast<int32_t>(players))
                {
                    tile->SetFaction(spot + 1);
                    tile->SetNumTotalSoldiers(static_cast<int32_t>(soldiers));
                }
                else if (!spread && r < startTiles && c < static_cast<int32_t>(players))
                {
                    tile->SetFaction(c + 1);
                    tile->SetNumTotalSoldiers(static_cast<int32_t>(soldiers));
                }
                level.m_tilePropertiesContainer.PushBack(tile.get());
                m_tiles.push_back(std::move(tile));
            }
        }
        level.FillRunTimeState();
        info.m_levels.PushBack(&level);
        info.AssignIndices();
        g_levelsInfo = &info;

        game.SetUiSystem(&ui);
        FillCountingScreens(screens);
        game.SetScreenManager(&screens);
        game.SetGameInput(&input);
        game.SetOnlineSystem(&online);
        game.SetState(kGameStateInMatch);
    }

    ~ControllerRig()
    {
        controller.reset();
        g_levelsInfo = m_before;
        DestroySoundSystem();
        // Screens over a match pause every timer; leave none paused for the next test.
        PausableTimer::PauseAll(false);
    }

    ControllerRig(const ControllerRig&) = delete;
    ControllerRig& operator=(const ControllerRig&) = delete;

    // Seat kinds by seat (1 local human, 2-4 computer, 5 remote human); seat i has network id 100 + i.
    ScriptedController& Start(GameMode mode, const std::vector<int32_t>& kinds,
                              TimeLimit limit = kTimeLimit60, int32_t storyPhase = 0, int32_t mapIndex = 0,
                              int32_t campaignMap = 0)
    {
        auto* setup = new GameSetup();
        setup->SetTimeLimit(limit);
        setup->SetQueuedMatch(queuedMatch);
        int32_t seat = 0;
        Vector<int32_t> order;
        for (int32_t kind : kinds)
        {
            const std::u16string name = static_cast<size_t>(seat) < names.size() ? names[static_cast<size_t>(seat)] : u"seat";
            SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(seat, seat + 1, WideString(name.c_str()), 26);
            slot->SetKind(kind);
            slot->GetPlayer()->SetSteamId(100 + static_cast<uint64_t>(seat));
            slot->GetPlayer()->GetDetails().SetReady(true);
            setup->SetSlot(static_cast<uint32_t>(seat), slot);
            order.PushBack(seat);
            ++seat;
        }
        controller = std::make_unique<ScriptedController>(mode, storyPhase, mapIndex);
        controller->timeLimit = limit;
        controller->SetUpFromGameSetup(&game, setup, order, 0, true, 77, 0, campaignMap);
        return *controller;
    }

    MatchSession& Session() { return *controller->GetMatchSession(); }

    // Whether the matches Start builds came from the quick-match queue.
    bool queuedMatch = true;
    // The players' names by seat; "seat" for the others.
    std::vector<std::u16string> names;

    // The computer turn whose plan is still on its thread, or null.
    AiTurnAction* PlanningTurn() const
    {
        const EventQueue& queue = *controller->GetEventQueue();
        for (uint32_t slot = 0; slot < queue.GetNumSchedulers(); ++slot)
        {
            for (ActionEntry* entry = queue.GetScheduler(slot)->GetFirstEntry(); entry != nullptr; entry = entry->next)
            {
                auto* turn = dynamic_cast<AiTurnAction*>(entry->action.Get());
                if (turn != nullptr && turn->IsWaitingForPlan())
                {
                    return turn;
                }
            }
        }
        return nullptr;
    }
    // One frame, once no plan is on its thread: a test then takes the same frames however fast the
    // planning thread runs.
    void Frame()
    {
        while (PlanningTurn() != nullptr)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        controller->Update();
    }

    uint32_t SavedProgress() { return static_cast<uint32_t>(saves.cloud->written); }

    save_rig::ScopedSaveManager saves;
    RulesConfig config;
    LevelMapProperties level;
    LevelsInfo info;
    UiSystem ui;
    ScreenManager screens;
    CountingOnlineSystem online;

private:
    LevelsInfo* m_before;
    std::vector<std::unique_ptr<LevelTileProperties>> m_tiles;

public:
    GameInput input;
    Game game;
    std::unique_ptr<ScriptedController> controller;
};

#pragma once
// A match wired as the controller wires it (session, event queue, game, HUD), with a frame time
// and a time limit the test chooses, and helpers to read what was posted to each player's queue.

#include "Core/PausableTimer.h"
#include "lobby/OnlineSystem.h"
#include "model/tests/ModelTestSupport.h"
#include "app/Game.h"
#include "events/ActionScheduler.h"
#include "events/EventQueue.h"
#include "events/GameAction.h"
#include "events/GameEvent.h"
#include "model/BuildMenu.h"
#include "match/MatchController.h"
#include "match/MatchTurns.h"
#include "model/MatchSession.h"
#include "model/Rules.h"
#include "ui/UiSystem.h"
#include "ui/tests/HudTestSupport.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class ScriptedController : public MatchController
{
public:
    explicit ScriptedController(GameMode mode, int32_t storyPhase = 0, int32_t mapIndex = 0)
        : MatchController(MatchSetupRecord{mode, 0, 0.0f}, storyPhase, mapIndex)
    {
    }
    float GetFrameSeconds() const override { return frameSeconds; }
    TimeLimit GetTimeLimit() const override { return timeLimit; }
    void ReportCommandToObserver(const GameEvent& event) override
    {
        if (onActionFinished)
        {
            onActionFinished(event);
        }
    }

    // The match-won notices in the order the screens give them ("maps 0", "achievements 0",
    // "titles 0"); onNotified runs after each.
    void NotifyNewMapsMatchWon(int32_t winner) override
    {
        Notified("maps", winner);
        MatchController::NotifyNewMapsMatchWon(winner);
    }
    void NotifyAchievementsMatchWon(int32_t winner) override
    {
        Notified("achievements", winner);
        MatchController::NotifyAchievementsMatchWon(winner);
    }
    void NotifyTitlesMatchWon(int32_t winner) override
    {
        Notified("titles", winner);
        MatchController::NotifyTitlesMatchWon(winner);
    }

    float frameSeconds = 0.0f;
    TimeLimit timeLimit = kTimeLimit60;
    std::vector<std::string> notified;
    std::function<void()> onNotified;
    // Called as each action's effect finishes.
    std::function<void(const GameEvent&)> onActionFinished;

private:
    void Notified(const char* which, int32_t winner)
    {
        notified.push_back(std::string(which) + " " + std::to_string(winner));
        if (onNotified)
        {
            onNotified();
        }
    }
};

// Counts the event packets a peer would send and the requests to leave the room.
class CountingOnlineSystem : public OnlineSystem
{
public:
    void SendSequenced(uint32_t channel, const void* bytes, size_t size) override
    {
        if (channel == 0)
        {
            ++packets;
        }
        else
        {
            const auto* first = static_cast<const uint8_t*>(bytes);
            messages.push_back({channel, std::vector<uint8_t>(first, first + size)});
        }
    }
    void LeaveRoom() override { ++leaveRequests; }
    uint32_t GetLeaveRequests() const { return leaveRequests; }
    int packets = 0;
    uint32_t leaveRequests = 0;
    // The messages sent on other channels than 0: channel and bytes.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> messages;
};

// A non-blocking action that runs until the test releases it, standing in for a computer turn.
class HeldEvent : public GameEvent
{
public:
    explicit HeldEvent(uint32_t type) : GameEvent(type) {}
    GameAction* CreateAction() override;
    bool released = false;
};

class HeldAction : public GameAction
{
public:
    explicit HeldAction(HeldEvent& event) : GameAction(false), m_event(event) {}
    void Begin() override { MarkBegun(); }
    void Update() override
    {
        if (m_event.released)
        {
            Finish();
        }
    }

private:
    HeldEvent& m_event;
};

inline GameAction* HeldEvent::CreateAction()
{
    return new HeldAction(*this);
}

// Each player i owns tile i with one soldier; every other tile is unowned standing land.
class WiredMatch
{
public:
    WiredMatch(std::initializer_list<PlayerType> types, GameMode mode = kGameModeLocal, uint32_t columns = 4,
               uint32_t rows = 4)
        : controller(mode)
    {
        game.SetUiSystem(&ui);
        game.SetOnlineSystem(&online);
        controller.SetGame(&game);
        auto* session = new MatchSession(controller.GetGameMode(), static_cast<uint32_t>(types.size()));
        uint32_t i = 0;
        for (PlayerType type : types)
        {
            Player* player = session->AddPlayer(i, WideString(u"p"), static_cast<Faction>(i), type,
                                                type == kPlayerLocalHuman, i == 0, 0);
            player->SetNetworkId(1000 + i);
            ++i;
        }
        auto* board = new Board(columns, rows, nullptr);
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            Tile& tile = *board->GetTile(t);
            tile.SetState(kTileStanding);
            tile.SetNumLayers(2);
            if (t < types.size())
            {
                tile.SetOwner(static_cast<int32_t>(t));
                tile.SetNumTotalSoldiers(1);
            }
        }
        session->SetBoard(board);
        ui.ResetHudCaches(board->GetNumTiles());
        controller.SetMatchSession(session);
        controller.CreateEventQueue();
    }

    MatchSession& Session() { return *controller.GetMatchSession(); }
    MatchTurns& Turns() { return *controller.GetTurns(); }
    EventQueue& Queue() { return *controller.GetEventQueue(); }

    // Event types waiting or running in a player's scheduler, in play order.
    std::vector<uint32_t> Posted(uint32_t slot)
    {
        std::vector<uint32_t> types;
        for (ActionEntry* entry = Queue().GetScheduler(slot)->GetFirstEntry(); entry != nullptr;
             entry = entry->next)
        {
            types.push_back(entry->event->GetEventType());
        }
        return types;
    }

    // Empties every scheduler, as if every posted action had played out.
    void DropPosted() { controller.CreateEventQueue(); }

    RulesConfig config;
    TestUiSystem ui;
    CountingOnlineSystem online;
    Game game;
    ScriptedController controller;
};

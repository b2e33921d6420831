#pragma once
// Headless scripted matches for the turn-flow tests: the rule records installed, a controller with a
// scripted frame time, a level scene with its tile nodes, the HUD cache, and helpers that post
// commands and step frames until the schedulers are idle.

#include "../../model/tests/GamePropertiesFixture.h"
#include "Core/OwnedPtr.h"
#include "app/Game.h"
#include "events/ActionScheduler.h"
#include "events/BoardEvents.h"
#include "events/CameraFocus.h"
#include "events/EventQueue.h"
#include "events/EventTypes.h"
#include "events/GameAction.h"
#include "events/GameEvent.h"
#include "events/MatchServices.h"
#include "events/TurnEvents.h"
#include "model/Board.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Tile.h"
#include "progress/GameEventListener.h"
#include "ui/UiSystem.h"
#include "ui/tests/HudTestSupport.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

#include <initializer_list>
#include <string>
#include <vector>

class FlowController : public MatchController
{
public:
    explicit FlowController(GameMode mode) : MatchController(MatchSetupRecord{mode, 0, 0.0f}) {}
    float GetFrameSeconds() const override { return frameSeconds; }
    TimeLimit GetTimeLimit() const override { return kTimeLimitUnlimited; }
    LevelScene* GetLevelScene() const override { return scene; }
    GameEventListenerGroup* GetListenerGroup() const override { return listeners; }
    MatchServices& GetServices() const override
    {
        services.inner = &MatchController::GetServices();
        return services;
    }
    void ReportCommandToObserver(const GameEvent& event) override { reported.push_back(event.GetEventType()); }

    // Records the camera input the actions ask for, one mask a call.
    class CameraInputLog final : public MatchServices
    {
    public:
        UiSystem* GetUiSystem() const override { return inner->GetUiSystem(); }
        GameInput* GetGameInput() const override { return inner->GetGameInput(); }
        ScreenManager* GetScreenManager() const override { return inner->GetScreenManager(); }
        void ScrollCamera(uint32_t mask) override { masks.push_back(mask); }
        MatchServices* inner = nullptr;
        std::vector<uint32_t> masks;
    };

    mutable CameraInputLog services;
    float frameSeconds = 1.0f / 60.0f;
    LevelScene* scene = nullptr;
    GameEventListenerGroup* listeners = nullptr;
    std::vector<uint32_t> reported;
};

// Records the hooks the actions call.
class HookLog : public GameEventListener
{
public:
    void OnUnitsMoving(int32_t source, int32_t target, bool byCarrier) override
    {
        log.push_back("start " + std::to_string(source) + ">" + std::to_string(target) + (byCarrier ? " air" : ""));
    }
    void OnUnitsMoved(int32_t source, int32_t target, bool byCarrier) override
    {
        log.push_back("land " + std::to_string(source) + ">" + std::to_string(target) + (byCarrier ? " air" : ""));
    }
    void OnPlayerEliminated(int32_t player, int32_t eliminated) override
    {
        log.push_back("eliminated " + std::to_string(player) + ":" + std::to_string(eliminated));
    }
    void OnEliminationBonus(int32_t player, int32_t eliminated) override
    {
        log.push_back("bonus " + std::to_string(player) + ":" + std::to_string(eliminated));
    }
    void OnGameOver(int32_t winner) override { log.push_back("tutorial over " + std::to_string(winner)); }
    std::vector<std::string> log;
};

// A board of columns x rows standing tiles of two layers; player i of faction i owns tile i with
// soldiers[i] soldiers (all active) unless the test sets the board up itself.
class FlowMatch
{
public:
    FlowMatch(std::initializer_list<PlayerType> types, uint32_t columns = 4, uint32_t rows = 3,
              GameMode mode = kGameModeLocal)
        : controller(mode)
    {
        properties.session.m_tutorialTurnIncome = 5;
        properties.SetTurnIncome({0, 10});
        game.SetUiSystem(&ui);
        controller.SetGame(&game);
        auto* session = new MatchSession(controller.GetGameMode(), static_cast<uint32_t>(types.size()));
        uint32_t i = 0;
        for (PlayerType type : types)
        {
            session->AddPlayer(i, WideString(u"p"), static_cast<Faction>(i), type, type == kPlayerLocalHuman, i == 0, 0);
            ++i;
        }
        auto* board = new Board(columns, rows, nullptr);
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            board->GetTile(t)->SetState(kTileStanding);
            board->GetTile(t)->SetNumLayers(2);
        }
        session->SetBoard(board);
        ui.ResetHudCaches(board->GetNumTiles());
        controller.SetMatchSession(session);
        controller.CreateEventQueue();
        controller.SetState(kMatchStatePlaying);
        scene = OwnedPtr<LevelScene>(new LevelScene(&controller, &ui));
        controller.scene = scene.Get();
        listeners.Add(SharedPtr<GameEventListener>(hooks));
        controller.listeners = &listeners;
    }
    ~FlowMatch()
    {
        // Actions go before the scene whose nodes they use.
        controller.CreateEventQueue();
    }
    FlowMatch(const FlowMatch&) = delete;
    FlowMatch& operator=(const FlowMatch&) = delete;

    MatchSession& Session() { return *controller.GetMatchSession(); }
    EventQueue& Queue() { return *controller.GetEventQueue(); }
    Board& GetBoard() { return *Session().GetBoard(); }
    Tile& At(uint32_t index) { return *GetBoard().GetTile(index); }
    Player& GetPlayer(uint32_t index) { return *Session().GetPlayer(index); }
    TileNode& Node(uint32_t index) { return *scene->GetTileNodeSlot(index); }

    Tile& Own(uint32_t index, int32_t owner, uint32_t soldiers)
    {
        Tile& tile = At(index);
        tile.SetOwner(owner);
        tile.SetNumTotalSoldiers(soldiers);
        tile.SetNumActiveSoldiers(soldiers);
        return tile;
    }

    // As the controller starts a match: remote slots wait, the camera flies in, the first turn starts.
    void StartMatch()
    {
        for (uint32_t i = 0; i < Session().GetNumPlayers(); ++i)
        {
            if (GetPlayer(i).IsRemoteHuman())
            {
                Post(i, SharedPtr<GameEvent>(new WaitForTurnEvent(static_cast<int32_t>(i))), false);
            }
        }
        const uint32_t current = Session().GetCurrentPlayer();
        Post(current, CreateCameraFocusOnTile(scene.Get(), static_cast<int32_t>(current)), false);
        Post(current, SharedPtr<GameEvent>(new EndTurnEvent()), false);
    }

    uint32_t Post(uint32_t slot, const SharedPtr<GameEvent>& event, bool local = true)
    {
        return Queue().PostEvent(slot, event, local);
    }

    void Frame()
    {
        Queue().Update();
        scene->Update();
        ++frames;
    }

    bool Idle()
    {
        for (uint32_t i = 0; i < Queue().GetNumSchedulers(); ++i)
        {
            for (ActionEntry* entry = Queue().GetScheduler(i)->GetFirstEntry(); entry != nullptr; entry = entry->next)
            {
                // A slot held for a remote player's turn counts as idle.
                if (entry->event->GetEventType() != kWaitForTurnEvent)
                {
                    return false;
                }
            }
        }
        return true;
    }

    // Steps frames until every slot is idle; answers the frames it took (or limit when it never was).
    uint32_t RunUntilIdle(uint32_t limit = 20000)
    {
        uint32_t n = 0;
        do
        {
            Frame();
            ++n;
        } while (!Idle() && n < limit);
        return n;
    }

    void RunFrames(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            Frame();
        }
    }

    // Types of the entries in a slot, in play order.
    std::vector<uint32_t> Posted(uint32_t slot)
    {
        std::vector<uint32_t> types;
        for (ActionEntry* entry = Queue().GetScheduler(slot)->GetFirstEntry(); entry != nullptr; entry = entry->next)
        {
            types.push_back(entry->event->GetEventType());
        }
        return types;
    }

    ScopedGameProperties properties;
    TestUiSystem ui;
    Game game;
    FlowController controller;
    OwnedPtr<LevelScene> scene;
    GameEventListenerGroup listeners;
    HookLog* hooks = new HookLog();
    uint32_t frames = 0;
};

#pragma once
// The in-match interaction states: exactly one of twelve is active and turns the local player's
// pointer, keys and HUD buttons into commands. A switch waits until the current player's actions
// have been played, so the next state starts from a model and a HUD that show the last one's result.

#include "Core/SharedPtr.h"
#include "events/InteractionStates.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class GameEvent;
class GameInput;
class InteractionServices;
class InteractionStateMachine;
class MatchController;
class MatchSession;

class InteractionState
{
public:
    InteractionState(MatchController* controller, InteractionStateMachine& machine)
        : m_controller(controller), m_machine(machine)
    {
    }
    virtual ~InteractionState() = default;
    InteractionState(const InteractionState&) = delete;
    InteractionState& operator=(const InteractionState&) = delete;

    virtual void OnEnter() = 0;
    // One frame of input; the machine ignores the result.
    virtual int32_t Update() = 0;
    virtual void OnExit() = 0;

    MatchController* GetController() const { return m_controller; }
    InteractionStateMachine& GetMachine() const { return m_machine; }

protected:
    void RequestState(int32_t index);
    void RequestWaitForIdle();
    bool IsWaitingForIdle() const;
    void RequestDeferEnter();
    void AwaitAction(uint32_t runningId);
    // For the current player with the local flag set; the running id of its action.
    uint32_t PostEvent(const SharedPtr<GameEvent>& event);
    MatchSession& Session() const;
    InteractionServices& Services() const;
    // Null in a match without an input front (headless runs): then no state reads anything.
    GameInput* Input() const;

private:
    MatchController* m_controller;
    InteractionStateMachine& m_machine;
};

// What the machine reads of the match: whether the current player's actions have finished (a
// remote human's always count as finished) and whether one running action has.
class InteractionMatchView
{
public:
    virtual ~InteractionMatchView() = default;
    virtual bool AreCurrentPlayerActionsFinished() const = 0;
    virtual bool IsActionFinished(uint32_t runningId) const = 0;
};

class InteractionStateMachine final : public InteractionStateControl
{
public:
    // The twelve states over the controller's match.
    explicit InteractionStateMachine(MatchController* controller);
    // Over another view of the match (tests).
    InteractionStateMachine(MatchController* controller, const InteractionMatchView& view);
    ~InteractionStateMachine() override;
    InteractionStateMachine(const InteractionStateMachine&) = delete;
    InteractionStateMachine& operator=(const InteractionStateMachine&) = delete;

    // Enters without an exit; the match set-up's first state.
    void EnterState(int32_t index);
    void RequestState(int32_t index) override;
    void SwitchStateNow(int32_t index) override;
    int32_t GetCurrentIndex() const override { return m_current; }
    int32_t GetRequestedIndex() const { return m_requested; }
    bool IsPending() const { return m_pending; }
    void SetWaitForIdle() { m_waitForIdle = true; }
    bool IsWaitingForIdle() const { return m_waitForIdle; }
    void SetDeferEnter() { m_deferEnter = true; }
    bool IsEntryDeferred() const { return m_deferEnter; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    void AwaitAction(uint32_t runningId) { m_awaited.push_back(runningId); }
    std::size_t GetAwaitedCount() const { return m_awaited.size(); }
    // The active state; null between an exit and a deferred entry, and before the first entry.
    InteractionState* GetActiveState() const { return m_active; }
    InteractionState* GetState(int32_t index) const;
    // Whether the next Update would run the active state's update.
    bool WouldUpdateState() const;

    // Once a frame.
    void Update();
    // How many times an active state has updated: one that did this frame read the keys and chose
    // for itself whether Escape pauses the match.
    uint64_t GetStateUpdateCount() const { return m_stateUpdates; }

    MatchController* GetController() const { return m_controller; }
    // The program's services for the states; the defaults until the owner of the match sets them.
    void SetServices(InteractionServices* services);
    InteractionServices& GetServices() const { return *m_services; }
    // Puts another state in a slot (tests).
    void ReplaceState(int32_t index, std::unique_ptr<InteractionState> state);

private:
    void CreateStates();
    void Enter(int32_t index);
    void ExitActive();
    bool Finished() const;

    MatchController* m_controller;
    std::unique_ptr<InteractionMatchView> m_ownView;
    const InteractionMatchView* m_view;
    InteractionState* m_active = nullptr;
    std::array<std::unique_ptr<InteractionState>, kInteractionStateCount> m_states;
    int32_t m_requested = kInteractionIdle;
    int32_t m_current = kInteractionIdle;
    bool m_pending = false;
    bool m_waitForIdle = false;
    bool m_deferEnter = false;
    bool m_enabled = true;
    uint64_t m_stateUpdates = 0;
    std::vector<uint32_t> m_awaited;
    InteractionServices* m_services;
};

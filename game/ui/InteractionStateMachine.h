#pragma once
// The in-match interaction states (idle, choosing targets, waiting for others ...) by index.
// The states themselves are not built yet; the machine keeps the index and the switching rules.

#include <cstdint>

class MatchController;

// The twelve in-match interaction states by index; a match starts in kInteractionIdle.
enum InteractionStateId : int32_t
{
    kInteractionMoveUnits = 0,
    kInteractionPlaceHarvester = 1,
    kInteractionPlaceCannon = 2,
    kInteractionPlaceBarracks = 3,
    kInteractionBuySoldiers = 4,
    kInteractionBuyShells = 5,
    kInteractionDebugMenu = 6,
    kInteractionCannonMode = 7,
    kInteractionSelfDestruct = 8,
    kInteractionIdle = 9,
    kInteractionObserve = 10,
    kInteractionRangeView = 11,
};

class InteractionStateMachine
{
public:
    static constexpr int32_t kNoState = -1;

    explicit InteractionStateMachine(MatchController* controller) : m_controller(controller) {}
    InteractionStateMachine(const InteractionStateMachine&) = delete;
    InteractionStateMachine& operator=(const InteractionStateMachine&) = delete;

    // Makes a requested switch.
    void Update();
    void EnterState(int32_t state) { m_current = state; }
    // The switch happens in the next Update.
    void RequestState(int32_t state) { m_requested = state; }
    // Leaves the current state and enters the given one at once.
    void SwitchStateNow(int32_t state);
    MatchController* GetController() const { return m_controller; }
    int32_t GetCurrentIndex() const { return m_current; }
    int32_t GetRequestedIndex() const { return m_requested; }

    bool IsTrackingActions() const { return m_trackActions; }
    void SetTrackActions(bool track) { m_trackActions = track; }

    uint32_t GetUpdateCount() const { return m_updates; }

private:
    MatchController* m_controller;
    int32_t m_current = kNoState;
    int32_t m_requested = kNoState;
    bool m_trackActions = false;
    uint32_t m_updates = 0;
};

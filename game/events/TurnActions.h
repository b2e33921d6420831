#pragma once
// Turn start, turn end, the wait for a remote player's turn, pauses, elimination and victory, and the
// debug menu's selection moves. Eliminations keep their slot busy for at least 5 s while the popup
// shows; the victory leads to the post-game screen.

#include "Core/OwnedPtr.h"
#include "Core/PausableTimer.h"
#include "events/GameAction.h"

#include <cstdint>

class EliminationEvent;
class EndTurnEvent;
class EndTurnRequestEvent;
class NextPlayerEvent;
class PreviousPlayerEvent;
class VictoryEvent;
class WaitCommand;
class WaitForTurnEvent;

// Closes the current player's turn: refreshes that player's tiles for their next turn, optionally moves
// the camera to the next player, and hands the turn on. Takes no lock.
class EndTurnRequestAction : public GameAction
{
public:
    explicit EndTurnRequestAction(EndTurnRequestEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override;
    void Update() override;

    EndTurnRequestEvent& GetEvent() const { return m_event; }

private:
    void PassTurn();

    EndTurnRequestEvent& m_event;
    uint32_t m_cameraChild = 0;
};

// Opens the new current player's turn: automatic harvest first, then income and the turn start.
class EndTurnAction : public GameAction
{
public:
    explicit EndTurnAction(EndTurnEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override;
    void Update() override;

    EndTurnEvent& GetEvent() const { return m_event; }

private:
    EndTurnEvent& m_event;
    uint32_t m_harvestChild = 0;
};

class EliminationAction : public GameAction
{
public:
    explicit EliminationAction(EliminationEvent& event);
    void Begin() override;
    void Update() override;

    EliminationEvent& GetEvent() const { return m_event; }

    // Seconds the popup stays at least.
    static constexpr float kPopupSeconds = 5.0f;

private:
    void ApplyBonus(int32_t current, int32_t eliminated);
    void ClearTilesOf(int32_t player);

    EliminationEvent& m_event;
    OwnedPtr<PausableTimer> m_timer;
    bool m_popupShown = false;
    bool m_newlyEliminated = false;
};

class VictoryAction : public GameAction
{
public:
    explicit VictoryAction(VictoryEvent& event);
    void Begin() override;
    void Update() override;

    VictoryEvent& GetEvent() const { return m_event; }
    bool IsWinnerLocalHuman() const { return m_winnerIsLocalHuman; }

private:
    VictoryEvent& m_event;
    bool m_winnerIsLocalHuman = false;
    OwnedPtr<PausableTimer> m_timer;
};

class WaitAction : public GameAction
{
public:
    explicit WaitAction(WaitCommand& event);
    void Begin() override;
    void Update() override;

    WaitCommand& GetEvent() const { return m_event; }

private:
    WaitCommand& m_event;
    OwnedPtr<PausableTimer> m_timer;
};

// The open debug menu's selection moves to its next (previous) enabled, visible item; without an
// open menu nothing moves.
class DebugMenuNextAction : public GameAction
{
public:
    explicit DebugMenuNextAction(NextPlayerEvent& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }
    void Update() override;

    NextPlayerEvent& GetEvent() const { return m_event; }

private:
    NextPlayerEvent& m_event;
};

class DebugMenuPreviousAction : public GameAction
{
public:
    explicit DebugMenuPreviousAction(PreviousPlayerEvent& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }
    void Update() override;

    PreviousPlayerEvent& GetEvent() const { return m_event; }

private:
    PreviousPlayerEvent& m_event;
};

// Holds back its slot until the event's player is the current player here; takes no lock.
class WaitForTurnAction : public GameAction
{
public:
    explicit WaitForTurnAction(WaitForTurnEvent& event) : GameAction(false), m_event(event) {}
    void Begin() override;
    void Update() override {}

    WaitForTurnEvent& GetEvent() const { return m_event; }

private:
    WaitForTurnEvent& m_event;
};

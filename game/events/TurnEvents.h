#pragma once
// Turn and match events, the end-turn request and the debug menu's selection steps.

#include "events/GameEvent.h"

#include <cstdint>

class MatchContext;

class WaitForTurnEvent : public GameEvent
{
public:
    explicit WaitForTurnEvent(int32_t playerIndex);
    GameAction* CreateAction() override;

    int32_t GetPlayerIndex() const { return m_playerIndex; }

private:
    int32_t m_playerIndex;
};

class EndTurnRequestEvent : public GameEvent
{
public:
    EndTurnRequestEvent();
    GameAction* CreateAction() override;
};

class NextPlayerEvent : public GameEvent
{
public:
    NextPlayerEvent();
    GameAction* CreateAction() override;
};

class PreviousPlayerEvent : public GameEvent
{
public:
    PreviousPlayerEvent();
    GameAction* CreateAction() override;
};

class VictoryEvent : public GameEvent
{
public:
    VictoryEvent();
    GameAction* CreateAction() override;
};

class EliminationEvent : public GameEvent
{
public:
    EliminationEvent(int32_t currentPlayerIndex, int32_t eliminatedPlayerIndex, bool leftTheMatch);
    GameAction* CreateAction() override;

    int32_t GetCurrentPlayerIndex() const { return m_currentPlayerIndex; }
    int32_t GetEliminatedPlayerIndex() const { return m_eliminatedPlayerIndex; }
    bool IsLeftTheMatch() const { return m_leftTheMatch; }

private:
    int32_t m_currentPlayerIndex;
    int32_t m_eliminatedPlayerIndex;
    bool m_leftTheMatch;
};

class EndTurnEvent : public GameEvent
{
public:
    EndTurnEvent();
    GameAction* CreateAction() override;
};

class WaitCommand : public GameEvent
{
public:
    explicit WaitCommand(float seconds);
    GameAction* CreateAction() override;

    float GetSeconds() const { return m_seconds; }

private:
    float m_seconds;
};

class CheckEliminationEvent : public GameEvent
{
public:
    explicit CheckEliminationEvent(int32_t playerIndex);
    GameAction* CreateAction() override;

    int32_t GetPlayerIndex() const { return m_playerIndex; }

private:
    int32_t m_playerIndex;
};

// Requests the end of the current player's turn. The time-out passes local set so that online
// peers receive the request; computer, scripted and tutorial turns pass it clear.
void EndCurrentTurn(MatchContext& context, bool local);

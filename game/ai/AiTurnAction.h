#pragma once
// The computer player's turn and the tutorial's scripted turn, played as actions of their slot.
// Planning and replay are not built yet: each begins at once and finishes in its first update.

#include "events/GameAction.h"

class AiTurnEvent;
class ScriptedTurnEvent;

class AiTurnAction : public GameAction
{
public:
    explicit AiTurnAction(AiTurnEvent& event) : GameAction(false), m_event(event) {}
    void Begin() override { MarkBegun(); }

    AiTurnEvent& GetEvent() const { return m_event; }

private:
    AiTurnEvent& m_event;
};

class ScriptedTurnAction : public GameAction
{
public:
    explicit ScriptedTurnAction(ScriptedTurnEvent& event) : GameAction(false), m_event(event) {}
    void Begin() override { MarkBegun(); }

    ScriptedTurnEvent& GetEvent() const { return m_event; }

private:
    ScriptedTurnEvent& m_event;
};

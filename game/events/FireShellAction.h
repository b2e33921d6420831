#pragma once
// Fires a shell from a cannon tile at a target tile.

#include "events/GameAction.h"

class FireShellCommand;

class FireShellAction : public GameAction
{
public:
    explicit FireShellAction(FireShellCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    FireShellCommand& GetEvent() const { return m_event; }

private:
    FireShellCommand& m_event;
};

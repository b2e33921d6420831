#pragma once
// Fires a shell from a cannon tile at a target tile.
// Their effects, clips and sounds are not built yet: each starts under the scheduler lock (a child
// without it) and finishes in its first update, so a match plays its events in order and at once.

#include "events/GameAction.h"
#include "events/HarvestSounds.h"

class FireShellCommand;

class FireShellAction : public GameAction
{
public:
    explicit FireShellAction(FireShellCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    FireShellCommand& GetEvent() const { return m_event; }
    // Lent to the collapses and drops this action causes.
    HarvestSounds& GetHarvestSounds() { return m_sounds; }

private:
    FireShellCommand& m_event;
    HarvestSounds m_sounds;
};

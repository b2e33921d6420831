#pragma once
// Harvest actions: a harvester tile, the turn's automatic harvest and the power harvest.
// Their effects, clips and sounds are not built yet: each starts under the scheduler lock (a child
// without it) and finishes in its first update, so a match plays its events in order and at once.

#include "events/GameAction.h"
#include "events/HarvestSounds.h"

class AutoHarvestEvent;
class HarvestTileEvent;
class ManualHarvestCommand;

class HarvestTileAction : public GameAction
{
public:
    explicit HarvestTileAction(HarvestTileEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    HarvestTileEvent& GetEvent() const { return m_event; }

private:
    HarvestTileEvent& m_event;
};

class AutoHarvestAction : public GameAction
{
public:
    explicit AutoHarvestAction(AutoHarvestEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    AutoHarvestEvent& GetEvent() const { return m_event; }
    // Lent to the collapses and drops this action causes.
    HarvestSounds& GetHarvestSounds() { return m_sounds; }

private:
    AutoHarvestEvent& m_event;
    HarvestSounds m_sounds;
};

class ManualHarvestAction : public GameAction
{
public:
    explicit ManualHarvestAction(ManualHarvestCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    ManualHarvestCommand& GetEvent() const { return m_event; }
    // Lent to the collapses and drops this action causes.
    HarvestSounds& GetHarvestSounds() { return m_sounds; }

private:
    ManualHarvestCommand& m_event;
    HarvestSounds m_sounds;
};

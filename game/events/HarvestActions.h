#pragma once
// Harvest actions: a harvester tile, the turn's automatic harvest and the power harvest.

#include "events/GameAction.h"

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

private:
    AutoHarvestEvent& m_event;
};

class ManualHarvestAction : public GameAction
{
public:
    explicit ManualHarvestAction(ManualHarvestCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    ManualHarvestCommand& GetEvent() const { return m_event; }

private:
    ManualHarvestCommand& m_event;
};

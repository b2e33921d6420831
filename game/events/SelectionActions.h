#pragma once
// Actions that enter and leave cannon and unit mode, choose targets and show range information.
// Their effects, clips and sounds are not built yet: each starts under the scheduler lock (a child
// without it) and finishes in its first update, so a match plays its events in order and at once.

#include "events/GameAction.h"

class CameraMoveEvent;
class DeselectCannonCommand;
class DeselectUnitsCommand;
class SelectCannonCommand;
class SelectCannonTargetCommand;
class SelectTargetTileCommand;
class SelectUnitsCommand;
class ShowRangeInfoCommand;

class SelectCannonAction : public GameAction
{
public:
    explicit SelectCannonAction(SelectCannonCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    SelectCannonCommand& GetEvent() const { return m_event; }

private:
    SelectCannonCommand& m_event;
};

class SelectUnitsAction : public GameAction
{
public:
    explicit SelectUnitsAction(SelectUnitsCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    SelectUnitsCommand& GetEvent() const { return m_event; }

private:
    SelectUnitsCommand& m_event;
};

class DeselectCannonAction : public GameAction
{
public:
    explicit DeselectCannonAction(DeselectCannonCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    DeselectCannonCommand& GetEvent() const { return m_event; }

private:
    DeselectCannonCommand& m_event;
};

class DeselectUnitsAction : public GameAction
{
public:
    explicit DeselectUnitsAction(DeselectUnitsCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    DeselectUnitsCommand& GetEvent() const { return m_event; }

private:
    DeselectUnitsCommand& m_event;
};

class SelectCannonTargetAction : public GameAction
{
public:
    explicit SelectCannonTargetAction(SelectCannonTargetCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    SelectCannonTargetCommand& GetEvent() const { return m_event; }

private:
    SelectCannonTargetCommand& m_event;
};

class SelectSourceTileAction : public GameAction
{
public:
    explicit SelectSourceTileAction(SelectTargetTileCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    SelectTargetTileCommand& GetEvent() const { return m_event; }

private:
    SelectTargetTileCommand& m_event;
};

class ShowRangeInfoAction : public GameAction
{
public:
    explicit ShowRangeInfoAction(ShowRangeInfoCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    ShowRangeInfoCommand& GetEvent() const { return m_event; }

private:
    ShowRangeInfoCommand& m_event;
};

class CameraMoveAction : public GameAction
{
public:
    explicit CameraMoveAction(CameraMoveEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    CameraMoveEvent& GetEvent() const { return m_event; }

private:
    CameraMoveEvent& m_event;
};

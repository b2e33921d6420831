#pragma once
// Actions that build structures and buy soldiers, shells and carriers.
// Their effects, clips and sounds are not built yet: each starts under the scheduler lock (a child
// without it) and finishes in its first update, so a match plays its events in order and at once.

#include "events/GameAction.h"

class BuildBarrackCommand;
class BuildCannonCommand;
class BuildHarvesterCommand;
class BuildShellsCommand;
class BuildSoldiersCommand;
class BuildTaxiCommand;

class BuildBarrackAction : public GameAction
{
public:
    explicit BuildBarrackAction(BuildBarrackCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    BuildBarrackCommand& GetEvent() const { return m_event; }

private:
    BuildBarrackCommand& m_event;
};

class BuildCannonAction : public GameAction
{
public:
    explicit BuildCannonAction(BuildCannonCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    BuildCannonCommand& GetEvent() const { return m_event; }

private:
    BuildCannonCommand& m_event;
};

class BuildHarvesterAction : public GameAction
{
public:
    explicit BuildHarvesterAction(BuildHarvesterCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    BuildHarvesterCommand& GetEvent() const { return m_event; }

private:
    BuildHarvesterCommand& m_event;
};

class BuildShellsAction : public GameAction
{
public:
    explicit BuildShellsAction(BuildShellsCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    BuildShellsCommand& GetEvent() const { return m_event; }

private:
    BuildShellsCommand& m_event;
};

class BuildSoldiersAction : public GameAction
{
public:
    explicit BuildSoldiersAction(BuildSoldiersCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    BuildSoldiersCommand& GetEvent() const { return m_event; }

private:
    BuildSoldiersCommand& m_event;
};

class BuildTaxiAction : public GameAction
{
public:
    explicit BuildTaxiAction(BuildTaxiCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    BuildTaxiCommand& GetEvent() const { return m_event; }

private:
    BuildTaxiCommand& m_event;
};

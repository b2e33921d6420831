#pragma once
// Actions that build structures and buy soldiers, shells and carriers: each waits the build time of
// its configuration record, then applies the purchase in one frame under the scheduler lock (a child
// without it). The rules are asked again at that moment; a purchase they refuse is skipped.

#include "Core/OwnedPtr.h"
#include "Core/PausableTimer.h"
#include "events/GameAction.h"

class BuildBarrackCommand;
class BuildCannonCommand;
class BuildHarvesterCommand;
class BuildShellsCommand;
class BuildSoldiersCommand;
class BuildTaxiCommand;
class MatchSession;

// The common shape of the family: the build timer, the wait and the locked apply step.
class BuildAction : public GameAction
{
public:
    BuildAction();
    ~BuildAction() override;
    void Begin() override;
    void Update() override;

    // Whether the last apply step found the purchase allowed (false until it ran).
    bool WasApplied() const { return m_applied; }

protected:
    virtual float GetBuildTime() const = 0;
    // Applies the purchase when the rules allow it; answers whether it did.
    virtual bool Apply(MatchSession& session) = 0;

private:
    OwnedPtr<PausableTimer> m_buildTimer;
    bool m_applied = false;
};

class BuildBarrackAction : public BuildAction
{
public:
    explicit BuildBarrackAction(BuildBarrackCommand& event) : m_event(event) {}
    BuildBarrackCommand& GetEvent() const { return m_event; }

protected:
    float GetBuildTime() const override;
    bool Apply(MatchSession& session) override;

private:
    BuildBarrackCommand& m_event;
};

class BuildCannonAction : public BuildAction
{
public:
    explicit BuildCannonAction(BuildCannonCommand& event) : m_event(event) {}
    BuildCannonCommand& GetEvent() const { return m_event; }

protected:
    float GetBuildTime() const override;
    bool Apply(MatchSession& session) override;

private:
    BuildCannonCommand& m_event;
};

class BuildHarvesterAction : public BuildAction
{
public:
    explicit BuildHarvesterAction(BuildHarvesterCommand& event) : m_event(event) {}
    BuildHarvesterCommand& GetEvent() const { return m_event; }

protected:
    float GetBuildTime() const override;
    bool Apply(MatchSession& session) override;

private:
    BuildHarvesterCommand& m_event;
};

class BuildShellsAction : public BuildAction
{
public:
    explicit BuildShellsAction(BuildShellsCommand& event) : m_event(event) {}
    BuildShellsCommand& GetEvent() const { return m_event; }

protected:
    float GetBuildTime() const override;
    bool Apply(MatchSession& session) override;

private:
    BuildShellsCommand& m_event;
};

class BuildSoldiersAction : public BuildAction
{
public:
    explicit BuildSoldiersAction(BuildSoldiersCommand& event) : m_event(event) {}
    BuildSoldiersCommand& GetEvent() const { return m_event; }

protected:
    float GetBuildTime() const override;
    bool Apply(MatchSession& session) override;

private:
    BuildSoldiersCommand& m_event;
};

class BuildTaxiAction : public BuildAction
{
public:
    explicit BuildTaxiAction(BuildTaxiCommand& event) : m_event(event) {}
    BuildTaxiCommand& GetEvent() const { return m_event; }

protected:
    float GetBuildTime() const override;
    bool Apply(MatchSession& session) override;

private:
    BuildTaxiCommand& m_event;
};

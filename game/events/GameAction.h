#pragma once
// Base of every timed action that plays a game event; stepped by its ActionScheduler.

#include "Core/SharedPtr.h"
#include <cstdint>

class ActionScheduler;
class GameEvent;
class MatchContext;

class GameAction
{
public:
    explicit GameAction(bool blocking);

    // Tries to start; the base only marks the action begun.
    virtual void Begin();
    virtual ~GameAction();
    // One frame of the running action; the base finishes at once.
    virtual void Update();

    void Finish();
    void MarkEffectFinished();
    bool AcquireLock();
    void ReleaseLock();
    uint32_t PostChild(const SharedPtr<GameEvent>& event);
    void MarkBegun() { m_begun = true; }
    void LetLaterEntriesRun() { m_letLaterEntriesRun = true; }

    uint32_t GetRunningId() const { return m_runningId; }
    uint32_t GetParentId() const { return m_parentId; }
    void SetParentId(uint32_t parentId) { m_parentId = parentId; }
    bool HasParent() const { return m_parentId != 0; }
    ActionScheduler* GetScheduler() const { return m_scheduler; }
    void SetScheduler(ActionScheduler* scheduler) { m_scheduler = scheduler; }
    // The match the action plays in; null for an action no scheduler has taken.
    MatchContext* GetContext() const { return m_context; }
    void SetContext(MatchContext* context) { m_context = context; }
    bool IsBegun() const { return m_begun; }
    bool IsDone() const { return m_done; }
    bool GetLetLaterEntriesRun() const { return m_letLaterEntriesRun; }
    bool IsEffectFinished() const { return m_effectFinished; }
    bool IsBlocking() const { return m_blocking; }
    bool IsFinishHandled() const { return m_finishHandled; }
    void SetFinishHandled() { m_finishHandled = true; }

protected:
    // The common start: take the scheduler lock, or go on without it as a child (an ancestor holds it);
    // marks the action begun and answers whether it started.
    bool StartWhenLockFree();

private:
    ActionScheduler* m_scheduler = nullptr;
    bool m_begun = false;
    uint32_t m_runningId;
    uint32_t m_parentId = 0;
    bool m_done = false;
    bool m_letLaterEntriesRun = false;
    bool m_effectFinished = false;
    bool m_blocking;
    MatchContext* m_context = nullptr;
    bool m_finishHandled = false;
};

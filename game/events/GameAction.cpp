/*
 * Keeps the state shared by timed actions: a unique running id, the progress flags and access to
 * the scheduler's lock. Finishing sets all progress flags, while ending the effect alone leaves
 * the action running.
 */
#include "events/GameAction.h"

#include "events/ActionScheduler.h"

namespace
{
// Program-wide and never reset, so running ids stay unique across matches; 0 names no action.
uint32_t s_nextRunningId = 1;
} // namespace

GameAction::GameAction(bool blocking) : m_runningId(s_nextRunningId++), m_blocking(blocking) {}

GameAction::~GameAction() = default;

void GameAction::Begin()
{
    m_begun = true;
}

void GameAction::Update()
{
    Finish();
}

void GameAction::Finish()
{
    // Harmless without a scheduler, as ReleaseLock tests for one.
    ReleaseLock();
    m_begun = true;
    m_done = true;
    m_effectFinished = true;
    m_letLaterEntriesRun = true;
}

void GameAction::MarkEffectFinished()
{
    ReleaseLock();
    m_effectFinished = true;
}

bool GameAction::AcquireLock()
{
    return m_scheduler != nullptr && m_scheduler->AcquireLock(this);
}

void GameAction::ReleaseLock()
{
    if (m_scheduler != nullptr)
    {
        m_scheduler->ReleaseLock(this);
    }
}

uint32_t GameAction::PostChild(const SharedPtr<GameEvent>& event)
{
    // Needs a scheduler to be set; passing the own running id ties the new action to this one.
    return m_scheduler->StartEvent(event, m_runningId);
}

bool GameAction::StartWhenLockFree()
{
    if (!AcquireLock() && !HasParent())
    {
        return false;
    }
    MarkBegun();
    return true;
}

#pragma once
// One computer turn's planning on a thread of its own. The job owns the thread's copy of the
// snapshot, with an analysis of its own, made on the calling thread; its done flag belongs to this
// turn alone. Destroying the job (or the host it uses) cancels the brain and joins the thread.
#include "ai/AiWorldState.h"

#include <atomic>
#include <thread>

class AiHost;
class MotherBrain;

class AiThreadJob
{
public:
    AiThreadJob(MotherBrain& brain, const AiWorldState& snapshot, AiHost& host, bool online);
    ~AiThreadJob();
    AiThreadJob(const AiThreadJob&) = delete;
    AiThreadJob& operator=(const AiThreadJob&) = delete;

    // Starts the thread; when none can be made, or the host plans within the frame, the turn is
    // planned here and now.
    void Start();
    // Set under the host's AI mutex once planning has ended.
    bool IsDone() const;
    bool RanInline() const { return m_ranInline; }
    // Called by the host it uses before the host goes.
    void DetachFromGame();

    // Stop and wait: the brain's plan so far stands.
    void CancelAndJoin();

private:
    void Run();

    MotherBrain& m_brain;
    AiWorldState m_world;
    AiHost* m_host;
    bool m_online;
    bool m_done = false;
    bool m_ranInline = false;
    std::atomic<bool> m_ended{false};
    std::thread m_thread;
};

// For tests: makes the next thread starts fail, as when the system refuses a thread.
void SetAiThreadStartFailsForTesting(bool fails);
// For tests: while held, a finished plan is not reported done, as if its thread were still thinking.
void SetAiPlansHeldForTesting(bool held);

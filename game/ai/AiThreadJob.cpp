#include "ai/AiThreadJob.h"

#include "ai/AiHost.h"
#include "ai/MotherBrain.h"
#include "Core/Mutex.h"

#include <chrono>
#include <system_error>

namespace
{
std::atomic<bool> g_startFails{false};
std::atomic<bool> g_plansHeld{false};
} // namespace

void SetAiPlansHeldForTesting(bool held)
{
    g_plansHeld.store(held);
}

void SetAiThreadStartFailsForTesting(bool fails)
{
    g_startFails.store(fails);
}

AiThreadJob::AiThreadJob(MotherBrain& brain, const AiWorldState& snapshot, AiHost& host, bool online)
    : m_brain(brain), m_world(snapshot), m_host(&host), m_online(online)
{
    // The copy must not share the snapshot's lazily built analysis with the main thread.
    m_world.ResetAnalysis();
    host.AddAiJob(this);
}

AiThreadJob::~AiThreadJob()
{
    CancelAndJoin();
    if (m_host != nullptr)
    {
        m_host->RemoveAiJob(this);
    }
}

void AiThreadJob::Start()
{
    if (!g_startFails.load() && !m_host->PlansWithinTheFrame())
    {
        // std::thread reports a refused thread by exception; nothing else here throws.
        try
        {
            m_thread = std::thread([this] { Run(); });
            return;
        }
        catch (const std::system_error&)
        {
        }
    }
    m_ranInline = true;
    Run();
}

void AiThreadJob::Run()
{
    m_host->SetAiEvaluationBudget(AiHost::kAiEvaluationBudget);
    m_host->SetOnlineAi(m_online);
    m_brain.Think(m_world);
    Mutex& mutex = m_host->GetAiMutex();
    mutex.Lock();
    m_done = true;
    mutex.Unlock();
    m_ended.store(true);
}

bool AiThreadJob::IsDone() const
{
    if (m_host == nullptr || g_plansHeld.load())
    {
        return false;
    }
    Mutex& mutex = m_host->GetAiMutex();
    mutex.Lock();
    const bool done = m_done;
    mutex.Unlock();
    return done;
}

void AiThreadJob::CancelAndJoin()
{
    if (m_thread.joinable())
    {
        // Think clears a cancel that comes before it starts, so repeat it until the thread has ended.
        while (!m_ended.load())
        {
            m_brain.Cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_thread.join();
    }
}

void AiThreadJob::DetachFromGame()
{
    CancelAndJoin();
    m_host = nullptr;
}

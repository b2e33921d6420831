#include "match/OnlineComputerSeat.h"

#include "Core/SharedPtr.h"
#include "ai/AiActionToCommands.h"
#include "ai/AiHost.h"
#include "ai/AiThreadJob.h"
#include "ai/AiWorldState.h"
#include "ai/MotherBrain.h"
#include "events/EventQueue.h"
#include "events/GameEvent.h"
#include "events/TurnEvents.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"

#include <vector>

OnlineComputerSeat::OnlineComputerSeat(AiHost& host, int32_t level) : m_host(host), m_level(level) {}

OnlineComputerSeat::~OnlineComputerSeat()
{
    // The plan's thread goes before the snapshot it reads.
    m_job.reset();
    m_world.reset();
}

bool OnlineComputerSeat::IsThinking() const
{
    return m_job != nullptr && !m_job->IsDone();
}

void OnlineComputerSeat::Update(MatchController& controller)
{
    MatchSession* const found = controller.GetMatchSession();
    if (found == nullptr || controller.GetEventQueue() == nullptr)
    {
        return;
    }
    MatchSession& session = *found;
    EventQueue& queue = *controller.GetEventQueue();
    const uint32_t current = session.GetCurrentPlayer();
    const Player* player = session.GetPlayer(current);
    const int64_t key = (static_cast<int64_t>(session.GetRoundNumber()) << 32) | session.GetTurnNumber();
    if (key != m_turnKey && m_job != nullptr)
    {
        // The turn ended another way (the person's End turn): its plan must not think on into the
        // next turns, sharing the evaluation budget with a computer seat's plan there.
        m_job.reset();
    }
    if (!controller.IsPlaying() || IsMatchDecided(session) || session.IsEndPending() || player == nullptr ||
        !player->IsLocalHuman() || player->IsKilled() || player->IsEliminated())
    {
        return;
    }
    MotherBrain* brain = m_host.GetBrain(current);
    if (key != m_turnKey)
    {
        // Planned once the turn's start has been played on this machine, as the other peers will
        // have played it before they see a command of it.
        if (!queue.IsCurrentPlayerIdle())
        {
            return;
        }
        m_turnKey = key;
        m_next = 0;
        m_turnEnded = false;
        m_timerHeld = false;
        m_job.reset();
        m_world = std::make_unique<AiWorldState>(controller.GetConnectivityMap());
        if (controller.GetConnectivityMap().Get() != nullptr && brain != nullptr)
        {
            m_world->FillFromGame(session);
            // Only this copy is told the level: the session keeps the seat a person's, as every
            // other peer has it.
            m_world->GetPlayer(static_cast<uint32_t>(m_world->GetCurrentPlayer())).computerLevel = m_level;
            m_host.SetAiTimeLimit(1e9f);
            m_job = std::make_unique<AiThreadJob>(*brain, *m_world, m_host, true);
            m_job->Start();
        }
    }
    if (m_job != nullptr && !m_job->IsDone())
    {
        // The turn's time does not run while the plan thinks: the clock may run ahead of the
        // thread's, so a plan could be timed out on a busy machine, go on thinking into the next
        // turn and share the evaluation budget with a computer seat's plan there. Held each pass,
        // as the end of any blocking action lets the timer run again.
        session.ControlTurnTimer(kTurnTimerStop, controller.GetTimeLimit());
        m_timerHeld = true;
        return;
    }
    if (m_timerHeld)
    {
        m_timerHeld = false;
        session.ControlTurnTimer(kTurnTimerRun, controller.GetTimeLimit());
    }
    if (m_turnEnded || !queue.IsCurrentPlayerIdle())
    {
        return;
    }
    const CommandSink post = [&](GameEvent* made) { queue.PostEvent(current, SharedPtr<GameEvent>(made), true); };
    if (m_job != nullptr)
    {
        const std::vector<AiAction>& plan = brain->GetActionList();
        while (m_next < plan.size())
        {
            const AiAction& record = plan[m_next++];
            if (record.type == kAiEndTurn)
            {
                m_next = plan.size();
                break;
            }
            // One record at a time, each played before the next is made from the board.
            AiActionToCommands(record, static_cast<int32_t>(current), post, *session.GetBoard(), false);
            return;
        }
    }
    m_turnEnded = true;
    ++m_turnsEnded;
    EndCurrentTurn(controller, true);
}

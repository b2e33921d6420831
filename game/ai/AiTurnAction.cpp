/*
 * Plays a computer or scripted turn as a scheduled action, one recorded move per update. Begin
 * takes the lock; for a computer turn it also copies the match into a snapshot and starts the
 * planning job on it. Update waits for posted pauses and for the plan, then lets ReplayStep turn
 * the next record into commands. When the list is used up or the turn is cut short, Close ends the
 * turn if that is still needed and finishes the action. Scripted turns share the replay and take
 * their list from the event.
 */
#include "ai/AiTurnAction.h"

#include "ai/AiActionToCommands.h"
#include "ai/AiHost.h"
#include "ai/AiThreadJob.h"
#include "ai/AiTurnEvents.h"
#include "ai/AiWorldState.h"
#include "ai/MotherBrain.h"
#include "events/ActionScheduler.h"
#include "events/MatchContext.h"
#include "events/MatchServices.h"
#include "events/TurnEvents.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"

namespace
{
// Shared by all turns: set when the short pause before a step is posted and cleared once that
// pause is over, so Update alternates between pausing and stepping.
bool g_pausePosted = false;

bool IsCurrentPlayerKilled(const MatchSession& session)
{
    const Player* player = session.GetPlayer(session.GetCurrentPlayer());
    return player != nullptr && player->IsKilled();
}

// The program that serves the match's actions is also the computer's host; null without one.
AiHost* AiHostOf(const MatchContext& context)
{
    return dynamic_cast<AiHost*>(&context.GetServices());
}
} // namespace

bool IsAiPausePosted()
{
    return g_pausePosted;
}

uint32_t AiReplayAction::PostPause(float seconds)
{
    const uint32_t id = PostChild(SharedPtr<GameEvent>(new WaitCommand(seconds)));
    m_children.push_back(id);
    return id;
}

bool AiReplayAction::AllChildrenFinished() const
{
    for (uint32_t id : m_children)
    {
        if (!GetScheduler()->IsActionFinished(id))
        {
            return false;
        }
    }
    return true;
}

void AiReplayAction::PlayAiAction(const AiAction& action, int32_t player, const Board& board)
{
    const bool pauses = GetContext()->AreAiPausesEnabled();
    if (action.type != kAiEndTurn)
    {
        // Remembers that something was played, so that only a turn whose first record is its end
        // gets the two-second pause.
        m_played = true;
    }
    else if (pauses && !m_played)
    {
        PostPause(2.0f);
    }
    AiActionToCommands(action, player, *GetScheduler(), GetRunningId(), board, pauses);
}

// Plays at most one record and answers false while the list should be continued, true once it is
// finished. An empty list answers true at once, and list may then be null.
bool AiReplayAction::ReplayStep(const AiAction* list, size_t size)
{
    MatchSession& session = *GetContext()->GetMatchSession();
    if (!m_hasPosition)
    {
        m_hasPosition = true;
        m_position = 0;
    }
    if (m_position < size)
    {
        const AiAction& record = list[m_position];
        PlayAiAction(record, static_cast<int32_t>(session.GetCurrentPlayer()), *session.GetBoard());
        if (record.type == kAiEndTurn || IsCurrentPlayerKilled(session) || IsMatchOver(session))
        {
            // The final record can post a pause that makes Close return early. With m_done set,
            // the next Update goes straight back to Close instead of replaying the list from the
            // start.
            m_done = true;
        }
        else
        {
            ++m_position;
            return false;
        }
    }
    m_hasPosition = false;
    return true;
}

// Can be called repeatedly: it drops finished children from the front and returns at the first
// unfinished one, so the turn ends only after all of them.
void AiReplayAction::Close()
{
    while (!m_children.empty())
    {
        if (!GetScheduler()->IsActionFinished(m_children.front()))
        {
            return;
        }
        m_children.erase(m_children.begin());
    }
    MatchSession& session = *GetContext()->GetMatchSession();
    if (!IsCurrentPlayerKilled(session) && !IsMatchOver(session))
    {
        EndCurrentTurn(*GetContext(), false);
    }
    Finish();
}

AiTurnAction::AiTurnAction(AiTurnEvent& event) : m_event(event)
{
}

AiTurnAction::~AiTurnAction()
{
    // The job cancels and joins its thread before the snapshot and the brain's reader go.
    m_job = OwnedPtr<AiThreadJob>();
}

bool AiTurnAction::PlannedInline() const
{
    return m_job.Get() != nullptr && m_job->RanInline();
}

bool AiTurnAction::IsWaitingForPlan() const
{
    return IsBegun() && !m_done && m_job.Get() != nullptr && !m_job->IsDone();
}

void AiTurnAction::Begin()
{
    if (!AcquireLock())
    {
        return;
    }
    MatchContext& context = *GetContext();
    MatchSession& session = *context.GetMatchSession();
    AiHost* host = AiHostOf(context);
    const SharedPtr<TileConnectivityMap> map = m_event.GetMap();
    m_world = SharedPtr<AiWorldState>(new AiWorldState(map));
    const bool online = context.GetGameMode() == kGameModeOnline;
    // Kept because Update fetches the plan from this same brain later, whoever is the current
    // player by then.
    m_brainIndex = session.GetCurrentPlayer();
    // A board without a map (refused at set-up) gives the computer nothing to plan on.
    if (map.Get() != nullptr)
    {
        m_world->FillFromGame(session);
    }
    if (map.Get() != nullptr && host != nullptr && host->GetBrain(m_brainIndex) != nullptr)
    {
        host->SetAiTimeLimit(online ? 1e9f : 15.0f);
        m_job = OwnedPtr<AiThreadJob>(new AiThreadJob(*host->GetBrain(m_brainIndex), *m_world, *host, online));
        m_job->Start();
    }
    MarkBegun();
}

void AiTurnAction::Update()
{
    const bool allFinished = AllChildrenFinished();
    const bool pauses = GetContext()->AreAiPausesEnabled();
    if (pauses)
    {
        if (!allFinished)
        {
            return;
        }
        // Also reached while the job is still planning, so with pauses on, the plan is polled
        // between waits.
        if (!m_done && !g_pausePosted)
        {
            PostPause(0.2f);
            g_pausePosted = true;
            return;
        }
    }
    if (!allFinished)
    {
        return;
    }
    if (!m_done)
    {
        g_pausePosted = false;
        // Without a Game (and so without a brain) there is no plan: the turn just ends.
        if (m_job.Get() != nullptr)
        {
            // The list is read only after the job is done, as its thread may still be filling it.
            if (!m_job->IsDone())
            {
                return;
            }
            const std::vector<AiAction>& list = AiHostOf(*GetContext())->GetBrain(m_brainIndex)->GetActionList();
            if (!ReplayStep(list.data(), list.size()))
            {
                return;
            }
        }
    }
    Close();
}

void ScriptedTurnAction::Begin()
{
    if (!AcquireLock())
    {
        return;
    }
    MarkBegun();
}

void ScriptedTurnAction::Update()
{
    if (!AllChildrenFinished())
    {
        return;
    }
    if (!m_done)
    {
        const SharedPtr<Vector<AiAction>>& moves = m_event.GetMoves();
        // The address of the first move is taken only when there is one; missing or empty moves
        // give size 0, and the turn simply ends.
        const AiAction* list = moves.Get() != nullptr && moves->Size() > 0 ? &moves->At(0) : nullptr;
        const size_t size = moves.Get() != nullptr ? moves->Size() : 0;
        if (!ReplayStep(list, size))
        {
            return;
        }
    }
    Close();
}

/*
 * Keeps one interaction state active and decides, once per Update, whether a requested switch may
 * go through and whether that state gets its frame of input. States do not act on the machine
 * directly: the helpers of InteractionState set a flag or append a running id, and Update acts on
 * them later. Whether the match has played its actions is asked through InteractionMatchView, so
 * the switching logic itself reads neither the event queue nor the session. SwitchStateNow and
 * EnterState bypass that wait and take effect at once.
 */
#include "match/InteractionStateMachine.h"

#include "events/EventQueue.h"
#include "events/GameEvent.h"
#include "events/MatchServices.h"
#include "match/AudioTestState.h"
#include "match/DebugMenuState.h"
#include "match/HudStates.h"
#include "match/InteractionServices.h"
#include "match/MoveUnitsState.h"
#include "match/MatchController.h"
#include "match/TileActionStates.h"
#include "model/MatchSession.h"
#include "model/Player.h"

#include <algorithm>

namespace
{

class ControllerMatchView final : public InteractionMatchView
{
public:
    explicit ControllerMatchView(MatchController* controller) : m_controller(controller) {}

    bool AreCurrentPlayerActionsFinished() const override
    {
        // Without a controller, session or queue there is nothing to wait for, so both queries
        // answer true; answering false would hold a pending switch back for good.
        const MatchSession* session = m_controller != nullptr ? m_controller->GetMatchSession() : nullptr;
        if (session == nullptr)
        {
            return true;
        }
        if (session->GetPlayer(session->GetCurrentPlayer())->IsRemoteHuman())
        {
            return true;
        }
        const EventQueue* queue = m_controller->GetEventQueue();
        return queue == nullptr || queue->IsCurrentPlayerIdle();
    }

    // The id is looked up under whoever is the current player at the time of the call, not under a
    // player remembered from when the id was issued.
    bool IsActionFinished(uint32_t runningId) const override
    {
        const MatchSession* session = m_controller != nullptr ? m_controller->GetMatchSession() : nullptr;
        const EventQueue* queue = m_controller != nullptr ? m_controller->GetEventQueue() : nullptr;
        if (session == nullptr || queue == nullptr)
        {
            return true;
        }
        return queue->IsActionFinished(runningId, session->GetCurrentPlayer());
    }

private:
    MatchController* m_controller;
};

} // namespace

void InteractionState::RequestState(int32_t index)
{
    m_machine.RequestState(index);
}

void InteractionState::RequestWaitForIdle()
{
    m_machine.SetWaitForIdle();
}

bool InteractionState::IsWaitingForIdle() const
{
    return m_machine.IsWaitingForIdle();
}

void InteractionState::RequestDeferEnter()
{
    m_machine.SetDeferEnter();
}

void InteractionState::AwaitAction(uint32_t runningId)
{
    m_machine.AwaitAction(runningId);
}

// Returns 0 when there is no queue. The controller must not be null here, unlike in Input(), and
// once a queue exists a session must too, because Session() dereferences it unchecked.
uint32_t InteractionState::PostEvent(const SharedPtr<GameEvent>& event)
{
    EventQueue* queue = m_controller->GetEventQueue();
    if (queue == nullptr)
    {
        return 0;
    }
    return queue->PostEvent(Session().GetCurrentPlayer(), event, true);
}

MatchSession& InteractionState::Session() const
{
    return *m_controller->GetMatchSession();
}

InteractionServices& InteractionState::Services() const
{
    return m_machine.GetServices();
}

GameInput* InteractionState::Input() const
{
    return m_controller != nullptr ? m_controller->GetServices().GetGameInput() : nullptr;
}

// m_view borrows the object held by m_ownView, which works because the header declares m_ownView
// first and members are initialised in that order.
InteractionStateMachine::InteractionStateMachine(MatchController* controller)
    : m_controller(controller), m_ownView(std::make_unique<ControllerMatchView>(controller)), m_view(m_ownView.get()),
      m_services(&InteractionServices::Null())
{
    CreateStates();
}

// The view is only borrowed, so it must outlive the machine; m_ownView stays empty.
InteractionStateMachine::InteractionStateMachine(MatchController* controller, const InteractionMatchView& view)
    : m_controller(controller), m_view(&view), m_services(&InteractionServices::Null())
{
    CreateStates();
}

InteractionStateMachine::~InteractionStateMachine()
{
    // A state still active keeps its button connection until it is destroyed with the machine.
    m_active = nullptr;
}

void InteractionStateMachine::CreateStates()
{
    MatchController* c = m_controller;
    m_states[kInteractionMoveUnits] = std::make_unique<MoveUnitsState>(c, *this);
    m_states[kInteractionPlaceHarvester] = std::make_unique<PlaceHarvesterState>(c, *this);
    m_states[kInteractionPlaceCannon] = std::make_unique<PlaceCannonState>(c, *this);
    m_states[kInteractionPlaceBarracks] = std::make_unique<PlaceBarracksState>(c, *this);
    m_states[kInteractionBuySoldiers] = std::make_unique<BuySoldiersState>(c, *this);
    m_states[kInteractionBuyShells] = std::make_unique<BuyShellsState>(c, *this);
    m_states[kInteractionDebugMenu] = std::make_unique<DebugMenuState>(c, *this);
    m_states[kInteractionCannonMode] = std::make_unique<CannonModeState>(c, *this);
    m_states[kInteractionSelfDestruct] = std::make_unique<SelfDestructState>(c, *this);
    m_states[kInteractionIdle] = std::make_unique<IdleState>(c, *this);
    m_states[kInteractionObserve] = std::make_unique<ObserveState>(c, *this);
    m_states[kInteractionRangeView] = std::make_unique<RangeViewState>(c, *this);
    m_states[kInteractionAudioTest] = std::make_unique<AudioTestState>(c, *this);
}

InteractionState* InteractionStateMachine::GetState(int32_t index) const
{
    if (index < 0 || index >= kInteractionStateCount)
    {
        return nullptr;
    }
    return m_states[static_cast<std::size_t>(index)].get();
}

// Neither OnExit nor OnEnter is called. m_active is redirected first, because the assignment to
// the slot destroys the old state and would leave m_active dangling.
void InteractionStateMachine::ReplaceState(int32_t index, std::unique_ptr<InteractionState> state)
{
    if (GetState(index) == nullptr)
    {
        return;
    }
    if (m_active == m_states[static_cast<std::size_t>(index)].get())
    {
        m_active = state.get();
    }
    m_states[static_cast<std::size_t>(index)] = std::move(state);
}

void InteractionStateMachine::SetServices(InteractionServices* services)
{
    m_services = services != nullptr ? services : &InteractionServices::Null();
}

// m_active and m_current are set before OnEnter, so a state that queries the machine while
// entering sees itself as active. An index out of range leaves no active state but is still stored
// in m_current.
void InteractionStateMachine::Enter(int32_t index)
{
    m_active = GetState(index);
    m_current = index;
    if (m_active != nullptr)
    {
        m_active->OnEnter();
    }
}

void InteractionStateMachine::ExitActive()
{
    InteractionState* leaving = m_active;
    if (leaving != nullptr)
    {
        leaving->OnExit();
    }
    m_active = nullptr;
}

bool InteractionStateMachine::Finished() const
{
    return m_view->AreCurrentPlayerActionsFinished();
}

void InteractionStateMachine::EnterState(int32_t index)
{
    Enter(index);
}

// Only the latest request counts: asking for one state and then another before the switch happens
// enters just the second.
void InteractionStateMachine::RequestState(int32_t index)
{
    m_requested = index;
    m_pending = true;
}

// The flags are cleared last, so requests made inside OnExit or OnEnter are dropped. Awaited ids
// are kept and can still hold back the new state's updates.
void InteractionStateMachine::SwitchStateNow(int32_t index)
{
    ExitActive();
    Enter(index);
    m_pending = false;
    m_waitForIdle = false;
    m_deferEnter = false;
}

bool InteractionStateMachine::WouldUpdateState() const
{
    return m_enabled && !m_pending && !m_waitForIdle && m_awaited.empty() && m_active != nullptr;
}

void InteractionStateMachine::Update()
{
    // Step 2: a pending switch, once the current player's actions are played.
    if (m_pending && Finished())
    {
        // Cleared before the exit and entry, so a request made inside OnExit or OnEnter survives
        // to the next Update.
        m_pending = false;
        ExitActive();
        // The old state's exit may have deferred the entry to after its own clean-up commands.
        if (!m_deferEnter)
        {
            Enter(m_requested);
        }
    }
    // Disabling stops input and deferred entries but not the pending switch above, which completes
    // even while a screen covers the match.
    if (!m_enabled)
    {
        return;
    }
    // With ids 5 and 6 awaited, 5 finishing leaves 6 and the state stays blocked; once 6 finishes
    // the list is empty and the state updates in that same frame.
    m_awaited.erase(std::remove_if(m_awaited.begin(), m_awaited.end(),
                                   [this](uint32_t id) { return m_view->IsActionFinished(id); }),
                    m_awaited.end());
    if (m_waitForIdle && Finished())
    {
        m_waitForIdle = false;
    }
    // If the exit left no unfinished actions, Finished still holds and the deferred state is
    // entered in the same Update that left the old one.
    if (m_deferEnter && Finished())
    {
        m_deferEnter = false;
        Enter(m_requested);
    }
    if (!m_pending && !m_waitForIdle && m_awaited.empty() && m_active != nullptr)
    {
        ++m_stateUpdates;
        m_active->Update();
    }
}

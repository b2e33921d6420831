/*
 * Turns game events into actions and plays them from one linked list, walked from the front once
 * per Update. A top-level event joins the end of the list, while a child goes in front of its
 * parent, so an unfinished child can hold its parent back. Step begins, updates, reports and
 * finally removes an entry, and its answer decides whether the walk reaches the next one in the
 * same frame. Other code refers to actions by running id, which simply stops matching once the
 * entry is gone.
 */
#include "events/ActionScheduler.h"

#include "events/BoardEvents.h"
#include "events/CollapseActions.h"
#include "events/DropActions.h"
#include "events/EventTypes.h"
#include "events/FireShellAction.h"
#include "events/GameAction.h"
#include "events/GameEvent.h"
#include "events/HarvestActions.h"
#include "events/MatchContext.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Tile.h"

namespace
{
// Layers left on a tile, or false when the index names no tile of the board.
bool GetLayersLeft(const MatchSession* session, int32_t tileIndex, uint32_t& layers)
{
    // Without a board the call fails and leaves the layers argument as it was.
    if (session == nullptr || !session->HasBoard())
    {
        return false;
    }
    const Board& board = *session->GetBoard();
    // The product is formed in 64 bits so that it cannot wrap. With 12 columns and 8 rows there
    // are 96 tiles, so index 95 passes and 96 fails.
    if (tileIndex < 0 ||
        static_cast<uint64_t>(tileIndex) >= uint64_t{board.GetNumColumns()} * board.GetNumRows())
    {
        return false;
    }
    layers = board.GetTile(static_cast<uint32_t>(tileIndex))->GetNumLayers();
    return true;
}
} // namespace

ActionScheduler::ActionScheduler(MatchContext& context, int32_t playerSlot)
    : m_context(context), m_playerSlot(playerSlot)
{
}

ActionScheduler::~ActionScheduler()
{
    ActionEntry* entry = m_first;
    while (entry != nullptr)
    {
        // The link is read before the delete, since it lives in the entry being freed.
        ActionEntry* next = entry->next;
        delete entry;
        entry = next;
    }
}

GameAction* ActionScheduler::MakeAction(GameEvent& event) const
{
    // Three board events are played by how many layers their tile has left at this moment: with fewer
    // than 2 the tile goes down, otherwise it sinks by one layer.
    uint32_t layers = 0;
    switch (event.GetEventType())
    {
    case kTileDamageEvent:
    {
        auto& damage = static_cast<TileDamageEvent&>(event);
        if (!GetLayersLeft(m_context.GetMatchSession(), damage.GetTileIndex(), layers))
        {
            return nullptr;
        }
        // A tile with 1 layer collapses and one with 2 sinks to 1. The count is taken when the
        // event starts, so the choice stays as made even if the tile changes before the action
        // plays.
        if (layers < 2)
        {
            return new SequencedCollapseAction(damage.GetTileIndex(), damage.IsChained(), damage.GetDelay());
        }
        return new TileDamageDropAction(damage.GetTileIndex(), damage.GetClipKind());
    }
    case kChainCollapseEvent:
    {
        auto& chain = static_cast<ChainCollapseEvent&>(event);
        if (!GetLayersLeft(m_context.GetMatchSession(), chain.GetTileIndex(), layers))
        {
            return nullptr;
        }
        if (layers < 2)
        {
            return new ChainCollapseAction(chain.GetTileIndex(), chain.GetFaction(), chain.IsFinal());
        }
        return new PowerHarvestDropAction(chain.GetTileIndex(), chain.GetFaction());
    }
    case kTileLayerDropEvent:
    {
        auto& drop = static_cast<TileLayerDropEvent&>(event);
        if (!GetLayersLeft(m_context.GetMatchSession(), drop.GetTileIndex(), layers))
        {
            return nullptr;
        }
        if (layers < 2)
        {
            // A delayed drop passes 0.3 as the wait and also sets the flag; otherwise the wait is
            // 0.
            return new TileCollapseAction(drop.GetTileIndex(), drop.GetFaction(), drop.IsChain(),
                                          drop.IsDelayed() ? 0.3f : 0.0f, drop.IsDelayed());
        }
        return new TileDropAction(drop.GetTileIndex(), drop.GetFaction(), drop.IsDelayed());
    }
    default:
        return event.CreateAction();
    }
}

// Answers the running id, or 0 when nothing was started. A child whose parent has no entry still
// gets a nonzero id, though its action is already deleted; IsActionGone is then true for that id,
// so a waiter does not hang.
uint32_t ActionScheduler::StartEvent(const SharedPtr<GameEvent>& event, uint32_t parentId)
{
    if (event.Get() == nullptr)
    {
        return 0;
    }
    GameAction* made = MakeAction(*event.Get());
    if (made == nullptr)
    {
        // A tile event naming no tile of the board has nothing to play; 0 names no action.
        return 0;
    }
    auto* entry = new ActionEntry;
    entry->event = event;
    entry->action = SharedPtr<GameAction>(made);
    // Context, parent and scheduler are set before the entry joins the list, because the walk may
    // step it from then on.
    made->SetContext(&m_context);
    made->SetParentId(parentId);
    made->SetScheduler(this);
    // Read before File, which deletes the entry, and the action with it, when the parent is
    // missing.
    const uint32_t runningId = made->GetRunningId();
    File(entry, parentId);
    return runningId;
}

uint32_t ActionScheduler::StartTurnEvent(const SharedPtr<GameEvent>& event)
{
    // The search comes before StartEvent, so the new entry can never be taken for its own anchor.
    // Waiting entries that have already begun are passed over.
    ActionEntry* waiting = m_first;
    while (waiting != nullptr &&
           (waiting->event.Get()->GetEventType() != kWaitForTurnEvent || waiting->action.Get()->IsBegun()))
    {
        waiting = waiting->next;
    }
    // The event is first appended as top-level and then moved. With A, Wait, C in the list,
    // starting T gives A, Wait, C, T and, after the move, A, T, Wait, C.
    const uint32_t runningId = StartEvent(event, 0);
    ActionEntry* entry = waiting != nullptr && runningId != 0 ? FindEntry(runningId) : nullptr;
    if (entry == nullptr)
    {
        return runningId;
    }
    // Commands of a remote player that arrived early wait behind the slot's WaitForTurnEvent; the
    // sender played them after its turn start, so they must not play before it here.
    Unlink(entry);
    LinkBefore(entry, waiting);
    return runningId;
}

uint32_t ActionScheduler::StartEventAfterCause(const SharedPtr<GameEvent>& event, const GameAction& cause)
{
    ActionEntry* root = FindEntry(cause.GetRunningId());
    // Climbs from the cause to its top-level ancestor. If a parent on the way has no entry, root
    // becomes null and the new event stays at the end.
    while (root != nullptr && root->action.Get()->GetParentId() != 0)
    {
        root = FindEntry(root->action.Get()->GetParentId());
    }
    const uint32_t runningId = StartEvent(event, 0);
    ActionEntry* entry = root != nullptr && runningId != 0 ? FindEntry(runningId) : nullptr;
    if (entry == nullptr)
    {
        return runningId;
    }
    ActionEntry* anchor = root->next;
    // Passing the unbegun events of the same type keeps them in posting order. With R, E1, E2, C
    // in the list and E3 new, the anchor is C and the result is R, E1, E2, E3, C. Reaching the new
    // entry itself means that it already stands in the right place.
    while (anchor != nullptr && anchor != entry &&
           anchor->event.Get()->GetEventType() == event.Get()->GetEventType() &&
           !anchor->action.Get()->IsBegun())
    {
        anchor = anchor->next;
    }
    if (anchor != nullptr && anchor != entry)
    {
        Unlink(entry);
        LinkBefore(entry, anchor);
    }
    return runningId;
}

// Takes ownership of the entry. A parent id of 0 appends. Children A and B posted in turn by P
// give A, B, P, and as the walk only moves forward, a child posted while P is being stepped gets
// its first step in the next Update.
void ActionScheduler::File(ActionEntry* entry, uint32_t parentId)
{
    if (parentId == 0)
    {
        entry->previous = m_last;
        if (m_last != nullptr)
        {
            m_last->next = entry;
        }
        else
        {
            m_first = entry;
        }
        m_last = entry;
        return;
    }
    ActionEntry* parent = FindEntry(parentId);
    if (parent == nullptr)
    {
        // The parent is gone: the child is dropped and its running id names no entry.
        delete entry;
        return;
    }
    // Children stand before their parent, in posting order.
    LinkBefore(entry, parent);
}

// The entry must be out of the list and the anchor in it. m_last needs no change because the
// anchor always follows the new entry.
void ActionScheduler::LinkBefore(ActionEntry* entry, ActionEntry* anchor)
{
    entry->next = anchor;
    entry->previous = anchor->previous;
    if (anchor->previous != nullptr)
    {
        anchor->previous->next = entry;
    }
    else
    {
        m_first = entry;
    }
    anchor->previous = entry;
}

// Takes the entry out without deleting it, so the caller must link it again or free it. If the
// walk was about to visit this entry, the walk moves on to the one after it.
void ActionScheduler::Unlink(ActionEntry* entry)
{
    if (m_walkNext == entry)
    {
        m_walkNext = entry->next;
    }
    if (entry->previous != nullptr)
    {
        entry->previous->next = entry->next;
    }
    else
    {
        m_first = entry->next;
    }
    if (entry->next != nullptr)
    {
        entry->next->previous = entry->previous;
    }
    else
    {
        m_last = entry->previous;
    }
    entry->previous = nullptr;
    entry->next = nullptr;
}

void ActionScheduler::Update()
{
    ActionEntry* entry = m_first;
    // With A finishing, B unfinished and holding the rest back, and C behind it, one pass removes
    // A, steps B and leaves C untouched until a later frame.
    while (entry != nullptr)
    {
        m_stepping = entry;
        m_walkNext = nullptr;
        const bool goOn = Step(entry);
        m_stepping = nullptr;
        entry = goOn ? m_walkNext : nullptr;
    }
    m_walkNext = nullptr;
}

bool ActionScheduler::Step(ActionEntry* entry)
{
    // The entry holds the last references: keep them while the action runs.
    SharedPtr<GameAction> actionRef = entry->action;
    SharedPtr<GameEvent> eventRef = entry->event;
    GameAction& action = *actionRef.Get();
    // The session is dereferenced untested, so the match must have one before an entry is stepped.
    MatchSession& session = *m_context.GetMatchSession();

    if (!action.IsBegun())
    {
        if (action.IsBlocking())
        {
            // The turn timer stops before Begin, so a blocking action does not use up the player's
            // time.
            session.ControlTurnTimer(kTurnTimerStop, m_context.GetTimeLimit());
        }
        action.Begin();
    }
    // Begin and the first Update share a frame. The state is asked again because Begin may already
    // have completed the action.
    if (action.IsBegun() && !action.IsDone())
    {
        action.Update();
    }
    // A finished effect and a done action are separate states: an action may stay in the list
    // after its effect has ended. The handled mark makes this block run once.
    if (action.IsEffectFinished() && !action.IsFinishHandled())
    {
        if (action.IsBlocking())
        {
            session.ControlTurnTimer(kTurnTimerRun, m_context.GetTimeLimit());
        }
        // The move action reports itself in the middle of the move.
        if (eventRef.Get()->GetEventType() != kMoveUnitsCommand)
        {
            m_context.ReportCommandToObserver(*eventRef.Get());
        }
        action.SetFinishHandled();
    }
    // Taken after the action ran, so an entry it appended is stepped this frame; kept valid by Unlink.
    m_walkNext = entry->next;
    if (action.IsDone())
    {
        // The walk's next entry had to be stored before this call, which clears the links. The
        // local references keep the action and event alive until Step returns, past the delete
        // below.
        Unlink(entry);
        // The lock is dropped here, as its holder would otherwise point to a deleted action and
        // block the others.
        if (m_lockHolder == &action)
        {
            m_lockHolder = nullptr;
        }
        delete entry;
        return true;
    }
    // An unfinished entry ends this frame's walk unless its action lets later entries run.
    return action.GetLetLaterEntriesRun();
}

// The holder may ask again and gets true, but requests are not counted: a single ReleaseLock frees
// the lock.
bool ActionScheduler::AcquireLock(GameAction* action)
{
    if (m_lockHolder == nullptr || m_lockHolder == action)
    {
        m_lockHolder = action;
        return true;
    }
    return false;
}

void ActionScheduler::ReleaseLock(GameAction* action)
{
    if (m_lockHolder == action)
    {
        m_lockHolder = nullptr;
    }
}

// True for an empty list as well.
bool ActionScheduler::AllFinished() const
{
    for (ActionEntry* entry = m_first; entry != nullptr; entry = entry->next)
    {
        if (!entry->action.Get()->IsEffectFinished())
        {
            return false;
        }
    }
    return true;
}

ActionEntry* ActionScheduler::FindEntry(uint32_t runningId) const
{
    for (ActionEntry* entry = m_first; entry != nullptr; entry = entry->next)
    {
        if (entry->action.Get()->GetRunningId() == runningId)
        {
            return entry;
        }
    }
    return nullptr;
}

// An unknown id counts as finished, so waiting on a removed action ends. IsKnownActionFinished
// answers false for the same id, and IsActionGone waits for the removal itself, not just for the
// end of the effect.
bool ActionScheduler::IsActionFinished(uint32_t runningId) const
{
    const ActionEntry* entry = FindEntry(runningId);
    return entry == nullptr || entry->action.Get()->IsEffectFinished();
}

bool ActionScheduler::IsKnownActionFinished(uint32_t runningId) const
{
    const ActionEntry* entry = FindEntry(runningId);
    return entry != nullptr && entry->action.Get()->IsEffectFinished();
}

bool ActionScheduler::IsActionGone(uint32_t runningId) const
{
    return FindEntry(runningId) == nullptr;
}

// The action's own type is not tested. The nearest matching ancestor wins whatever the order of
// typeIds, and the result is empty when the chain reaches the top or a parent without an entry.
SharedPtr<GameAction> ActionScheduler::FindAncestorOfTypes(const GameAction& action, const uint32_t* typeIds,
                                                           uint32_t count) const
{
    uint32_t parentId = action.GetParentId();
    while (parentId != 0)
    {
        const ActionEntry* parent = FindEntry(parentId);
        if (parent == nullptr)
        {
            break;
        }
        const uint32_t type = parent->event.Get()->GetEventType();
        for (uint32_t i = 0; i < count; ++i)
        {
            if (typeIds[i] == type)
            {
                return parent->action;
            }
        }
        parentId = parent->action.Get()->GetParentId();
    }
    return SharedPtr<GameAction>();
}

SharedPtr<GameAction> ActionScheduler::FindAncestorOfType(const GameAction& action, uint32_t typeId) const
{
    return FindAncestorOfTypes(action, &typeId, 1);
}

bool ActionScheduler::CancelEventOfType(uint32_t typeId)
{
    ActionEntry* candidate = nullptr;
    // The loop runs to the end, so the last entry of the type becomes the candidate.
    for (ActionEntry* entry = m_first; entry != nullptr; entry = entry->next)
    {
        if (entry->event.Get()->GetEventType() == typeId)
        {
            candidate = entry;
        }
    }
    // The entry being stepped cannot be taken out from under its own step.
    if (candidate == nullptr || candidate == m_stepping)
    {
        return false;
    }
    // Any entry with an ancestor of this type refuses the cancel, even if that ancestor is not the
    // candidate. Removing a parent would leave its children with a parent id that matches nothing.
    for (ActionEntry* entry = m_first; entry != nullptr; entry = entry->next)
    {
        if (FindAncestorOfType(*entry->action.Get(), typeId).Get() != nullptr)
        {
            return false;
        }
    }
    // The action gives up its lock while it still exists. Cancelling itself sends no report to the
    // observer.
    candidate->action.Get()->ReleaseLock();
    Unlink(candidate);
    delete candidate;
    return true;
}

// The pointer leads into the ancestor action and is not owned. The local reference ends on return,
// so the result is good only while that ancestor's entry remains in the list.
HarvestSounds* GetEnclosingHarvestOrFireData(const GameAction& action)
{
    const ActionScheduler* scheduler = action.GetScheduler();
    if (scheduler == nullptr)
    {
        return nullptr;
    }
    const uint32_t types[] = {kAutoHarvestEvent, kFireShellCommand, kManualHarvestCommand};
    const SharedPtr<GameAction> ancestor = scheduler->FindAncestorOfTypes(action, types, 3);
    // With no ancestor the casts all receive null and fail, which leads to the null at the end.
    if (auto* harvest = dynamic_cast<AutoHarvestAction*>(ancestor.Get()))
    {
        return &harvest->GetHarvestSounds();
    }
    if (auto* fire = dynamic_cast<FireShellAction*>(ancestor.Get()))
    {
        return &fire->GetHarvestSounds();
    }
    if (auto* power = dynamic_cast<ManualHarvestAction*>(ancestor.Get()))
    {
        return &power->GetHarvestSounds();
    }
    return nullptr;
}

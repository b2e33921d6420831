#pragma once
// Plays the events of one player slot as timed actions, one top-level action at a time.

#include "Core/SharedPtr.h"
#include <cstdint>

class GameAction;
class GameEvent;
class HarvestSounds;
class MatchContext;

// One played event and its action; the scheduler's list keeps both alive.
struct ActionEntry
{
    SharedPtr<GameEvent> event;
    SharedPtr<GameAction> action;
    ActionEntry* previous = nullptr;
    ActionEntry* next = nullptr;
};

class ActionScheduler
{
public:
    ActionScheduler(MatchContext& context, int32_t playerSlot);
    ~ActionScheduler();
    ActionScheduler(const ActionScheduler&) = delete;
    ActionScheduler& operator=(const ActionScheduler&) = delete;

    uint32_t StartEvent(const SharedPtr<GameEvent>& event, uint32_t parentId);
    // Starts a turn's opening event ahead of the commands the slot holds for that turn: before its
    // waiting WaitForTurnEvent, or last when none waits.
    uint32_t StartTurnEvent(const SharedPtr<GameEvent>& event);
    // Starts an event that the cause's command brought about, to play as soon as that command has:
    // after the cause's top-level entry and the unbegun events of the same type already there, and
    // ahead of later commands. Last when the cause has no entry here.
    uint32_t StartEventAfterCause(const SharedPtr<GameEvent>& event, const GameAction& cause);
    void Update();

    bool AcquireLock(GameAction* action);
    void ReleaseLock(GameAction* action);
    GameAction* GetLockHolder() const { return m_lockHolder; }

    bool AllFinished() const;
    bool IsActionFinished(uint32_t runningId) const;
    bool IsKnownActionFinished(uint32_t runningId) const;
    bool IsActionGone(uint32_t runningId) const;
    // The entry whose action has the running id, or null (the list end).
    ActionEntry* FindEntry(uint32_t runningId) const;

    SharedPtr<GameAction> FindAncestorOfTypes(const GameAction& action, const uint32_t* typeIds,
                                              uint32_t count) const;
    SharedPtr<GameAction> FindAncestorOfType(const GameAction& action, uint32_t typeId) const;
    bool CancelEventOfType(uint32_t typeId);

    int32_t GetPlayerSlot() const { return m_playerSlot; }
    MatchContext& GetContext() const { return m_context; }
    // Entries in play order, for inspection.
    ActionEntry* GetFirstEntry() const { return m_first; }

private:
    GameAction* MakeAction(GameEvent& event) const;
    void File(ActionEntry* entry, uint32_t parentId);
    void LinkBefore(ActionEntry* entry, ActionEntry* anchor);
    void Unlink(ActionEntry* entry);
    // One entry step of the frame's walk; answers whether the walk goes on.
    bool Step(ActionEntry* entry);

    MatchContext& m_context;
    int32_t m_playerSlot;
    ActionEntry* m_first = nullptr;
    ActionEntry* m_last = nullptr;
    GameAction* m_lockHolder = nullptr;
    // While Update runs: the entry being stepped, and the walk's next entry (kept valid when entries
    // are removed under it).
    ActionEntry* m_stepping = nullptr;
    ActionEntry* m_walkNext = nullptr;
};

// The sound set of the nearest enclosing automatic harvest, shell or power harvest of the action;
// null without one.
HarvestSounds* GetEnclosingHarvestOrFireData(const GameAction& action);

#pragma once
// The computer player's turn: a snapshot of the match planned by the player's brain on a thread of
// its own, then replayed record by record as ordinary commands; and the tutorial's scripted turn,
// which replays a prepared list the same way without planning.

#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "ai/AiAction.h"
#include "events/GameAction.h"

#include <vector>

class AiThreadJob;
class AiTurnEvent;
class AiWorldState;
class Board;
class ScriptedTurnEvent;

// Replay common to both turns: children, position, done and played.
class AiReplayAction : public GameAction
{
protected:
    AiReplayAction() : GameAction(false) {}
    void PlayAiAction(const AiAction& action, int32_t player, const Board& board);
    uint32_t PostPause(float seconds);
    bool AllChildrenFinished() const;
    // Replays the record at the position (one per call). Answers false while records remain.
    bool ReplayStep(const AiAction* list, size_t size);
    // Steps 6 to 8: waits for the own pauses, then ends the turn unless the match or the player is over.
    void Close();

    std::vector<uint32_t> m_children;
    bool m_hasPosition = false;
    size_t m_position = 0;
    bool m_done = false;
    bool m_played = false;
};

class AiTurnAction : public AiReplayAction
{
public:
    explicit AiTurnAction(AiTurnEvent& event);
    ~AiTurnAction() override;
    void Begin() override;
    void Update() override;

    AiTurnEvent& GetEvent() const { return m_event; }
    // For tests: the planning of this turn ran on the calling thread.
    bool PlannedInline() const;
    // Begun, and its plan not there yet: the turn waits for its thread (frames still pass).
    bool IsWaitingForPlan() const;

private:
    AiTurnEvent& m_event;
    SharedPtr<AiWorldState> m_world;
    OwnedPtr<AiThreadJob> m_job;
    uint32_t m_brainIndex = 0;
};

class ScriptedTurnAction : public AiReplayAction
{
public:
    explicit ScriptedTurnAction(ScriptedTurnEvent& event) : m_event(event) {}
    void Begin() override;
    void Update() override;

    ScriptedTurnEvent& GetEvent() const { return m_event; }

private:
    ScriptedTurnEvent& m_event;
};

// Shared by all computer turns (only one runs at a time): a 0.2 s pause has been posted.
bool IsAiPausePosted();

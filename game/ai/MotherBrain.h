#pragma once
// The computer opponent's planner: one brain per player index plans a whole turn as a list of
// AiActions, step by step, choosing among simulated candidates by the position evaluation.
#include "ai/AiAction.h"
#include "ai/AiWorldState.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

class MotherBrain;

// Told about a brain's thinking; the tick bounds a plan (it may cancel the brain).
class MotherBrainListener
{
public:
    virtual ~MotherBrainListener() = default;
    virtual void OnThinkStarted(MotherBrain& brain) = 0;
    // Returns the evaluations until the next tick.
    virtual int32_t OnThinkTick(MotherBrain& brain) = 0;
    virtual void OnThinkEnded(MotherBrain& brain) = 0;
};

struct Candidate
{
    std::vector<AiAction> actions;
    float score = 0.0f;

    bool SameActions(const Candidate& other) const { return actions == other.actions; }
};

class MotherBrain
{
public:
    MotherBrain() = default;
    virtual ~MotherBrain() = default;
    MotherBrain(const MotherBrain&) = delete;
    MotherBrain& operator=(const MotherBrain&) = delete;

    // Fills the plan for the state's current player.
    virtual void Think(const AiWorldState& state);
    virtual const std::vector<AiAction>& GetActionList() const { return m_plan; }
    virtual float GetElapsedSeconds();
    virtual float Evaluate(const AiWorldState& state);
    virtual void SetListener(MotherBrainListener* listener) { m_listener = listener; }
    // Safe from any thread: planning stops at its next check and the plan made so far stands.
    virtual void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    virtual const char* GetName() const { return "P0728"; }
    virtual uint8_t GetMergeRepeats() const { return m_mergeRepeats; }
    virtual void SetMergeRepeats(uint8_t merge) { m_mergeRepeats = merge; }

    bool IsCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // Evaluations made by the last (or current) Think.
    uint32_t GetEvaluationCount() const { return m_evaluations.load(std::memory_order_relaxed); }

    bool TryCandidate(const AiAction& action, const AiWorldState& state, std::vector<Candidate>& candidates);
    bool TryCandidateAfter(const AiAction& action, const AiWorldState& state, std::vector<Candidate>& candidates,
                           const std::vector<AiAction>& prefix);
    bool TrySequence(const std::vector<AiAction>& list, const AiWorldState& state,
                     std::vector<Candidate>& candidates);
    // Null when no candidate is chosen; sorts the candidates.
    const Candidate* Choose(std::vector<Candidate>& candidates, float current, const AiWorldState& state) const;

private:
    friend class MotherBrainGenerators;
    friend struct MotherBrainTestAccess;
    void AppendToPlan(const AiAction& action);
    void CombineMoves(const AiWorldState& start, const AiWorldState& end);
    void ReorderMoves(const AiWorldState& start, const AiWorldState& end);

    std::vector<AiAction> m_plan;
    std::chrono::steady_clock::time_point m_start{};
    std::atomic<float> m_elapsed{0.0f};
    uint8_t m_mergeRepeats = 1;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_thinking{false};
    MotherBrainListener* m_listener = nullptr;
    int32_t m_tickCountdown = 0;
    std::atomic<uint32_t> m_evaluations{0};
};

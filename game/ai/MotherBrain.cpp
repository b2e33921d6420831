/*
 * Plans a turn greedily: each step generates candidates, scores every one on a simulated copy and
 * applies the chosen one to a working state, until nothing improves the score. A second loop does
 * the same for evacuation moves. The finished list is then shortened and reordered, with each edit
 * kept only if replaying the plan still reaches an equivalent end state. An end-turn action closes
 * the plan if the player is still in play. Elapsed time, evaluation count and the cancel flag are
 * atomics, so other threads can use them during planning.
 */
#include "ai/MotherBrain.h"

#include "ai/AiTileSetAnalysis.h"
#include "ai/MotherBrainGenerators.h"
#include "ai/PositionEvaluation.h"

#include <algorithm>

namespace
{
bool IsInPlay(const AiWorldState& state, int32_t player)
{
    return state.GetAnalysis().GetPlayerList().Contains(static_cast<uint32_t>(player));
}

// Applies the actions from first on, skipping those with no count; false at the first that fails.
bool Replay(const std::vector<AiAction>& plan, size_t first, AiWorldState& state)
{
    for (size_t i = first; i < plan.size(); ++i)
    {
        // CombineMoves marks a move it has merged away with a count of zero before erasing it.
        if (plan[i].count == 0)
        {
            continue;
        }
        if (!AiAction::Apply(plan[i], state))
        {
            return false;
        }
    }
    return true;
}
} // namespace

// Measures from m_start while thinking and afterwards repeats the last stored value.
float MotherBrain::GetElapsedSeconds()
{
    if (m_thinking.load(std::memory_order_relaxed))
    {
        const std::chrono::duration<float> seconds = std::chrono::steady_clock::now() - m_start;
        m_elapsed.store(seconds.count(), std::memory_order_relaxed);
    }
    return m_elapsed.load(std::memory_order_relaxed);
}

float MotherBrain::Evaluate(const AiWorldState& state)
{
    m_evaluations.fetch_add(1, std::memory_order_relaxed);
    if (m_listener != nullptr && m_thinking.load(std::memory_order_relaxed))
    {
        // If the listener answers 3, two evaluations count down and the third calls it again; an
        // answer of 1 or less calls it on each evaluation.
        if (m_tickCountdown > 1)
        {
            --m_tickCountdown;
        }
        else
        {
            m_tickCountdown = m_listener->OnThinkTick(*this);
        }
    }
    return PositionValue(state, static_cast<uint32_t>(state.GetCurrentPlayer()));
}

bool MotherBrain::TryCandidate(const AiAction& action, const AiWorldState& state, std::vector<Candidate>& candidates)
{
    return TryCandidateAfter(action, state, candidates, {});
}

// The state must already contain the effects of the prefix: only the action is simulated here, but
// the candidate records both, so that it can be played from the state before the prefix.
bool MotherBrain::TryCandidateAfter(const AiAction& action, const AiWorldState& state,
                                    std::vector<Candidate>& candidates, const std::vector<AiAction>& prefix)
{
    if (!AiAction::IsAffordable(action, state) || !AiAction::IsLegal(action, state))
    {
        return false;
    }
    AiWorldState copy(state);
    if (!AiAction::Apply(action, copy))
    {
        return false;
    }
    Candidate candidate;
    candidate.actions = prefix;
    candidate.actions.push_back(action);
    candidate.score = Evaluate(copy);
    candidates.push_back(std::move(candidate));
    return true;
}

// Relies on Apply alone to refuse an action, without the separate affordability and legality
// checks, and drops the whole list at the first refusal.
bool MotherBrain::TrySequence(const std::vector<AiAction>& list, const AiWorldState& state,
                              std::vector<Candidate>& candidates)
{
    AiWorldState copy(state);
    for (const AiAction& action : list)
    {
        if (!AiAction::Apply(action, copy))
        {
            return false;
        }
    }
    Candidate candidate;
    candidate.actions = list;
    candidate.score = Evaluate(copy);
    candidates.push_back(std::move(candidate));
    return true;
}

// Ranks the candidates, counts in j those better than the current score and picks by computer
// level among them. The result points into the vector, so it is valid only until the vector
// changes.
const Candidate* MotherBrain::Choose(std::vector<Candidate>& candidates, float current,
                                     const AiWorldState& state) const
{
    const int32_t player = state.GetCurrentPlayer();
    const int32_t level = player >= 0 && player < static_cast<int32_t>(kAiMaxPlayerSlots)
                              ? state.GetPlayer(static_cast<uint32_t>(player)).computerLevel
                              : 2;
    // A stable sort keeps equal scores in the order they were generated, so the same input gives
    // the same choice.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    const size_t n = candidates.size();
    size_t j = 0;
    for (const Candidate& candidate : candidates)
    {
        if (candidate.score > current)
        {
            ++j;
        }
    }
    size_t i = 0;
    if (level == 1)
    {
        // Weaker levels step down the ranking. With nine improving candidates level 1 takes index
        // 2, and level 0 takes index 7, the last but one.
        i = j / 4;
    }
    else if (level == 0)
    {
        i = j <= 1 ? 0 : j - 2;
    }
    // Finds the next candidate that really differs, passing over repeats of the same actions.
    size_t k = i + 1;
    while (k < n && candidates[k].SameActions(candidates[i]))
    {
        ++k;
    }
    // The coin comes from the state's hash, so planning the same state again flips it the same
    // way.
    const uint32_t coin = static_cast<uint32_t>(state.Hash()) * 214013u + 2531011u;
    if (k < n && k < j && (coin & 0x4000u) != 0)
    {
        const float gain = candidates[i].score - current;
        // At level 2 the alternative must bring more than 95% of the gain: from 10, with a best of
        // 20, a 19.6 qualifies and a 19.4 does not. Other levels switch on the coin alone. The
        // test for a positive gain also guards the division.
        if (gain > 0.0f && (level != 2 || (candidates[k].score - current) / gain > 0.95f))
        {
            i = k;
        }
    }
    // Demanding a strict improvement is what ends the loops in Think; the bounds test covers an
    // empty list.
    if (i < n && candidates[i].score > current)
    {
        return &candidates[i];
    }
    return nullptr;
}

// Joins an action only with the entry directly before it: buying one and then the same one again
// becomes a single entry with a count of 2.
void MotherBrain::AppendToPlan(const AiAction& action)
{
    if (m_mergeRepeats != 0 && !m_plan.empty())
    {
        AiAction& last = m_plan.back();
        if (last.type == action.type && last.from == action.from && last.to == action.to)
        {
            last.count = static_cast<uint8_t>(last.count + action.count);
            return;
        }
    }
    m_plan.push_back(action);
}

void MotherBrain::Think(const AiWorldState& state)
{
    m_start = std::chrono::steady_clock::now();
    m_elapsed.store(0.0f, std::memory_order_relaxed);
    m_plan.clear();
    m_cancelled.store(false, std::memory_order_relaxed);
    m_thinking.store(true, std::memory_order_relaxed);
    m_evaluations.store(0, std::memory_order_relaxed);
    // With a countdown of zero the first evaluation calls the listener at once.
    m_tickCountdown = 0;
    if (m_listener != nullptr)
    {
        m_listener->OnThinkStarted(*this);
    }

    const int32_t me = state.GetCurrentPlayer();
    AiWorldState s(state);
    std::vector<Candidate> candidates;
    MotherBrainGenerators generators(*this);

    while (IsInPlay(s, me) && !IsCancelled())
    {
        const float current = Evaluate(s);
        candidates.clear();
        generators.RunStep(s, candidates);
        const Candidate* chosen = Choose(candidates, current, s);
        if (chosen == nullptr)
        {
            break;
        }
        // The chosen candidate lives in the candidates vector, so it is used up before the next
        // pass clears it. Applying each action as it is recorded keeps s equal to the start state
        // plus the plan.
        for (const AiAction& action : chosen->actions)
        {
            AppendToPlan(action);
            AiAction::Apply(action, s);
        }
    }
    // Reached when no ordinary step improves the position any more.
    while (IsInPlay(s, me) && !IsCancelled())
    {
        const float current = Evaluate(s);
        candidates.clear();
        generators.RunEvacuation(s, candidates);
        const Candidate* chosen = Choose(candidates, current, s);
        if (chosen == nullptr)
        {
            break;
        }
        for (const AiAction& action : chosen->actions)
        {
            AppendToPlan(action);
            AiAction::Apply(action, s);
        }
    }

    // s is the end state the passes must preserve. Combining runs again because a new order can
    // let merges succeed that failed to replay before.
    if (m_mergeRepeats != 0)
    {
        CombineMoves(state, s);
        ReorderMoves(state, s);
        CombineMoves(state, s);
    }

    // Added after the passes so that they cannot move it, and also for a cancelled plan.
    if (IsInPlay(s, me))
    {
        const AiAction endTurn{kAiEndTurn, 1, 0, 0};
        if (AiAction::IsAffordable(endTurn, s) && AiAction::IsLegal(endTurn, s))
        {
            m_plan.push_back(endTurn);
        }
    }

    // Must run before m_thinking is cleared, or the total time would not be stored.
    GetElapsedSeconds();
    m_thinking.store(false, std::memory_order_relaxed);
    if (m_listener != nullptr)
    {
        m_listener->OnThinkEnded(*this);
    }
}

// Tries to fold each soldier move into a later one. The state called running holds everything
// before entry i, so a trial only replays the plan from there.
void MotherBrain::CombineMoves(const AiWorldState& start, const AiWorldState& end)
{
    AiWorldState running(start);
    size_t i = 0;
    while (i < m_plan.size())
    {
        if (m_plan[i].type != kAiMoveSoldiers)
        {
            AiAction::Apply(m_plan[i], running);
            ++i;
            continue;
        }
        for (size_t j = i + 1; j < m_plan.size(); ++j)
        {
            if (m_plan[j].type != kAiMoveSoldiers)
            {
                continue;
            }
            AiAction& a = m_plan[i];
            AiAction& b = m_plan[j];
            const AiAction oldA = a;
            const AiAction oldB = b;
            const uint8_t n = a.count;
            const uint8_t x = a.from;
            const uint8_t y = a.to;
            const uint8_t m = b.count;
            const uint8_t u = b.from;
            const uint8_t v = b.to;
            // A move and its way back cancel out: 5 from tile 1 to 2 and 2 back become 3 from 1 to
            // 2. Equal counts leave both at zero, and the second is erased when i reaches it.
            if (u == y && v == x)
            {
                a.count = 0;
                b = m < n ? AiAction{kAiMoveSoldiers, static_cast<uint8_t>(n - m), x, y}
                          : AiAction{kAiMoveSoldiers, static_cast<uint8_t>(m - n), y, x};
            }
            else if (u == y && v != x && m == n)
            {
                // A chain becomes one move: 3 from 1 to 2 and 3 from 2 to 4 turn into 3 from 1 to
                // 4.
                a.count = 0;
                b = AiAction{kAiMoveSoldiers, n, x, v};
            }
            else if (u != y && v == x && m == n)
            {
                // The second move refills the tile the first one left: 3 from 1 to 2 and 3 from 5
                // to 1 turn into 3 from 5 to 2.
                a.count = 0;
                b = AiAction{kAiMoveSoldiers, n, u, y};
            }
            else if (u != y && u == x && v == y)
            {
                a.count = 0;
                b = AiAction{kAiMoveSoldiers, static_cast<uint8_t>(n + m), x, y};
            }
            if (a == oldA && b == oldB)
            {
                continue;
            }
            // Actions in between may depend on the first move, so the merge stands only if the
            // rest still replays to the same structure; otherwise both entries are restored and
            // the next partner is tried.
            AiWorldState replay(running);
            if (Replay(m_plan, i, replay) && replay.EqualsStructure(end))
            {
                break;
            }
            a = oldA;
            b = oldB;
        }
        if (m_plan[i].count != 0)
        {
            AiAction::Apply(m_plan[i], running);
            ++i;
        }
        else
        {
            // The index stays, because the following entry slides into this place.
            m_plan.erase(m_plan.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// After each action, pulls forward the later action that starts nearest to where this one ended.
// The start state needs a map, since the distances come from it.
void MotherBrain::ReorderMoves(const AiWorldState& start, const AiWorldState& end)
{
    const DistanceCache& distances = start.GetMap()->GetDistances();
    AiWorldState running(start);
    for (size_t i = 0; i < m_plan.size(); ++i)
    {
        const AiAction r = m_plan[i];
        AiAction::Apply(r, running);
        const uint32_t endTile = AiAction::IsTravelling(r.type) ? r.to : r.from;
        if (i + 1 >= m_plan.size())
        {
            break;
        }
        size_t searchFrom = i + 1;
        while (searchFrom < m_plan.size())
        {
            size_t nearest = searchFrom;
            uint32_t best = distances.GetDistance(m_plan[searchFrom].from, endTile);
            for (size_t k = searchFrom + 1; k < m_plan.size(); ++k)
            {
                const uint32_t d = distances.GetDistance(m_plan[k].from, endTile);
                // On a tie the earlier action stays, which avoids needless moves.
                if (d < best)
                {
                    best = d;
                    nearest = k;
                }
            }
            if (nearest == i + 1)
            {
                break;
            }
            const auto from = m_plan.begin() + static_cast<std::ptrdiff_t>(nearest);
            const auto to = m_plan.begin() + static_cast<std::ptrdiff_t>(i + 1);
            // Brings the nearest action to the front and shifts the others back in order: B C D
            // becomes D B C.
            std::rotate(to, from, from + 1);
            AiWorldState replay(running);
            // Unlike merging, this demands full equality, activity bytes included.
            if (Replay(m_plan, i + 1, replay) && replay.Equals(end))
            {
                break;
            }
            std::rotate(to, to + 1, from + 1);
            // After undoing the rotation only actions behind the rejected one are tried, so the
            // search always ends.
            searchFrom = nearest + 1;
        }
    }
}

#pragma once
// Title record "scoreboard_titles": for each of the fourteen score-board titles the worst
// leaderboard position that earns it and the fewest matches it needs.

#include <cstdint>

class ScoreBoardTitleProperties
{
public:
    static constexpr int32_t kNumTitles = 14;

    explicit ScoreBoardTitleProperties(uint64_t id = 0);
    ~ScoreBoardTitleProperties();

    // Member order: the fourteen positions, then the fourteen minimum match counts, both in
    // title index order (general, colonel, ... dictator).
    int32_t m_positions[kNumTitles] = {};
    int32_t m_minimumMatches[kNumTitles] = {};
};

extern ScoreBoardTitleProperties* g_scoreBoardTitleProperties;

// Title index 0 to 13; unchecked, callers pass only those.
inline int32_t GetScoreBoardTitlePosition(int32_t index)
{
    return g_scoreBoardTitleProperties->m_positions[index];
}
inline int32_t GetScoreBoardTitleMinimumMatches(int32_t index)
{
    return g_scoreBoardTitleProperties->m_minimumMatches[index];
}

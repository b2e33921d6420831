#pragma once
// Title record "scoreboard_titles": for each of the fourteen score-board titles the worst
// leaderboard position that earns it and the fewest matches it needs.

#include <cstdint>

#include "Core/Serialisable.h"
#include "model/RecordKeyAccess.h"

class ScoreBoardTitleProperties : public Serialisable, public RecordKeyAccess<ScoreBoardTitleProperties>
{
public:
    static constexpr int32_t kNumTitles = 14;

    explicit ScoreBoardTitleProperties(uint64_t id = 0);
    ~ScoreBoardTitleProperties() override;

    // Class "scoreboard_titles", below the Serialisable descriptor (the after-load pass finds Serialisables
    // by it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    // Member order: the fourteen positions, then the fourteen minimum match counts, both in
    // title index order (general, colonel, ... dictator).
    int32_t m_positions[kNumTitles] = {};
    int32_t m_minimumMatches[kNumTitles] = {};

    // Accessors of one title's two keys.
    template <int Index> int32_t GetPositionKey() const { return m_positions[Index]; }
    template <int Index> void SetPositionKey(const int32_t& value) { m_positions[Index] = value; }
    template <int Index> int32_t GetMinimumMatchesKey() const { return m_minimumMatches[Index]; }
    template <int Index> void SetMinimumMatchesKey(const int32_t& value) { m_minimumMatches[Index] = value; }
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

#pragma once
// A player's skill ratings, one per board size (two-, three- and four-player matches).

#include <cstdint>

class SkillRating
{
public:
    SkillRating() = default;
    SkillRating(uint16_t points, uint8_t certainty, int32_t games)
        : m_points(points), m_certainty(certainty), m_games(games)
    {
    }

    uint16_t GetPoints() const { return m_points; }
    uint8_t GetCertainty() const { return m_certainty; }
    int32_t GetGames() const { return m_games; }

private:
    uint16_t m_points = 1000;
    uint8_t m_certainty = 80;
    int32_t m_games = 0;
};

class SkillRatings
{
public:
    static constexpr uint32_t kNumBoards = 3;

    SkillRatings() = default;

    // Index 0, 1, 2 for two-, three- and four-player matches; no range check.
    SkillRating Get(uint32_t index) const { return m_ratings[index]; }
    void Set(uint32_t index, const SkillRating& rating) { m_ratings[index] = rating; }

private:
    SkillRating m_ratings[kNumBoards];
};

#pragma once
// A player's skill ratings, one per board size (two-, three- and four-player matches), and the
// multi-player Elo update after a ranked match. Every peer and the lobby service compute the update,
// so it is single precision throughout with our own power of ten: the results agree to the bit.

#include "Core/Vector.h"

#include <cstdint>

class ByteReader;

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
    // The points scaled by the certainty percentage, rounded half up (low 16 bits).
    uint16_t GetEffectiveRating() const;

    // The 7-byte stored form; false (and nothing changed) when it does not fit.
    bool Read(ByteReader& reader);

    bool operator==(const SkillRating& other) const
    {
        return m_points == other.m_points && m_certainty == other.m_certainty && m_games == other.m_games;
    }

private:
    uint16_t m_points = 1000;
    uint8_t m_certainty = 80;
    int32_t m_games = 0;
};

void WriteSkillRating(const SkillRating& rating, Vector<uint8_t>& bytes);

class SkillRatings
{
public:
    static constexpr uint32_t kNumBoards = 3;

    SkillRatings() = default;

    // Index 0, 1, 2 for two-, three- and four-player matches; no range check.
    SkillRating Get(uint32_t index) const { return m_ratings[index]; }
    void Set(uint32_t index, const SkillRating& rating) { m_ratings[index] = rating; }

    // The mean of the three effective ratings, rounded half up.
    uint16_t GetCombinedRating() const;
    // Wraps rather than overflows on counts no real player reaches.
    int32_t GetTotalGames() const;

    // The three 7-byte records in board order (21 bytes); false and nothing changed when short.
    bool Read(ByteReader& reader);
    void Write(Vector<uint8_t>& bytes) const;

    bool operator==(const SkillRatings& other) const
    {
        return m_ratings[0] == other.m_ratings[0] && m_ratings[1] == other.m_ratings[1] &&
               m_ratings[2] == other.m_ratings[2];
    }

private:
    SkillRating m_ratings[kNumBoards];
};

// 2, 3, 4 players give boards 0, 1, 2; any other count 3 (no rating).
uint32_t PlayerCountToBoard(int32_t count);

// 10^x in single precision from basic operations only, so every build computes the same bits.
float PowerOfTen(float x);

// The chance the first player beats the second, from their effective ratings.
float ExpectedScore(const SkillRating& player, const SkillRating& opponent);

// The update of every player of a ranked match, inputs best placed first.
class SkillUpdateParameters
{
public:
    static constexpr float kScale = 400.0f;
    static constexpr float kFactor = 20.0f;
    static constexpr uint8_t kEndCertaintyStep = 1;
    static constexpr uint8_t kMiddleCertaintyStep = 2;

    void Add(const SkillRating& rating);
    // Computed once per input set: each player gains K times his score less his expected score
    // against every other, started from his raw points.
    const Vector<SkillRating>& GetResults();

private:
    Vector<SkillRating> m_inputs;
    bool m_computed = false;
    Vector<SkillRating> m_results;
};

// One player's standing at the end of a match, for the order the update takes.
struct MatchStanding
{
    uint32_t playerIndex = 0;
    bool eliminated = false;
    int32_t placing = 0;
};

// True when a is placed before b: a player still standing first, then ascending placing.
bool CompareMatchResults(const MatchStanding& a, const MatchStanding& b);
// Sorts best placed first; players that compare equal keep player-index order, so every peer
// sorts alike.
void OrderMatchResults(Vector<MatchStanding>& standings);

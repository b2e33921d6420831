/*
 * Converts ratings to and from 7-byte records and works out the Elo change after a match.
 * OrderMatchResults sorts the standings, and the ratings must be added to SkillUpdateParameters in
 * that order, because GetResults scores every pair of inputs with the earlier one as the winner.
 * Each pair goes through ExpectedScore, which compares effective ratings by way of PowerOfTen.
 * Results stay cached until the next Add.
 */
#include "online/SkillRating.h"

#include "Core/ByteReader.h"

#include <bit>
#include <limits>

namespace
{
// log10(2) in two parts: n * kLog10TwoHigh is exact for every n the range below allows.
constexpr float kLog10TwoHigh = 0.301025390625f;
// What the high part leaves of log10(2). The high part is 1233/4096, an 11-bit number, so its
// product with an 8-bit n fits a float's 24 bits.
constexpr float kLog10TwoLow = 4.60503898e-6f;
constexpr float kLog2Ten = 3.32192809f;
constexpr float kLnTen = 2.30258509f;

// Float to unsigned without undefined behaviour: a value outside 0..2^32 keeps what the conversion
// through 64 bits gives, and only the low 16 bits are used.
uint16_t LowSixteenBits(float value)
{
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(value >= 0.0f) || value >= 4294967296.0f)
    {
        return 0;
    }
    return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

void PutRatingByte(Vector<uint8_t>& bytes, uint32_t value)
{
    bytes.PushBack(static_cast<uint8_t>(value & 0xFFu));
}
} // namespace

uint16_t SkillRating::GetEffectiveRating() const
{
    // The product is formed in double and narrowed once, before the half is added: 1000 points at
    // 80 % give 800.
    const float product = static_cast<float>(static_cast<double>(m_certainty) / 100.0 * m_points);
    return LowSixteenBits(product + 0.5f);
}

bool SkillRating::Read(ByteReader& reader)
{
    uint16_t points = 0;
    uint8_t certainty = 0;
    int32_t games = 0;
    // Reading into locals keeps the object unchanged when a later field fails.
    if (!reader.ReadU16(points) || !reader.ReadByte(certainty) || !reader.ReadI32(games))
    {
        return false;
    }
    *this = SkillRating(points, certainty, games);
    return true;
}

void WriteSkillRating(const SkillRating& rating, Vector<uint8_t>& bytes)
{
    // Unsigned, so the shifts below are plain bit moves for a negative count too.
    const uint32_t games = static_cast<uint32_t>(rating.GetGames());
    PutRatingByte(bytes, rating.GetPoints());
    PutRatingByte(bytes, static_cast<uint32_t>(rating.GetPoints()) >> 8);
    PutRatingByte(bytes, rating.GetCertainty());
    for (uint32_t shift = 0; shift < 32; shift += 8)
    {
        PutRatingByte(bytes, games >> shift);
    }
}

uint16_t SkillRatings::GetCombinedRating() const
{
    float sum = 0.0f;
    for (const SkillRating& rating : m_ratings)
    {
        sum = sum + static_cast<float>(rating.GetEffectiveRating());
    }
    // The sum is exact, at most 3 * 65535, so only this division rounds. The 3 must follow
    // kNumBoards.
    const float mean = sum / 3.0f;
    return LowSixteenBits(mean + 0.5f);
}

int32_t SkillRatings::GetTotalGames() const
{
    uint32_t total = 0;
    for (const SkillRating& rating : m_ratings)
    {
        total += static_cast<uint32_t>(rating.GetGames());
    }
    return static_cast<int32_t>(total);
}

bool SkillRatings::Read(ByteReader& reader)
{
    // Filled completely before m_ratings is touched, so a short third record cannot leave two
    // boards replaced.
    SkillRating read[kNumBoards];
    for (SkillRating& rating : read)
    {
        if (!rating.Read(reader))
        {
            return false;
        }
    }
    for (uint32_t i = 0; i < kNumBoards; ++i)
    {
        m_ratings[i] = read[i];
    }
    return true;
}

void SkillRatings::Write(Vector<uint8_t>& bytes) const
{
    for (const SkillRating& rating : m_ratings)
    {
        WriteSkillRating(rating, bytes);
    }
}

uint32_t PlayerCountToBoard(int32_t count)
{
    // Board 3 is past the last rating and SkillRatings::Get does not check, so callers must test
    // for it.
    return count >= 2 && count <= 4 ? static_cast<uint32_t>(count - 2) : 3u;
}

float PowerOfTen(float x)
{
    // NaN fails the comparison as well and is returned as it came; larger numbers become infinity.
    if (!(x <= 38.5f))
    {
        return x > 38.5f ? std::numeric_limits<float>::infinity() : x;
    }
    if (x < -37.9f)
    {
        return 0.0f;
    }
    // 10^x = 2^n * e^(r ln 10), with r = x - n log10(2) small.
    const float t = x * kLog2Ten;
    // The cast truncates, so half is added away from zero to round to nearest. For x = 1, n is 3,
    // r about 0.0969, and e^s is 1.25, which times 8 gives 10.
    int32_t n = static_cast<int32_t>(t < 0.0f ? t - 0.5f : t + 0.5f);
    const float nf = static_cast<float>(n);
    const float r = (x - nf * kLog10TwoHigh) - nf * kLog10TwoLow;
    const float s = r * kLnTen;
    // Taylor series of e^s up to s^7, evaluated from the highest term down; s stays within about
    // 0.35 of zero.
    float p = 1.0f / 5040.0f;
    p = p * s + 1.0f / 720.0f;
    p = p * s + 1.0f / 120.0f;
    p = p * s + 1.0f / 24.0f;
    p = p * s + 1.0f / 6.0f;
    p = p * s + 0.5f;
    p = p * s + 1.0f;
    p = p * s + 1.0f;
    // An n of 128 would fill the exponent field with 255, which means infinity, so one doubling
    // moves into p.
    if (n > 127)
    {
        p = p * 2.0f;
        n -= 1;
    }
    // Builds 2^n from its exponent bits: n = 3 gives field 130, which is 8.0. The limits above
    // keep the field within 1 to 254.
    const float scale = std::bit_cast<float>(static_cast<uint32_t>(n + 127) << 23);
    return p * scale;
}

float ExpectedScore(const SkillRating& player, const SkillRating& opponent)
{
    // Opponent minus player: equal ratings give 0.5, an opponent 400 stronger gives 1/11.
    const float difference =
        static_cast<float>(static_cast<int32_t>(opponent.GetEffectiveRating()) - player.GetEffectiveRating());
    const float x = difference / SkillUpdateParameters::kScale;
    const float power = PowerOfTen(x);
    return 1.0f / (1.0f + power);
}

void SkillUpdateParameters::Add(const SkillRating& rating)
{
    m_inputs.PushBack(rating);
    m_computed = false;
}

const Vector<SkillRating>& SkillUpdateParameters::GetResults()
{
    if (m_computed)
    {
        return m_results;
    }
    m_results = Vector<SkillRating>();
    const std::size_t count = m_inputs.Size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const SkillRating& rating = m_inputs[i];
        // Each player starts from m_inputs, never from a result already computed, so the order of
        // the loop does not feed into the gains.
        float d = static_cast<float>(rating.GetPoints());
        for (std::size_t other = 0; other < count; ++other)
        {
            if (other == i)
            {
                continue;
            }
            const float expected = ExpectedScore(rating, m_inputs[other]);
            // Four equal players gain +30, +10, -10 and -30, in input order.
            const float score = other < i ? 0.0f : 1.0f;
            const float gain = kFactor * (score - expected);
            d = d + gain;
        }
        const uint16_t points = d > 0.0f ? LowSixteenBits(d + 0.5f) : 0;
        // With two players both are ends, so each rises by 1.
        const uint32_t step = i == 0 || i + 1 == count ? kEndCertaintyStep : kMiddleCertaintyStep;
        const uint32_t raised = rating.GetCertainty() + step;
        const uint8_t certainty = static_cast<uint8_t>(raised > 100 ? 100 : raised);
        // A count sent by a peer may sit at the top of the range: it wraps as every peer's does.
        const int32_t games = static_cast<int32_t>(static_cast<uint32_t>(rating.GetGames()) + 1u);
        m_results.PushBack(SkillRating(points, certainty, games));
    }
    m_computed = true;
    return m_results;
}

bool CompareMatchResults(const MatchStanding& a, const MatchStanding& b)
{
    if (a.eliminated != b.eliminated)
    {
        return !a.eliminated;
    }
    // Two players still standing compare equal whatever their placing.
    return a.eliminated && a.placing < b.placing;
}

void OrderMatchResults(Vector<MatchStanding>& standings)
{
    // Insertion sort after ordering by index: stable, and four players at most.
    MatchStanding* first = standings.Begin();
    const std::size_t count = standings.Size();
    for (std::size_t i = 1; i < count; ++i)
    {
        for (std::size_t j = i; j > 0 && first[j].playerIndex < first[j - 1].playerIndex; --j)
        {
            const MatchStanding held = first[j];
            first[j] = first[j - 1];
            first[j - 1] = held;
        }
    }
    // The comparison is strict, so equal neighbours never swap and the index order from the first
    // pass survives.
    for (std::size_t i = 1; i < count; ++i)
    {
        for (std::size_t j = i; j > 0 && CompareMatchResults(first[j], first[j - 1]); --j)
        {
            const MatchStanding held = first[j];
            first[j] = first[j - 1];
            first[j - 1] = held;
        }
    }
}

// A ranked match start takes its seed and turn order from the lobby's match draw, in the same layout.
#include "Core/ByteReader.h"
#include "online/GameSetup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using StampBytes = std::vector<uint8_t>;

// Seats 0 and 1 computer beginners on map 5, unlimited time, turn order 1, 0 and seed 42; the first
// byte is the game type.
StampBytes StartOfType(uint8_t type)
{
    return {type, 0x05, 0x00, 0x03, 0x00, 0x02, 0,    0x01, 0x02, 0, 0x02, 0, 0, 0x03, 0, 0, 0x02, 0,
            0,    0,    0x01, 0,    0,    0,    0x00, 0,    0,    0, 0x2A, 0, 0, 0,    0, 0, 0,    0};
}

Vector<uint8_t> ToVector(const StampBytes& bytes)
{
    Vector<uint8_t> vector;
    for (const uint8_t byte : bytes)
        vector.PushBack(byte);
    return vector;
}

StampBytes ToStampBytes(const Vector<uint8_t>& bytes)
{
    return StampBytes(bytes.begin(), bytes.end());
}
} // namespace

TEST(MatchDrawStamp, TheDrawsSeedAndTurnOrderWorkedOutByHand)
{
    // seed = the low word; the order: n times, state = state * 1664525 + 1013904223 from the high
    // word, and the first seat changes place with seat (state >> 16) mod n.
    struct Case
    {
        uint64_t draw;
        uint32_t players;
        std::vector<int32_t> order;
        uint64_t seed;
    };
    const Case cases[] = {
        {0x000000010000ABCDull, 2, {0, 1}, 0xABCD},           {0x000000010000ABCDull, 3, {0, 2, 1}, 0xABCD},
        {0x000000010000ABCDull, 4, {3, 1, 0, 2}, 0xABCD},     {0xFEDCBA9876543210ull, 2, {1, 0}, 0x76543210},
        {0xFEDCBA9876543210ull, 4, {2, 0, 3, 1}, 0x76543210},
    };
    for (const Case& c : cases)
    {
        Vector<int32_t> order;
        uint64_t seed = 0;
        DrawMatchStart(c.draw, c.players, order, seed);
        EXPECT_EQ(std::vector<int32_t>(order.begin(), order.end()), c.order) << c.players;
        EXPECT_EQ(seed, c.seed) << c.players;
    }
}

TEST(MatchDrawStamp, ARankedStartIsStampedInPlaceAndAFriendlyOneIsNot)
{
    Vector<uint8_t> ranked = ToVector(StartOfType(1));
    ASSERT_TRUE(StampMatchStartData(ranked, 0xFEDCBA9876543210ull));
    StampBytes expected = StartOfType(1);
    // The order 1, 0 stays 1, 0 by chance of this draw; the seed words become 0x76543210 and 0.
    const StampBytes tail = {0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0, 0, 0, 0x10, 0x32, 0x54, 0x76, 0, 0, 0, 0};
    std::copy(tail.begin(), tail.end(), expected.end() - static_cast<std::ptrdiff_t>(tail.size()));
    EXPECT_EQ(ToStampBytes(ranked), expected);

    Vector<uint8_t> other = ToVector(StartOfType(1));
    ASSERT_TRUE(StampMatchStartData(other, 0x000000010000ABCDull));
    const StampBytes otherTail = {0x02, 0, 0, 0, 0x00, 0, 0, 0, 0x01, 0, 0, 0, 0xCD, 0xAB, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(otherTail.begin(), otherTail.end(),
                           other.end() - static_cast<std::ptrdiff_t>(otherTail.size())));
    EXPECT_EQ(other.Size(), StartOfType(1).size()) << "the layout is kept";

    Vector<uint8_t> friendly = ToVector(StartOfType(0));
    EXPECT_FALSE(StampMatchStartData(friendly, 0xFEDCBA9876543210ull));
    EXPECT_EQ(ToStampBytes(friendly), StartOfType(0));

    StampBytes cut = StartOfType(1);
    cut.pop_back();
    Vector<uint8_t> damaged = ToVector(cut);
    EXPECT_FALSE(StampMatchStartData(damaged, 1));
    EXPECT_EQ(ToStampBytes(damaged), cut);
}

TEST(MatchDrawStamp, ADrawReadsOnlyAsSixteenLowerCaseHexDigits)
{
    struct Case
    {
        const char* text;
        bool reads;
        uint64_t draw;
    };
    const Case cases[] = {
        {"fedcba9876543210", true, 0xFEDCBA9876543210ull},
        {"0000000000000001", true, 1},
        {"FEDCBA9876543210", false, 0},
        {"fedcba987654321", false, 0},
        {"fedcba98765432100", false, 0},
        {"fedcba987654321g", false, 0},
        {"", false, 0},
        {nullptr, false, 0},
    };
    for (const Case& c : cases)
    {
        uint64_t draw = 0;
        EXPECT_EQ(ReadMatchDraw(c.text, draw), c.reads) << (c.text != nullptr ? c.text : "null");
        EXPECT_EQ(draw, c.draw) << (c.text != nullptr ? c.text : "null");
    }
}

/*
 * Checks the step-table look-up. A table is a flat list of threshold and value pairs, and an
 * unsigned key gets the value of the last pair whose threshold it reaches. Most tests pass small
 * tables through MakeTable and ExpectLookUps; the last two use the look-up that takes only a key
 * and reads the session's income table, with a ScopedGameProperties alive meanwhile.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "GamePropertiesFixture.h"
#include "model/StepTable.h"

namespace
{
StepTable MakeTable(std::initializer_list<int32_t> entries)
{
    StepTable table;
    for (int32_t entry : entries)
    {
        table.PushBack(entry);
    }
    return table;
}

struct Case
{
    uint32_t key;
    int32_t expected;
};

void ExpectLookUps(const StepTable& table, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
    {
        EXPECT_EQ(LookUpStepTable(table, c.key), c.expected) << "key " << c.key;
    }
}
} // namespace

TEST(StepTable, BracketsFromTheLastPairBackwards)
{
    ExpectLookUps(MakeTable({0, 10, 5, 20, 10, 30}),
                  {{0, 10}, {4, 10}, {5, 20}, {9, 20}, {10, 30}, {4000000000u, 30}});
}

TEST(StepTable, NoThresholdReachedGivesTheFirstValue)
{
    ExpectLookUps(MakeTable({3, 7, 6, 9}), {{1, 7}, {6, 9}});
}

TEST(StepTable, ZeroValueFallsBackToTheFirstPair)
{
    // Key 7 reaches threshold 5, but the value there is 0, so the first pair's 10 is returned
    // instead.
    ExpectLookUps(MakeTable({0, 10, 5, 0}), {{7, 10}, {2, 10}});
}

TEST(StepTable, NegativeThresholdComparesUnsigned)
{
    // As unsigned, -1 is 4294967295, so only the largest key reaches it.
    ExpectLookUps(MakeTable({0, 10, -1, 50}), {{1000, 10}, {4294967295u, 50}});
}

TEST(StepTable, OddCountStartsOneEntryEarlier)
{
    // Pairs are counted from the end: (20, 8) and (10, 5), with the leading 0 left over. Key 9
    // reaches neither and gets the table's second entry, 10.
    ExpectLookUps(MakeTable({0, 10, 5, 20, 8}), {{25, 8}, {12, 5}, {9, 10}});
}

TEST(StepTable, TableWithoutAWholePairGivesZero)
{
    ExpectLookUps(MakeTable({}), {{0, 0}, {7, 0}});
    ExpectLookUps(MakeTable({5}), {{0, 0}, {7, 0}});
}

TEST(StepTable, GlobalLookUpReadsTheSessionRecord)
{
    ScopedGameProperties properties;
    properties.SetTurnIncome({0, 10, 5, 20, 10, 30});
    EXPECT_EQ(LookUpStepTable(7u), 20);
    EXPECT_EQ(&GetSessionTurnIncome(), &properties.session.m_turnIncome);
}

// The shipped table must pay what the computer opponent's model expects:
// 10 + max(30 - standing tiles, 0) before the harvest credits.
TEST(StepTable, ShippedIncomeMatchesTheOpponentsRule)
{
    ScopedGameProperties properties;
    for (uint32_t standing = 0; standing <= 200; ++standing)
    {
        // The cast keeps the subtraction signed. The income falls from 40 at 0 standing tiles to
        // 11 at 29, then stays at 10.
        const int32_t expected = 10 + (standing < 30 ? 30 - static_cast<int32_t>(standing) : 0);
        EXPECT_EQ(LookUpStepTable(standing), expected) << "standing " << standing;
    }
    EXPECT_EQ(LookUpStepTable(4000000000u), 10);
}

/*
 * Runs the planner on small hand-built boards and checks the float functions beneath it, the
 * position values, the choice among scored candidates, the enumerations and whole plans. MakeDuel
 * supplies most of the boards, and StateWithCoin tunes one of them so that its hash steers the
 * choice. The plan tests call Think first and then read the action list, which ends with an
 * end-turn action even when nothing is gained or thinking is cancelled. CountingListener is called
 * back during Think and can stop it from within. Several float results are compared exactly, so
 * the order of operations matters.
 */
#include "ai/AiMath.h"
#include "ai/AiTileSetAnalysis.h"
#include "ai/MotherBrain.h"
#include "ai/MotherBrainGenerators.h"
#include "ai/PositionEvaluation.h"

#include "AiFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Copies the bytes, since reading the float through a cast pointer would break the aliasing rules.
// Neighbouring positive floats differ by 1 in this form, so a difference of bits counts
// representable steps.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Two players on a line of six tiles, each with a barrack and soldiers at its end.
AiWorldState MakeDuel()
{
    AiWorldState state(MakeAiLine(6));
    state.SetPlayer(1, AiPlayer{40, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{40, 0, 0, 2});
    SetAiTile(state, 0, 3, 1, 3);
    SetAiTile(state, 1, 3, 1, 0);
    SetAiTile(state, 2, 3, 0);
    SetAiTile(state, 3, 3, 0);
    SetAiTile(state, 4, 3, 2, 0);
    SetAiTile(state, 5, 3, 2, 3);
    for (uint32_t t : {0u, 5u})
    {
        state.GetTile(t).hasBarrack = 1;
    }
    // Only player 1, who is to move in a new state, has an active barrack. Nothing else keeps the
    // board from being a mirror image, so the test that needs equal strengths clears this flag.
    state.GetTile(0).barrackActive = 1;
    return state;
}

Candidate Make(float score, AiAction action)
{
    return Candidate{{action}, score};
}

// A state whose hash gives the coin of the choice the wanted face.
AiWorldState StateWithCoin(bool set, int32_t level)
{
    AiWorldState state = MakeDuel();
    state.GetPlayer(1).computerLevel = level;
    // Credits are part of the hash, so they are stepped until the coin falls as wanted. The
    // computer level does not enter the hash.
    for (int32_t credits = 0; credits < 1000; ++credits)
    {
        state.GetPlayer(1).credits = credits;
        // One step of a linear congruential generator seeded with the hash; bit 14 is the coin.
        // Unsigned arithmetic makes the product wrap, and the constants must match those Choose
        // uses or the cases would test the wrong face.
        const uint32_t coin = static_cast<uint32_t>(state.Hash()) * 214013u + 2531011u;
        if (((coin & 0x4000u) != 0) == set)
        {
            return state;
        }
    }
    // ADD_FAILURE marks the test as failed without stopping it, so a state must still be returned.
    ADD_FAILURE() << "no credits give the coin";
    return state;
}
} // namespace

TEST(AiMath, ExpMatchesTheLibraryToTheLastBitOrOne)
{
    // The range runs from results too small for a normal float to just below overflow, which
    // begins near 88.7.
    for (float x = -100.0f; x <= 88.0f; x += 0.37f)
    {
        const float ours = AiExp(x);
        const float theirs = std::exp(x);
        // Widened to signed 64 bits, because an unsigned difference would wrap whenever ours is
        // the smaller.
        const int64_t ulps = static_cast<int64_t>(Bits(ours)) - static_cast<int64_t>(Bits(theirs));
        EXPECT_LE(std::llabs(ulps), 1) << x;
    }
    EXPECT_EQ(AiExp(0.0f), 1.0f);
    EXPECT_EQ(AiExp(-200.0f), 0.0f);
    EXPECT_TRUE(std::isinf(AiExp(100.0f)));
    EXPECT_EQ(AiSigmoid(0.0f), 0.5f);
    // Pinned bits: a change of the function changes every plan.
    EXPECT_EQ(Bits(AiSigmoid(-4.0f)), 0x3c9357d1u);
    EXPECT_EQ(Bits(AiExp(1.0f)), 0x402df854u);
}

TEST(PositionValue, PlayersOutOfPlayAndTheLastOne)
{
    AiWorldState state = MakeDuel();
    const float one = PositionValue(state, 1);
    const float two = PositionValue(state, 2);
    EXPECT_GT(one, 0.0f);
    EXPECT_LT(one, 1.0f);
    EXPECT_GT(two, 0.0f);
    EXPECT_LT(two, 1.0f);
    EXPECT_EQ(PositionValue(state, 3), 0.0f);

    // Player 2 loses everything: out of play, and player 1 alone is in play.
    for (uint32_t t : {4u, 5u})
    {
        state.GetTile(t) = AiTile{};
        // The tile keeps its height and loses its owner, soldiers and barrack. Player 2 still has
        // 40 credits, but they do not keep it in play.
        state.GetTile(t).layers = 3;
    }
    // The calls above have already built the analysis, and writing through GetTile does not
    // refresh it, so it must be dropped before the next evaluation.
    state.ResetAnalysis();
    EXPECT_EQ(PositionValue(state, 2), 0.0f);
    EXPECT_EQ(PositionValue(state, 1), 1.0f);
}

TEST(PositionValue, EqualStrengthsFollowTheFormula)
{
    // A mirror position seen by the current player: both strengths equal s, so the value is
    // (x / 3 + 2x) / 3 with x = sigmoid(-0.15 s).
    AiWorldState state = MakeDuel();
    state.GetTile(0).barrackActive = 0;
    state.ResetAnalysis();
    const CannonDanger danger = ComputeCannonDanger(state);
    const float s1 = PlayerStrength(state, 1, danger);
    const float s2 = PlayerStrength(state, 2, danger);
    ASSERT_EQ(s1, s2);
    const float x = AiSigmoid(s1 - 1.15f * s2);
    // For instance, x = 0.45 gives (0.15 + 0.9) / 3 = 0.35. The comparison is exact, so this
    // expression has to keep the evaluation's order of operations.
    EXPECT_EQ(PositionValue(state, 1), (x / 3.0f + 2.0f * x) / 3.0f);
}

TEST(PositionValue, BarrackValueDependsOnTheNearestOtherBarrackOfTheIsland)
{
    AiWorldState alone = MakeDuel();
    AiWorldState paired = MakeDuel();
    paired.GetTile(1).hasBarrack = 1;
    paired.ResetAnalysis();
    // Zero danger for both boards leaves the extra barrack as the only difference.
    const CannonDanger none{};
    // A second barrack at distance 1 makes each count 0.15 before its factors instead of 15.
    EXPECT_GT(PlayerStrength(alone, 1, none), PlayerStrength(paired, 1, none));
}

// A candidate's gain is its score minus the base score, here 0. At level 2 the coin lets the
// second best through only if its gain is above 95 % of the best: 9.6 of 10 passes, 9.5 does not.
// Level 1 needs only the coin, so even 0.5 against 10 is taken.
TEST(MotherBrainChoose, LevelsAndTheCoin)
{
    const AiAction a{kAiBuildSoldiers, 1, 0, 0};
    const AiAction b{kAiBuildBarrack, 1, 1, 0};
    MotherBrain brain;
    struct Case
    {
        const char* what;
        int32_t level;
        bool coin;
        float second;
        bool chooseSecond;
    };
    const Case cases[] = {
        {"level 2, 96 % of the gain, coin set", 2, true, 9.6f, true},
        {"level 2, 95 % of the gain, coin set", 2, true, 9.5f, false},
        {"level 2, coin clear", 2, false, 9.6f, false},
        {"level 1 takes any second on the coin", 1, true, 0.5f, true},
    };
    for (const Case& c : cases)
    {
        const AiWorldState state = StateWithCoin(c.coin, c.level);
        // The better candidate comes last, so Choose has to rank them itself.
        std::vector<Candidate> candidates = {Make(c.second, b), Make(10.0f, a)};
        const Candidate* chosen = brain.Choose(candidates, 0.0f, state);
        ASSERT_NE(chosen, nullptr) << c.what;
        EXPECT_EQ(chosen->actions[0], c.chooseSecond ? b : a) << c.what;
    }
}

TEST(MotherBrainChoose, WeakLevelsAndNoImprovement)
{
    MotherBrain brain;
    const AiWorldState state = StateWithCoin(false, 0);
    // Only 1.5 beats the base score of 1.0, so the candidate from tile 1 must be returned.
    std::vector<Candidate> one = {Make(0.5f, AiAction{4, 1, 9, 0}), Make(1.5f, AiAction{4, 1, 1, 0})};
    const Candidate* chosen = brain.Choose(one, 1.0f, state);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->actions[0].from, 1);

    std::vector<Candidate> five;
    for (uint8_t i = 0; i < 5; ++i)
    {
        // Scores 2 to 6, all above the base and pushed worst first. Ranked best first they read 6,
        // 5, 4, 3, 2.
        five.push_back(Make(2.0f + i, AiAction{4, 1, i, 0}));
    }
    chosen = brain.Choose(five, 1.0f, state);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->score, 3.0f); // index 3 of the sorted five

    // 0.5 is below the base of 1.0. Choose then answers null although the list is not empty.
    std::vector<Candidate> worse = {Make(0.5f, AiAction{4, 1, 1, 0})};
    EXPECT_EQ(brain.Choose(worse, 1.0f, state), nullptr);
}

TEST(MotherBrainEnumerations, DistributionsAndCombinations)
{
    std::vector<uint32_t> dist;
    std::vector<std::vector<uint32_t>> all;
    const std::vector<uint32_t> caps = {2, 1, 2};
    // Entries fill from the left up to their caps, so 3 starts as {2, 1, 0}. After {2, 0, 1} the
    // first entry gives up one unit and the other 2 are dealt from the left again, giving {1, 1,
    // 1}.
    ASSERT_TRUE(MotherBrainGenerators::FirstDistribution(3, caps, dist));
    do
    {
        all.push_back(dist);
    } while (MotherBrainGenerators::NextDistribution(caps, dist));
    const std::vector<std::vector<uint32_t>> expected = {{2, 1, 0}, {2, 0, 1}, {1, 1, 1}, {1, 0, 2}, {0, 1, 2}};
    EXPECT_EQ(all, expected);
    // The caps add up to 5, so 6 cannot be placed.
    EXPECT_FALSE(MotherBrainGenerators::FirstDistribution(6, caps, dist));

    all.clear();
    // One unit for each entry leaves one of the 4 to place. The middle cap of 1 rules out {1, 2,
    // 1}.
    ASSERT_TRUE(MotherBrainGenerators::FirstDistributionAtLeastOne(4, caps, dist));
    do
    {
        all.push_back(dist);
    } while (MotherBrainGenerators::NextDistributionAtLeastOne(caps, dist));
    const std::vector<std::vector<uint32_t>> atLeastOne = {{2, 1, 1}, {1, 1, 2}};
    EXPECT_EQ(all, atLeastOne);
    EXPECT_FALSE(MotherBrainGenerators::FirstDistributionAtLeastOne(2, caps, dist));

    std::vector<uint32_t> combination;
    all.clear();
    // The pool size goes only to NextCombination. The lowest index with room rises by one and
    // those before it start over, so {1, 2} is followed by {0, 3}.
    MotherBrainGenerators::FirstCombination(2, combination);
    do
    {
        all.push_back(combination);
    } while (MotherBrainGenerators::NextCombination(4, combination));
    const std::vector<std::vector<uint32_t>> pairs = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
    EXPECT_EQ(all, pairs);
}

TEST(MotherBrain, NothingToGainPlansEndTurnAlone)
{
    // Player 1 owns one bare tile and no credits: nothing it can do improves its position.
    AiWorldState state(MakeAiLine(3));
    state.SetPlayer(1, AiPlayer{0, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 0, 3, 1, 1);
    SetAiTile(state, 2, 3, 2, 1);
    // SetAiTile makes soldiers active as well, so this one is stopped by hand to rule out a move.
    state.GetTile(0).activeSoldiers = 0;
    MotherBrain brain;
    brain.Think(state);
    const std::vector<AiAction> endTurn = {AiAction{kAiEndTurn, 1, 0, 0}};
    EXPECT_EQ(brain.GetActionList(), endTurn);
}

TEST(MotherBrain, SamePlanFromTheSameSnapshotAndMergedRepeats)
{
    const AiWorldState state = MakeDuel();
    MotherBrain first;
    MotherBrain second;
    first.Think(state);
    second.Think(state);
    // back() below needs at least one action, so an empty plan ends the test here.
    ASSERT_FALSE(first.GetActionList().empty());
    EXPECT_EQ(first.GetActionList(), second.GetActionList());
    EXPECT_EQ(first.GetActionList().back(), (AiAction{kAiEndTurn, 1, 0, 0}));
    // With merging, no two neighbours of the plan share type, source and target.
    const std::vector<AiAction>& plan = first.GetActionList();
    for (size_t i = 1; i < plan.size(); ++i)
    {
        EXPECT_FALSE(plan[i].type == plan[i - 1].type && plan[i].from == plan[i - 1].from &&
                     plan[i].to == plan[i - 1].to);
    }
    // The plan replays on the snapshot.
    AiWorldState replay(state);
    // Each action must be legal in the state left by the earlier ones, so this checks the plan's
    // order too.
    for (const AiAction& action : plan)
    {
        if (action.type != kAiEndTurn)
        {
            EXPECT_TRUE(AiAction::Apply(action, replay)) << AiAction::GetName(action.type);
        }
    }
}

namespace
{
// Cancels from inside the tick that brings the budget to zero: with a budget of 5, the fifth. A
// further tick wraps the unsigned budget to a huge number, so Cancel is not repeated in a short
// run.
class CountingListener : public MotherBrainListener
{
public:
    explicit CountingListener(uint32_t budget) : m_budget(budget) {}
    void OnThinkStarted(MotherBrain&) override { ++started; }
    int32_t OnThinkTick(MotherBrain& brain) override
    {
        ++ticks;
        if (--m_budget == 0)
        {
            brain.Cancel();
        }
        return 1;
    }
    void OnThinkEnded(MotherBrain&) override { ++ended; }
    uint32_t started = 0;
    uint32_t ticks = 0;
    uint32_t ended = 0;

private:
    uint32_t m_budget;
};
} // namespace

TEST(MotherBrain, ListenerTicksOnceAnEvaluationAndMayCancel)
{
    const AiWorldState state = MakeDuel();
    CountingListener unlimited(1000000);
    MotherBrain brain;
    brain.SetListener(&unlimited);
    brain.Think(state);
    EXPECT_EQ(unlimited.started, 1u);
    EXPECT_EQ(unlimited.ended, 1u);
    EXPECT_EQ(unlimited.ticks, brain.GetEvaluationCount());
    // Copied, because the next Think on this brain replaces its list.
    const std::vector<AiAction> full = brain.GetActionList();

    CountingListener cut(5);
    brain.SetListener(&cut);
    // The evaluation count starts over with this Think; otherwise it could not equal the ticks of
    // the new listener.
    brain.Think(state);
    EXPECT_TRUE(brain.IsCancelled());
    // Loops stop at the cancel, single tries do not: the fifth evaluation
    // is a tile's BuildCannon in the construction, whose BuildHarvester is still scored.
    EXPECT_EQ(cut.ticks, 6u);
    EXPECT_EQ(cut.ticks, brain.GetEvaluationCount());
    EXPECT_LT(brain.GetActionList().size(), full.size());
    EXPECT_EQ(brain.GetActionList().back(), (AiAction{kAiEndTurn, 1, 0, 0}));
}

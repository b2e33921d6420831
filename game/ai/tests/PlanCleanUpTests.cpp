// The planner's clean-up of a finished plan (combine moves, reorder moves, combine again) and
// the listener's tick countdown.
#include "ai/AiTileSetAnalysis.h"
#include "ai/MotherBrain.h"

#include "AiFixtures.h"

#include <gtest/gtest.h>

struct MotherBrainTestAccess
{
    // The clean-up Think runs on its plan, from the start state to the state the plan leads to.
    static std::vector<AiAction> CleanUp(const AiWorldState& start, const std::vector<AiAction>& plan)
    {
        AiWorldState end(start);
        for (const AiAction& action : plan)
        {
            EXPECT_TRUE(AiAction::Apply(action, end)) << AiAction::GetName(action.type);
        }
        MotherBrain brain;
        brain.m_plan = plan;
        brain.CombineMoves(start, end);
        brain.ReorderMoves(start, end);
        brain.CombineMoves(start, end);
        return brain.m_plan;
    }

    static std::vector<AiAction> Append(uint8_t mergeRepeats, const std::vector<AiAction>& actions)
    {
        MotherBrain brain;
        brain.SetMergeRepeats(mergeRepeats);
        for (const AiAction& action : actions)
        {
            brain.AppendToPlan(action);
        }
        return brain.m_plan;
    }
};

namespace
{
AiAction Move(uint8_t count, uint8_t from, uint8_t to)
{
    return AiAction{kAiMoveSoldiers, count, from, to};
}

// Line 0-1-2-3-4-5: player 1 (to move) owns tiles 0 to 4, with 4, 2 and 2 soldiers on tiles 0, 1
// and 4 and a loaded cannon on tile 1; player 2 holds tile 5 with a barrack and one soldier.
AiWorldState MakeCleanUpLine()
{
    AiWorldState state(MakeAiLine(6));
    state.SetPlayer(1, AiPlayer{50, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 0, 3, 1, 4);
    SetAiTile(state, 1, 3, 1, 2);
    SetAiTile(state, 2, 3, 1);
    SetAiTile(state, 3, 3, 1);
    SetAiTile(state, 4, 3, 1, 2);
    SetAiTile(state, 5, 3, 2, 1);
    AiTile& cannon = state.GetTile(1);
    cannon.hasCannon = 1;
    cannon.cannonActive = 1;
    cannon.shells = 1;
    cannon.shellsReady = 1;
    state.GetTile(5).hasBarrack = 1;
    return state;
}
} // namespace

TEST(MotherBrainCleanUp, RepeatsMergeIntoTheLastActionOnlyWhenAsked)
{
    const AiAction soldiers{kAiBuildSoldiers, 1, 3, 0};
    const AiAction twoMore{kAiBuildSoldiers, 2, 3, 0};
    const std::vector<AiAction> actions = {soldiers, twoMore, Move(1, 0, 1), soldiers};
    const std::vector<AiAction> merged = {AiAction{kAiBuildSoldiers, 3, 3, 0}, Move(1, 0, 1), soldiers};
    EXPECT_EQ(MotherBrainTestAccess::Append(1, actions), merged);
    EXPECT_EQ(MotherBrainTestAccess::Append(0, actions), actions);
}

TEST(MotherBrainCleanUp, CombineMovesRewrites)
{
    const AiAction barrack{kAiBuildBarrack, 1, 3, 0};
    struct Case
    {
        const char* what;
        std::vector<AiAction> plan;
        std::vector<AiAction> expected;
    };
    const Case cases[] = {
        {"part of the way back", {Move(3, 0, 1), Move(1, 1, 0)}, {Move(2, 0, 1)}},
        {"all the way back", {Move(2, 0, 1), Move(2, 1, 0)}, {}},
        {"a chain of equal counts", {Move(2, 0, 1), Move(2, 1, 2)}, {Move(2, 0, 2)}},
        {"a chain of unequal counts stays", {Move(2, 0, 1), Move(1, 1, 2)}, {Move(2, 0, 1), Move(1, 1, 2)}},
        {"a move into the source of an earlier one", {Move(2, 1, 2), Move(2, 0, 1)}, {Move(2, 0, 2)}},
        {"the same trip twice", {Move(1, 0, 1), barrack, Move(2, 0, 1)}, {barrack, Move(3, 0, 1)}},
        // 0 -> 4 is four steps on foot, which no move may take: the rewrite is undone.
        {"a chain out of reach stays", {Move(2, 0, 1), Move(2, 1, 4)}, {Move(2, 0, 1), Move(2, 1, 4)}},
    };
    const AiWorldState start = MakeCleanUpLine();
    for (const Case& c : cases)
    {
        EXPECT_EQ(MotherBrainTestAccess::CleanUp(start, c.plan), c.expected) << c.what;
    }
}

TEST(MotherBrainCleanUp, ReorderMovesBringsTheNearestSourceNextWhenTheResultStays)
{
    const AiAction shell{kAiUseShells, 1, 1, 5};
    const AiAction barrack{kAiBuildBarrack, 1, 0, 0};
    const AiAction capture = Move(1, 4, 5);
    const AiAction harvester{kAiBuildHarvester, 1, 5, 0};
    const AiAction cannon{kAiBuildCannon, 1, 4, 0};
    // After the shell (ending on tile 5) the harvester on tile 5 is nearest but needs the capture
    // first, so it goes back and the search goes on after its place: the cannon on tile 4 comes
    // next. Then the capture (source 4) follows the cannon and the harvester the capture.
    const std::vector<AiAction> plan = {shell, barrack, capture, harvester, cannon};
    const std::vector<AiAction> expected = {shell, cannon, capture, harvester, barrack};
    EXPECT_EQ(MotherBrainTestAccess::CleanUp(MakeCleanUpLine(), plan), expected);
}

namespace
{
class EveryThirdListener : public MotherBrainListener
{
public:
    void OnThinkStarted(MotherBrain&) override {}
    int32_t OnThinkTick(MotherBrain&) override
    {
        ++ticks;
        return 3;
    }
    void OnThinkEnded(MotherBrain&) override {}
    uint32_t ticks = 0;
};
} // namespace

TEST(MotherBrain, TickCountdownCallsTheListenerEveryNthEvaluation)
{
    // A tick answering 3 is called at the first evaluation, then at every third one after it.
    EveryThirdListener listener;
    MotherBrain brain;
    brain.SetListener(&listener);
    brain.Think(MakeCleanUpLine());
    ASSERT_GT(brain.GetEvaluationCount(), 3u);
    EXPECT_EQ(listener.ticks, (brain.GetEvaluationCount() + 2) / 3);
    // Outside Think no tick is made.
    brain.Evaluate(MakeCleanUpLine());
    EXPECT_EQ(listener.ticks, (brain.GetEvaluationCount() - 1 + 2) / 3);
}

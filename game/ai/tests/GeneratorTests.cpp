// The planner's candidate generators on small hand-made boards: what they offer, in which order,
// and that their loops stop once the brain is cancelled.
#include "ai/AiTileSetAnalysis.h"
#include "ai/MotherBrain.h"
#include "ai/MotherBrainGenerators.h"

#include "AiFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Cancels itself at its cancelAt-th evaluation, as the online budget does.
class CancellingBrain : public MotherBrain
{
public:
    explicit CancellingBrain(uint32_t cancelAt) : m_cancelAt(cancelAt) {}
    float Evaluate(const AiWorldState& state) override
    {
        if (++evaluations == m_cancelAt)
        {
            Cancel();
        }
        return MotherBrain::Evaluate(state);
    }
    uint32_t evaluations = 0;

private:
    uint32_t m_cancelAt;
};

// Player 1 holds both ends of a line of six with five soldiers each, player 2 the four tiles
// between with one soldier each; player 1 has a taxi and credits for raids.
AiWorldState MakeRaidBoard()
{
    AiWorldState state(MakeAiLine(6));
    state.SetPlayer(1, AiPlayer{40, 1, 1, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 0, 3, 1, 5);
    SetAiTile(state, 5, 3, 1, 5);
    for (uint32_t t = 1; t <= 4; ++t)
    {
        SetAiTile(state, t, 3, 2, 1);
    }
    return state;
}

// Player 1 holds both ends of 0..5 with one soldier each and a taxi but no credits to raid; the
// tiles between are nobody's; player 2 has two barracks beyond, on 7 and 8.
AiWorldState MakeStrikeBoard()
{
    AiWorldState state(MakeAiLine(9));
    state.SetPlayer(1, AiPlayer{4, 1, 1, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 0, 3, 1, 1);
    SetAiTile(state, 5, 3, 1, 1);
    for (uint32_t t : {1u, 2u, 3u, 4u, 6u})
    {
        SetAiTile(state, t, 3, 0);
    }
    for (uint32_t t : {7u, 8u})
    {
        SetAiTile(state, t, 3, 2);
        state.GetTile(t).hasBarrack = 1;
    }
    return state;
}

// Player 1's one-layer tile 0 with two soldiers sinks under player 2's harvester next door (1);
// it also borders a tile of nobody (2).
AiWorldState MakeEvacuationBoard()
{
    AiWorldState state(MakeAiMap(4, {{0, 1}, {0, 2}, {1, 3}}));
    state.SetPlayer(1, AiPlayer{0, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 0, 1, 1, 2);
    SetAiTile(state, 1, 3, 2);
    state.GetTile(1).hasHarvester = 1;
    SetAiTile(state, 2, 3, 0);
    SetAiTile(state, 3, 3, 2);
    state.GetTile(3).hasBarrack = 1;
    return state;
}

// Player 1's cannon on 0 has three shells ready; player 2's barrack and harvester stand on 2,
// three layers now and two at player 1's next turn, so the two barrages differ.
AiWorldState MakeBarrageBoard()
{
    AiWorldState state(MakeAiLine(4));
    state.SetPlayer(1, AiPlayer{0, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 0, 3, 1);
    AiTile& cannon = state.GetTile(0);
    cannon.hasCannon = 1;
    cannon.cannonActive = 1;
    cannon.shells = 3;
    cannon.shellsReady = 3;
    SetAiTile(state, 1, 3, 0);
    SetAiTile(state, 2, 3, 2);
    state.GetTile(2).hasBarrack = 1;
    state.GetTile(2).hasHarvester = 1;
    SetAiTile(state, 3, 3, 0);
    return state;
}

// Player 1's harvester on 0 and its one-layer tile 1 with three soldiers, which the power
// harvest sinks; 1 borders seven tiles of nobody (2..8) besides 0. Player 2 has a barrack on 9.
AiWorldState MakeRefugeBoard()
{
    AiWorldState state(MakeAiMap(10, {{0, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}}));
    state.SetPlayer(1, AiPlayer{0, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 0, 3, 1);
    state.GetTile(0).hasHarvester = 1;
    state.GetTile(0).harvesterActive = 1;
    SetAiTile(state, 1, 1, 1, 3);
    for (uint32_t t = 2; t <= 8; ++t)
    {
        SetAiTile(state, t, 3, 0);
    }
    SetAiTile(state, 9, 3, 2);
    state.GetTile(9).hasBarrack = 1;
    return state;
}

// Position of the last candidate with exactly these actions, or the count when there is none.
size_t LastIndexOf(const std::vector<Candidate>& candidates, const std::vector<AiAction>& actions)
{
    size_t found = candidates.size();
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        if (candidates[i].actions == actions)
        {
            found = i;
        }
    }
    return found;
}

struct CancelCase
{
    const char* name;
    std::function<AiWorldState()> board;
    bool evacuation;
    uint32_t cancelAt;
};
} // namespace

TEST(MotherBrainGenerators, EveryLoopStopsAtTheEvaluationThatCancels)
{
    // Each board's first candidates come from one generator whose inner loop has more to offer
    // after the cancelling evaluation: raids (a second source for the same target), strikes (the
    // same), evacuation (a second border tile for the same sinking tile).
    const CancelCase cases[] = {
        {"raids", MakeRaidBoard, false, 2},
        {"strikes", MakeStrikeBoard, false, 2},
        {"evacuation", MakeEvacuationBoard, true, 2},
    };
    for (const CancelCase& c : cases)
    {
        const AiWorldState state = c.board();
        MotherBrain free;
        MotherBrainGenerators all(free);
        std::vector<Candidate> full;
        c.evacuation ? all.RunEvacuation(state, full) : all.RunStep(state, full);
        EXPECT_GT(full.size(), c.cancelAt) << c.name;

        CancellingBrain brain(c.cancelAt);
        MotherBrainGenerators generators(brain);
        std::vector<Candidate> cut;
        c.evacuation ? generators.RunEvacuation(state, cut) : generators.RunStep(state, cut);
        EXPECT_EQ(brain.evaluations, c.cancelAt) << c.name;
        EXPECT_EQ(cut.size(), c.cancelAt) << c.name;
        for (size_t i = 0; i < cut.size() && i < full.size(); ++i)
        {
            EXPECT_EQ(cut[i].actions, full[i].actions) << c.name << " " << i;
        }
    }
}

TEST(MotherBrainGenerators, RaidsAndStrikesComeInTheirOrder)
{
    // Raids walk TilesAlive (highest index first) and my soldier tiles (the same), skipping
    // sources next to the target; strikes walk the standing tiles by index.
    {
        const AiWorldState state = MakeRaidBoard();
        MotherBrain brain;
        MotherBrainGenerators generators(brain);
        std::vector<Candidate> out;
        generators.RunStep(state, out);
        ASSERT_GE(out.size(), 3u);
        const std::vector<AiAction> first = {{kAiUseTaxi, 1, 0, 4}, {kAiBuildHarvester, 1, 4, 0}};
        const std::vector<AiAction> second = {{kAiUseTaxi, 1, 5, 3}, {kAiBuildHarvester, 1, 3, 0}};
        const std::vector<AiAction> third = {{kAiUseTaxi, 1, 0, 3}, {kAiBuildHarvester, 1, 3, 0}};
        EXPECT_EQ(out[0].actions, first);
        EXPECT_EQ(out[1].actions, second);
        EXPECT_EQ(out[2].actions, third);
    }
    {
        const AiWorldState state = MakeStrikeBoard();
        MotherBrain brain;
        MotherBrainGenerators generators(brain);
        std::vector<Candidate> out;
        generators.RunStep(state, out);
        ASSERT_GE(out.size(), 3u);
        const std::vector<AiAction> first = {{kAiUseTaxi, 1, 5, 1}};
        const std::vector<AiAction> second = {{kAiUseTaxi, 1, 5, 2}};
        const std::vector<AiAction> third = {{kAiUseTaxi, 1, 0, 2}};
        EXPECT_EQ(out[0].actions, first);
        EXPECT_EQ(out[1].actions, second);
        EXPECT_EQ(out[2].actions, third);
    }
}

TEST(MotherBrainGenerators, PushOnTriesTheEmptyTakingOfAnEmptyTile)
{
    // Tile 1 is nobody's and empty, with no soldiers around it: the taking of it moves nobody and
    // there is nothing to push on to, so the whole (empty) sequence is tried and scores as s.
    AiWorldState state(MakeAiLine(3));
    state.SetPlayer(1, AiPlayer{0, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 0, 3, 1, 3);
    SetAiTile(state, 1, 3, 0);
    SetAiTile(state, 2, 3, 2);
    state.GetTile(2).hasBarrack = 1;
    MotherBrain brain;
    MotherBrainGenerators generators(brain);
    std::vector<Candidate> out;
    generators.RunStep(state, out);
    const float current = brain.Evaluate(state);
    size_t empty = 0;
    for (const Candidate& candidate : out)
    {
        if (candidate.actions.empty())
        {
            ++empty;
            EXPECT_EQ(candidate.score, current);
        }
    }
    EXPECT_EQ(empty, 1u);
}

TEST(MotherBrainGenerators, BarrageAndRefugeScanStopAtTheCancel)
{
    // On these boards every evaluation up to the one looked for gives a candidate, so the
    // evaluation's number is the candidate's position plus one.
    struct Case
    {
        const char* name;
        AiWorldState (*board)();
        std::vector<AiAction> marker; // the candidate just before the cancel
        uint32_t after;               // evaluations from the marker's to the cancelling one
    };
    const Case cases[] = {
        // The first barrage fires all three shells; cancelled there, the second (two shells,
        // against the projected state) is not scored.
        {"barrage", MakeBarrageBoard, {{kAiUseShells, 3, 0, 2}}, 0},
        // The power harvest alone, then the first refuge tried: the other seven are not.
        {"refuges", MakeRefugeBoard, {{kAiPowerHarvest, 1, 0, 0}}, 1},
    };
    for (const Case& c : cases)
    {
        const AiWorldState state = c.board();
        MotherBrain free;
        MotherBrainGenerators all(free);
        std::vector<Candidate> full;
        all.RunStep(state, full);
        const size_t marker = LastIndexOf(full, c.marker);
        ASSERT_LT(marker, full.size()) << c.name;
        const uint32_t cancelAt = static_cast<uint32_t>(marker) + 1 + c.after;

        CancellingBrain brain(cancelAt);
        MotherBrainGenerators generators(brain);
        std::vector<Candidate> cut;
        generators.RunStep(state, cut);
        EXPECT_EQ(brain.evaluations, cancelAt) << c.name;
        EXPECT_EQ(cut.size(), marker + 1) << c.name;
    }
}

TEST(MotherBrainGenerators, DefenceOffersItsSequencesInOrder)
{
    // Player 1's tile 0 (two soldiers, an active barrack) faces four of player 2's soldiers on 1;
    // its reserves are 3 (three soldiers) and 2 (two), in that order of the reachable set, and
    // credits pay for two soldiers. N = 4 - 2 + 1 = 3 soldiers are needed.
    AiWorldState state(MakeAiMap(4, {{0, 1}, {0, 2}, {0, 3}}));
    state.SetPlayer(1, AiPlayer{4, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 0, 3, 1, 2);
    state.GetTile(0).hasBarrack = 1;
    state.GetTile(0).barrackActive = 1;
    SetAiTile(state, 1, 3, 2, 4);
    SetAiTile(state, 2, 3, 1, 2);
    SetAiTile(state, 3, 3, 1, 3);
    MotherBrain brain;
    MotherBrainGenerators generators(brain);
    std::vector<Candidate> out;
    generators.RunStep(state, out);

    // The single moves of one soldier come first.
    size_t first = 0;
    while (first < out.size() && out[first].actions.size() == 1 &&
           out[first].actions[0].type == kAiMoveSoldiers && out[first].actions[0].count == 1)
    {
        ++first;
    }
    const AiAction build1{kAiBuildSoldiers, 1, 0, 0};
    const AiAction build2{kAiBuildSoldiers, 2, 0, 0};
    auto move = [](uint8_t count, uint8_t from) { return AiAction{kAiMoveSoldiers, count, from, 0}; };
    const std::vector<std::vector<AiAction>> expected = {
        // One reserve: 3, then 2; bought soldiers n = 0, 1, 2 (3 cannot hold 3 alone from 2).
        {move(3, 3)},
        {build1, move(2, 3)},
        {build2, move(1, 3)},
        {build1, move(2, 2)},
        {build2, move(1, 2)},
        // Both reserves, at least one soldier from each.
        {move(2, 3), move(1, 2)},
        {move(1, 3), move(2, 2)},
        {build1, move(1, 3), move(1, 2)},
    };
    ASSERT_GE(out.size(), first + expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(out[first + i].actions, expected[i]) << i;
    }
}

TEST(MotherBrainGenerators, ConstructionSkipsSinkingTilesAndOffersOneTaxi)
{
    // Player 1's barracks stand on 0, 1 and 2; 2 is dying next to player 2's harvester on 3 and
    // keeps one layer at player 1's next turn, so it gets neither structures nor soldiers.
    AiWorldState state(MakeAiLine(4));
    state.SetPlayer(1, AiPlayer{100, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    for (uint32_t t : {0u, 1u, 2u})
    {
        SetAiTile(state, t, t == 2 ? 2 : 3, 1);
        state.GetTile(t).hasBarrack = 1;
        state.GetTile(t).barrackActive = 1;
    }
    SetAiTile(state, 3, 3, 2);
    state.GetTile(3).hasHarvester = 1;
    MotherBrain brain;
    MotherBrainGenerators generators(brain);
    std::vector<Candidate> out;
    generators.RunStep(state, out);

    std::vector<AiAction> builds;
    for (const Candidate& candidate : out)
    {
        if (candidate.actions.size() == 1 && candidate.actions[0].type <= kAiBuildTaxies)
        {
            builds.push_back(candidate.actions[0]);
        }
    }
    auto build = [](uint8_t type, uint8_t tile) { return AiAction{type, 1, tile, 0}; };
    // My tiles of the projected state, highest index first.
    const std::vector<AiAction> expected = {
        build(kAiBuildHarvester, 2), build(kAiBuildCannon, 1),    build(kAiBuildSoldiers, 1),
        build(kAiBuildTaxies, 1),    build(kAiBuildHarvester, 1), build(kAiBuildCannon, 0),
        build(kAiBuildSoldiers, 0),  build(kAiBuildHarvester, 0),
    };
    EXPECT_EQ(builds, expected);
}

TEST(MotherBrainGenerators, ShellFireThenBarragesOnTheBarrageBoard)
{
    // The whole step: the empty taking of 1 (nobody's, empty); shell fire from 0 over TilesAlive
    // (3, 2, 1, 0), with the layers now and, for player 2's tile 2, at its next turn (after its
    // own harvest: 2); then the barrages against player 2 now (3 shells) and projected (2).
    const AiWorldState state = MakeBarrageBoard();
    MotherBrain brain;
    MotherBrainGenerators generators(brain);
    std::vector<Candidate> out;
    generators.RunStep(state, out);
    auto shells = [](uint8_t count, uint8_t to) {
        return std::vector<AiAction>{{kAiUseShells, count, 0, to}};
    };
    const std::vector<std::vector<AiAction>> expected = {
        {}, shells(1, 3), shells(3, 3), shells(1, 2), shells(3, 2), shells(2, 2), shells(3, 2), shells(2, 2),
    };
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(out[i].actions, expected[i]) << i;
    }
}

TEST(MotherBrainGenerators, AttacksOnEachBorderTileInOrder)
{
    // Player 1's five soldiers on 0 border player 2's tiles 1 (one soldier) and 2 (two), which
    // border each other; 3 is nobody's. Enemy threats: 2 on tile 1, 1 on tile 2. Ten credits pay
    // for a barrack or a harvester, not a cannon.
    AiWorldState state(MakeAiMap(4, {{0, 1}, {1, 2}, {0, 2}, {2, 3}}));
    state.SetPlayer(1, AiPlayer{10, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 0, 3, 1, 5);
    SetAiTile(state, 1, 3, 2, 1);
    SetAiTile(state, 2, 3, 2, 2);
    SetAiTile(state, 3, 3, 0);
    MotherBrain brain;
    MotherBrainGenerators generators(brain);
    std::vector<Candidate> out;
    generators.RunStep(state, out);

    auto move = [](uint8_t count, uint8_t to) { return AiAction{kAiMoveSoldiers, count, 0, to}; };
    auto build = [](uint8_t type, uint8_t tile) { return AiAction{type, 1, tile, 0}; };
    const std::vector<std::vector<AiAction>> expected = {
        // Tile 1. With harvester: the one move, then the harvester.
        {move(1, 1), build(kAiBuildHarvester, 1)},
        // Hold: 1 + 2 + 1 = 4 soldiers, then each affordable build.
        {move(4, 1)},
        {move(4, 1), build(kAiBuildBarrack, 1)},
        {move(4, 1), build(kAiBuildHarvester, 1)},
        // Push on: take 1 with one soldier, then 2 with two of the four left.
        {move(1, 1), move(2, 2)},
        {move(1, 1), move(2, 2), build(kAiBuildBarrack, 1)},
        {move(1, 1), move(2, 2), build(kAiBuildHarvester, 1)},
        // Tile 2, the same three.
        {move(2, 2), build(kAiBuildHarvester, 2)},
        {move(4, 2)},
        {move(4, 2), build(kAiBuildBarrack, 2)},
        {move(4, 2), build(kAiBuildHarvester, 2)},
        {move(2, 2), move(1, 1)},
        {move(2, 2), move(1, 1), build(kAiBuildBarrack, 2)},
        {move(2, 2), move(1, 1), build(kAiBuildHarvester, 2)},
        // Construction on 0.
        {build(kAiBuildBarrack, 0)},
        {build(kAiBuildHarvester, 0)},
    };
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(out[i].actions, expected[i]) << i;
    }
}

TEST(MotherBrainGenerators, CarrierEliminationAssignsForcesToTargetsInOrder)
{
    // Player 1 (two taxis) has four soldiers on 0 and two on 1; player 2 holds only tile 3 (one
    // soldier) and the barrack on 4, so two carrier flights of one soldier each can end it.
    AiWorldState state(MakeAiLine(6));
    state.SetPlayer(1, AiPlayer{0, 2, 2, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 0, 3, 1, 4);
    SetAiTile(state, 1, 3, 1, 2);
    SetAiTile(state, 2, 3, 0);
    SetAiTile(state, 3, 3, 2, 1);
    SetAiTile(state, 4, 3, 2);
    state.GetTile(4).hasBarrack = 1;
    SetAiTile(state, 5, 3, 0);
    MotherBrain brain;
    MotherBrainGenerators generators(brain);
    std::vector<Candidate> out;
    generators.RunStep(state, out);

    std::vector<std::vector<AiAction>> pairs;
    for (const Candidate& candidate : out)
    {
        if (candidate.actions.size() == 2 && candidate.actions[0].type == kAiUseTaxi &&
            candidate.actions[1].type == kAiUseTaxi)
        {
            pairs.push_back(candidate.actions);
        }
    }
    auto taxi = [](uint8_t from, uint8_t to) { return AiAction{kAiUseTaxi, 1, from, to}; };
    // Forces strongest first (0, then 1); targets in TilesWithConstructablesOf order (3, then 4).
    const std::vector<std::vector<AiAction>> expected = {
        {taxi(0, 3), taxi(0, 4)}, {taxi(0, 3), taxi(1, 4)}, {taxi(0, 4), taxi(0, 3)},
        {taxi(0, 4), taxi(1, 3)}, {taxi(1, 3), taxi(0, 4)}, {taxi(1, 3), taxi(1, 4)},
        {taxi(1, 4), taxi(0, 3)}, {taxi(1, 4), taxi(1, 3)},
    };
    EXPECT_EQ(pairs, expected);
}

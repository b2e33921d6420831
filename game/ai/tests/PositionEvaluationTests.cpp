// Values of the position evaluation worked out by hand on tiny boards, in the same 32-bit float
// steps, so that any change of a set, a factor or an order of operations shows.
#include "ai/AiMath.h"
#include "ai/AiTileSetAnalysis.h"
#include "ai/PositionEvaluation.h"

#include "AiFixtures.h"

#include <gtest/gtest.h>

namespace
{
// Line 0-1-2-3-4: player 2's cannon on tile 0 and a bare tile 4; player 1 on tiles 1 to 3.
AiWorldState MakeCannonLine(int32_t current, uint8_t cannonLayers, uint8_t shells)
{
    AiWorldState state(MakeAiLine(5));
    state.SetPlayer(1, AiPlayer{0, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    state.SetCurrentPlayer(current);
    SetAiTile(state, 0, cannonLayers, 2);
    state.GetTile(0).hasCannon = 1;
    state.GetTile(0).shells = shells;
    SetAiTile(state, 1, 3, 1, 2);
    SetAiTile(state, 2, 3, 1, 1);
    SetAiTile(state, 3, 3, 1);
    SetAiTile(state, 4, 3, 2);
    return state;
}
} // namespace

TEST(PositionValue, CannonDangerOfEachKindOfCannonTile)
{
    struct Case
    {
        const char* what;
        int32_t current;
        uint8_t layers;
        uint8_t shells;
        float expected;
    };
    const Case cases[] = {
        {"safe, with shells", 1, 3, 1, 0.5f + 0.5f},
        {"safe, without shells", 1, 3, 0, 0.0f + 0.5f},
        {"below the safe height", 1, 2, 1, 0.5f * 0.7f + 0.25f},
        {"critical", 1, 1, 1, 0.5f * 0.7f * 0.7f + 0.25f * 0.7f},
        // The owner is the current player and the cannon tile can be taken (threat 2 from the
        // soldiers on tile 1) without a chance to take it back.
        {"undefendable, of the current player", 2, 3, 1, 0.5f * 0.7f + 0.5f * 0.7f},
    };
    for (const Case& c : cases)
    {
        const AiWorldState state = MakeCannonLine(c.current, c.layers, c.shells);
        const CannonDanger danger = ComputeCannonDanger(state);
        // Tile 1 is next to the cannon (outside its ring) and tile 4 belongs to the cannon's owner.
        EXPECT_EQ(danger.tiles[0], 0.0f) << c.what;
        EXPECT_EQ(danger.tiles[1], 0.0f) << c.what;
        EXPECT_EQ(danger.tiles[2], c.expected) << c.what;
        EXPECT_EQ(danger.tiles[3], c.expected) << c.what;
        EXPECT_EQ(danger.tiles[4], 0.0f) << c.what;
        EXPECT_EQ(danger.tiles[5], 0.0f) << c.what;
    }
}

TEST(PositionValue, StrengthOfTwoLoneSoldiersTermByTerm)
{
    // Two tiles that do not touch, one soldier each. Player 2 owns a taxi, so player 1 (to move)
    // has its tile undefendable (carrier threat 1, no support) and loses the soldier bonus.
    AiWorldState state(MakeAiMap(2, {}));
    state.SetPlayer(1, AiPlayer{40, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 1, 2});
    SetAiTile(state, 0, 3, 1, 1);
    SetAiTile(state, 1, 3, 2, 1);
    const CannonDanger danger = ComputeCannonDanger(state);
    ASSERT_EQ(danger.tiles[0], 0.0f);
    ASSERT_EQ(danger.tiles[1], 0.0f);

    // Player 1: its island holds one safe tile of value v; nobody borders it (factor 0.999).
    float v = ((1.0f - 0.0f) * 0.2f + 0.8f) * 1.0f;
    v *= 0.7f;
    const float islandsB1 =
        0.0f + (0.25f * AiSigmoid(4.0f * v - 4.0f) + AiSigmoid(4.0f * v - 4.0f) - 1.25f * AiSigmoid(-4.0f));
    const float land1 = (1.0f - 0.7f * 0.0f) * 1.1f + (AiSigmoid(2.0f * islandsB1) - 0.5f) * 400.0f;
    const float soldiers1 =
        (AiSigmoid(0.01f * (0.0f + 1.0f * 5.0f * (1.0f * 0.999f))) - 0.5f) * 400.0f - 10.0f;
    const float credits1 = (AiSigmoid(0.025f * 40.0f) - 0.5f) * 160.0f;
    const float expected1 =
        0.005f * (0.0f + 0.0f + AiSigmoid(1.5f * 0.0f) * 400.0f + (AiSigmoid(0.01f * 0.0f) - 0.5f) * 720.0f +
                  land1 + 0.0f + credits1 + soldiers1 + 0.0f);
    const float strength1 = PlayerStrength(state, 1, danger);
    EXPECT_EQ(strength1, expected1);

    // Player 2, not to move: no factors of the active player, its taxi counts, and the others
    // own fewer carriers than it has soldier tiles and constructables.
    const float w = ((1.0f - 0.0f) * 0.2f + 0.8f) * 1.0f;
    const float islandsB2 =
        0.0f + (0.25f * AiSigmoid(4.0f * w - 4.0f) + AiSigmoid(4.0f * w - 4.0f) - 1.25f * AiSigmoid(-4.0f));
    const float land2 = (1.0f - 0.7f * 0.0f) * 1.1f + (AiSigmoid(2.0f * islandsB2) - 0.5f) * 400.0f;
    const float soldiers2 = (AiSigmoid(0.01f * (0.0f + 1.0f * 5.0f * (1.0f * 0.999f))) - 0.5f) * 400.0f;
    const float credits2 = (AiSigmoid(0.025f * 0.0f) - 0.5f) * 160.0f;
    const float expected2 =
        0.005f * (0.0f + 0.0f + AiSigmoid(1.5f * 1.0f) * 400.0f + (AiSigmoid(0.01f * 0.0f) - 0.5f) * 720.0f +
                  land2 + 0.0f + credits2 + soldiers2 + 10.0f);
    const float strength2 = PlayerStrength(state, 2, danger);
    EXPECT_EQ(strength2, expected2);

    // Three slots: only slot 2 is compared with player 1.
    const float x = AiSigmoid(strength1 - 1.15f * strength2);
    EXPECT_EQ(PositionValue(state, 1), ((0.0f + x) / 3.0f + 2.0f * (1.0f * x)) / 3.0f);
}

// The move arrow's faces, its arch and the indicator names; the world effects' names.

#include "world/SelectionArrow.h"
#include "world/WorldEffects.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Each face has 105 vertices, 3 for the head and 51 pairs along the shaft. Its indices are 9 for
// the head's three triangles and 6 for each of the 50 quads between pairs: 9 + 300 = 309.
TEST(SelectionArrow, TwoFacesOf309IndicesTheLowerReversedOnTheSecondHalf)
{
    EXPECT_EQ(kArrowVertexCount, 210u);
    EXPECT_EQ(kArrowIndexCount, 309u);
    uint16_t upper[kArrowIndexCount];
    uint16_t lower[kArrowIndexCount];
    BuildArrowIndices(upper, lower);
    const uint16_t head[9] = {1, 2, 4, 3, 1, 4, 1, 3, 0};
    for (uint32_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(upper[i], head[i]) << i;
    }
    // The last quad: a = 3 + 2 x 49.
    const uint16_t last[6] = {102, 103, 101, 102, 104, 103};
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(upper[303 + i], last[i]) << i;
    }
    uint16_t low = 0xffff, high = 0;
    for (uint32_t t = 0; t < kArrowIndexCount; t += 3)
    {
        // The lower face takes the same triangles with their corners in reverse order, so they
        // wind the other way and face down, and shifts each index by 105 to the second half of the
        // vertices.
        EXPECT_EQ(lower[t], upper[t + 2] + 105);
        EXPECT_EQ(lower[t + 1], upper[t + 1] + 105);
        EXPECT_EQ(lower[t + 2], upper[t] + 105);
        for (uint32_t k = 0; k < 3; ++k)
        {
            low = lower[t + k] < low ? lower[t + k] : low;
            high = lower[t + k] > high ? lower[t + k] : high;
        }
    }
    // The bounds show that the lower face uses the whole second half, 105 to 209, and never a
    // vertex of the upper face.
    EXPECT_EQ(low, 105);
    EXPECT_EQ(high, 209);
}

TEST(SelectionArrow, ALevelArrowArchesTwentyFiveAboveItsChordFromTipToTail)
{
    // Tiles at equal height; the ends are 15 above the tile origins.
    const Vector3 source(0.0f, 15.0f, 0.0f);
    const Vector3 target(46.6f, 15.0f, -27.0f);
    Vector<ArrowVertex> vertices;
    BuildArrowVertices(source, target, kArrowSegments, vertices);
    ASSERT_EQ(vertices.Size(), kArrowVertexCount);
    // The curve runs from the target back to the source, in the order of the vertices, tip first.
    // Its middle is at 15 + 25 = 40.
    const ArrowCurve curve(target, source);
    EXPECT_NEAR(curve.GetPoint(0.5f).y, 40.0f, 1e-3f);
    // The tip is the target point, the shaft's last pair straddles the source point.
    EXPECT_NEAR(vertices.At(1).position.x, target.x, 1e-3f);
    EXPECT_NEAR(vertices.At(1).position.y, 15.0f, 1e-3f);
    // The two vertices of a shaft pair lie on either side of the curve, so their mean is the point
    // on it.
    const Vector3 tail = (vertices.At(103).position + vertices.At(104).position) * 0.5f;
    EXPECT_NEAR(tail.x, source.x, 1e-3f);
    EXPECT_NEAR(tail.y, source.y, 1e-3f);
    EXPECT_NEAR(tail.z, source.z, 1e-3f);
    // Head 14 wide, shaft 5 wide, flat across.
    EXPECT_NEAR((vertices.At(2).position - vertices.At(0).position).Length(), 14.0f, 1e-3f);
    EXPECT_NEAR((vertices.At(4).position - vertices.At(3).position).Length(), 5.0f, 1e-3f);
    EXPECT_FLOAT_EQ(vertices.At(0).position.y, vertices.At(2).position.y);
    // The upper face's normals point up at the ends of a level arrow, the lower face's down.
    EXPECT_GT(vertices.At(1).normal.y, 0.0f);
    for (uint32_t i = 0; i < kArrowVertexCount / 2; ++i)
    {
        const ArrowVertex& front = vertices.At(i);
        // Both faces share positions and texture coordinates; the separate vertices exist so that
        // the normals can be opposite.
        const ArrowVertex& back = vertices.At(i + kArrowVertexCount / 2);
        EXPECT_FLOAT_EQ(back.position.x, front.position.x);
        EXPECT_FLOAT_EQ(back.normal.y, -front.normal.y);
        EXPECT_FLOAT_EQ(back.u, front.u);
    }
    EXPECT_FLOAT_EQ(vertices.At(3).u, 0.248047f);
    // Along the shaft u grows by 0.71875 from the first pair at vertices 3 and 4 to the last at
    // 103 and 104.
    EXPECT_NEAR(vertices.At(103).u, 0.248047f + 0.71875f, 1e-5f);
}

TEST(SelectionIndicators, PlayersNotLocalSeeTheWaitingModels)
{
    EXPECT_EQ(std::string(GetIndicatorName(0, true).Text()), "tile_selection");
    EXPECT_EQ(std::string(GetIndicatorName(5, true).Text()), "cannon_shot_goal");
    // The second argument tells whether the player is local; false adds the suffix _waiting_mode
    // to the same indicator's name.
    EXPECT_EQ(std::string(GetIndicatorName(6, false).Text()), "tile_selection_cannon_range_waiting_mode");
    EXPECT_EQ(std::string(GetIndicatorName(3, false).Text()), "unit_move_win_waiting_mode");
}

TEST(WorldEffects, FactionsOutsideTheFourFallBackToNeutral)
{
    struct Case
    {
        const char* pattern;
        int32_t faction;
        const char* name;
    };
    // Factions 0 to 3 have names of their own. The values 4, -1 and 9 cover the first one past the
    // end, a negative one and one far outside.
    const Case cases[] = {
        {"Canon_Fire_{0}", 1, "Canon_Fire_Empire"},
        {"TileTakeover_{0}", 0, "TileTakeover_Kangaroo"},
        {"Taxi_Dropoff_{0}", 3, "Taxi_Dropoff_Kartel"},
        {"Canon_Hit_{0}", 4, "Canon_Hit_Neutral"},
        {"Tile_Drop_{0}", -1, "Tile_Drop_Neutral"},
        {"Build_Walker_{0}", 9, "Build_Walker_Neutral"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(std::string(MakeWorldEffectName(c.pattern, c.faction).Text()), c.name);
    }
    // Without its locator the effect is skipped.
    EXPECT_EQ(SpawnWorldEffect(nullptr, nullptr, WorldEffectSpawn{"Leaves", "leaves_effect", kEffectAtTileRoot}, 0,
                               SharedPtr<ParticleScene>()),
              nullptr);
}
} // namespace

// A tile node alone, against a level of hand-built tile models and a stand-in for its scene.

#include "world/tests/TileNodeFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tile_node_test;

namespace
{
// Nodes are made in bulk so that each of the six step counts turns up. If steps are drawn evenly
// and independently, one value is absent from sixty nodes in roughly one run of 9,400. A single
// node is then taken through several model changes to show that its turn stays with the node and
// not with the model.
TEST_F(TileNodeFixture, TheAngleIsAWholeSixthOfATurnKeptAcrossRebuilds)
{
    // The angles are compared exactly, so this expression has to round the way the node's own
    // conversion does. A mathematically equal form such as pi / 3 could differ in the last bit.
    const float sixth = 60.0f * (2.0f * 3.14159265358979f / 360.0f);
    bool seen[6] = {};
    for (int i = 0; i < 60; ++i)
    {
        TileNode& node = MakeNode();
        const int32_t steps = node.GetRotationSteps();
        ASSERT_GE(steps, 0);
        ASSERT_LE(steps, 5);
        seen[steps] = true;
        EXPECT_EQ(node.GetAngle(), static_cast<float>(steps) * sixth);
    }
    for (bool step : seen)
    {
        EXPECT_TRUE(step);
    }

    TileNode& node = MakeNode();
    const Quaternion expected = Quaternion::FromAxisAngle(node.GetAngle(), Vector3(0.0f, 1.0f, 0.0f));
    node.RebuildTile();
    const SceneNode* first = Find(node, "tile_ROTATE");
    ASSERT_NE(first, nullptr);
    // A turn about the vertical axis leaves x and z of the quaternion at zero, so w and y describe
    // it fully.
    EXPECT_EQ(first->GetRotation().w, expected.w);
    EXPECT_EQ(first->GetRotation().y, expected.y);

    // A new owner, a cracked tile and a break each bring a new model turned the same way.
    node.GetTile()->SetOwner(0);
    node.RebuildTile();
    // One layer and no owner together ask for the cracked neutral model.
    node.GetTile()->SetNumLayers(1);
    node.GetTile()->Clear();
    node.RebuildTile();
    node.GetTile()->SetOwner(0);
    node.BreakTile(0, 10);
    const SceneNode* last = Find(node, "tile_ROTATE");
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last, first);
    EXPECT_EQ(last->GetRotation().w, expected.w);
    EXPECT_EQ(last->GetRotation().y, expected.y);
}

TEST_F(TileNodeFixture, TheModelFollowsOwnerLayersAndHeight)
{
    struct Case
    {
        int32_t owner;
        uint32_t layers;
        TileState state;
        const char* meshScene;
    };
    // The model is told by the mesh's parent chain: every scene here has the same nodes, so the
    // root node's child count and the height tell the rest.
    const Case cases[] = {
        {-1, 4, kTileStanding, "neutral_tile"},
        {-1, 1, kTileStanding, "neutral_tile_cracked"},
        {-1, 3, kTileCollapsing, "neutral_tile_cracked"},
        {0, 3, kTileStanding, "kangaroo_tile"},
    };
    for (const Case& c : cases)
    {
        TileNode& node = MakeNode(c.owner);
        node.GetTile()->SetNumLayers(c.layers);
        node.GetTile()->SetState(c.state);
        node.RebuildTile();
        // A layer is 6 units high, so four layers put the tile at 24 and one layer at 6.
        EXPECT_EQ(node.GetHeight(), 6.0f * static_cast<float>(c.layers)) << c.meshScene;
        ASSERT_NE(node.FindTileTransform(), nullptr);
        EXPECT_NE(Find(node, "tile_MESH"), nullptr) << c.meshScene;
        // One "TN_Tile" stays after a second rebuild.
        node.RebuildTile();
        // Counts direct children of the root by name. A rebuild that added its model without
        // removing the previous one would give 2.
        uint32_t tileNodes = 0;
        for (SceneNode* child : node.GetRootNode()->GetTransformNodes())
        {
            tileNodes += child->GetName() == HashedName("TN_Tile") ? 1u : 0u;
        }
        EXPECT_EQ(tileNodes, 1u) << c.meshScene;
    }
    TileNode& node = MakeNode();
    // Three whole layers and half of another: 6 * (3 + 0.5) = 21.
    node.SetTileHeight(3, 0.5f);
    EXPECT_EQ(node.GetHeight(), 21.0f);
}

// The owned tile is the control: it keeps the same locators, which shows that the neutral tile
// lost them through having no owner and not because the model lacks them.
TEST_F(TileNodeFixture, EmptyLocatorsOfANeutralTileLeaveAndTheEffectLocatorsStay)
{
    TileNode& neutral = MakeNode();
    TileNode& owned = MakeNode(0);
    neutral.RebuildTile();
    owned.RebuildTile();
    // Detaching waits for the scene's transform update.
    EXPECT_NE(Find(neutral, "harvester_TRANSFORM"), nullptr);
    // Carries out the pending detach. The lookup just before it still finds the locator, so code
    // that searches between a rebuild and this update sees nodes that are about to go.
    level->UpdateTransforms();

    for (const char* gone : {"harvester_TRANSFORM", "cannonbarrack_TRANSFORM", "walker_TRANSFORM",
                             "vegetation_spot1_TRANSFORM"})
    {
        EXPECT_EQ(Find(neutral, gone), nullptr) << gone;
        EXPECT_NE(Find(owned, gone), nullptr) << gone;
    }
    for (const char* kept : {"particle_SPAWN01", "particle_SPAWN02", "particle_SPAWN03", "particle_SPAWN04",
                             "tile_ANIM", "tile_MESH"})
    {
        EXPECT_NE(Find(neutral, kept), nullptr) << kept;
    }

    // The break detaches at once; the effect locators keep their otherwise empty parent.
    neutral.BreakTile(0, 10);
    for (const char* kept : {"particle_SPAWN01", "particle_SPAWN04", "tile_ANIM", "tile_piece01", "piece_MESH"})
    {
        EXPECT_NE(Find(neutral, kept), nullptr) << kept;
    }
    // Looked up without another UpdateTransforms, unlike after the rebuild above.
    EXPECT_EQ(Find(neutral, "walker_TRANSFORM"), nullptr);
}

// Steps of 0.25 and 0.5 s are exact in binary, so times can be compared with EXPECT_EQ. The older
// clip reads 0.25, 0.5 and 1.0 s after the first three updates. The newer one starts after the
// first and reads 0.25, 0.75 and then 1.25 s, past its end at 1.0.
TEST_F(TileNodeFixture, AnAnimationLeavesInTheFrameItEndsAndTheNewerOfAKeyAnswers)
{
    TileNode& node = MakeNode();
    node.RebuildTile();
    // A key with no running clip counts as idle and answers zero for its times.
    EXPECT_TRUE(node.IsAnimationIdle(22));
    EXPECT_EQ(node.GetAnimationEndTime(22), 0.0f);

    // The shared pointer keeps this player readable after the node has dropped it, which the
    // IsFinished check below relies on.
    SharedPtr<ClipPlayer> older = node.PlayTileAnimation(22);
    ASSERT_TRUE(older->HasInstance());
    services.frameSeconds = 0.25f;
    node.Update();
    // Playing a key that is already running does not replace the first player. Both advance, and
    // queries by key go to the newer.
    SharedPtr<ClipPlayer> newer = node.PlayTileAnimation(22);
    EXPECT_EQ(node.GetAnimationCount(), 2u);
    EXPECT_EQ(node.GetAnimationTime(22), 0.0f);
    node.Update();
    EXPECT_EQ(older->GetTime(), 0.5f);
    EXPECT_EQ(node.GetAnimationTime(22), 0.25f);
    EXPECT_EQ(node.GetAnimationEndTime(22), 1.0f);

    // The older one ends at 1.0 s: gone in that very frame, the newer one still answers.
    services.frameSeconds = 0.5f;
    node.Update();
    EXPECT_TRUE(older->IsFinished());
    EXPECT_EQ(node.GetAnimationCount(), 1u);
    EXPECT_FALSE(node.IsAnimationIdle(22));
    EXPECT_EQ(node.GetAnimationTime(22), 0.75f);
    node.Update();
    EXPECT_TRUE(node.IsAnimationIdle(22));
    EXPECT_EQ(node.GetAnimationTime(22), 0.0f);

    // Paused frames hold everything still.
    node.PlayTileAnimation(22);
    services.frameSeconds = 0.0f;
    node.Update();
    EXPECT_FALSE(node.IsAnimationIdle(22));
    // A key beyond the table starts nothing.
    EXPECT_EQ(node.PlayTileAnimation(kNumTileClipKinds).Get(), nullptr);
    // The one left is the clip started before the paused frame.
    EXPECT_EQ(node.GetAnimationCount(), 1u);
}

TEST_F(TileNodeFixture, RunningAnimationsMoveToTheNewModel)
{
    TileNode& node = MakeNode(0);
    node.RebuildTile();
    SharedPtr<ClipPlayer> drop = node.PlayTileAnimation(22);
    services.frameSeconds = 0.5f;
    node.Update();
    node.RebuildTile();
    // Time kept; the new model's "tile_ANIM" is the one that moves.
    EXPECT_EQ(drop->GetTime(), 0.5f);
    // A zero step lets Update pose the new model without moving the clip on from 0.5 s, where the
    // drop stands at y = -2.5.
    services.frameSeconds = 0.0f;
    node.Update();
    EXPECT_NEAR(Find(node, "tile_ANIM")->GetTranslation().y, -2.5f, 1e-5f);
}

TEST_F(TileNodeFixture, TheWalkerObjectIsMovableOnlyForTheCurrentPlayersActiveSoldiers)
{
    TileNode& node = MakeNode(0);
    Tile& tile = *node.GetTile();
    tile.SetNumTotalSoldiers(3);
    tile.SetNumActiveSoldiers(2);
    node.RebuildTile();
    ASSERT_NE(node.GetWalkerObject(), nullptr);
    EXPECT_TRUE(node.HasWalkerModel());
    EXPECT_EQ(node.GetWalkerObject()->GetWorld(), world.get());
    EXPECT_NE(Find(node, "TN_Walker"), nullptr);
    EXPECT_NE(Find(node, "walker_MESH"), nullptr);
    // Topping, pillar and walker: the rebuild does not add the walker twice.
    node.RebuildTile();
    EXPECT_EQ(CountInWorld(), 3u);

    struct Step
    {
        uint32_t current;
        uint32_t active;
        const char* group;
    };
    // The tile belongs to player 0. One active soldier of three is enough to make the walker
    // movable, none is not, and in the last row the active soldier does not help because player 1
    // has the turn.
    const Step steps[] = {
        {0, 2, "WalkerCollisionGroup"},
        {0, 0, "ImmovableWalkerCollisionGroup"},
        {0, 1, "WalkerCollisionGroup"},
        {1, 1, "ImmovableWalkerCollisionGroup"},
    };
    for (const Step& step : steps)
    {
        session->SetCurrentPlayer(step.current);
        tile.SetNumActiveSoldiers(step.active);
        // The group is brought up to date here, so changes to the turn or the soldiers must be
        // followed by an Update before it is read.
        node.Update();
        EXPECT_EQ(node.GetWalkerObject()->GetGroupName(), HashText(step.group)) << step.group;
    }

    // Rebuilt without soldiers: no walker left to pick, no clip left on the gone model.
    node.SetWalkerClip(new ClipPlayer(scope, Find(node, "walker_TRANSFORM"), HashedName("walk"), 1.0f, 1.0f, true,
                                      false));
    tile.SetNumTotalSoldiers(0);
    tile.SetNumActiveSoldiers(0);
    node.RebuildTile();
    EXPECT_FALSE(node.HasWalkerModel());
    // Without soldiers the pick object leaves the world but still exists, whereas a break makes
    // the getter return null.
    EXPECT_FALSE(node.GetWalkerObject()->IsInWorld());
    EXPECT_EQ(node.GetWalkerClip(), nullptr);
    EXPECT_EQ(Find(node, "TN_Walker"), nullptr);

    // Soldiers come and go between rebuilds.
    tile.SetNumTotalSoldiers(1);
    node.SyncWalkerModel();
    EXPECT_TRUE(node.GetWalkerObject()->IsInWorld());
    tile.SetNumTotalSoldiers(0);
    node.SyncWalkerModel();
    EXPECT_FALSE(node.GetWalkerObject()->IsInWorld());
    EXPECT_EQ(Find(node, "TN_Walker"), nullptr);
}

TEST_F(TileNodeFixture, PickShapesCarryTheirPartAndTheBrokenTileHasNone)
{
    TileNode& node = MakeNode(0);
    EXPECT_TRUE(node.GetToppingObject()->IsInWorld());
    EXPECT_TRUE(node.GetPillarObject()->IsInWorld());
    EXPECT_FALSE(node.GetWalkerObject()->IsInWorld());
    EXPECT_FALSE(node.GetCannonBarrackObject()->IsInWorld());
    // The user data is an untyped value, and the cast checks nothing. Whatever sets it has to
    // store the address of a TileCollisionTag that lives as long as it can be read.
    const auto* tag = reinterpret_cast<const TileCollisionTag*>(node.GetPillarObject()->GetUserData());
    EXPECT_EQ(tag->kind, TileCollisionTag::kPillar);
    EXPECT_EQ(tag->first, 3);
    EXPECT_EQ(tag->second, 2);

    node.RebuildTile();
    // World matrices are computed before Update, so the pick shape can take its place from the
    // model. The expected 24 is the top of four layers of 6.
    level->GetRootNode()->UpdateWorld(Matrix4x4(), true);
    node.Update();
    EXPECT_EQ(node.GetToppingObject()->GetTransform().GetTranslation().y, 24.0f);

    node.BreakTile(3, 13);
    EXPECT_EQ(node.GetToppingObject(), nullptr);
    EXPECT_EQ(node.GetWalkerObject(), nullptr);
    EXPECT_EQ(CountInWorld(), 0u);
    EXPECT_TRUE(node.IsBroken());
    // Nothing is expected of this call except that it copes with the pick objects being gone.
    node.Update();
}

TEST_F(TileNodeFixture, PositionFollowsTheMovingModelAndTheBoxIsOneCell)
{
    TileNode& node = MakeNode(0);
    // The rebuild sets y from the layers and leaves x and z, so the position read below is (23.3,
    // 24, -13.5).
    node.GetRootNode()->SetTranslation(Vector3(23.3f, 0.0f, -13.5f));
    node.RebuildTile();
    level->UpdateTransforms();
    const Vector3 at = node.GetWorldPosition();
    // The model's own "tile_ANIM" sits at the origin of the tile.
    EXPECT_NEAR(at.x, 23.3f, 1e-4f);
    EXPECT_NEAR(at.y, 24.0f, 1e-4f);
    const BoundingBox box = node.GetBoundingBox();
    // The cell reaches 11.65 from its centre along x and 13.5 along z. Here the box begins at x =
    // 11.65 and ends at z = 0, and it is flat: its lowest and highest y are the same.
    EXPECT_NEAR(box.GetMin().x, 23.3f - 11.65f, 1e-4f);
    EXPECT_NEAR(box.GetMax().z, -13.5f + 13.5f, 1e-4f);
    EXPECT_EQ(box.GetMin().y, box.GetMax().y);
}
} // namespace

// What a tile node shows of the match's state: its model and layer material, its collapse, its
// buildings and walker, and their day, night and inactive looks.

#include "Render/SceneNode.h"
#include "world/tests/TileNodeFixture.h"

#include <gtest/gtest.h>

using namespace tile_node_test;

namespace
{
// Each case sets the theme and the tile's state first and rebuilds afterwards, because the rebuild
// picks both the model and the material. The last part leaves the model alone and moves the root.
TEST_F(TileNodeFixture, ModelAndLayerMaterialFollowOwnerLayersStateAndTheme)
{
    struct Case
    {
        int32_t owner;
        uint32_t layers;
        TileState state;
        int32_t theme;
        const char* model;
        const char* material;
    };
    // Two choices combine in the material name. A single layer gives the cracked variant, and the
    // theme adds the ending: none for 0, snow for 1, rock for 2. The owner affects the model but
    // not the material.
    const Case cases[] = {
        {-1, 4, kTileStanding, 0, "neutral_tile", "non_cracked_tile_material"},
        {-1, 1, kTileStanding, 0, "neutral_tile_cracked", "cracked_tile_material"},
        {-1, 1, kTileStanding, 2, "neutral_tile_cracked", "cracked_tile_material_rock"},
        {0, 3, kTileStanding, 1, "kangaroo_tile", "non_cracked_tile_material_snow"},
        {0, 1, kTileStanding, 1, "kangaroo_tile_cracked", "cracked_tile_material_snow"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        services.theme = c.theme;
        TileNode& node = MakeNode(c.owner);
        node.GetTile()->SetNumLayers(c.layers);
        node.GetTile()->SetState(c.state);
        node.RebuildTile();
        EXPECT_NE(Find(node, c.model), nullptr);
        // The layer mesh is named from the prefix that the node reports, so the same lookup serves
        // neutral and owned models.
        const std::string mesh = std::string(node.GetModelPrefix().Text()) + "_tile_TRANSFORM";
        EXPECT_EQ(node.GetTileMeshName(), HashedName(mesh.c_str()));
        EXPECT_EQ(MaterialOn(node, mesh.c_str()), c.material);
        // Only the layer mesh wears it.
        EXPECT_EQ(MaterialOn(node, "tile_MESH"), "no mesh");
    }
    // Sinking changes only the height, and only y of it.
    TileNode& node = MakeNode(0);
    node.GetRootNode()->SetTranslation(Vector3(5.0f, 1.0f, -7.0f));
    node.SetTileHeight(3, 0.5f);
    EXPECT_EQ(node.GetRootNode()->GetTranslation().x, 5.0f);
    // The height replaces the y of 1 set above and is not added to it: 6 * (3 + 0.5) = 21.
    EXPECT_EQ(node.GetRootNode()->GetTranslation().y, 21.0f);
    EXPECT_EQ(node.GetRootNode()->GetTranslation().z, -7.0f);
}

TEST_F(TileNodeFixture, TheBreakPlaysBothClipsStartsFourEffectsAndLeavesNothingToPick)
{
    // The effects register their particle systems here, which is how the four can be counted at
    // the end.
    services.particles = SharedPtr<ParticleScene>(new ParticleScene());
    // A tile turned by four steps whose collapse falls towards board direction 1.
    TileNode* turned = nullptr;
    // The turn cannot be requested, so nodes are made until one has four steps. With evenly drawn
    // steps, 200 tries all but rule out a miss, and the assertion below stops the test if it
    // happens.
    for (int i = 0; i < 200 && turned == nullptr; ++i)
    {
        TileNode& node = MakeNode(0);
        turned = node.GetRotationSteps() == 4 ? &node : nullptr;
    }
    ASSERT_NE(turned, nullptr);
    TileNode& node = *turned;
    Tile& tile = *node.GetTile();
    // Soldiers bring the walker's pick object into the world and the cannon brings the building's.
    // Topping and pillar are there anyway, so all four are present before the break.
    tile.SetNumTotalSoldiers(2);
    tile.AddCannon();
    node.RebuildTile();
    for (CollisionObject* object : {node.GetToppingObject(), node.GetPillarObject(), node.GetWalkerObject(),
                                    node.GetCannonBarrackObject()})
    {
        EXPECT_TRUE(object->IsInWorld());
    }

    const uint32_t direction = 1;
    // The model is already turned, so its own clip is picked by the direction relative to that
    // turn: 4 + (1 + 6 - 4) % 6 = 7. Adding 6 keeps the unsigned subtraction from wrapping.
    // Without it, 1 - 4 becomes 4294967293, whose remainder is 1 and not 3, and the key would be
    // 5.
    const uint32_t tileKey = 4 + (direction + 6 - static_cast<uint32_t>(node.GetRotationSteps())) % 6;
    EXPECT_EQ(tileKey, 7u);
    tile.SetState(kTileCollapsing);
    // The second key, 14 + 1 = 15, takes the board direction without correcting for the turn.
    node.BreakTile(tileKey, 14 + direction);

    // The getters are called again because the break clears what they return. Pointers taken
    // before it must not be used.
    for (CollisionObject* object : {node.GetToppingObject(), node.GetPillarObject(), node.GetWalkerObject(),
                                    node.GetCannonBarrackObject()})
    {
        EXPECT_EQ(object, nullptr);
    }
    // The walker and cannon still stand on the broken model.
    EXPECT_NE(Find(node, "kangaroo_tile_broken"), nullptr);
    EXPECT_NE(Find(node, "walker_MESH"), nullptr);
    EXPECT_NE(Find(node, "cannon_MESH"), nullptr);
    // Collapsing: every piece of the broken model wears the layer material.
    EXPECT_EQ(MaterialOn(node, "kangaroo_tile_broken"), "non_cracked_tile_material");

    // One fall, two names: the tile clip is named in the model's own frame, sw, and the asset clip
    // by the board direction, e.
    EXPECT_EQ(GetTileClipName(7, 0), String("tile_broken_collapse_sw_anim"));
    EXPECT_EQ(GetTileClipName(15, 0), String("tile_broken_collapse_e_asset_anim"));
    EXPECT_FALSE(node.IsAnimationIdle(7));
    EXPECT_FALSE(node.IsAnimationIdle(15));
    EXPECT_EQ(node.GetAnimationCount(), 2u);

    const char* const effects[] = {"tile_collapse_01", "tile_collapse_02", "tile_collapse_03", "tile_collapse_04"};
    const char* const spawns[] = {"particle_SPAWN01", "particle_SPAWN02", "particle_SPAWN03", "particle_SPAWN04"};
    for (int i = 0; i < 4; ++i)
    {
        const SceneNode* effect = Find(node, effects[i]);
        ASSERT_NE(effect, nullptr) << effects[i];
        // Each effect hangs under the locator with its own number, so it depends on the broken
        // model still having all four.
        EXPECT_EQ(effect->GetParent()->GetName(), HashedName(spawns[i]));
        EXPECT_EQ(effect->GetTypedListIndex(), kEffectList);
    }
    EXPECT_EQ(services.particles->GetSystems().Size(), 4u);
}

TEST_F(TileNodeFixture, ThePowerHarvestHoldsTheIdleClipAndHarvestersStartApart)
{
    TileNode& first = MakeNode(0);
    TileNode& second = MakeNode(0);
    for (TileNode* node : {&first, &second})
    {
        node->GetTile()->AddHarvester();
        node->GetTile()->SetHarvesterActive(true);
        node->RebuildTile();
        ASSERT_NE(node->GetHarvesterIdleClip(), nullptr);
        // The start time is spread over the clip but has to stay inside it, from 0 to its end at 2
        // s.
        EXPECT_GE(node->GetHarvesterIdleClip()->GetTime(), 0.0f);
        EXPECT_LE(node->GetHarvesterIdleClip()->GetTime(), node->GetHarvesterIdleClip()->GetEndTime());
    }
    EXPECT_EQ(first.GetHarvesterIdleClip()->GetEndTime(), 2.0f);
    // Harvesters that started at the same time would move in step across the board.
    EXPECT_NE(first.GetHarvesterIdleClip()->GetTime(), second.GetHarvesterIdleClip()->GetTime());

    first.PlayTileAnimation(21);
    services.frameSeconds = 0.25f;
    const float held = first.GetHarvesterIdleClip()->GetTime();
    // Twenty frames of 0.25 s make 5 s, which is two and a half lengths of the 2 s idle clip. Even
    // a clip that loops could not be back at its old time by chance, so an equal time means it was
    // held.
    for (int frame = 0; frame < 20; ++frame)
    {
        first.Update();
    }
    EXPECT_FALSE(first.IsAnimationIdle(21));
    EXPECT_EQ(first.GetHarvesterIdleClip()->GetTime(), held);
}

TEST_F(TileNodeFixture, BuildingsShareOneModelAndTheCannonIsAimedExactly)
{
    TileNode& node = MakeNode(0);
    Tile& tile = *node.GetTile();
    node.RebuildTile();

    // A barracks alone cannot be targeted.
    tile.AddBarrack();
    // The tile's state changes first and the node is told afterwards. The node works out from the
    // tile which building model it needs.
    node.AddBarrackModel();
    EXPECT_STREQ(node.GetBuildingName(), "barrack");
    EXPECT_FALSE(node.GetCannonBarrackObject()->IsInWorld());
    EXPECT_EQ(node.FindBuildingTransform(), Find(node, "barrack_TRANSFORM"));

    tile.AddCannon();
    node.AddCannonModel();
    EXPECT_STREQ(node.GetBuildingName(), "cannonbarrack");
    // The pick object comes with the cannon, so adding one beside the barracks makes the building
    // a target.
    EXPECT_TRUE(node.GetCannonBarrackObject()->IsInWorld());
    SceneNode* locator = node.FindCannonBarrackTransform();
    ASSERT_NE(locator, nullptr);
    EXPECT_EQ(node.FindBuildingTransform(), locator);
    // A single child shows that the shared model took the place of the barracks model and was not
    // hung beside it.
    ASSERT_EQ(locator->GetNumChildren(), 1u);
    EXPECT_EQ(locator->GetChild(0)->GetName(), HashedName("TN_CannonBarrack"));
    EXPECT_EQ(Find(node, "barrack_MESH"), nullptr);
    EXPECT_NE(Find(node, "cannonbarrack_MESH"), nullptr);
    EXPECT_EQ(node.FindShellSpawnBegin(), Find(node, "shell_SPAWN_begin"));
    EXPECT_EQ(node.FindShellSpawnEnd(), Find(node, "shell_SPAWN_end"));

    const Quaternion aim = Quaternion::FromAxisAngle(1.25f, Vector3(0.0f, 1.0f, 0.0f));
    const Quaternion raise = Quaternion::FromAxisAngle(0.3f, Vector3(0.0f, 0.0f, 1.0f));
    node.RotateTurret(aim);
    node.RotateBarrel(raise);
    const Quaternion& turret = Find(node, "turret_code_anim_MESH_ROTATE")->GetRotation();
    const Quaternion& barrel = Find(node, "barrel_code_anim_MESH_ROTATE")->GetRotation();
    // All four parts are compared exactly, so the rotation has to reach the node just as it was
    // passed in.
    EXPECT_EQ(turret.x, aim.x);
    EXPECT_EQ(turret.y, aim.y);
    EXPECT_EQ(turret.z, aim.z);
    EXPECT_EQ(turret.w, aim.w);
    EXPECT_EQ(barrel.z, raise.z);
    EXPECT_EQ(barrel.w, raise.w);
    // The aiming action turns by an angle about the vertical.
    node.RotateTurret(1.25f);
    EXPECT_EQ(Find(node, "turret_code_anim_MESH_ROTATE")->GetRotation().y, aim.y);
}

// SyncWalkerModel adds or removes the model and its pick object between rebuilds, while Update
// chooses the clip and the material. The test keeps the two calls apart to show which of them does
// what.
TEST_F(TileNodeFixture, TheWalkerFollowsTheSoldierCount)
{
    TileNode& node = MakeNode(0);
    Tile& tile = *node.GetTile();
    tile.SetNumTotalSoldiers(3);
    tile.SetNumActiveSoldiers(3);
    node.RebuildTile();
    node.Update();
    ASSERT_NE(node.GetWalkerClip(), nullptr);
    EXPECT_TRUE(node.GetWalkerObject()->IsInWorld());

    tile.SetNumTotalSoldiers(0);
    tile.SetNumActiveSoldiers(0);
    node.SyncWalkerModel();
    EXPECT_FALSE(node.HasWalkerModel());
    EXPECT_FALSE(node.GetWalkerObject()->IsInWorld());
    EXPECT_EQ(node.GetWalkerClip(), nullptr);
    EXPECT_EQ(Find(node, "TN_Walker"), nullptr);
    // An Update with no walker must not start a clip, since there is no model for it to move.
    node.Update();
    EXPECT_EQ(node.GetWalkerClip(), nullptr);

    tile.SetNumTotalSoldiers(1);
    tile.SetNumActiveSoldiers(1);
    node.SyncWalkerModel();
    EXPECT_TRUE(node.GetWalkerObject()->IsInWorld());
    // The model is there but has no clip until the next Update, so callers have to accept null in
    // between.
    EXPECT_EQ(node.GetWalkerClip(), nullptr);
    node.Update();
    ASSERT_NE(node.GetWalkerClip(), nullptr);
    EXPECT_EQ(node.GetWalkerClip()->GetClipName(), HashedName("kangaroo_walker_active_anim"));
    EXPECT_EQ(MaterialOn(node, "walker_MESH"), "kangaroo_walker_daytime");

    // Soldiers that have moved leave, others that have moved arrive: the new model still gets its
    // look and a clip, though the soldiers' state is the same as before.
    tile.SetNumActiveSoldiers(0);
    // This Update makes idle the last state the node has shown. The walker that arrives below is
    // idle too, so comparing states alone would leave its new model without material or clip.
    node.Update();
    tile.SetNumTotalSoldiers(0);
    node.SyncWalkerModel();
    tile.SetNumTotalSoldiers(2);
    node.SyncWalkerModel();
    node.Update();
    ASSERT_NE(node.GetWalkerClip(), nullptr);
    EXPECT_EQ(node.GetWalkerClip()->GetClipName(), HashedName("kangaroo_walker_idle_anim"));
    EXPECT_EQ(MaterialOn(node, "walker_MESH"), "kangaroo_walker_inactive");
}

TEST_F(TileNodeFixture, BuildingMaterialsFollowStateAndNight)
{
    struct Case
    {
        bool cannon;
        bool cannonActive;
        bool barrack;
        bool barrackActive;
        const char* day;
        const char* night;
    };
    // In the shared names, "inactive" before the time of day refers to the cannon and after it to
    // the barracks. A building with nothing active has one look for day and night, so its two
    // columns are equal.
    const Case cases[] = {
        {false, false, true, true, "kangaroo_barrack_daytime", "kangaroo_barrack_nighttime"},
        {false, false, true, false, "kangaroo_barrack_inactive", "kangaroo_barrack_inactive"},
        {true, true, false, false, "kangaroo_cannon_daytime", "kangaroo_cannon_nighttime"},
        {true, false, false, false, "kangaroo_cannon_inactive", "kangaroo_cannon_inactive"},
        {true, true, true, true, "kangaroo_cannonbarrack_daytime", "kangaroo_cannonbarrack_nighttime"},
        {true, false, true, true, "kangaroo_cannonbarrack_inactive_daytime", "kangaroo_cannonbarrack_inactive_nighttime"},
        {true, true, true, false, "kangaroo_cannonbarrack_daytime_inactive", "kangaroo_cannonbarrack_nighttime_inactive"},
        {true, false, true, false, "kangaroo_cannonbarrack_inactive", "kangaroo_cannonbarrack_inactive"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.day);
        TileNode& node = MakeNode(0);
        Tile& tile = *node.GetTile();
        if (c.cannon)
        {
            tile.AddCannon();
            tile.SetCannonActive(c.cannonActive);
        }
        if (c.barrack)
        {
            tile.AddBarrack();
            tile.SetBarrackActive(c.barrackActive);
        }
        node.RebuildTile();
        const char* mesh = c.cannon && c.barrack ? "cannonbarrack_MESH" : (c.cannon ? "cannon_MESH" : "barrack_MESH");
        // Read straight after the rebuild, which applies the look itself and needs no Update.
        EXPECT_EQ(MaterialOn(node, mesh), c.day);
        // Setting or clearing night takes effect in the Update that follows.
        node.SetCannonBarrackNight();
        node.Update();
        EXPECT_EQ(MaterialOn(node, mesh), c.night);
        if (c.cannon)
        {
            // The barrel is a mesh of its own and has to change together with the body.
            EXPECT_EQ(MaterialOn(node, "barrel_MESH"), c.night);
        }
        node.ClearCannonBarrackNight();
        node.Update();
        EXPECT_EQ(MaterialOn(node, mesh), c.day);
    }

    // A cannon built beside a barracks gets the shared look in the next frame.
    TileNode& node = MakeNode(0);
    Tile& tile = *node.GetTile();
    tile.AddBarrack();
    tile.SetBarrackActive(true);
    node.RebuildTile();
    // The new cannon is not set active, so the look expected below is that of an idle cannon
    // beside an active barracks.
    tile.AddCannon();
    node.AddCannonModel();
    // The dash is what MaterialOn gives for the new mesh before a material has been put on it.
    EXPECT_EQ(MaterialOn(node, "cannonbarrack_MESH"), "-");
    node.Update();
    EXPECT_EQ(MaterialOn(node, "cannonbarrack_MESH"), "kangaroo_cannonbarrack_inactive_daytime");
}

TEST_F(TileNodeFixture, HarvesterAndWalkerLooksFollowStateAndOnlyStateChangesSwitchTheClip)
{
    TileNode& node = MakeNode(0);
    Tile& tile = *node.GetTile();
    tile.AddHarvester();
    tile.SetHarvesterActive(true);
    tile.SetNumTotalSoldiers(2);
    tile.SetNumActiveSoldiers(2);
    node.RebuildTile();
    EXPECT_EQ(MaterialOn(node, "harvester_MESH"), "kangaroo_harvester_daytime");
    EXPECT_EQ(MaterialOn(node, "walker_MESH"), "kangaroo_walker_daytime");
    // Kept for identity: a switch of clip shows as a different player object, not just as another
    // name.
    const ClipPlayer* clip = node.GetWalkerClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetClipName(), HashedName("kangaroo_walker_active_anim"));

    struct Step
    {
        bool harvesterActive;
        uint32_t activeSoldiers;
        bool night;
        const char* harvester;
        const char* walker;
        const char* walkerClip;
        bool clipChanges;
    };
    // The last column is relative to the row before. Going from two active soldiers to one keeps
    // the clip, and so does nightfall. The drop to none switches to idle, and the return to two in
    // the last row switches back.
    const Step steps[] = {
        {true, 2, false, "kangaroo_harvester_daytime", "kangaroo_walker_daytime", "kangaroo_walker_active_anim", false},
        {true, 1, true, "kangaroo_harvester_nighttime", "kangaroo_walker_nighttime", "kangaroo_walker_active_anim", false},
        {false, 0, true, "kangaroo_harvester_inactive", "kangaroo_walker_inactive", "kangaroo_walker_idle_anim", true},
        {false, 0, false, "kangaroo_harvester_inactive", "kangaroo_walker_inactive", "kangaroo_walker_idle_anim", false},
        {true, 0, false, "kangaroo_harvester_daytime", "kangaroo_walker_inactive", "kangaroo_walker_idle_anim", false},
        {true, 2, true, "kangaroo_harvester_nighttime", "kangaroo_walker_nighttime", "kangaroo_walker_active_anim", true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.harvester);
        tile.SetHarvesterActive(step.harvesterActive);
        tile.SetNumActiveSoldiers(step.activeSoldiers);
        if (step.night)
        {
            // Harvester and walker keep separate night settings, so both have to be set.
            node.SetHarvesterNight();
            node.SetWalkerNight();
        }
        else
        {
            node.ClearHarvesterNight();
            node.ClearWalkerNight();
        }
        node.Update();
        EXPECT_EQ(MaterialOn(node, "harvester_MESH"), step.harvester);
        EXPECT_EQ(MaterialOn(node, "walker_MESH"), step.walker);
        ASSERT_NE(node.GetWalkerClip(), nullptr);
        EXPECT_EQ(node.GetWalkerClip()->GetClipName(), HashedName(step.walkerClip));
        EXPECT_EQ(node.GetWalkerClip() != clip, step.clipChanges);
        // Moves the reference on, so the next row is compared with this one and not with the first
        // clip.
        clip = node.GetWalkerClip();
    }

    // Unowned, the models keep whatever they showed.
    tile.SetNumActiveSoldiers(0);
    tile.SetHarvesterActive(false);
    tile.Clear();
    node.Update();
    EXPECT_EQ(MaterialOn(node, "harvester_MESH"), "kangaroo_harvester_nighttime");
    EXPECT_EQ(MaterialOn(node, "walker_MESH"), "kangaroo_walker_nighttime");
    EXPECT_EQ(node.GetWalkerClip(), clip);
}
} // namespace

// The highlight layers: which one layer a tile shows for the selected action and player, the range
// displays, and what blocks or clears them, on tile nodes whose layers are hand-built models.

#include "Core/ResourceScope.h"
#include "model/BuildMenu.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "model/tests/GamePropertiesFixture.h"
#include "Render/AnimationManager.h"
#include "Render/Camera.h"
#include "Render/CollisionShape.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Scene.h"
#include "world/LevelSceneServices.h"
#include "world/TileHighlights.h"
#include "world/TileNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Per action: the local human's layer on its source, target, focussed usable, focussed unusable
// and usable-only tile; another player's layer on its source, target and focussed tile. -1: none.
struct ActionRow
{
    // The value handed to ChooseActionHighlight. The row for -1 behaves like those for 6 and 10:
    // the local human gets no layer, while another player still gets 41, 42 and 38.
    int32_t action;
    // These columns stand in the order of Role, so the table test can copy them straight into an
    // array indexed by role.
    int32_t source, target, focussedUsable, focussedUnusable, usable;
    // There is no usable-only column here, because the test expects -1 for such a tile when the
    // player is not the local human.
    int32_t otherSource, otherTarget, otherFocussed;
};
// The source and target tiles of the cases are focussed and usable as well, so where the action
// tests no source or target column the focus decides.
const ActionRow kActionRows[] = {
    {0, 23, 23, 23, 24, 22, 41, 42, 38},  {1, 18, 18, 18, 19, -1, 41, 42, 38},
    {2, 31, 31, 31, 32, 30, 41, 42, 38},  {3, 26, 26, 26, 27, -1, 41, 42, 38},
    {4, 35, 35, 35, 36, 37, 41, 42, 38},  {5, 33, 33, 33, 34, -1, 41, 42, 38},
    {6, -1, -1, -1, -1, -1, 41, 42, 38},  {7, 11, 12, 9, 10, 8, 39, 40, 38},
    {8, 16, 17, 14, 15, 13, 41, 42, 38},  {9, 26, 26, 26, 27, -1, 41, 42, 38},
    {10, -1, -1, -1, -1, -1, 41, 42, 38}, {-1, -1, -1, -1, -1, -1, 41, 42, 38},
};

// The order matters: the values index expected[] in the table test, whose loop runs from kSource
// to kNone. A new role needs an entry at the same place in that array, and kNone has to stay last.
enum Role
{
    kSource,
    kTarget,
    kFocussedUsable,
    kFocussedUnusable,
    kUsable,
    kNone,
};

// Turns a role into the flags ChooseActionHighlight reads. kSource, for example, gives source,
// focussed and usable with target false, while kNone clears all four.
HighlightSituation MakeSituation(int32_t action, PlayerType player, Role role, bool enabled = true)
{
    HighlightSituation s;
    s.action = action;
    s.enabled = enabled;
    // A remote human counts as another player just as a computer does, so both share the other
    // columns of the table.
    s.localHuman = player == kPlayerLocalHuman;
    s.source = role == kSource;
    s.target = role == kTarget;
    s.focussed = role == kFocussedUsable || role == kFocussedUnusable;
    // The focus is added here because some actions ignore the source and target flags. Action 1
    // gives 18 for a source tile through the focus, and -1 once the focus and the usable flag are
    // gone.
    if (role == kSource || role == kTarget)
    {
        s.focussed = true;
    }
    s.usable = role != kFocussedUnusable && role != kNone;
    return s;
}

// Checks 12 actions for 3 kinds of player in 6 roles, 216 situations in all, then uses the layers
// collected on the way to show which ones can appear.
TEST(TileHighlightTable, OneLayerForEveryActionRoleAndPlayer)
{
    // Gathers every result, -1 included, for the coverage check at the end.
    std::set<int32_t> shown;
    for (const ActionRow& row : kActionRows)
    {
        for (PlayerType player : {kPlayerLocalHuman, kPlayerRemoteHuman, kPlayerComputer})
        {
            const bool local = player == kPlayerLocalHuman;
            // Indexed by Role. Another player's focus gives the same layer whether the tile is
            // usable or not, which is why otherFocussed stands twice.
            const int32_t expected[] = {
                local ? row.source : row.otherSource,
                local ? row.target : row.otherTarget,
                local ? row.focussedUsable : row.otherFocussed,
                local ? row.focussedUnusable : row.otherFocussed,
                local ? row.usable : -1,
                -1,
            };
            // The loop counts in int, since a plain enum has no increment, and casts back for the
            // call.
            for (int role = kSource; role <= kNone; ++role)
            {
                const int32_t layer = ChooseActionHighlight(MakeSituation(row.action, player, static_cast<Role>(role)));
                EXPECT_EQ(layer, expected[role]) << "action " << row.action << " player " << player << " role " << role;
                shown.insert(layer);
            }
        }
    }
    // The source and target columns are tested only for moves and shots: a harvester source tile
    // that is not focussed shows nothing.
    HighlightSituation source = MakeSituation(1, kPlayerLocalHuman, kSource);
    // MakeSituation marks a source tile as focussed and usable too, so both flags are cleared by
    // hand to leave the source flag alone.
    source.focussed = false;
    source.usable = false;
    EXPECT_EQ(ChooseActionHighlight(source), -1);

    // With the range displays, every layer but 1 to 7 appears.
    for (int32_t range : {0, 20, 21, 25, 28, 29})
    {
        // These six are absent from the table because tile node methods show them, not
        // ChooseActionHighlight, so they are added by hand before the sets are compared.
        shown.insert(range);
    }
    // -1 means that no layer was chosen and is not a layer itself, so it must go before the
    // comparison.
    shown.erase(-1);
    std::set<int32_t> expected = {0};
    // Layers 8 to 42 are 35 values, which with layer 0 makes 36 in the expected set.
    for (int32_t layer = 8; layer <= 42; ++layer)
    {
        expected.insert(layer);
    }
    EXPECT_EQ(shown, expected);
}

// With the action disabled the choice no longer depends on the player: a computer gets the same
// local layers as the human, where an enabled action 7 would give it 38 or 39.
TEST(TileHighlightTable, ADisabledActionShowsAsUnusableForEveryPlayer)
{
    for (PlayerType player : {kPlayerLocalHuman, kPlayerRemoteHuman, kPlayerComputer})
    {
        // The menu's verdict comes first: the other players' layers need an enabled action.
        EXPECT_EQ(ChooseActionHighlight(MakeSituation(7, player, kFocussedUsable, false)), 10);
        // The source flag still beats the focus here: the tile is focussed as well, yet it gives
        // 11 and not the 10 of the line above.
        EXPECT_EQ(ChooseActionHighlight(MakeSituation(7, player, kSource, false)), 11);
        // Enabled, this would be 22 for the local human. A tile that is merely usable loses its
        // layer when the action is disabled.
        EXPECT_EQ(ChooseActionHighlight(MakeSituation(0, player, kUsable, false)), -1);
        // The tile itself is usable, but the disabled action turns the 14 of the table into 15.
        EXPECT_EQ(ChooseActionHighlight(MakeSituation(8, player, kFocussedUsable, false)), 15);
    }
}

TEST(TileHighlightNames, PastTheLastIsOutOfRange)
{
    // Layer 0 bears the same string that is returned for an index past the end, so the name alone
    // cannot tell the two apart.
    EXPECT_STREQ(GetHighlightLayerName(0), "out_of_range");
    EXPECT_STREQ(GetHighlightLayerName(11), "action_move_walker_source");
    EXPECT_STREQ(GetHighlightLayerName(42), "enemy_fire_cannon_goal");
    EXPECT_STREQ(GetHighlightLayerName(43), "out_of_range");
    // This is -1 as an unsigned 32-bit value, so a "no layer" result passed on by mistake gets a
    // name instead of reading outside the table.
    EXPECT_STREQ(GetHighlightLayerName(0xFFFFFFFFu), "out_of_range");
}

// Gives a tile node a scene, a scope and a session, and null or zero for the rest. It owns
// nothing: the fixture sets the pointers and keeps what they point to alive.
class StubScene : public LevelSceneServices
{
public:
    Scene* GetScene() const override { return scene; }
    SharedPtr<ParticleScene> GetParticleScene() const override { return SharedPtr<ParticleScene>(); }
    const ResourceScope* GetResourceScope() const override { return scope; }
    CollisionWorld* GetCollisionWorld() const override { return nullptr; }
    Vegetation* GetVegetation() const override { return nullptr; }
    int32_t GetVisualTheme() const override { return 0; }
    MatchSession* GetMatchSession() const override { return session; }
    float GetFrameSeconds() const override { return 0.0f; }
    void AddHarvesterLight(uint32_t) override {}
    void RemoveHarvesterLight(uint32_t) override {}
    void AddCannonBarrackLight(uint32_t) override {}
    void RemoveCannonBarrackLight(uint32_t) override {}
    void AddWalkerLight(uint32_t) override {}
    void RemoveWalkerLight(uint32_t) override {}

    Scene* scene = nullptr;
    const ResourceScope* scope = nullptr;
    // Has to be set again whenever the fixture replaces its session, or it would point to the
    // destroyed one.
    MatchSession* session = nullptr;
};

// Tile nodes over layer models shaped as the content shapes them (a root node bearing the layer's
// name and a mesh of the same name below it); player 0 of the given kind, player 1 a computer.
class TileHighlights : public ::testing::Test
{
protected:
    // The managers come first, because the scope's scene group and the layer models are created
    // through them. The level and the services follow, and the session last.
    void SetUp() override
    {
        CreateSceneManager();
        CreateAnimationManager();
        CreateCollisionShapeManager();
        scope = ResourceScope::Create(HashText("Game"));
        auto* group =
            static_cast<SceneGroup*>(GetSceneManager()->CreateGroup(scope->GetId(), HashText("VisualSceneNode")));
        // Builds one model per layer before a node is made, so the nodes find the whole set under
        // the names that GetHighlightLayerName gives.
        for (uint32_t i = 0; i < kNumHighlightLayers; ++i)
        {
            // The scene, its transform node and the mesh below it share one name. FindMesh relies
            // on this when it looks up the same name twice.
            Scene& model = *group->CreateScene(HashedName(GetHighlightLayerName(i)), GetSceneObjectFactory()).Get<Scene>();
            model.GetRootNode()
                ->AddTransformNode(HashedName(GetHighlightLayerName(i)))
                ->CreateChildOfKind(static_cast<uint8_t>(SceneNodeKind::MeshInstance), HashedName(GetHighlightLayerName(i)));
        }
        level = std::make_unique<Scene>(HashedName("Level"), GetSceneObjectFactory());
        services.scene = level.get();
        services.scope = scope;
        MakeSession(kPlayerLocalHuman);
    }
    void TearDown() override
    {
        // Nodes go first, as they were built with a pointer to a tile and a root inside the level.
        // The managers go last, in the reverse of the order in which SetUp made them.
        nodes.clear();
        level.reset();
        session.reset();
        tiles.clear();
        scope->Destroy();
        delete scope;
        DestroyCollisionShapeManager();
        DestroyAnimationManager();
        DestroySceneManager();
    }

    // Replaces the session, which also discards the old players and build menu. Actions must then
    // be enabled again and references from Current or Menu fetched anew.
    void MakeSession(PlayerType first)
    {
        session = std::make_unique<MatchSession>(kGameModeLocal, 2);
        session->AddPlayer(0, WideString(u"a"), kFactionKangaroo, first, first == kPlayerLocalHuman, false, 0);
        session->AddPlayer(1, WideString(u"b"), kFactionEmpire, kPlayerComputer, false, false, 1);
        // Player 0 is the current player, so its kind decides between the local layers and those
        // of another player: a focussed tile gives 9 or 38.
        session->SetCurrentPlayer(0);
        services.session = session.get();
    }
    // Fixed to player 0, which MakeSession makes the current player. It does not follow a later
    // change of the current player.
    Player& Current() { return *session->GetPlayer(0); }
    BuildMenu& Menu() { return session->GetBuildMenu(); }

    // A standing tile of player 0 (or unowned) with that many soldiers that may still move.
    TileNode& MakeNode(int32_t owner = 0, uint32_t movable = 0)
    {
        // The index is the size before the push, so tiles are numbered 0, 1, 2 in the order made.
        // Tiles and nodes sit behind unique_ptr, so references to them survive the growth of the
        // vectors.
        tiles.push_back(std::make_unique<Tile>(static_cast<uint32_t>(tiles.size()), TilePosition{0, 0}));
        Tile& tile = *tiles.back();
        tile.SetState(kTileStanding);
        tile.SetNumLayers(3);
        // A negative owner skips the call and leaves the tile as it was constructed, which is how
        // the tests get an unowned one.
        if (owner >= 0)
        {
            tile.SetOwner(owner);
        }
        // Total and active are set to the same number, so all the soldiers can still move. With 0
        // the tile is owned but not usable for a move.
        tile.SetNumTotalSoldiers(movable);
        tile.SetNumActiveSoldiers(movable);
        TransformNode* root = level->GetRootNode()->AddTransformNode(HashedName("TN_TileRoot"));
        nodes.push_back(std::make_unique<TileNode>(services, &tile, root));
        return *nodes.back();
    }

    // Goes from the node's root to the layer's transform and from there to the mesh. Returns null
    // when either is missing, so callers must check.
    static MeshInstanceNode* FindMesh(const TileNode& node, uint32_t index)
    {
        const HashedName name(GetHighlightLayerName(index));
        SceneNode* layer = node.GetRootNode()->FindChild(name);
        // The cast is unchecked and rests on SetUp having made the child of that name a mesh
        // instance.
        return layer != nullptr ? static_cast<MeshInstanceNode*>(layer->FindChild(name)) : nullptr;
    }
    // The visible layers as the meshes tell them; the node's own account must agree.
    static std::vector<int32_t> Shown(const TileNode& node)
    {
        // Filled in ascending order of index, so the result can be compared directly with a Layers
        // list. No visible layer gives an empty vector.
        std::vector<int32_t> shown;
        for (uint32_t i = 0; i < kNumHighlightLayers; ++i)
        {
            const MeshInstanceNode* mesh = FindMesh(node, i);
            // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns
            // void. The null checks below then keep the loop going.
            EXPECT_NE(mesh, nullptr) << GetHighlightLayerName(i);
            if (mesh != nullptr && mesh->GetVisibility())
            {
                shown.push_back(static_cast<int32_t>(i));
            }
            // Checked for every index, hidden layers included, so a node whose record differs from
            // its meshes fails in whichever test calls this.
            EXPECT_EQ(node.IsHighlightVisible(i), mesh != nullptr && mesh->GetVisibility()) << i;
        }
        return shown;
    }
    using Layers = std::vector<int32_t>;

    // Declared first, so it is constructed before the other members and destroyed after them.
    ScopedGameProperties properties;
    ResourceScope* scope = nullptr;
    std::unique_ptr<Scene> level;
    std::unique_ptr<MatchSession> session;
    StubScene services;
    std::vector<std::unique_ptr<Tile>> tiles;
    std::vector<std::unique_ptr<TileNode>> nodes;
};

TEST_F(TileHighlights, AllLayersAreBuiltInOrderAndHidden)
{
    TileNode& node = MakeNode();
    // Only the first eight children are out of order: child 0 is layer 3 and child 7 is layer 0.
    // From 8 on, child i is layer i.
    const uint32_t order[] = {3, 1, 2, 5, 4, 6, 7, 0};
    const Vector<SceneNode*>& children = node.GetRootNode()->GetTransformNodes();
    // Fatal, because the loop below indexes the children up to this count.
    ASSERT_EQ(children.Size(), kNumHighlightLayers);
    for (uint32_t i = 0; i < kNumHighlightLayers; ++i)
    {
        const uint32_t index = i < 8 ? order[i] : i;
        EXPECT_EQ(children.At(i)->GetName(), HashedName(GetHighlightLayerName(index))) << i;
    }
    EXPECT_EQ(Shown(node), Layers{});
    EXPECT_EQ(node.GetShownHighlight(), kNoHighlightLayer);
}

TEST_F(TileHighlights, ALocalMoveShowsTheFocusThenTheSource)
{
    Menu().SetActionEnabled(kActionMove, true);
    TileNode& node = MakeNode(0, 2);
    TileNode& other = MakeNode(0, 2);
    // Owned like the others but without soldiers, so it is neither usable nor focussed and stays
    // dark.
    TileNode& stuck = MakeNode(0, 0);
    Current().SetFocussedTile(node.GetTile(), 0);
    node.UpdateActionHighlight(kActionMove);
    other.UpdateActionHighlight(kActionMove);
    stuck.UpdateActionHighlight(kActionMove);
    EXPECT_EQ(Shown(node), Layers{9});
    EXPECT_EQ(Shown(other), Layers{8});
    EXPECT_EQ(Shown(stuck), Layers{});

    // The focus stays on the same tile, so the change from 9 to 11 shows that the source wins over
    // the focus.
    Current().SetSourceTile(node.GetTile());
    node.UpdateActionHighlight(kActionMove);
    EXPECT_EQ(Shown(node), Layers{11});

    // The selected action comes from the build menu; taxis show nothing on any tile.
    Menu().SetActionEnabled(kActionTaxi, true);
    Menu().SetSelectedAction(kActionTaxi);
    for (TileNode* each : {&node, &other, &stuck})
    {
        // The nodes still show 11 and 8 from before, so the refresh has to take the old layer away
        // as well as choose none.
        each->RefreshActionHighlight();
        EXPECT_EQ(Shown(*each), Layers{});
    }
}

TEST_F(TileHighlights, AnotherPlayersMoveShowsItsSourceTargetAndFocusOnly)
{
    for (PlayerType kind : {kPlayerComputer, kPlayerRemoteHuman})
    {
        // Done before the nodes of this round are made, so they see the new session and its player
        // kind from the start.
        MakeSession(kind);
        Menu().SetActionEnabled(kActionMove, true);
        TileNode& source = MakeNode(0, 2);
        TileNode& target = MakeNode(-1);
        TileNode& focus = MakeNode(1);
        TileNode& usable = MakeNode(0, 2);
        Current().SetSourceTile(source.GetTile());
        Current().SetTargetTile(target.GetTile());
        Current().SetFocussedTile(focus.GetTile(), 0);
        for (TileNode* each : {&source, &target, &focus, &usable})
        {
            each->UpdateActionHighlight(kActionMove);
        }
        EXPECT_EQ(Shown(source), Layers{39}) << kind;
        EXPECT_EQ(Shown(target), Layers{40}) << kind;
        EXPECT_EQ(Shown(focus), Layers{38}) << kind;
        // The same tile would show 8 to the local human.
        EXPECT_EQ(Shown(usable), Layers{}) << kind;
        // Any other action: the shot's layers.
        Menu().SetActionEnabled(kActionShoot, true);
        // The target's layer changes from 40 to 42, which also shows that the update replaces the
        // old layer.
        target.UpdateActionHighlight(kActionShoot);
        EXPECT_EQ(Shown(target), Layers{42}) << kind;
        // Drops the nodes before the next round replaces the session. The tiles stay, so the next
        // round's indices go on from 4.
        nodes.clear();
    }
}

TEST_F(TileHighlights, ARangeDisplayOwnsTheTileUntilSelectionModeReturns)
{
    Menu().SetActionEnabled(kActionMove, true);
    Menu().SetSelectedAction(kActionMove);
    TileNode& node = MakeNode(0, 2);
    TileNode& source = MakeNode(0, 0);
    // Plenty of credits, so that the build menu and the owner decide the results below and not the
    // price.
    Current().SetCredits(100000);

    node.ShowCannonBuildRange(*source.GetTile());
    EXPECT_EQ(Shown(node), Layers{29});
    // Mode 0 is what makes the refresh and the update below leave the range layer alone.
    EXPECT_EQ(node.GetSelectionMode(), 0u);
    node.RefreshActionHighlight();
    node.UpdateActionHighlight(kActionMove);
    EXPECT_EQ(Shown(node), Layers{29});

    // The range belongs to the source tile: it can take a cannon once the menu allows one.
    Menu().SetActionEnabled(kActionCannon, true);
    node.ShowCannonBuildRange(*source.GetTile());
    EXPECT_EQ(Shown(node), Layers{28});
    // The node keeps its owner. Only the source tile changes hands, and that alone turns 28 back
    // into 29.
    source.GetTile()->SetOwner(1);
    node.ShowCannonBuildRange(*source.GetTile());
    EXPECT_EQ(Shown(node), Layers{29});
    source.GetTile()->SetOwner(0);
    node.ShowHarvesterBuildRange(*source.GetTile());
    // The cannon action is enabled by now, yet the harvester range is still unavailable: each
    // building asks for its own action.
    EXPECT_EQ(Shown(node), Layers{21});
    Menu().SetActionEnabled(kActionHarvester, true);
    node.ShowHarvesterBuildRange(*source.GetTile());
    EXPECT_EQ(Shown(node), Layers{20});

    // Pointers to member functions, so the displays that take no source tile can run through one
    // loop.
    const struct
    {
        void (TileNode::*show)();
        int32_t layer;
    } ranges[] = {{&TileNode::ShowOutOfRange, 0},
                  {&TileNode::ShowSelfDestructDamage, 25},
                  {&TileNode::ShowSelfDestructDamageOnTargets, 25},
                  {&TileNode::ShowCannonRangeUnavailable, 29}};
    for (const auto& range : ranges)
    {
        (node.*range.show)();
        // The displays follow one another without a reset, so each must replace the layer before
        // it.
        EXPECT_EQ(Shown(node), Layers{range.layer});
    }

    node.EnterSelectionMode();
    EXPECT_EQ(node.GetSelectionMode(), 1u);
    // Returning to selection mode refreshes at once from the menu's selected action, the move. The
    // tile is usable but not focussed, hence 8.
    EXPECT_EQ(Shown(node), Layers{8});
}

TEST_F(TileHighlights, DisabledHighlightsShowNothingButRangeDisplaysStillShow)
{
    Menu().SetActionEnabled(kActionMove, true);
    TileNode& node = MakeNode(0, 2);
    node.UpdateActionHighlight(kActionMove);
    EXPECT_EQ(Shown(node), Layers{8});

    // Disabling hides the current layer immediately, without waiting for an update.
    node.SetHighlightsEnabled(false);
    EXPECT_EQ(Shown(node), Layers{});
    node.UpdateActionHighlight(kActionMove);
    EXPECT_EQ(Shown(node), Layers{});
    node.ShowSelfDestructDamage();
    EXPECT_EQ(Shown(node), Layers{25});

    // Enabling alone shows nothing new until the next update.
    node.EnterSelectionMode();
    // Highlights are still disabled, so entering selection mode neither chooses a new layer nor
    // removes the range layer.
    EXPECT_EQ(Shown(node), Layers{25});
    node.SetHighlightsEnabled(true);
    EXPECT_EQ(Shown(node), Layers{25});
    node.UpdateActionHighlight(kActionMove);
    // Selection mode and the enabled flag are both back, so the update can replace 25 with 8.
    EXPECT_EQ(Shown(node), Layers{8});
}

TEST_F(TileHighlights, IndicesPastTheLastSwitchOutOfRange)
{
    TileNode& node = MakeNode();
    // SetHighlightVisible maps an index past the end to layer 0, for showing and for hiding: 43
    // lights it and 1000 puts it out.
    node.SetHighlightVisible(43, true);
    EXPECT_EQ(Shown(node), Layers{0});
    node.SetHighlightVisible(1000, false);
    EXPECT_EQ(Shown(node), Layers{});
    // Showing only a layer past the last compares it with each real index: all go dark.
    node.ShowOnlyHighlight(0);
    // Unlike SetHighlightVisible, this does not fall back to layer 0, which was lit just before
    // and goes dark.
    node.ShowOnlyHighlight(57);
    EXPECT_EQ(Shown(node), Layers{});
    node.ShowOnlyHighlight(12);
    EXPECT_EQ(Shown(node), Layers{12});
    node.HideAllHighlights();
    EXPECT_EQ(Shown(node), Layers{});
}
} // namespace

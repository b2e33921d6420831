// The level scene's operations between frames on a small board: removing a collapsed tile, the
// player's focus tile, the range displays of an action's targets and the user settings.

#include "Core/ResourceScope.h"
#include "Core/WideString.h"
#include "Render/AnimationManager.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "model/ActionTargetSet.h"
#include "model/ActionTargets.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "model/tests/GamePropertiesFixture.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
std::vector<uint32_t> Entries(const Vector<uint32_t>& list)
{
    return std::vector<uint32_t>(list.Begin(), list.End());
}

std::vector<uint32_t> Keys(const ActionTargetSet& set)
{
    std::vector<uint32_t> keys;
    auto& each = const_cast<ActionTargetSet&>(set);
    for (auto it = each.begin(); it != each.end(); ++it)
    {
        keys.push_back(it.Key());
    }
    return keys;
}

class StillController : public MatchController
{
public:
    StillController() : MatchController(MatchSetupRecord{kGameModeLocal, 0, 0.0f}) {}
    float GetFrameSeconds() const override { return 0.0f; }
    void UpdateActionFrame() override { ++actionFrameUpdates; }
    int actionFrameUpdates = 0;
};

// A board of columns x rows standing neutral tiles of two layers; player 0 a local human, player 1
// a computer; the shipped records.
class SceneOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateAnimationManager();
        scope = ResourceScope::Create(31);
        controller.SetResourceScope(scope);
    }
    void TearDown() override
    {
        scene.reset();
        scope->Destroy();
        delete scope;
        DestroyAnimationManager();
    }

    LevelScene& MakeScene(uint32_t columns, uint32_t rows, const std::vector<uint32_t>& ownedByFirst = {})
    {
        auto* session = new MatchSession(controller.GetGameMode(), 2);
        session->AddPlayer(0, WideString(u"a"), static_cast<Faction>(0), kPlayerLocalHuman, true, true, 0);
        session->AddPlayer(1, WideString(u"b"), static_cast<Faction>(1), kPlayerComputer, false, false, 0);
        auto* board = new Board(columns, rows, nullptr);
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            board->GetTile(t)->SetState(kTileStanding);
            board->GetTile(t)->SetNumLayers(2);
        }
        for (uint32_t t : ownedByFirst)
        {
            board->GetTile(t)->SetOwner(0);
        }
        session->SetBoard(board);
        session->SetCurrentPlayer(0);
        controller.SetMatchSession(session);
        scene = std::make_unique<LevelScene>(&controller, nullptr);
        scene->SetUpScene(0, 0.0f, nullptr);
        scene->GetScene()->UpdateTransforms();
        return *scene;
    }
    MatchSession& Session() { return *controller.GetMatchSession(); }
    Board& GetBoard() { return *Session().GetBoard(); }
    uint32_t IndexAt(uint32_t column, uint32_t row) { return GetBoard().GetTileAt(TilePosition{column, row})->GetIndex(); }
    TileNode& Node(uint32_t index) { return *scene->GetTileNodeSlot(index); }

    // Every tile's shown layer and selection mode.
    std::vector<int32_t> Highlights()
    {
        std::vector<int32_t> all;
        for (uint32_t i = 0; i < GetBoard().GetNumTiles(); ++i)
        {
            all.push_back(Node(i).GetShownHighlight());
            all.push_back(static_cast<int32_t>(Node(i).GetSelectionMode()));
        }
        return all;
    }

    ScopedGameProperties properties;
    StillController controller;
    ResourceScope* scope = nullptr;
    std::unique_ptr<LevelScene> scene;
};

TEST_F(SceneOperations, RemovingATileTakesItsNodeAndItsFirstLightEntries)
{
    LevelScene& level = MakeScene(3, 3);
    level.AddHarvesterLight(5);
    level.AddHarvesterLight(7);
    level.AddHarvesterLight(6);
    level.AddWalkerLight(7);
    level.AddCannonBarrackLight(5);
    SceneNode* container = level.GetTileContainerNode();
    const uint32_t children = container->GetNumChildren();

    // No light registered: the lists stay as they are.
    level.RemoveTile(3);
    EXPECT_EQ(Entries(level.GetLightList(kHarvesterLights)), (std::vector<uint32_t>{5, 7, 6}));
    EXPECT_EQ(Entries(level.GetLightList(kWalkerLights)), (std::vector<uint32_t>{7}));
    EXPECT_EQ(Entries(level.GetLightList(kCannonBarrackLights)), (std::vector<uint32_t>{5}));
    EXPECT_FALSE(level.HasTileNode(3));
    EXPECT_EQ(container->GetNumChildren(), children - 1);
    const TilePosition removed = GetBoard().GetTile(3)->GetPosition();
    EXPECT_EQ(container->FindChild(LevelScene::MakeTileLocationName(removed.column, removed.row)), nullptr);

    level.RemoveTile(5);
    EXPECT_EQ(Entries(level.GetLightList(kHarvesterLights)), (std::vector<uint32_t>{7, 6}));
    EXPECT_EQ(Entries(level.GetLightList(kWalkerLights)), (std::vector<uint32_t>{7}));
    EXPECT_EQ(Entries(level.GetLightList(kCannonBarrackLights)), (std::vector<uint32_t>{}));
    EXPECT_FALSE(level.HasTileNode(5));
    EXPECT_TRUE(level.HasTileNode(4));
    EXPECT_EQ(container->GetNumChildren(), children - 2);

    // Again: nothing left to take.
    level.RemoveTile(5);
    EXPECT_EQ(container->GetNumChildren(), children - 2);
    EXPECT_EQ(Entries(level.GetLightList(kHarvesterLights)), (std::vector<uint32_t>{7, 6}));
}

// A tile queues its empty branches for removal at the next update; removing the tile first must
// not leave them queued.
TEST_F(SceneOperations, ATileRemovedRightAfterPruningLeavesNothingQueued)
{
    LevelScene& level = MakeScene(3, 3);
    const uint32_t children = level.GetScene()->GetRootNode()->GetNumChildren();
    SceneNode* tile = Node(4).FindTileTransform();
    ASSERT_NE(tile, nullptr);
    tile->AddTransformNode(HashedName("empty_locator"))->AddTransformNode(HashedName("empty_child"));
    Node(4).PruneEmptyBranches();
    level.RemoveTile(4);
    level.GetScene()->UpdateTransforms();
    EXPECT_FALSE(level.HasTileNode(4));
    EXPECT_EQ(level.GetScene()->GetRootNode()->GetNumChildren(), children);
}

TEST_F(SceneOperations, TheFocusIsInTheRegionWithTheLargerBoxAmongEqualCounts)
{
    // Three tiles down one column, and three over two neighbouring columns whose box is larger;
    // the board hands the single column's region over first.
    MakeScene(6, 4);
    const uint32_t line[] = {IndexAt(4, 0), IndexAt(4, 1), IndexAt(4, 2)};
    const uint32_t wedge[] = {IndexAt(0, 0), IndexAt(0, 1), IndexAt(1, 0)};
    for (uint32_t t : line)
    {
        GetBoard().GetTile(t)->SetOwner(0);
    }
    for (uint32_t t : wedge)
    {
        GetBoard().GetTile(t)->SetOwner(0);
    }
    const TileGroupList regions = GetBoard().FindOwnedTileGroups(0);
    ASSERT_EQ(regions.Size(), 2u);
    EXPECT_EQ(regions.At(0).Size(), 3u);
    const BoundingBox lineBox = scene->GetTileBounds(regions.At(0));
    const BoundingBox wedgeBox = scene->GetTileBounds(regions.At(1));
    EXPECT_NEAR(lineBox.GetSize().x * lineBox.GetSize().z, 23.3f * 81.0f, 0.01f);
    EXPECT_NEAR(wedgeBox.GetSize().x * wedgeBox.GetSize().z, 46.6f * 54.0f, 0.01f);

    // The wedge's middle is nearest the tile of the second column.
    const SharedPtr<TileNode> focus = scene->FindPlayerFocusTileNode(0);
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->GetTileIndex(), IndexAt(1, 0));

    // A fourth tile makes the line the larger region whatever its box.
    GetBoard().GetTile(IndexAt(4, 3))->SetOwner(0);
    const SharedPtr<TileNode> larger = scene->FindPlayerFocusTileNode(0);
    ASSERT_TRUE(larger);
    EXPECT_EQ(larger->GetTile()->GetPosition().column, 4u);

    // A player without tiles has no focus tile.
    EXPECT_FALSE(scene->FindPlayerFocusTileNode(1));
    EXPECT_FALSE(scene->FindPlayerFocusTileNode(7));
}

TEST_F(SceneOperations, RangeDisplaysCoverTheTargetsAndTheTilesOutOfRange)
{
    LevelScene& level = MakeScene(5, 4, {0, 1, 2, 3, 4, 5, 6, 7, 9});
    const uint32_t source = IndexAt(2, 1);
    ASSERT_EQ(source, 9u);
    Player& player = *Session().GetPlayer(0);
    player.SetSourceTile(GetBoard().GetTile(source));
    player.SetCredits(100000);
    Session().ShowRangeInfo(source, kRangeAdjacent);
    const ActionTargetSet& targets = *Session().GetActionTargets();
    ASSERT_EQ(targets.Count(), 6u);

    // Modes 1 and 2: every standing tile but the targets and the player's source is out of range.
    level.ShowActionTargets(source, 1, 0);
    for (uint32_t i = 0; i < GetBoard().GetNumTiles(); ++i)
    {
        const bool outside = i != source && !targets.Contains(i);
        EXPECT_EQ(Node(i).GetShownHighlight(), outside ? 0 : kNoHighlightLayer) << i;
        EXPECT_EQ(Node(i).GetSelectionMode(), outside ? 0u : 1u) << i;
    }

    // Modes outside 1 to 7 change nothing.
    const std::vector<int32_t> before = Highlights();
    for (int32_t mode : {0, 8, -1, 100})
    {
        level.ShowActionTargets(source, mode, 0);
        EXPECT_EQ(Highlights(), before) << mode;
    }

    const uint32_t target = Keys(targets).front();
    struct Case
    {
        int32_t mode;
        uint32_t enable;
        int32_t layer;
    };
    const Case cases[] = {
        {3, 0, 29}, {3, kActionCannon, 28}, {4, 0, 21}, {4, kActionHarvester, 20}, {5, 0, 25}, {6, 0, 29},
    };
    for (const Case& c : cases)
    {
        if (c.enable != 0)
        {
            Session().GetBuildMenu().SetActionEnabled(c.enable, true);
        }
        level.ShowActionTargets(source, c.mode, 0);
        for (uint32_t t : Keys(targets))
        {
            EXPECT_EQ(Node(t).GetShownHighlight(), c.layer) << c.mode;
            EXPECT_EQ(Node(t).GetSelectionMode(), 0u);
        }
    }
    // The range belongs to the source: owned by another player, it cannot take a cannon.
    GetBoard().GetTile(source)->SetOwner(1);
    level.ShowActionTargets(source, 3, 0);
    EXPECT_EQ(Node(target).GetShownHighlight(), 29);
    GetBoard().GetTile(source)->SetOwner(0);

    // Mode 7: out of range is measured from the cannon's reach of the source.
    level.ShowActionTargets(source, 7, 0);
    std::unique_ptr<ActionTargetSet> reach(GetActionTargets(Session(), *GetBoard().GetTile(source), kRangeCannon));
    for (uint32_t i = 0; i < GetBoard().GetNumTiles(); ++i)
    {
        int32_t expected = kNoHighlightLayer;
        if (targets.Contains(i))
        {
            expected = 25;
        }
        else if (i != source && !reach->Contains(i))
        {
            expected = 0;
        }
        if (expected == kNoHighlightLayer)
        {
            continue; // in the cannon's reach, it keeps what the last display left
        }
        EXPECT_EQ(Node(i).GetShownHighlight(), expected) << i;
    }
}

TEST_F(SceneOperations, RefreshingTheTargetsReturnsThemToTheBuildMenusHighlight)
{
    LevelScene& level = MakeScene(5, 4, {0, 1});
    const uint32_t source = IndexAt(2, 1);
    GetBoard().GetTile(0)->SetNumTotalSoldiers(2);
    GetBoard().GetTile(0)->SetNumActiveSoldiers(2);
    Session().GetPlayer(0)->SetSourceTile(GetBoard().GetTile(source));
    Session().ShowRangeInfo(source, kRangeAdjacent);
    level.ShowActionTargets(source, 5, 0);
    level.ShowActionTargets(source, 1, 0);
    ASSERT_FALSE(Session().GetActionTargets()->Contains(0));
    ASSERT_EQ(Node(0).GetShownHighlight(), 0);

    BuildMenu& menu = Session().GetBuildMenu();
    menu.SetActionEnabled(kActionMove, true);
    menu.SetSelectedAction(kActionMove);
    // While a range display owns them, the tiles keep it.
    Node(0).RefreshActionHighlight();
    EXPECT_EQ(Node(0).GetShownHighlight(), 0);

    level.RefreshTargetHighlights();
    for (uint32_t i = 0; i < GetBoard().GetNumTiles(); ++i)
    {
        EXPECT_EQ(Node(i).GetSelectionMode(), 1u) << i;
        // Only tile 0 has soldiers to move; the source is neither target nor out of range.
        EXPECT_EQ(Node(i).GetShownHighlight(), i == 0 ? 8 : kNoHighlightLayer) << i;
    }
}

TEST_F(SceneOperations, OnlySettingOneMeansOn)
{
    LevelScene& level = MakeScene(2, 2);
    level.SetAntialiasing(2);
    EXPECT_FALSE(level.GetAntialiasing());
    EXPECT_EQ(level.GetAntialiasingValue(), 0);
    level.SetAntialiasing(1);
    EXPECT_TRUE(level.GetAntialiasing());
    EXPECT_EQ(level.GetAntialiasingValue(), 2);
    level.SetPostEffects(2);
    EXPECT_FALSE(level.IsPostEffectsEnabled());
    level.SetPostEffects(1);
    EXPECT_TRUE(level.IsPostEffectsEnabled());
    level.SetShadowSetting(3);
    level.SetParticleSetting(-1);
    level.SetLightingSetting(2);
    EXPECT_EQ(level.GetShadowSetting(), 3);
    EXPECT_EQ(level.GetParticleSetting(), -1);
    EXPECT_EQ(level.GetLightingSetting(), 2);
}

TEST_F(SceneOperations, TheHighestTileIsTheOneWithMostLayers)
{
    LevelScene& level = MakeScene(3, 2);
    GetBoard().GetTile(4)->SetNumLayers(4);
    Node(4).RebuildTile();
    level.GetScene()->UpdateTransforms();
    const float base = level.GetTileContainerNode()->GetWorldMatrix().GetTranslation().y;
    EXPECT_FLOAT_EQ(level.GetHighestTileHeight() - base, 24.0f);
    for (uint32_t i = 0; i < 6; ++i)
    {
        level.RemoveTile(i);
    }
    EXPECT_EQ(level.GetHighestTileHeight(), 0.0f);
}
} // namespace

TEST_F(SceneOperations, PlayerVisualsLockTheBuildMenuOnlyWhenThePlayerMayNotBuild)
{
    // Both players hold a soldier tile so the match goes on; tile 0 is the local human's.
    MakeScene(3, 3, {0});
    GetBoard().GetTile(0)->SetNumTotalSoldiers(1);
    GetBoard().GetTile(8)->SetOwner(1);
    GetBoard().GetTile(8)->SetNumTotalSoldiers(1);
    BuildMenu& menu = Session().GetBuildMenu();

    struct Case
    {
        uint32_t current;
        bool harvester;
        bool over;
        bool interactive;
    };
    const Case cases[] = {
        {0, false, false, true},  // the local human without a harvester keeps the menu
        {1, false, false, false}, // a computer's turn
        {0, true, false, false},  // the local human owns a harvester tile
        {0, false, true, false},  // the match is over
    };
    for (const Case& c : cases)
    {
        Session().SetCurrentPlayer(c.current);
        if (c.harvester)
        {
            GetBoard().GetTile(0)->AddHarvester();
        }
        else
        {
            GetBoard().GetTile(0)->RemoveHarvester();
        }
        GetBoard().GetTile(8)->SetNumTotalSoldiers(c.over ? 0 : 1);
        menu.SetInteractive(true);
        scene->RefreshPlayerVisuals();
        EXPECT_EQ(menu.IsInteractive(), c.interactive) << c.current << c.harvester << c.over;
        EXPECT_FALSE(Session().GetVisualsFlag());
    }
}

TEST_F(SceneOperations, TheActionMenuTakesInputExactlyOnTheLocalPlayersTurn)
{
    MakeScene(3, 3, {0});
    GetBoard().GetTile(0)->SetNumTotalSoldiers(2);
    GetBoard().GetTile(0)->SetNumActiveSoldiers(2);
    GetBoard().GetTile(8)->SetOwner(1);
    GetBoard().GetTile(8)->SetNumTotalSoldiers(1);
    BuildMenu& menu = Session().GetBuildMenu();

    // A computer's turn: locked, and the HUD is not asked to redraw.
    Session().SetCurrentPlayer(1);
    menu.SetInteractive(true);
    scene->RefreshActionMenu();
    EXPECT_FALSE(menu.IsInteractive());
    EXPECT_EQ(controller.actionFrameUpdates, 0);

    // The local human's turn: open, its availability recomputed, the action frame redrawn.
    Session().SetCurrentPlayer(0);
    ASSERT_FALSE(menu.IsActionEnabled(kActionMove));
    scene->RefreshActionMenu();
    EXPECT_TRUE(menu.IsInteractive());
    EXPECT_TRUE(menu.IsActionEnabled(kActionMove));
    EXPECT_EQ(controller.actionFrameUpdates, 1);
}

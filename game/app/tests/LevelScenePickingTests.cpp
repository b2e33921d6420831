// Picking over the level scene of a shipped level from the root package: the pointer's pixels over
// a tile give that tile's coordinates in both camera views, off the board nothing; and the scene
// behind the camera control's interface.

#include "Core/HashedName.h"
#include "Input/tests/InputTestSupport.h"
#include "Render/Camera.h"
#include "Render/CollisionWorld.h"
#include "app/LevelScenePicking.h"
#include "app/MatchTranscript.h"
#include "model/Board.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Tile.h"
#include "world/CameraMaths.h"
#include "world/ClipPlayer.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

#include "RootPackageGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
// Four seats on a shipped 4-player level, as the development match plays it.
constexpr int32_t kLevel = 24;

class LevelScenePicking : public testing::Test
{
protected:
    void SetUp() override
    {
        game = std::make_unique<Game>(services.device, kWidth, kHeight);
        game->LoadPackage(String(RootPackageServices::PackagePath().c_str()));
        ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(*game));
        Vector<int32_t> order;
        GameSetup* setup = CreateComputerMatchSetup(kLevel, {2, 1, 2, 0}, order);
        game->MakeMatchController(match, setup, order, 0, MatchSetupRecord{kGameModeLocal, 0, 0.0f}, true, 7, 0,
                                  0, 0);
        ASSERT_NE(match.Get(), nullptr);
        ASSERT_TRUE(match->IsConstructed());
        scene = match->GetLevelScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->GetCameraNode(), nullptr);
        board = match->GetMatchSession()->GetBoard();
        ASSERT_NE(board, nullptr);
        scene->FinishIntroCamera();
        // As drawing sets it each frame.
        scene->GetCameraNode()->SetAspectRatio(static_cast<float>(kWidth) / static_cast<float>(kHeight));
        Settle();
    }

    void TearDown() override
    {
        match = OwnedPtr<MatchController>();
        game.reset();
    }

    // Frames as the match runs them, the collision world before the scene: the transforms, then the
    // tile nodes' pick shapes placed on them, then the world sees where they are.
    void Settle()
    {
        for (int frame = 0; frame < 3; ++frame)
        {
            scene->GetCollisionWorld()->Update();
            scene->Update();
        }
    }

    // Plays the view switch's clip to its end.
    void SwitchView()
    {
        LevelSceneCameraAdapter camera(*scene, game->GetCameraSettings());
        camera.ToggleCameraView();
        ClipPlayer* clip = scene->GetCameraViewClip();
        ASSERT_NE(clip, nullptr);
        ASSERT_GT(clip->GetEndTime(), 0.0f);
        EXPECT_TRUE(camera.IsCameraClipPlaying());
        clip->SetTime(clip->GetEndTime());
        clip->Update(0.0f);
        EXPECT_FALSE(camera.IsCameraClipPlaying());
        Settle();
    }

    // Where the camera shows a world point, in pixels; false when off the screen.
    bool ToPixels(const Vector3& point, float& x, float& y) const
    {
        Matrix4x4 viewProjection;
        GetCameraViewProjection(viewProjection, *scene->GetCameraNode());
        ProjectToPixels(x, y, point, viewProjection, kWidth, kHeight);
        return x >= 1.0f && y >= 1.0f && x < static_cast<float>(kWidth) - 1.0f &&
               y < static_cast<float>(kHeight) - 1.0f;
    }

    // The tile's topping, where its pick shape lies.
    Vector3 ToppingOf(const Tile& tile) const
    {
        TileNode* node = scene->GetTileNodeSlot(tile.GetIndex());
        return node->GetToppingObject()->GetTransform().GetTranslation();
    }

    struct Seen
    {
        uint32_t standing = 0;
        uint32_t inView = 0;
        uint32_t shoreInView = 0;
    };

    // A standing tile with a neighbouring cell that is not a standing tile: the island's edge.
    bool IsShore(const Tile& tile) const
    {
        const TilePosition& at = tile.GetPosition();
        const int32_t outer = static_cast<int32_t>(at.column);
        const int32_t inner = static_cast<int32_t>(at.row);
        // Odd outer lines sit half a tile further along the inner axis.
        const int32_t shift = (outer & 1) != 0 ? 1 : 0;
        const int32_t around[6][2] = {{0, -1}, {1, shift - 1}, {1, shift}, {0, 1}, {-1, shift}, {-1, shift - 1}};
        for (const auto& step : around)
        {
            const int32_t o = outer + step[0];
            const int32_t i = inner + step[1];
            if (o < 0 || i < 0 || o >= static_cast<int32_t>(board->GetNumColumns()) ||
                i >= static_cast<int32_t>(board->GetNumRows()) ||
                board->GetTileAt(TilePosition{static_cast<uint32_t>(o), static_cast<uint32_t>(i)})->GetState() !=
                    kTileStanding)
            {
                return true;
            }
        }
        return false;
    }

    // Every standing tile the camera shows: its topping's pixel picks it. The picked coordinates are
    // the grid's outer and inner ones, which name the tile's index.
    Seen PickEveryTileInView()
    {
        Seen seen;
        const uint32_t inner = board->GetNumRows();
        for (uint32_t i = 0; i < board->GetNumTiles(); ++i)
        {
            const Tile& tile = *board->GetTile(i);
            if (tile.GetState() != kTileStanding)
            {
                continue;
            }
            ++seen.standing;
            float x = 0.0f;
            float y = 0.0f;
            if (!ToPixels(ToppingOf(tile), x, y))
            {
                continue;
            }
            ++seen.inView;
            seen.shoreInView += IsShore(tile) ? 1 : 0;
            int32_t row = -1;
            int32_t column = -1;
            EXPECT_EQ(PickLevelSceneTile(*scene, x, y, kWidth, kHeight, row, column), kPickTile)
                << "tile " << i << " at " << x << ", " << y;
            EXPECT_EQ(static_cast<uint32_t>(row) * inner + static_cast<uint32_t>(column), i)
                << "at " << x << ", " << y << " picked " << row << ", " << column;
        }
        return seen;
    }

    RootPackageServices services;
    std::unique_ptr<Game> game;
    OwnedPtr<MatchController> match;
    LevelScene* scene = nullptr;
    const Board* board = nullptr;
};

TEST_F(LevelScenePicking, PointerOverATileGivesItsRowAndColumnInBothViews)
{
    const Matrix4x4 first = scene->GetCameraNode()->GetWorldMatrix();
    const Seen near = PickEveryTileInView();
    SwitchView();
    const Matrix4x4 second = scene->GetCameraNode()->GetWorldMatrix();
    // The other view stands elsewhere (further back and higher up).
    EXPECT_GT(std::fabs(second[13] - first[13]) + std::fabs(second[14] - first[14]), 10.0f);
    const Seen far = PickEveryTileInView();
    // Both views show the whole island, its shore too.
    for (const Seen& seen : {near, far})
    {
        EXPECT_GT(seen.standing, 20u);
        EXPECT_EQ(seen.inView, seen.standing);
        EXPECT_GT(seen.shoreInView, 8u);
    }
    // And back.
    SwitchView();
    EXPECT_EQ(PickEveryTileInView().inView, near.inView);
}

// A few tiles, the outermost ones of the island on each side among them, at their centres and at
// points towards their far rims (the near rims may lie behind a taller neighbour, which then is
// what the pointer is over).
TEST_F(LevelScenePicking, TheTableOfTiles)
{
    std::vector<const Tile*> table;
    const Tile* extremes[4] = {};
    for (uint32_t i = 0; i < board->GetNumTiles(); ++i)
    {
        const Tile* tile = board->GetTile(i);
        if (tile->GetState() != kTileStanding)
        {
            continue;
        }
        const TilePosition& at = tile->GetPosition();
        const auto beats = [&](const Tile* best, bool further) { return best == nullptr || further; };
        if (beats(extremes[0], extremes[0] != nullptr && at.column < extremes[0]->GetPosition().column))
            extremes[0] = tile;
        if (beats(extremes[1], extremes[1] != nullptr && at.column > extremes[1]->GetPosition().column))
            extremes[1] = tile;
        if (beats(extremes[2], extremes[2] != nullptr && at.row < extremes[2]->GetPosition().row))
            extremes[2] = tile;
        if (beats(extremes[3], extremes[3] != nullptr && at.row > extremes[3]->GetPosition().row))
            extremes[3] = tile;
    }
    table.assign(std::begin(extremes), std::end(extremes));
    table.push_back(board->GetTileAt(TilePosition{5, 5}));
    for (int view = 0; view < 2; ++view)
    {
        // Across and away along the ground as the camera shows it.
        const Matrix4x4& camera = scene->GetCameraNode()->GetWorldMatrix();
        float awayX = 0.0f;
        float awayZ = 0.0f;
        float acrossX = 0.0f;
        float acrossZ = 0.0f;
        ScrollOnGround(camera, 0.0f, 8.0f, awayX, awayZ);
        ScrollOnGround(camera, 6.0f, 0.0f, acrossX, acrossZ);
        const Vector3 offsets[] = {Vector3(0.0f, 0.0f, 0.0f), Vector3(awayX + acrossX, 0.0f, awayZ + acrossZ),
                                   Vector3(awayX - acrossX, 0.0f, awayZ - acrossZ)};
        for (const Tile* tile : table)
        {
            ASSERT_NE(tile, nullptr);
            ASSERT_EQ(tile->GetState(), kTileStanding);
            const TilePosition& position = tile->GetPosition();
            for (const Vector3& offset : offsets)
            {
                const Vector3 at = ToppingOf(*tile);
                float x = 0.0f;
                float y = 0.0f;
                ASSERT_TRUE(ToPixels(Vector3(at.x + offset.x, at.y, at.z + offset.z), x, y));
                int32_t row = -1;
                int32_t column = -1;
                EXPECT_EQ(PickLevelSceneTile(*scene, x, y, kWidth, kHeight, row, column), kPickTile)
                    << "view " << view << " at " << x << ", " << y;
                EXPECT_EQ(row, static_cast<int32_t>(position.column)) << "view " << view << " at " << x << ", " << y;
                EXPECT_EQ(column, static_cast<int32_t>(position.row)) << "view " << view << " at " << x << ", " << y;
            }
        }
        SwitchView();
    }
}

// Up the screen moves the camera the way it looks, right along its right.
TEST_F(LevelScenePicking, ScrollingFollowsTheScreen)
{
    const Matrix4x4& camera = scene->GetCameraNode()->GetWorldMatrix();
    float x = 0.0f;
    float z = 0.0f;
    ScrollOnGround(camera, 0.0f, 10.0f, x, z);
    EXPECT_GT(x * camera[8] + z * camera[10], 0.0f);
    EXPECT_NEAR(std::sqrt(x * x + z * z), 10.0f, 1e-3f);
    ScrollOnGround(camera, 10.0f, 0.0f, x, z);
    EXPECT_GT(x * camera[0] + z * camera[2], 0.0f);
    // The pointer at the top edge: the pixel at the screen's middle then shows ground further on.
    float before = 0.0f;
    float after = 0.0f;
    float unused = 0.0f;
    const Vector3 centre = scene->GetCameraPosition();
    ToPixels(centre, unused, before);
    ScrollOnGround(camera, 0.0f, 50.0f, x, z);
    scene->SetCameraPosition(Vector3(centre.x + x, centre.y, centre.z + z));
    Settle();
    ToPixels(centre, unused, after);
    // The old spot slides down the screen.
    EXPECT_GT(after, before);
}

TEST_F(LevelScenePicking, OffTheBoardNothingAndTheCoordinatesStay)
{
    for (int view = 0; view < 2; ++view)
    {
        // Points well outside the board's box, on the sea, and the sky at the top of the screen.
        const BoundingBox bounds = scene->GetSceneBounds();
        const Vector3 points[] = {
            Vector3(bounds.GetMin().x - 60.0f, 0.0f, bounds.GetMin().z - 60.0f),
            Vector3(bounds.GetMax().x + 60.0f, 0.0f, bounds.GetMin().z - 60.0f),
        };
        std::vector<std::pair<float, float>> pixels = {{640.0f, 1.0f}, {2.0f, 2.0f}};
        for (const Vector3& point : points)
        {
            float x = 0.0f;
            float y = 0.0f;
            if (ToPixels(point, x, y))
            {
                pixels.emplace_back(x, y);
            }
        }
        for (const auto& [x, y] : pixels)
        {
            int32_t row = 77;
            int32_t column = 88;
            EXPECT_EQ(PickLevelSceneTile(*scene, x, y, kWidth, kHeight, row, column), kPickNothing)
                << "view " << view << " at " << x << ", " << y;
            EXPECT_EQ(row, 77);
            EXPECT_EQ(column, 88);
        }
        SwitchView();
    }
}

// Space through the camera control switches the scene's view, not while the switch's clip plays.
TEST_F(LevelScenePicking, SpaceSwitchesTheViewOnceItsClipIsOver)
{
    LevelSceneCameraAdapter camera(*scene, game->GetCameraSettings());
    EXPECT_EQ(camera.GetCameraControlMask(), kCameraScroll | kCameraViewSwitch);
    EXPECT_GT(camera.GetCurveWidth(), 0.0f);
    InputRig rig("frame 2 key down Space\nframe 3 key up Space\nframe 4 key down Space\n"
                 "frame 5 key up Space\nframe 6 key down Space\n",
                 kWidth, kHeight);
    CameraScrollContext context;
    context.scene = &camera;
    context.input = rig.input.get();
    context.viewportWidth = kWidth;
    context.viewportHeight = kHeight;
    const MatchSession& session = *match->GetMatchSession();
    const int32_t start = session.GetCameraView();
    std::vector<int32_t> views;
    for (int frame = 1; frame <= 6; ++frame)
    {
        rig.Frame();
        ScrollCameraAtEdge(context, kCameraScroll | kCameraViewSwitch);
        views.push_back(session.GetCameraView());
        if (frame == 4)
        {
            // The clip of the first switch ends only now.
            ClipPlayer* clip = scene->GetCameraViewClip();
            ASSERT_NE(clip, nullptr);
            clip->SetTime(clip->GetEndTime());
        }
    }
    const int32_t other = start == 0 ? 1 : 0;
    EXPECT_EQ(views, (std::vector<int32_t>{start, other, other, other, other, start}));
}
} // namespace

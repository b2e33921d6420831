// Camera scrolling at the edges and by keys, the view switch, pointer forwarding to a movie, and
// picking a tile by a ray from the camera.
#include "ui/CameraControl.h"

#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Input/tests/InputTestSupport.h"
#include "Movie/tests/SampleMovie.h"
#include "Render/CollisionWorld.h"
#include "Render/tests/CollisionTileShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The level scene as scrolling sees it: it records what it is asked to do.
class SceneDouble final : public LevelSceneCamera
{
public:
    uint32_t GetCameraControlMask() const override { return mask; }
    bool IsCameraFollowing() const override { return following; }
    void SetCameraPosition() override { ++positionsSet; }
    void SetScrollVelocity(float x, float y) override { velocities.push_back({x, y}); }
    bool IsCameraClipPlaying() const override { return clipPlaying; }
    void ToggleCameraView() override { ++toggles; }
    float GetCurveWidth() const override { return curveWidth; }
    float GetCurveDepth() const override { return curveDepth; }

    // Both the scroll and the view switch bits, so a scene allows both unless a test narrows it.
    uint32_t mask = 3;
    bool following = false;
    bool clipPlaying = false;
    // Width 1 and depth 1 make a straight line that reaches the top speed at a demand of 1, so one
    // edge or one key gives exactly kMaxSpeed.
    float curveWidth = 1.0f;
    float curveDepth = 1.0f;
    int positionsSet = 0;
    int toggles = 0;
    // One entry per call, so a test can tell a velocity set to zero from no velocity set at all.
    std::vector<std::pair<float, float>> velocities;
};

constexpr float kMaxSpeed = 10.0f;

struct ScrollRun
{
    SceneDouble scene;
    std::vector<std::pair<float, float>> velocities;
};

// Runs the script's second frame (input is polled from then on) and one scroll with mask 3.
void Scroll(const std::string& script, SceneDouble& scene, bool menuActive = false, int frames = 2)
{
    InputRig rig(script, 640, 480);
    // The scroll reads the input as the last of these frames left it. A key that went down in that
    // frame counts as newly pressed, one from an earlier frame only as held.
    rig.Frames(frames);
    CameraScrollContext context;
    context.scene = &scene;
    context.input = rig.input.get();
    context.menuActive = menuActive;
    context.viewportWidth = 640;
    context.viewportHeight = 480;
    context.maxSpeed = kMaxSpeed;
    // What the caller asks for is limited further by the scene's own mask: a part runs when both
    // masks have its bit.
    ScrollCameraAtEdge(context, kCameraScroll | kCameraViewSwitch);
}
} // namespace

// Left is negative x and forward is positive y. The band at an edge is narrow: on a 640 pixel wide
// view x = 2 and x = 638 scroll, while 3 and 637 do not. An edge and a key add up as signed
// demands, so the left edge (-1) with the Right key (+1) gives 0.
TEST(CameraScroll, EdgesAndKeys)
{
    struct Case
    {
        const char* what;
        std::string script;
        float x;
        float y;
    };
    const Case cases[] = {
        {"middle", "frame 2 pointer 320 240\n", 0, 0},
        {"3 px from the left edge", "frame 2 pointer 3 240\n", 0, 0},
        {"2 px from the left edge", "frame 2 pointer 2 240\n", -kMaxSpeed, 0},
        {"3 px from the right edge", "frame 2 pointer 637 240\n", 0, 0},
        {"2 px from the right edge", "frame 2 pointer 638 240\n", kMaxSpeed, 0},
        {"top edge scrolls forward", "frame 2 pointer 320 2\n", 0, kMaxSpeed},
        {"bottom edge", "frame 2 pointer 320 478\n", 0, -kMaxSpeed},
        {"top-left corner", "frame 2 pointer 0 0\n", -kMaxSpeed, kMaxSpeed},
        {"Left key", "frame 2 pointer 320 240\nframe 2 key down Left\n", -kMaxSpeed, 0},
        {"D key", "frame 2 pointer 320 240\nframe 2 key down D\n", kMaxSpeed, 0},
        {"W key", "frame 2 pointer 320 240\nframe 2 key down W\n", 0, kMaxSpeed},
        {"Down key", "frame 2 pointer 320 240\nframe 2 key down Down\n", 0, -kMaxSpeed},
        {"Right key at the left edge cancels", "frame 2 pointer 1 240\nframe 2 key down Right\n", 0, 0},
    };
    for (const Case& c : cases)
    {
        SceneDouble scene;
        Scroll(c.script, scene);
        // A velocity is set even when there is nothing to scroll, as in the "middle" case, where
        // it is (0, 0). Without that call a camera already moving would not be told to stop.
        ASSERT_EQ(scene.velocities.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(scene.velocities[0].first, c.x) << c.what;
        EXPECT_FLOAT_EQ(scene.velocities[0].second, c.y) << c.what;
    }
}

// The speed is (demand / width) ^ depth of the top speed. With a top speed of 10, the edge alone
// gives 0.0625 × 10 = 0.625, and edge plus key 0.25 × 10 = 2.5, both negative because they point
// left.
TEST(CameraScroll, LeftHeldAtTheEdgeFollowsTheCurveUpToTheTopSpeed)
{
    // Width 4, depth 2: one input gives (1/4)^2, two (2/4)^2, four times as fast.
    SceneDouble one;
    one.curveWidth = 4.0f;
    one.curveDepth = 2.0f;
    Scroll("frame 2 pointer 1 240\n", one);
    SceneDouble both;
    both.curveWidth = 4.0f;
    both.curveDepth = 2.0f;
    Scroll("frame 2 pointer 1 240\nframe 2 key down Left\n", both);
    EXPECT_FLOAT_EQ(one.velocities.at(0).first, -0.0625f * kMaxSpeed);
    EXPECT_FLOAT_EQ(both.velocities.at(0).first, -0.25f * kMaxSpeed);

    // Width 1: twice the input would be four times the speed, held at the top speed.
    SceneDouble capped;
    // The width stays at its default of 1, so the demand of 2 gives (2 / 1)^2 = 4, which is cut to
    // 1 before the top speed is applied.
    capped.curveDepth = 2.0f;
    Scroll("frame 2 pointer 1 240\nframe 2 key down Left\n", capped);
    EXPECT_FLOAT_EQ(capped.velocities.at(0).first, -kMaxSpeed);

    EXPECT_FLOAT_EQ(CameraScrollSpeed(0.0f, 1.0f, 0.5f, kMaxSpeed), 0.0f);
    // A depth below 1 bends the curve the other way: half the width gives about 0.707 of the top
    // speed, more than a straight line would.
    EXPECT_FLOAT_EQ(CameraScrollSpeed(2.0f, 4.0f, 0.5f, kMaxSpeed), std::sqrt(0.5f) * kMaxSpeed);
}

// The curve works on the size of the demand and the sign is put back afterwards, so 2 and -2 give
// 12.5 and -12.5 out of 50. A demand of 9 on a width of 4 lies past the end of the curve and stays
// at 50.
TEST(CameraScroll, SpeedFollowsTheCurveAndAWidthNotAboveZeroStops)
{
    struct Case
    {
        float demand;
        float width;
        float depth;
        float speed;
    };
    for (const Case& c : {Case{2, 0, 2, 0}, Case{0, 4, 2, 0}, Case{1, 4, 2, 50.0f / 16.0f}, Case{2, 4, 2, 12.5f},
                          Case{-2, 4, 2, -12.5f}, Case{4, 4, 2, 50}, Case{9, 4, 2, 50}, Case{-9, 4, 2, -50},
                          // A damaged record with a negative width scrolls nowhere rather than at NaN.
                          Case{-2, -4, 0.5f, 0}, Case{1, -4, 0.5f, 0}, Case{3, -4, 0.5f, 0}})
    {
        // With a width of -4 and a depth of 0.5, a demand of 3 would mean the square root of
        // -0.75. Such a width has to be caught before the power is taken.
        EXPECT_FLOAT_EQ(CameraScrollSpeed(c.demand, c.width, c.depth, 50.0f), c.speed)
            << c.demand << " " << c.width << " " << c.depth;
    }
}

TEST(CameraScroll, MenusMasksFollowingAndTheViewSwitch)
{
    // One script asks for both things at once, the scroll by the pointer and the view switch by
    // Space, so each block shows which of the two its condition blocks.
    const std::string spaceAtEdge = "frame 2 pointer 1 240\nframe 2 key down Space\n";
    {
        SceneDouble scene;
        Scroll(spaceAtEdge, scene);
        EXPECT_EQ(scene.velocities.size(), 1u);
        EXPECT_EQ(scene.toggles, 1);
    }
    {
        // A menu over the match stops both.
        SceneDouble scene;
        Scroll(spaceAtEdge, scene, true);
        EXPECT_TRUE(scene.velocities.empty());
        EXPECT_EQ(scene.toggles, 0);
    }
    {
        // A camera clip playing keeps the view.
        SceneDouble scene;
        scene.clipPlaying = true;
        Scroll(spaceAtEdge, scene);
        // The clip blocks the view switch alone; scrolling carries on.
        EXPECT_EQ(scene.velocities.size(), 1u);
        EXPECT_EQ(scene.toggles, 0);
    }
    {
        // The scene's mask: scrolling off gives no velocity at all.
        SceneDouble scene;
        // Scroll still asks for both parts, so the scene's mask is what removes one of them here.
        scene.mask = kCameraViewSwitch;
        Scroll(spaceAtEdge, scene);
        EXPECT_TRUE(scene.velocities.empty());
        EXPECT_EQ(scene.toggles, 1);
        SceneDouble noSwitch;
        noSwitch.mask = kCameraScroll;
        Scroll(spaceAtEdge, noSwitch);
        EXPECT_EQ(noSwitch.toggles, 0);
    }
    {
        // Space held from an earlier frame is not a new press.
        SceneDouble scene;
        // Three frames are run: Space goes down in frame 2 and the scroll is called after frame 3,
        // when the key is still down but no longer new.
        Scroll("frame 2 key down Space\nframe 3 pointer 320 240\n", scene, false, 3);
        EXPECT_EQ(scene.toggles, 0);
    }
    {
        // A following camera is placed by the scene; the keys no longer count, the edges do.
        SceneDouble scene;
        scene.following = true;
        // The pointer asks for left and the Up key for forward. Only the x part arrives, which
        // shows that the key was left out and not the whole scroll.
        Scroll("frame 2 pointer 1 240\nframe 2 key down Up\n", scene);
        EXPECT_EQ(scene.positionsSet, 1);
        ASSERT_EQ(scene.velocities.size(), 1u);
        EXPECT_FLOAT_EQ(scene.velocities[0].first, -kMaxSpeed);
        EXPECT_FLOAT_EQ(scene.velocities[0].second, 0.0f);
    }
}

namespace
{
using Commands = std::vector<std::string>;

// The sample movie on its main frame, without a viewport (pointer pixels are stage points): btnOk
// spans (120, 70)-(220, 110).
struct ForwardRig
{
    // The movie is put on its main frame before the script runs. After two frames the input holds
    // the state of the script's frame 2, and nothing has been forwarded to the movie yet.
    explicit ForwardRig(const std::string& script) : input(script, 640, 480)
    {
        view = kit.View(MovieTest::SampleMovie());
        view->GotoLabeledFrame("Main");
        view->Advance(0.0f, 0);
        input.Frames(2);
    }
    // Hands out the commands gathered so far and clears them, so a later call returns just what
    // came after this one.
    Commands Take()
    {
        Commands taken = kit.handler->commands;
        kit.handler->commands.clear();
        return taken;
    }

    InputRig input;
    MovieTest::Kit kit;
    SharedPtr<GFxMovieView> view;
};
} // namespace

// The mouse-over-interface flag is both read and written by the forwarding. If it is already set,
// the movie gets nothing; if the pointer is over the movie's content, the forwarding sets it.
TEST(PointerForwarding, MovesPressesAndTheInterfaceFlag)
{
    {
        ForwardRig rig("frame 2 pointer 150 90\n");
        ForwardMouseToMovie(*rig.view, *rig.input.input);
        EXPECT_EQ(rig.Take(), (Commands{"ButtonRolledOver btnOk"}));
        EXPECT_TRUE(rig.input.input->IsMouseOverUi());
    }
    {
        // Another movie took the pointer this frame.
        ForwardRig rig("frame 2 pointer 150 90\nframe 2 button down left\n");
        // Pointer and press are both on btnOk, so the flag alone is what keeps the commands away.
        rig.input.input->SetMouseOverUi(true);
        ForwardMouseToMovie(*rig.view, *rig.input.input);
        EXPECT_TRUE(rig.Take().empty());
    }
    {
        // Over nothing of the movie the pointer stays the game's.
        ForwardRig rig("frame 2 pointer 600 400\nframe 2 button down left\n");
        ForwardMouseToMovie(*rig.view, *rig.input.input);
        EXPECT_TRUE(rig.Take().empty());
        EXPECT_FALSE(rig.input.input->IsMouseOverUi());
        // The press is still there as action 37 after the forwarding, which found nothing of the
        // movie under the pointer.
        EXPECT_TRUE(rig.input.input->IsActionPressed(37));
    }
    {
        // A release over the button after a press in an earlier frame.
        ForwardRig rig("frame 1 pointer 150 90\nframe 2 button down left\nframe 3 button up left\n");
        ForwardMouseToMovie(*rig.view, *rig.input.input);
        rig.input.Frame();
        // The first forward set the flag, since the pointer was over btnOk. Left set, it would
        // make the second forward look like another movie's pointer and the release would never
        // arrive.
        rig.input.input->SetMouseOverUi(false);
        ForwardMouseToMovie(*rig.view, *rig.input.input);
        EXPECT_EQ(rig.Take(),
                  (Commands{"ButtonRolledOver btnOk", "ButtonPressed btnOk", "ButtonReleased btnOk"}));
    }
}

// A button whose press hides its panel, as a screen closing on a click does.
class HidePanelOnPress final : public GFxFSCommandHandler
{
public:
    void Callback(GFxMovieView* movie, const char* command, const char* /*argument*/) override
    {
        if (std::string(command) == "ButtonPressed")
        {
            // This runs inside the press itself, so the panel is gone before the forwarding call
            // returns.
            movie->SetVariable("frmPanel._visible", GFxValue(false));
        }
    }
};

// The answer has to come from what was under the pointer when the press was sent. A hit test made
// after the press finds nothing, as the last line shows, and the click would then fall through to
// the game behind the closed panel.
TEST(PointerForwarding, AClickThatHidesTheContentStillTakesThePointer)
{
    MovieTest::Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(MovieTest::SampleMovie());
    view->SetState(GFxState_FSCommandHandler, SharedPtr<GFxState>(new HidePanelOnPress()));
    view->GotoLabeledFrame("Main");
    view->Advance(0.0f, 0);
    PointerFrame press;
    press.x = 150;
    press.y = 90;
    press.leftPressed = true;
    EXPECT_TRUE(ForwardPointerToMovie(*view, press));
    EXPECT_FALSE(view->HitTest(150, 90));
}

// The four flags of a case are, in order: moved, left pressed, left released, and pointer already
// taken by another movie. A press without a move still rolls over the button first. The result
// says whether the pointer is over the movie, which is true on the bare panel although no command
// is sent.
TEST(PointerForwarding, EventsOfOneFrame)
{
    struct Case
    {
        const char* what;
        PointerFrame pointer;
        Commands sent;
        bool over;
    };
    const Case cases[] = {
        {"move onto the button", {150, 90, true, false, false, false}, {"ButtonRolledOver btnOk"}, true},
        {"pressed and released in one frame: only the press",
         {150, 90, false, true, true, false},
         {"ButtonRolledOver btnOk", "ButtonPressed btnOk"},
         true},
        {"another movie took the pointer", {150, 90, true, true, false, true}, {}, false},
        {"over nothing of the movie", {600, 400, true, true, false, false}, {}, false},
        {"over the panel, no button", {300, 200, false, false, false, false}, {}, true},
    };
    for (const Case& c : cases)
    {
        // Each case gets a movie of its own, because a button already rolled over would not send
        // its roll-over again.
        MovieTest::Kit kit;
        SharedPtr<GFxMovieView> view = kit.View(MovieTest::SampleMovie());
        view->GotoLabeledFrame("Main");
        view->Advance(0.0f, 0);
        EXPECT_EQ(ForwardPointerToMovie(*view, c.pointer), c.over) << c.what;
        EXPECT_EQ(kit.handler->commands, c.sent) << c.what;
    }
}

namespace
{
// A 3 × 3 board of tile toppings 40 units apart, each pointing at its row and column.
class PickFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shape manager comes first, then the scope, the shapes in it and the objects made
        // from them. TearDown goes the other way.
        CreateCollisionShapeManager();
        root = ResourceScope::Create(HashText("Game"));
        collision_test::CreateTileShapes(*root);
        world = new CollisionWorld();
        for (int32_t row = 0; row < 3; ++row)
        {
            for (int32_t column = 0; column < 3; ++column)
            {
                records.push_back({0, row, column});
            }
        }
        // A second loop on purpose: the objects keep the addresses of their records, and a vector
        // that is still growing may move its elements. After this point no record may be added.
        for (size_t i = 0; i < records.size(); ++i)
        {
            CollisionObject* object = CreateCollisionObject(root, HashText("TileToppingCollisionShape"),
                                                            HashText("ToppingCollisionGroup"), {}, true);
            // A failure here leaves SetUp early with query still null. TearDown runs all the same,
            // and deleting a null pointer does nothing.
            ASSERT_NE(object, nullptr);
            object->SetPosition(TileX(records[i].column), 0.0f, TileZ(records[i].row));
            // The record's address is the link from a hit back to its tile. The pick reads the
            // record through it, so a test can change a tile's kind in records without touching
            // the object.
            object->SetUserData(reinterpret_cast<uintptr_t>(&records[i]));
            world->AddObject(object);
            objects.push_back(object);
        }
        query = new CollisionGroupMask(&world->GetGroupRegistry());
        query->Add(HashText("ToppingCollisionGroup"));
    }
    void TearDown() override
    {
        // The mask was built on the world's group registry, so it goes before the world, and so do
        // the objects that were added to it.
        delete query;
        for (CollisionObject* object : objects)
        {
            delete object;
        }
        delete world;
        root->Destroy();
        delete root;
        DestroyCollisionShapeManager();
    }

    // Columns run along x and rows along z, so the nine centres span 0 to 80 both ways and the
    // middle tile is at (40, 40).
    static float TileX(int32_t column) { return static_cast<float>(column) * 40.0f; }
    static float TileZ(int32_t row) { return static_cast<float>(row) * 40.0f; }

    // A camera at the eye looking at the target, with x to the right and y up on the screen.
    static PickCamera LookAt(const Vector3& eye, const Vector3& target)
    {
        // The eye and the target must differ, or the division by the length below is by zero.
        Vector3 f(target.x - eye.x, target.y - eye.y, target.z - eye.z);
        const float fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
        f = Vector3(f.x / fl, f.y / fl, f.z / fl);
        // Right = up-world × forward (x across the board), up = forward × right.
        Vector3 r(f.z, 0.0f, -f.x);
        const float rl = std::sqrt(r.x * r.x + r.z * r.z);
        // Looking exactly straight down, forward has no x or z part and right would have length 0,
        // hence the fixed axis. The near-vertical view of the tests avoids this with an eye at z =
        // 40.01: forward then has a tiny negative z, so right becomes (-1, 0, 0) and that view
        // sees the board turned by half a circle compared with the slanted one.
        r = rl > 0.0f ? Vector3(r.x / rl, 0.0f, r.z / rl) : Vector3(1.0f, 0.0f, 0.0f);
        const Vector3 u(f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x);
        PickCamera camera;
        // The rows are right, up, forward and position. Project depends on this layout when it
        // reads the position from elements 12 to 14.
        camera.world =
            Matrix4x4(r.x, r.y, r.z, 0, u.x, u.y, u.z, 0, f.x, f.y, f.z, 0, eye.x, eye.y, eye.z, 1);
        camera.projection = Matrix4x4::Perspective(0.785398f, 1280.0f / 720.0f, 1.0f, 10000.0f);
        camera.viewportWidth = 1280;
        camera.viewportHeight = 720;
        return camera;
    }

    // The pixel the camera shows a world point at.
    static void Project(const PickCamera& camera, const Vector3& p, float& x, float& y)
    {
        const Matrix4x4& m = camera.world;
        const Vector3 v(p.x - m[12], p.y - m[13], p.z - m[14]);
        const float cx = v.x * m[0] + v.y * m[1] + v.z * m[2];
        const float cy = v.x * m[4] + v.y * m[5] + v.z * m[6];
        const float cz = v.x * m[8] + v.y * m[9] + v.z * m[10];
        x = (cx / cz * camera.projection[0] + 1.0f) * 0.5f * static_cast<float>(camera.viewportWidth);
        // Pixel rows grow downwards while the camera's y grows upwards, hence the minus. A point
        // straight ahead has cx = cy = 0 and lands on pixel (640, 360).
        y = (1.0f - cy / cz * camera.projection[5]) * 0.5f * static_cast<float>(camera.viewportHeight);
    }

    ResourceScope* root = nullptr;
    CollisionWorld* world = nullptr;
    CollisionGroupMask* query = nullptr;
    std::vector<PickRecord> records;
    std::vector<CollisionObject*> objects;
};
} // namespace

// Each point goes from the world to a pixel through Project and back through the pick, so the two
// must agree on the axes and the projection. Two views, nine tiles and three points make 54 picks.
TEST_F(PickFixture, PointerPixelsOverTheBoardGiveRowAndColumnInBothViews)
{
    const PickCamera views[] = {
        LookAt({40.0f, 500.0f, 40.01f}, {40.0f, 0.0f, 40.0f}),
        LookAt({40.0f, 300.0f, -260.0f}, {40.0f, 0.0f, 40.0f}),
    };
    for (const PickCamera& camera : views)
    {
        for (const PickRecord& tile : records)
        {
            // The centre and a point near the topping's edge.
            for (const Vector3& offset :
                 {Vector3(0, 0, 0), Vector3(10.0f, 0, 3.0f), Vector3(-5.0f, 0, -9.0f)})
            {
                float x = 0.0f;
                float y = 0.0f;
                Project(camera, {TileX(tile.column) + offset.x, 0.0f, TileZ(tile.row) + offset.z}, x, y);
                int32_t row = -1;
                int32_t column = -1;
                EXPECT_EQ(PickTileUnderCursor(x, y, camera, *world, *query, row, column), kPickTile);
                EXPECT_EQ(row, tile.row);
                EXPECT_EQ(column, tile.column);
            }
        }
    }
}

TEST_F(PickFixture, MissesAndOtherKinds)
{
    const PickCamera camera = LookAt({40.0f, 300.0f, -260.0f}, {40.0f, 0.0f, 40.0f});
    float x = 0.0f;
    float y = 0.0f;
    // Between tiles, and the sky above the board.
    for (const Vector3& p : {Vector3(20.0f, 0.0f, 20.0f), Vector3(40.0f, 400.0f, 400.0f)})
    {
        Project(camera, p, x, y);
        // Marker values that no tile has: a miss must leave both outputs as the caller set them.
        int32_t row = 77;
        int32_t column = 88;
        EXPECT_EQ(PickTileUnderCursor(x, y, camera, *world, *query, row, column), kPickNothing);
        EXPECT_EQ(row, 77);
        EXPECT_EQ(column, 88);
    }
    struct Case
    {
        int32_t kind;
        PickResult result;
    };
    // Kinds 1 and 3 come back as the result of the same number, while 4 and 9 count as nothing.
    for (const Case& c :
         {Case{1, PickResult(1)}, Case{3, PickResult(3)}, Case{4, kPickNothing}, Case{9, kPickNothing}})
    {
        // Element 4 is the middle tile, since the records were filled row by row: 1 × 3 + 1 = 4.
        // The change is seen at once because the object points at this record.
        records[4].kind = c.kind;
        Project(camera, {TileX(1), 0.0f, TileZ(1)}, x, y);
        int32_t row = -1;
        int32_t column = -1;
        EXPECT_EQ(PickTileUnderCursor(x, y, camera, *world, *query, row, column), c.result) << c.kind;
        // Unlike a miss, a hit on a record writes the row and column even when its kind makes the
        // result kPickNothing. A caller has to go by the result, not by whether the outputs
        // changed.
        EXPECT_EQ(row, 1) << c.kind;
        EXPECT_EQ(column, 1) << c.kind;
    }
}

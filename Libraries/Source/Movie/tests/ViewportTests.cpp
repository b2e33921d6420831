// Where a viewport shows the stage, and what part of movie space it covers, at the window shapes
// players use.
#include "MovieTestSupport.h"

#include "Movie/MovieRenderer.h"

#include <gtest/gtest.h>

using namespace MovieTest;

TEST(MovieViewport, VisibleFrameRectanglesPerWindowShape)
{
    struct Case
    {
        int width;
        int height;
        float aspect;
        GRectF visible;
    };
    // A 1280 x 720 stage. Wider or taller windows show margins of movie space beside or above and
    // below it; a 16:9 monitor run at 1280 x 1024 has pixels 1.4222 times as wide as tall, so the
    // stage fills it exactly.
    const Case cases[] = {
        {1280, 720, 1.0f, {0.0f, 0.0f, 1280.0f, 720.0f}},
        {1920, 1080, 1.0f, {0.0f, 0.0f, 1280.0f, 720.0f}},
        {1280, 1024, 1.0f, {0.0f, -152.0f, 1280.0f, 872.0f}},
        {1920, 1200, 1.0f, {0.0f, -40.0f, 1280.0f, 760.0f}},
        {1680, 1050, 1.0f, {0.0f, -40.0f, 1280.0f, 760.0f}},
        {1024, 768, 1.0f, {0.0f, -120.0f, 1280.0f, 840.0f}},
        {2560,
         1080,
         1.0f,
         {-(2560.0f / 1.5f - 1280.0f) / 2.0f, 0.0f, 1280.0f + (2560.0f / 1.5f - 1280.0f) / 2.0f, 720.0f}},
        {1280, 1024, 1.7778f * 1024.0f / 1280.0f, {0.0f, 0.0f, 1280.0f, 720.0f}},
    };
    Kit kit;
    MovieData data = Movie("movie.root({})");
    data.stageWidth = 1280;
    data.stageHeight = 720;
    SharedPtr<GFxMovieView> view = kit.View(data);
    ASSERT_TRUE(view);
    for (const Case& test : cases)
    {
        GViewport viewport;
        viewport.bufferWidth = viewport.width = viewport.scissorWidth = test.width;
        viewport.bufferHeight = viewport.height = viewport.scissorHeight = test.height;
        viewport.aspectRatio = test.aspect;
        viewport.flags = 4;
        view->SetViewport(viewport);
        const GRectF rect = view->GetVisibleFrameRect();
        const std::string name = std::to_string(test.width) + "x" + std::to_string(test.height) + " at " +
                                 std::to_string(test.aspect);
        EXPECT_NEAR(rect.left, test.visible.left, 0.05f) << name;
        EXPECT_NEAR(rect.top, test.visible.top, 0.05f) << name;
        EXPECT_NEAR(rect.right, test.visible.right, 0.05f) << name;
        EXPECT_NEAR(rect.bottom, test.visible.bottom, 0.05f) << name;

        // Undistorted on the monitor: a movie unit is as wide as it is tall in physical units.
        const MovieStageMapping mapping = MapStageToViewport(viewport, 1280.0f, 720.0f);
        EXPECT_NEAR(mapping.scaleX * test.aspect, mapping.scaleY, 1e-4f) << name;
    }
}

TEST(MovieViewport, PointerEventsFollowTheSameMapping)
{
    Kit kit;
    MovieData data = Movie(R"(movie.symbol("Pad", { button = true, shapes = { "pad" } })
movie.root({ children = { { name = "pad", symbol = "Pad", x = 0, y = 0 } } }))",
                           1, {Rectangle("pad", 0, 0, 100, 100, 255)});
    data.stageWidth = 1280;
    data.stageHeight = 720;
    SharedPtr<GFxMovieView> view = kit.View(data);
    ASSERT_TRUE(view);
    GViewport viewport;
    viewport.bufferWidth = viewport.width = 1280;
    viewport.bufferHeight = viewport.height = 1024;
    viewport.aspectRatio = 1.0f;
    view->SetViewport(viewport);
    // The stage starts 152 pixels down: the pad's top-left corner is at (0, 152) on screen.
    EXPECT_FALSE(view->HitTest(50.0f, 140.0f));
    EXPECT_TRUE(view->HitTest(50.0f, 160.0f));
    viewport.aspectRatio = 1.7778f * 1024.0f / 1280.0f;
    view->SetViewport(viewport);
    // Now the stage fills the window: a stage unit is 1.4222 pixels tall and 1 pixel wide.
    EXPECT_TRUE(view->HitTest(99.0f, 140.0f));
    EXPECT_FALSE(view->HitTest(101.0f, 140.0f));
    EXPECT_FALSE(view->HitTest(50.0f, 144.0f));
}

TEST(MovieViewport, HitTestsCoverShapesWhereTheyAreDrawn)
{
    // A 10 x 10 rectangle drawn 100 x 20, inside a clip at twice its size: on the stage it covers
    // (120, 20) to (320, 60).
    Kit kit;
    MovieData data = Movie(R"(movie.symbol("Pad", { button = true, shapes = { { asset = "pad", width = 100, height = 20 } } })
movie.symbol("Holder", { children = { { name = "pad", symbol = "Pad", x = 10, y = 10 } } })
movie.root({ children = { { name = "holder", symbol = "Holder", x = 100, y = 0, scale = 2 } } }))",
                           1, {Rectangle("pad", 0, 0, 10, 10, 255)});
    data.stageWidth = 1280;
    data.stageHeight = 720;
    SharedPtr<GFxMovieView> view = kit.View(data);
    ASSERT_TRUE(view);
    GViewport viewport;
    viewport.bufferWidth = viewport.width = 1280;
    viewport.bufferHeight = viewport.height = 720;
    viewport.aspectRatio = 1.0f;
    view->SetViewport(viewport);
    struct Case
    {
        float x;
        float y;
        bool hit;
    };
    const Case cases[] = {
        {125.0f, 25.0f, true}, {300.0f, 55.0f, true},  {319.0f, 21.0f, true},
        {115.0f, 25.0f, false}, {325.0f, 30.0f, false}, {125.0f, 65.0f, false}, {125.0f, 15.0f, false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(view->HitTest(test.x, test.y), test.hit) << test.x << ", " << test.y;
    }
}

TEST(MovieViewport, AClipsPointIsTheMiddleOfItsShapesWhereTheyAreDrawn)
{
    // The pad of the test above covers (120, 20) to (320, 60) on the stage; a viewport twice the
    // stage's size shows it at (240, 40) to (640, 120).
    Kit kit;
    MovieData data = Movie(R"(movie.symbol("Pad", { button = true, shapes = { { asset = "pad", width = 100, height = 20 } } })
movie.symbol("Holder", { children = { { name = "pad", symbol = "Pad", x = 10, y = 10 } } })
movie.root({ children = { { name = "holder", symbol = "Holder", x = 100, y = 0, scale = 2 } } }))",
                           1, {Rectangle("pad", 0, 0, 10, 10, 255)});
    data.stageWidth = 1280;
    data.stageHeight = 720;
    SharedPtr<GFxMovieView> view = kit.View(data);
    ASSERT_TRUE(view);
    GViewport viewport;
    viewport.bufferWidth = viewport.width = 2560;
    viewport.bufferHeight = viewport.height = 1440;
    viewport.aspectRatio = 1.0f;
    view->SetViewport(viewport);
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(view->FindClipPoint("holder.pad", x, y));
    EXPECT_NEAR(x, 440.0f, 0.01f);
    EXPECT_NEAR(y, 80.0f, 0.01f);
    EXPECT_TRUE(view->HitTest(x, y));
    // The holder draws nothing itself: its first drawn child gives the point.
    ASSERT_TRUE(view->FindClipPoint("_root.holder", x, y));
    EXPECT_NEAR(x, 440.0f, 0.01f);
    EXPECT_FALSE(view->FindClipPoint("holder.missing", x, y));
    ASSERT_TRUE(view->SetVariable("holder._visible", GFxValue(false)));
    EXPECT_FALSE(view->FindClipPoint("holder.pad", x, y));
}

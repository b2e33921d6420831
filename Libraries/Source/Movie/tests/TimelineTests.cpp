// Playing timelines and frame scripts under Advance.
#include "SampleMovie.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace MovieTest;

// Follows a four-frame spinner that exists only from the root's third frame, while the root itself
// stands still. Time is passed in fractions of a frame to show that what is left over adds up.
TEST(MovieTimeline, PlayingClipsMoveAtTheFrameRateAndLoop)
{
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(SampleMovie());
    ASSERT_TRUE(view->GotoLabeledFrame("Credits"));
    view->Advance(0.0f, 0);
    EXPECT_EQ(Number(*view, "spinner._currentframe"), 1.0);

    // 30 frames a second: a frame and a half moves one frame, the rest is kept for later.
    view->Advance(1.5f / 30.0f, 0);
    EXPECT_EQ(Number(*view, "spinner._currentframe"), 2.0);
    // The half frame kept from the last call plus 0.6 makes 1.1: one frame is moved and 0.1 is
    // kept. That remainder also keeps the next steps clear of rounding just below a whole frame.
    view->Advance(0.6f / 30.0f, 0);
    EXPECT_EQ(Number(*view, "spinner._currentframe"), 3.0);
    view->Advance(1.0f / 30.0f, 0);
    EXPECT_EQ(Number(*view, "turns"), 1.0) << "entering frame 4 runs its script";
    view->Advance(1.0f / 30.0f, 0);
    EXPECT_EQ(Number(*view, "spinner._currentframe"), 1.0) << "a playing timeline loops";
    EXPECT_EQ(view->GetCurrentFrame(), 3u) << "the root was told to stay";

    ASSERT_TRUE(view->Invoke("spinner.stop", nullptr, nullptr, 0));
    // A stopped clip does not save up time: after this whole second, gotoAndPlay(3) and one
    // frame's time lead to frame 4 and no further.
    view->Advance(1.0f, 0);
    EXPECT_EQ(Number(*view, "spinner._currentframe"), 1.0);
    ASSERT_TRUE(view->Invoke("spinner.gotoAndPlay", nullptr, "%d", 3));
    view->Advance(1.0f / 30.0f, 0);
    EXPECT_EQ(Number(*view, "spinner._currentframe"), 4.0);
    EXPECT_EQ(Number(*view, "turns"), 2.0);
}

TEST(MovieTimeline, FrameScriptsMayMoveOtherClipsWithinOneAdvance)
{
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(Movie(R"lua(
        movie.symbol("Pair", { frames = 2, playing = false,
            children = { { name = "second", text = "two", from = 2 } } })
        movie.root({ playing = false, children = { { name = "pair", symbol = "Pair" } },
            scripts = { [2] = function(self) self.pair.gotoAndStop(2) end } })
    )lua", 2));
    ASSERT_TRUE(view->Invoke("_root.gotoAndStop", nullptr, "%d", 2));
    // No time passes, yet this one call must run the root's script for frame 2 and also build the
    // child that the script's gotoAndStop brings into being on the other clip.
    view->Advance(0.0f, 0);
    EXPECT_TRUE(view->IsAvailable("pair.second.text"));
}

TEST(MovieTimeline, SymbolsPlacingThemselvesStopAtALimit)
{
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(Movie(R"lua(
        movie.symbol("Loop", { children = { { name = "a", symbol = "Loop" } } })
        movie.symbol("Fan", { children = { { name = "a", symbol = "Fan" }, { name = "b", symbol = "Fan" } } })
        movie.root({ children = { { name = "loop", symbol = "Loop" }, { name = "fan", symbol = "Fan" } } })
        function Answer() return 42 end
    )lua"));
    ASSERT_TRUE(view);
    // Loop nests one clip in each level, but Fan doubles them, so 20 levels would already hold
    // over a million. Both run into the limit, and together they may log only one line.
    EXPECT_EQ(kit.log->lines.size(), 1u);
    EXPECT_TRUE(view->IsAvailable("loop.a.a.a"));
    GFxValue answer;
    ASSERT_TRUE(view->Invoke("Answer", &answer, nullptr, 0));
    EXPECT_EQ(answer.GetNumber(), 42.0);
}

TEST(MovieTimeline, ANameSharedByTwoChildrenFindsTheFirstThatExists)
{
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(Movie(R"lua(
        movie.root({ playing = false, children = {
            { name = "twin", text = "first", to = 1 },
            { name = "twin", text = "second" },
            { name = "twin", text = "third", from = 2 },
        } })
    )lua", 2));
    // Frame 1 has the first two twins and frame 2 the last two. On the way back the first twin is
    // made anew, later than the second, and must still win: the order in the definition decides,
    // not the age of the clip.
    const std::pair<int, const char*> steps[] = {{1, "first"}, {2, "second"}, {1, "first"}};
    for (const auto& [frame, text] : steps)
    {
        ASSERT_TRUE(view->Invoke("_root.gotoAndStop", nullptr, "%d", frame));
        view->Advance(0.0f, 0);
        EXPECT_EQ(Text(*view, "twin.text"), text) << "frame " << frame;
        EXPECT_EQ(Text(*view, "_root.twin.text"), text) << "frame " << frame;
        EXPECT_EQ(view->FindClip("twin")->m_displayText.Length(), std::strlen(text));
    }
}

// The HUD parts the framing keeps the board clear of, against the built match HUD movie: each part's
// rectangle holds what the movie draws there at the start of a match, and the free areas hold none
// of it. A moved or resized panel, disc, button or frame in the movie fails here until the framing
// follows.
#include "world/BoardFraming.h"

#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"
#include "Movie/MovieClip.h"
#include "Movie/tests/MovieTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Half a stage unit of slack for the sums in floats.
constexpr float kLayoutSlack = 0.5f;

// A growing bounding box. While any is false the box is empty and its four sides mean nothing, so
// readers check any first.
struct StageBox
{
    bool any = false;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    // The first rectangle replaces the zeros instead of joining them; otherwise each box would
    // stretch to the stage origin. Adding (10, 20, 30, 40) to an empty box gives just that, and
    // adding (5, 25, 20, 50) then gives (5, 20, 30, 50).
    void Add(float l, float t, float r, float b)
    {
        left = any ? std::min(left, l) : l;
        top = any ? std::min(top, t) : t;
        right = any ? std::max(right, r) : r;
        bottom = any ? std::max(bottom, b) : b;
        any = true;
    }
    // An empty box is skipped, since its zero sides would otherwise be taken for a real point at
    // the origin.
    void Add(const StageBox& other)
    {
        if (other.any)
        {
            Add(other.left, other.top, other.right, other.bottom);
        }
    }
};

// The box of every shape shown at or below the clip, in the units of the clip's parent.
StageBox ShownShapes(const MovieClip& clip)
{
    StageBox box;
    // A hidden clip hides its whole subtree, so the recursion stops here with an empty box.
    if (!clip.m_visible)
    {
        return box;
    }
    StageBox own;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    if (clip.GetShapeBox(left, top, right, bottom))
    {
        own.Add(left, top, right, bottom);
    }
    // Each child returns its box in the units of its parent, which is this clip. The boxes can
    // therefore be joined with the clip's own shape before anything is scaled.
    for (const auto& child : clip.m_children)
    {
        own.Add(ShownShapes(*child));
    }
    if (own.any)
    {
        // Takes the joined box one level up by the clip's scale and position. A box from 0 to 100
        // across, in a clip at x 20 with scale 0.5, becomes 20 to 70 in the parent.
        box.Add(clip.m_x + own.left * clip.m_scaleX, clip.m_y + own.top * clip.m_scaleY,
                clip.m_x + own.right * clip.m_scaleX, clip.m_y + own.bottom * clip.m_scaleY);
    }
    return box;
}

struct HudScreen
{
    int width, height;
};

class HudLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The movie is read from the build directory, so it has to be built before this test can
        // run.
        const std::string path = std::string(VELLMOOR_BINARY_DIR) + "/data/Movies/gameUI/gameUI.gfx";
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A fatal failure in SetUp keeps the test body from running, so the body never meets a
        // null m_view.
        ASSERT_FALSE(bytes.empty()) << path << " (built by the movies target)";
        // The loader gets the bytes from the kit's opener by name, so this key must equal the name
        // given to CreateMovie.
        m_kit.opener->files["gameUI.gfx"] = bytes;
        SharedPtr<GFxMovieDef> definition = m_kit.loader.CreateMovie("gameUI.gfx", 32);
        ASSERT_TRUE(definition);
        m_view = definition->CreateInstance(true);
        m_view->Advance(0.0f);
    }

    // The arguments are copied to a vector because Invoke takes a pointer and a count. A call that
    // fails is reported by its name but does not stop the test.
    void Call(const char* function, std::initializer_list<GFxValue> args)
    {
        const std::vector<GFxValue> values(args);
        EXPECT_TRUE(m_view->Invoke(function, nullptr, values.data(), static_cast<unsigned>(values.size())))
            << function;
    }

    // The start of a match of that many players on that screen, the given player's turn.
    void StartMatch(const HudScreen& screen, uint32_t players, uint32_t current)
    {
        // The viewport covers the whole buffer with no offset, so the movie is laid out for
        // exactly this screen size.
        GViewport viewport;
        viewport.bufferWidth = viewport.width = viewport.scissorWidth = screen.width;
        viewport.bufferHeight = viewport.height = viewport.scissorHeight = screen.height;
        m_view->SetViewport(viewport);
        // The same view is reused for each turn, player count and screen, so the panels are set up
        // anew before this match's are added. The current player is set once the panels exist.
        Call("_root.InitPlayerPanels", {});
        for (uint32_t i = 0; i < players; ++i)
        {
            Call("_root.AddPlayerPanel", {GFxValue(static_cast<double>(i)), GFxValue(static_cast<double>(i))});
        }
        Call("_root.SetCurrentPlayer", {GFxValue(static_cast<double>(current))});
        Call("_root.SetViewPort", {GFxValue(0.0), GFxValue(0.0), GFxValue(static_cast<double>(screen.width)),
                                   GFxValue(static_cast<double>(screen.height))});
        m_view->Advance(0.0f);
    }

    // A missing clip fails here and yields an empty box, so the test goes on to the other parts.
    // Holds and Apart accept an empty box, which makes this check the one that reports the missing
    // clip to them.
    StageBox Part(const char* path) const
    {
        const MovieClip* clip = m_view->FindClip(path);
        EXPECT_NE(clip, nullptr) << path;
        return clip != nullptr ? ShownShapes(*clip) : StageBox();
    }

    // A rectangle of the framing in stage units on the screen the view shows.
    StageBox ToStage(const ScreenArea& area) const
    {
        // The framing gives its areas as fractions of the visible frame, which need not start at
        // 0. With a frame from -100 to 1100 across, a left of 0.25 becomes -100 + 0.25 * 1200 =
        // 200.
        const GRectF shown = m_view->GetVisibleFrameRect();
        const float width = shown.right - shown.left;
        const float height = shown.bottom - shown.top;
        StageBox box;
        box.Add(shown.left + area.left * width, shown.top + area.top * height, shown.left + area.right * width,
                shown.top + area.bottom * height);
        return box;
    }

    // Declared before the view so that it is destroyed after it: members go in reverse order.
    MovieTest::Kit m_kit;
    SharedPtr<GFxMovieView> m_view;
};

::testing::AssertionResult Holds(const StageBox& outer, const StageBox& inner)
{
    // An empty inner box lies inside anything. Otherwise each side may stick out by at most the
    // slack.
    if (!inner.any || (inner.left >= outer.left - kLayoutSlack && inner.top >= outer.top - kLayoutSlack &&
                       inner.right <= outer.right + kLayoutSlack && inner.bottom <= outer.bottom + kLayoutSlack))
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "[" << inner.left << ", " << inner.top << " - " << inner.right << ", "
                                         << inner.bottom << "] is not inside [" << outer.left << ", " << outer.top
                                         << " - " << outer.right << ", " << outer.bottom << "]";
}

::testing::AssertionResult Fits(const StageBox& outer, const StageBox& inner)
{
    // The largest gap among the four sides decides, so one moved edge is enough to fail. Unlike in
    // Holds, an empty inner box fails, because the movie is expected to draw something there.
    const float most = std::max({std::abs(outer.left - inner.left), std::abs(outer.top - inner.top),
                                 std::abs(outer.right - inner.right), std::abs(outer.bottom - inner.bottom)});
    if (inner.any && most <= kLayoutSlack)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "[" << outer.left << ", " << outer.top << " - " << outer.right << ", "
                                         << outer.bottom << "] is not the box of the movie's ["
                                         << inner.left << ", " << inner.top << " - " << inner.right << ", "
                                         << inner.bottom << "]";
}

::testing::AssertionResult Apart(const StageBox& free, const StageBox& drawn)
{
    // Two boxes overlap only when they cross on both axes. The slack lets edges touch or cross
    // slightly: with the free area ending at 100, a drawing that starts at 99.6 passes because
    // 99.6 is not below 99.5.
    const bool overlap = drawn.any && drawn.left < free.right - kLayoutSlack && free.left < drawn.right - kLayoutSlack &&
                         drawn.top < free.bottom - kLayoutSlack && free.top < drawn.bottom - kLayoutSlack;
    if (!overlap)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the HUD draws [" << drawn.left << ", " << drawn.top << " - "
                                         << drawn.right << ", " << drawn.bottom << "] in the free area ["
                                         << free.left << ", " << free.top << " - " << free.right << ", "
                                         << free.bottom << "]";
}

TEST_F(HudLayout, TheFramingsPartsAndFreeAreasAgreeWithTheMovie)
{
    // 16:9, 4:3, and a wider and a narrower screen than either, where the stage shows more sea.
    const HudScreen screens[] = {{1280, 720}, {960, 720}, {2560, 1080}, {1280, 1024}};
    for (const HudScreen& screen : screens)
    {
        // The framing is given only this ratio and the player count, about 1.78 for the first
        // screen and 1.25 for the last, while the movie gets the size in pixels.
        const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
        for (uint32_t players = 2; players <= 4; ++players)
        {
            SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height) + ", " +
                         std::to_string(players) + " players");
            const HudParts parts = GetHudParts(aspect, players);
            // Fatal because the loop below indexes the framing's panels up to the player count.
            ASSERT_EQ(parts.panels.Size(), players);
            // Over every player's turn: the turn marks and the disc's ring move with it.
            std::vector<StageBox> panels(players);
            StageBox disc;
            StageBox button;
            StageBox frame;
            for (uint32_t current = 0; current < players; ++current)
            {
                StartMatch(screen, players, current);
                for (uint32_t i = 0; i < players; ++i)
                {
                    // The instance number in the path is the index that StartMatch gave to
                    // AddPlayerPanel.
                    panels[i].Add(Part(("_root.PlayerPanelInstance" + std::to_string(i)).c_str()));
                }
                disc.Add(Part("_root.timerDisc"));
                button.Add(Part("_root.generalMenu"));
                frame.Add(Part("_root.actionFrame"));
            }
            for (uint32_t i = 0; i < players; ++i)
            {
                // The framing's rectangle must match the union over the turns, so one that is too
                // large fails just as one that is too small.
                EXPECT_TRUE(Fits(ToStage(parts.panels.At(i)), panels[i])) << "panel " << i;
            }
            EXPECT_TRUE(Fits(ToStage(parts.actionFrame), frame)) << "action frame";
            EXPECT_TRUE(Fits(ToStage(parts.endTurn), button)) << "end-turn button";
            // The disc's pips stop at the match's players; its part is drawn for four.
            EXPECT_TRUE(Holds(ToStage(parts.disc), disc)) << "timer disc";
            // With four players each pip is drawn, so the disc has to fill its rectangle and the
            // exact check applies as well.
            if (players == 4)
            {
                EXPECT_TRUE(Fits(ToStage(parts.disc), disc)) << "timer disc";
            }

            const HudFreeAreas areas = GetHudFreeAreas(aspect, players);
            // Each free area is checked against the boxes gathered over all the turns, so it must
            // stay clear whoever is playing.
            for (const ScreenArea& area : {areas.between, areas.beside, areas.across})
            {
                const StageBox free = ToStage(area);
                for (const StageBox& panel : panels)
                {
                    EXPECT_TRUE(Apart(free, panel));
                }
                EXPECT_TRUE(Apart(free, disc));
                EXPECT_TRUE(Apart(free, button));
                EXPECT_TRUE(Apart(free, frame));
            }
        }
    }
    // The log gathers over all the screens and player counts. The message is evaluated only on
    // failure, so front() is not called on an empty list.
    EXPECT_TRUE(m_kit.log->lines.empty()) << m_kit.log->lines.front();
}
} // namespace

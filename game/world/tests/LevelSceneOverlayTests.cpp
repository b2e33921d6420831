// The overlay's frame-rate box, debug texts and the notification queue, against a recording HUD.

#include "model/Board.h"
#include "model/Tile.h"
#include "world/LevelSceneHud.h"
#include "world/LevelSceneOverlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Turns each HUD call into a line of text in the order it arrives, so a test can compare the order
// of the calls as well as their contents.
class RecordingHud : public LevelSceneHud
{
public:
    void SetTurnTime(int32_t seconds) override { calls.push_back("time " + std::to_string(seconds)); }
    void SetFrameRateVisible(bool visible) override { calls.push_back(visible ? "rate shown" : "rate hidden"); }
    void SetFrameRateText(const String& text) override { calls.push_back(std::string("rate ") + text.Text()); }
    void UpdateHudMovie(float) override { calls.push_back("movie"); }
    void ShowNotificationDialog(const WideString& text) override
    {
        calls.push_back("show " + std::string(WideToUtf8(text).Text()));
    }
    void HideNotificationDialog() override { calls.push_back("hide"); }

    // Grows until a test clears it; back() is the latest call.
    std::vector<std::string> calls;
};

// Moves by whatever the test puts in step at each tick.
class SteppedTimer : public Timer
{
public:
    float step = 0.0f;

protected:
    // Left empty so that the step set by the test is the only thing that moves the clock.
    void RestartBaseline() override {}
    float Advance(float t) override { return t + step; }
};

TEST(FrameRate, TheRateIsPrintedFourWideWithOneDecimal)
{
    EXPECT_STREQ(FormatFrameRate(60.0f).Text(), "$60.0 FPS");
    EXPECT_STREQ(FormatFrameRate(9.5f).Text(), "$ 9.5 FPS");
    // Four is a minimum width: 9.5 is padded with a space, while 123.44 takes five characters and
    // loses its second decimal.
    EXPECT_STREQ(FormatFrameRate(123.44f).Text(), "$123.4 FPS");
}

TEST(FrameRate, TheBoxReportsTheAverageOfHalfASecondOrMore)
{
    auto timer = std::make_unique<SteppedTimer>();
    // Taken before the overlay takes over the timer. Moving the pointer leaves the object where it
    // is, so the reference holds as long as the overlay lives.
    SteppedTimer& clock = *timer;
    LevelSceneOverlay overlay(std::move(timer));
    RecordingHud hud;

    // Off: hidden, and frames are not counted.
    overlay.CountRenderedFrame();
    // With counting off, the update hides the box and sends no rate text, and the frame counted
    // before it leaves the count at 0.
    overlay.UpdateFrameRate(hud);
    EXPECT_EQ(overlay.GetRenderedFrameCount(), 0u);
    EXPECT_EQ(hud.calls, std::vector<std::string>{"rate hidden"});

    overlay.SetFrameCounting(true);
    hud.calls.clear();
    clock.step = 0.25f;
    for (int i = 0; i < 15; ++i)
    {
        overlay.CountRenderedFrame();
    }
    overlay.UpdateFrameRate(hud);
    // A quarter second is too short to report.
    EXPECT_EQ(hud.calls, std::vector<std::string>{"rate shown"});
    for (int i = 0; i < 15; ++i)
    {
        overlay.CountRenderedFrame();
    }
    // The frames and the time of the short first interval carry over: 15 + 15 frames in 0.25 +
    // 0.25 s are 60 a second. Exactly half a second is enough to report.
    overlay.UpdateFrameRate(hud);
    EXPECT_EQ(hud.calls.back(), "rate $60.0 FPS");
    EXPECT_EQ(overlay.GetRenderedFrameCount(), 0u);

    // Counting starts again from the report.
    clock.step = 2.0f;
    for (int i = 0; i < 19; ++i)
    {
        overlay.CountRenderedFrame();
    }
    // 19 frames in 2.0 s make 9.5. The 30 frames reported before must not count again, or the rate
    // would be 24.5.
    overlay.UpdateFrameRate(hud);
    EXPECT_EQ(hud.calls.back(), "rate $ 9.5 FPS");
    EXPECT_STREQ(overlay.GetFrameRateText().Text(), "$ 9.5 FPS");
}

TEST(OverlayTexts, TimingSaysFrameForOneAndRemainingTilesCountsStandingOnes)
{
    // One frame in 0.25 s is 1 / 0.25 = 4 frames a second, and a single frame takes the singular.
    EXPECT_STREQ(FormatAiTiming(0.25f, 1, 4).Text(), "Vuzodu Vivuz's speed: 250 ms, 1 frame, 4.000000 fps, 4 ticks");
    // Half a millisecond is shown as 1 ms, so the time is rounded and not cut off. Zero frames
    // take the plural.
    const std::string none = FormatAiTiming(0.0005f, 0, 2).Text();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rate after it open.
    EXPECT_EQ(none.rfind("Vuzodu Vivuz's speed: 1 ms, 0 frames, ", 0), 0u) << none;
    const std::string two = FormatAiTiming(0.5f, 2, 3).Text();
    EXPECT_EQ(two.rfind("Vuzodu Vivuz's speed: 500 ms, 2 frames, 4", 0), 0u) << two;

    Board board(2, 2, nullptr);
    board.GetTile(0)->SetState(kTileStanding);
    board.GetTile(1)->SetState(kTileCollapsing);
    board.GetTile(3)->SetState(kTileStanding);
    board.GetTile(2)->SetState(kTileCollapsed);
    // Only tiles 0 and 3 count; a tile that is still collapsing is already left out.
    EXPECT_STREQ(FormatRemainingTiles(board).Text(), "Remaining tiles: 2");
}

TEST(OverlayOrder, TurnTimerOnlyWithALimitAndTheMovieOnlyOnceShown)
{
    LevelSceneOverlay overlay(std::make_unique<SteppedTimer>());
    RecordingHud hud;
    OverlayFrame frame;
    frame.timeLimit = kTimeLimit60;
    frame.turnTimeLeft = 41.9f;
    overlay.Draw(frame, hud);
    // The seconds are cut, not rounded, so 41.9 shows as 41. The turn time is sent before the
    // frame-rate box, and the movie is not updated while the HUD is not shown.
    EXPECT_EQ(hud.calls, (std::vector<std::string>{"time 41", "rate hidden"}));

    hud.calls.clear();
    frame.timeLimit = kTimeLimitUnlimited;
    frame.hudShown = true;
    overlay.Draw(frame, hud);
    // The frame still holds 41.9 s, but without a limit no time is sent. The movie update comes
    // last.
    EXPECT_EQ(hud.calls, (std::vector<std::string>{"rate hidden", "movie"}));
}

TEST(Notifications, ThreeShowFourSecondsEachFrozenWhilePausedThenTheDialogGoes)
{
    NotificationQueue queue;
    RecordingHud hud;
    EXPECT_FALSE(queue.IsActive());
    queue.Queue(WideString(u"first"));
    queue.Queue(WideString(u"second"));
    queue.Queue(WideString(u"third"));
    EXPECT_TRUE(queue.IsActive());

    // Frames of 0.5 s; a message shows when the queue is idle, and the next one the frame after the
    // last one expired.
    std::vector<std::string> shownAt;
    // Runs on across the calls of run, so the paused frames are numbered too: 0 shows the first
    // text, 1 to 100 are paused and 101 to 160 play on.
    int frame = 0;
    auto run = [&](int frames, float seconds) {
        for (int i = 0; i < frames; ++i, ++frame)
        {
            // Only the calls made by this update are copied, each with the number of its frame.
            const size_t before = hud.calls.size();
            queue.Update(seconds, hud);
            for (size_t c = before; c < hud.calls.size(); ++c)
            {
                shownAt.push_back(std::to_string(frame) + " " + hud.calls[c]);
            }
        }
    };
    run(1, 0.5f);
    // The update that shows a text takes nothing off its time, so the full 4 s remain.
    EXPECT_EQ(queue.GetTimeLeft(), 4.0f);
    // Paused: the first message stays however long the pause lasts.
    run(100, 0.0f);
    EXPECT_EQ(queue.GetTimeLeft(), 4.0f);
    EXPECT_TRUE(queue.IsShowing());
    run(60, 0.5f);
    // The first text reaches 0 in frame 108, expires in 109 and gives way in 110. The others take
    // ten frames each in the same way, and the third expires in 129. The dialog is hidden only
    // then, with no text left waiting; between texts it stays up.
    const std::vector<std::string> expected = {
        "0 show $first",
        // 4.0 s reach 0 after 8 frames; a message expires in the frame its time drops below 0.
        "110 show $second",
        "120 show $third",
        "129 hide",
    };
    EXPECT_EQ(shownAt, expected);
    EXPECT_FALSE(queue.IsActive());

    // A text queued later starts again from idle.
    queue.Queue(WideString(u"fourth"));
    // The idle queue shows the text in its very next update.
    run(1, 0.5f);
    EXPECT_EQ(hud.calls.back(), "show $fourth");
}
} // namespace

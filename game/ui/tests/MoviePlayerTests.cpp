// The movie player over a scripted video and a served subtitle movie: file names by language, a
// second Open, the end of the video, and Stop.
#include "Movie/GFxMovieView.h"
#include "Movie/tests/MovieTestSupport.h"
#include "Video/VideoPlayer.h"
#include "ui/MoviePlayer.h"
#include "ui/UiSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Plays for a set number of Advance calls after Play; writes down its calls.
class ScriptedVideo final : public VideoPlayer
{
public:
    void Open(const char* path) override { calls.push_back(std::string("Open ") + path); }
    void Close() override
    {
        // Logged, so a test can see where the player closes the video relative to its opens. Stop
        // and Play leave no entry in the list.
        calls.push_back("Close");
        playing = false;
    }
    void Play() override { playing = true; }
    bool IsPlaying() const override { return playing; }
    void Stop() override { playing = false; }
    void GotoFrame(int32_t, int32_t, int32_t) override {}
    void Draw() override { calls.push_back("Draw"); }
    void Advance() override
    {
        // A video that is not playing uses up no frames, because the count is only reached when
        // playing is true. From 3, the first two calls leave 2 and 1, and the third reaches 0 and
        // ends playback. Neither Open nor Play refills the count.
        if (playing && --framesLeft <= 0)
        {
            playing = false;
        }
    }

    std::vector<std::string> calls;
    bool playing = false;
    int framesLeft = 3;
};

class MoviePlayerFixture : public ::testing::Test
{
protected:
    MoviePlayerFixture()
    {
        opener = SharedPtr<MovieTest::MemoryOpener>(new MovieTest::MemoryOpener());
        // Only these two languages are served. Language 2 asks for the _FR movie and finds no
        // file, which the test of a video without subtitles relies on.
        for (const char* suffix : {"_EN", "_GE"})
        {
            const std::string name = std::string("intro_subtitles") + suffix;
            // The folder and the file share one name, as in
            // Movies/intro_subtitles_EN/intro_subtitles_EN.gfx. The key must match the path the
            // player asks for.
            opener->files["Movies/" + name + "/" + name + ".gfx"] = WriteMovieFile(MovieTest::Movie("", 60));
        }
        ui.GetLoader().SetState(GFxState_FileOpener, opener);
    }

    UiSystem ui;
    SharedPtr<MovieTest::MemoryOpener> opener;
    ScriptedVideo video;
    // Declared last because it holds pointers to video and ui: members are destroyed in reverse
    // order, so the player goes while both still exist.
    MoviePlayer movie{&video, &ui};
};

TEST(MoviePlayerNames, TheLanguageChoosesTheSubtitleMovie)
{
    UiSystem ui;
    NullVideoPlayer video;
    MoviePlayer movie(&video, &ui);
    struct Case
    {
        int32_t language;
        const char* subtitles;
    };
    // Languages 0 to 4 each add a suffix. 7 stands for a number outside them, and its name gets no
    // suffix at all.
    const Case cases[] = {
        {0, "kzr_intro_movie_subtitles_NL/kzr_intro_movie_subtitles_NL"},
        {1, "kzr_intro_movie_subtitles_EN/kzr_intro_movie_subtitles_EN"},
        {2, "kzr_intro_movie_subtitles_FR/kzr_intro_movie_subtitles_FR"},
        {3, "kzr_intro_movie_subtitles_GE/kzr_intro_movie_subtitles_GE"},
        {4, "kzr_intro_movie_subtitles_SP/kzr_intro_movie_subtitles_SP"},
        {7, "kzr_intro_movie_subtitles/kzr_intro_movie_subtitles"},
    };
    for (const Case& c : cases)
    {
        // One player takes all the cases in turn, so each Open must also replace the names left by
        // the one before.
        movie.Open(String("kzr_intro_movie"), c.language);
        EXPECT_STREQ(movie.GetVideoPath().Text(), "kzr_intro_movie.ogv");
        EXPECT_STREQ(movie.GetSubtitleMovieName().Text(), c.subtitles) << c.language;
    }
}

TEST_F(MoviePlayerFixture, SubtitlesRunWhileTheVideoPlaysAndStayDrawnAfterItsLastFrame)
{
    movie.Open(String("intro"), 3);
    ASSERT_NE(movie.GetSubtitles(), nullptr);
    EXPECT_EQ(movie.GetSubtitles()->GetName(), "Movies/intro_subtitles_GE/intro_subtitles_GE.gfx");
    EXPECT_FALSE(movie.IsPlaying()) << "nothing runs before Play";
    movie.Play();
    EXPECT_TRUE(movie.IsPlaying());
    // Read after Play, so that the comparison below measures only what the two updates moved.
    const uint32_t first = movie.GetSubtitles()->GetCurrentFrame();
    movie.Update(0.1f);
    movie.Update(0.1f);
    const uint32_t running = movie.GetSubtitles()->GetCurrentFrame();
    EXPECT_GT(running, first);
    EXPECT_TRUE(movie.IsPlaying());
    // The video's third frame is its last: from then on the subtitles hold still.
    movie.Update(0.1f);
    EXPECT_FALSE(movie.IsPlaying());
    const uint32_t atEnd = movie.GetSubtitles()->GetCurrentFrame();
    // A longer step than the earlier ones, which did move the subtitles, so a movie still
    // advancing would show it here.
    movie.Update(0.5f);
    EXPECT_EQ(movie.GetSubtitles()->GetCurrentFrame(), atEnd);
    // Drops the Open entry, so the comparison below holds just what Draw adds: the ended video is
    // still drawn, exactly once.
    video.calls.clear();
    movie.Draw(nullptr);
    EXPECT_EQ(video.calls, std::vector<std::string>{"Draw"});
}

TEST_F(MoviePlayerFixture, ASecondOpenClosesTheFirstVideoAndReplacesItsSubtitles)
{
    movie.Open(String("intro"), 1);
    ASSERT_NE(movie.GetSubtitles(), nullptr);
    EXPECT_EQ(movie.GetSubtitles()->GetName(), "Movies/intro_subtitles_EN/intro_subtitles_EN.gfx");
    movie.Play();
    movie.Update(0.1f);
    movie.Open(String("intro"), 3);
    // The whole list is compared, so it also shows that the first Open closes nothing and that the
    // old video is closed before the new one opens.
    EXPECT_EQ(video.calls, (std::vector<std::string>{"Open intro.ogv", "Close", "Open intro.ogv"}));
    // The new view may reuse the freed one's address: the name tells them apart.
    ASSERT_NE(movie.GetSubtitles(), nullptr);
    EXPECT_EQ(movie.GetSubtitles()->GetName(), "Movies/intro_subtitles_GE/intro_subtitles_GE.gfx");
    EXPECT_FALSE(movie.IsPlaying());
}

TEST_F(MoviePlayerFixture, AStoppedMovieKeepsItsPlayingFlagUntilTheNextOpen)
{
    movie.Open(String("intro"), 1);
    movie.Play();
    movie.Update(0.1f);
    movie.Stop();
    // Close has already cleared the video's own flag, so this true can only come from state the
    // player keeps itself.
    EXPECT_TRUE(movie.IsPlaying());
    EXPECT_EQ(movie.GetSubtitles(), nullptr);
    EXPECT_FALSE(movie.IsActive());
    EXPECT_EQ(video.calls.back(), "Close");
    movie.Open(String("intro"), 1);
    EXPECT_FALSE(movie.IsPlaying());
}

TEST_F(MoviePlayerFixture, WithoutItsSubtitleMovieTheVideoPlaysAlone)
{
    // Language 2 leads to intro_subtitles_FR, which the fixture does not serve.
    movie.Open(String("intro"), 2);
    ASSERT_NE(movie.GetSubtitles(), nullptr);
    EXPECT_EQ(movie.GetSubtitles()->GetFrameCount(), 0u) << "an empty movie stands in";
    movie.Play();
    movie.Update(0.1f);
    EXPECT_TRUE(movie.IsPlaying());
    movie.Draw(nullptr);
    EXPECT_EQ(video.calls.back(), "Draw");
}

TEST(MoviePlayerWithoutVideo, EndsAtTheFirstUpdate)
{
    MoviePlayer movie(nullptr, nullptr);
    movie.Open(String("kzr_intro_movie"), 1);
    movie.Play();
    // A step of no time is enough: with no video to wait for, the end does not depend on the time
    // passed.
    movie.Update(0.0f);
    EXPECT_FALSE(movie.IsPlaying());
    movie.Draw(nullptr);
    movie.Stop();
}
} // namespace

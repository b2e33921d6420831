// The frame times a match prints when it ends.

#include "app/FrameTimes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
std::string Printed(FrameTimes& times)
{
    std::FILE* file = std::tmpfile();
    times.PrintAndReset(file);
    std::rewind(file);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof(line), file) != nullptr;
    std::fclose(file);
    return read ? line : "";
}

TEST(FrameTimes, NearestRankPercentilesOfThePasses)
{
    struct Case
    {
        std::vector<double> milliseconds;
        double p50;
        double p95;
    };
    const Case cases[] = {
        {{}, 0.0, 0.0},
        {{40.0}, 40.0, 40.0},
        // Twenty passes: the 10th and the 19th in order; one stall of the twenty is not the p95.
        {{20, 1, 19, 2, 18, 3, 17, 4, 16, 5, 15, 6, 14, 7, 13, 8, 12, 9, 11, 10}, 10.0, 19.0},
        // Twenty-one: the 11th and the 20th.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 250}, 11.0, 20.0},
    };
    for (const Case& c : cases)
    {
        FrameTimes times;
        for (double ms : c.milliseconds)
        {
            times.Add(ms / 1000.0);
        }
        EXPECT_DOUBLE_EQ(times.GetPercentile(50) * 1000.0, c.p50) << c.milliseconds.size();
        EXPECT_DOUBLE_EQ(times.GetPercentile(95) * 1000.0, c.p95) << c.milliseconds.size();
    }
}

TEST(FrameTimes, PassesAreTheGapsBetweenTheirStartsAndEachMatchPrintsItsOwn)
{
    using std::chrono::milliseconds;
    const FrameTimes::Clock::time_point start{};
    FrameTimes times;
    times.OnPass(start);
    EXPECT_EQ(times.GetCount(), 0u);
    times.OnPass(start + milliseconds(30));
    times.OnPass(start + milliseconds(50));
    times.OnPass(start + milliseconds(100));
    EXPECT_EQ(Printed(times), "Frame time over 3 frames: p50 30.0 ms, p95 50.0 ms\n");

    // The next match counts from its own first pass, not from the last one of the match before.
    times.OnPass(start + milliseconds(5000));
    EXPECT_EQ(Printed(times), "");
    times.OnPass(start + milliseconds(6000));
    times.OnPass(start + milliseconds(6016));
    EXPECT_EQ(Printed(times), "Frame time over 1 frames: p50 16.0 ms, p95 16.0 ms\n");
}
} // namespace

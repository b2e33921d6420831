// The shell's arc, its clock, the scream before the impact and the arrival.

#include "events/ActionContext.h"
#include "model/MatchClock.h"
#include "world/SelectionVisuals.h"
#include "world/ShellVisual.h"

#include <gtest/gtest.h>

namespace
{
class SteadyClock : public MatchClock
{
public:
    float GetFrameSeconds() const override { return seconds; }
    TimeLimit GetTimeLimit() const override { return kTimeLimit60; }
    float seconds = 1.0f / 30.0f;
};

TEST(ShellFlightPath, TheApexLiesFortyAboveTheHigherEndAndTheEndsAreTheCallers)
{
    struct Case
    {
        const char* what;
        Vector3 from, to;
        float apex;
        float peak;
        bool reversed;
    };
    const Case cases[] = {
        {"level", Vector3(0, 18, 0), Vector3(50, 18, 0), 0.5f, 58.0f, false},
        {"rise of 12 over 50", Vector3(0, 0, 0), Vector3(0, 12, -50), 0.5327f, 52.0f, false},
        {"downhill from the barrel", Vector3(0, 12, -50), Vector3(0, 0, 0), 0.5327f, 52.0f, true},
        {"target with no layers", Vector3(23.3f, 30, 0), Vector3(69.9f, 0, 0), 0.0f, 70.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ShellFlightPath path(c.from, c.to, 40.0f);
        EXPECT_EQ(path.IsReversed(), c.reversed);
        if (c.apex > 0.0f)
        {
            EXPECT_NEAR(path.GetApexParameter(), c.apex, 1e-4f);
        }
        for (float t : {0.0f, 1.0f})
        {
            const Vector3 expected = t == 0.0f ? c.from : c.to;
            const Vector3 point = path.GetPoint(t);
            EXPECT_NEAR(point.x, expected.x, 1e-3f);
            EXPECT_NEAR(point.y, expected.y, 1e-3f);
            EXPECT_NEAR(point.z, expected.z, 1e-3f);
        }
        // The top, measured from the lower end, is 40 above the higher one.
        const float s = path.GetApexParameter();
        const float top = path.GetPoint(c.reversed ? 1.0f - s : s).y;
        EXPECT_NEAR(top, c.peak, 1e-3f);
        for (float t = 0.0f; t <= 1.0f; t += 0.01f)
        {
            EXPECT_LE(path.GetPoint(t).y, c.peak + 1e-3f);
        }
    }
}

TEST(ShellFlightPath, PointsOnOneVerticalGiveTheStraightSegment)
{
    // A hop in place has no horizontal distance: no division by zero.
    const ShellFlightPath path(Vector3(5, 6, 7), Vector3(5, 18, 7), 40.0f);
    const Vector3 middle = path.GetPoint(0.5f);
    EXPECT_FLOAT_EQ(middle.x, 5.0f);
    EXPECT_FLOAT_EQ(middle.y, 12.0f);
    EXPECT_FLOAT_EQ(middle.z, 7.0f);
    EXPECT_FLOAT_EQ(path.GetApexParameter(), 0.5f);
}

TEST(ShellTimeLaw, EveryFlightLastsBetweenTheTwoLimitsAndRunsFromZeroToOne)
{
    struct Case
    {
        float apex;
        float duration;
    };
    for (const Case& c : {Case{0.5f, 2.0761f}, Case{1.0f, 1.6823f}, Case{0.5327f, 0.0f}})
    {
        SCOPED_TRACE(c.apex);
        const ShellTimeLaw law(c.apex);
        if (c.duration > 0.0f)
        {
            EXPECT_NEAR(law.GetDuration(), c.duration, 1e-4f);
        }
        EXPECT_GE(law.GetDuration(), 1.6823f - 1e-4f);
        EXPECT_LE(law.GetDuration(), 2.0761f + 1e-4f);
        EXPECT_FLOAT_EQ(law.GetParameter(0.0f), 0.0f);
        EXPECT_NEAR(law.GetParameter(law.ascentDuration), c.apex, 1e-5f);
        EXPECT_NEAR(law.GetParameter(law.GetDuration()), 1.0f, 1e-5f);
        float previous = -1.0f;
        for (float tau = 0.0f; tau <= law.GetDuration(); tau += 0.01f)
        {
            const float s = law.GetParameter(tau);
            EXPECT_GT(s, previous);
            previous = s;
        }
    }
}

TEST(ShellVisual, FliesOnlyFromTheShotScreamsInTheLastSecondsAndArrivesOnce)
{
    for (float frame : {1.0f / 30.0f, 1.0f / 60.0f, 0.1f, 0.5f})
    {
        SCOPED_TRACE(frame);
        SteadyClock clock;
        clock.seconds = frame;
        ShellVisual shell(nullptr, nullptr, nullptr, 0, 1, CreateActionTimer(&clock));
        const float duration = shell.GetTimeLaw().GetDuration();
        EXPECT_NEAR(duration, 2.0761f, 1e-4f);
        // Before the shot an update moves nothing.
        shell.Update();
        EXPECT_FALSE(shell.HasArrived());
        EXPECT_FALSE(shell.IsFlightSoundStarted());
        shell.StartTrail();
        double time = 0.0;
        int updates = 0;
        while (!shell.HasArrived() && updates < 10000)
        {
            const bool screamBefore = shell.IsFlightSoundStarted();
            shell.Update();
            time += frame;
            ++updates;
            const bool due = static_cast<double>(duration) - time <= kShellScreamLead + 1e-6;
            if (!screamBefore)
            {
                // The scream starts in the first update with at most 0.84 s left.
                EXPECT_EQ(shell.IsFlightSoundStarted(), due || shell.HasArrived()) << time;
            }
        }
        EXPECT_TRUE(shell.HasArrived());
        EXPECT_NEAR(time, duration, frame + 1e-4);
        const Vector3 landed = shell.GetPosition();
        shell.Update();
        EXPECT_TRUE(shell.HasArrived());
        EXPECT_FLOAT_EQ(shell.GetPosition().x, landed.x);
        EXPECT_FLOAT_EQ(shell.GetPosition().y, landed.y);
    }
}
} // namespace

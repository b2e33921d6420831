#include "app/DisplayModeRequest.h"

#include <gtest/gtest.h>

namespace
{

class DisplayModeRequests : public testing::Test
{
protected:
    void TearDown() override { ResetDisplayModeRequests(); }
};

TEST_F(DisplayModeRequests, ARequestIsAppliedOnceWhenItDiffers)
{
    const CurrentDisplayMode fullHd = {true, 1920, 1080, true};
    DisplayModeRequest out;
    EXPECT_FALSE(HasDisplayModeRequest());
    EXPECT_FALSE(GetDisplayModeRequest(out));
    EXPECT_FALSE(TakeDisplayModeToApply(fullHd, out));

    // The same mode as now: nothing to do.
    PostDisplayModeRequest(1920, 1080, 1, 1);
    EXPECT_FALSE(TakeDisplayModeToApply(fullHd, out));

    struct Case
    {
        DisplayModeRequest request;
    };
    const Case cases[] = {
        {{1920, 1080, 0, 1}}, // full screen off (Alt+Enter)
        {{1920, 1000, 1, 1}},
        {{1280, 1080, 1, 1}},
        {{1920, 1080, 2, 0}}, // any nonzero value is full screen; vertical sync differs
    };
    for (const Case& c : cases)
    {
        PostDisplayModeRequest(c.request.width, c.request.height, c.request.fullscreen, c.request.verticalSync);
        ASSERT_TRUE(TakeDisplayModeToApply(fullHd, out));
        EXPECT_EQ(out.width, c.request.width);
        EXPECT_EQ(out.height, c.request.height);
        EXPECT_EQ(out.fullscreen, c.request.fullscreen);
        EXPECT_EQ(out.verticalSync, c.request.verticalSync);
        // The device refused it and the mode is unchanged: it is not applied again.
        EXPECT_FALSE(TakeDisplayModeToApply(fullHd, out));
        EXPECT_TRUE(HasDisplayModeRequest());
        ASSERT_TRUE(GetDisplayModeRequest(out));
        EXPECT_EQ(out.width, c.request.width);
    }
}

TEST_F(DisplayModeRequests, ToggleIsTakenOncePerRequest)
{
    EXPECT_FALSE(TakeDisplayModeToggle());
    RequestDisplayModeToggle();
    RequestDisplayModeToggle(); // key repeat before the pass
    EXPECT_TRUE(TakeDisplayModeToggle());
    EXPECT_FALSE(TakeDisplayModeToggle());
}

} // namespace

// The system platform's pointer over a real window on the test display: a pointer moved without a
// button (as a tool or a warp moves it) must be read where it is, not where the last click was.
#include "Input/InputPlatform.h"
#include "Render/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

bool WarpDisplayPointer(int x, int y);

namespace
{

bool DisplayAvailable()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

void DrainMessages()
{
    QueuedWindowMessage message;
    while (PeekWindowMessage(message))
    {
        DispatchWindowMessage(message);
    }
}

TEST(SystemPointer, FollowsAMoveWithoutAButton)
{
    if (!DisplayAvailable())
    {
        const char* required = std::getenv("VELLMOOR_IMAGE_TESTS");
        if (required != nullptr && std::strcmp(required, "required") == 0)
        {
            FAIL() << "image tests are required but DISPLAY is not set";
        }
        GTEST_SKIP() << "no display";
    }
    Window window(String("pointer"), 320, 240, 0);
    ASSERT_TRUE(window.IsOpen());
    InputPlatform& platform = GetSystemInputPlatform();

    struct Case
    {
        int x;
        int y;
    };
    // The first read fills whatever the system layer keeps; the later moves must still be seen.
    for (const Case& c : {Case{40, 30}, Case{100, 60}, Case{250, 200}, Case{100, 60}})
    {
        ASSERT_TRUE(WarpDisplayPointer(c.x, c.y));
        int x = -1;
        int y = -1;
        int width = 0;
        int height = 0;
        // The move's events reach the window's own connection in order; drains until they have come,
        // with room for a busy display server.
        for (int i = 0; i < 5000 && !(x == c.x && y == c.y); ++i)
        {
            if (i > 0)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            DrainMessages();
            ASSERT_TRUE(platform.GetPointer(&window, x, y, width, height));
        }
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 240);
    }
}

} // namespace

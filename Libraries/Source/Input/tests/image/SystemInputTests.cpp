// Real input on the display that the test script starts: keys and clicks sent with xdotool reach
// the game's input front through the window's events and SDL's key and button states.
#include "Input/GameInput.h"
#include "Input/InputManager.h"
#include "Input/InputPlatform.h"
#include "Render/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// PointerWarp.cpp: the X headers' Window clashes with the engine's.
bool WarpDisplayPointer(int x, int y);

namespace
{
bool Required()
{
    const char* value = std::getenv("VELLMOOR_IMAGE_TESTS");
    return value != nullptr && std::strcmp(value, "required") == 0;
}

bool HaveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

bool HaveXdotool()
{
    return std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

class SystemInput : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveDisplay() || !HaveXdotool())
        {
            if (Required())
            {
                FAIL() << "a display and xdotool are required";
            }
            GTEST_SKIP() << "no display or no xdotool";
        }
        ClearWindowMessages();
        window = new Window(String("Vellmoor input"), 320, 240, 0);
        ASSERT_TRUE(window->IsOpen());
        xid = XidOf(static_cast<SDL_Window*>(window->GetHandle()));
        ASSERT_NE(xid, 0u);
        CreateInputManager(window);
        input = new GameInput(320, 240);
        ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(xid)));
        ASSERT_TRUE(RunUntil([&] { return InputManager::Instance()->HasKeyboard() && InputManager::Instance()->IsEnabled(); }));
    }

    void TearDown() override
    {
        delete input;
        DestroyInputManager();
        delete other;
        delete window;
        ClearWindowMessages();
    }

    // The X window of an SDL window, found by its title.
    static unsigned long XidOf(SDL_Window* handle)
    {
        const std::string command = std::string("timeout 20 xdotool search --sync --name '^") + SDL_GetWindowTitle(handle) + "$'";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
        {
            return 0;
        }
        unsigned long id = 0;
        if (std::fscanf(pipe, "%lu", &id) != 1)
        {
            id = 0;
        }
        pclose(pipe);
        return id;
    }

    static bool Xdotool(const std::string& arguments)
    {
        return std::system(("timeout 20 xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    }

    // One frame as the main loop makes it: the events drained, then the input update.
    void Frame()
    {
        QueuedWindowMessage message;
        while (PeekWindowMessage(message))
        {
            DispatchWindowMessage(message);
        }
        input->Forward(0.0f);
        ++frames;
    }

    // Frames until the condition holds after one; false after 20 s without it.
    bool RunUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            Frame();
            if (condition())
            {
                return true;
            }
            SDL_Delay(5);
        }
        return false;
    }

    Window* window = nullptr;
    // A second window of ours: the focus events of a window the program does not know go to the
    // first one.
    Window* other = nullptr;
    GameInput* input = nullptr;
    unsigned long xid = 0;
    int frames = 0;
};
} // namespace

TEST_F(SystemInput, EscapePressesOneThirtyAndThirtyThreeInOneFrameOnly)
{
    ASSERT_TRUE(Xdotool("keydown Escape"));
    ASSERT_TRUE(RunUntil([&] { return input->IsActionDown(30); }));
    EXPECT_TRUE(input->IsActionPressed(1));
    EXPECT_TRUE(input->IsActionPressed(30));
    EXPECT_TRUE(input->IsActionPressed(33));
    for (int i = 0; i < 5; ++i)
    {
        Frame();
        EXPECT_TRUE(input->IsActionDown(30));
        EXPECT_FALSE(input->IsActionPressed(30));
    }
    ASSERT_TRUE(Xdotool("keyup Escape"));
    EXPECT_TRUE(RunUntil([&] { return input->IsActionReleased(30); }));
}

TEST_F(SystemInput, AClickPressesThenReleasesThirtySeven)
{
    ASSERT_TRUE(Xdotool("mousemove --window " + std::to_string(xid) + " 100 60"));
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(RunUntil([&] { return input->IsActionPressed(37); }));
    float x = 0.0f;
    float y = 0.0f;
    input->GetPointerPosition(x, y);
    EXPECT_NEAR(x, 100.0f, 1.0f);
    EXPECT_NEAR(y, 60.0f, 1.0f);
    ASSERT_TRUE(Xdotool("mouseup 1"));
    EXPECT_TRUE(RunUntil([&] { return input->IsActionReleased(37); }));
    EXPECT_FALSE(input->IsActionDown(37));
}

TEST_F(SystemInput, AKeyHeldAcrossAFocusChangeReadsHeldAfterIt)
{
    other = new Window(String("Vellmoor input elsewhere"), 100, 100, 0);
    ASSERT_TRUE(other->IsOpen());
    const unsigned long otherXid = XidOf(static_cast<SDL_Window*>(other->GetHandle()));
    // Opening it may have taken the focus.
    ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(xid)));
    ASSERT_TRUE(RunUntil([&] { return InputManager::Instance()->IsEnabled(); }));
    ASSERT_TRUE(Xdotool("keydown a"));
    ASSERT_TRUE(RunUntil([&] { return input->IsActionDown(40); }));
    ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(otherXid)));
    ASSERT_TRUE(RunUntil([&] { return !InputManager::Instance()->IsEnabled(); }));
    EXPECT_TRUE(input->IsActionDown(40));
    ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(xid)));
    ASSERT_TRUE(RunUntil([&] { return InputManager::Instance()->IsEnabled(); }));
    // The first poll after reactivation.
    EXPECT_TRUE(input->IsActionDown(40));
    EXPECT_FALSE(input->IsActionPressed(40));
    ASSERT_TRUE(Xdotool("keyup a"));
    EXPECT_TRUE(RunUntil([&] { return input->IsActionReleased(40); }));
}

TEST_F(SystemInput, CursorsComeFromTheirImagesAndAMissingOneHidesThePointer)
{
    // A 32-pixel square for the menu pointer only.
    std::vector<unsigned char> pixels(32 * 32 * 4, 0xFF);
    // Registered images stay in use for the rest of the run.
    static std::vector<unsigned char> png;
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    if (png.empty())
    {
        ASSERT_NE(stbi_write_png_to_func(append, &png, 32, 32, 4, pixels.data(), 32 * 4), 0);
        RegisterCursorImage(114, png.data(), png.size());
    }
    delete input;
    input = new GameInput(320, 240);
    ASSERT_TRUE(Xdotool("mousemove --window " + std::to_string(xid) + " 50 50"));
    input->SetCursor(0);
    EXPECT_TRUE(RunUntil([&] {
        return input->IsPointerInClient() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE && SDL_GetCursor() != SDL_GetDefaultCursor();
    }));
    input->SetCursor(1);
    EXPECT_TRUE(RunUntil([&] { return SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE; }));
    input->SetCursor(0);
    EXPECT_TRUE(RunUntil([&] { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }));
}

// A pointer moved without a button (as a tool or a warp moves it, outside the window's own
// connection) must be read where it is, not where the last click was.
TEST_F(SystemInput, ThePointerFollowsAMoveWithoutAButton)
{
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
        // The move's events reach the window's connection in order; frames until they have come.
        EXPECT_TRUE(RunUntil([&] {
            return platform.GetPointer(window, x, y, width, height) && x == c.x && y == c.y;
        })) << "read " << x << "," << y << " for " << c.x << "," << c.y;
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 240);
    }
}

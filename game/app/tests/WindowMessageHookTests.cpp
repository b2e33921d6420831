/*
 * These tests feed window messages to the hook and check what it leaves behind: the message marked
 * as handled, a quit message in the queue, or a display mode or size request for the main loop to
 * take. Some call the handler directly; others install it on a window and dispatch through that
 * window's listeners. The queue and the requests are shared by the whole process, so the fixture
 * empties both before and after each test. Taking a request or reading the queue also clears it,
 * so each check starts from nothing.
 */
#include "Render/Window.h"
#include "app/DisplayModeRequest.h"
#include "app/WindowMessageHook.h"

#include <gtest/gtest.h>

namespace
{

class WindowMessageHook : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetDisplayModeRequests();
        ClearWindowMessages();
    }
    void TearDown() override
    {
        ResetDisplayModeRequests();
        ClearWindowMessages();
    }
    // The quit messages waiting.
    int TakeQuits()
    {
        // Drains the whole queue, dropping messages of other kinds as well, so a second call
        // counts only what was posted since.
        int quits = 0;
        QueuedWindowMessage message;
        while (PeekWindowMessage(message))
        {
            quits += message.message == kWindowMessageQuit ? 1 : 0;
        }
        return quits;
    }
};

TEST_F(WindowMessageHook, WhatItTakes)
{
    struct Case
    {
        uint32_t message;
        uintptr_t wParam;
        bool handled;
        bool quits;
        bool toggles;
    };
    // A quit message is handled without posting another, which would otherwise keep the queue from
    // emptying. Enter toggles only as a system key, the form it has with Alt held; Alt+F4 is left
    // unhandled for the default processing.
    const Case cases[] = {
        {kWindowMessageClose, 0, true, true, false},
        {kWindowMessageDestroy, 0, true, true, false},
        {kWindowMessageQuit, 0, true, false, false},
        {kWindowMessageSysKeyDown, kKeyReturn, true, false, true},
        {kWindowMessageSysKeyDown, kKeyAlt, true, false, false},
        {kWindowMessageSysKeyDown, kKeyF10, true, false, false},
        {kWindowMessageSysKeyDown, kKeyF4, false, false, false},
        {kWindowMessageSysChar, 'x', true, false, false},
        {kWindowMessageKeyDown, kKeyReturn, false, false, false},
        {kWindowMessageActivate, kWindowActive, false, false, false},
    };
    for (const Case& c : cases)
    {
        WindowMessage message(nullptr, c.message, c.wParam, 0);
        HandleWindowMessage(message);
        EXPECT_EQ(message.IsHandled(), c.handled) << c.message << ' ' << c.wParam;
        // Taking both results in each round keeps one case's quit or toggle from being counted in
        // the next.
        EXPECT_EQ(TakeQuits(), c.quits ? 1 : 0) << c.message << ' ' << c.wParam;
        EXPECT_EQ(TakeDisplayModeToggle(), c.toggles) << c.message << ' ' << c.wParam;
    }
    // A message some listener already took is left alone.
    WindowMessage taken(nullptr, kWindowMessageClose, 0, 0);
    taken.SetHandled();
    HandleWindowMessage(taken);
    // The same close message posts one quit in the table above, so 0 shows that the handled mark
    // was respected.
    EXPECT_EQ(TakeQuits(), 0);
}

// A size change is kept for the main loop as a window size, the last one winning; a window with no
// area asks for nothing.
TEST_F(WindowMessageHook, ASizeChangeIsKeptForTheNextPass)
{
    uint32_t width = 0;
    uint32_t height = 0;
    // The width sits in the low 16 bits and the height in the next 16, so 800 | (720 << 16) means
    // 800x720. The final 0 is a window without area.
    for (const intptr_t lParam : {intptr_t{640 | (480 << 16)}, intptr_t{800 | (720 << 16)}, intptr_t{0}})
    {
        WindowMessage message(nullptr, kWindowMessageSize, 0, lParam);
        HandleWindowMessage(message);
        EXPECT_TRUE(message.IsHandled());
    }
    // The empty size came last and was handled, yet it must not replace the 800x720 kept before
    // it.
    ASSERT_TRUE(TakeWindowSize(width, height));
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(height, 720u);
    // Taking the size cleared it, so a resize is applied once.
    EXPECT_FALSE(TakeWindowSize(width, height));
    EXPECT_FALSE(TakeDisplayModeToggle());
}

TEST_F(WindowMessageHook, EveryAltEnterKeyDownTogglesRepeatsIncluded)
{
    Window window(String("Vellmoor"), 640, 480, 108);
    InstallWindowMessageHook(window);
    int toggles = 0;
    // The first value is a fresh press and the other two carry the flag of a key already down, as
    // auto-repeat sends them.
    for (intptr_t lParam : {kKeyAltHeld | 1, kKeyAltHeld | kKeyWasDown | 1, kKeyAltHeld | kKeyWasDown | 1})
    {
        Window::Dispatch(&window, kWindowMessageSysKeyDown, kKeyReturn, lParam);
        // Taken after each dispatch because the answer is only yes or no; several toggles left
        // waiting could not be counted.
        toggles += TakeDisplayModeToggle() ? 1 : 0;
    }
    EXPECT_EQ(toggles, 3);
    // Removed while the window still exists, since the call needs it.
    RemoveWindowMessageHook(window);
}

TEST_F(WindowMessageHook, ASecondInstallAddsTheSameListenerAgain)
{
    Window window(String("Vellmoor"), 640, 480, 108);
    InstallWindowMessageHook(window);
    InstallWindowMessageHook(window);
    EXPECT_EQ(window.GetListenerCount(), 2u);
    // Both entries run; the second finds the close already handled.
    Window::Dispatch(&window, kWindowMessageClose, 0, 0);
    EXPECT_EQ(TakeQuits(), 1);
    RemoveWindowMessageHook(window);
    EXPECT_EQ(window.GetListenerCount(), 1u);
    // The holder let go: the entry left behind has expired and is skipped.
    Window::Dispatch(&window, kWindowMessageSysKeyDown, kKeyReturn, 0);
    EXPECT_FALSE(TakeDisplayModeToggle());
    // Removing again with the holder already gone must not stand in the way of the install that
    // follows.
    RemoveWindowMessageHook(window);
    // Installed again, it works again.
    InstallWindowMessageHook(window);
    // The flags are 0 here: the message being a system key is enough, without the Alt bit.
    Window::Dispatch(&window, kWindowMessageSysKeyDown, kKeyReturn, 0);
    EXPECT_TRUE(TakeDisplayModeToggle());
    RemoveWindowMessageHook(window);
}

} // namespace

#include "Render/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Writes down what it is offered, marking handled what it is told to.
class Listener
{
public:
    Listener(std::vector<std::string>& log, const char* name, uint32_t takes = 0)
        : delegate(MakeDelegate(this, &Listener::OnMessage)), m_log(log), m_name(name), m_takes(takes)
    {
    }
    WindowMessageListener delegate;

private:
    void OnMessage(WindowMessage& message)
    {
        m_log.push_back(m_name + " " + std::to_string(message.GetMessage()) + (message.IsHandled() ? " handled" : ""));
        if (message.GetMessage() == m_takes)
        {
            message.SetHandled();
        }
    }
    std::vector<std::string>& m_log;
    std::string m_name;
    uint32_t m_takes;
};

class WindowMessages : public testing::Test
{
protected:
    void SetUp() override { ClearWindowMessages(); }
    void TearDown() override { ClearWindowMessages(); }
};

TEST_F(WindowMessages, ListenersRunInOrderAndExpiredOnesAreSkipped)
{
    std::vector<std::string> log;
    Window window(String("Vellmoor"), 640, 480, 108);
    Listener first(log, "first", kWindowMessageKeyDown);
    Listener second(log, "second");
    window.AddListener(first.delegate);
    window.AddListener(second.delegate);
    {
        Listener gone(log, "gone");
        window.AddListener(gone.delegate);
    }
    Window::Dispatch(&window, kWindowMessageKeyDown, 'A', 1);
    EXPECT_EQ(log, (std::vector<std::string>{"first 256", "second 256 handled"}));
    log.clear();

    // Removal takes the first entry of that listener only.
    window.AddListener(first.delegate);
    window.RemoveListener(first.delegate);
    Window::Dispatch(&window, kWindowMessageMouseMove, 0, MakePointParam(3, 4));
    EXPECT_EQ(log, (std::vector<std::string>{"second 512", "first 512"}));
    window.RemoveListener(first.delegate);
    window.RemoveListener(second.delegate);
}

TEST_F(WindowMessages, AnUnhandledCloseDestroysTheWindow)
{
    std::vector<std::string> log;
    Window* window = new Window(String("Vellmoor"), 640, 480, 108);
    Listener watcher(log, "watcher");
    window->AddListener(watcher.delegate);
    PostWindowMessage(window, kWindowMessageClose, 0, 0);
    PostWindowMessage(window, kWindowMessageKeyDown, 'A', 1);
    QueuedWindowMessage message;
    while (PeekWindowMessage(message))
    {
        DispatchWindowMessage(message);
    }
    // Destroyed by the close: the key that was queued for it goes nowhere.
    EXPECT_EQ(log, (std::vector<std::string>{"watcher 16", "watcher 2"}));
    delete window;
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(WindowMessages, TheQueueKeepsItsOrderAndTheQuitMessageHasNoWindow)
{
    Window window(String("Vellmoor"), 640, 480, 108);
    PostWindowMessage(&window, kWindowMessageKeyDown, 'A', 1);
    PostQuitMessage(7);
    PostWindowMessage(&window, kWindowMessageKeyUp, 'A', 1);
    QueuedWindowMessage message;
    ASSERT_TRUE(PeekWindowMessage(message));
    EXPECT_EQ(message.message, kWindowMessageKeyDown);
    ASSERT_TRUE(PeekWindowMessage(message));
    EXPECT_EQ(message.message, kWindowMessageQuit);
    EXPECT_EQ(message.window, nullptr);
    EXPECT_EQ(message.wParam, 7u);
    ASSERT_TRUE(PeekWindowMessage(message));
    EXPECT_EQ(message.message, kWindowMessageKeyUp);
    EXPECT_FALSE(PeekWindowMessage(message));
}

TEST_F(WindowMessages, APointParamHoldsSixteenBitsEach)
{
    EXPECT_EQ(MakePointParam(3, 4), 0x00040003);
    EXPECT_EQ(MakePointParam(-1, 2), 0x0002FFFF);
}

} // namespace

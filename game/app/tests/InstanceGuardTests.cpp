/*
 * Starts the instance guard in this process, then starts it again in forked children that share
 * its folder, and checks what each child's command line delivers to the listener here. The parent
 * has to become first before it forks a child, and it polls after each one until the message is
 * in. A last child, forked once the guard has been stopped, must find the place free.
 */
#include "app/CommandLineOptions.h"
#include "app/InstanceGuard.h"

#include "Platform/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

class Messages
{
public:
    Messages() : m_listener(MakeDelegate(this, &Messages::OnMessage)) {}
    InstanceMessageListener m_listener;
    std::vector<InstanceMessage> m_received;

private:
    void OnMessage(const InstanceMessage& message) { m_received.push_back(message); }
};

// A later start with this command line, in a process of its own; its exit status.
int StartAgain(const std::string& folder, const char* commandLine)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        CommandLineOptions::Parse(String(commandLine));
        // _exit ends the child here, so it neither runs the rest of the test program nor flushes
        // output buffers copied from the parent.
        _exit(StartInstanceGuard(String(folder.c_str())) == SingleInstance::Start::HandedOver ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which matches neither status the test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceGuard, LaterStartsHandTheirRoomToTheFirst)
{
    TemporaryFolder folder;
    CommandLineOptions::Parse(String(""));
    ASSERT_EQ(StartInstanceGuard(String(folder.Path().c_str())), SingleInstance::Start::First);
    Messages messages;
    SetInstanceMessageListener(messages.m_listener);

    struct Case
    {
        const char* commandLine;
        bool hasLobby;
        uint64_t lobby;
    };
    const Case cases[] = {
        {"", false, 0},
        {"+connect_lobby 42", true, 42},
        {"+connect_lobby room", false, 0}, // not a number: a raise only
        {"-Fullscreen=0", false, 0},
    };
    for (const Case& c : cases)
    {
        // StartAgain blocks until the child has ended, so the handover must succeed while this
        // process is not polling.
        ASSERT_EQ(StartAgain(folder.Path(), c.commandLine), 0) << c.commandLine;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const std::size_t before = messages.m_received.size();
        while (messages.m_received.size() == before && std::chrono::steady_clock::now() < deadline)
        {
            PollInstanceGuard(100);
        }
        ASSERT_EQ(messages.m_received.size(), before + 1) << c.commandLine;
        EXPECT_EQ(messages.m_received.back().hasLobby, c.hasLobby) << c.commandLine;
        EXPECT_EQ(messages.m_received.back().lobby, c.lobby) << c.commandLine;
    }
    StopInstanceGuard();
    CommandLineOptions::Clear();
    // Once the first copy has let go, the next start is first.
    EXPECT_EQ(StartAgain(folder.Path(), ""), 1);
}

} // namespace

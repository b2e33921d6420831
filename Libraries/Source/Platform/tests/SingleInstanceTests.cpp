#include "Platform/InstanceMessage.h"
#include "Platform/Linux/SingleInstance.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

bool Parse(const std::string& text, InstanceMessage& out)
{
    return ParseInstanceMessage(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
}

TEST(InstanceMessage, ParseTable)
{
    struct Case
    {
        std::string text;
        bool accepted;
        bool hasLobby;
        uint64_t lobby;
    };
    const Case cases[] = {
        {"raise\n", true, false, 0},
        {"raise\nconnect_lobby=42\n", true, true, 42},
        {"raise\nconnect_lobby=18446744073709551615\n", true, true, 18446744073709551615ull},
        {"raise\nconnect_lobby=18446744073709551616\n", false, false, 0}, // does not fit
        {"raise\nconnect_lobby=00000000000000000000042\n", false, false, 0}, // more than 20 digits
        {"raise\nconnect_lobby=\n", false, false, 0},
        {"raise\nconnect_lobby=4x\n", false, false, 0},
        {"raise\nconnect_lobby=42", false, false, 0},
        {"raise\nconnect_lobby=42\nmore\n", false, false, 0},
        {"raise", false, false, 0},
        {"Raise\n", false, false, 0},
        {"", false, false, 0},
        {"raise\n" + std::string(100, 'x'), false, false, 0},
    };
    for (const Case& c : cases)
    {
        InstanceMessage message;
        message.lobby = 7;
        ASSERT_EQ(Parse(c.text, message), c.accepted) << c.text;
        if (c.accepted)
        {
            EXPECT_EQ(message.hasLobby, c.hasLobby) << c.text;
            EXPECT_EQ(message.lobby, c.lobby) << c.text;
        }
        else
        {
            EXPECT_EQ(message.lobby, 7u) << c.text;
        }
    }
    InstanceMessage message;
    message.hasLobby = true;
    message.lobby = 109775241058543776ull;
    EXPECT_STREQ(FormatInstanceMessage(message).Text(), "raise\nconnect_lobby=109775241058543776\n");
    message.hasLobby = false;
    EXPECT_STREQ(FormatInstanceMessage(message).Text(), "raise\n");
}

// Messages a first copy received.
class Receiver
{
public:
    Receiver() : m_listener(MakeDelegate(this, &Receiver::OnMessage)) {}
    const InstanceMessageListener& Listener() const { return m_listener; }
    std::vector<InstanceMessage> m_messages;

    // Polls until a message arrives; the limit only ends a test that has already failed.
    bool WaitForMessage(SingleInstance& instance)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const std::size_t before = m_messages.size();
        while (m_messages.size() == before && std::chrono::steady_clock::now() < deadline)
        {
            instance.Poll(100);
        }
        return m_messages.size() > before;
    }

private:
    void OnMessage(const InstanceMessage& message) { m_messages.push_back(message); }
    InstanceMessageListener m_listener;
};

// A second start of the program in a process of its own; its exit status, or -1 when it had not
// ended after a minute (it is then killed). The limit only ends a test that has already failed.
int StartSecondCopy(const std::string& folder, std::optional<uint64_t> lobby)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        InstanceMessage message;
        message.hasLobby = lobby.has_value();
        message.lobby = lobby.value_or(0);
        SingleInstance second;
        const SingleInstance::Start start = second.Acquire(String(folder.c_str()), message);
        _exit(start == SingleInstance::Start::HandedOver ? 0 : 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        ::usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SocketPath(const std::string& folder)
{
    return folder + "/vellmoor-" + std::to_string(::getuid()) + ".socket";
}

int ConnectTo(const std::string& socketPath, int flags = 0)
{
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | flags, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
    return ::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ? peer : -1 - peer;
}

// The first copy, running in the test's process.
class FirstCopy : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(first.Acquire(String(folder.Path().c_str()), InstanceMessage()), SingleInstance::Start::First);
        first.SetListener(receiver.Listener());
    }

    TemporaryFolder folder;
    Receiver receiver;
    SingleInstance first;
};

TEST_F(FirstCopy, ASecondStartReachesTheFirstAndEnds)
{
    EXPECT_EQ(StartSecondCopy(folder.Path(), std::nullopt), 0);
    ASSERT_TRUE(receiver.WaitForMessage(first));
    EXPECT_FALSE(receiver.m_messages.back().hasLobby);

    EXPECT_EQ(StartSecondCopy(folder.Path(), 42), 0);
    ASSERT_TRUE(receiver.WaitForMessage(first));
    EXPECT_TRUE(receiver.m_messages.back().hasLobby);
    EXPECT_EQ(receiver.m_messages.back().lobby, 42u);
}

TEST(SingleInstance, AKilledFirstCopyBlocksNothing)
{
    TemporaryFolder folder;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0)
    {
        SingleInstance first;
        const bool isFirst = first.Acquire(String(folder.Path().c_str()), InstanceMessage()) ==
                             SingleInstance::Start::First;
        const char answer = isFirst ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        for (;;)
        {
            ::pause();
        }
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    // Its lock went with it; its socket file is still there and is replaced.
    Receiver receiver;
    SingleInstance next;
    ASSERT_EQ(next.Acquire(String(folder.Path().c_str()), InstanceMessage()), SingleInstance::Start::First);
    next.SetListener(receiver.Listener());
    EXPECT_EQ(StartSecondCopy(folder.Path(), 7), 0);
    ASSERT_TRUE(receiver.WaitForMessage(next));
    EXPECT_EQ(receiver.m_messages.back().lobby, 7u);
}

TEST_F(FirstCopy, MalformedAndOversizedMessagesAreDropped)
{
    for (const std::string& junk : {std::string("lower\n"), std::string("raise\n") + std::string(4096, 'x')})
    {
        const int sender = ConnectTo(SocketPath(folder.Path()));
        ASSERT_GE(sender, 0);
        (void)!::send(sender, junk.data(), junk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(sender);
    }
    // A good message after them still arrives, and it is the only one.
    EXPECT_EQ(StartSecondCopy(folder.Path(), std::nullopt), 0);
    ASSERT_TRUE(receiver.WaitForMessage(first));
    first.Poll(0);
    EXPECT_EQ(receiver.m_messages.size(), 1u);
}

TEST_F(FirstCopy, SilentPeersNeitherHoldASecondStartNorShutItOut)
{
    // More than the first copy's queue holds while it takes no connections (say, busy loading).
    std::vector<int> peers;
    for (int i = 0; i < 32; ++i)
    {
        const int peer = ConnectTo(SocketPath(folder.Path()), SOCK_NONBLOCK);
        peers.push_back(peer >= 0 ? peer : -1 - peer);
    }
    // A second start then gives up and ends instead of waiting for the first.
    EXPECT_EQ(StartSecondCopy(folder.Path(), 5), 0);

    // Once the first takes the silent peers, they do not keep out the next start's message.
    first.Poll(0);
    EXPECT_EQ(StartSecondCopy(folder.Path(), 6), 0);
    ASSERT_TRUE(receiver.WaitForMessage(first));
    EXPECT_EQ(receiver.m_messages.back().lobby, 6u);
    for (int peer : peers)
    {
        ::close(peer);
    }
}

TEST(SingleInstance, TheFolderComesFromTheRuntimeFolder)
{
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_STREQ(GetInstanceFolder().Text(), "/run/user/1234");
    setenv("XDG_RUNTIME_DIR", "relative", 1);
    EXPECT_EQ(GetInstanceFolder().Text()[0], '/');
    if (old != nullptr)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

} // namespace

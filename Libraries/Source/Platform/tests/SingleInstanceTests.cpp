/*
 * Checks how one running copy of a program is kept per folder: the text message a later start
 * sends, the lock and socket that decide who is first, and what a later start does when the first
 * copy is dead, hung or crowded. Later starts are mostly forked processes, because the outcome
 * depends on locks and sockets held by separate processes. A hand-over is checked from both ends:
 * StartSecondCopy turns the child's Acquire result into an exit status, then Receiver polls the
 * first copy until the message comes out of its listener. Acquire has to succeed before a listener
 * is set and polled.
 */
#include "Platform/InstanceMessage.h"
#include "Platform/Linux/SingleInstance.h"

#include "InstanceHolder.h"
#include "ScopedEnvironment.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// Passes the length explicitly, so an empty text or one without its final newline reaches the
// parser exactly as the case states it.
bool Parse(const std::string& text, InstanceMessage& out)
{
    return ParseInstanceMessage(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
}

// The table fixes the grammar: a line "raise", then at most one lobby line with up to 20 decimal
// digits and, after a colon, a secret of 16 hex digits. Each line must end in a newline and
// nothing may follow.
TEST(InstanceMessage, ParseTable)
{
    struct Case
    {
        std::string text;
        bool accepted;
        bool hasLobby;
        uint64_t lobby;
        // Defaults to 0 so that rows without a secret can leave it out; an accepted message
        // without one must then report 0.
        uint64_t secret = 0;
    };
    // 18446744073709551615 is the largest 64-bit value. One more still has 20 digits, so a digit
    // count alone would not refuse it; the zero-padded 42 would fit but is refused for its length.
    const Case cases[] = {
        {"raise\n", true, false, 0},
        {"raise\nconnect_lobby=42\n", true, true, 42},
        {"raise\nconnect_lobby=18446744073709551615\n", true, true, 18446744073709551615ull},
        {"raise\nconnect_lobby=42:00000000000000ff\n", true, true, 42, 0xff},
        {"raise\nconnect_lobby=18446744073709551615:ffffffffffffffff\n", true, true, 18446744073709551615ull,
         UINT64_MAX},
        {"raise\nconnect_lobby=42:ff\n", false, false, 0},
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
        // No row uses 7, so it shows whether the parser wrote the field: an accepted plain "raise"
        // must set it to 0, a refused text must leave it at 7.
        message.lobby = 7;
        ASSERT_EQ(Parse(c.text, message), c.accepted) << c.text;
        if (c.accepted)
        {
            EXPECT_EQ(message.hasLobby, c.hasLobby) << c.text;
            EXPECT_EQ(message.lobby, c.lobby) << c.text;
            EXPECT_EQ(message.secret, c.secret) << c.text;
        }
        else
        {
            EXPECT_EQ(message.lobby, 7u) << c.text;
        }
    }
    // The way back: a secret of 0 leaves out the colon and the hex digits, and clearing hasLobby
    // drops the whole lobby line even though lobby and secret are still set.
    InstanceMessage message;
    message.hasLobby = true;
    message.lobby = 109775241058543776ull;
    EXPECT_STREQ(FormatInstanceMessage(message).Text(), "raise\nconnect_lobby=109775241058543776\n");
    message.secret = 0x3f9a0c1d2e4b5a69ull;
    EXPECT_STREQ(FormatInstanceMessage(message).Text(), "raise\nconnect_lobby=109775241058543776:3f9a0c1d2e4b5a69\n");
    message.hasLobby = false;
    EXPECT_STREQ(FormatInstanceMessage(message).Text(), "raise\n");
}

// Messages a first copy received.
class Receiver
{
public:
    // The listener is bound to this object's address, so a Receiver has to stay in place and
    // outlive the instance that calls it.
    Receiver() : m_listener(MakeDelegate(this, &Receiver::OnMessage)) {}
    const InstanceMessageListener& Listener() const { return m_listener; }
    std::vector<InstanceMessage> m_messages;

    // Polls until a message arrives; the limit only ends a test that has already failed.
    bool WaitForMessage(SingleInstance& instance)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Compares with the count at entry rather than with zero, so a second wait in one test
        // needs a new message. A message delivered before the call does not count.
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

// A second start of the program in a process of its own; its exit status (0 handed over, 2 not
// answered, 1 first), or -1 when it had not ended after a minute (it is then killed). The limit only ends a
// test that has already failed.
int StartSecondCopy(const std::string& folder, std::optional<uint64_t> lobby)
{
    // In the tests with a running first copy, the child also inherits that copy's memory and
    // descriptors; it uses only its own SingleInstance.
    const pid_t child = ::fork();
    if (child == 0)
    {
        InstanceMessage message;
        message.hasLobby = lobby.has_value();
        message.lobby = lobby.value_or(0);
        SingleInstance second;
        const SingleInstance::Start start = second.Acquire(String(folder.c_str()), message);
        // Leaves at once instead of returning: otherwise the child would carry on with the rest of
        // the test, and its copy of TemporaryFolder would remove the folder the parent still uses.
        _exit(start == SingleInstance::Start::HandedOver   ? 0
              : start == SingleInstance::Start::Unanswered ? 2
                                                           : 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child runs and its process id once it has ended,
    // which leaves the loop with status filled in.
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
    // A child that ended through a signal has no exit status and gives -1, so a crash cannot pass
    // for one of the three expected results.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For folder /tmp/x and user id 1000 this gives /tmp/x/vellmoor-1000.socket. It must match the
// name SingleInstance uses, or the tests connect to nothing.
std::string SocketPath(const std::string& folder)
{
    return folder + "/vellmoor-" + std::to_string(::getuid()) + ".socket";
}

// Returns the connected descriptor. When connect fails, the open descriptor comes back as -1 -
// peer, so 5 becomes -6 and the caller can recover it with -1 - -6 = 5 and still close it.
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
    // A fatal failure here keeps the test body from running, so the tests can rely on first
    // holding the folder.
    void SetUp() override
    {
        ASSERT_EQ(first.Acquire(String(folder.Path().c_str()), InstanceMessage()), SingleInstance::Start::First);
        first.SetListener(receiver.Listener());
    }

    // Members are destroyed in reverse order: first goes before the receiver its listener points
    // to, and the folder is removed last.
    TemporaryFolder folder;
    Receiver receiver;
    SingleInstance first;
};

// This process does not poll while it waits for the child, so the second start has to hand over
// and end without the first copy taking part at that moment.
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
    // The first copy runs in a child so that SIGKILL can end it: no destructor or handler gets to
    // tidy up its lock and socket file.
    const pid_t child = ::fork();
    if (child == 0)
    {
        SingleInstance first;
        const bool isFirst = first.Acquire(String(folder.Path().c_str()), InstanceMessage()) ==
                             SingleInstance::Start::First;
        const char answer = isFirst ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        // The child must never leave this block, or it would run the rest of the test as well.
        // pause returns after a handled signal, hence the loop.
        for (;;)
        {
            ::pause();
        }
    }
    char answer = 0;
    // Blocks until the child has reported, so the kill cannot come before it has acquired the
    // folder.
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
    // Becoming first is not enough: this start has to find the new copy behind the same socket
    // path.
    EXPECT_EQ(StartSecondCopy(folder.Path(), 7), 0);
    ASSERT_TRUE(receiver.WaitForMessage(next));
    EXPECT_EQ(receiver.m_messages.back().lobby, 7u);
}

// One message has an unknown word; the other begins correctly but runs to 6 + 4096 = 4102 bytes.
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
    // WaitForMessage stops at the first new message, so one more poll gives a wrongly accepted
    // message the chance to show up in the count.
    first.Poll(0);
    EXPECT_EQ(receiver.m_messages.size(), 1u);
}

TEST_F(FirstCopy, SilentPeersNeitherHoldASecondStartNorShutItOut)
{
    // More than the first copy's queue holds while it takes no connections (say, busy loading).
    std::vector<int> peers;
    for (int i = 0; i < 32; ++i)
    {
        // Non-blocking, because the first copy is in this same process and takes no connections
        // during the loop: once the queue is full, a blocking connect would hang the test.
        const int peer = ConnectTo(SocketPath(folder.Path()), SOCK_NONBLOCK);
        // Undoes ConnectTo's encoding, so descriptors whose connect was refused are kept and
        // closed at the end too.
        peers.push_back(peer >= 0 ? peer : -1 - peer);
    }
    // A second start then gives up and ends instead of waiting for the first.
    EXPECT_EQ(StartSecondCopy(folder.Path(), 5), 2);

    // Once the first takes the silent peers, they do not keep out the next start's message.
    first.Poll(0);
    EXPECT_EQ(StartSecondCopy(folder.Path(), 6), 0);
    ASSERT_TRUE(receiver.WaitForMessage(first));
    // The start that gave up carried lobby 5, so 6 shows that the message came from the later one.
    EXPECT_EQ(receiver.m_messages.back().lobby, 6u);
    for (int peer : peers)
    {
        ::close(peer);
    }
}

// The first half expects an absolute runtime folder back as given; the second expects the fallback
// to be created as well as named.
TEST(SingleInstance, TheFolderIsTheRuntimeFolderElseAPrivateOneInTheTemporaryFolder)
{
    TemporaryFolder temporary;
    ASSERT_EQ(::chmod(temporary.Path().c_str(), 01777), 0); // shared, as /tmp is
    ScopedEnvironment environment;
    environment.Set("TMPDIR", temporary.Path());
    environment.Set("XDG_RUNTIME_DIR", "/run/user/1234");
    EXPECT_STREQ(GetInstanceFolder().Text(), "/run/user/1234");
    const std::string fallback = temporary / ("vellmoor-" + std::to_string(::getuid()));
    // A relative path and an unset variable must both lead to the fallback. The cast gives both
    // list elements the type const char*, without which the list's type could not be deduced. The
    // second round also meets a folder that already exists.
    for (const char* runtime : {"relative", static_cast<const char*>(nullptr)})
    {
        if (runtime != nullptr)
            environment.Set("XDG_RUNTIME_DIR", runtime);
        else
            environment.Unset("XDG_RUNTIME_DIR");
        EXPECT_EQ(GetInstanceFolder().Text(), fallback);
        struct stat status;
        // lstat rather than stat, so a symbolic link standing in that place would not pass as a
        // folder.
        ASSERT_EQ(::lstat(fallback.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    // The guard goes into that folder, not beside other users' files in the shared one.
    SingleInstance first;
    // The loop's last round left XDG_RUNTIME_DIR unset, so GetInstanceFolder still gives the
    // fallback here.
    ASSERT_EQ(first.Acquire(GetInstanceFolder(), InstanceMessage()), SingleInstance::Start::First);
    EXPECT_TRUE(std::filesystem::exists(fallback + "/vellmoor-" + std::to_string(::getuid()) + ".lock"));
}

// What a later start said on standard error, and how it started.
std::string LaterStartSays(const std::string& folder, SingleInstance::Start& start)
{
    TemporaryFolder output;
    const std::string path = output / "stderr";
    // Text still buffered from earlier must go to the real standard error before descriptor 2 is
    // pointed at the file.
    fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    {
        // Runs in this process, so the result can go straight into start. The inner scope ends the
        // instance while descriptor 2 still leads to the file.
        SingleInstance later;
        start = later.Acquire(String(folder.c_str()), InstanceMessage());
    }
    // Flushed before descriptor 2 is restored; otherwise buffered text would miss the file and
    // appear on the real standard error.
    fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SingleInstance, AHungFirstCopyIsNamed)
{
    // Its socket's queue is full: no later start gets a connection.
    TemporaryFolder folder;
    InstanceHolder holder;
    ASSERT_TRUE(holder.Start(folder / ("vellmoor-" + std::to_string(::getuid()) + ".lock"),
                             SocketPath(folder.Path()), ::getuid(), true));
    // Begins with a value the test does not expect, so Unanswered can only have come from Acquire.
    SingleInstance::Start start = SingleInstance::Start::First;
    const std::string said = LaterStartSays(folder.Path(), start);
    EXPECT_EQ(start, SingleInstance::Start::Unanswered);
    // The whole text is compared, so any change of wording has to be made here too. The holder's
    // process id must appear twice, as the process and in the kill command.
    EXPECT_EQ(said, "vellmoor: another copy (process " + std::to_string(holder.Pid()) + ") holds " +
                        (folder / ("vellmoor-" + std::to_string(::getuid()) + ".lock")) +
                        " but does not answer; end it (kill " + std::to_string(holder.Pid()) +
                        ") if it is stuck, then start again\n");
}

TEST(SingleInstance, TwoStartsAtOnceLeaveExactlyOneRunning)
{
    int handedOver = 0;
    for (int round = 0; round < 20; ++round)
    {
        TemporaryFolder folder;
        // Three pipes steer a round: closing go sets both children off, report brings back one
        // letter from each, and closing release lets the first copy end.
        int go[2];
        int report[2];
        int release[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(report), 0);
        ASSERT_EQ(::pipe(release), 0);
        pid_t children[2];
        for (pid_t& child : children)
        {
            child = ::fork();
            if (child == 0)
            {
                ::close(go[1]);
                ::close(release[1]);
                // End of file on go needs all its write ends closed. Each child closes its
                // inherited one above, which leaves the parent's close as the signal.
                char ignored;
                (void)!::read(go[0], &ignored, 1); // both set off together
                SingleInstance copy;
                const SingleInstance::Start start =
                    copy.Acquire(String(folder.Path().c_str()), InstanceMessage());
                const char answer = start == SingleInstance::Start::First        ? 'F'
                                    : start == SingleInstance::Start::HandedOver ? 'H'
                                                                                 : 'U';
                (void)!::write(report[1], &answer, 1);
                // The first copy has to stay alive until both have reported. If it ended at once,
                // its lock would be free and the other could rightly become first too.
                if (start == SingleInstance::Start::First)
                {
                    (void)!::read(release[0], &ignored, 1); // runs until the test has counted
                }
                _exit(0);
            }
        }
        ::close(go[0]);
        ::close(report[1]);
        ::close(release[0]);
        ::close(go[1]); // both read end of file at once
        std::string answers;
        char answer = 0;
        // Letters arrive in the order the children report, so a good round reads FH or HF, or with
        // U in place of H when the first did not answer in time.
        while (answers.size() < 2 && ::read(report[0], &answer, 1) == 1)
        {
            answers += answer;
        }
        ::close(release[1]);
        ::close(report[0]);
        // Waits only after release is closed, since the first copy ends on that end of file.
        for (pid_t child : children)
        {
            ::waitpid(child, nullptr, 0);
        }
        ASSERT_EQ(answers.size(), 2u) << round;
        EXPECT_EQ(std::count(answers.begin(), answers.end(), 'F'), 1) << round << ": " << answers;
        // Counted for the printed line only. With exactly one F in two letters, a round adds at
        // most 1.
        handedOver += answers.find('H') != std::string::npos ? 1 : 0;
    }
    // How many of the later starts reached the first depends on the machine's pace, not the count above.
    std::printf("two starts at once: one copy running 20 of 20, the other handed over %d of 20\n",
                handedOver);
}

} // namespace

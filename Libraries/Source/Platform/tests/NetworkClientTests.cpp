// The lobby client's first connection to a service that takes the connection and never answers:
// once the silence limit has passed on the client's clock it is taken as not reached, as a refused
// connection is, and tried again after a pause.
#include "Platform/Linux/NetworkPlatformServices.h"
#include "Platform/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A socket that listens on 127.0.0.1 at a free port and never accepts: the system completes the
// connection in its backlog, and nothing is ever said on it.
class SilentListener
{
public:
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_socket, 4) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        {
            port = ntohs(address.sin_port);
        }
    }
    ~SilentListener()
    {
        if (m_socket >= 0)
        {
            ::close(m_socket);
        }
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    uint16_t port = 0;

private:
    int m_socket = -1;
};
} // namespace

TEST(NetworkClient, AServiceThatNeverAnswersIsUnreachedAfterTheSilenceLimitAndTriedAgain)
{
    SilentListener service;
    ASSERT_NE(service.port, 0);
    TicketKeys serviceKeys;
    TicketKeys identity;
    ASSERT_TRUE(MakeTicketKeys(serviceKeys));
    ASSERT_TRUE(MakeTicketKeys(identity));
    NetworkPlatformServices client("127.0.0.1", service.port, serviceKeys.publicKey, identity, 77, "silent");
    // The connection is made at construction, on the steady clock: the test's clock goes on from there.
    uint64_t now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
    client.SetClockForTests([&now] { return now; });

    client.RunCallbacks();
    EXPECT_TRUE(client.IsLoggingOn());
    for (int pass = 0; pass < 20; ++pass)
    {
        now += 499;
        client.RunCallbacks();
    }
    EXPECT_EQ(LogOnProblem::None, client.GetLogOnProblem()) << "9.98 s of silence";
    now += NetworkPlatformServices::kSilenceMilliseconds;
    client.RunCallbacks();
    EXPECT_EQ(LogOnProblem::Unreachable, client.GetLogOnProblem());
    EXPECT_FALSE(client.HasFailed());
    EXPECT_FALSE(client.BLoggedOn());
    EXPECT_FALSE(client.IsLoggingOn());
    EXPECT_EQ(1u, client.GetLogOnAttempts());
    now += NetworkPlatformServices::kFirstRetryMilliseconds;
    client.RunCallbacks();
    EXPECT_EQ(2u, client.GetLogOnAttempts());
}

namespace
{
// The identity is the user's secret: as ssh does with a private key, a file others may read is not
// used, and the game says how to put it right; the file itself is left as it is.
TEST(UserIdentity, IsMadePrivateAndRefusedWhenOthersMayReadIt)
{
    TemporaryFolder folder;
    const std::string path = folder / "identity";
    TicketKeys made, read;
    std::string error;
    ASSERT_TRUE(LoadUserIdentity(folder.Path(), made, error)) << error;
    struct stat status = {};
    ASSERT_EQ(0, ::stat(path.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777);

    struct Case
    {
        mode_t mode;
        bool used;
    };
    const Case cases[] = {{0600, true}, {0400, true}, {0644, false}, {0640, false}, {0604, false}, {0620, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(0, ::chmod(path.c_str(), c.mode));
        error.clear();
        read = TicketKeys();
        EXPECT_EQ(c.used, LoadUserIdentity(folder.Path(), read, error));
        if (c.used)
        {
            EXPECT_EQ(0, std::memcmp(made.publicKey, read.publicKey, sizeof made.publicKey));
            continue;
        }
        EXPECT_NE(std::string::npos, error.find("chmod 600 " + path)) << error;
        ASSERT_EQ(0, ::stat(path.c_str(), &status));
        EXPECT_EQ(c.mode, status.st_mode & 07777) << "left as it was";
    }
    ASSERT_EQ(0, ::chmod(path.c_str(), 0600));
    {
        std::ofstream out(path, std::ios::trunc);
        out << "short";
    }
    EXPECT_FALSE(LoadUserIdentity(folder.Path(), read, error));
    EXPECT_NE(std::string::npos, error.find("is not an identity")) << error;
}
} // namespace

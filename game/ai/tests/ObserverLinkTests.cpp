// The observer link: the document of a fixed state against its golden file, received framed by a
// listener on this machine, a link with no observer that loses the report and nothing else, and
// the queued link that hands reports to its own thread and drops what a stalled observer leaves.
#include "ai/ObserverLink.h"
#include "Platform/TCPDataChannel.h"

#include "AiFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
const std::string kGolden = std::string(VELLMOOR_SOURCE_DIR) + "/game/ai/tests/golden/world-state.xml";

// Two players on a line of three tiles; player 1 to move with one carrier of two in use.
AiWorldState MakeReported()
{
    AiWorldState state(MakeAiLine(3));
    state.GetMap()->GetRecord(1).position[0] = 1.5f;
    state.GetMap()->GetRecord(1).position[2] = -2.25f;
    state.SetPlayer(1, AiPlayer{120, 1, 2, 2});
    state.SetPlayer(2, AiPlayer{35, 0, 0, 0});
    state.SetRound(4);
    state.SetAiSeed(77);
    state.SetTimeElapsed(12.5);
    SetAiTile(state, 0, 3, 1, 4);
    AiTile& home = state.GetTile(0);
    home.hasCannon = home.cannonActive = 1;
    home.shells = 2;
    home.shellsReady = 1;
    SetAiTile(state, 1, 1, 0);
    SetAiTile(state, 2, 2, 2, 1);
    state.GetTile(2).hasBarrack = 1;
    return state;
}

class Listener
{
public:
    // A small receive buffer (taken on by the accepted connection) makes a peer that never reads
    // fill up early.
    explicit Listener(int receiveBuffer = 0)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
        {
            setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_socket, 1);
        socklen_t size = sizeof(address);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (m_peer != -1)
        {
            close(m_peer);
        }
        close(m_socket);
    }
    bool Accept()
    {
        pollfd entry{m_socket, POLLIN, 0};
        if (poll(&entry, 1, 2000) != 1)
        {
            return false;
        }
        m_peer = accept(m_socket, nullptr, nullptr);
        return m_peer != -1;
    }
    void Send(const std::string& bytes) { send(m_peer, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Everything the peer sends until it closes or a second passes without data.
    std::string ReadAll()
    {
        if (!Accept())
        {
            return {};
        }
        std::string bytes;
        char buffer[4096];
        while (true)
        {
            pollfd peer{m_peer, POLLIN, 0};
            if (poll(&peer, 1, 1000) != 1)
            {
                break;
            }
            const ssize_t n = recv(m_peer, buffer, sizeof(buffer), 0);
            if (n <= 0)
            {
                break;
            }
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    }
    uint16_t port = 0;

private:
    int m_socket = -1;
    int m_peer = -1;
};
} // namespace

TEST(ObserverLink, TheFramedDocumentMatchesItsGoldenFile)
{
    const AiWorldState state = MakeReported();
    Listener listener;
    SharedPtr<TCPDataChannel> channel = TCPDataChannel::Create("127.0.0.1", listener.port, true, true, false);
    ASSERT_TRUE(channel->IsConnected()) << channel->GetStatus().Text();
    SendWorldStateToChannel(state, *channel);
    channel->Disconnect();
    const std::string bytes = listener.ReadAll();

    ASSERT_GT(bytes.size(), 5u);
    const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(bytes[0])) << 24 |
                            static_cast<uint32_t>(static_cast<uint8_t>(bytes[1])) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(bytes[2])) << 8 |
                            static_cast<uint8_t>(bytes[3]);
    ASSERT_EQ(length, bytes.size() - 4);
    EXPECT_EQ(bytes.back(), '\0');
    const std::string text = bytes.substr(4, length - 1);

    std::ifstream golden(kGolden, std::ios::binary);
    ASSERT_TRUE(golden.good()) << kGolden;
    const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected);
    // Players of slots 1 and 2 only, and the action is never known.
    EXPECT_EQ(text.find("Id=\"3\""), std::string::npos);
    EXPECT_NE(text.find("Action=\"Unknown\""), std::string::npos);
}

TEST(ObserverLink, WithNobodyListeningTheReportIsLost)
{
    // Nothing listens on port 1 of this machine: the connection is refused at once.
    SharedPtr<TCPDataChannel> channel = TCPDataChannel::Create("127.0.0.1", 1, false, true, false);
    SendWorldStateToChannel(MakeReported(), *channel);
    EXPECT_FALSE(channel->IsConnected());
    EXPECT_NE(std::string(channel->GetStatus().Text()).find("connect failed"), std::string::npos);

    SharedPtr<TCPDataChannel> bad = TCPDataChannel::Create("not an address", kObserverPort, true, true, false);
    EXPECT_FALSE(bad->IsConnected());
}

TEST(ObserverLink, ReceiveTakesAFrameAndRefusesAnOverlongLength)
{
    Listener listener;
    SharedPtr<TCPDataChannel> channel = TCPDataChannel::Create("127.0.0.1", listener.port, true, false, false);
    ASSERT_TRUE(channel->IsConnected());
    std::vector<uint8_t> message;
    EXPECT_FALSE(channel->Receive(message)); // nothing waiting
    ASSERT_TRUE(listener.Accept());
    listener.Send(std::string("\0\0\0\3abc", 7));
    listener.Send(std::string("\xff\xff\xff\xff", 4));
    for (int i = 0; i < 200 && message.empty(); ++i)
    {
        channel->Receive(message);
        usleep(1000);
    }
    EXPECT_EQ(std::string(message.begin(), message.end()), "abc");
    EXPECT_FALSE(channel->Receive(message));
    EXPECT_FALSE(channel->IsConnected());
    EXPECT_NE(std::string(channel->GetStatus().Text()).find("too long"), std::string::npos);
}

namespace
{
// Yields until the condition holds; the test's own time limit catches a condition never met.
template <typename Condition> void WaitUntil(Condition condition)
{
    while (!condition())
    {
        std::this_thread::yield();
    }
}

std::vector<uint8_t> Document(char tag, size_t size)
{
    return std::vector<uint8_t>(size, static_cast<uint8_t>(tag));
}

// More than a sending socket's buffer can grow to (tcp_wmem's largest, raised on tuned hosts),
// so a peer that never reads holds the send whatever the host's settings.
size_t MoreThanASendBufferHolds()
{
    size_t smallest = 0;
    size_t initial = 0;
    size_t largest = 0;
    std::ifstream("/proc/sys/net/ipv4/tcp_wmem") >> smallest >> initial >> largest;
    return std::max<size_t>(16u << 20, 2 * largest);
}
} // namespace

TEST(ObserverLink, QueuedReportsArriveFramedAndInOrder)
{
    Listener listener;
    const std::vector<uint8_t> report = WriteWorldStateXml(MakeReported());
    uint32_t sent = 0;
    {
        ObserverLink link("127.0.0.1", listener.port);
        EXPECT_TRUE(link.Post(Document('a', 3)));
        EXPECT_TRUE(link.Post(report));
        EXPECT_TRUE(link.Post(Document('b', 2)));
        WaitUntil([&] { return link.GetSentCount() + link.GetFailedCount() == 3; });
        sent = link.GetSentCount();
        EXPECT_EQ(link.GetDroppedCount(), 0u);
    }
    EXPECT_EQ(sent, 3u);
    const std::string bytes = listener.ReadAll();
    const std::string xml(report.begin(), report.end());
    ASSERT_EQ(bytes.size(), 4 + 3 + 4 + xml.size() + 4 + 2);
    EXPECT_EQ(bytes.substr(0, 7), std::string("\0\0\0\3aaa", 7));
    EXPECT_EQ(bytes.substr(11, xml.size()), xml);
    EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\0\0\0\2bb", 6));
}

TEST(ObserverLink, AStalledObserverCostsThePosterNothingAndTheOverflowIsDroppedAndCounted)
{
    // The observer accepts nothing and reads nothing; its host still completes the connection.
    Listener stalled(4096);
    constexpr size_t kCapacity = 4;
    // The send never runs out of patience here: the link must end it when it goes.
    ObserverLink link("127.0.0.1", stalled.port, kCapacity, 3600 * 1000);
    // Far more than the loopback's socket buffers hold: the thread's send waits on it.
    ASSERT_TRUE(link.Post(Document('x', MoreThanASendBufferHolds())));
    WaitUntil([&] { return link.GetQueuedCount() == 0; });

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(link.Post(Document('y', 64)), static_cast<size_t>(i) < kCapacity) << i;
    }
    EXPECT_EQ(link.GetQueuedCount(), kCapacity);
    EXPECT_EQ(link.GetDroppedCount(), 10 - kCapacity);
    EXPECT_EQ(link.GetSentCount(), 0u);
    // Leaving ends the waiting send; the destructor returning is the test.
}

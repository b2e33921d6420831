// The observer link: the document of a fixed state against its golden file, received framed by a
// listener on this machine, and a link with no observer that loses the report and nothing else.
#include "ai/ObserverLink.h"
#include "Platform/TCPDataChannel.h"

#include "AiFixtures.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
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
    Listener()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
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

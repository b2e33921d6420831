// vellmoor-peer: its options, and two and three peers against a lobby service process that the test
// starts on 127.0.0.1, a port the system picks and a private folder.
#include "OnlinePeer/OnlinePeer.h"

#include "LobbyService/tests/ChildProcess.h"
#include "Platform/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

namespace
{
TEST(PeerOptions, AreCheckedAndCombinationsRefused)
{
    const std::string key(64, 'a');
    struct Case
    {
        std::vector<const char*> argv;
        bool ok;
    };
    const Case cases[] = {
        {{"x", "--lobby", "127.0.0.1:5000", "--lobbykey", key.c_str(), "--create", "7=1234,3=2"}, true},
        {{"x", "--search", "7:eq:1234,3:ge:2,4:le:0", "--join", "0", "--leave", "2"}, true},
        {{"x", "--create", "7=1234", "--leave", "0"}, true},
        {{"x", "--lobby", "127.0.0.1"}, false},
        {{"x", "--lobbykey", "abc"}, false},
        {{"x", "--create", "7"}, false},
        {{"x", "--create", "7=-1"}, false},
        {{"x", "--create", "7=2147483648"}, false},
        {{"x", "--create", "7=1,"}, false},
        {{"x", "--search", "7:lt:1"}, false},
        {{"x", "--search", "7:eq"}, false},
        {{"x", "--search", "7:eq:1", "--join", "4"}, false},
        {{"x", "--join", "0"}, false},
        {{"x", "--create", "1=1", "--search", "1:eq:1"}, false},
        {{"x", "--leave", "soon"}, false},
        {{"x", "--leave"}, false},
        {{"x", "--bogus"}, false},
        {{"x", "--quickmatch", "type=0", "players=4", "map=any", "faction=any"}, true},
        {{"x", "--room", "type=1", "level=24", "seats=local,online,ai1", "--leave", "3"}, true},
        {{"x", "--quickmatch", "type=0", "players=4", "map=any"}, false},
        {{"x", "--quickmatch", "type", "players=4", "map=any", "faction=any"}, false},
        {{"x", "--room", "type=0", "level=1", "seats=online,ai1"}, false},
        {{"x", "--room", "type=0", "level=1", "seats=local,ai1", "--quickmatch", "type=0"}, false},
        {{"x", "--room", "type=0", "level=1", "seats=local,ai1", "--create", "1=1"}, false},
    };
    for (const Case& c : cases)
    {
        PeerOptions options;
        std::string error;
        EXPECT_EQ(c.ok, ParsePeerOptions(static_cast<int>(c.argv.size()), c.argv.data(), options, error))
            << c.argv[1] << " " << (c.argv.size() > 2 ? c.argv[2] : "") << ": " << error;
        EXPECT_EQ(c.ok, error.empty()) << error;
    }
    PeerOptions options;
    std::string error;
    const char* argv[] = {"x", "--search", "7:eq:1234,3:ge:2,4:le:9", "--join", "1"};
    ASSERT_TRUE(ParsePeerOptions(5, argv, options, error));
    ASSERT_EQ(3u, options.filters.size());
    EXPECT_EQ(kSearchEqual, options.filters[0].comparison);
    EXPECT_EQ(1234, options.filters[0].value);
    EXPECT_EQ(kSearchAtLeast, options.filters[1].comparison);
    EXPECT_EQ(kSearchAtMost, options.filters[2].comparison);
    EXPECT_EQ(4, options.filters[2].key);
    EXPECT_EQ(1, options.join);
}

// A field of one JSON line: the text of "name":"text" or the digits of "name":digits.
std::string Field(const std::string& line, const std::string& name)
{
    const std::string tag = "\"" + name + "\":";
    const size_t at = line.find(tag);
    if (at == std::string::npos)
        return std::string();
    size_t start = at + tag.size();
    if (line[start] == '"')
        return line.substr(start + 1, line.find('"', start + 1) - start - 1);
    size_t end = start;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9')
        ++end;
    return line.substr(start, end - start);
}

// A profile and data folder of their own for the processes started meanwhile.
class HomeFolders
{
public:
    explicit HomeFolders(const std::string& home)
    {
        for (size_t i = 0; i < 2; ++i)
        {
            const char* was = ::getenv(kNames[i]);
            m_was[i] = was != nullptr ? std::optional<std::string>(was) : std::nullopt;
            ::setenv(kNames[i], (home + (i == 0 ? "/config" : "/data")).c_str(), 1);
        }
    }
    ~HomeFolders()
    {
        for (size_t i = 0; i < 2; ++i)
        {
            if (m_was[i])
                ::setenv(kNames[i], m_was[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
    HomeFolders(const HomeFolders&) = delete;
    HomeFolders& operator=(const HomeFolders&) = delete;

private:
    static constexpr const char* kNames[2] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    std::optional<std::string> m_was[2];
};

// A peer process with a profile of its own; its events as "Name id" texts.
class PeerProcess
{
public:
    PeerProcess(const TemporaryFolder& folder, const std::string& name, uint16_t port, const std::string& key,
                std::vector<std::string> more)
        : m_log(folder / (name + ".log"))
    {
        const std::string home = folder / name;
        std::vector<std::string> arguments = {"--lobby", "127.0.0.1:" + std::to_string(port), "--lobbykey", key};
        arguments.insert(arguments.end(), more.begin(), more.end());
        {
            // The child takes the environment as it is when it starts.
            const HomeFolders homes(home);
            m_process = std::make_unique<ChildProcess>("vellmoor-peer", arguments, m_log);
        }
        user = Field(m_process->firstLine, "user");
    }
    ~PeerProcess()
    {
        if (::testing::Test::HasFailure())
        {
            std::ifstream log(m_log);
            std::cerr << m_log << " said:\n" << log.rdbuf();
        }
    }

    // Reads events until one is `wanted`; false when the output ends or a minute passes first.
    bool ReadUntil(const std::string& wanted)
    {
        std::string line;
        while (m_process->NextLine(line, std::chrono::seconds(60)))
        {
            std::string event = Field(line, "event");
            const std::string id = Field(line, event == "Error" ? "code" : "id");
            if (!id.empty())
                event += " " + id;
            if (event != "RoomListUpdated" || events.empty() || events.back() != event)
                events.push_back(event);
            lines.push_back(line);
            if (event == wanted)
                return true;
        }
        ADD_FAILURE() << "no " << wanted << " after " << ::testing::PrintToString(events);
        return false;
    }
    int Wait() { return m_process->Wait(); }
    void Kill() { m_process->Stop(SIGKILL); }

    std::string user;
    std::vector<std::string> events;
    std::vector<std::string> lines;

private:
    std::string m_log;
    std::unique_ptr<ChildProcess> m_process;
};

TEST(PeerProcess, TwoPeersMeetByFilterAndPartAndAKilledOneDepartsAfterTheGrace)
{
    TemporaryFolder folder;
    ServiceProcess service(folder / "service", folder / "lobbyd.log", {"--grace", "2000"});
    ASSERT_TRUE(service.ready);

    PeerProcess owner(folder, "owner", service.port, service.keyText, {"--create", "7=1234,3=2"});
    ASSERT_FALSE(owner.user.empty());
    ASSERT_TRUE(owner.ReadUntil("RoomCreated " + owner.user));

    PeerProcess joiner(folder, "joiner", service.port, service.keyText,
                       {"--search", "7:eq:1234,3:ge:2", "--join", "0", "--leave", "1"});
    ASSERT_FALSE(joiner.user.empty());
    ASSERT_TRUE(joiner.ReadUntil("RoomLeft"));
    EXPECT_EQ(0, joiner.Wait());
    EXPECT_EQ((std::vector<std::string>{"RoomListUpdated", "RoomJoined " + joiner.user, "RoomLeft"}), joiner.events);
    ASSERT_TRUE(owner.ReadUntil("MemberLeft " + joiner.user));
    EXPECT_EQ((std::vector<std::string>{"RoomCreated " + owner.user, "MemberJoined " + joiner.user,
                                        "MemberLeft " + joiner.user}),
              owner.events);

    // A member that is killed stays in the room for the service's grace, then departs.
    PeerProcess lost(folder, "lost", service.port, service.keyText, {"--search", "7:eq:1234", "--join", "0"});
    ASSERT_TRUE(lost.ReadUntil("RoomJoined " + lost.user));
    ASSERT_TRUE(owner.ReadUntil("MemberJoined " + lost.user));
    const auto killed = std::chrono::steady_clock::now();
    lost.Kill();
    ASSERT_TRUE(owner.ReadUntil("MemberLeft " + lost.user));
    EXPECT_GE(std::chrono::steady_clock::now() - killed, std::chrono::milliseconds(2000));
    EXPECT_EQ(owner.events.back(), "MemberLeft " + lost.user) << ::testing::PrintToString(owner.events);
}

// A host's room with a computer seat fills from two peers in the queue; all three start the same match.
TEST(PeerProcess, ThreePeersMeetThroughTheQueueAndStartTheSameMatch)
{
    TemporaryFolder folder;
    ServiceProcess service(folder / "service", folder / "lobbyd.log");
    ASSERT_TRUE(service.ready);
    PeerProcess host(folder, "host", service.port, service.keyText,
                     {"--room", "type=0", "level=24", "seats=local,online,ai1,online"});
    ASSERT_FALSE(host.user.empty());
    ASSERT_TRUE(host.ReadUntil("RoomCreated " + host.user));
    std::vector<std::unique_ptr<PeerProcess>> members;
    for (const char* name : {"first", "second"})
    {
        members.push_back(std::make_unique<PeerProcess>(
            folder, name, service.port, service.keyText,
            std::vector<std::string>{"--quickmatch", "type=0", "players=4", "map=any", "faction=any"}));
        ASSERT_TRUE(members.back()->ReadUntil("RoomJoined " + members.back()->user));
    }
    std::vector<std::string> starts;
    for (PeerProcess* peer : {&host, members[0].get(), members[1].get()})
    {
        ASSERT_TRUE(peer->ReadUntil("MatchStart"));
        starts.push_back(peer->lines.back());
        EXPECT_EQ(0, peer->Wait());
    }
    for (const std::string& start : starts)
    {
        EXPECT_EQ(Field(start, "seed"), Field(starts[0], "seed")) << start;
        EXPECT_EQ(Field(start, "order"), Field(starts[0], "order")) << start;
        EXPECT_EQ(Field(start, "setup"), Field(starts[0], "setup")) << start;
    }
    EXPECT_EQ(Field(starts[0], "seat"), "0");
    EXPECT_EQ(Field(starts[0], "host"), "1");
    EXPECT_NE(Field(starts[1], "seat"), Field(starts[2], "seat"));
}

TEST(PeerProcess, APeerTheServiceDoesNotAcceptQuitsWithStatusOne)
{
    TemporaryFolder folder;
    ServiceProcess service(folder / "service", folder / "lobbyd.log");
    ASSERT_TRUE(service.ready);
    // Another service's key: the log-on fails, and the peer says so rather than wait on.
    PeerProcess stranger(folder, "stranger", service.port, std::string(64, 'a'), {"--create", "7=1"});
    EXPECT_TRUE(stranger.user.empty());
    EXPECT_EQ(1, stranger.Wait());
}
} // namespace

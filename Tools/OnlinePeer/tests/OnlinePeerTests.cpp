// vellmoor-peer: its options, and two and three peers against a lobby service process that the test
// starts on 127.0.0.1, a port the system picks and a private folder.
#include "OnlinePeer/OnlinePeer.h"

#include "LobbyService/tests/ChildProcess.h"
#include "OnlinePeer/tests/PeerTestSupport.h"
#include "Platform/UserProfile.h"
#include "Platform/tests/TemporaryFolder.h"
#include "ReplayRecord/ReplayRecord.h"
#include "online/SaveStorage.h"
#include "online/SkillRating.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace
{
using peer_tests::Field;
using peer_tests::HomeFolders;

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
        {{"x", "--quickmatch", "type=1", "players=4", "map=any", "faction=any", "--ai", "2", "--max-turns", "9"}, true},
        {{"x", "--quickmatch", "type=1", "players=4", "map=any", "faction=any", "--ai", "3"}, false},
        {{"x", "--room", "type=1", "level=24", "seats=local,online", "--choose-seed", "777"}, true},
        {{"x", "--room", "type=1", "level=24", "seats=local,online", "--choose-seed", "0"}, false},
        {{"x", "--quickmatch", "type=1", "players=4", "map=any", "faction=any", "--max-turns", "9"}, false},
        {{"x", "--room", "type=1", "level=24", "seats=local,ai1", "--ai", "0", "--max-turns", "0"}, false},
        {{"x", "--create", "7=1", "--ai", "1"}, false},
        {{"x", "--room", "type=1", "level=12", "seats=local,online,online", "--ai", "0", "--alter-relay", "1"}, true},
        {{"x", "--room", "type=1", "level=12", "seats=local,online,online", "--alter-relay", "1"}, false},
        {{"x", "--room", "type=1", "level=12", "seats=local,online,online", "--ai", "0", "--alter-relay", "0"}, false},
        {{"x", "--quickmatch", "type=1", "players=3", "map=any", "faction=any", "--ai", "0", "--hostile", "rejoin:2"},
         true},
        {{"x", "--quickmatch", "type=1", "players=3", "map=any", "faction=any", "--hostile", "out-of-turn:1"}, false},
        {{"x", "--quickmatch", "type=1", "players=3", "map=any", "faction=any", "--ai", "0", "--hostile", "kick:1"},
         false},
        {{"x", "--quickmatch", "type=1", "players=3", "map=any", "faction=any", "--ai", "0", "--hostile",
          "skip-sequence"},
         false},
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
            for (size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
                std::cerr << "  " << lines[i] << "\n";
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
    // Every line until the output closes; a peer still talking at the deadline is stopped.
    void ReadAll(std::chrono::steady_clock::time_point deadline)
    {
        std::string line;
        const auto left = [deadline] {
            return std::chrono::ceil<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        };
        while (left().count() > 0 && m_process->NextLine(line, left()))
            lines.push_back(line);
        if (left().count() <= 0)
        {
            ADD_FAILURE() << m_log << " still ran at the deadline";
            Kill();
        }
    }
    // The lines of one event.
    std::vector<std::string> Lines(const std::string& event) const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (Field(line, "event") == event)
                found.push_back(line);
        return found;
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

// Two new players (one rating, 1000) quick-match on a fresh service: the second finds the first's
// room whichever search listed it, and a player who takes any amount of players is not left
// waiting for more than come.
TEST(PeerProcess, TwoNewPlayersQuickMatchIntoOneMatch)
{
    const std::vector<std::vector<std::string>> cases = {
        {"type=1", "players=2", "map=any", "faction=any"},
        {"type=0", "players=any", "map=any", "faction=any"},
        {"type=1", "players=any", "map=any", "faction=any"},
    };
    for (const std::vector<std::string>& words : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(words));
        TemporaryFolder folder;
        ServiceProcess service(folder / "service", folder / "lobbyd.log");
        ASSERT_TRUE(service.ready);
        std::vector<std::string> arguments = {"--quickmatch"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        PeerProcess first(folder, "first", service.port, service.keyText, arguments);
        ASSERT_TRUE(first.ReadUntil("RoomCreated " + first.user));
        PeerProcess second(folder, "second", service.port, service.keyText, arguments);
        ASSERT_TRUE(second.ReadUntil("RoomJoined " + second.user));
        std::vector<std::string> starts;
        for (PeerProcess* peer : {&first, &second})
        {
            ASSERT_TRUE(peer->ReadUntil("MatchStart"));
            starts.push_back(peer->lines.back());
            EXPECT_EQ(0, peer->Wait());
        }
        EXPECT_EQ(Field(starts[0], "seed"), Field(starts[1], "seed"));
        EXPECT_EQ(Field(starts[0], "order"), Field(starts[1], "order"));
        EXPECT_EQ(Field(starts[0], "setup"), Field(starts[1], "setup"));
        EXPECT_EQ(Field(starts[0], "host"), "1");
        EXPECT_EQ(Field(starts[1], "seat"), "1");
    }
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
// A profile of the peer's own before it starts: its user id, and its four-player rating in the cloud
// folder that id names.
void WriteProfile(const std::string& home, uint64_t user, uint16_t fourPlayerPoints)
{
    UserProfile profile;
    profile.userId = user;
    std::filesystem::create_directories(home + "/config/vellmoor");
    std::ofstream(home + "/config/vellmoor/profile") << FormatUserProfile(profile).Text();
    const std::string cloud = home + "/data/vellmoor/" + UserIdText(user).Text();
    std::filesystem::create_directories(cloud);
    SkillRatings ratings;
    ratings.Set(PlayerCountToBoard(4), SkillRating(fourPlayerPoints, 80, 3));
    Vector<uint8_t> bytes;
    ratings.Write(bytes);
    const DataBlock stored = FrameStoredFile(bytes.Begin(), static_cast<uint32_t>(bytes.Size()));
    std::ofstream(cloud + "/00001.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.GetData()), static_cast<std::streamsize>(stored.GetSize()));
}

// The level the matches are played on: four players on a small board.
constexpr const char* kMatchLevel = "level=24";

// Three peers play a ranked match of four seats (one the room's computer) and read to their ends:
// a host whose room is made by --room and two members by the queue. Ranked matching picks only among
// the rooms below a player's rating, so the host's stored rating is below the members' default.
std::vector<std::unique_ptr<PeerProcess>> PlayRankedMatch(const TemporaryFolder& folder, uint16_t port,
                                                          const std::string& key, std::vector<std::string> more)
{
    std::vector<std::unique_ptr<PeerProcess>> peers;
    WriteProfile(folder / "host", 7001, 800);
    std::vector<std::string> host = {"--room", "type=1", kMatchLevel, "seats=local,online,ai0,online", "--ai", "0"};
    host.insert(host.end(), more.begin(), more.end());
    peers.push_back(std::make_unique<PeerProcess>(folder, "host", port, key, host));
    for (const char* name : {"first", "second"})
    {
        std::vector<std::string> member = {"--quickmatch", "type=1", "players=4", "map=any", "faction=any",
                                           "--ai", "1"};
        member.insert(member.end(), more.begin(), more.end());
        peers.push_back(std::make_unique<PeerProcess>(folder, name, port, key, member));
    }
    // Each read on a thread of its own: a peer whose output nobody reads would stop at a full pipe.
    std::vector<std::thread> readers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(8);
    for (const std::unique_ptr<PeerProcess>& peer : peers)
        readers.emplace_back([&peer, deadline] { peer->ReadAll(deadline); });
    for (std::thread& reader : readers)
        reader.join();
    for (const std::unique_ptr<PeerProcess>& peer : peers)
        EXPECT_EQ(0, peer->Wait());
    return peers;
}

// Every peer tells the same turns (player and board hash), and each turn passes to the next player
// still in the match: a turn ended twice would skip a player who then plays again.
void ExpectOneTranscript(const std::vector<std::unique_ptr<PeerProcess>>& peers, size_t minimumTurns)
{
    std::vector<std::vector<std::string>> transcripts;
    for (const std::unique_ptr<PeerProcess>& peer : peers)
    {
        std::vector<std::string> turns;
        for (const std::string& line : peer->Lines("MatchTranscript"))
            turns.push_back(Field(line, "turn") + " " + Field(line, "player") + " " + Field(line, "hash"));
        transcripts.push_back(turns);
        ASSERT_EQ(1u, peer->Lines("MatchEnd").size());
    }
    ASSERT_GE(transcripts[0].size(), minimumTurns);
    EXPECT_EQ(transcripts[0], transcripts[1]);
    EXPECT_EQ(transcripts[0], transcripts[2]);
    std::set<int> skipped;
    int previous = -1;
    for (const std::string& line : peers[0]->Lines("MatchTranscript"))
    {
        const int player = std::stoi(Field(line, "player"));
        EXPECT_EQ(0u, skipped.count(player)) << "player " << player << " plays after its turn was passed: " << line;
        if (previous >= 0)
            for (int between = (previous + 1) % 4; between != player; between = (between + 1) % 4)
                skipped.insert(between);
        EXPECT_NE(previous, player) << line;
        previous = player;
    }
}

// Under the sanitisers a whole match takes minutes: the opening turns show the same agreement.
TEST(PeerMatchOpening, ThreePeersTellTheSameFirstTurnsOfARankedMatch)
{
    TemporaryFolder folder;
    ServiceProcess service(folder / "service", folder / "lobbyd.log");
    ASSERT_TRUE(service.ready);
    const auto peers = PlayRankedMatch(folder, service.port, service.keyText, {"--max-turns", "9"});
    ExpectOneTranscript(peers, 9);
    for (const std::unique_ptr<PeerProcess>& peer : peers)
        EXPECT_EQ("9", Field(peer->Lines("MatchEnd").at(0), "turns"));
}

// A host that chooses its seed (and so its turn order) for a ranked match: the service draws both,
// every peer (the host too) plays the draw, and all tell the same opening turns.
TEST(PeerMatchOpening, AHostsChosenSeedGivesWayToTheLobbysDraw)
{
    TemporaryFolder folder;
    ServiceProcess service(folder / "service", folder / "lobbyd.log");
    ASSERT_TRUE(service.ready);
    const auto peers =
        PlayRankedMatch(folder, service.port, service.keyText, {"--max-turns", "4", "--choose-seed", "777"});
    ExpectOneTranscript(peers, 4);
    std::vector<std::string> starts;
    for (const std::unique_ptr<PeerProcess>& peer : peers)
    {
        ASSERT_EQ(1u, peer->Lines("MatchStart").size());
        starts.push_back(peer->Lines("MatchStart")[0]);
    }
    EXPECT_NE(Field(starts[0], "seed"), "777");
    for (const std::string& start : starts)
    {
        EXPECT_EQ(Field(start, "seed"), Field(starts[0], "seed")) << start;
        EXPECT_EQ(Field(start, "order"), Field(starts[0], "order")) << start;
    }
}

// The service's recording of a ranked match the peers play, read back from the record it writes
// for its replay program (here a script that keeps the record). Optimised tree only: three peers'
// opening costs a minute and a half of processor time under the sanitisers, and the opening itself
// runs there.
TEST(PeerMatchRecord, TheServiceRecordsTheRankedMatchThreePeersPlay)
{
    TemporaryFolder folder;
    const std::string kept = folder / "kept.record";
    const std::string script = folder / "replay";
    // Copied under another name and renamed: the test reads the record as soon as its name appears.
    std::ofstream(script) << "#!/bin/sh\ncp \"$2\" " << kept << ".part && mv " << kept << ".part " << kept
                          << "\nexit 1\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ServiceProcess service(folder / "service", folder / "lobbyd.log", {"--verify", script});
    ASSERT_TRUE(service.ready);
    const auto peers = PlayRankedMatch(folder, service.port, service.keyText, {"--max-turns", "9"});
    ExpectOneTranscript(peers, 9);
    // The room empties as the peers end: its match goes to the replay program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(kept) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ReplayRecord record;
    std::string error;
    ASSERT_TRUE(ReadReplayRecordFile(kept, record, error)) << error;
    ASSERT_EQ(3u, record.members.size()) << "the three peers' seats; the computer's is not a member";
    EXPECT_EQ(7001u, record.members.at(record.host).userId);
    // The members that left as their peers ended stand as departures, after every message.
    size_t messages = 0;
    size_t departures = 0;
    std::set<uint8_t> senders;
    for (const RecordedEntry& entry : record.entries)
    {
        if (entry.kind == RecordedKind::Departure)
        {
            ++departures;
            continue;
        }
        EXPECT_EQ(0u, departures) << "a message after a departure";
        ++messages;
        senders.insert(entry.member);
    }
    EXPECT_LE(departures, 2u);
    EXPECT_GE(messages, 9u) << "at least a message a turn";
    EXPECT_EQ(3u, senders.size()) << "each peer's commands";

    // The replay of the record tells the turns every peer told.
    const std::string command = std::string(VellmoorBinaryDir()) + "/bin/vellmoor-sim --replay " + kept + " 2>&1";
    std::FILE* replay = ::popen(command.c_str(), "r");
    ASSERT_NE(nullptr, replay);
    std::vector<std::string> replayed;
    char line[4096];
    while (std::fgets(line, sizeof line, replay) != nullptr)
    {
        const std::string text(line);
        if (text.find("\"MatchTranscript\"") != std::string::npos && replayed.size() < 9)
            replayed.push_back(Field(text, "turn") + " " + Field(text, "player") + " " + Field(text, "hash"));
    }
    ::pclose(replay);
    std::vector<std::string> played;
    for (const std::string& text : peers[0]->Lines("MatchTranscript"))
        played.push_back(Field(text, "turn") + " " + Field(text, "player") + " " + Field(text, "hash"));
    played.resize(std::min<size_t>(played.size(), 9));
    EXPECT_EQ(played, replayed);
}

std::string Placings(const std::string& line)
{
    const size_t at = line.find("\"placings\":[");
    return at == std::string::npos ? std::string() : line.substr(at, line.find(']', at) - at);
}

// Optimised tree only: a minute of three peers' time, minutes under the sanitisers; the opening
// above runs there. Every peer ends the computer's turns with its own copy of the computer: the
// rotation ExpectOneTranscript checks shows a computer turn ended twice or by a timer.
TEST(PeerMatch, ThreePeersPlayARankedMatchToItsEndAlike)
{
    TemporaryFolder folder;
    ServiceProcess service(folder / "service", folder / "lobbyd.log");
    ASSERT_TRUE(service.ready);
    // A match whose position comes back goes round in a circle for ever (the computers plan from the
    // position alone): it is stopped and told as a repeat.
    const auto peers = PlayRankedMatch(folder, service.port, service.keyText, {"--max-turns", "400"});
    ExpectOneTranscript(peers, 4);
    const std::string end = peers[0]->Lines("MatchEnd").at(0);
    EXPECT_TRUE(end.find("\"winner\":-1") == std::string::npos || end.find("\"repeat\"") != std::string::npos)
        << end;
    for (const std::unique_ptr<PeerProcess>& peer : peers)
    {
        const std::string other = peer->Lines("MatchEnd").at(0);
        EXPECT_EQ(Field(end, "winner"), Field(other, "winner"));
        EXPECT_EQ(Placings(end), Placings(other));
        EXPECT_EQ(Field(end, "turns"), Field(other, "turns"));
        std::cout << "relayed frames, most in one second of one sender: " << Field(other, "peak_frames") << "\n";
    }
}
} // namespace

// Ranked matches played by vellmoor-peer processes on a service that verifies them with the real
// vellmoor-sim: the ratings each peer keeps and uploads against the ratings the service stores.
// Optimised tree only: whole matches of several processes.
#include "LobbyService/LobbyStore.h"
#include "LobbyService/tests/ChildProcess.h"
#include "OnlinePeer/tests/PeerTestSupport.h"
#include "Platform/UserProfile.h"
#include "Platform/tests/TemporaryFolder.h"
#include "online/SaveStorage.h"
#include "online/SkillRating.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

// Named: the suite's files are compiled as one, beside helpers of the same names.
namespace ranked_peers
{
using peer_tests::Field;
using peer_tests::HomeFolders;

// Two seats on a small level where a strong computer beats a weak one in some twenty turns.
constexpr const char* kTwoSeatLevel = "level=4";
// Four seats where three strong computers and a weak one end in some fifty turns.
constexpr const char* kShortFourSeatLevel = "level=26";
constexpr const char* kThreeSeatLevel = "level=12";

// A player's rating on one board as a peer printed it or the service stored it.
struct Rating
{
    uint64_t user = 0;
    int points = 0;
    int certainty = 0;
    int games = 0;
    bool operator==(const Rating&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rating& r)
{
    return out << "user " << r.user << " " << r.points << "/" << r.certainty << "/" << r.games;
}

// The "ratings" of a Ranking line, computer seats (user 0) left out.
std::vector<Rating> RatingsOf(const std::string& line)
{
    std::vector<Rating> ratings;
    size_t at = line.find("\"ratings\":[");
    while (at != std::string::npos && (at = line.find("{\"user\":", at)) != std::string::npos)
    {
        const size_t end = line.find('}', at);
        const std::string item = line.substr(at, end - at);
        const Rating rating{std::stoull(Field(item, "user")), std::stoi(Field(item, "points")),
                            std::stoi(Field(item, "certainty")), std::stoi(Field(item, "games"))};
        if (rating.user != 0)
            ratings.push_back(rating);
        at = end;
    }
    return ratings;
}

// A profile made before the peer starts: its user id and its rating on one board, as a file out of
// step with the service would carry.
void WriteProfile(const std::string& home, uint64_t user, int32_t players, uint16_t points)
{
    UserProfile profile;
    profile.userId = user;
    std::filesystem::create_directories(home + "/config/vellmoor");
    std::ofstream(home + "/config/vellmoor/profile") << FormatUserProfile(profile).Text();
    const std::string cloud = home + "/data/vellmoor/" + UserIdText(user).Text();
    std::filesystem::create_directories(cloud);
    SkillRatings ratings;
    ratings.Set(PlayerCountToBoard(players), SkillRating(points, 80, 3));
    Vector<uint8_t> bytes;
    ratings.Write(bytes);
    const DataBlock stored = FrameStoredFile(bytes.Begin(), static_cast<uint32_t>(bytes.Size()));
    std::ofstream(cloud + "/00001.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.GetData()), static_cast<std::streamsize>(stored.GetSize()));
}

// Ranked matching takes a room only below a player's rating, so every host here stands at 800 on
// the match's board: in its own file and, for an honest match, in the service's store from before
// the service starts.
constexpr uint64_t kHost = 7001;
constexpr uint16_t kHostPoints = 800;
void SeedHost(const TemporaryFolder& folder, int32_t players)
{
    WriteProfile(folder / "host", kHost, players, kHostPoints);
    std::filesystem::create_directories(folder / "service");
    std::string error;
    const std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(folder / "service/lobby.sqlite3", error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->ApplyMatchRatings(
        {kHost}, [players](std::map<uint64_t, StoredRatings>& ratings, std::vector<RatedScore>&) {
            ratings[kHost].sizes[PlayerCountToBoard(players)] = StoredRating{kHostPoints, 80, 3};
            return true;
        }));
}

class Peer
{
public:
    Peer(const TemporaryFolder& folder, const std::string& name, uint16_t port, const std::string& key,
         std::vector<std::string> more)
        : m_log(folder / (name + ".log"))
    {
        std::vector<std::string> arguments = {"--lobby", "127.0.0.1:" + std::to_string(port), "--lobbykey", key};
        arguments.insert(arguments.end(), more.begin(), more.end());
        {
            const HomeFolders homes(folder / name);
            m_process = std::make_unique<ChildProcess>("vellmoor-peer", arguments, m_log);
        }
        user = Field(m_process->firstLine, "user");
    }
    ~Peer()
    {
        if (::testing::Test::HasFailure())
        {
            std::ifstream log(m_log);
            std::cerr << m_log << " said:\n" << log.rdbuf();
            for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i)
                std::cerr << "  " << lines[i] << "\n";
        }
    }
    // At the deadline a peer still running is a failure, or with stopAtDeadline is told to stop. A
    // match past kStallTurn is a stand-off of the computers, not a fault: the peer is told to stop.
    void ReadAll(std::chrono::steady_clock::time_point deadline, bool stopAtDeadline = false)
    {
        std::string line;
        const auto left = [deadline] {
            return std::chrono::ceil<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        };
        while (left().count() > 0 && m_process->NextLine(line, left()))
        {
            lines.push_back(line);
            if (Field(line, "event") == "MatchTranscript" && std::stoul("0" + Field(line, "turn")) >= kStallTurn)
            {
                stalled = true;
                break;
            }
        }
        if (stalled || (left().count() <= 0 && stopAtDeadline))
        {
            // It leaves the room and quits with status 0 on the signal.
            stopped = true;
            m_process->Signal(SIGTERM);
            while (m_process->NextLine(line, std::chrono::seconds(30)))
                lines.push_back(line);
        }
        else if (left().count() <= 0)
        {
            ADD_FAILURE() << m_log << " still ran at the deadline";
            m_process->Stop(SIGKILL);
        }
    }
    std::string Last(const std::string& event) const
    {
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            if (Field(*line, "event") == event)
                return *line;
        return std::string();
    }
    int Wait() { return m_process->Wait(); }
    void Stop() { m_process->Stop(SIGTERM); }

    // The balance tool's cap: its matches past it count as without a winner.
    static constexpr unsigned long kStallTurn = 400;

    std::string user;
    std::vector<std::string> lines;
    bool stopped = false;
    bool stalled = false;

private:
    std::string m_log;
    std::unique_ptr<ChildProcess> m_process;
};

// A service that verifies ranked matches with the tree's own vellmoor-sim.
class VerifyingService
{
public:
    explicit VerifyingService(const TemporaryFolder& folder, std::vector<std::string> more = {})
        : data(folder / "service"), log(folder / "lobbyd.log")
    {
        std::vector<std::string> arguments = {"--verify", std::string(VellmoorBinaryDir()) + "/bin/vellmoor-sim"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        process = std::make_unique<ServiceProcess>(data, log, arguments);
    }
    // The ratings the service stores for a user on the board of that many players.
    Rating Stored(uint64_t user, int32_t players) const
    {
        std::string error;
        const std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(data + "/lobby.sqlite3", error);
        StoredRatings ratings;
        EXPECT_TRUE(store && store->LoadRatings(user, ratings)) << error;
        const StoredRating& r = ratings.sizes[PlayerCountToBoard(players)];
        return Rating{user, r.points, r.certainty, r.games};
    }
    // The user's stored games on the board reach the count, or the minute a replay may take has
    // gone: the peers end before the service has rated their match, and on a busy machine an upload
    // is answered (after its 10 s wait) before that too.
    Rating AwaitStored(uint64_t user, int32_t players, int games) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(70);
        Rating stored = Stored(user, players);
        while (stored.games < games && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stored = Stored(user, players);
        }
        return stored;
    }
    // The scores a board shows, by user.
    std::map<uint64_t, int32_t> Board(const std::string& name) const
    {
        std::string error;
        const std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(data + "/lobby.sqlite3", error);
        return store ? BoardById(*store, store->FindBoard(name)) : std::map<uint64_t, int32_t>();
    }
    static std::map<uint64_t, int32_t> BoardById(LobbyStore& store, uint64_t board)
    {
        std::vector<StoredEntry> entries;
        EXPECT_TRUE(store.Download(board, kLeaderboardGlobal, 1, 100, 0, entries));
        std::map<uint64_t, int32_t> scores;
        for (const StoredEntry& entry : entries)
            scores[entry.user] = entry.score;
        return scores;
    }
    // The users whose logged differing uploads differ from what the board holds now, once rated:
    // an honest upload answered before its match was rated is logged, but matches the board.
    std::vector<uint64_t> WrongUploads() const
    {
        std::string error;
        const std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(data + "/lobby.sqlite3", error);
        std::vector<uint64_t> wrong;
        for (const std::string& line : Logged(" uploaded "))
        {
            unsigned long long user = 0, board = 0;
            int score = 0;
            const size_t at = line.find("user ");
            if (!store || at == std::string::npos ||
                std::sscanf(line.c_str() + at, "user %llu uploaded %d to board %llu", &user, &score, &board) != 3)
            {
                ADD_FAILURE() << "unread: " << line;
                continue;
            }
            const std::map<uint64_t, int32_t> scores = BoardById(*store, board);
            const auto found = scores.find(user);
            if (found == scores.end() || found->second != score)
                wrong.push_back(user);
        }
        return wrong;
    }
    // The service's log lines that hold the text.
    std::vector<std::string> Logged(const std::string& text) const
    {
        std::ifstream in(log);
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }
    size_t KeptRecords() const
    {
        size_t records = 0;
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(data + "/matches", failed))
            records += entry.path().extension() == ".record";
        return records;
    }

    // A failed test shows the service's log and the replays' output.
    ~VerifyingService()
    {
        if (!::testing::Test::HasFailure())
            return;
        std::ifstream in(log);
        std::cerr << log << " said:\n" << in.rdbuf();
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(data + "/matches", failed))
            if (entry.path().extension() == ".log")
            {
                std::ifstream replay(entry.path());
                std::cerr << entry.path() << " said:\n" << replay.rdbuf();
            }
    }

    std::string data;
    std::string log;
    std::unique_ptr<ServiceProcess> process;
};

bool Stalled(const std::vector<std::unique_ptr<Peer>>& peers)
{
    return std::any_of(peers.begin(), peers.end(), [](const std::unique_ptr<Peer>& peer) { return peer->stalled; });
}

// The host makes the room (its seats given), the members join by the queue; all play to their end
// with computers of the levels given and read on threads of their own.
// With stopAfter, the peers still running then are told to stop rather than failed.
std::vector<std::unique_ptr<Peer>> PlayRanked(const TemporaryFolder& folder, const VerifyingService& service,
                                              const std::string& level, const std::string& seats,
                                              std::vector<std::pair<std::string, std::vector<std::string>>> players,
                                              std::optional<std::chrono::seconds> stopAfter = std::nullopt,
                                              const std::set<size_t>& anyStatus = {})
{
    std::vector<std::unique_ptr<Peer>> peers;
    const std::string key = service.process->keyText;
    const int32_t count = static_cast<int32_t>(std::count(seats.begin(), seats.end(), ',') + 1);
    for (size_t i = 0; i < players.size(); ++i)
    {
        std::vector<std::string> arguments =
            i == 0 ? std::vector<std::string>{"--room", "type=1", level, "seats=" + seats}
                   : std::vector<std::string>{"--quickmatch", "type=1", "players=" + std::to_string(count), "map=any",
                                              "faction=any"};
        arguments.insert(arguments.end(), players[i].second.begin(), players[i].second.end());
        peers.push_back(std::make_unique<Peer>(folder, players[i].first, service.process->port, key, arguments));
    }
    std::vector<std::thread> readers;
    // A four-seat match runs to some eighty turns on a short level, and over two minutes on a loaded
    // machine; a two-seat one was at turn 44, in step, at three minutes: the deadline only stops a
    // peer that stands still.
    const auto deadline = std::chrono::steady_clock::now() + stopAfter.value_or(std::chrono::minutes(8));
    for (const std::unique_ptr<Peer>& peer : peers)
        readers.emplace_back([&peer, deadline, stop = stopAfter.has_value()] { peer->ReadAll(deadline, stop); });
    for (std::thread& reader : readers)
        reader.join();
    // After a stand-off the peers' statuses depend on which left first.
    const bool stalled = Stalled(peers);
    for (size_t i = 0; i < peers.size(); ++i)
    {
        const int status = peers[i]->Wait();
        if (!stalled && anyStatus.count(i) == 0)
            EXPECT_EQ(0, status) << peers[i]->user;
    }
    return peers;
}

// A counter of the service's counters line ("name=value" words).
std::string Counter(const std::string& line, const std::string& name)
{
    std::istringstream words(line);
    for (std::string word; words >> word;)
        if (word.rfind(name + "=", 0) == 0)
            return word.substr(name.size() + 1);
    return std::string();
}

int32_t Effective(const Rating& rating)
{
    return SkillRating(static_cast<uint16_t>(rating.points), static_cast<uint8_t>(rating.certainty), rating.games)
        .GetEffectiveRating();
}

// Waits (at most 30 s) for the service's log to tell a verdict: the peers may end before the
// worker has.
bool AwaitLogged(const VerifyingService& service, const std::string& text, size_t count = 1)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (service.Logged(text).size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return service.Logged(text).size() >= count;
}

// Each peer that uploaded computed every person's new rating as the service stores it, and the
// boards show the service's values.
void ExpectRatingsAgree(const VerifyingService& service, const std::vector<const Peer*>& uploaders, int32_t players)
{
    for (const Peer* peer : uploaders)
    {
        const std::string ranking = peer->Last("Ranking");
        ASSERT_FALSE(ranking.empty()) << peer->user << " told no ranking";
        EXPECT_EQ("1", Field(ranking, "uploaded")) << ranking;
        for (const Rating& local : RatingsOf(ranking))
        {
            EXPECT_EQ(service.AwaitStored(local.user, players, local.games), local) << "as " << peer->user << " has it";
            const std::map<uint64_t, int32_t> board = service.Board(std::to_string(players) + "-Player");
            ASSERT_EQ(1u, board.count(local.user)) << local;
            EXPECT_EQ(Effective(local), board.at(local.user)) << local;
        }
    }
}

TEST(RankedPeers, TwoSeatsRateAsThePeersDoAndAForgedUploadChangesNothing)
{
    TemporaryFolder folder;
    SeedHost(folder, 2);
    VerifyingService service(folder);
    ASSERT_TRUE(service.process->ready);
    // The member wins: a result submitted before the loser's elimination stood ranked the winner by
    // seat alone, second when it sat second.
    auto peers = PlayRanked(folder, service, kTwoSeatLevel, "local,online",
                            {{"host", {"--ai", "0"}}, {"member", {"--ai", "2", "--upload-score", "5000"}}});
    for (const auto& peer : peers)
        ASSERT_FALSE(peer->Last("MatchEnd").empty()) << peer->user;
    ExpectRatingsAgree(service, {peers[0].get(), peers[1].get()}, 2);
    // The forged upload is counted and logged, and only it; the board keeps the service's value.
    const std::string forged = "user " + peers[1]->user + " uploaded 5000 to board";
    EXPECT_EQ(1u, service.Logged(forged).size());
    EXPECT_EQ(std::vector<uint64_t>{std::stoull(peers[1]->user)}, service.WrongUploads()) << "an honest upload differs";
    EXPECT_TRUE(service.Logged("kept unrated").empty());

    // A second match whose host's file is out of step: its room carries a rating the service never
    // gave it. The peers' results then differ from the service's; the boards keep the service's.
    WriteProfile(folder / "stale", 9101, 2, kHostPoints);
    auto second = PlayRanked(folder, service, kTwoSeatLevel, "local,online",
                             {{"stale", {"--ai", "2"}}, {"member", {"--ai", "0"}}});
    ASSERT_FALSE(second[0]->Last("Ranking").empty());
    const Rating stored = service.AwaitStored(9101, 2, 1);
    const std::vector<uint64_t> wrong = service.WrongUploads();
    EXPECT_LE(1, std::count(wrong.begin(), wrong.end(), 9101u)) << "the stale host's upload differs";
    EXPECT_EQ(1, stored.games);
    for (const Rating& local : RatingsOf(second[0]->Last("Ranking")))
        if (local.user == 9101)
            EXPECT_NE(local, stored) << "the service rated from its own value";
    EXPECT_EQ(Effective(stored), service.Board("2-Player").at(9101));
}
// A joining member whose file carries a rating the service never gave it (1200; the service holds
// the default 1000): it still finds the host's room, as ranked matching takes rooms below a
// player's rating, and the room carries its claim. Every peer rates from the claim; the service
// rates from its own values, keeps them on the boards and counts and logs both differing uploads.
TEST(RankedPeers, AMemberWhoCarriedAWrongRatingIsRatedFromTheServicesValues)
{
    TemporaryFolder folder;
    SeedHost(folder, 2);
    constexpr uint64_t kClaimer = 9201;
    WriteProfile(folder / "claimer", kClaimer, 2, 1200);
    VerifyingService service(folder);
    ASSERT_TRUE(service.process->ready);
    auto peers = PlayRanked(folder, service, kTwoSeatLevel, "local,online",
                            {{"host", {"--ai", "0"}}, {"claimer", {"--ai", "2"}}});
    ASSERT_EQ(std::to_string(kClaimer), peers[1]->user);
    EXPECT_EQ(4, service.AwaitStored(kHost, 2, 4).games);
    EXPECT_EQ(1, service.AwaitStored(kClaimer, 2, 1).games);
    const std::map<uint64_t, int32_t> board = service.Board("2-Player");
    for (const auto& peer : peers)
    {
        const std::string ranking = peer->Last("Ranking");
        ASSERT_FALSE(ranking.empty()) << peer->user << " told no ranking";
        for (const Rating& local : RatingsOf(ranking))
        {
            const Rating stored = service.Stored(local.user, 2);
            EXPECT_NE(local.points, stored.points) << "as " << peer->user << " has it: rated from the claim";
            ASSERT_EQ(1u, board.count(local.user)) << local;
            EXPECT_EQ(Effective(stored), board.at(local.user)) << stored;
        }
    }
    // Each differs on its board (and on the combined one, made from it).
    const std::vector<uint64_t> wrong = service.WrongUploads();
    EXPECT_LE(1, std::count(wrong.begin(), wrong.end(), kClaimer));
    EXPECT_LE(1, std::count(wrong.begin(), wrong.end(), kHost));
    EXPECT_TRUE(service.Logged("kept unrated").empty());
    const size_t logged = service.Logged(" uploaded ").size();
    service.process->Stop(SIGTERM);
    service.process->Wait();
    const std::vector<std::string> stopped = service.Logged("stopped;");
    ASSERT_EQ(1u, stopped.size());
    EXPECT_EQ(std::to_string(logged), Counter(stopped[0], "upload.differs")) << "each logged difference is counted";
}

// A member leaves mid-match: it goes out at its next turn and the host wins alone. Nobody is left to
// hear the host's notice, so the service keeps the departure where the member left, and the replay
// reaches the host's result though the host's last turn reached nobody.
TEST(RankedPeers, AMemberWhoLeavesMidMatchIsRatedAsTheHostRatedIt)
{
    TemporaryFolder folder;
    SeedHost(folder, 2);
    VerifyingService service(folder);
    ASSERT_TRUE(service.process->ready);
    auto peers = PlayRanked(folder, service, kTwoSeatLevel, "local,online",
                            {{"host", {"--ai", "0"}}, {"leaver", {"--ai", "2", "--leave-at-turn", "4"}}});
    EXPECT_EQ("1", Field(peers[1]->Last("MatchEnd"), "left"));
    EXPECT_TRUE(peers[1]->Last("Ranking").empty()) << "one who left uploads nothing";
    // The service draws the turn order, so the host plays first or second: the host's match ends
    // with a winner, the one person left.
    const std::string winner = Field(peers[0]->Last("MatchEnd"), "winner");
    EXPECT_TRUE(winner == "0" || winner == "1") << winner;
    ExpectRatingsAgree(service, {peers[0].get()}, 2);
    EXPECT_EQ(2u, RatingsOf(peers[0]->Last("Ranking")).size()) << "the leaver is rated too";
    EXPECT_TRUE(service.Logged("kept unrated").empty());
}

// An honest match of four seats, three people and the room's computer: every peer computed each
// person's new rating as the service stores it, and the four-seat board shows them.
// The host's clock draws the match's seed, and now and then the computers stand off: that match is
// played again on a fresh service rather than waited out.
TEST(RankedPeers, FourSeatsWithAComputerRateAsEveryPeerDoes)
{
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        TemporaryFolder folder;
        SeedHost(folder, 4);
        VerifyingService service(folder);
        ASSERT_TRUE(service.process->ready);
        auto peers = PlayRanked(folder, service, kShortFourSeatLevel, "local,online,online,ai0",
                                {{"host", {"--ai", "2"}}, {"first", {"--ai", "2"}}, {"second", {"--ai", "2"}}});
        if (Stalled(peers))
        {
            std::cerr << "match " << attempt << " stood off past turn " << Peer::kStallTurn << "\n";
            continue;
        }
        for (const auto& peer : peers)
            ASSERT_FALSE(peer->Last("MatchEnd").empty()) << peer->user;
        ExpectRatingsAgree(service, {peers[0].get(), peers[1].get(), peers[2].get()}, 4);
        EXPECT_EQ(3u, RatingsOf(peers[0]->Last("Ranking")).size());
        EXPECT_TRUE(service.WrongUploads().empty()) << "an honest upload differs";
        EXPECT_TRUE(service.Logged("kept unrated").empty());
        return;
    }
    ADD_FAILURE() << "three matches stood off";
}

// A host that alters its relayed copy of a member's command: the service sees the copy differ from
// the member's original and keeps the match unrated. The member it goes to drops it (a byte after
// the command); the first command of a turn moves nothing on the board, so the match plays on, but
// should it stand still the peers still playing after a minute are told to stop, which empties the
// room and has the service rule.
TEST(RankedPeers, ARelayedCopyAlteredByTheHostRatesNobody)
{
    TemporaryFolder folder;
    SeedHost(folder, 3);
    VerifyingService service(folder);
    ASSERT_TRUE(service.process->ready);
    auto peers = PlayRanked(folder, service, kThreeSeatLevel, "local,online,online",
                            {{"host", {"--ai", "0", "--max-turns", "3", "--alter-relay", "1"}},
                             {"first", {"--ai", "0", "--max-turns", "3"}},
                             {"second", {"--ai", "0", "--max-turns", "3"}}},
                            std::chrono::seconds(60));
    ASSERT_FALSE(peers[0]->Last("RelayAltered").empty()) << "the host relayed no member command";
    ASSERT_TRUE(AwaitLogged(service, "kept unrated (tampered)"));
    EXPECT_EQ(1u, service.KeptRecords());
    EXPECT_EQ(Rating({kHost, kHostPoints, 80, 3}), service.Stored(kHost, 3));
    for (size_t i = 1; i < peers.size(); ++i)
        EXPECT_EQ(Rating({std::stoull(peers[i]->user), 1000, 80, 0}), service.Stored(std::stoull(peers[i]->user), 3));
    EXPECT_TRUE(service.Board("3-Player").empty());
    for (const auto& peer : peers)
        EXPECT_TRUE(peer->Last("Ranking").empty()) << peer->user;
}

// What a peer told of each turn: its number, player and board hash.
std::vector<std::string> TurnsOf(const Peer& peer)
{
    std::vector<std::string> turns;
    for (const std::string& line : peer.lines)
        if (Field(line, "event") == "MatchTranscript")
            turns.push_back(Field(line, "turn") + " " + Field(line, "player") + " " + Field(line, "hash"));
    return turns;
}

// A hostile member (the second) in another person's turn: a command of its own seat out of turn,
// a message number skipped, a second join. The host and the honest member play on and tell the same
// turns; the command is refused by every peer (the hostile one never played it, so it stays in step
// too) and the service's replay refuses it as well and keeps the match unrated; the member out of
// step is removed, told as having left; the second join changes nothing.
TEST(RankedPeers, AHostileMemberCannotSpoilTheMatchOfTheOthers)
{
    struct Case
    {
        const char* act;
        bool removed;
        const char* logged;
    };
    const Case cases[] = {
        {"out-of-turn:1", false, "kept unrated (tampered)"},
        {"skip-sequence:1", true, nullptr},
        {"rejoin:1", false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.act);
        TemporaryFolder folder;
        SeedHost(folder, 3);
        VerifyingService service(folder);
        ASSERT_TRUE(service.process->ready);
        const std::vector<std::string> play = {"--ai", "0", "--max-turns", "6"};
        std::vector<std::string> hostile = play;
        hostile.insert(hostile.end(), {"--hostile", c.act});
        auto peers = PlayRanked(folder, service, kThreeSeatLevel, "local,online,online",
                                {{"host", play}, {"first", play}, {"second", hostile}}, std::chrono::seconds(90),
                                c.removed ? std::set<size_t>{2} : std::set<size_t>{});
        ASSERT_FALSE(peers[2]->Last("Hostile").empty()) << "the hostile act never came";
        const std::vector<std::string> turns = TurnsOf(*peers[0]);
        EXPECT_GE(turns.size(), 6u);
        EXPECT_EQ(turns, TurnsOf(*peers[1]));
        for (const auto& peer : {peers[0].get(), peers[1].get()})
            EXPECT_FALSE(peer->Last("MatchEnd").empty()) << peer->user;
        if (c.removed)
            EXPECT_LT(TurnsOf(*peers[2]).size(), turns.size()) << "the member out of step played on";
        else
            EXPECT_EQ(turns, TurnsOf(*peers[2]));
        if (c.logged != nullptr)
            EXPECT_TRUE(AwaitLogged(service, c.logged));
        else
            EXPECT_TRUE(service.Logged("kept unrated (tampered)").empty());
    }
}

// Four seats, one the room's computer, and a member who leaves mid-match: a turn order that is not
// the seats' order, so each placing must be rated as the player it belongs to. Off by default, for
// its cost beside the honest four-seat match: ctest -C full -L ranked-full runs it.
TEST(RankedPeers, DISABLED_FourSeatsWithAMemberWhoLeavesRateAsThePeersThatStayed)
{
    TemporaryFolder folder;
    SeedHost(folder, 4);
    VerifyingService service(folder);
    ASSERT_TRUE(service.process->ready);
    auto peers = PlayRanked(folder, service, kShortFourSeatLevel, "local,online,online,ai0",
                            {{"host", {"--ai", "2"}}, {"first", {"--ai", "2"}}, {"leaver", {"--ai", "2", "--leave-at-turn", "6"}}});
    EXPECT_EQ("1", Field(peers[2]->Last("MatchEnd"), "left"));
    EXPECT_TRUE(peers[2]->Last("Ranking").empty());
    ExpectRatingsAgree(service, {peers[0].get(), peers[1].get()}, 4);
    EXPECT_EQ(3u, RatingsOf(peers[0]->Last("Ranking")).size()) << "the leaver is rated too";
    EXPECT_TRUE(service.Logged("kept unrated").empty());
}

// Matches the service keeps and rates nobody for: a member of another build, and a replay over its
// memory limit, killed. Short matches: the room empties after a few turns.
TEST(RankedPeers, AnotherBuildOrAReplayOverItsLimitRatesNobodyAndKeepsTheRecord)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> service;
        std::vector<std::string> member;
        const char* verdict;
    };
    const Case cases[] = {
        {"another build", {}, {"--claim-build", "2"}, "(other-build)"},
        {"over the replay's memory", {"--replay-memory", "64"}, {}, "(replay-killed)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        SeedHost(folder, 2);
        VerifyingService service(folder, c.service);
        ASSERT_TRUE(service.process->ready);
        std::vector<std::string> member = {"--ai", "0", "--max-turns", "4"};
        member.insert(member.end(), c.member.begin(), c.member.end());
        auto peers = PlayRanked(folder, service, kTwoSeatLevel, "local,online",
                                {{"host", {"--ai", "0", "--max-turns", "4"}}, {"member", member}});
        ASSERT_TRUE(AwaitLogged(service, c.verdict)) << "the service's log ends:\n"
                                                     << service.Logged("vellmoor-lobbyd").back();
        EXPECT_EQ(1u, service.KeptRecords());
        EXPECT_EQ(Rating({kHost, kHostPoints, 80, 3}), service.Stored(kHost, 2));
        EXPECT_EQ(Rating({std::stoull(peers[1]->user), 1000, 80, 0}), service.Stored(std::stoull(peers[1]->user), 2));
        EXPECT_TRUE(service.Board("2-Player").empty());
    }
}
} // namespace ranked_peers

// vellmoor-lobbyload: starts vellmoor-lobbyd on one core and plays many games against it, then prints
// its figures. Scenarios:
//   load       CLIENTS games in rooms of four on distinct 127.0.0.x addresses (four an address); each
//              room relays about 60 packets a second, each game searches every two seconds; with
//              --flood the first member of the first room sends as fast as it may. Prints log-ins a
//              second, search and relay latencies (p50, p95), and the service's peak memory.
//   cuts       a room of four behind a fault proxy that cuts every connection for 5 s every 20 s;
//              prints whether anything was lost or repeated and how long resuming took.
//   departure  one member of a room of two cut for 40 s; prints when the other heard it leave.
//   boards     CLIENTS games spread over NODES services (--nodes, each on a core of its own from
//              --core) that share the store (--store, passed on); each uploads a score a second.
//              Prints log-ins a second and the upload latencies (p50, p95).
//   readers    CLIENTS games (four an address) that search ten times a second and never read, beside
//              a room of three (in four places) that relays and searches; prints the service's resident memory before,
//              at its peak, at the end and after the readers are gone, with its counters, and the
//              honest searches' latencies meanwhile.
//   newids     CLIENTS first log-ins from 127.0.0.1, each a fresh identity, four at a time; prints how
//              many were let in and how many refused, with the service's counters.
// The load scenario also prints the time the service itself adds to a relayed packet (its own
// counters, "relay.added"), apart from the load tool's.
#include "FaultProxy/FaultProxy.h"
#include "Platform/Linux/NetworkPlatformServices.h"
#include "Platform/LobbyChannel.h"
#include "Platform/LobbyWire.h"
#include "Platform/OnlineSettings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

uint64_t Micros()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
}

struct Options
{
    std::string lobbyd;
    std::string scenario = "load";
    int clients = 1000;
    int seconds = 20;
    int threads = 4;
    int core = 2;
    bool flood = false;
    std::string store; // passed on to vellmoor-lobbyd when given
    int nodes = 1;
};

struct Service
{
    pid_t pid = -1;
    uint16_t port = 0;
    TicketPublicKey key = {};
    std::string folder;
    // The service's standard error, read by a thread of its own: its counters lines.
    int errors = -1;
    std::thread reader;
    std::mutex mutex;
    std::vector<std::string> counters;

    bool Start(const Options& options, std::vector<std::string> more, int core = -1)
    {
        if (!options.store.empty())
        {
            more.push_back("--store");
            more.push_back(options.store);
        }
        char pattern[] = "/tmp/vellmoor-lobbyload-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return false;
        folder = pattern;
        int out[2];
        int err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::vector<std::string> words = {"taskset", "-c", std::to_string(core >= 0 ? core : options.core), options.lobbyd, "--listen",
                                          "127.0.0.1:0", "--data", folder};
        words.insert(words.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawnp(&pid, "taskset", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        errors = err[0];
        reader = std::thread(
            [this]
            {
                std::string line;
                char c = 0;
                while (::read(errors, &c, 1) == 1)
                {
                    if (c != '\n')
                    {
                        line += c;
                        continue;
                    }
                    std::lock_guard<std::mutex> lock(mutex);
                    if (line.find(" connections=") != std::string::npos)
                        counters.push_back(line);
                    else
                        std::fprintf(stderr, "%s\n", line.c_str());
                    line.clear();
                }
            });
        if (spawned != 0)
            return false;
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1)
            line += c;
        ::close(out[0]);
        std::istringstream text(line);
        std::string ready, address, keyText, host;
        text >> ready >> address >> keyText;
        return ready == "ready" && ParseLobbyAddress(address, host, port) && ParseLobbyKey(keyText, key);
    }
    // The service's peak resident memory, in KiB (or another line of its status: VmRSS).
    long PeakKilobytes(const char* field = "VmHWM:") const
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
        {
            if (line.rfind(field, 0) == 0)
                return std::atol(line.c_str() + std::strlen(field));
        }
        return -1;
    }
    // Asks the service for its counters (which starts its next window of relay times) and waits
    // up to five seconds for them; "" when none came.
    std::string Counters()
    {
        size_t had = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            had = counters.size();
        }
        ::kill(pid, SIGUSR1);
        for (int i = 0; i < 500; ++i)
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (counters.size() > had)
                    return counters.back();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }
    // A counter's value in a counters line, -1 when it is not there.
    static long long Value(const std::string& line, const std::string& name)
    {
        const size_t at = line.find(" " + name + "=");
        return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + name.size() + 2);
    }
    // The service's time waiting for a processor while it could run, so far, in seconds
    // (schedstat's second field): on a loaded machine the relay's tail is mostly this.
    double WaitingSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
        unsigned long long running = 0, waiting = 0;
        stat >> running >> waiting;
        return static_cast<double>(waiting) / 1e9;
    }
    // The service's processor time so far, in seconds.
    double ProcessorSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        unsigned long long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
        {
            if (i == 14)
                user = std::stoull(field);
            if (i == 15)
                system = std::stoull(field);
        }
        return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    ~Service()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        if (reader.joinable())
            reader.join();
        if (errors >= 0)
            ::close(errors);
        if (!folder.empty())
        {
            const std::string command = "rm -rf '" + folder + "'";
            [[maybe_unused]] const int removed = std::system(command.c_str());
        }
    }
};

struct Percentiles
{
    std::vector<uint64_t> samples;
    std::mutex mutex;
    void Add(const std::vector<uint64_t>& more)
    {
        std::lock_guard<std::mutex> lock(mutex);
        samples.insert(samples.end(), more.begin(), more.end());
    }
    std::string Text()
    {
        if (samples.empty())
            return "none";
        std::sort(samples.begin(), samples.end());
        const auto at = [&](double q) { return samples[static_cast<size_t>(q * static_cast<double>(samples.size() - 1))]; };
        char text[128];
        std::snprintf(text, sizeof text, "p50 %.2f ms, p95 %.2f ms, max %.2f ms (%zu)", at(0.5) / 1000.0,
                      at(0.95) / 1000.0, at(1.0) / 1000.0, samples.size());
        return text;
    }
};

std::unique_ptr<NetworkPlatformServices> MakeGame(uint16_t port, const TicketPublicKey& key, uint64_t user,
                                                  const std::string& local)
{
    TicketKeys identity;
    MakeTicketKeys(identity);
    return std::make_unique<NetworkPlatformServices>("127.0.0.1", port, key, identity, user,
                                                     "load " + std::to_string(user), local);
}

struct Packet
{
    uint64_t sent;
    uint64_t sequence;
};

void Send(NetworkPlatformServices& from, uint64_t to, uint64_t sequence)
{
    const Packet packet{Micros(), sequence};
    from.SendP2PPacket(to, &packet, sizeof packet);
}

// Every game's packets read; their latencies (and sequence numbers per sender) noted.
void Drain(NetworkPlatformServices& game, std::vector<uint64_t>* latencies, std::vector<std::vector<uint64_t>>* seen,
           const std::vector<uint64_t>* members)
{
    uint32_t size = 0;
    while (game.IsP2PPacketAvailable(size))
    {
        Packet packet{};
        uint32_t length = 0;
        uint64_t sender = 0;
        if (!game.ReadP2PPacket(&packet, sizeof packet, length, sender))
        {
            // Not one of ours: read into a large buffer and drop.
            std::vector<uint8_t> other(size);
            game.ReadP2PPacket(other.data(), size, length, sender);
            continue;
        }
        if (latencies != nullptr)
            latencies->push_back(Micros() - packet.sent);
        if (seen != nullptr && members != nullptr)
        {
            const auto at = std::find(members->begin(), members->end(), sender) - members->begin();
            (*seen)[static_cast<size_t>(at)].push_back(packet.sequence);
        }
    }
}

// Runs each room of four on one of the threads, through its phases, until the deadline.
int Load(const Options& options)
{
    Service service;
    if (!service.Start(options, {}))
    {
        std::fprintf(stderr, "vellmoor-lobbyload: the service did not start\n");
        return 1;
    }
    const int rooms = options.clients / 4;
    std::atomic<int> loggedIn{0};
    std::atomic<int> seated{0};
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    Percentiles relay, relayFlooded, search;
    const uint64_t start = Micros();
    std::atomic<uint64_t> allIn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < options.threads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                struct Room
                {
                    int index;
                    std::vector<std::unique_ptr<NetworkPlatformServices>> games;
                    uint64_t lobby = 0;
                    int joined = 0;
                    bool created = false;
                    std::vector<uint64_t> members;
                };
                std::vector<Room> mine;
                for (int r = t; r < rooms; r += options.threads)
                {
                    Room room;
                    room.index = r;
                    const std::string local = "127.0." + std::to_string(r / 250) + "." + std::to_string(2 + r % 250);
                    for (int m = 0; m < 4; ++m)
                        room.games.push_back(MakeGame(service.port, service.key,
                                                      0x0990000000000000ull + static_cast<uint64_t>(r * 4 + m) + 1, local));
                    mine.push_back(std::move(room));
                }
                std::vector<uint64_t> relayLatencies, floodedLatencies, searchLatencies;
                bool counted = false;
                uint64_t nextSend = 0, nextSearch = Micros() + static_cast<uint64_t>(t) * 1000;
                uint64_t sequence = 0;
                std::vector<uint64_t> searchStarted(mine.size() * 4, 0);
                while (!stop)
                {
                    bool allConnected = true;
                    for (Room& room : mine)
                        for (auto& game : room.games)
                        {
                            game->RunCallbacks();
                            allConnected = allConnected && game->IsConnected();
                        }
                    if (!counted && allConnected)
                    {
                        counted = true;
                        if (++loggedIn == options.threads)
                            allIn = Micros();
                    }
                    if (loggedIn < options.threads)
                        continue;
                    // Rooms: the first member makes one, the others join it.
                    for (Room& room : mine)
                    {
                        if (!room.created)
                        {
                            room.created = true;
                            NetworkPlatformServices& owner = *room.games[0];
                            owner.SetCallResult(owner.CreateLobby(2, 4),
                                                [&room, &seated](const PlatformEvent& e)
                                                {
                                                    room.lobby = e.lobby;
                                                    room.games[0]->SetLobbyData(e.lobby, "Title", "load");
                                                    room.games[0]->SetLobbyData(e.lobby, "Rating",
                                                                                std::to_string(900 + room.index).c_str());
                                                    for (int m = 1; m < 4; ++m)
                                                        room.games[static_cast<size_t>(m)]->SetCallResult(
                                                            room.games[static_cast<size_t>(m)]->JoinLobby(e.lobby),
                                                            [&room, &seated](const PlatformEvent& j)
                                                            {
                                                                if (j.result == kLobbyEnterSuccess && ++room.joined == 3)
                                                                {
                                                                    for (auto& g : room.games)
                                                                    {
                                                                        room.members.push_back(g->GetSteamID());
                                                                    }
                                                                    for (auto& g : room.games)
                                                                        for (uint64_t other : room.members)
                                                                            if (other != g->GetSteamID())
                                                                                g->AcceptP2PSessionWithUser(other);
                                                                    ++seated;
                                                                }
                                                            });
                                                });
                        }
                    }
                    if (seated < rooms)
                        continue;
                    const uint64_t now = Micros();
                    // About 60 packets a second a room: each member sends 15, to the next one.
                    if (now >= nextSend)
                    {
                        nextSend = now + 1000000 / 15;
                        ++sequence;
                        for (Room& room : mine)
                            for (size_t m = 0; m < 4; ++m)
                                Send(*room.games[m], room.members[(m + 1) % 4], sequence);
                    }
                    if (options.flood && !mine.empty() && mine[0].index == 0)
                    {
                        for (int i = 0; i < 20; ++i)
                            Send(*mine[0].games[0], mine[0].members[1], 0);
                    }
                    if (now >= nextSearch)
                    {
                        nextSearch = now + 2000000;
                        for (size_t g = 0; g < mine.size() * 4; ++g)
                        {
                            NetworkPlatformServices& game = *mine[g / 4].games[g % 4];
                            const int32_t band = 900 + static_cast<int32_t>((g * 7919) % static_cast<size_t>(rooms));
                            game.AddRequestLobbyListStringFilter("Rating", std::to_string(band).c_str(), kLobbyCompareAtLeast);
                            game.AddRequestLobbyListStringFilter("Rating", std::to_string(band + 50).c_str(), kLobbyCompareAtMost);
                            searchStarted[g] = Micros();
                            game.SetCallResult(game.RequestLobbyList(),
                                               [&, g](const PlatformEvent&)
                                               {
                                                   if (measuring)
                                                       searchLatencies.push_back(Micros() - searchStarted[g]);
                                               });
                        }
                    }
                    for (Room& room : mine)
                        for (size_t m = 0; m < 4; ++m)
                        {
                            const bool flooded = options.flood && room.index == 0;
                            std::vector<uint64_t>* into = !measuring ? nullptr : flooded ? &floodedLatencies : &relayLatencies;
                            // The flooded receiver's latencies are the flood's own; the other members' count.
                            if (flooded && m == 1)
                                into = nullptr;
                            Drain(*room.games[m], into, nullptr, nullptr);
                        }
                }
                relay.Add(relayLatencies);
                relayFlooded.Add(floodedLatencies);
                search.Add(searchLatencies);
            });
    }
    while (seated < rooms && Micros() - start < 120000000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double loginSeconds = static_cast<double>(allIn - start) / 1e6;
    // A second to settle, then the measured time.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The service runs under taskset: the processor time of its child, the program itself.
    Service& child = service;
    pid_t program = child.pid;
    {
        std::ifstream children("/proc/" + std::to_string(child.pid) + "/task/" + std::to_string(child.pid) + "/children");
        children >> program;
    }
    Service probe;
    probe.pid = program;
    const double before = probe.ProcessorSeconds();
    const double waitedBefore = probe.WaitingSeconds();
    service.Counters();
    measuring = true;
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
    measuring = false;
    const std::string counters = service.Counters();
    const double busy = (probe.ProcessorSeconds() - before) / options.seconds;
    const double waited = (probe.WaitingSeconds() - waitedBefore) / options.seconds;
    probe.pid = -1;
    const long peak = service.PeakKilobytes();
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    std::printf("clients %d in %d rooms, %d load threads; service on core %d\n", options.clients, rooms,
                options.threads, options.core);
    std::printf("log-ins: %d in %.2f s, %.0f a second\n", options.clients, loginSeconds,
                static_cast<double>(options.clients) / loginSeconds);
    std::printf("search: %s\n", search.Text().c_str());
    std::printf("relay: %s\n", relay.Text().c_str());
    std::printf("relay, the service's own time (read to handed to the receiver's socket): p50 %lld us, p95 %lld us, "
                "p99 %lld us, max %lld us (%lld)\n",
                Service::Value(counters, "relay.added.p50us"), Service::Value(counters, "relay.added.p95us"),
                Service::Value(counters, "relay.added.p99us"), Service::Value(counters, "relay.added.maxus"),
                Service::Value(counters, "relay.added.samples"));
    if (options.flood)
        std::printf("relay in the flooded room, other members: %s\n", relayFlooded.Text().c_str());
    std::printf("service peak memory: %.1f MB; its core busy %.0f%% of the measured time, and the service waiting "
                "for a processor it could have run on %.0f%%\n",
                static_cast<double>(peak) / 1024.0, 100.0 * busy, 100.0 * waited);
    return 0;
}

// Games spread over the nodes, each uploading a score a second once all are logged in; the boards
// take them unverified, so that each upload is a write the nodes share.
int Boards(const Options& options)
{
    std::vector<std::unique_ptr<Service>> services;
    for (int n = 0; n < options.nodes; ++n)
    {
        services.push_back(std::make_unique<Service>());
        if (!services.back()->Start(options, {"--node", std::to_string(n + 1), "--unverified-boards"}, options.core + n))
        {
            std::fprintf(stderr, "vellmoor-lobbyload: service %d did not start\n", n + 1);
            return 1;
        }
    }
    std::atomic<int> loggedIn{0};
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> allIn{0};
    Percentiles uploads;
    const uint64_t start = Micros();
    std::vector<std::thread> threads;
    for (int t = 0; t < options.threads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                struct Player
                {
                    std::unique_ptr<NetworkPlatformServices> game;
                    uint64_t board = 0;
                    bool asked = false;
                    bool waiting = false;
                    uint64_t sent = 0;
                    uint64_t next = 0;
                };
                std::vector<Player> mine;
                for (int g = t; g < options.clients; g += options.threads)
                {
                    const Service& node = *services[static_cast<size_t>(g % options.nodes)];
                    // Four games an address: the service's limit is five.
                    const int address = g / 4;
                    const std::string local =
                        "127.0." + std::to_string(address / 250) + "." + std::to_string(2 + address % 250);
                    Player player;
                    player.game = MakeGame(node.port, node.key, 0x0aa0000000000000ull + static_cast<uint64_t>(g) + 1, local);
                    player.next = Micros() + static_cast<uint64_t>(g % 1000) * 1000;
                    mine.push_back(std::move(player));
                }
                std::vector<uint64_t> latencies;
                bool counted = false;
                while (!stop)
                {
                    bool allConnected = true;
                    for (Player& player : mine)
                    {
                        player.game->RunCallbacks();
                        allConnected = allConnected && player.game->IsConnected();
                    }
                    if (!counted && allConnected)
                    {
                        counted = true;
                        if (++loggedIn == options.threads)
                            allIn = Micros();
                    }
                    if (loggedIn < options.threads)
                        continue;
                    const uint64_t now = Micros();
                    for (Player& player : mine)
                    {
                        NetworkPlatformServices& game = *player.game;
                        if (!player.asked)
                        {
                            player.asked = true;
                            game.SetCallResult(game.FindLeaderboard("Combined"),
                                               [&player](const PlatformEvent& e) { player.board = e.board; });
                        }
                        if (player.board == 0 || player.waiting || now < player.next)
                            continue;
                        player.waiting = true;
                        player.sent = now;
                        player.next = now + 1000000;
                        const int32_t detail = static_cast<int32_t>(now % 1000);
                        game.SetCallResult(game.UploadLeaderboardScore(player.board, 2, static_cast<int32_t>(now % 100000),
                                                                       &detail, 1),
                                           [&player, &latencies, &measuring](const PlatformEvent&)
                                           {
                                               player.waiting = false;
                                               if (measuring)
                                                   latencies.push_back(Micros() - player.sent);
                                           });
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                uploads.Add(latencies);
            });
    }
    while (loggedIn < options.threads && Micros() - start < 120000000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double loginSeconds = static_cast<double>(allIn - start) / 1e6;
    // Two seconds to settle, then the measured time.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    measuring = true;
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
    measuring = false;
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    std::printf("clients %d on %d node(s), store %s, %d load threads\n", options.clients, options.nodes,
                options.store.empty() ? "sqlite (the data folder)" : options.store.c_str(), options.threads);
    std::printf("log-ins: %d in %.2f s, %.0f a second\n", options.clients, loginSeconds,
                static_cast<double>(options.clients) / loginSeconds);
    std::printf("board uploads: %s\n", uploads.Text().c_str());
    return 0;
}

// A game that logs in on a raw socket with a small receive buffer, then asks and never reads.
struct Reader
{
    int socket = -1;
    LobbyChannel channel;
    bool welcomed = false;
    uint32_t tag = 0;

    bool Connect(uint16_t port, const TicketPublicKey& key, uint64_t user, const std::string& local)
    {
        socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in from = {};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, local.c_str(), &from.sin_addr);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        TicketKeys identity;
        MakeTicketKeys(identity);
        if (::bind(socket, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
            !channel.StartGame(key, identity, user, 1))
            return false;
        channel.SendControl(WireWriter(LobbyMessage::Hello).Text("reader").U64(0).U64(0).Get());
        ::fcntl(socket, F_SETFL, O_NONBLOCK);
        return true;
    }
    // Until welcomed: reads and writes. False once the service closed it.
    bool LogIn()
    {
        uint8_t buffer[16384];
        ssize_t got = 0;
        while ((got = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
            channel.Receive(buffer, static_cast<size_t>(got));
        if (got == 0)
            return false;
        std::vector<uint8_t> message;
        while (!welcomed && channel.NextMessage(message))
            welcomed = message[0] == static_cast<uint8_t>(LobbyMessage::Welcome);
        if (welcomed && channel.AwaitsOwner())
            channel.Begin();
        Write();
        return true;
    }
    void Search()
    {
        channel.Send(WireWriter(LobbyMessage::Search).U32(++tag).U32(0).Get());
        Write();
    }
    void Write()
    {
        const std::vector<uint8_t>& output = channel.Outgoing();
        const ssize_t sent = output.empty() ? 0 : ::send(socket, output.data(), output.size(), MSG_NOSIGNAL);
        if (sent > 0)
            channel.Consumed(static_cast<size_t>(sent));
    }
    ~Reader()
    {
        if (socket >= 0)
            ::close(socket);
    }
};

// Games that search and never read, beside a room that relays and searches.
int Readers(const Options& options)
{
    Service service;
    if (!service.Start(options, {}))
    {
        std::fprintf(stderr, "vellmoor-lobbyload: the service did not start\n");
        return 1;
    }
    // Three in a room of four: a full room is found by no search.
    std::vector<std::unique_ptr<NetworkPlatformServices>> room;
    for (int m = 0; m < 3; ++m)
        room.push_back(MakeGame(service.port, service.key, 0x0bb0000000000001ull + static_cast<uint64_t>(m), "127.0.0.2"));
    const auto pump = [&]
    {
        for (auto& game : room)
            game->RunCallbacks();
    };
    uint64_t lobby = 0;
    int joined = 0;
    const uint64_t start = Micros();
    while (lobby == 0 && Micros() - start < 30000000)
    {
        pump();
        if (room[0]->IsConnected() && lobby == 0)
        {
            room[0]->SetCallResult(room[0]->CreateLobby(2, 4), [&](const PlatformEvent& e) { lobby = e.lobby; });
            while (lobby == 0 && Micros() - start < 30000000)
                pump();
        }
    }
    // Its data makes each search's answer some 33 KB, as a room's published set-up and keys would.
    for (int key = 0; key < static_cast<int>(kMaxLobbyKeys); ++key)
        room[0]->SetLobbyData(lobby, ("key" + std::to_string(key)).c_str(), std::string(kMaxLobbyValueSize, 'v').c_str());
    for (int m = 1; m < 3; ++m)
    {
        while (!room[static_cast<size_t>(m)]->IsConnected() && Micros() - start < 30000000)
            pump();
        room[static_cast<size_t>(m)]->SetCallResult(room[static_cast<size_t>(m)]->JoinLobby(lobby),
                                                    [&](const PlatformEvent&) { ++joined; });
    }
    while (joined < 2 && Micros() - start < 30000000)
        pump();
    for (auto& game : room)
        for (auto& other : room)
            if (other != game)
                game->AcceptP2PSessionWithUser(other->GetSteamID());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long before = service.PeakKilobytes("VmRSS:");
    std::vector<std::unique_ptr<Reader>> readers;
    for (int r = 0; r < options.clients; ++r)
    {
        const int address = r / 4;
        const std::string local = "127.0." + std::to_string(1 + address / 250) + "." + std::to_string(2 + address % 250);
        readers.push_back(std::make_unique<Reader>());
        if (!readers.back()->Connect(service.port, service.key, 0x0cc0000000000001ull + static_cast<uint64_t>(r), local))
        {
            std::fprintf(stderr, "vellmoor-lobbyload: reader %d did not connect\n", r);
            return 1;
        }
    }
    int welcomed = 0;
    while (welcomed < options.clients && Micros() - start < 120000000)
    {
        welcomed = 0;
        for (auto& reader : readers)
        {
            if (!reader->welcomed)
                reader->LogIn();
            welcomed += reader->welcomed ? 1 : 0;
        }
        pump();
    }
    Percentiles search;
    uint64_t relayed = 0;
    uint64_t found = 0;
    const uint64_t flood = Micros();
    uint64_t nextSearch = 0, nextAsk = 0, asked = 0, nextPacket = 0;
    bool waiting = false;
    while (Micros() - flood < static_cast<uint64_t>(options.seconds) * 1000000)
    {
        const uint64_t now = Micros();
        if (now >= nextSearch)
        {
            nextSearch = now + 100000;
            for (auto& reader : readers)
                reader->Search();
        }
        if (!waiting && now >= nextAsk)
        {
            waiting = true;
            asked = now;
            nextAsk = now + 200000;
            room[1]->SetCallResult(room[1]->RequestLobbyList(),
                                   [&](const PlatformEvent& e)
                                   {
                                       waiting = false;
                                       search.samples.push_back(Micros() - asked);
                                       found += e.count;
                                   });
        }
        // A hundred packets a second, within the relay's rate.
        if (now >= nextPacket)
        {
            nextPacket = now + 10000;
            room[0]->SendP2PPacket(room[1]->GetSteamID(), "x", 1);
        }
        pump();
        uint32_t size = 0;
        while (room[1]->IsP2PPacketAvailable(size))
        {
            char byte = 0;
            uint32_t length = 0;
            uint64_t sender = 0;
            room[1]->ReadP2PPacket(&byte, 1, length, sender);
            ++relayed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const long peak = service.PeakKilobytes();
    const long during = service.PeakKilobytes("VmRSS:");
    const std::string flooded = service.Counters();
    readers.clear();
    const uint64_t gone = Micros();
    while (Micros() - gone < 5000000)
    {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const long after = service.PeakKilobytes("VmRSS:");
    const std::string counters = service.Counters();
    std::printf("%d games that search ten times a second and never read, %d s, beside a room of three in four "
                "places\n",
                options.clients, options.seconds);
    std::printf("service resident memory: before %.1f MB, peak %.1f MB, at the end %.1f MB, 5 s after the readers "
                "went %.1f MB\n",
                before / 1024.0, peak / 1024.0, during / 1024.0, after / 1024.0);
    std::printf("the room meanwhile: search %s, %llu rooms found; %llu packets relayed; still connected: %s\n",
                search.Text().c_str(), static_cast<unsigned long long>(found), static_cast<unsigned long long>(relayed),
                room[1]->IsConnected() && room[0]->IsConnected() ? "yes" : "no");
    std::printf("at the end of the flood: closed.memory %lld, unread %lld bytes\n", Service::Value(flooded, "closed.memory"),
                Service::Value(flooded, "unread"));
    std::printf("after: %s\n", counters.c_str());
    return 0;
}

// First log-ins from one address, each a fresh identity, four at a time.
int NewIdentities(const Options& options)
{
    Service service;
    if (!service.Start(options, {}))
    {
        std::fprintf(stderr, "vellmoor-lobbyload: the service did not start\n");
        return 1;
    }
    int in = 0, refused = 0;
    const uint64_t start = Micros();
    for (int g = 0; g < options.clients && Micros() - start < 600000000; g += 4)
    {
        std::vector<std::unique_ptr<NetworkPlatformServices>> games;
        for (int i = g; i < std::min(g + 4, options.clients); ++i)
            games.push_back(MakeGame(service.port, service.key, 0x0dd0000000000001ull + static_cast<uint64_t>(i), "127.0.0.1"));
        bool settled = false;
        const uint64_t began = Micros();
        while (!settled && Micros() - began < 20000000)
        {
            settled = true;
            for (auto& game : games)
            {
                game->RunCallbacks();
                settled = settled && (game->IsConnected() || game->HasFailed());
            }
        }
        for (auto& game : games)
        {
            in += game->IsConnected() ? 1 : 0;
            refused += game->HasFailed() ? 1 : 0;
        }
        // The service closes a refused connection after it has sent its answer: a moment, so that
        // the next four find the address's five connections free.
        games.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double seconds = static_cast<double>(Micros() - start) / 1e6;
    std::printf("%d first log-ins from 127.0.0.1 in %.1f s: %d let in, %d refused\n", options.clients, seconds, in, refused);
    std::printf("%s\n", service.Counters().c_str());
    return 0;
}

// A room behind the fault proxy: members send numbered packets to each other throughout.
int Cuts(const Options& options, bool departure)
{
    Service service;
    if (!service.Start(options, {}))
    {
        std::fprintf(stderr, "vellmoor-lobbyload: the service did not start\n");
        return 1;
    }
    FaultSchedule schedule;
    if (!departure)
    {
        schedule.cutEveryMilliseconds = 20000;
        schedule.cutForMilliseconds = 5000;
    }
    FaultProxy proxy("127.0.0.1", service.port, schedule);
    std::string error;
    if (!proxy.Listen("127.0.0.1", 0, error))
        return 1;
    const int members = departure ? 2 : 4;
    std::vector<std::unique_ptr<NetworkPlatformServices>> games;
    for (int m = 0; m < members; ++m)
    {
        // In the departure run the first member stays direct.
        const uint16_t port = departure && m == 0 ? service.port : proxy.GetPort();
        games.push_back(MakeGame(port, service.key, 0x0aa0000000000001ull + static_cast<uint64_t>(m), ""));
    }
    const auto step = [&]
    {
        proxy.Poll(0);
        for (auto& game : games)
            game->RunCallbacks();
    };
    uint64_t lobby = 0;
    while (lobby == 0)
    {
        step();
        if (games[0]->IsConnected() && lobby == 0)
        {
            games[0]->SetCallResult(games[0]->CreateLobby(2, 4), [&](const PlatformEvent& e) { lobby = e.lobby; });
            while (lobby == 0)
                step();
        }
    }
    int joined = 0;
    for (int m = 1; m < members; ++m)
    {
        while (!games[static_cast<size_t>(m)]->IsConnected())
            step();
        games[static_cast<size_t>(m)]->SetCallResult(games[static_cast<size_t>(m)]->JoinLobby(lobby),
                                                     [&](const PlatformEvent&) { ++joined; });
    }
    while (joined < members - 1)
        step();
    std::vector<uint64_t> ids;
    for (auto& game : games)
        ids.push_back(game->GetSteamID());
    for (auto& game : games)
        for (uint64_t other : ids)
            if (other != game->GetSteamID())
                game->AcceptP2PSessionWithUser(other);
    uint64_t departedAfter = 0;
    bool kicked = false;
    games[0]->RegisterCallback(PlatformEventId::kLobbyChatUpdate,
                               [&](const PlatformEvent& e)
                               {
                                   if (e.stateChange == kLobbyMemberDisconnected && departedAfter == 0)
                                       departedAfter = Micros();
                               });
    games[1]->RegisterCallback(PlatformEventId::kLobbyKicked, [&](const PlatformEvent&) { kicked = true; });
    std::vector<std::vector<std::vector<uint64_t>>> seen(static_cast<size_t>(members),
                                                         std::vector<std::vector<uint64_t>>(static_cast<size_t>(members)));
    std::vector<bool> wasConnected(static_cast<size_t>(members), true);
    std::vector<uint64_t> resumes;
    const uint64_t start = Micros();
    uint64_t cutAt = 0;
    if (departure)
    {
        proxy.Cut(40000);
        cutAt = Micros();
    }
    const uint64_t length = static_cast<uint64_t>(departure ? 45 : options.seconds) * 1000000;
    uint64_t nextSend = 0, sequence = 0;
    uint64_t lastCuts = 0, cutEnded = 0;
    while (Micros() - start < length)
    {
        step();
        const uint64_t now = Micros();
        if (proxy.GetCutCount() != lastCuts)
        {
            lastCuts = proxy.GetCutCount();
            cutEnded = now + schedule.cutForMilliseconds * 1000;
        }
        if (now >= nextSend)
        {
            nextSend = now + 1000000 / 15;
            ++sequence;
            for (size_t m = 0; m < games.size(); ++m)
                for (uint64_t other : ids)
                    if (other != ids[m])
                        Send(*games[m], other, sequence);
        }
        for (size_t m = 0; m < games.size(); ++m)
        {
            Drain(*games[m], nullptr, &seen[m], &ids);
            const bool connected = games[m]->IsConnected();
            if (connected && !wasConnected[m] && cutEnded != 0)
                resumes.push_back(now > cutEnded ? now - cutEnded : 0);
            wasConnected[m] = connected;
        }
    }
    if (departure)
    {
        std::printf("a 40 s cut: the other heard the departure after %.2f s; the member was %skicked\n",
                    departedAfter != 0 ? static_cast<double>(departedAfter - cutAt) / 1e6 : -1.0, kicked ? "" : "not ");
        return 0;
    }
    // Every packet sent before the last second must have come, once, in order.
    size_t lost = 0, repeated = 0, streams = 0;
    for (size_t m = 0; m < games.size(); ++m)
        for (size_t s = 0; s < games.size(); ++s)
        {
            if (s == m)
                continue;
            ++streams;
            const std::vector<uint64_t>& got = seen[m][s];
            for (size_t i = 1; i < got.size(); ++i)
            {
                if (got[i] <= got[i - 1])
                    ++repeated;
                else
                    lost += got[i] - got[i - 1] - 1;
            }
            if (got.empty() || got.front() != 1)
                ++lost;
        }
    Percentiles resume;
    resume.samples = resumes;
    std::printf("%d s, %llu cuts of 5 s every 20 s, %zu streams: %zu lost, %zu repeated\n", options.seconds,
                static_cast<unsigned long long>(proxy.GetCutCount()), streams, lost, repeated);
    std::printf("resumed after a cut's end: %s\n", resume.Text().c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--lobbyd")
            options.lobbyd = argv[++i];
        else if (option == "--scenario")
            options.scenario = argv[++i];
        else if (option == "--clients")
            options.clients = std::atoi(value), ++i;
        else if (option == "--seconds")
            options.seconds = std::atoi(value), ++i;
        else if (option == "--threads")
            options.threads = std::max(1, std::atoi(value)), ++i;
        else if (option == "--core")
            options.core = std::atoi(value), ++i;
        else if (option == "--flood")
            options.flood = true;
        else if (option == "--store" && i + 1 < argc)
            options.store = argv[++i];
        else if (option == "--nodes")
            options.nodes = std::max(1, std::atoi(value)), ++i;
        else
        {
            std::fprintf(stderr,
                         "usage: vellmoor-lobbyload --lobbyd PATH [--scenario load|cuts|departure|boards|readers|newids]\n"
                         "                          [--clients N]\n"
                         "                          [--seconds S] [--threads N] [--core N] [--flood]\n"
                         "                          [--store sqlite:DIR|postgresql] [--nodes N]\n");
            return 2;
        }
    }
    if (options.lobbyd.empty() || options.clients < 4)
    {
        std::fprintf(stderr, "vellmoor-lobbyload: --lobbyd PATH is needed\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (options.scenario == "cuts")
        return Cuts(options, false);
    if (options.scenario == "departure")
        return Cuts(options, true);
    if (options.scenario == "boards")
        return Boards(options);
    if (options.scenario == "readers")
        return Readers(options);
    if (options.scenario == "newids")
        return NewIdentities(options);
    return Load(options);
}

/*
 * Serves games over TCP from the thread that calls Poll: epoll wakes it, received bytes go through
 * a connection's LobbyChannel, Serve takes messages out in order and Handle acts on the lobbies,
 * answers or relays. Database calls run as jobs on StoreWorker's thread; their completions come
 * back to run inside Poll, so the service's own maps need no lock. A lost connection is detached
 * and keeps its session for a grace time, in which Resume can carry it on. Requests over a limit
 * are held and retried by Timers, not dropped. Code that may close a connection keeps its serial
 * and calls Find again afterwards.
 */
#include "LobbyService/LobbyService.h"

#include "Platform/Linux/LocalPlatformServices.h"
#include "Platform/LobbyWire.h"
#include "Platform/StatisticsFile.h"
#include "net/RoomDatagram.h"
#include "online/GameSetup.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sodium.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace
{
// The most one recv takes. ReadFrom calls recv once for each readiness event, so a busy sender
// gives way to the others; the poll set is level-triggered and reports what is left again.
constexpr size_t kReadChunk = 16 * 1024;
// A connection whose peer drains nothing while this much waits is closed.
constexpr size_t kMaxUnsent = 4 * 1024 * 1024;
// The poll set's 64-bit user data holds either one of these three fixed keys or a connection's
// serial, so serials have to stay clear of 0, 1 and 2.
constexpr uint64_t kWakeKey = 0;
constexpr uint64_t kListenerKey = 1;
// A replay worker that ended: its verification is looked at at once, not at the next traffic.
constexpr uint64_t kWorkerKey = 2;
// Timers (handshakes, silence, pings, grace, held requests) are looked at this often at most.
constexpr uint64_t kTimerMilliseconds = 5;
// The longest an upload's answer waits for its user's match to be verified.
constexpr uint64_t kUploadWait = 10000;
// With this many requests unanswered by the store, a connection's next one is held: a ninth waits
// until a completion has brought the count down to seven.
constexpr uint32_t kMaxStoreRequests = 8;
constexpr uint64_t kDayMilliseconds = 24 * 60 * 60 * 1000;
// Memory is given back to the system at most this often, once the unread bytes have halved.
constexpr uint64_t kTrimMilliseconds = 1000;
// The peak of unread bytes must have reached this, or half the unread limit where that is less,
// before a trim is worth its cost.
constexpr uint64_t kTrimAbove = 4 * 1024 * 1024;

// Microseconds for the relay delay figures, where milliseconds would be too coarse. Its start is
// arbitrary, so just the difference of two readings means anything.
uint64_t SteadyMicros()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The text form of a peer's address, without its port.
std::string AddressText(const sockaddr_storage& address)
{
    // Zeroed, so that a family other than the two below gives an empty text instead of stray
    // bytes.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
    {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    }
    else if (address.ss_family == AF_INET6)
    {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    }
    return text;
}

// The key of an address's limits: an IPv4 address, or an IPv6 address's /64 (one host's share).
std::string SourceKey(const std::string& address)
{
    in6_addr v6 = {};
    // A text without a colon is taken as IPv4 and is its own key; so is text that does not parse
    // as IPv6.
    if (address.find(':') == std::string::npos || ::inet_pton(AF_INET6, address.c_str(), &v6) != 1)
    {
        return address;
    }
    // An IPv6 listener sees IPv4 peers as mapped addresses. They all lie in one /64, so without
    // this step all IPv4 games would share a single set of limits. The last four of the sixteen
    // bytes are the IPv4 address.
    if (IN6_IS_ADDR_V4MAPPED(&v6))
    {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
        return text;
    }
    // Clears the half of the address that a host can choose for itself, so that two addresses
    // differing just there get the same key.
    std::memset(&v6.s6_addr[8], 0, 8);
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

// Refilled for the time since it was last looked at.
void Refill(double& tokens, uint64_t& at, double perSecond, double burst, uint64_t now)
{
    // At 5 tokens a second, 300 ms add 1.5, and the sum is cut at burst. Fractions are kept, so
    // frequent calls lose nothing. The subtraction is unsigned: now must not be earlier than at,
    // which the steady clock gives.
    tokens = std::min(burst, tokens + static_cast<double>(now - at) * perSecond / 1000.0);
    at = now;
}

// Returns string literals, so the pointer stays good after the connection whose fault it names has
// been closed.
const char* FaultCounter(ChannelFault fault)
{
    switch (fault)
    {
    case ChannelFault::BadSize:
        return "fault.size";
    case ChannelFault::BadSignature:
        return "fault.signature";
    case ChannelFault::BadExchange:
        return "fault.exchange";
    case ChannelFault::BadVersion:
        return "fault.version";
    case ChannelFault::BadFrame:
        return "fault.frame";
    case ChannelFault::Oversized:
        return "fault.oversized";
    // A fault value without a case above is still counted, under this shared name.
    default:
        return "fault.other";
    }
}
} // namespace

// Runs the store's calls one after another on its own thread; their completions run in Poll.
class LobbyService::StoreWorker
{
public:
    using Job = std::function<std::function<void()>(LobbyStore&)>;

    // Takes the store over for good: after this, jobs reach it through the worker's thread, one at
    // a time and in the order they were posted.
    explicit StoreWorker(std::unique_ptr<LobbyStore> store) : m_store(std::move(store))
    {
        // Made before the thread starts, because Run writes to it after each job. It is
        // non-blocking so that RunCompletions can read it until it is empty.
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        m_thread = std::thread([this] { Run(); });
    }
    // Jobs already queued are still run, since Run ends just when its queue is empty, so writes
    // accepted earlier reach the store. Their completions are not run: they are dropped with
    // m_done. The descriptor is closed after the join, as the thread may write to it until then.
    ~StoreWorker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the mutex, so that the worker cannot test its condition, miss the change
            // and then sleep through the notification.
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
        ::close(m_wake);
    }
    int WakeDescriptor() const { return m_wake; }
    // Asked from the service's thread without the mutex, possibly while a job is using the store,
    // so GetRetryCount has to be callable from a second thread.
    uint64_t Retries() const { return m_store->GetRetryCount(); }
    // Counts the jobs not yet begun; the one running and the completions waiting for Poll are left
    // out.
    size_t Queued()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_jobs.size();
    }
    // Idle needs all three: nothing queued, nothing running and no completion waiting. A running
    // job is in neither queue, which is why m_busy is kept.
    bool IsIdle()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_jobs.empty() && m_done.empty() && !m_busy;
    }
    // Returns at once; the job runs later on the worker's thread. A job must not touch the
    // service's state there, but return a completion that does. What it needs is captured by
    // value, because the request and even the connection may be gone by then.
    void Post(Job job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_changed.notify_all();
    }
    void RunCompletions()
    {
        uint64_t ignored = 0;
        // Emptied before the finished list is taken. A completion that arrives in between is
        // either in the list taken below or has written the descriptor again, so none is left
        // without a wake-up. In the other order a wake-up could be swallowed.
        while (::read(m_wake, &ignored, sizeof ignored) > 0)
        {
        }
        // Taken out under the lock and run without it: completions post further jobs, and Post
        // locks the same mutex, which would deadlock. It also keeps the worker from waiting on the
        // service's work.
        std::deque<std::function<void()>> done;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            done.swap(m_done);
        }
        for (std::function<void()>& completion : done)
        {
            completion();
        }
    }

private:
    // The mutex is held except while waiting and while a job runs, so both queues and both flags
    // change under it.
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_changed.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // The wait ends with an empty queue just when stopping, so this test both ends the
            // thread and makes it finish the queued jobs first.
            if (m_jobs.empty())
            {
                return;
            }
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Set in the same locked stretch that takes the job off the queue, so that IsIdle
            // cannot see a moment when the job is nowhere.
            m_busy = true;
            lock.unlock();
            // Runs unlocked, since a database call may be slow and Post, called by the service's
            // thread, must not wait for it.
            std::function<void()> completion = job(*m_store);
            lock.lock();
            m_busy = false;
            // Queued before the descriptor is written, so that whoever the write wakes finds the
            // completion there.
            m_done.push_back(std::move(completion));
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
        }
    }

    std::unique_ptr<LobbyStore> m_store;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::deque<std::function<void()>> m_done;
    bool m_busy = false;
    bool m_stop = false;
    int m_wake = -1;
    std::thread m_thread;
};

// One game's link and its state on the service. It outlives its socket while detached, and its
// serial, not its address in memory, is what jobs, pending uploads and m_online keep.
struct LobbyService::Connection
{
    // Handshake until the channel is open, LoggingIn until the store has answered for the user's
    // key, then Online. Closing means no more reading or serving, just sending what is left before
    // Timers closes it.
    enum class Stage
    {
        Handshake,
        LoggingIn,
        Online,
        Closing
    };

    // Taken from a counter that goes up, so a late event or completion for a closed connection
    // finds nothing instead of a newer connection.
    uint64_t serial = 0;
    int socket = -1;
    std::string address;
    std::string source; // the key of its address's limits
    uint64_t opened = 0;
    Stage stage = Stage::Handshake;
    LobbyChannel channel;
    uint64_t user = 0;
    std::string name;
    // A message held back by a limit, and since when.
    std::optional<std::vector<uint8_t>> held;
    uint64_t heldSince = 0;
    // Set once the held message has been counted as limited; it is tried again at each timer pass
    // and would otherwise be counted each time.
    bool heldCounted = false;
    // Held for a receiver with too much unsent or for the store, not by a limit of its own.
    bool heldByOthers = false;
    // Its requests with the store, which are kept few so that one game cannot queue the others out.
    uint32_t storeRequests = 0;
    // Since when its own unsent bytes have been at the receivers' limit (0: not now).
    uint64_t fullSince = 0;
    // Has to mirror what the poll set was last told, because Interest makes no system call when
    // this equals what it wants.
    uint32_t interest = 0; // what the poll set watches for
    // True once the hello has gone to the store. Later messages then wait, and the handshake
    // time-out no longer applies.
    bool loggingIn = false;
    // Data writes taken from this user, refused ones included. ViewFor sends the number back, so a
    // game can tell which of its own writes a view already reflects; Resume carries it over.
    uint32_t dataWrites = 0;
    // The session (0 before the welcome), what the game said of its own, and when it was last heard.
    uint64_t session = 0;
    // What the game said in its hello, kept here because the store's answer comes later: the
    // session it wants to go on with and how much of it the game had received.
    uint64_t helloSession = 0;
    uint64_t helloReceived = 0;
    uint64_t lastHeard = 0;
    uint64_t lastPing = 0;
    // Lost, waiting for the game to come back (no socket).
    bool detached = false;
    // When the grace began; it counts just while detached is set.
    uint64_t detachedAt = 0;
    // Messages an earlier connection of the session received and had not served.
    std::deque<std::vector<uint8_t>> backlog;
    // When this user was last sent a view with a ticket of its own; Timers sends a fresh one after
    // half a ticket's lifetime. 0 until the first.
    uint64_t ticketIssued = 0;
    // The user's own limits. They move to the next connection through Resume or m_spent, so
    // reconnecting does not fill them up again.
    Bucket create, join, search, writes, relay;
    // When its last bytes were read, and the packets relayed to it by where they end in its output
    // (counted from its first byte) with when their sender's bytes were read.
    uint64_t readAt = 0;
    // Bytes this connection's socket has taken so far. Positions in relayMarks are measured on the
    // same scale, so both start at zero with the connection.
    uint64_t consumedTotal = 0;
    std::deque<std::pair<uint64_t, uint64_t>> relayMarks;
};

// The order matters: CheckVerifications takes the first name as the combined board and the ones
// after it as the boards by match size, starting from the smallest.
const LobbyService::Boards& LobbyService::DefaultBoards()
{
    static const Boards boards = {"Combined", "2-Player", "3-Player", "4-Player"};
    return boards;
}

// Starts the store's thread and the poll set but opens no port; Listen does that. Notices from the
// lobbies are gathered in m_notices rather than sent at once, so that Publish can send the changed
// views ahead of them. A node of 0 is raised to 1.
LobbyService::LobbyService(const TicketKeys& keys, std::unique_ptr<LobbyStore> store, LobbyServiceLimits limits,
                           const Boards& boards)
    : m_keys(keys), m_limits(limits), m_boards(boards), m_lobbies(*this,
                                                                  [this](uint64_t recipient, const PlatformEvent& notice)
                                                                  { m_notices.emplace_back(recipient, notice); })
{
    // Random ids and secrets: a room is found by its id only by those who were given it.
    m_lobbies.SetRandomIds(std::max<uint16_t>(m_limits.node, 1),
                           []
                           {
                               uint64_t random = 0;
                               randombytes_buf(&random, sizeof(random));
                               return random;
                           });
    m_store = std::make_unique<StoreWorker>(std::move(store));
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event wake = {};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeKey;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_store->WakeDescriptor(), &wake);
    // The first job in the queue, and jobs run in order, so the boards have been added before a
    // game's request can look one up.
    m_store->Post(
        [boards = m_boards](LobbyStore& store) -> std::function<void()>
        {
            for (const std::string& board : boards)
            {
                store.AddBoard(board);
            }
            // Nothing to do afterwards, yet a callable has to be returned: RunCompletions calls
            // what it gets, and calling an empty std::function throws.
            return [] {};
        });
}

LobbyService::~LobbyService()
{
    // The worker finishes what it was given before the connections go.
    m_store.reset();
    for (auto& [serial, connection] : m_connections)
    {
        ::close(connection->socket);
    }
    if (m_listener >= 0)
    {
        ::close(m_listener);
    }
    ::close(m_epoll);
}

// The clock behind the limits, bans, grace and ticket expiry. Being steady, it does not jump when
// the system's time is set, but its values mean nothing as dates or on another host.
uint64_t LobbyService::NowMilliseconds() const
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

size_t LobbyService::GetStoreQueue() const
{
    return m_store->Queued();
}

// A counter that was never bumped has no entry and reads as 0.
uint64_t LobbyService::Count(const std::string& name) const
{
    const auto found = m_counters.find(name);
    return found != m_counters.end() ? found->second : 0;
}

// One line of name=value pairs. The store's retries and the relay figures appear just when there
// are some, so a reader must look fields up by name and not by position.
std::string LobbyService::FormatCounters() const
{
    std::string text = "connections=" + std::to_string(m_connections.size()) +
                       " online=" + std::to_string(m_online.size()) +
                       " lobbies=" + std::to_string(m_lobbies.GetLobbyCount());
    for (const auto& [name, value] : m_counters)
    {
        text += " " + name + "=" + std::to_string(value);
    }
    if (const uint64_t retries = m_store->Retries())
    {
        text += " store.retries=" + std::to_string(retries);
    }
    text += " unread=" + std::to_string(m_unread);
    uint64_t samples = 0;
    for (uint64_t count : m_relayAdded)
        samples += count;
    if (samples != 0)
    {
        // The upper edge of the bucket that holds the quantile.
        const auto quantile = [&](double q)
        {
            // The rank of the wanted sample, counted from 1. With 100 samples, 0.5 gives 49.5 cut
            // to 49, plus 1: the 50th; 0.95 gives the 95th and 0.99 the 99th. One sample gives
            // rank 1 for each of them.
            const uint64_t wanted = static_cast<uint64_t>(q * static_cast<double>(samples - 1)) + 1;
            uint64_t seen = 0;
            for (size_t bucket = 0; bucket < m_relayAdded.size(); ++bucket)
            {
                seen += m_relayAdded[bucket];
                if (seen >= wanted)
                    return bucket < 1000 ? bucket + 1 : 1000 + (bucket - 999) * 100;
            }
            return m_relayAddedMax;
        };
        text += " relay.added.samples=" + std::to_string(samples) + " relay.added.p50us=" +
                std::to_string(quantile(0.5)) + " relay.added.p95us=" + std::to_string(quantile(0.95)) +
                " relay.added.p99us=" + std::to_string(quantile(0.99)) +
                " relay.added.maxus=" + std::to_string(m_relayAddedMax);
    }
    return text;
}

// Starts the relay delay figures afresh; the named counters are left to run on.
void LobbyService::StartFigures()
{
    std::fill(m_relayAdded.begin(), m_relayAdded.end(), 0);
    m_relayAddedMax = 0;
}

void LobbyService::NoteRelayAdded(uint64_t micros)
{
    // One bucket for each microsecond below 1000, then one for each 100. So 1250 us goes to 999 +
    // 2 + 1 = 1002, whose upper edge FormatCounters gives as 1000 + 3 * 100 = 1300. Delays past
    // the range are gathered in the last bucket. The two formulas have to be changed together.
    const size_t bucket = micros < 1000 ? micros : std::min<size_t>(999 + (micros - 1000) / 100 + 1, kRelayBuckets - 1);
    ++m_relayAdded[bucket];
    m_relayAddedMax = std::max(m_relayAddedMax, micros);
}

// To be called for bytes a socket really took, not for those dropped when detached. It frees them
// in the channel and closes the delay measurement of each relayed packet whose last byte is now
// out.
void LobbyService::Sent(Connection& connection, size_t size)
{
    connection.channel.Consumed(size);
    connection.consumedTotal += size;
    if (connection.relayMarks.empty())
        return;
    const uint64_t now = SteadyMicros();
    // Marks are in rising order, so the loop can stop at the first one not reached. With 1000
    // bytes sent and 300 waiting, a packet is marked 1300: a send of 200 leaves it, and the next
    // 100 complete it.
    while (!connection.relayMarks.empty() && connection.relayMarks.front().first <= connection.consumedTotal)
    {
        // The min keeps the unsigned difference from wrapping should the mark's time be later than
        // now.
        NoteRelayAdded(now - std::min(now, connection.relayMarks.front().second));
        connection.relayMarks.pop_front();
    }
}

// Bounds the memory of all connections together, where the other limits look at one. It adds up
// what each holds and, when the sum is over the limit, closes the largest holders first until it
// fits.
void LobbyService::CutWorstReaders()
{
    // Gathered before anything is closed, because Close erases from m_connections and would upset
    // a loop over it.
    std::vector<std::pair<uint64_t, uint64_t>> holding; // unread bytes, serial
    m_unread = 0;
    for (const auto& [serial, connection] : m_connections)
    {
        // The room its unsent bytes take, not only their count: a buffer grows by doubling.
        const uint64_t unread = connection->channel.Outgoing().capacity() + connection->channel.KeptBytes();
        m_unread += unread;
        holding.emplace_back(unread, serial);
    }
    m_unreadPeak = std::max(m_unreadPeak, m_unread);
    if (m_unread <= m_limits.unreadBytes)
        return;
    std::sort(holding.begin(), holding.end(), std::greater<>());
    for (const auto& [unread, serial] : holding)
    {
        if (m_unread <= m_limits.unreadBytes)
            break;
        if (Connection* connection = Find(serial))
        {
            // What the others were sent meanwhile (its departure) is counted at the next pass.
            Close(*connection, "closed.memory");
            // Lowered by the figure measured above, so the loop ends as soon as enough has gone.
            // With a limit of 100 and holders of 60, 50 and 10, closing the 60 leaves 60 and the
            // others stay.
            m_unread -= unread;
        }
    }
}

// Takes a numeric IPv4 or IPv6 address, not a host name. On failure the socket is closed,
// m_listener is back at -1 and error holds the reason, so nothing is left half open.
bool LobbyService::Listen(const std::string& address, uint16_t port, std::string& error)
{
    sockaddr_storage storage = {};
    socklen_t length = 0;
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    if (::inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1)
    {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        length = sizeof v4;
    }
    else if (::inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1)
    {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        length = sizeof v6;
    }
    else
    {
        error = "not an IP address: " + address;
        return false;
    }
    // Non-blocking, since Accept calls accept4 until it fails. SO_REUSEADDR below lets a restarted
    // service bind while connections of the previous run are still in TIME_WAIT.
    m_listener = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (m_listener < 0 || ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(m_listener, 512) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    {
        error = address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        if (m_listener >= 0)
        {
            ::close(m_listener);
            m_listener = -1;
        }
        return false;
    }
    // Read back from the socket, so that a requested port of 0 yields the one the system chose.
    m_port = ntohs(storage.ss_family == AF_INET ? v4.sin_port : v6.sin6_port);
    epoll_event event = {};
    event.events = EPOLLIN;
    event.data.u64 = kListenerKey;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listener, &event);
    return true;
}

// Null when the connection is gone. Call it again after anything that may close one, such as
// Handle, WriteTo or Close, before using a pointer obtained earlier.
LobbyService::Connection* LobbyService::Find(uint64_t serial)
{
    const auto found = m_connections.find(serial);
    return found != m_connections.end() ? found->second.get() : nullptr;
}

// Takes in all that wait at once. A banned or crowded address is turned away before any channel is
// set up, so refusing costs little.
void LobbyService::Accept()
{
    for (;;)
    {
        sockaddr_storage peer = {};
        socklen_t length = sizeof peer;
        const int socket =
            ::accept4(m_listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0)
        {
            return;
        }
        const std::string address = AddressText(peer);
        // Counted by the full address, while the request limits in m_sources go by SourceKey,
        // which joins a /64. The entry made here for a refused peer stays until ForgetAddress or
        // the sweep in Timers removes it.
        AddressRecord& record = m_addresses[address];
        const uint64_t now = NowMilliseconds();
        if (record.bannedUntil > now)
        {
            Bump("refused.banned");
            ::close(socket);
            continue;
        }
        if (record.connections >= m_limits.connectionsPerAddress)
        {
            Bump("refused.connections");
            ::close(socket);
            continue;
        }
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto connection = std::make_unique<Connection>();
        connection->serial = m_nextSerial++;
        connection->socket = socket;
        connection->address = address;
        connection->source = SourceKey(address);
        connection->opened = now;
        connection->lastHeard = now;
        connection->channel.StartService(m_keys);
        for (Bucket* bucket : {&connection->create, &connection->join, &connection->search, &connection->writes,
                               &connection->relay})
        {
            bucket->at = now;
        }
        // Starts with full buckets. If the user turns out to have spent some on an earlier
        // connection, LogIn or Resume replaces them.
        connection->create.tokens = m_limits.create.burst;
        connection->join.tokens = m_limits.join.burst;
        connection->search.tokens = m_limits.search.burst;
        connection->writes.tokens = m_limits.dataWrites.burst;
        connection->relay.tokens = m_limits.relay.burst;
        ++record.connections;
        Bump("accepted");
        Connection& made = *connection;
        m_connections[made.serial] = std::move(connection);
        epoll_event event = {};
        event.events = EPOLLIN;
        event.data.u64 = made.serial;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, socket, &event);
        // Matches the registration just made. Set before WriteTo, because a failed send there
        // closes the connection and made is then gone.
        made.interest = EPOLLIN;
        WriteTo(made);
    }
}

// Counts failures within a window that begins with the first one; reaching the limit bans the
// address for as long as the window lasts. The ban is looked at in Accept, so connections already
// open are not cut by it.
void LobbyService::FailedLogIn(const std::string& address)
{
    AddressRecord& record = m_addresses[address];
    const uint64_t now = NowMilliseconds();
    // A first failure, or one after the window has passed, starts a new count. Failures spread
    // thinly therefore never add up to a ban.
    if (record.failedLogins == 0 || now - record.firstFailure >= m_limits.failedLoginBanMilliseconds)
    {
        record.failedLogins = 0;
        record.firstFailure = now;
    }
    if (++record.failedLogins >= m_limits.failedLoginsPerAddress)
    {
        record.bannedUntil = NowMilliseconds() + m_limits.failedLoginBanMilliseconds;
        record.failedLogins = 0;
        Bump("banned");
    }
}

// Ends a connection for good, with no grace. The object is destroyed here, so the caller must not
// use its reference afterwards. A null counter means the reason is not counted.
void LobbyService::Close(Connection& connection, const char* counter)
{
    if (counter != nullptr)
    {
        Bump(counter);
    }
    const uint64_t serial = connection.serial;
    const uint64_t user = connection.user;
    // Copied before the erase below destroys the connection; serial and user are copied for the
    // same reason.
    const UserBuckets buckets{connection.create, connection.join, connection.search, connection.writes,
                              connection.relay};
    // A detached connection has already closed its socket and given its place at the address back;
    // doing so twice would take the count too low.
    if (!connection.detached)
    {
        ::close(connection.socket);
        ForgetAddress(connection.address);
    }
    m_connections.erase(serial);
    if (user != 0)
    {
        const auto online = m_online.find(user);
        // A user is online through one connection. One that had not finished logging in, or was
        // replaced, does not match and must not take the user out of the lobby that another
        // connection holds.
        if (online != m_online.end() && online->second == serial)
        {
            m_online.erase(online);
            // Remembered so that leaving and logging in again does not refill the user's limits.
            m_spent[user] = buckets;
            const uint64_t lobby = m_lobbies.LobbyOf(user);
            // The order counts: the departure is noted while the lobby still lists the user, then
            // the user is removed, then the remaining members are sent the new state.
            NoteDeparture(lobby, user);
            m_lobbies.Disconnect(user);
            Publish(lobby);
        }
    }
}

// Gives back the place taken in Accept, so it has to be called exactly once for each accepted
// connection: by Close, Detach or Resume, whichever ends its socket.
void LobbyService::ForgetAddress(const std::string& address)
{
    AddressRecord& record = m_addresses[address];
    --record.connections;
    // A record with failures or a ban is kept after the last connection goes, or reconnecting
    // would wipe it. The sweep in Timers removes it once it no longer matters.
    if (record.connections == 0 && record.failedLogins == 0 && record.bannedUntil == 0)
    {
        m_addresses.erase(address);
    }
}

// Finds the limits of an address key, making full ones at first use. Because a missing record and
// a full one amount to the same, Timers may forget the full ones.
LobbyService::SourceRecord& LobbyService::Source(const std::string& key)
{
    const auto [found, made] = m_sources.try_emplace(key);
    if (made)
    {
        const uint64_t now = NowMilliseconds();
        // An address gets as many users' worth of tokens as it may have connections, at least one.
        // With 4 connections and a burst of 10, its shared bucket holds 40.
        const double share = std::max<uint32_t>(m_limits.connectionsPerAddress, 1);
        SourceRecord& source = found->second;
        source.newUsers = Bucket{m_limits.newUsers.burst, now};
        source.shared.create = Bucket{m_limits.create.burst * share, now};
        source.shared.join = Bucket{m_limits.join.burst * share, now};
        source.shared.search = Bucket{m_limits.search.burst * share, now};
        source.shared.writes = Bucket{m_limits.dataWrites.burst * share, now};
        source.shared.relay = Bucket{m_limits.relay.burst * share, now};
    }
    return found->second;
}

// For a link that broke rather than ended: an online user keeps lobby, session and name, and the
// others are not told, until Resume picks it up or Timers closes it. The connection may have been
// destroyed on return, so look it up again.
void LobbyService::Detach(Connection& connection, const char* counter)
{
    const auto online = m_online.find(connection.user);
    // Without a finished log-in there is no session to come back to, and a connection that no
    // longer stands for its user has none either; both are simply closed.
    if (connection.stage != Connection::Stage::Online || online == m_online.end() ||
        online->second != connection.serial)
    {
        Close(connection, counter);
        return;
    }
    Bump(counter);
    Bump("detached");
    ::close(connection.socket);
    connection.socket = -1;
    ForgetAddress(connection.address);
    connection.detached = true;
    connection.detachedAt = NowMilliseconds();
    // The unsent bytes belonged to the lost socket. The messages themselves stay kept in the
    // channel's session, and the marks are dropped since their positions will not be reached.
    connection.channel.Consumed(connection.channel.Outgoing().size());
    connection.relayMarks.clear();
}

// Moves a session from the old connection to the new one without touching the lobbies, so the
// other members notice nothing. The order is oldest first: the message being held, then those in
// the channel, then an earlier backlog. The old object is destroyed here.
void LobbyService::Resume(Connection& connection, Connection& old, uint64_t peerReceived)
{
    // The old connection's unserved messages come first, then the new one's.
    if (old.held)
    {
        connection.backlog.push_back(std::move(*old.held));
        old.held.reset();
    }
    std::vector<uint8_t> message;
    while (old.channel.NextMessage(message))
    {
        connection.backlog.push_back(std::move(message));
    }
    for (std::vector<uint8_t>& waiting : old.backlog)
    {
        connection.backlog.push_back(std::move(waiting));
    }
    // Told to the game in the welcome below, so that it knows what the service already has and
    // need not send it again.
    const uint64_t received = old.channel.Received();
    ChannelSession session = old.channel.TakeSession();
    connection.session = old.session;
    connection.dataWrites = old.dataWrites;
    connection.ticketIssued = old.ticketIssued;
    connection.create = old.create;
    connection.join = old.join;
    connection.search = old.search;
    connection.writes = old.writes;
    connection.relay = old.relay;
    // The game may come back before the service has noticed the loss, and then the old socket is
    // still open and still counted.
    if (!old.detached)
    {
        ::close(old.socket);
        ForgetAddress(old.address);
    }
    m_connections.erase(old.serial);
    // Points the user at the new serial. Close is not used for the old connection because it would
    // take the user out of its lobby.
    m_online[connection.user] = connection.serial;
    connection.stage = Connection::Stage::Online;
    Bump("resumed");
    // The 1 marks a session that goes on; LogIn sends 0 for a new one. The welcome goes ahead of
    // the messages that Continue takes up from where the game left off.
    connection.channel.SendControl(WireWriter(LobbyMessage::Welcome)
                                       .U64(NowMilliseconds())
                                       .U64(connection.session)
                                       .U64(received)
                                       .U8(1)
                                       .U32(static_cast<uint32_t>(m_limits.graceMilliseconds))
                                       .Get());
    connection.channel.Continue(std::move(session), peerReceived);
}

// Just a bad signature or version during the handshake counts towards the address's ban. Other
// faults, and those later on, can come from a broken link and cost the connection alone.
void LobbyService::Fault(Connection& connection)
{
    const ChannelFault fault = connection.channel.GetFault();
    if (connection.stage == Connection::Stage::Handshake &&
        (fault == ChannelFault::BadSignature || fault == ChannelFault::BadVersion))
    {
        FailedLogIn(connection.address);
    }
    Detach(connection, FaultCounter(fault));
}

// Reads once, then serves what became complete and writes the answers. The connection may be gone
// on return.
void LobbyService::ReadFrom(Connection& connection)
{
    uint8_t buffer[kReadChunk];
    const ssize_t got = ::recv(connection.socket, buffer, sizeof buffer, 0);
    // A result of 0 is the peer's orderly end. EAGAIN, EWOULDBLOCK and EINTR are no loss: there is
    // just nothing to read now.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
    {
        Detach(connection, "closed.peer");
        return;
    }
    if (got < 0)
    {
        return;
    }
    // Any bytes count as a sign of life, even part of a message.
    connection.lastHeard = NowMilliseconds();
    connection.readAt = SteadyMicros();
    connection.channel.Receive(buffer, static_cast<size_t>(got));
    if (connection.channel.GetFault() != ChannelFault::None)
    {
        Fault(connection);
        return;
    }
    // The user is taken from the channel once it is open, not from what a message claims. The
    // store must still agree in LogIn that this key belongs to that user.
    if (connection.stage == Connection::Stage::Handshake && connection.channel.IsOpen())
    {
        connection.stage = Connection::Stage::LoggingIn;
        connection.user = connection.channel.PeerUser();
    }
    const uint64_t serial = connection.serial;
    Serve(connection);
    if (Connection* still = Find(serial))
    {
        WriteTo(*still);
    }
}

// Sends what the socket takes now; the rest stays in the channel, and Interest then asks for
// EPOLLOUT. A hard error detaches the connection, which may destroy it. MSG_NOSIGNAL keeps a
// closed peer from raising SIGPIPE.
void LobbyService::WriteTo(Connection& connection)
{
    const std::vector<uint8_t>& output = connection.channel.Outgoing();
    if (connection.detached)
    {
        // What it missed is kept in the session, to go again when it is back.
        connection.channel.Consumed(output.size());
        return;
    }
    if (output.empty())
    {
        return;
    }
    const ssize_t sent = ::send(connection.socket, output.data(), output.size(), MSG_NOSIGNAL);
    if (sent > 0)
    {
        Sent(connection, static_cast<size_t>(sent));
    }
    else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
    {
        Detach(connection, "closed.peer");
    }
}

// Works through the waiting messages in order until none is left or one has to wait. That one
// stays in held and blocks those after it, so a game's requests never overtake each other.
void LobbyService::Serve(Connection& connection)
{
    const uint64_t serial = connection.serial;
    // Looked up anew each time round, since handling a message can close the connection.
    while (Connection* still = Find(serial))
    {
        if (still->stage == Connection::Stage::Closing || still->stage == Connection::Stage::Handshake)
        {
            return;
        }
        if (!still->held)
        {
            std::vector<uint8_t> message;
            if (!still->backlog.empty())
            {
                message = std::move(still->backlog.front());
                still->backlog.pop_front();
            }
            else if (!still->channel.NextMessage(message))
            {
                return;
            }
            still->held = std::move(message);
            // Taken when the message comes up, not when it arrived, so time spent queued behind
            // others is not held against the sender.
            still->heldSince = NowMilliseconds();
        }
        if (still->stage == Connection::Stage::LoggingIn)
        {
            // Waits for the store's answer to the first message.
            if (!still->loggingIn)
            {
                std::vector<uint8_t> hello = std::move(*still->held);
                still->held.reset();
                LogIn(*still, hello);
            }
            return;
        }
        // A copy, because Handle may destroy the connection that owns held, as a Bye does, while
        // still using the message.
        std::vector<uint8_t> message = *still->held;
        // False means either that the message stays held for a later try or that the connection is
        // gone; both end the loop without touching it.
        if (!Handle(*still, message))
        {
            return;
        }
        if (Connection* after = Find(serial))
        {
            after->held.reset();
            after->heldCounted = false;
            after->heldByOthers = false;
        }
    }
}

// Handles the first message, which has to be a Hello. The check of the key runs on the store's
// thread, and the completion then refuses, resumes or starts a session. Meanwhile the connection
// stays in LoggingIn with loggingIn set.
void LobbyService::LogIn(Connection& connection, const std::vector<uint8_t>& message)
{
    LobbyRequest hello;
    if (!ReadLobbyRequest(message.data(), message.size(), hello) || hello.type != LobbyMessage::Hello)
    {
        Close(connection, "refused.hello");
        return;
    }
    const std::string& given = hello.key;
    connection.helloSession = hello.session;
    connection.helloReceived = hello.received;
    // A name that MakePersonaName changes is counted, but the log-in goes on with the changed one.
    std::string name = MakePersonaName(given);
    if (name != given)
    {
        Bump("refused.name");
    }
    connection.loggingIn = true;
    connection.name = name;
    const uint64_t serial = connection.serial;
    const uint64_t user = connection.user;
    // The key of the shared limits, not the plain address: new identities are counted for a whole
    // /64, while the failures below go by connection->address.
    const std::string address = connection.source;
    std::array<uint8_t, 32> key;
    std::memcpy(key.data(), connection.channel.PeerKey(), key.size());
    // A new identity is taken out of the address's share before the store is asked, so that log-ins
    // under way together cannot all pass; it is given back unless the id was bound.
    SourceRecord& source = Source(address);
    const uint64_t now = NowMilliseconds();
    Refill(source.newUsers.tokens, source.newUsers.at, m_limits.newUsers.perSecond, m_limits.newUsers.burst, now);
    // The day is counted from the first new identity, not from midnight, and is begun again by the
    // next one after it has passed.
    if (source.newToday != 0 && now - source.dayStart >= kDayMilliseconds)
    {
        source.newToday = 0;
    }
    // Holds the reason why no new identity may be bound now, or null. A known user is not
    // affected: the store is still asked, with mayBind false, and can answer Matches.
    const char* const unbound = source.newUsers.tokens < 1.0                  ? "refused.new.rate"
                                : source.newToday >= m_limits.newUsersPerDay ? "refused.new.daily"
                                                                              : nullptr;
    const bool mayBind = unbound == nullptr;
    if (mayBind)
    {
        source.newUsers.tokens -= 1.0;
        // The first one of a day sets dayStart, the later ones keep it. With a limit of 3, the
        // fourth new identity within 24 hours is refused.
        source.dayStart = source.newToday++ == 0 ? now : source.dayStart;
    }
    // Captures serial, key and texts by value, as the connection may close before the job runs.
    // The unbound text is a string literal, so its pointer stays good.
    m_store->Post(
        [this, serial, user, key, name, address, mayBind, unbound](LobbyStore& store) -> std::function<void()>
        {
            uint8_t bytes[32];
            std::memcpy(bytes, key.data(), sizeof bytes);
            const LobbyStore::Binding binding = store.BindKey(user, bytes, name, mayBind);
            return [this, serial, user, binding, address, mayBind, unbound]
            {
                // Comes before the connection is looked up, so that the share is given back even
                // when the game has left meanwhile.
                if (mayBind && binding != LobbyStore::Binding::Bound)
                {
                    SourceRecord& source = Source(address);
                    source.newUsers.tokens = std::min(m_limits.newUsers.burst, source.newUsers.tokens + 1.0);
                    // Does not go below zero: the count may have been reset, or the record
                    // forgotten and made anew, since it was raised.
                    source.newToday -= source.newToday != 0 ? 1 : 0;
                }
                Connection* connection = Find(serial);
                if (connection == nullptr)
                {
                    return;
                }
                if (binding != LobbyStore::Binding::Bound && binding != LobbyStore::Binding::Matches)
                {
                    // The reason sent to the game: 1 for a key the store refuses, 3 when a new
                    // identity may not be bound now, 2 when the store could not tell. Just the
                    // first counts as a failed log-in, so a store in trouble bans nobody.
                    uint32_t reason = 2;
                    if (binding == LobbyStore::Binding::Refused)
                    {
                        reason = 1;
                        Bump("refused.key");
                        FailedLogIn(connection->address);
                    }
                    else if (binding == LobbyStore::Binding::Unbound)
                    {
                        reason = 3;
                        Bump(unbound);
                    }
                    else
                    {
                        Bump("store.failed");
                    }
                    connection->channel.SendControl(WireWriter(LobbyMessage::Refused).U32(reason).Get());
                    WriteTo(*connection);
                    if (Connection* still = Find(serial))
                    {
                        // The answer goes out before the close where the socket takes it.
                        still->stage = Connection::Stage::Closing;
                    }
                    return;
                }
                // The same user on a new connection: the session goes on when the game names it,
                // else the old one is gone.
                const auto online = m_online.find(user);
                Connection* old = online != m_online.end() ? Find(online->second) : nullptr;
                Bump("logins");
                if (binding == LobbyStore::Binding::Bound)
                {
                    Bump("logins.new");
                }
                // A session of 0 in the hello asks for a fresh start. Another number than the old
                // connection's is treated the same way, so a game cannot pick up a session it does
                // not know.
                if (old != nullptr && connection->helloSession != 0 && old->session == connection->helloSession)
                {
                    Resume(*connection, *old, connection->helloReceived);
                }
                else
                {
                    if (old != nullptr)
                    {
                        // Done before m_online is set below: Close takes the user out of the lobby
                        // just when m_online still names the old serial. It also leaves the
                        // used-up limits in m_spent, where the lines below find them.
                        Close(*old, "closed.replaced");
                    }
                    connection = Find(serial);
                    if (connection == nullptr)
                    {
                        return;
                    }
                    m_online[user] = serial;
                    if (m_recorder)
                        m_recorder->NoteBuild(user, connection->channel.PeerBuild());
                    const auto spent = m_spent.find(user);
                    if (spent != m_spent.end())
                    {
                        connection->create = spent->second.create;
                        connection->join = spent->second.join;
                        connection->search = spent->second.search;
                        connection->writes = spent->second.writes;
                        connection->relay = spent->second.relay;
                        m_spent.erase(spent);
                    }
                    connection->stage = Connection::Stage::Online;
                    randombytes_buf(&connection->session, sizeof connection->session);
                    // Keeps the number from being 0, which stands for no session.
                    connection->session |= 1;
                    connection->channel.SendControl(WireWriter(LobbyMessage::Welcome)
                                                        .U64(NowMilliseconds())
                                                        .U64(connection->session)
                                                        .U64(0)
                                                        .U8(0)
                                                        .U32(static_cast<uint32_t>(m_limits.graceMilliseconds))
                                                        .Get());
                    connection->channel.Begin();
                }
                connection->lastPing = NowMilliseconds();
                // Messages that came in during the store's answer have been waiting and cause no
                // new event, so they are served now.
                Serve(*connection);
                if (Connection* still = Find(serial))
                {
                    WriteTo(*still);
                }
            };
        });
}

// Takes one token from both the user's bucket and the one its address shares, or from neither. On
// false the caller must leave the message held; Serve tries it again from Timers as tokens come
// back.
bool LobbyService::Take(Connection& connection, Bucket& bucket, Bucket UserBuckets::*shared, const TokenRate& rate,
                        const char* counter)
{
    const uint64_t now = NowMilliseconds();
    const double share = std::max<uint32_t>(m_limits.connectionsPerAddress, 1);
    Bucket& address = Source(connection.source).shared.*shared;
    Refill(bucket.tokens, bucket.at, rate.perSecond, rate.burst, now);
    // The shared bucket grows by the same factor as in Source. At 2 a second and 4 connections per
    // address it gains 8 a second, so one user alone meets its own limit first.
    Refill(address.tokens, address.at, rate.perSecond * share, rate.burst * share, now);
    // Both are tested before either is charged, else a user waiting for its address would pay at
    // each try.
    if (bucket.tokens >= 1.0 && address.tokens >= 1.0)
    {
        bucket.tokens -= 1.0;
        address.tokens -= 1.0;
        return true;
    }
    // Counted once for each message held back.
    if (!connection.heldCounted)
    {
        connection.heldCounted = true;
        Bump(counter);
    }
    return false;
}

// Finishes a request; the tag is the game's own number for it, by which it finds the call. Views
// and lists belonging to the answer are sent before it.
void LobbyService::Answer(Connection& connection, uint32_t tag, const PlatformEvent& event)
{
    connection.channel.Send(WriteEvent(tag, event));
}

// Sends to a user wherever it is connected; a user not online is passed over. A detached one gets
// the message into its session. A failed send is left for WriteTo to find, so nothing is closed
// here and callers may keep their connection pointers.
void LobbyService::SendTo(uint64_t user, const std::vector<uint8_t>& message)
{
    const auto online = m_online.find(user);
    if (online == m_online.end())
    {
        return;
    }
    if (Connection* connection = Find(online->second))
    {
        // Written at once, so that whatever the requester hears next, the others have been told.
        connection->channel.Send(message);
        if (!connection->detached && connection->channel.Outgoing().size() <= kMaxUnsent)
        {
            const ssize_t sent = ::send(connection->socket, connection->channel.Outgoing().data(),
                                        connection->channel.Outgoing().size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0)
            {
                Sent(*connection, static_cast<size_t>(sent));
            }
        }
    }
}

// Builds the lobby as one recipient may see it: anyone gets owner, counts and data, a member also
// names, places and a ticket of its own, and the owner also the secret. Because of this a view
// must not be built once and sent to several users.
LobbyView LobbyService::ViewFor(uint64_t lobby, uint64_t recipient)
{
    LobbyView view;
    view.lobby = lobby;
    view.owner = m_lobbies.GetOwner(lobby);
    const std::vector<uint64_t>& members = m_lobbies.GetMembers(lobby);
    view.memberCount = static_cast<uint32_t>(members.size());
    view.recipientIsMember = std::find(members.begin(), members.end(), recipient) != members.end();
    view.serviceNow = NowMilliseconds();
    const auto online = m_online.find(recipient);
    if (Connection* connection = online != m_online.end() ? Find(online->second) : nullptr)
    {
        // Lets the game see whether the view includes its latest write or was made before it.
        view.writesSeen = connection->dataWrites;
    }
    view.capacity = m_lobbies.GetCapacity(lobby);
    if (view.recipientIsMember)
    {
        view.members = members;
        for (uint64_t member : members)
        {
            const auto online = m_online.find(member);
            Connection* connection = online != m_online.end() ? Find(online->second) : nullptr;
            // One entry for each member, in the order of members, so a name that is not known is
            // left empty rather than skipped. A detached member is still found here and keeps its
            // name.
            view.memberNames.push_back(connection != nullptr ? connection->name : std::string());
            view.memberPlaces.push_back(m_lobbies.GetPlace(lobby, member));
        }
        view.publicPlaces = static_cast<uint8_t>(m_lobbies.GetPublicPlaces(lobby));
        view.privatePlaces = static_cast<uint8_t>(m_lobbies.GetPrivatePlaces(lobby));
        if (recipient == view.owner)
        {
            view.secret = m_lobbies.GetSecret(lobby);
        }
        // Signed with the service's key and bound to this holder and lobby. Each view carries a
        // fresh one, which is how tickets get renewed.
        AuthTicket ticket;
        ticket.holder = recipient;
        ticket.lobby = lobby;
        ticket.expiry = view.serviceNow + kAuthTicketLifetimeMilliseconds;
        uint8_t bytes[kAuthTicketSize];
        WriteAuthTicket(ticket, m_keys.secretKey, bytes);
        view.ticket.assign(bytes, bytes + kAuthTicketSize);
    }
    for (const auto& [key, value] : m_lobbies.GetAllData(lobby))
    {
        view.data.emplace_back(key, value);
    }
    return view;
}

// To be called after a change to a lobby: sends each member its own view, then the notices the
// change caused. An id of 0 or of a lobby that has ended is passed over, so callers need not
// check; notices go out even then.
void LobbyService::Publish(uint64_t lobby, uint64_t other)
{
    for (const uint64_t published : {lobby, other})
    {
        if (published == 0 || !m_lobbies.Exists(published))
        {
            continue;
        }
        const std::vector<uint64_t> members = m_lobbies.GetMembers(published);
        for (uint64_t member : members)
        {
            SendTo(member, WriteLobbyView(ViewFor(published, member)));
            const auto online = m_online.find(member);
            if (Connection* connection = online != m_online.end() ? Find(online->second) : nullptr)
            {
                // The view just sent held a new ticket, so the time for renewing it starts again.
                connection->ticketIssued = NowMilliseconds();
            }
        }
    }
    // After the views, so that a member who hears of a change already has the lobby's new state.
    FlushNotices();
}

void LobbyService::FlushNotices()
{
    std::vector<std::pair<uint64_t, PlatformEvent>> notices;
    // Swapped out first, so the loop runs over a list that nothing adds to.
    notices.swap(m_notices);
    for (const auto& [recipient, notice] : notices)
    {
        SendTo(recipient, WriteEvent(0, notice));
    }
}

// Carries out one message. True means it is finished with, refused or not; false means that it
// stays held or that the connection is gone. A held message runs again from the top, so the tests
// that may hold it have to come before anything is changed, or the change would happen twice.
bool LobbyService::Handle(Connection& connection, const std::vector<uint8_t>& message)
{
    LobbyRequest request;
    if (!ReadLobbyRequest(message.data(), message.size(), request))
    {
        // Answered, so that a faulty game's call fails now rather than at its time-out.
        Bump("refused.request");
        connection.channel.Send(WriteUnreadable(message.data(), message.size()));
        return true;
    }
    const LobbyMessage type = request.type;
    const uint64_t user = connection.user;
    switch (type)
    {
    // Nothing to do: ReadFrom has already noted the time when the bytes came.
    case LobbyMessage::Ping:
        return true;
    case LobbyMessage::Bye:
    {
        // Gone for good: the others hear it leave now, not after the grace.
        const uint64_t lobby = m_lobbies.LobbyOf(user);
        if (lobby != 0)
        {
            NoteDeparture(lobby, user);
            m_lobbies.Leave(user, lobby);
            Publish(lobby);
        }
        Close(connection, "closed.bye");
        return false;
    }
    case LobbyMessage::Create:
    {
        const uint32_t tag = request.tag;
        const int32_t lobbyType = request.first;
        const int32_t maxMembers = request.second;
        if (!Take(connection, connection.create, &UserBuckets::create, m_limits.create, "limited.create"))
            return false;
        // Asked beforehand, since creating moves the user out of the lobby it was in, and those
        // left there must be told too.
        const uint64_t former = m_lobbies.LobbyOf(user);
        PlatformEvent answer;
        answer.id = PlatformEventId::kLobbyCreated;
        answer.lobby = m_lobbies.Create(user, lobbyType, maxMembers);
        answer.result = answer.lobby != 0 ? kPlatformResultOk : kPlatformResultFail;
        if (answer.lobby == 0)
        {
            Bump("refused.create");
        }
        // The views go first, so that the game already holds its new lobby when the answer names
        // it. On failure the id is 0 and Publish passes over it.
        Publish(former, answer.lobby);
        Answer(connection, tag, answer);
        return true;
    }
    case LobbyMessage::Join:
    {
        const uint32_t tag = request.tag;
        const uint64_t lobby = request.lobby;
        if (!Take(connection, connection.join, &UserBuckets::join, m_limits.join, "limited.join"))
            return false;
        const uint64_t former = m_lobbies.LobbyOf(user);
        PlatformEvent answer;
        answer.id = PlatformEventId::kLobbyEnter;
        answer.lobby = lobby;
        answer.result = m_lobbies.Join(user, lobby, request.secret);
        if (answer.result != kLobbyEnterSuccess)
        {
            Bump("refused.join");
        }
        // Joining the lobby one is already in must not publish it twice, so the former is then
        // given as 0.
        Publish(former != lobby ? former : 0, lobby);
        Answer(connection, tag, answer);
        return true;
    }
    case LobbyMessage::Leave:
    {
        const uint64_t lobby = request.lobby;
        // Checked here so that a departure is not noted, or a lobby published, for someone who is
        // not in it. The message has no answer; a refusal is just counted.
        if (m_lobbies.LobbyOf(user) != lobby)
        {
            Bump("refused.leave");
            return true;
        }
        NoteDeparture(lobby, user);
        m_lobbies.Leave(user, lobby);
        Publish(lobby);
        return true;
    }
    case LobbyMessage::SetPlaces:
    {
        const uint64_t lobby = request.lobby;
        if (!Take(connection, connection.writes, &UserBuckets::writes, m_limits.dataWrites, "limited.data"))
            return false;
        if (!m_lobbies.SetPlaces(user, lobby, request.first, request.second))
        {
            Bump("refused.places");
            return true;
        }
        Publish(lobby);
        return true;
    }
    case LobbyMessage::RemoveMember:
    {
        const uint64_t lobby = request.lobby;
        const uint64_t member = request.member;
        // Just the owner may remove, not itself, and a member of this same lobby. All of it is
        // settled before NoteDeparture, which would otherwise record a departure that does not
        // take place.
        if (m_lobbies.GetOwner(lobby) != user || member == user || m_lobbies.LobbyOf(member) != lobby)
        {
            Bump("refused.remove");
            return true;
        }
        NoteDeparture(lobby, member);
        m_lobbies.RemoveMember(user, lobby, member);
        Bump("removed");
        Publish(lobby);
        return true;
    }
    case LobbyMessage::SetData:
    {
        const uint64_t lobby = request.lobby;
        const std::string& key = request.key;
        const std::string& value = request.value;
        if (!Take(connection, connection.writes, &UserBuckets::writes, m_limits.dataWrites, "limited.data"))
            return false;
        // Counted even when the write is refused below, because the game counts what it sent;
        // otherwise the two numbers would drift apart. A write that is held has not got this far
        // and is not counted twice.
        ++connection.dataWrites;
        if (!m_lobbies.SetData(user, lobby, key, value))
        {
            Bump("refused.data");
            // The writer's copy is put right.
            if (m_lobbies.Exists(lobby))
            {
                connection.channel.Send(WriteLobbyView(ViewFor(lobby, user)));
            }
            return true;
        }
        Publish(lobby);
        return true;
    }
    case LobbyMessage::CancelTicket:
    {
        // Only a ticket of the sender's own, still good: its lobby's other members refuse it from
        // now on, and the sender has a new one for its next handle.
        const std::vector<uint8_t>& bytes = request.bytes;
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        AuthTicket ticket;
        if (!Take(connection, connection.writes, &UserBuckets::writes, m_limits.dataWrites, "limited.data"))
            return false;
        // The ticket must be readable, signed by this service, not expired and made out to the
        // sender. The lobby is taken from the ticket itself, so one for a lobby the user has since
        // left can still be cancelled.
        if (!ReadAuthTicket(bytes.data(), size, ticket) ||
            CheckAuthTicket(bytes.data(), size, m_keys.publicKey, user, ticket.lobby, NowMilliseconds()) !=
                kAuthSessionOk)
        {
            Bump("refused.cancel");
            return true;
        }
        Bump("tickets.cancelled");
        WireWriter cancelled(LobbyMessage::TicketCancelled);
        cancelled.Bytes(bytes.data(), bytes.size());
        if (m_lobbies.Exists(ticket.lobby))
        {
            for (const uint64_t member : m_lobbies.GetMembers(ticket.lobby))
            {
                if (member != user)
                    SendTo(member, cancelled.Get());
            }
        }
        if (m_lobbies.LobbyOf(user) == ticket.lobby && ticket.lobby != 0)
        {
            // The view sent next brings the replacement, and the renewal time starts again with
            // it.
            connection.ticketIssued = NowMilliseconds();
            connection.channel.Send(WriteLobbyView(ViewFor(ticket.lobby, user)));
        }
        return true;
    }
    case LobbyMessage::Search:
    {
        const uint32_t tag = request.tag;
        const std::vector<LobbyFilter>& filters = request.filters;
        if (!Take(connection, connection.search, &UserBuckets::search, m_limits.search, "limited.search"))
            return false;
        std::vector<uint64_t> found;
        m_lobbies.Search(filters, found);
        WireWriter list(LobbyMessage::LobbyList);
        list.U32(tag).U32(static_cast<uint32_t>(found.size()));
        // The views go ahead of the list, and the list ahead of the answer, so that each id the
        // game reads is one it already has the data for.
        for (uint64_t lobby : found)
        {
            connection.channel.Send(WriteLobbyView(ViewFor(lobby, user)));
            list.U64(lobby);
        }
        connection.channel.Send(list.Get());
        PlatformEvent answer;
        answer.id = PlatformEventId::kLobbyMatchList;
        answer.count = static_cast<uint32_t>(found.size());
        Answer(connection, tag, answer);
        return true;
    }
    case LobbyMessage::Packet:
    {
        const uint64_t receiver = request.lobby;
        const std::vector<uint8_t>& bytes = request.bytes;
        const uint64_t lobby = m_lobbies.LobbyOf(user);
        const auto online = m_online.find(receiver);
        Connection* target = online != m_online.end() ? Find(online->second) : nullptr;
        // Packets go just between two different members of one lobby, the receiver being connected
        // or within its grace. Others are dropped and counted, and the sender gets no answer.
        if (lobby == 0 || receiver == user || m_lobbies.LobbyOf(receiver) != lobby || target == nullptr)
        {
            Bump("refused.packet");
            return true;
        }
        // Held back, not dropped: the sender is read again once the receiver drains.
        if (target->channel.Outgoing().size() >= m_limits.receiverBacklog)
        {
            Bump("held.receiver");
            // Marks the wait as not the sender's doing, so that Timers does not close it as a
            // flood.
            connection.heldByOthers = true;
            return false;
        }
        connection.heldByOthers = false;
        if (!Take(connection, connection.relay, &UserBuckets::relay, m_limits.relay, "limited.relay"))
            return false;
        // A ranked start draws before it is relayed: every member, its owner too, has the new draw first.
        const uint64_t owner = m_lobbies.GetOwner(lobby);
        if (m_draws && user == owner &&
            m_lobbies.NoteOwnerPacket(lobby, user,
                                      ClassifyOwnerPacket(m_drawKey, bytes.data(), bytes.size())))
        {
            Bump("draws");
            Publish(lobby);
        }
        if (m_recorder)
        {
            // Recorded before it is relayed, and after a new draw has been published, so that
            // NoteDraw below hands over the draw belonging to this match.
            m_recorder->Observe(lobby, owner, user, bytes.data(), bytes.size());
            uint64_t draw = 0;
            const std::string* drawText = m_lobbies.GetData(lobby, kLobbyMatchDrawKey);
            if (drawText != nullptr && ReadMatchDraw(drawText->c_str(), draw))
                m_recorder->NoteDraw(lobby, draw);
            // The packet just observed may have ended the match. StartVerification takes the
            // recording out, so it must not be used after that; the packet is still relayed.
            const MatchRecording* recording = m_recorder->Find(lobby);
            if (recording != nullptr && recording->ended)
                StartVerification(lobby);
        }
        target->channel.Send(WireWriter(LobbyMessage::RelayedPacket).U64(user).Bytes(bytes.data(), bytes.size()).Get());
        if (!target->detached)
            target->relayMarks.emplace_back(target->consumedTotal + target->channel.Outgoing().size(), connection.readAt);
        Bump("relayed");
        return true;
    }
    case LobbyMessage::RequestStats:
    case LobbyMessage::StoreStats:
    {
        if (connection.storeRequests >= kMaxStoreRequests)
        {
            // The wait is for the store, so it does not count as flooding. Timers tries again, and
            // it passes once a completion has lowered the count.
            connection.heldByOthers = true;
            return false;
        }
        ++connection.storeRequests;
        const uint32_t tag = request.tag;
        const std::vector<std::string>& names = request.names;
        const uint64_t serial = connection.serial;
        const bool store = type == LobbyMessage::StoreStats;
        // Both kinds share one job: store picks the call and the answer's event. The names are
        // copied into it, since the request ends with this call.
        m_store->Post(
            [this, serial, user, tag, store, names](LobbyStore& lobbyStore) -> std::function<void()>
            {
                std::set<std::string> achieved(names.begin(), names.end());
                const bool ok = store ? lobbyStore.StoreAchievements(user, achieved)
                                      : lobbyStore.LoadAchievements(user, achieved);
                return [this, serial, user, tag, store, ok, achieved]
                {
                    Connection* connection = Find(serial);
                    if (connection == nullptr)
                        return;
                    // Each path that raised storeRequests has to lower it in its completion, or
                    // the connection would end up with all its requests held. With the connection
                    // gone there is nothing to lower.
                    --connection->storeRequests;
                    if (!ok)
                        Bump("store.failed.request");
                    if (!store && ok)
                    {
                        WireWriter list(LobbyMessage::Achievements);
                        list.U32(tag).U32(static_cast<uint32_t>(achieved.size()));
                        for (const std::string& name : achieved)
                        {
                            list.Text(name);
                        }
                        connection->channel.Send(list.Get());
                    }
                    PlatformEvent answer;
                    answer.id = store ? PlatformEventId::kUserStatsStored : PlatformEventId::kUserStatsReceived;
                    answer.user = user;
                    answer.gameId = LocalPlatformServices::kAppId;
                    answer.result = ok ? kPlatformResultOk : kPlatformResultFail;
                    Answer(*connection, tag, answer);
                    WriteTo(*connection);
                };
            });
        return true;
    }
    case LobbyMessage::FindBoard:
    case LobbyMessage::Download:
    case LobbyMessage::Upload:
    {
        if (connection.storeRequests >= kMaxStoreRequests)
        {
            connection.heldByOthers = true;
            return false;
        }
        ++connection.storeRequests;
        const uint32_t tag = request.tag;
        const std::string& name = request.key;
        const uint64_t board = request.lobby;
        // The same request fields read in two ways: as method and score for an upload, as kind,
        // start and end for a download.
        const int32_t method = request.first, score = request.second;
        const int32_t kind = request.first, start = request.second, end = request.third;
        const std::vector<int32_t>& details = request.details;
        const uint64_t serial = connection.serial;
        if (m_recorder && type == LobbyMessage::Upload)
        {
            // The service's own value answers, once the user's match is verified (a member's
            // upload ends the match it plays).
            const uint64_t lobby = m_lobbies.LobbyOf(user);
            if (lobby != 0 && m_recorder->Find(lobby) != nullptr)
                StartVerification(lobby);
            // The request stays counted in storeRequests while it waits, and AnswerUpload's
            // completion lowers it. CheckVerifications sends it on once the match is rated or the
            // deadline has passed.
            m_pendingUploads.push_back(PendingUpload{serial, user, tag, board, score, NowMilliseconds() + kUploadWait});
            return true;
        }
        if (!m_unverifiedUploads && type == LobbyMessage::Upload)
        {
            // Nothing can verify the score: the board keeps its own.
            Bump("upload.unverified");
            AnswerUpload(PendingUpload{serial, user, tag, board, score, 0});
            return true;
        }
        m_store->Post(
            [this, serial, user, tag, type, name, board, kind, start, end, method, score,
             details](LobbyStore& store) -> std::function<void()>
            {
                PlatformEvent answer;
                answer.board = board;
                std::vector<StoredEntry> entries;
                if (type == LobbyMessage::FindBoard)
                {
                    answer.id = PlatformEventId::kLeaderboardFindResult;
                    answer.board = store.FindBoard(name);
                    // Here 0 says that the name is not known, not that the store failed, which is
                    // why the completion leaves it out of the failure counter.
                    answer.result = answer.board != 0 ? 1 : 0;
                    answer.count = answer.board != 0 ? static_cast<uint32_t>(store.CountEntries(answer.board)) : 0;
                }
                else if (type == LobbyMessage::Download)
                {
                    answer.id = PlatformEventId::kLeaderboardScoresDownloaded;
                    answer.result = store.Download(board, kind, start, end, user, entries) ? 1 : 0;
                    answer.count = static_cast<uint32_t>(entries.size());
                    // Borrowed to carry the board's full number of entries to the completion,
                    // which puts it in the entries' messages and then clears it from the event.
                    answer.score = store.CountEntries(board);
                }
                else
                {
                    answer.id = PlatformEventId::kLeaderboardScoreUploaded;
                    answer.score = score;
                    answer.result = store.UploadScore(board, user, method, score, details, answer.globalRank) ? 1 : 0;
                }
                return [this, serial, tag, answer, entries]
                {
                    Connection* connection = Find(serial);
                    if (connection == nullptr)
                        return;
                    --connection->storeRequests;
                    if (answer.result == 0 && answer.id != PlatformEventId::kLeaderboardFindResult)
                        Bump("store.failed.request");
                    if (answer.id == PlatformEventId::kLeaderboardScoresDownloaded)
                    {
                        // A window of up to kMaxDownloadRows goes in messages of kMaxLeaderboardEntries,
                        // which the game joins until the answer (at least one message, so it knows the count).
                        size_t at = 0;
                        // With one more entry than two messages can hold, three are sent; with
                        // none, the body still runs once and sends an empty one.
                        do
                        {
                            std::vector<WireEntry> wire;
                            for (; at < entries.size() && wire.size() < kMaxLeaderboardEntries; ++at)
                            {
                                const StoredEntry& entry = entries[at];
                                wire.push_back({entry.user, entry.globalRank, entry.score, entry.details, entry.name});
                            }
                            connection->channel.Send(WriteEntries(tag, answer.board, answer.score, wire));
                        } while (at < entries.size());
                    }
                    PlatformEvent sent = answer;
                    if (sent.id == PlatformEventId::kLeaderboardScoresDownloaded)
                    {
                        sent.score = 0;
                    }
                    Answer(*connection, tag, sent);
                    WriteTo(*connection);
                };
            });
        return true;
    }
    default:
        break;
    }
    Bump("refused.request");
    connection.channel.Send(WriteUnreadable(message.data(), message.size()));
    return true;
}

// Until this is called, owners' packets are relayed without being looked at for a draw. The key is
// what ClassifyOwnerPacket needs to read them.
void LobbyService::EnableMatchDraws(uint64_t networkKey)
{
    m_draws = true;
    m_drawKey = networkKey;
    m_lobbies.EnableMatchDraws(DrawLobbyValue);
}

// Switches uploads over from being stored as sent to being answered from the service's own
// ratings, since Handle tests m_recorder. To be called before matches are played: packets relayed
// earlier are not in any recording.
void LobbyService::EnableVerification(const VerifierSettings& settings, uint64_t networkKey, size_t roomBytes)
{
    m_verifier = settings;
    m_recorder = std::make_unique<MatchRecorder>(networkKey, roomBytes);
    // Earlier runs' files stay, counted among those kept; new names follow theirs, since lobby ids
    // may repeat from one run to the next.
    for (const KeptMatchFiles& files : FindKeptMatchFiles(settings.folder))
    {
        m_keptMatches.emplace_back(files.record, files.output);
        // One above the highest found: with files numbered 3 and 7 the next match gets 8.
        m_nextVerification = std::max(m_nextVerification, files.serial + 1);
    }
    // LogIn notes a user's build just while there is a recorder, so those already online are made
    // up for here.
    for (const auto& [user, serial] : m_online)
    {
        if (Connection* connection = Find(serial))
            m_recorder->NoteBuild(user, connection->channel.PeerBuild());
    }
}

// Tells the recorder of a departure just when it leaves nobody but the owner. With owner A and
// members B and C, B's going is not noted, as C is still there; C's going then is. It reads the
// member list, so it must be called before the lobbies drop the user.
void LobbyService::NoteDeparture(uint64_t lobby, uint64_t user)
{
    if (!m_recorder || lobby == 0 || m_recorder->Find(lobby) == nullptr)
        return;
    const uint64_t owner = m_lobbies.GetOwner(lobby);
    for (const uint64_t member : m_lobbies.GetMembers(lobby))
    {
        if (member != user && member != owner)
            return;
    }
    m_recorder->NoteDeparture(lobby, user);
}

// Ends the recording of a lobby and starts its replay. Calling it again is harmless, as Take hands
// a recording out once and later calls find none. A replay that cannot start leaves its files kept
// and nothing rated.
void LobbyService::StartVerification(uint64_t lobby)
{
    std::unique_ptr<MatchRecording> recording = m_recorder->Take(lobby);
    if (!recording)
        return;
    // Shared, because the job in CheckVerifications and its completion use it as well as
    // m_verifications. The number goes up for each attempt, also for one that fails to start, so
    // file names do not repeat.
    auto verification = std::make_shared<MatchVerification>(m_verifier, std::move(recording), m_nextVerification++);
    const Verdict verdict = verification->Start();
    Bump(std::string("verify.") + (verdict == Verdict::Running ? "started" : VerdictName(verdict)));
    if (verdict != Verdict::Running)
    {
        std::fprintf(stderr, "vellmoor-lobbyd: match of lobby %llu kept unrated (%s), record %s\n",
                     static_cast<unsigned long long>(lobby), VerdictName(verdict),
                     verification->GetRecordPath().c_str());
        KeepMatchFiles(*verification);
    }
    else
    {
        // Once: an ended worker stays readable until its verification is gone.
        epoll_event ended = {};
        ended.events = EPOLLIN | EPOLLONESHOT;
        ended.data.u64 = kWorkerKey;
        if (verification->GetEndHandle() >= 0)
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, verification->GetEndHandle(), &ended);
        m_verifications.push_back(RunningVerification{std::move(verification), false});
    }
}

// Holds the files on disk to the newest matches, deleting from the oldest end; a setting of 0
// keeps them all. Those found at the start count too, so the limit holds across runs.
void LobbyService::KeepMatchFiles(const MatchVerification& verification)
{
    m_keptMatches.emplace_back(verification.GetRecordPath(), verification.GetOutputPath());
    while (m_verifier.keptMatches != 0 && m_keptMatches.size() > m_verifier.keptMatches)
    {
        ::unlink(m_keptMatches.front().first.c_str());
        ::unlink(m_keptMatches.front().second.c_str());
        m_keptMatches.pop_front();
    }
}

// Answers an upload with what the board holds for the user; the uploaded score is compared but not
// written. It relies on the caller having counted the request in storeRequests.
void LobbyService::AnswerUpload(const PendingUpload& upload)
{
    m_store->Post(
        [service = this, upload](LobbyStore& store) -> std::function<void()>
        {
            PlatformEvent answer;
            answer.id = PlatformEventId::kLeaderboardScoreUploaded;
            answer.board = upload.board;
            std::vector<StoredEntry> entries;
            // Around the user with offsets 0 and 0 asks for its own entry alone. No entry is no
            // failure: score and rank are then 0.
            answer.result = store.Download(upload.board, kLeaderboardAroundUser, 0, 0, upload.user, entries) ? 1 : 0;
            answer.score = entries.empty() ? 0 : entries[0].score;
            answer.globalRank = entries.empty() ? 0 : entries[0].globalRank;
            return [service, upload, answer]
            {
                // Just noted, for the operator; the game gets the board's value either way.
                if (answer.result != 0 && answer.score != upload.score)
                {
                    // A file out of step, a wrong rating in the room, or a forged client.
                    service->Bump("upload.differs");
                    std::fprintf(stderr, "vellmoor-lobbyd: user %llu uploaded %d to board %llu, which holds %d\n",
                                 static_cast<unsigned long long>(upload.user), upload.score,
                                 static_cast<unsigned long long>(upload.board), answer.score);
                }
                Connection* connection = service->Find(upload.serial);
                if (connection == nullptr)
                    return;
                --connection->storeRequests;
                if (answer.result == 0)
                    service->Bump("store.failed.request");
                service->Answer(*connection, upload.tag, answer);
                service->WriteTo(*connection);
            };
        });
}

// Moves verifications and the uploads waiting on them forward, at each timer pass. A replay ends,
// its result is rated as a store job, that job's completion removes it from m_verifications, and
// the next pass answers the upload.
void LobbyService::CheckVerifications()
{
    if (!m_recorder)
        return;
    // An upload waits for its user's verification, at most kUploadWait.
    const uint64_t now = NowMilliseconds();
    for (auto it = m_pendingUploads.begin(); it != m_pendingUploads.end();)
    {
        bool waiting = now < it->deadline;
        if (waiting)
        {
            waiting = false;
            // A user is waited for while any replay under way includes it. An entry leaves the
            // list after its rating was written, so AnswerUpload's job, posted later, reads the
            // new value. A match that could not be started is not in the list and holds nothing
            // up.
            for (const RunningVerification& running : m_verifications)
            {
                const std::vector<uint64_t>& users = running.verification->GetUsers();
                waiting = waiting || std::find(users.begin(), users.end(), it->user) != users.end();
            }
        }
        if (waiting)
        {
            ++it;
            continue;
        }
        AnswerUpload(*it);
        it = m_pendingUploads.erase(it);
    }
    // A room that emptied ends its match where it stands.
    for (uint64_t lobby : m_recorder->GetLobbies())
    {
        if (!m_lobbies.Exists(lobby))
            StartVerification(lobby);
    }
    for (RunningVerification& running : m_verifications)
    {
        if (running.withStore || !running.verification->IsReplayDone())
            continue;
        // Keeps the next passes, which may come before the store is done, from posting the same
        // rating a second time.
        running.withStore = true;
        // Read, computed and written on the store's worker, in one transaction.
        m_store->Post(
            [service = this, verification = running.verification, names = m_boards](LobbyStore& store)
                -> std::function<void()>
            {
                RatingBoards boards;
                if (!names.empty())
                    boards.combined = store.FindBoard(names[0]);
                // Board size uses name size + 1, as the first name is the combined board. With a
                // shorter list of names the remaining boards keep their initial value.
                for (size_t size = 0; size < kRatedBoardSizes && size + 1 < names.size(); ++size)
                    boards.sizes[size] = store.FindBoard(names[size + 1]);
                const Verdict verdict = verification->Finish(store, boards);
                return [service, verification, verdict]
                {
                    service->Bump(std::string("verify.") + VerdictName(verdict));
                    service->KeepMatchFiles(*verification);
                    if (verdict != Verdict::Rated)
                        std::fprintf(stderr, "vellmoor-lobbyd: match of lobby %llu kept unrated (%s), output %s\n",
                                     static_cast<unsigned long long>(verification->GetRecording().lobby),
                                     VerdictName(verdict), verification->GetOutputPath().c_str());
                    std::erase_if(service->m_verifications, [&](const RunningVerification& running)
                                  { return running.verification == verification; });
                };
            });
    }
}

// Does what depends on time passing rather than on traffic. Per connection the order matters:
// those to be closed outright come first, then the detached ones, whose other checks would need a
// socket, then the live ones. What it queues is written by the loop at the end of Poll.
void LobbyService::Timers()
{
    const uint64_t now = NowMilliseconds();
    CheckVerifications();
    // What the readers gone held goes back to the system, not only to the allocator.
    if (m_unreadPeak >= std::min<uint64_t>(kTrimAbove, m_limits.unreadBytes / 2) && m_unread <= m_unreadPeak / 2 &&
        now - m_lastTrim >= kTrimMilliseconds)
    {
        m_lastTrim = now;
        // Starts the next peak from here, so another trim needs the bytes to rise and halve again.
        // A peak of 40 MiB that has fallen to 18 MiB gives one trim.
        m_unreadPeak = m_unread;
        ::malloc_trim(0);
        Bump("memory.trimmed");
    }
    // Addresses with nothing left to remember are forgotten, once a minute.
    if (now - m_lastSweep >= 60 * 1000)
    {
        m_lastSweep = now;
        for (auto it = m_addresses.begin(); it != m_addresses.end();)
        {
            const AddressRecord& record = it->second;
            // A ban or a recent failure keeps the record, as does an open connection, whose count
            // ForgetAddress will still lower.
            const bool forgotten = record.connections == 0 && record.bannedUntil <= now &&
                                   (record.failedLogins == 0 ||
                                    now - record.firstFailure >= m_limits.failedLoginBanMilliseconds);
            it = forgotten ? m_addresses.erase(it) : std::next(it);
        }
        // Limits full again are forgotten.
        const auto full = [now](const Bucket& bucket, const TokenRate& rate)
        { return bucket.tokens + static_cast<double>(now - bucket.at) * rate.perSecond / 1000.0 >= rate.burst; };
        for (auto it = m_sources.begin(); it != m_sources.end();)
        {
            const SourceRecord& source = it->second;
            const double share = std::max<uint32_t>(m_limits.connectionsPerAddress, 1);
            const auto fullShared = [&](const Bucket& bucket, const TokenRate& rate)
            { return full(bucket, TokenRate{rate.perSecond * share, rate.burst * share}); };
            // The day's count has to be over as well as the buckets full, else forgetting the
            // record would hand the address a new daily share.
            const bool forgotten = full(source.newUsers, m_limits.newUsers) &&
                                   (source.newToday == 0 || now - source.dayStart >= kDayMilliseconds) &&
                                   fullShared(source.shared.create, m_limits.create) &&
                                   fullShared(source.shared.join, m_limits.join) &&
                                   fullShared(source.shared.search, m_limits.search) &&
                                   fullShared(source.shared.writes, m_limits.dataWrites) &&
                                   fullShared(source.shared.relay, m_limits.relay);
            it = forgotten ? m_sources.erase(it) : std::next(it);
        }
        for (auto it = m_spent.begin(); it != m_spent.end();)
        {
            // A user whose buckets have filled again is no different from one not seen before,
            // since a new connection starts full.
            const UserBuckets& spent = it->second;
            const bool forgotten = full(spent.create, m_limits.create) && full(spent.join, m_limits.join) &&
                                   full(spent.search, m_limits.search) &&
                                   full(spent.writes, m_limits.dataWrites) && full(spent.relay, m_limits.relay);
            it = forgotten ? m_spent.erase(it) : std::next(it);
        }
    }
    // Serials are gathered first and looked up one by one, because closing a connection erases it
    // from the map being walked.
    std::vector<uint64_t> serials;
    for (const auto& [serial, connection] : m_connections)
    {
        serials.push_back(serial);
    }
    for (uint64_t serial : serials)
    {
        Connection* connection = Find(serial);
        if (connection == nullptr)
            continue;
        // The log-in message belongs to the handshake: a game that opens the channel and says no
        // more would hold its place for ever.
        const bool greeting = connection->stage == Connection::Stage::Handshake ||
                              (connection->stage == Connection::Stage::LoggingIn && !connection->loggingIn);
        if (greeting && now - connection->opened >= m_limits.handshakeMilliseconds)
        {
            Close(*connection, "closed.handshake");
            continue;
        }
        if (connection->stage == Connection::Stage::Closing && connection->channel.Outgoing().empty())
        {
            // No counter is given: a refused log-in was counted when it was refused.
            Close(*connection, nullptr);
            continue;
        }
        if (connection->detached)
        {
            // Back too late, or missing too much: the others hear of its departure.
            if (now - connection->detachedAt >= m_limits.graceMilliseconds ||
                connection->channel.KeptBytes() > m_limits.keptBytes)
            {
                Close(*connection, "closed.grace");
            }
            continue;
        }
        // A game whose numbers never say what it received would have the service keep all it sent.
        if (connection->channel.KeptBytes() > kMaxUnsent)
        {
            Detach(*connection, "closed.unacknowledged");
            continue;
        }
        // A game that takes nothing for this long is taken as lost (it may come back within the grace):
        // it, not those sending to it, is at fault.
        if (connection->channel.Outgoing().size() < m_limits.receiverBacklog)
        {
            connection->fullSince = 0;
        }
        else if (connection->fullSince == 0)
        {
            connection->fullSince = now;
        }
        else if (now - connection->fullSince >= m_limits.heldMilliseconds)
        {
            Detach(*connection, "closed.stalled");
            continue;
        }
        // A connection the service does not read (a message of it held back, its sender waiting in
        // its socket) is not silent: what it says waits unread, its pings too.
        if (connection->held || connection->channel.HasMessage() || !connection->backlog.empty())
        {
            // Applies to what waits for a limit, a receiver or the store, so that a game is not
            // dropped for a silence the service itself causes.
            connection->lastHeard = now;
        }
        if (connection->stage == Connection::Stage::Online && now - connection->lastHeard >= m_limits.silenceMilliseconds)
        {
            Detach(*connection, "closed.silent");
            continue;
        }
        if (connection->stage == Connection::Stage::Online && now - connection->lastPing >= m_limits.pingMilliseconds)
        {
            connection->lastPing = now;
            connection->channel.Send(WireWriter(LobbyMessage::Ping).Get());
        }
        if (connection->stage == Connection::Stage::Online && connection->held && !connection->heldByOthers &&
            now - connection->heldSince >= m_limits.heldMilliseconds)
        {
            // Closed and not detached: a game that stays over its own limits for this long gets no
            // grace, and its lobby hears at once.
            Close(*connection, "closed.flood");
            continue;
        }
        // Tickets are renewed well before they expire.
        if (connection->stage == Connection::Stage::Online && connection->ticketIssued != 0 &&
            now - connection->ticketIssued >= kAuthTicketLifetimeMilliseconds / 2)
        {
            const uint64_t lobby = m_lobbies.LobbyOf(connection->user);
            // Set even without a lobby, so the question is asked again after half a lifetime and
            // not at each pass.
            connection->ticketIssued = now;
            if (lobby != 0)
            {
                connection->channel.Send(WriteLobbyView(ViewFor(lobby, connection->user)));
            }
        }
        if (connection->stage == Connection::Stage::Online && connection->held)
        {
            // The retry of a held message. Nothing else would bring it up again, as a connection
            // with a held message is not read.
            Serve(*connection);
        }
    }
}

// True when no work is under way that this looks at: store jobs, unsent or unserved messages,
// log-ins and bytes still unread in the sockets. FIONREAD asks the system for the last, which the
// service has not yet been told of.
bool LobbyService::IsIdle()
{
    if (!m_store->IsIdle())
    {
        return false;
    }
    for (const auto& [serial, connection] : m_connections)
    {
        int waiting = 0;
        if (connection->detached)
        {
            continue;
        }
        if (!connection->channel.Outgoing().empty() || connection->held || connection->channel.HasMessage() ||
            connection->stage == Connection::Stage::LoggingIn ||
            (::ioctl(connection->socket, FIONREAD, &waiting) == 0 && waiting > 0))
        {
            return false;
        }
    }
    return true;
}

// Brings the poll set in line with what the connection can use now. Not reading lets the socket's
// buffers fill, so that TCP slows the sender instead of the service storing its messages. Errors
// and hang-ups are reported even with nothing wanted.
void LobbyService::Interest(Connection& connection)
{
    if (connection.detached)
    {
        return;
    }
    uint32_t wanted = 0;
    // A connection with a message still to serve is not read: its sender waits in its socket.
    if (!connection.held && !connection.channel.HasMessage() && connection.backlog.empty() &&
        connection.stage != Connection::Stage::Closing)
    {
        wanted |= EPOLLIN;
    }
    if (!connection.channel.Outgoing().empty())
    {
        wanted |= EPOLLOUT;
    }
    if (wanted != connection.interest)
    {
        epoll_event event = {};
        event.events = wanted;
        event.data.u64 = connection.serial;
        ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection.socket, &event);
        connection.interest = wanted;
    }
}

// One round: wait, act on the events, run the timers when due, then write what has gathered and
// update each connection's interest. Store completions run here too, so the caller has to keep
// calling it, and always from the same thread.
void LobbyService::Poll(int timeoutMilliseconds)
{
    // Held requests and handshakes are looked at again soon.
    const int timeout = m_heldCount != 0 ? std::min(timeoutMilliseconds, 5) : timeoutMilliseconds;
    epoll_event events[256];
    const int ready = ::epoll_wait(m_epoll, events, 256, std::max(timeout, 0));
    for (int i = 0; i < ready; ++i)
    {
        const uint64_t key = events[i].data.u64;
        if (key == kWakeKey)
        {
            m_store->RunCompletions();
            continue;
        }
        if (key == kListenerKey)
        {
            Accept();
            continue;
        }
        if (key == kWorkerKey)
        {
            // Makes the timers due at the end of this very round, where CheckVerifications finds
            // the replay finished.
            m_lastTimers = 0;
            continue;
        }
        // An earlier event of the same batch may have closed this connection; its serial then
        // finds nothing and the event is passed over.
        Connection* connection = Find(key);
        if (connection != nullptr && (events[i].events & EPOLLOUT))
        {
            WriteTo(*connection);
            connection = Find(key);
        }
        // Looked at after the write, which may have closed or detached it. Hang-ups and errors go
        // to ReadFrom as well, where recv reports the loss.
        if (connection != nullptr && !connection->detached && (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
        {
            ReadFrom(*connection);
        }
    }
    const uint64_t now = NowMilliseconds();
    if (now - m_lastTimers >= kTimerMilliseconds)
    {
        m_lastTimers = now;
        Timers();
    }
    // Counted afresh each round. While anything is held, the next wait lasts 5 ms at most, so that
    // a held request is tried again without new traffic.
    m_heldCount = 0;
    for (auto it = m_connections.begin(); it != m_connections.end();)
    {
        const auto next = std::next(it);
        Connection& connection = *it->second;
        if (connection.channel.Outgoing().size() > kMaxUnsent)
        {
            // Stops it being read and served. Timers closes it later, and as it is no longer
            // Online, Detach gives it no grace.
            connection.stage = Connection::Stage::Closing;
        }
        m_heldCount += connection.held ? 1 : 0;
        if (!connection.channel.Outgoing().empty())
        {
            WriteTo(connection);
        }
        if (Connection* still = Find(it->first))
        {
            Interest(*still);
        }
        it = next;
    }
    // Last in the round, so that bytes just written are no longer counted against their
    // connections.
    CutWorstReaders();
}

/*
 * Turns a command line into a checked set of options, then drives one game instance through the
 * lobby until its plan is finished. The parser only fills the options; the runner applies
 * settings, starts the platform, waits for the log-on and enters a loop in which each pass steps a
 * shared clock, runs the network callbacks and updates the game. Hub events reach a listener that
 * writes them as JSON lines and raises flags, and the loop reads those flags to decide when to
 * search again, join, leave or stop. A match started by the queue is either described as a line or
 * handed to the game to be played. The order of construction matters, since later objects hold
 * references to earlier ones and must be destroyed before them.
 */
#include "OnlinePeer/OnlinePeer.h"

#include "MatchRunner/HeadlessContent.h"
#include "OnlinePeer/PeerMatch.h"

#include "Core/ByteReader.h"
#include "Core/Delegate.h"
#include "Core/Linux/PerformanceCounter.h"
#include "Core/Signal.h"
#include "Core/WideString.h"
#include "Platform/Linux/NetworkPlatformServices.h"
#include "Platform/OnlineSettings.h"
#include "Platform/PlatformServices.h"
#include "app/Game.h"
#include "lobby/MatchStartLine.h"
#include "lobby/OnlineQueue.h"
#include "lobby/OnlineSystem.h"
#include "lobby/QueueOptions.h"
#include "OnlinePeer/RelayAlteration.h"
#include "net/HostRoomEndpoint.h"
#include "net/PeerConnection.h"
#include "online/OnlineEventHub.h"

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

namespace
{
// The ranges and pairings told here are enforced by hand in ParsePeerOptions, so a limit changed
// in one place has to be changed in the other.
const char kPeerUsage[] =
    "Usage: vellmoor-peer [options]\n"
    "A game without a window that plays online through a lobby service and prints its online\n"
    "events, one JSON object per line. Every clock steps by 1/30 s a loop pass.\n"
    "\n"
    "  --lobby HOST:PORT        the lobby service (default: the online settings file's)\n"
    "  --lobbykey HEX           its public key, 64 hex digits (default: the settings file's)\n"
    "  --create KEY=VALUE,...   create a room searchable by these keys (numbers 0 to 2147483647)\n"
    "  --search KEY:CMP:VALUE,...  search rooms; CMP is eq, le (at most) or ge (at least)\n"
    "  --join INDEX             join room INDEX of the search's list, searching again each second\n"
    "                           until the list is that long (needs --search)\n"
    "  --leave AFTER            leave AFTER seconds (peer clock) after entering a room, then quit\n"
    "  --quickmatch type=T players=P map=M faction=F\n"
    "                           join the quick-match queue (each but type also any)\n"
    "  --room type=T level=N seats=local,online,ai1,...\n"
    "                           make that room and wait in the queue for it to fill\n"
    "                           with either, the peer readies its seat once placed, tells the match\n"
    "                           start (seed, turn order, seat, set-up hash) and quits\n"
    "  --ai LEVEL               with either, a computer of LEVEL (0-2) plays the peer's seat to\n"
    "                           the match's end; a ranked result is uploaded as the game does\n"
    "  --max-turns N            with --ai, the transcript ends after N turns\n"
    "\n"
    "Development switches, to try the service's checks of ranked results:\n"
    "  --leave-at-turn N        with --ai, leave the room mid-match once N turns have been told\n"
    "  --upload-score N         with --ai, upload N to the match's board after the result too\n"
    "  --claim-build N          tell build N at log-in instead of this build's\n"
    "  --choose-seed N          as the room's host, start the match with seed N (a ranked\n"
    "                           match plays the lobby's draw all the same)\n"
    "  --alter-relay N          with --ai, as the room's host, relay the N-th member command\n"
    "                           with a byte added to it\n"
    "  --hostile ACT:TURN       with --ai, as a member, once TURN turns have been told and another\n"
    "                           person's turn waits: out-of-turn sends a command of its own seat,\n"
    "                           skip-sequence skips its next message number, rejoin sends a second\n"
    "                           join request\n"
    "  --help                   this text\n";

// RunPeer uses this same step for the counter and for the queue's update, which keeps the two in
// agreement about how much time a pass took.
constexpr double kStepSeconds = 1.0 / 30.0;
// A pass that waits on the network gives the processor back for this long, so the peer's clock
// runs at most some seven times faster than the service's: no protocol time-out comes early.
constexpr auto kIdlePause = std::chrono::milliseconds(5);
// At 1 ms a pass of 1/30 s the peer's clock can run up to some 33 times real time, so this pause
// is chosen only while the match waits on nobody else.
constexpr auto kPlayingPause = std::chrono::milliseconds(1);
// Passes (peer clock) to wait for the log-on: five minutes.
constexpr uint32_t kLogOnPasses = 9000;

// Set by the signal handler and polled by both loops of RunPeer, which then end in the ordinary
// way and reach the teardown.
std::atomic<bool> g_stop{false};
// The counter reader takes no argument that could carry state, so its base and its number of
// passes live at namespace level. RunPeer sets both again at each start.
std::atomic<int64_t> g_stepBase{0};
std::atomic<int64_t> g_steps{0};

// Stands in for the real performance counter while the peer runs. Time moves only when a pass adds
// to g_steps, so two reads within one pass give the same value.
int64_t ReadSteppedCounter()
{
    // The ticks of one step are rounded before they are multiplied, so each pass adds the same
    // whole number. At a frequency of 1,000,000,000 a step is 33,333,333 ticks, and 30 passes make
    // 999,999,990.
    return g_stepBase.load() + g_steps.load() * std::llround(static_cast<double>(GetPerformanceFrequency()) * kStepSeconds);
}

// Does nothing but store a flag, because little else may be done inside a signal handler; the
// leaving and cleaning up are left to the loop.
void OnStopSignal(int)
{
    g_stop.store(true);
}

// Accepts decimal digits only: no sign, space or empty text. The value is written on success
// alone, so a caller's default survives a failure.
bool ParseNumber(const std::string& text, int32_t& value)
{
    // INT32_MAX, 2147483647, has ten digits. Stopping at ten also keeps the sum below from
    // overflowing its 64 bits, at the price of refusing a longer text with leading zeros.
    if (text.empty() || text.size() > 10)
    {
        return false;
    }
    int64_t result = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
        result = result * 10 + (c - '0');
    }
    // Ten digits can still be too large: 9999999999 gets through the loop and is refused here,
    // before the narrowing cast.
    if (result > INT32_MAX)
    {
        return false;
    }
    value = static_cast<int32_t>(result);
    return true;
}

// Gives one part more than there are separators and keeps empty parts: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty part. ParseEntries relies on this to refuse stray commas.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        const size_t at = text.find(separator, start);
        // substr takes a length, not an end position, hence the subtraction; the last part runs to
        // the end of the text.
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
        {
            return parts;
        }
        start = at + 1;
    }
}

// Reads KEY:CMP:VALUE items when filters is true and KEY=VALUE items otherwise. It stops at the
// first bad item, so after a failure entries may hold the items before it and must not be used.
bool ParseEntries(const std::string& text, bool filters, std::vector<RoomSearchEntry>& entries)
{
    entries.clear();
    for (const std::string& item : Split(text, ','))
    {
        const std::vector<std::string> parts = Split(item, filters ? ':' : '=');
        RoomSearchEntry entry;
        // The count is tested first, which makes parts[0] and parts.back() valid. The value is the
        // last part in both forms: "1:ge:5" splits into three parts and "1=5" into two, and both
        // give key 1 and value 5.
        if (parts.size() != (filters ? 3u : 2u) || !ParseNumber(parts[0], entry.key) ||
            !ParseNumber(parts.back(), entry.value))
        {
            return false;
        }
        if (filters)
        {
            if (parts[1] == "eq")
                entry.comparison = kSearchEqual;
            else if (parts[1] == "le")
                entry.comparison = kSearchAtMost;
            else if (parts[1] == "ge")
                entry.comparison = kSearchAtLeast;
            else
                return false;
        }
        entries.push_back(entry);
    }
    return true;
}

// The options keep standard vectors while OnlineSystem takes the game's own Vector, so the entries
// are copied across at each call.
Vector<RoomSearchEntry> ToVector(const std::vector<RoomSearchEntry>& entries)
{
    Vector<RoomSearchEntry> out;
    for (const RoomSearchEntry& entry : entries)
    {
        out.PushBack(entry);
    }
    return out;
}

// The names of members as JSON strings: quotes, backslashes and control characters escaped.
std::string JsonText(const String& text)
{
    std::string out = "\"";
    for (const char* c = text.Text(); *c != '\0'; ++c)
    {
        // Read as unsigned so that the bytes of a multi-byte UTF-8 character, 0x80 and up, do not
        // count as negative and fall under the control character test; they are written unchanged.
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\')
        {
            out += '\\';
            out += *c;
        }
        else if (byte < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        }
        else
        {
            out += *c;
        }
    }
    return out + "\"";
}

// Writes every hub event as a line and keeps what the peer's plan needs to know.
class PeerListener
{
public:
    // Connects every handler at once, so events are told from here on. The OnlineSystem must
    // outlive this object, because the destructor goes back to its hub.
    PeerListener(OnlineSystem& online, std::FILE* out) : m_online(online), m_hub(online.GetEventHub()), m_out(out)
    {
        Listen<OnlineEvent::Error>(&PeerListener::OnError);
        Listen<OnlineEvent::RoomListUpdated>(&PeerListener::OnRoomListUpdated);
        Listen<OnlineEvent::RoomCreated>(&PeerListener::OnRoomCreated);
        Listen<OnlineEvent::RoomJoined>(&PeerListener::OnRoomJoined);
        Listen<OnlineEvent::MemberJoined>(&PeerListener::OnMemberJoined);
        Listen<OnlineEvent::MemberLeft>(&PeerListener::OnMemberLeft);
        Listen<OnlineEvent::HandshakeAccepted>(&PeerListener::OnHandshakeAccepted);
        Listen<OnlineEvent::MatchStarted>(&PeerListener::OnMatchStarted);
        Listen<OnlineEvent::MemberDataReceived>(&PeerListener::OnMemberDataReceived);
        Listen<OnlineEvent::SequencedMessageReceived>(&PeerListener::OnSequenced);
        Listen<OnlineEvent::RoomDataReceived>(&PeerListener::OnRoomDataReceived);
        Listen<OnlineEvent::RoomLeft>(&PeerListener::OnRoomLeft);
        Listen<OnlineEvent::HostChanged>(&PeerListener::OnHostChanged);
    }
    // The hub's delegates point at this object, so they are taken out before it goes; an event
    // raised later would otherwise call into freed memory.
    ~PeerListener()
    {
        for (const std::function<void()>& disconnect : m_disconnects)
        {
            disconnect();
        }
    }
    // A copy would carry the same disconnect closures, and destroying it would cut off the
    // original's handlers.
    PeerListener(const PeerListener&) = delete;
    PeerListener& operator=(const PeerListener&) = delete;

    // Writes one whole line and flushes it, so a program reading through a pipe sees each event as
    // it happens. The attribute's numbers are 2 and 3 because the hidden this argument counts as
    // the first.
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list arguments;
        va_start(arguments, format);
        std::vfprintf(m_out, format, arguments);
        va_end(arguments);
        std::fputc('\n', m_out);
        std::fflush(m_out);
        m_heard = true;
    }

    // These flags are how the handlers speak to RunPeer's loop. inRoom follows entering and
    // leaving, and the loop clears listUpdated before a new search, while roomLeft and failed stay
    // set once raised.
    bool inRoom = false;
    bool listUpdated = false;
    bool roomLeft = false;
    bool failed = false;
    // Whether a line was written since the flag was last cleared.
    bool m_heard = false;
    // Told of every sequenced message and departure while a match is played.
    PeerMatch* match = nullptr;

private:
    // Connects a member function to one hub event and stores the closure that undoes it. The
    // closure keeps its own copy of the delegate, to give Disconnect the same one, but only a
    // reference to the event, which belongs to the hub.
    template <OnlineEvent Which, typename Method> void Listen(Method method)
    {
        auto listener = MakeDelegate(this, method);
        auto& event = m_hub.Event<Which>();
        event.Connect(listener);
        m_disconnects.push_back([&event, listener] { event.Disconnect(listener); });
    }

    // An error is only noted here. Whether it ends the run is for RunPeer's loop to decide, which
    // goes on while the peer is in a room or uses the queue.
    void OnError(int32_t code)
    {
        failed = true;
        Line("{\"event\":\"Error\",\"code\":%d}", code);
    }
    void OnRoomListUpdated()
    {
        listUpdated = true;
        Line("{\"event\":\"RoomListUpdated\",\"rooms\":%u}", m_online.GetRoomCount());
    }
    void OnRoomCreated(uint64_t id)
    {
        inRoom = true;
        Line("{\"event\":\"RoomCreated\",\"id\":%" PRIu64 "}", id);
    }
    // Creating and joining both set inRoom, so the --leave count and the leaving logic work alike
    // for a host and a member.
    void OnRoomJoined(ByteReader&, uint64_t id, const Vector<SharedPtr<RoomMember>>& members)
    {
        inRoom = true;
        Line("{\"event\":\"RoomJoined\",\"id\":%" PRIu64 ",\"members\":%zu}", id, members.Size());
    }
    // The unnamed bool& is left as the caller set it: this listener watches and takes no part in
    // the answer.
    void OnMemberJoined(uint64_t id, const WideString& name, ByteReader&, bool&)
    {
        Line("{\"event\":\"MemberJoined\",\"id\":%" PRIu64 ",\"name\":%s}", id, JsonText(WideToUtf8(name)).c_str());
    }
    // The line is written before the match is told, so the departure stands in the output ahead of
    // anything the match writes because of it. The same order is kept for sequenced messages.
    void OnMemberLeft(uint64_t id)
    {
        Line("{\"event\":\"MemberLeft\",\"id\":%" PRIu64 "}", id);
        if (match != nullptr)
        {
            match->OnMemberLeft(id);
        }
    }
    void OnHandshakeAccepted() { Line("{\"event\":\"HandshakeAccepted\"}"); }
    void OnMatchStarted(ByteReader& data) { Line("{\"event\":\"MatchStarted\",\"size\":%zu}", data.GetSize()); }
    void OnMemberDataReceived(uint64_t id, ByteReader& data, bool&)
    {
        Line("{\"event\":\"MemberDataReceived\",\"id\":%" PRIu64 ",\"size\":%zu}", id, data.GetSize());
    }
    void OnSequenced(uint64_t id, uint32_t channel, ByteReader& data)
    {
        // Payloads are told by size alone; their content is not read here.
        Line("{\"event\":\"SequencedMessageReceived\",\"id\":%" PRIu64 ",\"channel\":%u,\"size\":%zu}", id, channel,
             data.GetSize());
        if (match != nullptr)
        {
            match->OnSequenced(id, channel);
        }
    }
    void OnRoomDataReceived(ByteReader& data) { Line("{\"event\":\"RoomDataReceived\",\"size\":%zu}", data.GetSize()); }
    // roomLeft is kept apart from inRoom because inRoom is also false before a room was ever
    // entered, which must not look like a departure.
    void OnRoomLeft()
    {
        inRoom = false;
        roomLeft = true;
        Line("{\"event\":\"RoomLeft\"}");
    }
    void OnHostChanged(uint64_t id) { Line("{\"event\":\"HostChanged\",\"id\":%" PRIu64 "}", id); }

    OnlineSystem& m_online;
    OnlineEventHub& m_hub;
    std::FILE* m_out;
    // One closure for each Listen call, run by the destructor.
    std::vector<std::function<void()>> m_disconnects;
};

// Tells the match the queue started as one line.
class PeerMatchStarts : public MatchStartListener
{
public:
    // With a game, the start is handed to it to be played, as the game's own queue does.
    PeerMatchStarts(PeerListener& listener, Game* game) : m_listener(listener), m_game(game) {}

    // Takes over the start it is given: whichever way it is used, it is deleted here and the
    // caller's pointer, passed by reference, is cleared so that no dangling one remains.
    void OnMatchStartReceived(PendingMatchStart*& start) override
    {
        started = true;
        if (m_game != nullptr)
        {
            // The game prints the same line itself.
            m_game->OnMatchStartReceived(start);
        }
        else
        {
            // The start must be described before the delete below, as the text is built from the
            // object itself.
            m_listener.Line("%s", DescribeMatchStart(*start).c_str());
        }
        delete start;
        start = nullptr;
    }

    // Without --ai this is what tells RunPeer that the peer's work is done and it may leave the
    // room; with --ai the match's own end is used instead.
    bool started = false;

private:
    PeerListener& m_listener;
    Game* m_game;
};
} // namespace

const char* GetPeerUsage()
{
    return kPeerUsage;
}

// Reads the words in one pass, checking each value by itself, and tests combinations only after
// the loop, so options may come in any order. On failure error holds the message and options may
// be half filled; main then returns 2.
bool ParsePeerOptions(int argc, const char* const* argv, PeerOptions& options, std::string& error)
{
    options = PeerOptions();
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
        {
            // Reading goes on after --help, so a wrong option elsewhere on the line is still
            // reported as an error instead of the usage text being printed as a success.
            options.help = true;
            continue;
        }
        if (option == "--quickmatch" || option == "--room")
        {
            if (options.queue.kind != QueueRequest::Kind::None)
            {
                error = "--quickmatch and --room do not go together";
                return false;
            }
            std::map<std::string, std::string> words;
            // These two options take as many words as follow, up to the next one that starts with
            // two dashes. In "--quickmatch type=T players=P --ai 1" two words are taken and --ai
            // is left for the outer loop.
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
            {
                const std::string word = argv[++i];
                const size_t equals = word.find('=');
                // An empty key is refused here, but an empty value is passed on for
                // ReadQueueRequest to judge.
                if (equals == std::string::npos || equals == 0)
                {
                    error = option + " takes KEY=VALUE words, not '" + word + "'";
                    return false;
                }
                // A key given twice keeps its last value.
                words[word.substr(0, equals)] = word.substr(equals + 1);
            }
            const QueueRequest::Kind kind =
                option == "--quickmatch" ? QueueRequest::Kind::QuickMatch : QueueRequest::Kind::Room;
            // The lookup gives null for a key that was not typed. Its pointers lead into the words
            // map, which stays unchanged for the length of the call.
            if (!ReadQueueRequest(
                    kind,
                    [&words](const char* key) -> const char* {
                        const auto found = words.find(key);
                        return found != words.end() ? found->second.c_str() : nullptr;
                    },
                    options.queue, error))
            {
                return false;
            }
            continue;
        }
        // Names are checked before the value is taken, so an unknown word at the end of the line
        // is called unknown and not short of a value. The last else below counts on this list:
        // only --join and --leave can reach it, so a new option needs an entry here and a branch
        // of its own.
        if (option != "--lobby" && option != "--lobbykey" && option != "--create" && option != "--search" &&
            option != "--join" && option != "--leave" && option != "--ai" && option != "--max-turns" &&
            option != "--leave-at-turn" && option != "--upload-score" && option != "--claim-build" &&
            option != "--choose-seed" && option != "--alter-relay" && option != "--hostile")
        {
            error = "unknown option '" + option + "'";
            return false;
        }
        if (i + 1 >= argc)
        {
            error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--lobby" || option == "--lobbykey")
        {
            (option == "--lobby" ? options.lobby : options.lobbyKey) = value;
            // Checked here so that a bad one is status 2, not a peer that never logs on.
            std::string host;
            // The parsed host, port and key are thrown away; the options keep the text, which
            // RunPeer hands to the online settings.
            uint16_t port = 0;
            uint8_t key[kTicketPublicKeySize];
            if (option == "--lobby" ? !ParseLobbyAddress(value, host, port) : !ParseLobbyKey(value, key))
            {
                error = option == "--lobby" ? "--lobby takes HOST:PORT, not '" + value + "'"
                                            : "--lobbykey takes 64 hex digits, not '" + value + "'";
                return false;
            }
        }
        else if (option == "--create" || option == "--search")
        {
            const bool search = option == "--search";
            if (!ParseEntries(value, search, search ? options.filters : options.createKeys))
            {
                error = search ? "--search takes KEY:CMP:VALUE,... (CMP eq, le or ge), not '" + value + "'"
                               : "--create takes KEY=VALUE,..., not '" + value + "'";
                return false;
            }
            (search ? options.search : options.create) = true;
        }
        else if (option == "--hostile")
        {
            // Without a colon act becomes the whole text, and the npos test comes first below, so
            // the substr after the colon is not reached. "rejoin:12" gives the act rejoin and turn
            // 12.
            const size_t colon = value.find(':');
            const std::string act = value.substr(0, colon);
            int32_t turn = 0;
            if (colon == std::string::npos || (act != "out-of-turn" && act != "skip-sequence" && act != "rejoin") ||
                !ParseNumber(value.substr(colon + 1), turn) || turn > 100000)
            {
                error = "--hostile takes out-of-turn, skip-sequence or rejoin, a colon and a turn, not '" + value + "'";
                return false;
            }
            options.hostile = act;
            options.hostileTurn = static_cast<uint32_t>(turn);
        }
        else if (option == "--leave-at-turn" || option == "--upload-score" || option == "--claim-build" ||
                 option == "--alter-relay" || option == "--choose-seed")
        {
            int32_t number = 0;
            // Zero is refused for all but the score, since RunPeer and the checks below read zero
            // as the option not being given. A score of 0 is a real one, so there a negative
            // number means not given.
            if (!ParseNumber(value, number) || (option != "--upload-score" && (number == 0 || number > 100000)))
            {
                error = option + (option == "--upload-score" ? " takes a score 0 to 2147483647, not '"
                                                             : " takes a number 1 to 100000, not '") +
                        value + "'";
                return false;
            }
            if (option == "--leave-at-turn")
                options.leaveAtTurn = static_cast<uint32_t>(number);
            else if (option == "--upload-score")
                options.forgedScore = number;
            else if (option == "--alter-relay")
                options.alterRelay = static_cast<uint32_t>(number);
            else if (option == "--choose-seed")
                options.chosenSeed = static_cast<uint32_t>(number);
            else
                options.claimedBuild = static_cast<uint32_t>(number);
        }
        else if (option == "--ai" || option == "--max-turns")
        {
            int32_t number = 0;
            // The conditional binds more loosely than ||, so each side is a whole test: a level
            // above 2 fails for --ai, while --max-turns fails for 0 and above 100000. Level 0 is
            // valid, which is why the absence of --ai is a negative number.
            if (option == "--ai" ? !ParseNumber(value, number) || number > 2
                                 : !ParseNumber(value, number) || number == 0 || number > 100000)
            {
                error = option == "--ai" ? "--ai takes a computer level 0, 1 or 2, not '" + value + "'"
                                         : "--max-turns takes a count 1 to 100000, not '" + value + "'";
                return false;
            }
            if (option == "--ai")
                options.ai = number;
            else
                options.maxTurns = static_cast<uint32_t>(number);
        }
        else
        {
            int32_t number = 0;
            // The join limit is tested first, so 4 is refused for --join but is a fine number of
            // seconds for --leave, which goes up to 86400, one day.
            if (!ParseNumber(value, number) || (option == "--join" && number > 3) || number > 86400)
            {
                error = option == "--join" ? "--join takes a room index 0 to 3, not '" + value + "'"
                                           : "--leave takes seconds 0 to 86400, not '" + value + "'";
                return false;
            }
            (option == "--join" ? options.join : options.leaveAfter) = number;
        }
    }
    if (options.join >= 0 && !options.search)
    {
        error = "--join needs --search";
        return false;
    }
    if (options.create && options.search)
    {
        error = "--create and --search do not go together";
        return false;
    }
    // --join is not tested here: it has already been refused without --search, and --search is.
    if (options.queue.kind != QueueRequest::Kind::None && (options.create || options.search))
    {
        error = "--quickmatch and --room do not go with --create, --search or --join";
        return false;
    }
    if (options.ai >= 0 && options.queue.kind == QueueRequest::Kind::None)
    {
        error = "--ai needs --quickmatch or --room";
        return false;
    }
    // These options act through the PeerMatch, which exists only with --ai. --claim-build and
    // --choose-seed are left out because they work at log-in and in the queue, without one.
    if ((options.maxTurns != 0 || options.leaveAtTurn != 0 || options.forgedScore >= 0 || options.alterRelay != 0 ||
         !options.hostile.empty()) &&
        options.ai < 0)
    {
        // When several are given, the first in this order is named, so the last branch can only be
        // --upload-score.
        error = options.maxTurns != 0      ? "--max-turns needs --ai"
                : options.leaveAtTurn != 0 ? "--leave-at-turn needs --ai"
                : options.alterRelay != 0  ? "--alter-relay needs --ai"
                : !options.hostile.empty() ? "--hostile needs --ai"
                                           : "--upload-score needs --ai";
        return false;
    }
    return true;
}

// Returns 0 when the plan was carried out or a signal stopped it, 1 when the content, the log-on,
// the queue or the lobby failed, and 2 for bad online settings. It installs process-wide state,
// the counter reader and the signal handlers, so two runs cannot overlap.
int RunPeer(const PeerOptions& options, std::FILE* out, std::FILE* err)
{
    std::string problem;
    // Done before StartPlatform, so the chosen address and key are in place by the time the
    // services come up.
    if (!SetOnlineSettingsOverride(options.lobby, options.lobbyKey, problem))
    {
        std::fprintf(err, "vellmoor-peer: %s\n", problem.c_str());
        return 2;
    }
    // A peer that plays its match needs the levels and rules of the root package.
    std::unique_ptr<HeadlessContent> content;
    if (options.ai >= 0)
    {
        // Held outside the block below, so the loaded levels and rules outlive the Game and the
        // PeerMatch that use them.
        content = std::make_unique<HeadlessContent>();
        if (!content->Load(DefaultRootPackage(nullptr), "vellmoor-peer", err))
        {
            return 1;
        }
    }
    // Also set before the platform starts, since the build number is told at log-in.
    SetClaimedBuildVersion(options.claimedBuild);
    StartPlatform();
    PlatformServices& services = GetPlatformServices();

    // Every clock of the process steps by 1/30 s a pass, from where the real one stood.
    SetPerformanceCounterReader(nullptr);
    // The real reader was put back on the line before, so this reads true time. Base and steps are
    // both set before the stepped reader goes in; otherwise the clock would jump at its first
    // reads.
    g_stepBase.store(ReadPerformanceCounter());
    g_steps.store(0);
    SetPerformanceCounterReader(ReadSteppedCounter);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);

    int code = 0;
    {
        // Only a host relays; a member's --alter-relay changes nothing.
        RelayAlteration alteration(
            services, options.alterRelay, [out](const SequencedGameMessage& original) {
                // Written straight to the file, since the listener is made further down, and so it
                // has to flush for itself to keep the order with the listener's lines.
                std::fprintf(out, "{\"event\":\"RelayAltered\",\"sender\":%" PRIu64 ",\"sequence\":%u}\n",
                             original.GetSenderId(), original.GetSequence());
                std::fflush(out);
            });
        // This factory makes the room contexts. Without --alter-relay they are the ordinary ones;
        // with it, their connections are wrapped by alteration, which is captured by reference and
        // therefore declared first, to be destroyed last.
        OnlineSystem online(services, [&services, &alteration, altering = options.alterRelay != 0] {
            if (!altering)
            {
                return std::make_shared<RoomContext>();
            }
            // The normal way to make a connection, handed to MakeConnections as the one to wrap.
            RoomContext::ConnectionMaker connections = [](uint64_t member, SteamPacketQueues& inbox) {
                return CreatePeerConnection(member, inbox, GetNetworkKey());
            };
            return std::make_shared<RoomContext>(services, alteration.MakeConnections(std::move(connections)));
        });
        Game game;
        game.SetOnlineSystem(&online);
        // At the menus without them: no screens, no pending request. Its frame clock reads the
        // stepped counter.
        game.SetState(kGameStateFrontEnd);
        PeerListener listener(online, out);
        std::unique_ptr<PeerMatch> match;
        if (options.ai >= 0)
        {
            match = std::make_unique<PeerMatch>(game, online, options.ai, options.maxTurns, out);
            match->SetDevelopment(options.leaveAtTurn, options.forgedScore);
            if (!options.hostile.empty())
            {
                // The parser lets only three words through, so the last branch can only be rejoin.
                match->SetHostile(options.hostile == "out-of-turn"     ? PeerMatch::HostileAct::OutOfTurn
                                  : options.hostile == "skip-sequence" ? PeerMatch::HostileAct::SkipSequence
                                                                       : PeerMatch::HostileAct::Rejoin,
                                  options.hostileTurn);
            }
            listener.match = match.get();
        }

        const auto pass = [&] {
            // The clock moves first, so callbacks and game see this pass's time; the callbacks run
            // before the update, so the game acts on what has just arrived.
            g_steps.fetch_add(1);
            services.RunCallbacks();
            game.Update();
        };
        // The network client says when its first connection failed; no use waiting on.
        const auto* client = dynamic_cast<const NetworkPlatformServices*>(&services);
        uint32_t waited = 0;
        // Ends on log-on, on a reported problem, on a signal or when the passes run out. With a
        // pause of 5 ms a pass, the 9000 passes take at least 45 real seconds.
        while (!services.BLoggedOn() && services.GetLogOnProblem() == LogOnProblem::None && waited < kLogOnPasses &&
               !g_stop.load())
        {
            pass();
            std::this_thread::sleep_for(kIdlePause);
            ++waited;
        }
        if (!services.BLoggedOn())
        {
            std::fprintf(err, "vellmoor-peer: the lobby service was not reached\n");
            // A signal during the wait counts as a normal stop and gives 0, though the message
            // above is written either way.
            code = g_stop.load() ? 0 : 1;
        }
        else
        {
            listener.Line("{\"event\":\"Ready\",\"user\":%" PRIu64 "}", GetUserId());
            GameSetup setup;
            // Unlimited turns: a peer waiting on the network never times a turn out.
            setup.SetTimeLimit(3);
            Vector<uint8_t> published;
            WriteGameSetup(setup, published, 0);
            if (options.create)
            {
                online.CreateRoom(published, published, ToVector(options.createKeys));
            }
            if (options.search)
            {
                online.SearchRooms(ToVector(options.filters));
            }
            // Declared before the queue, which holds a reference to it. The game is passed only
            // with --ai; without it the start is just printed.
            PeerMatchStarts starts(listener, match != nullptr ? &game : nullptr);
            OnlineQueue queue(online, starts);
            if (options.chosenSeed != 0)
            {
                queue.SetSeedSource([seed = options.chosenSeed] { return seed; });
            }
            QueueRequestRunner runner(options.queue, online, queue, 26);
            runner.Start();
            const uint32_t stepsPerSecond = 30;
            // Both counters count passes, so 30 make one second of the peer's clock and not of
            // real time.
            uint64_t sinceSearch = 0;
            uint64_t inRoomSteps = 0;
            // Not reset once set, so the peer asks to join a single time; leaving likewise keeps
            // LeaveRoom from being called on every pass.
            bool joining = false;
            bool leaving = false;
            while (!g_stop.load())
            {
                // Cleared before the pass, so at the bottom of the loop it tells whether anything
                // was written during this one.
                listener.m_heard = false;
                pass();
                ++sinceSearch;
                if (options.queue.kind != QueueRequest::Kind::None)
                {
                    queue.Update(static_cast<float>(kStepSeconds));
                    const int32_t seat = queue.GetLocalSeatIndex();
                    // The seat may be negative while none is assigned, so it is tested before the
                    // casts. Asking for ready waits until the room's set-up shows a player in that
                    // seat, and is repeated each pass until the slot counts as ready.
                    if (queue.IsInGameRoom() && seat >= 0 && !queue.IsSlotReady(static_cast<uint32_t>(seat)) &&
                        queue.GetRoomSetup()->GetSlot(static_cast<uint32_t>(seat)).HasPlayer())
                    {
                        queue.SetReady(true);
                    }
                    // A failure code of 0 is a failure too; a negative one means none so far.
                    if (runner.GetFailure() >= 0)
                    {
                        code = 1;
                        break;
                    }
                    // A member leaves once it has the start; the host once the members have gone,
                    // so that its start reached them. Each quits when it is out of the room.
                    if (match != nullptr)
                    {
                        match->Update(static_cast<uint64_t>(g_steps.load()),
                                      client != nullptr ? client->GetRelayedPacketCount() : 0);
                    }
                    const bool finished = match != nullptr ? match->IsDone() : starts.started;
                    // The member list counts the peer itself, so a host with one other member sees
                    // 2 and waits, and leaves at 1.
                    if (finished && !leaving &&
                        (!queue.IsHost() || online.GetGameRoomManager().GetMembers().Size() <= 1))
                    {
                        leaving = true;
                        online.LeaveRoom();
                    }
                    // The second test covers a peer that is already out of the room when it
                    // decides to leave.
                    if (leaving && (listener.roomLeft || !listener.inRoom))
                    {
                        break;
                    }
                }
                if (options.join >= 0 && !joining && listener.listUpdated)
                {
                    // Index 2 needs a list of at least three rooms, hence the strict comparison.
                    if (static_cast<int32_t>(online.GetRoomCount()) > options.join)
                    {
                        joining = true;
                        online.JoinRoomByIndex(Vector<uint8_t>(), options.join);
                    }
                    else if (sinceSearch >= stepsPerSecond)
                    {
                        // The room may not be published yet: ask again, afresh.
                        listener.listUpdated = false;
                        // With listUpdated cleared above, this block stays idle until the new list
                        // arrives. The next search then needs both that answer and 30 more passes,
                        // so a slow service is not sent one search on top of another.
                        sinceSearch = 0;
                        online.ClearRoomList();
                        online.SearchRooms(ToVector(options.filters));
                    }
                }
                // Starts again from zero outside a room, so --leave counts one unbroken stay.
                inRoomSteps = listener.inRoom ? inRoomSteps + 1 : 0;
                // For --leave 10 this is 300 passes after entering; for 0 it holds on the first
                // pass that finds the peer in a room.
                if (options.leaveAfter >= 0 && !leaving && listener.inRoom &&
                    inRoomSteps >= static_cast<uint64_t>(options.leaveAfter) * stepsPerSecond)
                {
                    leaving = true;
                    online.LeaveRoom();
                }
                // Waits for the RoomLeft event instead of quitting right after LeaveRoom, so the
                // departure is carried through and its line printed.
                if (leaving && listener.roomLeft)
                {
                    break;
                }
                // Outside a room after an error there is nothing left to do.
                // The queue searches again after an error.
                if (listener.failed && !listener.inRoom && options.queue.kind == QueueRequest::Kind::None)
                {
                    // Since failed stays set, an error met inside a room ends the run later, with
                    // status 1, if the peer is then out of the room and has not already finished
                    // leaving.
                    code = 1;
                    break;
                }
                // While the match plays on this machine alone a pass waits less, but still gives the
                // computer's planning thread the processor.
                if (!listener.m_heard)
                {
                    // Skipped after a pass that wrote a line, so a burst of events is worked
                    // through without delay. With no match, or one that waits on other players,
                    // the longer pause holds the clock near the service's pace.
                    std::this_thread::sleep_for(match == nullptr || match->IsWaitingOnOthers() ? kIdlePause
                                                                                               : kPlayingPause);
                }
            }
        }
        // The listener lets go of the match before it is destroyed, so a late event cannot reach
        // it, and the game lets go of the online system before the block's end destroys both.
        listener.match = nullptr;
        match.reset();
        game.SetOnlineSystem(nullptr);
    }
    // Nothing advances g_steps any more, so the stepped clock stands still; the real one is put
    // back before the platform shuts down, for anything there that measures time. The objects that
    // use the services are already gone by then.
    SetPerformanceCounterReader(nullptr);
    StopPlatform();
    return code;
}

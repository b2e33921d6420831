/*
 * Turns a command line into a running lobby daemon. ParseLobbyDaemonOptions fills a
 * LobbyDaemonOptions, and RunLobbyDaemon takes it through service key, store, service, match
 * verification and listening, then polls until a signal ends the loop. Printing the key and
 * purging users are short runs that branch off before a service exists. The signal handlers share
 * nothing with the loop but two flags, which it reads between polls.
 */
#include "LobbyService/LobbyDaemon.h"

#include "LobbyService/LobbyService.h"
#include "Platform/Linux/NetworkPlatformServices.h"
#include "Platform/Linux/StoredFiles.h"
#include "Platform/OnlineSettings.h"

#include <sodium.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A handler may interrupt the loop at any instruction, so the flags are volatile sig_atomic_t and
// the handlers do nothing but set them. Printing or locking inside a handler would not be
// async-signal-safe.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_report = 0;

void OnStop(int)
{
    g_stop = 1;
}

void OnReport(int)
{
    g_report = 1;
}

// The longest wait between two counter reports while polls return on time, 60,000 ms. SIGUSR1
// brings one sooner and restarts the wait.
constexpr uint64_t kReportMilliseconds = 60 * 1000;
} // namespace

// The defaults and ranges quoted here are plain text, not taken from LobbyDaemonOptions or the
// parser, so a change there has to be repeated here.
const char* GetLobbyDaemonUsage()
{
    return "usage: vellmoor-lobbyd --listen ADDR:PORT --data DIR [--store STORE] [--node N] [--print-key]\n"
           "  --listen ADDR:PORT  the address to listen on (an IPv4 address or [IPv6]); port 0 picks one\n"
           "  --data DIR          the folder of service.key (and of the store lobby.sqlite3 by default)\n"
           "  --store sqlite:DIR  the store in DIR/lobby.sqlite3, for one node (the default: the data folder)\n"
           "  --store postgresql  the store shared by several nodes; the connection from libpq's environment\n"
           "                      (PGHOST, PGPORT, PGUSER, PGDATABASE, PGPASSFILE of mode 0600)\n"
           "  --node N            this node's number, 1 to 65535, in the lobby ids it makes (1)\n"
           "  --print-key         prints the public half of the service key and ends\n"
           "  --grace MS          how long a lost member is waited for (30000)\n"
           "  --verify PROGRAM    ranked matches are replayed by PROGRAM --replay RECORD before they rate\n"
           "                      (the default: vellmoor-sim beside the service; without one the boards\n"
           "                      take no uploads)\n"
           "  --unverified-boards for development only: without a replay program the boards take the\n"
           "                      games' uploads as they come\n"
           "  --online FILE       the games' online settings, whose network_key reads their datagrams\n"
           "  --build N           the game build whose matches are verified (1)\n"
           "  --keep-matches N    the records and replay output kept in DIR/matches (1000)\n"
           "  --replay-memory MIB the replay's address space, 0 for no limit (2048)\n"
           "  --purge-unused DAYS removes the users not seen for DAYS days who hold no achievement, score\n"
           "                      or rating, prints how many, and ends\n";
}

// Walks the arguments once, and a repeated option overwrites its earlier value. On the first bad
// argument it returns false with error set, leaving in options whatever was already read. Checks
// that involve several options wait until the loop has ended, so the order of arguments doesn't
// matter.
bool ParseLobbyDaemonOptions(int argc, const char* const* argv, LobbyDaemonOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Options that take a value test this before reading argv[++i]. When the value is missing,
        // as in a trailing "--data", no branch matches and the last else reports the option as
        // incomplete.
        const bool hasValue = i + 1 < argc;
        if (option == "--help")
        {
            options.help = true;
        }
        else if (option == "--print-key")
        {
            options.printKey = true;
        }
        else if (option == "--unverified-boards")
        {
            options.unverifiedBoards = true;
        }
        else if (option == "--data" && hasValue)
        {
            options.dataFolder = argv[++i];
        }
        else if (option == "--store" && hasValue)
        {
            options.store = argv[++i];
            // rfind with position 0 is a prefix test. "sqlite:" has 7 characters, so a size of 7
            // means that no folder follows it; RunLobbyDaemon relies on this when it cuts the
            // prefix off.
            if (options.store != "postgresql" && (options.store.rfind("sqlite:", 0) != 0 || options.store.size() == 7))
            {
                error = "--store wants sqlite:DIR or postgresql, not " + options.store;
                return false;
            }
        }
        else if (option == "--node" && hasValue)
        {
            char* end = nullptr;
            const std::string text = argv[++i];
            const unsigned long number = std::strtoul(text.c_str(), &end, 10);
            // strtoul accepts a minus sign and wraps the value, hence the test of the first
            // character. Empty text would leave end at the terminator and look fully read, so it
            // is tested apart. "12x" fails because end stops at the x, and an overflow gives
            // ULONG_MAX, which is over the limit.
            if (text.empty() || text[0] == '-' || *end != '\0' || number < 1 || number > 65535)
            {
                error = "--node wants a number from 1 to 65535, not " + text;
                return false;
            }
            options.node = static_cast<uint16_t>(number);
        }
        else if (option == "--grace" && hasValue)
        {
            char* end = nullptr;
            const std::string text = argv[++i];
            options.graceMilliseconds = std::strtoull(text.c_str(), &end, 10);
            // Zero is refused because RunLobbyDaemon reads a zero grace as "not given" and keeps
            // the service's own limit. The upper bound is one day, 86,400,000 ms.
            if (text.empty() || *end != '\0' || options.graceMilliseconds == 0 ||
                options.graceMilliseconds > 24 * 60 * 60 * 1000)
            {
                error = "--grace wants milliseconds, not " + text;
                return false;
            }
        }
        else if ((option == "--verify" || option == "--online") && hasValue)
        {
            (option == "--verify" ? options.replayProgram : options.onlineSettings) = argv[++i];
        }
        else if ((option == "--build" || option == "--keep-matches" || option == "--replay-memory" ||
                  option == "--purge-unused") &&
                 hasValue)
        {
            char* end = nullptr;
            const std::string text = argv[++i];
            const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
            // Zero is a real setting only for the replay memory, where it means no limit. For
            // --purge-unused it has to be refused, since zero days stands for "no purge" later on.
            const bool zeroAllowed = option == "--replay-memory";
            // The memory bound is 1024 * 1024 MiB, which is 1 TiB. The other options stop at
            // UINT32_MAX, so the narrowing cast below loses nothing.
            if (text.empty() || text[0] == '-' || *end != '\0' || (number == 0 && !zeroAllowed) ||
                number > (zeroAllowed ? 1024ull * 1024 : UINT32_MAX))
            {
                error = option + " wants a number, not " + text;
                return false;
            }
            // Picks the field to write by reference, so the four options share one parse. The last
            // arm catches whatever is left: an option added to the condition above but not here
            // would overwrite the replay memory.
            uint32_t& value = option == "--build"          ? options.build
                              : option == "--keep-matches" ? options.keptMatches
                              : option == "--purge-unused" ? options.purgeUnusedDays
                                                           : options.replayMemoryMiB;
            value = static_cast<uint32_t>(number);
        }
        else if (option == "--listen" && hasValue)
        {
            std::string text = argv[++i];
            // The last colon splits off the port, because an IPv6 address has colons of its own:
            // "[::1]:8080" gives "[::1]" and "8080", and the brackets are then removed to leave
            // "::1". Without a colon both parts stay empty and the check below refuses the text.
            const size_t colon = text.rfind(':');
            std::string host = colon != std::string::npos ? text.substr(0, colon) : std::string();
            const std::string port = colon != std::string::npos ? text.substr(colon + 1) : std::string();
            if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            {
                host = host.substr(1, host.size() - 2);
            }
            char* end = nullptr;
            const unsigned long number = std::strtoul(port.c_str(), &end, 10);
            if (host.empty() || port.empty() || *end != '\0' || number > 65535)
            {
                error = "--listen wants ADDR:PORT, not " + text;
                return false;
            }
            options.address = host;
            options.port = static_cast<uint16_t>(number);
        }
        else
        {
            error = "unknown or incomplete option " + option;
            return false;
        }
    }
    if (options.unverifiedBoards && !options.replayProgram.empty())
    {
        error = "--unverified-boards and --verify exclude each other";
        return false;
    }
    // --help waives the need for a folder and an address. --print-key and --purge-unused waive
    // only the address, as they still work on the data folder but never listen.
    if (!options.help && options.dataFolder.empty())
    {
        error = "--data DIR is needed";
        return false;
    }
    if (!options.help && !options.printKey && options.purgeUnusedDays == 0 && options.address.empty())
    {
        error = "--listen ADDR:PORT is needed";
        return false;
    }
    return true;
}

// Two hex digits for each key byte, plus one for the terminator that sodium_bin2hex writes.
std::string KeyText(const TicketPublicKey& key)
{
    char text[2 * kTicketPublicKeySize + 1];
    sodium_bin2hex(text, sizeof text, key, kTicketPublicKeySize);
    return text;
}

// Looks in the directory of the running executable, not the working directory: a daemon at
// /opt/x/vellmoor-lobbyd finds /opt/x/vellmoor-sim. Returns an empty string when the path can't be
// read or the program is not there and executable.
std::string FindBesideReplayProgram()
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    // readlink writes no terminator, so the string is built from the returned length.
    const std::string path(self, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    const std::string program = path.substr(0, slash + 1) + "vellmoor-sim";
    return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
}

// Makes the data folder first if it is missing, so even a --print-key run can create it. On
// failure error holds the text for the caller to print.
bool LoadServiceKey(const std::string& folder, TicketKeys& keys, std::string& error)
{
    if (!StoredFileExists(folder.c_str()) && !MakePrivateFolders(String(folder.c_str())))
    {
        error = folder + " cannot be made";
        return false;
    }
    return LoadSecretKeyFile(folder + "/service.key", "a service key", keys, error);
}

// Returns 0 after a finished short run or a stop by signal, and 1 when a step of the startup or
// the purge fails, with the reason written to err. What other programs may read, such as the key
// and the ready line, goes to out.
int RunLobbyDaemon(const LobbyDaemonOptions& options, FILE* out, FILE* err)
{
    TicketKeys keys;
    std::string error;
    if (!LoadServiceKey(options.dataFolder, keys, error))
    {
        std::fprintf(err, "vellmoor-lobbyd: %s\n", error.c_str());
        return 1;
    }
    if (options.printKey)
    {
        std::fprintf(out, "%s\n", KeyText(keys.publicKey).c_str());
        return 0;
    }
    std::unique_ptr<LobbyStore> store;
    if (options.store == "postgresql")
    {
        // libpq's messages name the host and user, never the password.
        store = OpenPostgresLobbyStore("", error);
    }
    else
    {
        // Drops the 7 characters of "sqlite:", so "sqlite:/srv/lobby" opens
        // /srv/lobby/lobby.sqlite3. The service key and the matches stay in the data folder
        // whichever store is chosen.
        const std::string folder = options.store.empty() ? options.dataFolder : options.store.substr(7);
        store = OpenSqliteLobbyStore(folder + "/lobby.sqlite3", error);
    }
    if (!store)
    {
        std::fprintf(err, "vellmoor-lobbyd: %s\n", error.c_str());
        return 1;
    }
    if (options.purgeUnusedDays != 0)
    {
        // 30 days give a cutoff 2,592,000 seconds before now. The days are widened before
        // multiplying, since about 50,000 days in seconds would already overflow 32 bits.
        const int64_t seenBefore =
            static_cast<int64_t>(std::time(nullptr)) - static_cast<int64_t>(options.purgeUnusedDays) * 24 * 60 * 60;
        const int64_t purged = store->PurgeUnusedUsers(seenBefore);
        if (purged < 0)
        {
            std::fprintf(err, "vellmoor-lobbyd: the store could not remove the unused users\n");
            return 1;
        }
        std::fprintf(out, "removed %lld unused users\n", static_cast<long long>(purged));
        return 0;
    }
    LobbyServiceLimits limits;
    if (options.graceMilliseconds != 0)
    {
        limits.graceMilliseconds = options.graceMilliseconds;
    }
    limits.node = options.node;
    // The store is moved into the service and the local pointer is empty from here on, which is
    // why the purge has to come before this.
    LobbyService service(keys, std::move(store), limits);
    OnlineSettings online;
    if (!options.onlineSettings.empty())
    {
        // A file that can't be opened reads as empty text, so it ends in the same error as one
        // that doesn't parse.
        std::ifstream in(options.onlineSettings, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The key is a secret of the games': the error names the file only.
        if (text.empty() ||
            !ParseOnlineSettings(reinterpret_cast<const uint8_t*>(text.data()), text.size(), online))
        {
            std::fprintf(err, "vellmoor-lobbyd: %s: not an online settings file\n",
                         options.onlineSettings.c_str());
            return 1;
        }
    }
    service.EnableMatchDraws(online.networkKey);
    // An explicit --verify wins, and otherwise the neighbouring program is looked up. With
    // --unverified-boards the result is always empty, as the parser refuses that option together
    // with --verify, so verification is then never enabled.
    const std::string replayProgram =
        options.replayProgram.empty() && !options.unverifiedBoards ? FindBesideReplayProgram() : options.replayProgram;
    if (options.unverifiedBoards)
    {
        std::fprintf(err, "vellmoor-lobbyd: --unverified-boards: the boards take the games' uploads unverified; "
                          "for development only\n");
        service.TakeUnverifiedUploads();
    }
    else if (replayProgram.empty())
    {
        std::fprintf(err, "vellmoor-lobbyd: no vellmoor-sim beside the service and no --verify: ranked matches "
                          "are not verified and the boards take no uploads\n");
    }
    if (!replayProgram.empty())
    {
        std::fprintf(err, "vellmoor-lobbyd: ranked matches are verified with %s\n", replayProgram.c_str());
        const std::string matches = options.dataFolder + "/matches";
        // A folder left by an earlier run is expected, so EEXIST counts as success. Mode 0700
        // keeps a new one closed to other users.
        if (::mkdir(matches.c_str(), 0700) != 0 && errno != EEXIST)
        {
            std::fprintf(err, "vellmoor-lobbyd: %s: %s\n", matches.c_str(), std::strerror(errno));
            return 1;
        }
        VerifierSettings verifier;
        verifier.replayProgram = replayProgram;
        verifier.folder = matches;
        verifier.serviceBuild = options.build;
        verifier.keptMatches = options.keptMatches;
        // Shifting by 20 turns MiB into bytes, 2048 into 2,147,483,648. The cast comes first
        // because 4096 MiB would shift out of 32 bits and become 0, the value for no limit.
        verifier.limits.memoryBytes = static_cast<uint64_t>(options.replayMemoryMiB) << 20;
        service.EnableVerification(verifier, online.networkKey);
    }
    if (!service.Listen(options.address, options.port, error))
    {
        std::fprintf(err, "vellmoor-lobbyd: %s\n", error.c_str());
        return 1;
    }
    // The handlers are in place before the ready line is printed, so whoever waits for that line
    // can signal at once and get an orderly stop instead of the default termination.
    struct sigaction action = {};
    action.sa_handler = OnStop;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    action.sa_handler = OnReport;
    ::sigaction(SIGUSR1, &action, nullptr);
    // Writing to a connection the peer has closed then fails with EPIPE instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    const bool v6 = options.address.find(':') != std::string::npos;
    // Prints the port the service reports, not the option, because port 0 lets one be picked. An
    // IPv6 address gets its brackets back, as in "ready [::1]:8080" followed by the public key in
    // hex.
    std::fprintf(out, "ready %s%s%s:%u %s\n", v6 ? "[" : "", options.address.c_str(), v6 ? "]" : "",
                 static_cast<unsigned>(service.GetPort()), KeyText(keys.publicKey).c_str());
    // Output to a pipe or file is fully buffered, so without the flush a waiting parent would not
    // see the line while the daemon runs.
    std::fflush(out);
    uint64_t nextReport = service.NowMilliseconds() + kReportMilliseconds;
    while (g_stop == 0)
    {
        // The flags and the clock are looked at only after this returns, so a stop or report
        // request can wait for the current poll to finish.
        service.Poll(1000);
        const uint64_t now = service.NowMilliseconds();
        if (g_report != 0 || now >= nextReport)
        {
            // Cleared before the report is written, so a SIGUSR1 arriving meanwhile asks for
            // another one instead of being lost.
            g_report = 0;
            // Counted from now and not from the missed deadline, so one long poll delays the next
            // report but doesn't cause several in a row.
            nextReport = now + kReportMilliseconds;
            std::fprintf(err, "vellmoor-lobbyd: %s\n", service.FormatCounters().c_str());
            std::fflush(err);
            // The relay's times are each report's own.
            service.StartFigures();
        }
    }
    std::fprintf(err, "vellmoor-lobbyd: stopped; %s\n", service.FormatCounters().c_str());
    return 0;
}

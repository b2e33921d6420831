// vellmoor-faultproxy: relays TCP between games and a service, delaying, stalling and cutting on a
// seeded schedule or on commands read from standard input ("cut MS", "stall MS", "delay MS").
#include "FaultProxy/FaultProxy.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Written by the signal handler and read by the loop in main, which ends after the round in
// progress.
volatile std::sig_atomic_t g_stop = 0;

void OnStop(int)
{
    g_stop = 1;
}

const char* const kUsage =
    "usage: vellmoor-faultproxy --listen ADDR:PORT --to ADDR:PORT [--seed N] [--delay MS]\n"
    "                           [--cut-every MS --cut-for MS] [--stall-every MS --stall-for MS]\n"
    "  IPv4 addresses; port 0 picks one. Prints \"ready ADDR:PORT\" once listening. Standard input\n"
    "  takes \"cut MS\", \"stall MS\" and \"delay MS\", one a line.\n";

// Splits at the last colon and takes ports 0 to 65535: "host:8080" gives "host" and 8080, while
// ":80", "host:" and "host:65536" are refused. The host text isn't checked here; inet_pton does
// that later in Listen and ConnectTo.
bool SplitAddress(const std::string& text, std::string& host, uint16_t& port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str() + colon + 1, &end, 10);
    // strtoul reads an empty text as 0 and also stops at its end, so a missing port needs its own
    // test.
    if (*end != '\0' || colon + 1 == text.size() || number > 65535)
        return false;
    host = text.substr(0, colon);
    port = static_cast<uint16_t>(number);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string listenHost, targetHost;
    uint16_t listenPort = 0, targetPort = 0;
    bool hasListen = false, hasTarget = false;
    FaultSchedule schedule;
    // Options come in pairs of name and value; a name left without a value has a null value and
    // falls through to the refusal at the end of the chain.
    for (int i = 1; i < argc; i += 2)
    {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (option == "--listen" && ok)
            ok = hasListen = SplitAddress(value, listenHost, listenPort);
        else if (option == "--to" && ok)
            ok = hasTarget = SplitAddress(value, targetHost, targetPort);
        else if (option == "--seed" && ok)
            schedule.seed = std::strtoull(value, nullptr, 10);
        else if (option == "--delay" && ok)
            schedule.delayMilliseconds = std::strtoull(value, nullptr, 10);
        else if (option == "--cut-every" && ok)
            schedule.cutEveryMilliseconds = std::strtoull(value, nullptr, 10);
        else if (option == "--cut-for" && ok)
            schedule.cutForMilliseconds = std::strtoull(value, nullptr, 10);
        else if (option == "--stall-every" && ok)
            schedule.stallEveryMilliseconds = std::strtoull(value, nullptr, 10);
        else if (option == "--stall-for" && ok)
            schedule.stallForMilliseconds = std::strtoull(value, nullptr, 10);
        else
            ok = false;
        if (!ok)
        {
            std::fprintf(stderr, "vellmoor-faultproxy: bad option %s\n\n%s", option.c_str(), kUsage);
            return 2;
        }
    }
    if (!hasListen || !hasTarget)
    {
        std::fprintf(stderr, "vellmoor-faultproxy: --listen and --to are needed\n\n%s", kUsage);
        return 2;
    }
    FaultProxy proxy(targetHost, targetPort, schedule);
    std::string error;
    if (!proxy.Listen(listenHost, listenPort, error))
    {
        std::fprintf(stderr, "vellmoor-faultproxy: %s\n", error.c_str());
        return 1;
    }
    // Set up before the ready line, so a parent that waits for that line can send a signal at once
    // and still get an orderly end.
    std::signal(SIGTERM, OnStop);
    std::signal(SIGINT, OnStop);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("ready %s:%u\n", listenHost.c_str(), static_cast<unsigned>(proxy.GetPort()));
    // Into a pipe stdout is buffered, and without this a waiting reader wouldn't see the line.
    std::fflush(stdout);
    std::string line;
    bool input = true;
    while (g_stop == 0)
    {
        // Standard input isn't among the descriptors Poll waits on, so while it is open the wait
        // is kept short to pick up commands soon; after its end a longer one will do.
        proxy.Poll(input ? 5 : 20);
        pollfd in = {0, POLLIN, 0};
        while (input && ::poll(&in, 1, 0) > 0)
        {
            // One byte per successful poll keeps read from blocking; a command that arrives in
            // parts gathers in line over several rounds.
            char c = 0;
            const ssize_t got = ::read(0, &c, 1);
            if (got <= 0)
            {
                // The end of input stops only the commands; the relay runs on until a signal.
                input = false;
                break;
            }
            if (c != '\n')
            {
                line += c;
                continue;
            }
            if (!proxy.Command(line))
                std::fprintf(stderr, "vellmoor-faultproxy: not a command: %s\n", line.c_str());
            line.clear();
        }
    }
    return 0;
}

// What handing a report to a stalled observer costs the frame: the observer accepts the connection
// and never reads. "Direct" sends each document on the channel where it is made, as the frame once
// did; "Queued" hands it to the link's thread. Over 120 reports of a 121-tile board (the document
// written beforehand, as its cost is the same either way): the longest hand-off, the mean, the
// hand-offs over 100 ms, and what the link dropped.
#include "ai/ObserverLink.h"
#include "Platform/TCPDataChannel.h"

#include "LargeBoard.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace
{
constexpr int kReports = 120;

// Listens on a free port of this machine and never accepts or reads.
struct StalledObserver
{
    StalledObserver()
    {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(socket, 1);
        socklen_t size = sizeof(address);
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~StalledObserver() { close(socket); }
    int socket = -1;
    uint16_t port = 0;
};

void Measure(benchmark::State& bench, const std::function<void(const std::vector<uint8_t>&)>& report)
{
    const std::vector<uint8_t> document = WriteWorldStateXml(MakeLargeState());
    double longest = 0.0;
    double total = 0.0;
    int slow = 0;
    for (auto _ : bench)
    {
        for (int i = 0; i < kReports; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            report(document);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, ms);
            total += ms;
            slow += ms > 100.0 ? 1 : 0;
        }
    }
    bench.counters["document_bytes"] = static_cast<double>(document.size());
    bench.counters["longest_ms"] = longest;
    bench.counters["mean_ms"] = total / kReports;
    bench.counters["over_100ms"] = slow;
}

void BM_StalledObserverDirect(benchmark::State& bench)
{
    StalledObserver observer;
    SharedPtr<TCPDataChannel> channel = TCPDataChannel::Create("127.0.0.1", observer.port, true, true, false);
    Measure(bench, [&](const std::vector<uint8_t>& document) { channel->SendBuffer(document); });
}
BENCHMARK(BM_StalledObserverDirect)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StalledObserverQueued(benchmark::State& bench)
{
    StalledObserver observer;
    ObserverLink link("127.0.0.1", observer.port);
    Measure(bench, [&](const std::vector<uint8_t>& document) { link.Post(document); });
    bench.counters["dropped"] = link.GetDroppedCount();
}
BENCHMARK(BM_StalledObserverQueued)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

BENCHMARK_MAIN();

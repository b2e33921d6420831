// Arbitrary packets from one member through a whole stack's Receive: the packet framing, the ticket
// and the data held behind it, the simulator's queue and the checksum layer.
// Input: packets, each a 16-bit little-endian length and that many bytes (the last one cut short).
// A ticket beginning with 'A' is accepted at the next pump, any other refused.
#include "net/PeerConnection.h"

#include "Platform/Linux/LocalPlatformServices.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
constexpr uint64_t kLocalUser = 0x0110000100000C01ull;
constexpr uint64_t kMember = 0x0110000100000C02ull;

class FuzzServices final : public LocalPlatformServices
{
public:
    FuzzServices() : LocalPlatformServices(nullptr, kLocalUser, "local") {}

    uint32_t GetAuthSessionTicket(void*, uint32_t, uint32_t& length) override
    {
        length = 0;
        return 1;
    }
    int32_t BeginAuthSession(const void* ticket, uint32_t length, uint64_t user) override
    {
        if (length == 0 || static_cast<const uint8_t*>(ticket)[0] != 'A')
        {
            return kAuthSessionInvalidTicket;
        }
        PlatformEvent response;
        response.id = PlatformEventId::kValidateAuthTicketResponse;
        response.user = user;
        Raise(response);
        return kAuthSessionOk;
    }
    bool SendP2PPacket(uint64_t, const void*, uint32_t) override { return true; }
};

// Stopwatches that move a tenth of a second a tick, the same every run.
class SteppingStopwatches final : public StopwatchSource
{
public:
    OwnedPtr<Timer> CreateStopwatch() override { return OwnedPtr<Timer>(new Stopwatch()); }

private:
    class Stopwatch final : public Timer
    {
    public:
        Stopwatch() { SetRunning(true); }

    protected:
        void RestartBaseline() override {}
        float Advance(float t) override { return t + 0.1f; }
    };
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzServices services;
    SteppingStopwatches stopwatches;
    SteamPacketQueues store;
    SharedPtr<DatagramConnection> stack =
        CreatePeerConnection(kMember, store, GetNetworkKey(), services, stopwatches);
    size_t at = 0;
    while (at < size)
    {
        size_t length = at + 2 <= size ? static_cast<size_t>(data[at] | data[at + 1] << 8) : 0;
        at += 2;
        length = std::min(length, size > at ? size - at : 0);
        store.Add(kMember, DataBlock(length != 0 ? data + at : nullptr, static_cast<uint32_t>(length)));
        at += length;
        services.RunCallbacks();
        stack->Receive();
    }
    // Whatever is still queued or held comes out, or is refused.
    for (uint32_t i = 0; i <= 2 * SteamPacketQueues::kMaximumQueuedPackets; ++i)
    {
        services.RunCallbacks();
        stack->Receive();
    }
    NetworkStatisticList report;
    stack->RegisterStatistics(report);
    stack->IsConnected();
    return 0;
}

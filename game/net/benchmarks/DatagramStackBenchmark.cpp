// A 70-byte datagram sent through one member's stack and received through the other's, over the
// loopback twin: one main-loop pass of the receiver (callbacks, one packet polled, one Receive).
#include "net/PeerConnection.h"

#include "Platform/Linux/LoopbackNetwork.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
void DatagramThroughTwoStacks(benchmark::State& state)
{
    LoopbackNetwork network;
    LocalPlatformServices& a = network.AddUser(0x0110000100000D01ull);
    LocalPlatformServices& b = network.AddUser(0x0110000100000D02ull);
    a.CreateLobby(kLobbyTypePublic, kMaxLobbyMembers);
    network.RunCallbacks();
    b.JoinLobby(network.Lobbies().LobbyOf(a.GetSteamID()));
    network.RunCallbacks();
    SteamPacketQueues storeA;
    SteamPacketQueues storeB;
    SharedPtr<DatagramConnection> toB =
        CreatePeerConnection(b.GetSteamID(), storeA, GetNetworkKey(), a, GetRealStopwatches());
    SharedPtr<DatagramConnection> toA =
        CreatePeerConnection(a.GetSteamID(), storeB, GetNetworkKey(), b, GetRealStopwatches());
    // The tickets cross and are accepted.
    for (int pass = 0; pass < 4; ++pass)
    {
        network.RunCallbacks();
        PollSteamPackets(storeA, a);
        PollSteamPackets(storeB, b);
        toA->Receive();
        toB->Receive();
    }
    const std::vector<uint8_t> bytes(70, 0x5A);
    const DatagramBuffer datagram(bytes.data(), static_cast<uint32_t>(bytes.size()));
    for (auto _ : state)
    {
        toB->Send(datagram);
        b.RunCallbacks();
        PollSteamPackets(storeB, b);
        OwnedPtr<DatagramBuffer> received = toA->Receive();
        if (!received || received->GetSize() != bytes.size())
        {
            state.SkipWithError("the datagram did not arrive");
            break;
        }
        benchmark::DoNotOptimize(received->GetData());
    }
}
BENCHMARK(DatagramThroughTwoStacks);
} // namespace

BENCHMARK_MAIN();

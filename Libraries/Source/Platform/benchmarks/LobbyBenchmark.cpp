// A lobby search as a quick-match search makes it (five filters over 250 rooms), and a ticket check.
#include "Platform/Linux/LoopbackNetwork.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Prints the value as unsigned, so a negative one wraps: -1 becomes "4294967295". Those ten digits
// and the terminator fit in the 16 bytes.
std::string LobbyNumberText(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return text;
}

// 250 rooms with nine searchable keys each, of one to three members.
struct Rooms
{
    LoopbackNetwork network;
    Rooms()
    {
        // User ids must not clash: owners take 1000 to 1249, extra members start at 100000 with
        // four ids set apart per room, and the benchmark's searcher is 1.
        for (uint64_t room = 0; room < 250; ++room)
        {
            LocalPlatformServices& owner = network.AddUser(1000 + room);
            owner.CreateLobby(kLobbyTypePublic, 4);
            const uint64_t lobby = network.Lobbies().LobbyOf(owner.GetSteamID());
            owner.SetLobbyData(lobby, "ExternalGameRoomData", std::string(300, '1').c_str());
            // Key 0 runs from 12 to 14 and key 7 from 700 to 1299, so filters on them split the
            // rooms. Room 31 gets 13 and 700 + 217 = 917.
            const int32_t values[9] = {static_cast<int32_t>(12 + room % 3), static_cast<int32_t>(room % 12), 1,
                                       static_cast<int32_t>(room % 2), 1, static_cast<int32_t>(room % 2), 1,
                                       static_cast<int32_t>(700 + (room * 7) % 600), 1};
            for (int key = 0; key < 9; ++key)
            {
                owner.SetLobbyData(lobby, ("SearchableKey" + std::to_string(key)).c_str(),
                                   LobbyNumberText(values[key]).c_str());
            }
            for (uint64_t extra = 0; extra < room % 3; ++extra)
            {
                network.AddUser(100000 + room * 4 + extra).JoinLobby(lobby);
            }
        }
        // Delivers what the setup raised, so that the timed loop does not pay for it.
        network.RunCallbacks();
    }
};

void LobbySearchFiveFilters(benchmark::State& state)
{
    Rooms rooms;
    LocalPlatformServices& searcher = rooms.network.AddUser(1);
    uint32_t found = 0;
    for (auto _ : state)
    {
        // The filters are added on every turn because they serve one request and do not carry
        // over. Keys 2 and 8 are "1" in every room, so keys 0 and 7 decide: 28 of the 250 rooms
        // pass all five.
        searcher.AddRequestLobbyListStringFilter("SearchableKey0", "13", kLobbyCompareEqual);
        searcher.AddRequestLobbyListStringFilter("SearchableKey2", "1", kLobbyCompareEqual);
        searcher.AddRequestLobbyListStringFilter("SearchableKey8", "1", kLobbyCompareEqual);
        searcher.AddRequestLobbyListStringFilter("SearchableKey7", "900", kLobbyCompareAtLeast);
        searcher.AddRequestLobbyListStringFilter("SearchableKey7", "1100", kLobbyCompareAtMost);
        // The handler must be set before RunCallbacks, which delivers the answer.
        searcher.SetCallResult(searcher.RequestLobbyList(), [&](const PlatformEvent& e) { found = e.count; });
        searcher.RunCallbacks();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(LobbySearchFiveFilters);

void BeginAuthSessionCheck(benchmark::State& state)
{
    LoopbackNetwork network;
    LocalPlatformServices& host = network.AddUser(1);
    LocalPlatformServices& member = network.AddUser(2);
    host.CreateLobby(kLobbyTypePublic, 4);
    // Both users share a lobby before the ticket is taken.
    member.JoinLobby(network.Lobbies().LobbyOf(1));
    uint8_t ticket[kAuthTicketSize];
    uint32_t length = 0;
    member.GetAuthSessionTicket(ticket, sizeof ticket, length);
    for (auto _ : state)
    {
        // The session is ended on every turn, so that the next check does not meet one still open.
        benchmark::DoNotOptimize(host.BeginAuthSession(ticket, length, 2));
        host.EndAuthSession(2);
        // Delivers the response, so the queue stays short.
        host.RunCallbacks();
    }
}
BENCHMARK(BeginAuthSessionCheck);
} // namespace

BENCHMARK_MAIN();

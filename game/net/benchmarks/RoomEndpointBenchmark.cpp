// The host's per-frame step in a full room over the loopback twin: three members take turns to send
// a sequenced message, one a frame (the host reads one packet a frame for all of them), which the
// host acknowledges and relays to the other two. Only the host's UpdatePeers is timed.
#include "net/HostRoomEndpoint.h"
#include "net/JoinedRoomEndpoint.h"
#include "net/PeerConnection.h"

#include "online/OnlineEventHub.h"

#include "Platform/Linux/LoopbackNetwork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace
{
// A roster held in plain fields that the benchmark fills in itself. It does not follow the lobby:
// arrivals are heard only when joined is emitted by hand, and departures are not reported.
class BenchRoster final : public RoomRoster
{
public:
    bool HasMember(uint64_t id) const override { return members.count(id) != 0; }
    RosterMember GetOwner() const override { return RosterMember{owner, WideString()}; }
    RosterMember FindLocalMember() const override { return RosterMember{local, WideString()}; }
    void SetRoomDataBytes(const Vector<uint8_t>&) override {}
    void SetRoomKeys(const Vector<std::pair<std::string, std::string>>&) override {}
    void RemoveFromRoom(uint64_t) override {}
    void ConnectMemberJoined(const MemberListener& listener) override { joined.Connect(listener); }
    void DisconnectMemberJoined(const MemberListener& listener) override { joined.Disconnect(listener); }
    void ConnectMemberLeft(const MemberListener&) override {}
    void DisconnectMemberLeft(const MemberListener&) override {}

    std::set<uint64_t> members;
    uint64_t owner = 0;
    uint64_t local = 0;
    Signal<const RosterMember&> joined;
};

// Accepts whatever data a member presents, so that the host lets all three in.
class Accepter
{
public:
    void OnData(uint64_t, ByteReader&, bool& accept) { accept = true; }
};

void HostUpdateWithThreeMembers(benchmark::State& state)
{
    constexpr int kUsers = 4;
    LoopbackNetwork network;
    std::vector<LocalPlatformServices*> services;
    for (int i = 0; i < kUsers; ++i)
    {
        services.push_back(&network.AddUser(0x0110000100000E00ull + static_cast<uint64_t>(i)));
    }
    services[0]->CreateLobby(kLobbyTypePublic, kMaxLobbyMembers);
    // The lobby has to exist before the others look it up through its owner's ID below.
    network.RunCallbacks();
    for (int i = 1; i < kUsers; ++i)
    {
        services[static_cast<size_t>(i)]->JoinLobby(network.Lobbies().LobbyOf(services[0]->GetSteamID()));
    }
    network.RunCallbacks();

    // Endpoints refer to their roster and hub, so they are declared last and destroyed first. The
    // unique_ptrs keep each object at its address while the vectors grow.
    std::vector<std::unique_ptr<BenchRoster>> rosters;
    std::vector<std::unique_ptr<OnlineEventHub>> hubs;
    std::vector<std::unique_ptr<ProtocolEndpoint>> endpoints;
    for (int i = 0; i < kUsers; ++i)
    {
        auto roster = std::make_unique<BenchRoster>();
        roster->local = services[static_cast<size_t>(i)]->GetSteamID();
        roster->owner = services[0]->GetSteamID();
        for (const LocalPlatformServices* user : services)
        {
            roster->members.insert(user->GetSteamID());
        }
        LocalPlatformServices& own = *services[static_cast<size_t>(i)];
        // The lambda captures the service itself and not the loop variable, so it stays valid when
        // connections are made after this loop.
        auto context = std::make_shared<RoomContext>(own, [&own](uint64_t member, SteamPacketQueues& inbox) {
            return CreatePeerConnection(member, inbox, GetNetworkKey(), own, GetRealStopwatches());
        });
        hubs.push_back(std::make_unique<OnlineEventHub>());
        // User 0 hosts and owns the lobby; users 1 to 3 join. The code below relies on index 0
        // being the host.
        if (i == 0)
        {
            endpoints.push_back(std::make_unique<HostRoomEndpoint>(HostRoomEndpoint::Mode::Created, *roster,
                                                                   *hubs.back(), context, 0u));
        }
        else
        {
            endpoints.push_back(std::make_unique<JoinedRoomEndpoint>(*roster, *hubs.back(), context, Vector<uint8_t>()));
        }
        endpoints.back()->ConnectRoomSignals();
        rosters.push_back(std::move(roster));
    }
    Accepter accepter;
    // Kept in a variable because the same delegate is needed to disconnect it at the end.
    const auto acceptData = MakeDelegate(&accepter, &Accepter::OnData);
    hubs[0]->Event<OnlineEvent::MemberDataReceived>().Connect(acceptData);
    for (int i = 1; i < kUsers; ++i)
    {
        // Only the host's roster announces the members, and only after the accepting handler is
        // connected, so their data finds it in place.
        rosters[0]->joined.Emit(RosterMember{services[static_cast<size_t>(i)]->GetSteamID(), WideString()});
    }
    // One frame for the whole room: callbacks first, then each endpoint in turn. The host comes
    // first, so what members send from their UpdatePeers reaches it in the next frame at the
    // earliest. Returns the seconds the host's update took, or 0 when not asked to time it.
    const auto frame = [&](bool timeHost) {
        network.RunCallbacks();
        double seconds = 0.0;
        for (size_t i = 0; i < endpoints.size(); ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            endpoints[i]->UpdatePeers();
            if (i == 0 && timeHost)
            {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
        }
        return seconds;
    };
    // Untimed frames in which the connections are made and the members let in, before the match
    // starts.
    for (int pass = 0; pass < 60; ++pass)
    {
        frame(false);
    }
    // The cast holds because endpoints[0] was created as a HostRoomEndpoint above.
    static_cast<HostRoomEndpoint&>(*endpoints[0]).StartMatch(Vector<uint8_t>());
    for (int pass = 0; pass < 10; ++pass)
    {
        frame(false);
    }
    Vector<uint8_t> payload;
    payload.Resize(24);
    size_t turn = 0;
    for (auto _ : state)
    {
        // Turns 0, 1, 2, 3 pick endpoints 1, 2, 3, 1. The roster index below uses turn - 1 because
        // turn has already moved on, so the message carries its sender's own ID.
        ProtocolEndpoint& sender = *endpoints[1 + turn % 3];
        ++turn;
        sender.Queue(std::make_unique<SequencedGameMessage>(sender.NextSendCounter(),
                                                            rosters[1 + (turn - 1) % 3]->local, 0u, payload));
        // Reports only the host's share of the frame; callbacks and the members' updates run but
        // are not counted.
        state.SetIterationTime(frame(true));
    }
    // If the room breaks up, the host has less to relay and the timings mean something else, so
    // the run is marked as failed.
    if (endpoints[0]->IsLeaveRequested() || endpoints[1]->IsLeaveRequested())
    {
        state.SkipWithError("a member left the room");
    }
    // The accepter is destroyed before the hubs, so the host's hub must let go of it first.
    hubs[0]->Event<OnlineEvent::MemberDataReceived>().Disconnect(acceptData);
}
// Without manual time the library would measure the whole loop body and ignore the times set in
// it.
BENCHMARK(HostUpdateWithThreeMembers)->UseManualTime();
} // namespace

BENCHMARK_MAIN();

// Who may take a place in a game room, over a lobby service process the test starts on 127.0.0.1, a
// port the system picks and a private folder: games in this process, each with its own network
// client and online system, the host placing joiners as a game room does.
#include "LobbyService/tests/ChildProcess.h"
#include "Platform/Linux/NetworkPlatformServices.h"
#include "Platform/tests/TemporaryFolder.h"
#include "lobby/OnlineSystem.h"
#include "lobby/RoomSeats.h"
#include "net/DatagramConnection.h"
#include "net/PeerConnection.h"
#include "online/GameSetup.h"
#include "online/OnlineEventHub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
template <typename Function, typename... Args> class Listener final : public Delegate<void(Args...)>
{
public:
    explicit Listener(Function function) : m_function(std::move(function)) {}
    void Invoke(Args... args) override { m_function(args...); }

private:
    Function m_function;
};

// One game: its network client, its online system, and what its hub said.
class Game
{
public:
    Game(const ServiceProcess& service, uint64_t user, const std::string& name, const std::string& local)
    {
        TicketKeys identity;
        EXPECT_TRUE(MakeTicketKeys(identity));
        services = std::make_unique<NetworkPlatformServices>("127.0.0.1", service.port, service.key, identity, user, name,
                                                             local);
        NetworkPlatformServices* platform = services.get();
        system = std::make_unique<OnlineSystem>(*platform, [platform] {
            return std::make_shared<RoomContext>(*platform, [platform](uint64_t member, SteamPacketQueues& inbox) {
                return CreatePeerConnection(member, inbox, GetNetworkKey(), *platform, GetRealStopwatches());
            });
        });
        OnlineEventHub& hub = system->GetEventHub();
        Keep(hub.Event<OnlineEvent::Error>(), [this](int32_t code) { errors.push_back(code); });
        Keep(hub.Event<OnlineEvent::RoomJoined>(),
             [this](ByteReader&, uint64_t, const Vector<SharedPtr<RoomMember>>&) { ++joined; });
        Keep(hub.Event<OnlineEvent::MatchStarted>(), [this](ByteReader&) { ++matchStarts; });
    }

    void Step()
    {
        services->RunCallbacks();
        if (running)
            system->Update(1.0f / 30.0f);
    }
    uint64_t Id() const { return services->GetSteamID(); }
    uint64_t Lobby() { return system->GetGameRoomManager().GetLobby(); }
    // A join as the invitation screen makes it (a quick match asks with its ranked flag).
    void Join(uint64_t lobby, bool ranked, uint64_t secret = 0)
    {
        Vector<uint8_t> request;
        CreateLocalSlotPlayer(*system, ranked, -1, 26, request, false);
        system->JoinRoom(lobby, request, secret);
    }

    template <typename Function, typename... Args> void Keep(SignalBase<Args...>& signal, Function function)
    {
        SharedPtr<Delegate<void(Args...)>> listener(new Listener<Function, Args...>(std::move(function)));
        signal.Connect(listener);
        m_kept.push_back([&signal, listener] { signal.Disconnect(listener); });
    }
    ~Game()
    {
        for (auto& disconnect : m_kept)
            disconnect();
    }

    std::unique_ptr<NetworkPlatformServices> services;
    std::unique_ptr<OnlineSystem> system;
    // False: the game stops acting on its room (a hung or hostile game); its client still reads.
    bool running = true;
    std::vector<int32_t> errors;
    int joined = 0;
    int matchStarts = 0;

private:
    std::vector<std::function<void()>> m_kept;
};

// The host's side of a game room: the seats, and the placing of joiners as the game room does it.
class HostRoom
{
public:
    // Seat 0 is the host's; the others have the kinds given.
    HostRoom(Game& game, int32_t gameType, std::vector<int32_t> kinds) : m_game(game)
    {
        setup.SetGameType(gameType);
        SharedPtr<GameSetupSlot> own = CreateOccupiedSlot(0, 1, WideString(u"host"), 26);
        own->SetKind(kSlotLocalHuman);
        own->GetPlayer()->SetRatings(SkillRatings());
        setup.SetSlot(0, own);
        for (size_t i = 0; i < kinds.size(); ++i)
            setup.SetSlot(static_cast<uint32_t>(i + 1), SharedPtr<GameSetupSlot>(new GameSetupSlot(static_cast<int32_t>(i + 1), kinds[i])));
        OnlineSystem& online = *game.system;
        OnlineEventHub& hub = online.GetEventHub();
        game.Keep(hub.Event<OnlineEvent::RoomCreated>(),
                  [this, &online](uint64_t id) { UpdateLocalSlotPlayerId(setup, id, online); });
        game.Keep(hub.Event<OnlineEvent::MemberJoined>(),
                  [this, &online](uint64_t id, const WideString& name, ByteReader& reader, bool& accept) {
                      int32_t seat = -1;
                      AssignSlotToJoiningMember(true, online, id, name, reader, accept, setup, seat);
                      (accept ? seated : refused).push_back(id);
                  });
        game.Keep(hub.Event<OnlineEvent::MemberLeft>(), [this, &online](uint64_t id) {
            int32_t seat = -1;
            RemoveMemberFromSetup(true, setup, online, id, seat);
        });
        Vector<uint8_t> roomData;
        Vector<uint8_t> published;
        Vector<RoomSearchEntry> entries;
        WriteGameSetup(setup, roomData, 0);
        WriteGameSetup(setup, published, 1);
        BuildRoomSearchFilters(setup, entries);
        online.CreateRoom(roomData, published, entries);
    }

    int32_t SeatOf(uint64_t id) const { return FindSeatOfMember(setup, id); }
    // Members the lobby service holds in the room, as the host's client last heard.
    int32_t LobbyMembers() const { return m_game.services->GetNumLobbyMembers(m_game.Lobby()); }

    GameSetup setup;
    std::vector<uint64_t> seated;
    std::vector<uint64_t> refused;

private:
    Game& m_game;
};

class RoomAccess : public ::testing::Test
{
public:
    RoomAccess() : m_service(m_folder / "data", m_folder / "lobbyd.log") { EXPECT_TRUE(m_service.ready); }

    Game& AddGame(const std::string& name)
    {
        // Each game a user of its own: an id keeps the key of its first log-in.
        const std::string local = Local();
        m_games.push_back(std::make_unique<Game>(m_service, 0x0120000100000100ull + m_users++, name, local));
        return *m_games.back();
    }
    // A stranger's bare client: it joins lobbies by id and reads what reaches it, nothing more.
    // Each user from a loopback address of its own: one address makes only a few new identities.
    std::string Local() const { return "127.0.1." + std::to_string(1 + m_users % 250); }
    NetworkPlatformServices& AddStranger()
    {
        TicketKeys identity;
        EXPECT_TRUE(MakeTicketKeys(identity));
        const std::string local = Local();
        m_strangers.push_back(std::make_unique<NetworkPlatformServices>(
            "127.0.0.1", m_service.port, m_service.key, identity, 0x0120000200000100ull + m_users++, "stranger", local));
        return *m_strangers.back();
    }
    void Step()
    {
        for (auto& game : m_games)
            game->Step();
        for (auto& stranger : m_strangers)
            stranger->RunCallbacks();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool Until(const std::function<bool()>& condition, int seconds = 15)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Step();
        }
        return true;
    }
    // Runs the game loops for a while, for what must not happen.
    void RunFor(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
            Step();
    }
    int32_t StrangerJoins(NetworkPlatformServices& stranger, uint64_t lobby)
    {
        int32_t result = -1;
        stranger.SetCallResult(stranger.JoinLobby(lobby), [&](const PlatformEvent& e) { result = e.result; });
        EXPECT_TRUE(Until([&] { return result != -1; }));
        return result;
    }
    void OpenRoom(Game& host, HostRoom& room)
    {
        ASSERT_TRUE(Until([&] { return host.system->GetInvitationSecret() != 0 && room.setup.GetSlot(0).GetPlayer()->GetSteamId() == host.Id(); }));
    }

    TemporaryFolder m_folder;
    ServiceProcess m_service;
    std::vector<std::unique_ptr<Game>> m_games;
    std::vector<std::unique_ptr<NetworkPlatformServices>> m_strangers;
    uint64_t m_users = 0;
};

// A friend's two-seat friendly room: a stranger who counts from a lobby id of its own finds nothing,
// and the player who quick-matches to the room by search gets the seat.
TEST_F(RoomAccess, AStrangerGuessingIdsFindsNothingAndTheQuickMatcherGetsIn)
{
    Game& host = AddGame("host");
    HostRoom room(host, 0, {kSlotPublicOnline});
    OpenRoom(host, room);
    NetworkPlatformServices& stranger = AddStranger();
    uint64_t own = 0;
    stranger.SetCallResult(stranger.CreateLobby(kLobbyTypePublic, 2), [&](const PlatformEvent& e) { own = e.lobby; });
    ASSERT_TRUE(Until([&] { return own != 0; }));
    stranger.LeaveLobby(own);
    for (const int64_t step : {-3, -2, -1, 1, 2, 3})
        EXPECT_NE(kLobbyEnterSuccess, StrangerJoins(stranger, own + static_cast<uint64_t>(step))) << step;
    EXPECT_EQ(1, room.LobbyMembers());

    Game& matcher = AddGame("matcher");
    Vector<RoomSearchEntry> filters;
    BuildRoomSearchFilters(room.setup, filters);
    matcher.system->SearchRooms(filters);
    ASSERT_TRUE(Until([&] { return matcher.system->GetRoomCount() > 0; }));
    Vector<uint8_t> request;
    CreateLocalSlotPlayer(*matcher.system, false, -1, 26, request, false);
    matcher.system->JoinRoomByIndex(request, 0);
    ASSERT_TRUE(Until([&] { return matcher.joined == 1; }));
    EXPECT_EQ(1, room.SeatOf(matcher.Id()));
    EXPECT_EQ(2, room.LobbyMembers());
}

// Each case: a room, who tries to get in and how, and who must hold the places afterwards.
TEST_F(RoomAccess, OnlyTheSeatedHoldPlacesAndNothingReachesTheRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(RoomAccess&)> run;
    };
    const Case cases[] = {
        {"a member the host refuses is put out of the lobby and hears nothing more",
         [](RoomAccess& t) {
             // A ranked room refuses a member that asks for a friendly seat; the refused game
             // stops acting on the room (a hostile game would stay), its client still reads.
             Game& host = t.AddGame("host");
             HostRoom room(host, 1, {kSlotPublicOnline});
             t.OpenRoom(host, room);
             Game& member = t.AddGame("refused");
             member.Join(host.Lobby(), false);
             ASSERT_TRUE(t.Until([&] { return room.refused.size() == 1; }));
             member.running = false;
             EXPECT_TRUE(t.Until([&] { return room.LobbyMembers() == 1; }, 10)) << "the refused member keeps a place";
             EXPECT_TRUE(t.Until([&] { return member.services->GetNumLobbyMembers(host.Lobby()) == 0; }, 10));
             const uint64_t reached = member.services->GetRelayedPacketCount();

             Game& matcher = t.AddGame("matcher");
             matcher.Join(host.Lobby(), true);
             ASSERT_TRUE(t.Until([&] { return matcher.joined == 1; }));
             EXPECT_EQ(1, room.SeatOf(matcher.Id()));
             EXPECT_EQ(-1, room.SeatOf(member.Id()));
             Vector<uint8_t> start;
             start.PushBack(7);
             host.system->StartMatch(start);
             host.system->SendSequenced(0, "move", 4);
             ASSERT_TRUE(t.Until([&] { return matcher.matchStarts == 1; }));
             t.RunFor(300);
             EXPECT_EQ(reached, member.services->GetRelayedPacketCount()) << "packets reached the refused member";
             // Acting again, the refused game says it was refused.
             member.running = true;
             EXPECT_TRUE(t.Until([&] { return !member.errors.empty(); }));
             EXPECT_EQ(std::vector<int32_t>{3}, member.errors);
             EXPECT_EQ(0, member.matchStarts);
         }},
        {"a private seat is taken with the invitation's secret and not without it",
         [](RoomAccess& t) {
             Game& host = t.AddGame("host");
             HostRoom room(host, 0, {kSlotPrivateOnline});
             t.OpenRoom(host, room);
             Game& stranger = t.AddGame("stranger");
             stranger.Join(host.Lobby(), false);
             ASSERT_TRUE(t.Until([&] { return !stranger.errors.empty(); }));
             EXPECT_EQ(std::vector<int32_t>{2}, stranger.errors) << "the service refuses the join";
             EXPECT_TRUE(room.refused.empty());
             Game& guesser = t.AddGame("guesser");
             guesser.Join(host.Lobby(), false, host.system->GetInvitationSecret() ^ 0x10);
             ASSERT_TRUE(t.Until([&] { return !guesser.errors.empty(); }));
             EXPECT_EQ(std::vector<int32_t>{2}, guesser.errors) << "a wrong secret";

             Game& invited = t.AddGame("friend");
             invited.Join(host.Lobby(), false, host.system->GetInvitationSecret());
             ASSERT_TRUE(t.Until([&] { return invited.joined == 1; }));
             EXPECT_TRUE(invited.errors.empty());
             EXPECT_EQ(1, room.SeatOf(invited.Id()));
             EXPECT_EQ(kSlotPrivateOnline, room.setup.GetSlot(1).GetKind());
             EXPECT_EQ(2, room.LobbyMembers());
         }},
        {"a third member of a full two-seat room is refused by the service",
         [](RoomAccess& t) {
             Game& host = t.AddGame("host");
             HostRoom room(host, 0, {kSlotPublicOnline, kSlotClosed, kSlotClosed});
             t.OpenRoom(host, room);
             Game& invited = t.AddGame("friend");
             invited.Join(host.Lobby(), false);
             ASSERT_TRUE(t.Until([&] { return invited.joined == 1; }));
             // Asked again and again (one stranger: the service limits new identities an address makes).
             NetworkPlatformServices& stranger = t.AddStranger();
             for (int i = 0; i < 3; ++i)
                 EXPECT_EQ(kLobbyEnterFull, t.StrangerJoins(stranger, host.Lobby())) << i;
             EXPECT_EQ(2, room.LobbyMembers());
             EXPECT_EQ(1, room.SeatOf(invited.Id()));
             EXPECT_TRUE(room.refused.empty());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.run(*this);
        m_games.clear();
        m_strangers.clear();
    }
}
} // namespace

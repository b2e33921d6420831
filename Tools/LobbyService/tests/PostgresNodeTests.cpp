// Lobby service nodes sharing one PostgreSQL store: two vellmoor-lobbyd processes on one schema, and
// a node whose database goes away behind vellmoor-faultproxy.
#include "ChildProcess.h"
#include "PostgresSchema.h"
#include "ServiceRig.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

namespace
{
// Runs the games' callbacks (and the service's poll, when there is one) until the call is answered.
void PrintLogs(const TemporaryFolder& folder, std::initializer_list<const char*> names)
{
    if (!::testing::Test::HasFailure())
        return;
    for (const char* name : names)
    {
        std::ifstream log(folder / name);
        std::cerr << name << ":\n" << log.rdbuf();
    }
}

TEST(PostgresNodes, TwoNodesShareKeysAndBoardsAndNeverMakeTheSameLobbyId)
{
    PostgresSchema schema;
    REQUIRE_POSTGRES(schema);
    TemporaryFolder folder;
    ServiceProcess one(folder / "one", folder / "one.log", {"--store", "postgresql", "--node", "1", "--unverified-boards"},
                       {schema.Environment()});
    ServiceProcess two(folder / "two", folder / "two.log", {"--store", "postgresql", "--node", "2", "--unverified-boards"},
                       {schema.Environment()});
    ASSERT_TRUE(one.ready && two.ready);

    const uint64_t user = 0x0880000000000001ull;
    NetworkPlatformServices first("127.0.0.1", one.port, one.key, NewKeys(), user, "first");
    ASSERT_TRUE(
        PumpUntil([&] { first.RunCallbacks(); }, [&] { return first.IsConnected() || first.HasFailed(); }));
    ASSERT_TRUE(first.IsConnected());
    // Node 2 knows the key node 1 bound.
    NetworkPlatformServices thief("127.0.0.1", two.port, two.key, NewKeys(), user, "thief");
    ASSERT_TRUE(
        PumpUntil([&] { thief.RunCallbacks(); }, [&] { return thief.IsConnected() || thief.HasFailed(); }));
    EXPECT_FALSE(thief.BLoggedOn()) << "another key for a bound id";
    EXPECT_EQ(1u, thief.GetRefusedCount());

    NetworkPlatformServices second("127.0.0.1", two.port, two.key, NewKeys(), 0x0880000000000002ull,
                                   "second");
    const auto step = [&]
    {
        first.RunCallbacks();
        second.RunCallbacks();
    };
    // A score uploaded through node 1 ranks on node 2.
    const PlatformEvent found = AwaitCall(step, first, first.FindLeaderboard("2-Player"));
    ASSERT_EQ(1, found.result);
    const int32_t detail = 3;
    EXPECT_EQ(1, AwaitCall(step, first,
                           first.UploadLeaderboardScore(found.board, kUploadForceUpdate, 1500, &detail, 1))
                     .result);
    const PlatformEvent board = AwaitCall(step, second, second.FindLeaderboard("2-Player"));
    ASSERT_EQ(found.board, board.board);
    const PlatformEvent uploaded = AwaitCall(
        step, second, second.UploadLeaderboardScore(board.board, kUploadForceUpdate, 1400, &detail, 1));
    EXPECT_EQ(2, uploaded.globalRank) << "below node 1's upload";
    const PlatformEvent download =
        AwaitCall(step, second, second.DownloadLeaderboardEntries(board.board, kLeaderboardGlobal, 1, 10));
    ASSERT_EQ(2u, download.count);
    LeaderboardEntry entry;
    int32_t details[1] = {};
    ASSERT_TRUE(second.GetDownloadedLeaderboardEntry(download.entries, 0, entry, details, 1));
    EXPECT_EQ(user, entry.user);
    EXPECT_EQ(1500, entry.score);

    // Each node's lobby ids carry its number in their high 16 bits.
    const PlatformEvent a = AwaitCall(step, first, first.CreateLobby(kLobbyTypePublic, 4));
    const PlatformEvent b = AwaitCall(step, second, second.CreateLobby(kLobbyTypePublic, 4));
    ASSERT_EQ(kPlatformResultOk, a.result);
    ASSERT_EQ(kPlatformResultOk, b.result);
    EXPECT_NE(a.lobby, b.lobby);
    EXPECT_EQ(1u, a.lobby >> 48);
    EXPECT_EQ(2u, b.lobby >> 48);
    PrintLogs(folder, {"one.log", "two.log"});
}

// A node in this process whose store reaches the database through the proxy.
TEST(PostgresNodes, WhileTheDatabaseIsCutLogInsFailAndAreCountedAndRelayGoesOn)
{
    PostgresSchema schema;
    REQUIRE_POSTGRES(schema);
    TemporaryFolder folder;
    const char* port = std::getenv("PGPORT");
    ASSERT_NE(nullptr, port) << "scripts/test names the server in PGPORT";
    ProxyProcess proxy(static_cast<uint16_t>(std::atoi(port)), folder / "proxy.log");
    ASSERT_TRUE(proxy.ready);
    std::string error;
    std::unique_ptr<LobbyStore> store = OpenPostgresLobbyStore(
        schema.Settings() + " host=127.0.0.1 port=" + std::to_string(proxy.port), error);
    ASSERT_TRUE(store) << error;
    ServiceRig rig(std::move(store), {}, 2);
    NetworkPlatformServices& owner = rig.Game(0);
    NetworkPlatformServices& member = rig.Game(1);
    ASSERT_TRUE(owner.IsConnected() && member.IsConnected());
    const auto step = [&] { rig.Step(); };
    const PlatformEvent created = AwaitCall(step, owner, owner.CreateLobby(kLobbyTypePublic, 4));
    ASSERT_EQ(kLobbyEnterSuccess, AwaitCall(step, member, member.JoinLobby(created.lobby)).result);
    owner.AcceptP2PSessionWithUser(member.GetSteamID());
    member.AcceptP2PSessionWithUser(owner.GetSteamID());

    // A new game logs in, or is refused for want of the store.
    uint64_t next = 0x0990000000000001ull;
    const auto logIn = [&]
    {
        NetworkPlatformServices game("127.0.0.1", rig.service->GetPort(), rig.ServiceKeys().publicKey,
                                     NewKeys(), next++, "late");
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                rig.Step();
                game.RunCallbacks();
            },
            [&] { return game.IsConnected() || game.HasFailed(); }));
        return game.IsConnected();
    };
    const auto cutAsked = std::chrono::steady_clock::now();
    proxy.Write("cut 5000\n");
    // The proxy takes its command in its own time: log-ins go on until one finds the store away.
    int tries = 0;
    while (logIn() && ++tries < 100)
    {
    }
    ASSERT_GE(rig.service->Count("store.failed"), 1u);

    // The room's relay goes on from memory meanwhile.
    const std::string text = "turn 7";
    ASSERT_TRUE(owner.SendP2PPacket(member.GetSteamID(), text.data(), static_cast<uint32_t>(text.size())));
    std::vector<std::pair<uint64_t, std::string>> got;
    ASSERT_TRUE(PumpUntil(step,
                          [&]
                          {
                              for (auto& packet : ReadPackets(member))
                                  got.push_back(packet);
                              return !got.empty();
                          }));
    EXPECT_EQ(owner.GetSteamID(), got[0].first);
    EXPECT_EQ(text, got[0].second);
    // The cut began after it was asked for, so a log-in that ends within 5 s of the asking fell in
    // it; on a slower run the cut may be over by now, which proves nothing either way.
    const uint64_t failedBefore = rig.service->Count("store.failed");
    if (logIn())
    {
        EXPECT_GE(std::chrono::steady_clock::now() - cutAsked, std::chrono::seconds(5))
            << "logged in during the cut";
    }
    else
    {
        EXPECT_EQ(failedBefore + 1, rig.service->Count("store.failed")) << "each failed log-in is counted";
    }

    // After the cut the node reaches its database again, within the back-off. Looked at every 100 ms:
    // the cut's end is the proxy's to say.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool back = false;
    while (!(back = logIn()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(back) << "the store never came back";
    PrintLogs(folder, {"proxy.log"});
}
} // namespace

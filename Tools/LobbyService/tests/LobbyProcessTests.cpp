// vellmoor-lobbyd as a process of its own: each test starts its own on 127.0.0.1, a port the system
// picks and a private data folder, reads its ready line and stops it.
#include "LobbyService/LobbyDaemon.h"
#include "Platform/OnlineSettings.h"
#include "ServiceRig.h"

#include "ChildProcess.h"
#include "Platform/Linux/StoredFiles.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iostream>
#include <sstream>

namespace
{
// Runs the shared platform cases against a real service process, with one NetworkPlatformServices
// client for each user, all driven from the test's own thread through Step.
class ProcessRig : public LobbyCaseRig
{
public:
    ProcessRig() : m_service(folder / "data", folder / "lobbyd.log")
    {
        // An ASSERT cannot be used here, since it returns from the function and gtest does not
        // allow that in a constructor.
        EXPECT_TRUE(m_service.ready);
        for (int i = 0; i < kUsers; ++i)
        {
            // Each game has its own id and its own fresh keys, so the service binds them as
            // separate users.
            AddGame(0x0110000100000010ull + static_cast<uint64_t>(i), "user " + std::to_string(i), NewKeys());
        }
        // Lets the logins finish, so a case starts with its games settled.
        Pump();
    }
    ~ProcessRig() override
    {
        // The body runs before the members are destroyed, so the log's folder is still there to
        // read from.
        if (::testing::Test::HasFailure())
        {
            std::ifstream log(folder / "lobbyd.log");
            std::cerr << "vellmoor-lobbyd said:\n" << log.rdbuf();
        }
    }
    NetworkPlatformServices& AddGame(uint64_t user, const std::string& name, const TicketKeys& identity)
    {
        // The games are held by pointer, so the reference returned stays good when the vector
        // grows.
        m_games.push_back(
            std::make_unique<NetworkPlatformServices>("127.0.0.1", m_service.port, m_service.key, identity, user, name));
        return *m_games.back();
    }
    PlatformServices& User(int index) override { return *m_games.at(static_cast<size_t>(index)); }

    // Each game asks the service a question with no effect: once every one is answered, the service
    // has served all that came before, and told the others at once.
    void Pump() override
    {
        // One round may not be enough, as an answer can set off further traffic. Rounds repeat
        // until every game is idle, and the limit of 100 turns endless chatter into a failure
        // instead of a hang.
        for (int round = 0; round < 100; ++round)
        {
            // The callbacks below write to this local by reference, so the round has to wait for
            // all of them before it ends.
            size_t answered = 0;
            for (auto& game : m_games)
            {
                // A game that has failed gets no answer, so it is counted at once; otherwise the
                // cases that make a game fail would wait here in vain.
                if (!game->HasFailed())
                    game->SetCallResult(game->FindLeaderboard("Combined"), [&](const PlatformEvent&) { ++answered; });
                else
                    ++answered;
            }
            ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return answered == m_games.size(); }));
            bool quiet = true;
            for (auto& game : m_games)
                quiet = quiet && game->IsIdle();
            if (quiet)
                return;
        }
        FAIL() << "the games never went quiet";
    }
    void Step()
    {
        for (auto& game : m_games)
            game->RunCallbacks();
    }

    // Declared before the service, which takes its paths from it. Destruction runs the other way:
    // the games go first, then the service is stopped, and the folder goes last.
    TemporaryFolder folder;

private:
    ServiceProcess m_service;
    std::vector<std::unique_ptr<NetworkPlatformServices>> m_games;
};

TEST(LobbyProcess, PlatformCaseTablePassesOnTheProcess)
{
    // The table gets a factory, so each rig it makes brings its own service process and data
    // folder.
    LobbyCases::RunTable([] { return std::make_unique<ProcessRig>(); });
}

// Stores an achievement, kills the service outright and starts another on the same folder. The
// second one has to show the same service key, turn away a stranger using the user's id and still
// know the achievement.
TEST(LobbyProcess, AKilledServiceKeepsUsersKeysAndAchievementsAcrossARestart)
{
    TemporaryFolder folder;
    const TicketKeys identity = NewKeys();
    const uint64_t user = 0x0660000000000001ull;
    std::string firstKey;
    {
        ServiceProcess service(folder / "data", folder / "lobbyd.log");
        ASSERT_TRUE(service.ready);
        firstKey = service.keyText;
        NetworkPlatformServices game("127.0.0.1", service.port, service.key, identity, user, "keeper");
        bool stored = false;
        game.RegisterCallback(PlatformEventId::kUserStatsStored,
                              [&](const PlatformEvent& e) { stored = e.result == kPlatformResultOk; });
        ASSERT_TRUE(game.SetAchievement("Achievement_Kept"));
        ASSERT_TRUE(game.StoreStats());
        // Waits for the service's own answer, since the kill below may come at any point after it
        // and the achievement must be on disk by then.
        ASSERT_TRUE(PumpUntil([&] { game.RunCallbacks(); }, [&] { return stored; }));
        // Its counters on request, in its log.
        service.Signal(SIGUSR1);
        // Reads the whole log anew at each call, because the service writes its counters some time
        // after the signal.
        const auto logSays = [&](const char* text)
        {
            std::ifstream log(folder / "lobbyd.log");
            std::stringstream said;
            said << log.rdbuf();
            return said.str().find(text) != std::string::npos;
        };
        EXPECT_TRUE(PumpUntil([&] { game.RunCallbacks(); }, [&] { return logSays("logins=1"); }));
        // SIGKILL cannot be caught, so the service gets no chance to save or close anything on its
        // way out.
        service.Stop(SIGKILL);
    }
    // The system picks a port anew for this process, so the games below connect with the new
    // service's port and key.
    ServiceProcess service(folder / "data", folder / "lobbyd.log");
    ASSERT_TRUE(service.ready);
    EXPECT_EQ(firstKey, service.keyText) << "the service key is kept";
    // The same user id with different keys. It is created before the rightful game, so had the
    // binding been lost, it could have claimed the id.
    NetworkPlatformServices thief("127.0.0.1", service.port, service.key, NewKeys(), user, "thief");
    NetworkPlatformServices game("127.0.0.1", service.port, service.key, identity, user, "keeper");
    bool received = false;
    game.RegisterCallback(PlatformEventId::kUserStatsReceived, [&](const PlatformEvent&) { received = true; });
    // Both have to be settled: the thief turned away and the owner let in, which shows that the
    // refusal was for the key and not for the id.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            thief.RunCallbacks();
            game.RunCallbacks();
        },
        [&] { return thief.HasFailed() && game.IsConnected(); }));
    EXPECT_FALSE(thief.BLoggedOn()) << "the id's key was kept";
    ASSERT_TRUE(game.RequestCurrentStats());
    ASSERT_TRUE(PumpUntil([&] { game.RunCallbacks(); }, [&] { return received; }));
    bool achieved = false;
    ASSERT_TRUE(game.GetAchievement("Achievement_Kept", achieved));
    EXPECT_TRUE(achieved);
}

// Started as docs/lobby-service.md says, the service verifies with the vellmoor-sim beside it or, with
// none, takes no uploads; only the development option lets a game's word onto a board.
TEST(LobbyProcess, AForgedUploadLeavesTheBoardAloneUnlessTheServiceRunsForDevelopment)
{
    struct Case
    {
        std::vector<std::string> options;
        int32_t forgerScore;
        int32_t forgerRank;
        std::vector<const char*> said; // one of these at start
    };
    // The forger holds 1200 and sends INT32_MAX. Under the default options the answer is still
    // 1200 at rank 2; with --unverified-boards the score is taken and goes to rank 1, above the
    // honest 1500.
    const Case cases[] = {
        {{}, 1200, 2, {"ranked matches are verified with ", "the boards take no uploads"}},
        {{"--unverified-boards"}, INT32_MAX, 1, {"for development only"}},
    };
    const uint64_t honest = 0x0770000000000001ull, forger = 0x0770000000000002ull;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options.empty() ? "as documented" : c.options[0]);
        TemporaryFolder folder;
        {
            // The board is filled through the store itself, as the service may take no uploads.
            // The block closes the database before the service opens it.
            ASSERT_TRUE(MakePrivateFolders(String((folder / "data").c_str())));
            std::string error;
            std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(folder / "data/lobby.sqlite3", error);
            ASSERT_TRUE(store) << error;
            ASSERT_TRUE(store->AddBoard("Combined"));
            int32_t rank = 0;
            ASSERT_TRUE(store->UploadScore(store->FindBoard("Combined"), honest, kUploadForceUpdate, 1500, {3}, rank));
            ASSERT_TRUE(store->UploadScore(store->FindBoard("Combined"), forger, kUploadForceUpdate, 1200, {2}, rank));
        }
        ServiceProcess service(folder / "data", folder / "lobbyd.log", c.options);
        ASSERT_TRUE(service.ready);
        NetworkPlatformServices game("127.0.0.1", service.port, service.key, NewKeys(), forger, "forger");
        const auto step = [&] { game.RunCallbacks(); };
        const PlatformEvent board = AwaitCall(step, game, game.FindLeaderboard("Combined"));
        ASSERT_EQ(1, board.result);
        const int32_t games = 99;
        const PlatformEvent answer =
            AwaitCall(step, game, game.UploadLeaderboardScore(board.board, kUploadForceUpdate, INT32_MAX, &games, 1));
        // Both cases answer with result 1, so a game learns that its score was not taken only from
        // the score and rank that come back.
        EXPECT_EQ(1, answer.result);
        EXPECT_EQ(c.forgerScore, answer.score);
        EXPECT_EQ(c.forgerRank, answer.globalRank);
        // Asks for ranks 1 to 1, a single entry, to check the board itself and not just the answer
        // to the upload.
        const PlatformEvent top =
            AwaitCall(step, game, game.DownloadLeaderboardEntries(board.board, kLeaderboardGlobal, 1, 1));
        ASSERT_EQ(1u, top.count);
        LeaderboardEntry entry;
        int32_t detail = 0;
        ASSERT_TRUE(game.GetDownloadedLeaderboardEntry(top.entries, 0, entry, &detail, 1));
        EXPECT_EQ(c.forgerRank == 1 ? forger : honest, entry.user);
        // Stop waits for the process to end, so the log is complete when it is read.
        service.Stop(SIGTERM);
        std::ifstream log(folder / "lobbyd.log");
        std::stringstream text;
        text << log.rdbuf();
        // One phrase is enough, because the start message depends on whether a simulator is found
        // beside the service.
        EXPECT_TRUE(std::any_of(c.said.begin(), c.said.end(),
                                [&](const char* said) { return text.str().find(said) != std::string::npos; }))
            << text.str();
    }
}

// Runs the option parser and the key file code inside the test, with no service process.
TEST(LobbyProcess, OptionsAreCheckedAndTheKeyFileIsPrivate)
{
    struct Case
    {
        std::vector<const char*> argv;
        bool ok;
    };
    // The first word stands for the program's name. Number limits are tried on both sides: node
    // 65535 passes while 0 and 65536 fail, and 4294967296, one more than 32 bits hold, is refused.
    // --print-key and --purge-unused do without --listen, and --unverified-boards cannot be joined
    // with --verify.
    const Case cases[] = {
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d"}, true},
        {{"x", "--listen", "[::1]:80", "--data", "/tmp/d"}, true},
        {{"x", "--data", "/tmp/d", "--print-key"}, true},
        {{"x", "--listen", "127.0.0.1", "--data", "/tmp/d"}, false},
        {{"x", "--listen", "127.0.0.1:65536", "--data", "/tmp/d"}, false},
        {{"x", "--listen", "127.0.0.1:0"}, false},
        {{"x", "--data"}, false},
        {{"x", "--bogus"}, false},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--store", "postgresql", "--node", "65535"}, true},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--store", "sqlite:/tmp/s"}, true},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--store", "sqlite:"}, false},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--store", "postgres"}, false},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--node", "0"}, false},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--node", "65536"}, false},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--node", "-1"}, false},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--node", "2x"}, false},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--verify", "/bin/sim", "--online", "/etc/o", "--build",
          "7", "--keep-matches", "10"},
         true},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--build", "0"}, false},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--keep-matches", "4294967296"}, false},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--verify"}, false},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--replay-memory", "0"}, true},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--replay-memory", "-1"}, false},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--unverified-boards"}, true},
        {{"x", "--listen", "127.0.0.1:0", "--data", "/tmp/d", "--unverified-boards", "--verify", "/bin/sim"}, false},
        {{"x", "--data", "/tmp/d", "--purge-unused", "90"}, true},
        {{"x", "--data", "/tmp/d", "--purge-unused", "0"}, false},
        {{"x", "--data", "/tmp/d", "--purge-unused", "-3"}, false},
    };
    for (const Case& c : cases)
    {
        // Fresh options for each row, so nothing parsed earlier carries over.
        LobbyDaemonOptions options;
        std::string error;
        EXPECT_EQ(c.ok, ParseLobbyDaemonOptions(static_cast<int>(c.argv.size()), c.argv.data(), options, error))
            << c.argv[1] << " " << error;
    }
    TemporaryFolder folder;
    TicketKeys made, read;
    std::string error;
    // The first call finds no key in the new folder and makes one; the second has to read that
    // same key back.
    ASSERT_TRUE(LoadServiceKey(folder.Path(), made, error)) << error;
    ASSERT_TRUE(LoadServiceKey(folder.Path(), read, error)) << error;
    EXPECT_EQ(KeyText(made.publicKey), KeyText(read.publicKey));
    ::chmod((folder / "service.key").c_str(), 0644);
    // A key file that others may read is refused even though its content is good, and the message
    // has to name the mode it needs.
    EXPECT_FALSE(LoadServiceKey(folder.Path(), read, error));
    EXPECT_NE(std::string::npos, error.find("0600"));
}
} // namespace

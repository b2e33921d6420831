#include "RoomTraffic.h"
#include "ServiceRig.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace
{
constexpr uint64_t kNetworkKey = 0x5151A0A0C3C3E7E7ull;
// The build the rig's games report at log-in.
constexpr uint32_t kGameBuild = 1;
constexpr uint64_t kReplayWallMilliseconds = 60000;
// The service has a verdict by the worker's wall limit at the latest: only a hang runs past this.
constexpr std::chrono::seconds kVerdictWait{kReplayWallMilliseconds / 1000 + 30};

struct VerifiedRoom
{
    // The replay program prints script; the service expects serviceBuild.
    // The matches' files go to the folder given, the rig's own when it is "".
    VerifiedRoom(const std::string& script, uint32_t serviceBuild, uint32_t keptMatches = 0,
                 std::string matches = std::string())
    {
        const std::string program = rig.folder / "replay";
        if (matches.empty())
            matches = rig.folder.Path();
        {
            std::ofstream out(program);
            out << "#!/bin/sh\n" << script << "\n";
        }
        EXPECT_EQ(0, ::chmod(program.c_str(), 0700));
        rig.service->EnableVerification(VerifierSettings{program, matches, {10, 0, kReplayWallMilliseconds}, serviceBuild, keptMatches},
                                        kNetworkKey);
        lobby = LobbyCases::Create(rig, 0);
        EXPECT_EQ(kLobbyEnterSuccess, LobbyCases::Join(rig, 1, lobby));
        host = rig.User(0).GetSteamID();
        member = rig.User(1).GetSteamID();
    }
    void Send(int from, const NetMessage& message)
    {
        const std::vector<uint8_t> packet = RoomPacket(message, kNetworkKey);
        const uint64_t to = from == 0 ? member : host;
        ASSERT_TRUE(rig.User(from).SendP2PPacket(to, packet.data(), static_cast<uint32_t>(packet.size())));
        rig.Pump();
    }
    // A ranked two-seat match, the member first in turn order.
    void Play(bool tamper)
    {
        Send(0, MatchStartMessage(StartData(1, {host, member}, {1, 0})));
        Vector<uint8_t> command;
        command.PushBack(4);
        Send(1, SequencedGameMessage(1, member, 0, command));
        Send(0, SequencedGameMessage(1, host, 0, command));
        if (tamper)
            Send(0, SequencedGameMessage(1, member, 0, Vector<uint8_t>()));
        Send(0, MatchEndMessage());
    }
    bool WaitFor(const char* counter, uint64_t count = 1)
    {
        return PumpUntil([this] { rig.Step(); },
                         [&] { return rig.service->Count(counter) == count && rig.service->GetVerificationCount() == 0; },
                         kVerdictWait);
    }

    ServiceRig rig;
    uint64_t lobby = 0;
    uint64_t host = 0;
    uint64_t member = 0;
};

TEST(LobbyVerification, ARelayedRankedMatchIsReplayedAndOnlyAnHonestOneRates)
{
    struct Case
    {
        const char* name;
        const char* script;
        bool tamper;
        uint32_t serviceBuild;
        const char* counter;
    };
    // The session's players are in turn order: the member first, the host second.
    const Case cases[] = {
        {"honest, the host wins", "echo '{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[1,0]}'", false, kGameBuild,
         "verify.rated"},
        {"a relay the host altered", "exit 1", true, kGameBuild, "verify.tampered"},
        {"members of another build", "exit 1", false, kGameBuild + 1, "verify.other-build"},
        {"a replay that fails", "echo diverged; exit 2", false, kGameBuild, "verify.replay-failed"},
        // The match ended early (the host's end, or a member's upload): no player was left alone.
        {"a replay that stops before a winner", "echo '{\"event\":\"MatchEnd\",\"winner\":-1,\"placings\":[0,0]}'",
         false, kGameBuild, "verify.replay-failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VerifiedRoom room(c.script, c.serviceBuild);
        room.Play(c.tamper);
        ASSERT_TRUE(room.WaitFor(c.counter));
        std::string error;
        std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(room.rig.folder / "lobby.sqlite3", error);
        ASSERT_TRUE(store) << error;
        StoredRatings host;
        StoredRatings member;
        ASSERT_TRUE(store->LoadRatings(room.host, host));
        ASSERT_TRUE(store->LoadRatings(room.member, member));
        const uint64_t board = store->FindBoard("2-Player");
        if (std::string(c.counter) == "verify.rated")
        {
            EXPECT_EQ((StoredRating{1010, 81, 1}), host.sizes[0]);
            EXPECT_EQ((StoredRating{990, 81, 1}), member.sizes[0]);
            std::vector<StoredEntry> entries;
            ASSERT_TRUE(store->Download(board, kLeaderboardGlobal, 1, 10, 0, entries));
            ASSERT_EQ(2u, entries.size());
            EXPECT_EQ(room.host, entries[0].user);
            EXPECT_EQ(818, entries[0].score) << "1010 at 81%";
        }
        else
        {
            EXPECT_EQ(StoredRatings(), host);
            EXPECT_EQ(0, store->CountEntries(board));
        }
    }
}

TEST(LobbyVerification, ARoomThatEmptiesEndsItsMatchWhereItStands)
{
    VerifiedRoom room("echo '{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[1,0]}'", kGameBuild);
    room.Send(0, MatchStartMessage(StartData(1, {room.host, room.member}, {1, 0})));
    room.rig.User(1).LeaveLobby(room.lobby);
    room.rig.User(0).LeaveLobby(room.lobby);
    ASSERT_TRUE(room.WaitFor("verify.rated"));
    EXPECT_EQ(1u, room.rig.service->Count("verify.started"));
}
TEST(LobbyVerification, AnUploadSetsNothingAndIsAnsweredWithTheServicesValueOnceVerified)
{
    VerifiedRoom room("echo '{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[1,0]}'", kGameBuild);
    PlatformServices& member = room.rig.User(1);
    const PlatformEvent found = LobbyCases::Await(room.rig, member, member.FindLeaderboard("2-Player"));
    ASSERT_EQ(1, found.result);
    room.Send(0, MatchStartMessage(StartData(1, {room.host, room.member}, {1, 0})));
    // The member's upload comes before the host's end: it ends the match and waits for its verdict.
    PlatformEvent answer;
    answer.id = -1;
    const int32_t games = 1;
    member.SetCallResult(member.UploadLeaderboardScore(found.board, 2, 5000, &games, 1),
                         [&](const PlatformEvent& event) { answer = event; });
    ASSERT_TRUE(PumpUntil([&] { room.rig.Step(); }, [&] { return answer.id != -1; }, kVerdictWait));
    EXPECT_EQ(1u, room.rig.service->Count("verify.rated"));
    EXPECT_EQ(1, answer.result);
    EXPECT_EQ(802, answer.score) << "990 at 81%, not the 5000 uploaded";
    EXPECT_EQ(2, answer.globalRank);
    EXPECT_EQ(1u, room.rig.service->Count("upload.differs"));
}

// The loop waits on its sockets for up to a second when nothing comes: a worker that ended must wake
// it, or every rated match would wait for the next packet or timer.
TEST(LobbyVerification, AWorkerThatEndsWakesTheServiceAtOnce)
{
    VerifiedRoom room("echo '{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[1,0]}'", kGameBuild);
    room.Play(false);
    ASSERT_EQ(1u, room.rig.service->Count("verify.started"));
    // Nobody sends from here on: only the worker's end and the store's answer can end a wait.
    const auto start = std::chrono::steady_clock::now();
    for (int wait = 0; wait < 4 && room.rig.service->Count("verify.rated") == 0; ++wait)
        room.rig.service->Poll(60000);
    EXPECT_EQ(1u, room.rig.service->Count("verify.rated"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "a wait ran to its end";
}

TEST(LobbyVerification, OnlyTheNewestMatchesFilesAreKept)
{
    VerifiedRoom room("echo '{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[1,0]}'", kGameBuild, 1);
    room.Play(false);
    ASSERT_TRUE(room.WaitFor("verify.rated"));
    room.Play(false);
    ASSERT_TRUE(room.WaitFor("verify.rated", 2));
    int records = 0;
    int logs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(room.rig.folder.Path()))
    {
        records += entry.path().extension() == ".record";
        logs += entry.path().extension() == ".log";
    }
    EXPECT_EQ(1, records);
    EXPECT_EQ(1, logs);
}

// Each run's lobby ids start where the last run's did: a restart neither writes over a record kept
// before it nor forgets it when the newest three are counted.
TEST(LobbyVerification, ARestartKeepsEveryRecordOfTheRunsBefore)
{
    TemporaryFolder matches;
    const auto records = [&]
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(matches.Path()))
            if (entry.path().extension() == ".record")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto holds = [](const std::vector<std::string>& names, const std::string& name)
    { return std::find(names.begin(), names.end(), name) != names.end(); };
    const char* script = "echo '{\"event\":\"MatchEnd\",\"winner\":1,\"placings\":[1,0]}'";
    std::vector<std::string> first, second;
    {
        VerifiedRoom room(script, kGameBuild, 3, matches.Path());
        room.Play(false);
        ASSERT_TRUE(room.WaitFor("verify.rated"));
        first = records();
        ASSERT_EQ(1u, first.size());
    }
    {
        VerifiedRoom room(script, kGameBuild, 3, matches.Path());
        room.Play(false);
        ASSERT_TRUE(room.WaitFor("verify.rated"));
        room.Play(false);
        ASSERT_TRUE(room.WaitFor("verify.rated", 2));
        second = records();
        ASSERT_EQ(3u, second.size()) << "the first run's record was written over";
        EXPECT_TRUE(holds(second, first[0]));
    }
    VerifiedRoom room(script, kGameBuild, 3, matches.Path());
    room.Play(false);
    ASSERT_TRUE(room.WaitFor("verify.rated"));
    const std::vector<std::string> third = records();
    EXPECT_EQ(3u, third.size()) << "the earlier runs' records count among the newest three";
    EXPECT_FALSE(holds(third, first[0])) << "the oldest goes first";
    for (const std::string& name : second)
        EXPECT_TRUE(name == first[0] || holds(third, name)) << name;
}
} // namespace

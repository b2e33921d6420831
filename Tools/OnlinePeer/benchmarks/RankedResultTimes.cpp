// How long a ranked result takes from a match's end to the ratings the service stored: 20 two-seat
// matches played by two vellmoor-peer processes against a lobby service that verifies each with the
// tree's vellmoor-sim. A peer's upload is answered once its match has been replayed and rated, so the
// longer of the two peers' upload times is the figure; p50 and p95 over the matches.
// Run from the optimised tree: build/release-tests/bench_RankedResultTimes [MATCHES].
inline const char* VellmoorBinaryDir()
{
    return VELLMOOR_BINARY_DIR;
}

#include "LobbyService/LobbyStore.h"
#include "LobbyService/tests/ChildProcess.h"
#include "Platform/UserProfile.h"
#include "online/SaveStorage.h"
#include "online/SkillRating.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The digits of "name":digits in a line, or -1.
long long NumberField(const std::string& line, const std::string& name)
{
    const size_t at = line.find("\"" + name + "\":");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + name.size() + 3);
}
// Ranked matching takes a room only below a player's rating: the host stands at 800 in its file
// and in the service's store, and loses to the member's stronger computer, so the gap only grows.
constexpr uint64_t kHost = 7001;
bool SeedHost(const std::string& folder)
{
    UserProfile profile;
    profile.userId = kHost;
    const std::string home = folder + "/host";
    std::filesystem::create_directories(home + "/config/vellmoor");
    std::ofstream(home + "/config/vellmoor/profile") << FormatUserProfile(profile).Text();
    const std::string cloud = home + "/data/vellmoor/" + UserIdText(kHost).Text();
    std::filesystem::create_directories(cloud);
    SkillRatings ratings;
    ratings.Set(PlayerCountToBoard(2), SkillRating(800, 80, 3));
    Vector<uint8_t> bytes;
    ratings.Write(bytes);
    const DataBlock stored = FrameStoredFile(bytes.Begin(), static_cast<uint32_t>(bytes.Size()));
    std::ofstream(cloud + "/00001.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.GetData()), static_cast<std::streamsize>(stored.GetSize()));
    std::filesystem::create_directories(folder + "/service");
    std::string error;
    const std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(folder + "/service/lobby.sqlite3", error);
    return store && store->ApplyMatchRatings({kHost}, [](std::map<uint64_t, StoredRatings>& held, std::vector<RatedScore>&) {
        held[kHost].sizes[PlayerCountToBoard(2)] = StoredRating{800, 80, 3};
        return true;
    });
}
} // namespace

int main(int argc, char** argv)
{
    const int matches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    char folderTemplate[] = "/tmp/vellmoor-ranked-bench-XXXXXX";
    const char* made = ::mkdtemp(folderTemplate);
    if (made == nullptr)
        return 1;
    const std::string folder = made;
    if (!SeedHost(folder))
    {
        std::fprintf(stderr, "the host's rating was not stored (%s)\n", folder.c_str());
        return 1;
    }
    ServiceProcess service(folder + "/service", folder + "/lobbyd.log",
                           {"--verify", std::string(VellmoorBinaryDir()) + "/bin/vellmoor-sim"});
    if (!service.ready)
    {
        std::fprintf(stderr, "the lobby service did not start (%s/lobbyd.log)\n", folder.c_str());
        return 1;
    }
    std::vector<double> ms;
    for (int match = 0; match < matches; ++match)
    {
        std::vector<std::unique_ptr<ChildProcess>> peers;
        const char* names[] = {"host", "member"};
        for (int i = 0; i < 2; ++i)
        {
            const std::string home = folder + "/" + names[i];
            std::vector<std::string> arguments = {"--lobby", "127.0.0.1:" + std::to_string(service.port), "--lobbykey",
                                                  service.keyText};
            const std::vector<std::string> more =
                i == 0 ? std::vector<std::string>{"--room", "type=1", "level=0", "seats=local,online", "--ai", "0"}
                       : std::vector<std::string>{"--quickmatch", "type=1", "players=2", "map=any", "faction=any",
                                                  "--ai", "2"};
            arguments.insert(arguments.end(), more.begin(), more.end());
            peers.push_back(std::make_unique<ChildProcess>(
                "vellmoor-peer", arguments, folder + "/" + names[i] + ".log",
                std::vector<std::string>{"XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data"}));
        }
        long long longest = -1;
        for (std::unique_ptr<ChildProcess>& peer : peers)
        {
            std::string line;
            while (peer->NextLine(line, std::chrono::seconds(300)))
                if (line.find("\"Ranking\"") != std::string::npos)
                    longest = std::max(longest, NumberField(line, "answered_ms"));
            peer->Wait();
        }
        if (longest < 0)
        {
            std::fprintf(stderr, "match %d told no ranking (%s)\n", match, folder.c_str());
            return 1;
        }
        ms.push_back(static_cast<double>(longest));
        std::printf("match %d: %lld ms\n", match, longest);
        std::fflush(stdout);
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1) + 0.5)]; };
    std::printf("match end to stored ratings: p50 %.0f ms, p95 %.0f ms, max %.0f ms (%zu matches)\n", at(0.5),
                at(0.95), ms.back(), ms.size());
    return 0;
}

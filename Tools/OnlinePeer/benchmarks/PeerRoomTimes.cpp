// How long the online system takes from a create to RoomCreated and from a search to
// RoomListUpdated against a lobby service process on this machine: p50 and p95 over 100 of each,
// the creates paced within the service's limit.
// Run from the optimised tree: build/release-tests/bench_PeerRoomTimes.
// Where the tools lie, for the process helpers (the tests have it from their paths header).
inline const char* VellmoorBinaryDir()
{
    return VELLMOOR_BINARY_DIR;
}

#include "LobbyService/tests/ChildProcess.h"
#include "Platform/Linux/NetworkPlatformServices.h"
#include "Platform/PlatformServices.h"
#include "lobby/OnlineSystem.h"

#include "Core/Delegate.h"
#include "Platform/AuthTicket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct Flag
{
    void Set() { set = true; }
    void SetFor(uint64_t) { set = true; }
    bool set = false;
};

// Runs callbacks and updates until the flag is set; false after ten seconds.
bool PumpUntil(PlatformServices& services, OnlineSystem& online, const Flag& flag)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!flag.set && Clock::now() < deadline)
    {
        services.RunCallbacks();
        online.Update(1.0f / 30.0f);
    }
    return flag.set;
}

void Report(const char* name, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1) + 0.5)]; };
    std::printf("%s: p50 %.2f ms, p95 %.2f ms, max %.2f ms (%zu runs)\n", name, at(0.5), at(0.95), ms.back(), ms.size());
}
} // namespace

int main()
{
    char folderTemplate[] = "/tmp/vellmoor-peer-bench-XXXXXX";
    const char* made = ::mkdtemp(folderTemplate);
    if (made == nullptr)
        return 1;
    const std::string folder = made;
    int code = 0;
    {
        ServiceProcess service(folder + "/service", folder + "/lobbyd.log");
        if (!service.ready)
        {
            std::fprintf(stderr, "the lobby service did not start (%s/lobbyd.log)\n", folder.c_str());
            return 1;
        }
        // A room for the searches to find, kept by a peer of its own.
        ::setenv("XDG_CONFIG_HOME", (folder + "/owner").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder + "/owner").c_str(), 1);
        ChildProcess owner("vellmoor-peer",
                           {"--lobby", "127.0.0.1:" + std::to_string(service.port), "--lobbykey", service.keyText,
                            "--create", "7=1234"},
                           folder + "/owner.log");
        std::string line;
        while (owner.NextLine(line, std::chrono::seconds(10)) && line.find("RoomCreated") == std::string::npos)
        {
        }

        TicketKeys identity;
        MakeTicketKeys(identity);
        NetworkPlatformServices client("127.0.0.1", service.port, service.key, identity, 0x0990000000000001ull, "bench");
        SetPlatformServices(&client);
        {
            OnlineSystem online;
            Flag created, left, listed;
            const auto onCreated = MakeDelegate(&created, &Flag::SetFor);
            const auto onLeft = MakeDelegate(&left, &Flag::Set);
            const auto onListed = MakeDelegate(&listed, &Flag::Set);
            OnlineEventHub& hub = online.GetEventHub();
            hub.Event<OnlineEvent::RoomCreated>().Connect(onCreated);
            hub.Event<OnlineEvent::RoomLeft>().Connect(onLeft);
            hub.Event<OnlineEvent::RoomListUpdated>().Connect(onListed);
            std::vector<double> createMs, searchMs;
            const auto ms = [](Clock::time_point since) {
                return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
            };
            Vector<RoomSearchEntry> keys;
            keys.PushBack(RoomSearchEntry{9, 1, 0});
            Vector<RoomSearchEntry> filter;
            filter.PushBack(RoomSearchEntry{7, 1234, 0});
            Vector<uint8_t> setup;
            setup.PushBack(1);
            auto lastCreate = Clock::now() - std::chrono::seconds(1);
            for (int run = 0; run < 100 && code == 0; ++run)
            {
                created.set = left.set = listed.set = false;
                // The service lets a user create two rooms a second after a burst of five: paced to
                // that, the figure is the round trip, not the limit's wait.
                std::this_thread::sleep_until(lastCreate + std::chrono::milliseconds(520));
                const auto start = Clock::now();
                lastCreate = start;
                online.CreateRoom(setup, setup, keys);
                if (!PumpUntil(client, online, created))
                {
                    code = 1;
                    break;
                }
                createMs.push_back(ms(start));
                online.LeaveRoom();
                if (!PumpUntil(client, online, left))
                {
                    code = 1;
                    break;
                }
                online.ClearRoomList();
                const auto searched = Clock::now();
                online.SearchRooms(filter);
                if (!PumpUntil(client, online, listed) || online.GetRoomCount() != 1)
                {
                    code = 1;
                    break;
                }
                searchMs.push_back(ms(searched));
            }
            hub.Event<OnlineEvent::RoomCreated>().Disconnect(onCreated);
            hub.Event<OnlineEvent::RoomLeft>().Disconnect(onLeft);
            hub.Event<OnlineEvent::RoomListUpdated>().Disconnect(onListed);
            if (code == 0)
            {
                Report("create -> RoomCreated", createMs);
                Report("search -> RoomListUpdated", searchMs);
            }
            else
            {
                std::fprintf(stderr, "a run did not finish\n");
            }
        }
        SetPlatformServices(nullptr);
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    return code;
}

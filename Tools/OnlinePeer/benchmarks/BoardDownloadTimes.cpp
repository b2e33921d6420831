// How long a scoreboard window takes against a lobby service process on this machine: 1,000 ranks
// from a board of 100,000 entries, from the request to the entries and to ready (every name known;
// the first name is always asked again a second later), p50 and p95 over 40 windows at random ranks.
// Run from the optimised tree: build/release-tests/bench_BoardDownloadTimes.
inline const char* VellmoorBinaryDir()
{
    return VELLMOOR_BINARY_DIR;
}

#include "LobbyService/tests/ChildProcess.h"
#include "Platform/AuthTicket.h"
#include "Platform/Linux/NetworkPlatformServices.h"
#include "lobby/Leaderboards.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kEntries = 100000;
constexpr int kWindow = 1000;

// The list is taken by value so that it can be sorted here. A percentile is the value at the
// rounded index q * (n - 1): with 40 runs p50 reads index 20 and p95 index 37 (37.05 rounded). The
// list must not be empty.
void Report(const char* name, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1) + 0.5)]; };
    std::printf("%s: p50 %.2f ms, p95 %.2f ms, max %.2f ms (%zu runs)\n", name, at(0.5), at(0.95), ms.back(), ms.size());
}

// The board's entries and their players' names, written straight into the service's database.
bool FillBoard(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
    {
        // SQLite usually hands out a handle even when the open fails, and it has to be closed too.
        sqlite3_close(db);
        return false;
    }
    // The running service uses the same database, so a lock it holds is waited out for up to ten
    // seconds.
    sqlite3_busy_timeout(db, 10000);
    // One transaction spans all 200,000 inserts, sparing a commit for each; IMMEDIATE takes the
    // write lock now, not at the first insert.
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* user = nullptr;
    sqlite3_stmt* entry = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO users(id, key, name) VALUES(?1, zeroblob(32), ?2)", -1, &user,
                                  nullptr) == SQLITE_OK;
    // The board's id is looked up by name, so its row must exist already: without it the SELECT
    // yields nothing, and the step adds no entry yet still returns SQLITE_DONE.
    ok = ok && sqlite3_prepare_v2(db,
                                  "INSERT INTO entries(board, user, score, details, stamp) SELECT id, ?1, ?2,"
                                  " x'05000000', ?1 FROM boards WHERE name = 'Combined'",
                                  -1, &entry, nullptr) == SQLITE_OK;
    // A fixed seed gives the same scores at every run; with 2,000 possible values, about 50
    // players share each score.
    std::mt19937 draw(81);
    for (int i = 1; ok && i <= kEntries; ++i)
    {
        const std::string name = "player " + std::to_string(i);
        sqlite3_bind_int64(user, 1, 0x0770000000000000ll + i);
        // SQLite must copy the text, as the binding outlasts this pass's string.
        sqlite3_bind_text(user, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(entry, 1, 0x0770000000000000ll + i);
        sqlite3_bind_int(entry, 2, static_cast<int>(draw() % 2000));
        ok = sqlite3_step(user) == SQLITE_DONE && sqlite3_step(entry) == SQLITE_DONE;
        // A stepped statement must be reset before it can be bound again.
        sqlite3_reset(user);
        sqlite3_reset(entry);
    }
    // Finalizing a null statement does nothing, so a failed prepare may come here too. Both must
    // go before the close, which rolls back a transaction left uncommitted.
    sqlite3_finalize(user);
    sqlite3_finalize(entry);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
} // namespace

int main()
{
    char folderTemplate[] = "/tmp/vellmoor-board-bench-XXXXXX";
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
            // Returning here skips the folder's removal, so the log just named can still be read.
            return 1;
        }
        TicketKeys identity;
        MakeTicketKeys(identity);
        NetworkPlatformServices client("127.0.0.1", service.port, service.key, identity, 0x0990000000000002ull, "bench");
        LeaderboardHandles handles;
        const LeaderboardContext context{&client, &handles, &GetRealStopwatches()};
        LeaderboardDownload download(context);
        const auto settle = [&](int first, double& entriesMs, double& readyMs)
        {
            const auto start = Clock::now();
            download.RequestGlobal(0, first, kWindow);
            entriesMs = -1.0;
            // The loop polls without sleeping, so no sleep interval is added to the times.
            while (Since(start) < 20000.0)
            {
                client.RunCallbacks();
                // Checked ahead of the names, so that a window whose entries and names complete in
                // the same pass still gets its entries time.
                if (entriesMs < 0.0 && !download.IsBusy())
                {
                    entriesMs = Since(start);
                }
                if (download.ResolveNames() || download.HasFailed())
                {
                    break;
                }
            }
            readyMs = Since(start);
            return !download.HasFailed() && download.GetEntries().Size() == static_cast<size_t>(kWindow);
        };
        // The first request waits for the service to make its boards and finds the handle.
        double entriesMs = 0.0, readyMs = 0.0;
        // The result is ignored, since the board has no entries yet to fill a window.
        settle(1, entriesMs, readyMs);
        if (!FillBoard(folder + "/service/lobby.sqlite3"))
        {
            std::fprintf(stderr, "the board could not be filled\n");
            return 1;
        }
        std::vector<double> toEntries, toReady;
        std::mt19937 draw(7);
        for (int run = 0; run < 40; ++run)
        {
            // The first rank lies in 1 to 99,000, so the last one wanted is at most 99,999 and
            // every window can be full.
            const int first = 1 + static_cast<int>(draw() % static_cast<unsigned>(kEntries - kWindow));
            if (!settle(first, entriesMs, readyMs) || download.GetBoardEntryCount() != kEntries)
            {
                std::fprintf(stderr, "window %d did not arrive whole\n", first);
                code = 1;
                break;
            }
            toEntries.push_back(entriesMs);
            toReady.push_back(readyMs);
        }
        if (code == 0)
        {
            Report("1,000 ranks of 100,000: request -> entries", toEntries);
            Report("1,000 ranks of 100,000: request -> ready", toReady);
        }
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    return code;
}

// Opening the scoreboards against a lobby service in this process holding 10,000 entries on the
// overall board, the player ranked 5,057th: from the release of "btnScoreboards" on the progress
// screen until the player's own page is written to the menu view (a recording view: the movie's
// drawing is not in the figure). The player's ratings file is absent, so no pending result is
// settled. Twenty openings; reports the 50th and 95th percentile.
#include "LobbyService/tests/ServiceRig.h"
#include "lobby/OnlineSystem.h"
#include "match/tests/ControllerTestSupport.h"
#include "menus/MenuScreens.h"
#include "menus/ScoreboardsScreen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kEntries = 10000;
constexpr int32_t kOwnRank = 5057;
constexpr int kOpenings = 20;
constexpr uint64_t kBenchPlayer = 0x0110000100000077ull;

double BoardsPercentile(std::vector<double> values, int percent)
{
    std::sort(values.begin(), values.end());
    const size_t rank = (values.size() * static_cast<size_t>(percent) + 99) / 100;
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

std::unique_ptr<LobbyStore> TenThousandEntries(const TemporaryFolder& folder)
{
    std::string error;
    std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(folder / "lobby.sqlite3", error);
    store->AddBoard("Combined");
    const uint64_t board = store->FindBoard("Combined");
    const TicketKeys keys = NewKeys();
    int32_t rank = 0;
    for (int32_t i = 1; i < kEntries; ++i)
    {
        const uint64_t user = 1000u + static_cast<uint64_t>(i);
        // Known names: the download waits for none.
        store->BindKey(user, keys.publicKey, "player " + std::to_string(i));
        store->UploadScore(board, user, kUploadForceUpdate, 40000 - 2 * i, {i % 90}, rank);
    }
    store->UploadScore(board, kBenchPlayer, kUploadForceUpdate, 40000 - 2 * kOwnRank + 1, {12}, rank);
    return store;
}

void BM_ScoreboardsOpening(benchmark::State& state)
{
    TemporaryFolder folder;
    ServiceRig service(TenThousandEntries(folder), LobbyServiceLimits{}, 0);
    NetworkPlatformServices& game = service.AddGame(kBenchPlayer, "me");
    service.Pump();
    OnlineSystem online(game, [] { return std::make_shared<RoomContext>(); });
    ControllerRig rig(2);
    rig.game.SetOnlineSystem(&online);
    rig.screens.UseMovieView(std::make_unique<RecordingMenuView>());
    MenuScreenFactory factory(rig.game);
    for (ScreenId id : {kScreenMyProgress, kScreenScoreboards})
    {
        rig.screens.SetScreen(id, factory.CreateScreen(id));
    }
    rig.screens.Activate();
    auto& boards = *static_cast<ScoreboardsScreen*>(rig.screens.GetScreen(kScreenScoreboards));
    std::vector<double> openings;
    for (auto _ : state)
    {
        openings.clear();
        for (int i = 0; i < kOpenings; ++i)
        {
            rig.screens.SwitchScreen(kScreenMyProgress);
            const auto start = std::chrono::steady_clock::now();
            rig.screens.OnButtonReleased(String("btnScoreboards"));
            bool shown = false;
            while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            {
                service.Step();
                rig.screens.Update(1.0f / 60.0f);
                shown = boards.GetState() == ScoreboardsScreen::kStateShowing && boards.GetHighlightedItem() >= 6;
            }
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            if (!shown || boards.GetPage() != (kOwnRank - 1) / 10)
            {
                state.SkipWithError("the own page was not shown");
                return;
            }
            openings.push_back(elapsed.count() * 1000.0);
        }
        state.SetIterationTime(openings.back() / 1000.0);
    }
    state.counters["p50_ms"] = BoardsPercentile(openings, 50);
    state.counters["p95_ms"] = BoardsPercentile(openings, 95);
}
BENCHMARK(BM_ScoreboardsOpening)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

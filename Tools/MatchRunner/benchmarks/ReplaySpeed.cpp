// How fast a recorded online match is played again: a four-seat match (three people played by the
// online peer's seat player, one computer) recorded by the host's twin, then replayed by the built
// tool, its wall and processor time against the match's own clock (1/30 s an update of the twin).
// Run it on one core: taskset -c 2 bench_ReplaySpeed [turn cap, default 40] [replays, default 5] [keep]
// With a third argument the record is also kept at that path, to profile vellmoor-sim on it.
#include "MatchRunner/tests/RecordingTwin.h"

#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const uint32_t turns = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 40;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const RecordedMatch recorded = RecordMatch({-1, -1, 0, -1}, {2, 0, 3, 1}, -1, 0, turns);
    if (!recorded.problem.empty())
    {
        std::fprintf(stderr, "bench_ReplaySpeed: %s\n", recorded.problem.c_str());
        return 1;
    }
    char path[] = "/tmp/vellmoor-replay-speed-XXXXXX";
    const int descriptor = mkstemp(path);
    std::string error;
    if (descriptor < 0 || !WriteReplayRecordFile(path, recorded.record, error))
    {
        std::fprintf(stderr, "bench_ReplaySpeed: the record was not written: %s\n", error.c_str());
        return 1;
    }
    close(descriptor);
    if (argc > 3 && !WriteReplayRecordFile(argv[3], recorded.record, error))
    {
        std::fprintf(stderr, "bench_ReplaySpeed: the record was not kept: %s\n", error.c_str());
        return 1;
    }
    // The same start without a command: the replay stops at the first person's turn, so its time is
    // the start-up's (game data, board, scene).
    ReplayRecord empty = recorded.record;
    empty.entries.clear();
    const std::string emptyPath = std::string(path) + ".empty";
    if (!WriteReplayRecordFile(emptyPath, empty, error))
    {
        std::fprintf(stderr, "bench_ReplaySpeed: the record was not written: %s\n", error.c_str());
        return 1;
    }
    const double played = static_cast<double>(recorded.passes) / 30.0;
    double median[2] = {};
    double cpu[2] = {};
    for (int which = 0; which < 2; ++which)
    {
        const std::string command = std::string(VELLMOOR_BINARY_DIR) + "/bin/vellmoor-sim --replay " +
                                    (which == 0 ? std::string(path) : emptyPath) + " --max-turns " +
                                    std::to_string(turns) + " >/dev/null";
        rusage before = {};
        getrusage(RUSAGE_CHILDREN, &before);
        std::vector<double> walls;
        for (int run = 0; run < runs; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            if (std::system(command.c_str()) != 0)
            {
                std::fprintf(stderr, "bench_ReplaySpeed: the replay failed\n");
                return 1;
            }
            walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        rusage after = {};
        getrusage(RUSAGE_CHILDREN, &after);
        const auto seconds = [](const rusage& usage) {
            return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        };
        cpu[which] = (seconds(after) - seconds(before)) / runs;
        std::sort(walls.begin(), walls.end());
        median[which] = walls[walls.size() / 2];
    }
    std::printf("match: %u turns, %zu entries, %.1f s of match clock (%llu updates)\n", turns,
                recorded.record.entries.size(), played, static_cast<unsigned long long>(recorded.passes));
    std::printf("replay, %d runs: median wall %.3f s, processor %.3f s; of which start-up %.3f s, %.3f s\n", runs,
                median[0], cpu[0], median[1], cpu[1]);
    std::printf("replay speed: %.0fx the match clock by wall time, %.0fx by processor time; past the start-up "
                "%.0fx, %.0fx\n",
                played / median[0], played / cpu[0], played / (median[0] - median[1]), played / (cpu[0] - cpu[1]));
    std::remove(emptyPath.c_str());
    std::remove(path);
    return 0;
}

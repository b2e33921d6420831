// Timing report of the computer opponent on the largest level (35, four players), measured in one
// run: evaluations per second, compute time per plan (median, 95th percentile) per computer level,
// and a four-computer match's wall time, online (1300 evaluations a plan) and offline (plans end by
// themselves). Usage: bench_PlanTiming [turn cap per match, default 400]
#include "MatchRunner/MatchRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
float Percentile(std::vector<float> values, float p)
{
    if (values.empty())
    {
        return 0.0f;
    }
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<float>(values.size())));
    return values[index];
}
} // namespace

int main(int argc, char** argv)
{
    const uint32_t cap = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 400;
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (bool online : {true, false})
    {
        std::printf("%s\n", online ? "online (1300 evaluations a plan)" : "offline (plans end by themselves)");
        for (int32_t level = 0; level <= 2; ++level)
        {
            SimOptions options;
            options.level = 35;
            options.ai = {level, level, level, level};
            options.seed = 1;
            options.online = online;
            options.maxTurns = cap;
            SimStats stats;
            if (RunSimulation(options, argv[0], sink, stderr, &stats) != 0)
            {
                return 1;
            }
            std::vector<float> seconds;
            double evaluations = 0.0;
            double total = 0.0;
            // The rate of the slowest tenth of the plans, where a plan's time limit bites.
            std::vector<SimPlan> slowest = stats.plans;
            std::sort(slowest.begin(), slowest.end(),
                      [](const SimPlan& a, const SimPlan& b) { return a.seconds > b.seconds; });
            slowest.resize((slowest.size() + 9) / 10);
            double slowEvaluations = 0.0;
            double slowTotal = 0.0;
            for (const SimPlan& plan : slowest)
            {
                slowEvaluations += plan.evaluations;
                slowTotal += plan.seconds;
            }
            for (const SimPlan& plan : stats.plans)
            {
                seconds.push_back(plan.seconds);
                evaluations += plan.evaluations;
                total += plan.seconds;
            }
            std::printf("  computer level %d: %zu plans, %.0f evaluations/s (slowest tenth %.0f), "
                        "plan median %.3f s, p95 %.3f s, max %.3f s; four-computer match %.2f s wall\n",
                        level, stats.plans.size(), total > 0.0 ? evaluations / total : 0.0,
                        slowTotal > 0.0 ? slowEvaluations / slowTotal : 0.0, Percentile(seconds, 0.5f),
                        Percentile(seconds, 0.95f), Percentile(seconds, 1.0f),
                        stats.matchSeconds.empty() ? 0.0 : stats.matchSeconds[0]);
            std::fflush(stdout);
        }
    }
    std::fclose(sink);
    return 0;
}

// vellmoor-sim: plays computer-only matches, or a recorded online match, headless and reports them
// as JSON lines.
#include "MatchRunner/MatchReplay.h"
#include "MatchRunner/MatchRunner.h"

#include <cstdio>

int main(int argc, char** argv)
{
    SimOptions options;
    String error;
    if (!ParseSimOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "vellmoor-sim: %s\n\n%s", error.Text(), GetSimUsage());
        return 2;
    }
    if (options.help)
    {
        std::fputs(GetSimUsage(), stdout);
        return 0;
    }
    if (!options.replay.IsEmpty())
    {
        return RunReplay(options, argv[0], stdout, stderr);
    }
    return RunSimulation(options, argv[0], stdout, stderr);
}

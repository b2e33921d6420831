// vellmoor-lobbyd: the lobby service.
#include "LobbyService/LobbyDaemon.h"

#include <cstdio>

// A usage error prints to stderr and exits with 2; help that was asked for goes to stdout and
// exits with 0, so a caller can tell them apart.
int main(int argc, char** argv)
{
    LobbyDaemonOptions options;
    std::string error;
    if (!ParseLobbyDaemonOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "vellmoor-lobbyd: %s\n\n%s", error.c_str(), GetLobbyDaemonUsage());
        return 2;
    }
    if (options.help)
    {
        std::fputs(GetLobbyDaemonUsage(), stdout);
        return 0;
    }
    return RunLobbyDaemon(options, stdout, stderr);
}

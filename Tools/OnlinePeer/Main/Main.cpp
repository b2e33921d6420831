// vellmoor-peer: a game without a window that plays online through a lobby service, telling its
// online events as JSON lines.
#include "OnlinePeer/OnlinePeer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    PeerOptions options;
    std::string error;
    if (!ParsePeerOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "vellmoor-peer: %s\n\n%s", error.c_str(), GetPeerUsage());
        return 2;
    }
    if (options.help)
    {
        std::fputs(GetPeerUsage(), stdout);
        return 0;
    }
    return RunPeer(options, stdout, stderr);
}

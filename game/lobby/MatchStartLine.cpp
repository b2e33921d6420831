#include "lobby/MatchStartLine.h"

#include "Core/Vector.h"
#include "lobby/OnlineQueue.h"
#include "online/GameSetup.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

std::string DescribeMatchStart(const PendingMatchStart& start)
{
    Vector<uint8_t> bytes;
    WriteGameSetup(*start.GetGameSetup(), bytes, 2);
    // FNV-1a over the set-up's bytes: equal on every machine of the match.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const uint8_t byte : bytes)
    {
        hash = (hash ^ byte) * 0x100000001b3ull;
    }
    std::string order;
    for (const uint32_t seat : start.GetSlotOrder())
    {
        order += (order.empty() ? "" : ",") + std::to_string(seat);
    }
    char line[160];
    std::snprintf(line, sizeof line, "{\"event\":\"MatchStart\",\"seed\":%" PRIu64 ",\"order\":\"", start.GetMatchId());
    std::string text = line;
    text += order;
    std::snprintf(line, sizeof line, "\",\"seat\":%u,\"host\":%d,\"setup\":%" PRIu64 "}", start.GetLocalSlot(),
                  start.IsLocalHost() ? 1 : 0, hash);
    return text + line;
}

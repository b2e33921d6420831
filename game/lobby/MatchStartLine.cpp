/*
 * Builds the one-line JSON record of a match start. Both public overloads reduce their source to a
 * seed, a set-up, a joined turn order, a seat and a host flag, and one formatter writes them, so
 * the two kinds of match give the same shape.
 */
#include "lobby/MatchStartLine.h"

#include "Core/Vector.h"
#include "lobby/OnlineQueue.h"
#include "online/GameSetup.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace
{
std::string DescribeStart(uint64_t seed, const GameSetup& setup, const std::string& order, uint32_t seat, bool host)
{
    Vector<uint8_t> bytes;
    WriteGameSetup(setup, bytes, 2);
    // FNV-1a over the set-up's bytes: equal on every machine of the match.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const uint8_t byte : bytes)
    {
        hash = (hash ^ byte) * 0x100000001b3ull;
    }
    char line[160];
    std::snprintf(line, sizeof line, "{\"event\":\"MatchStart\",\"seed\":%" PRIu64 ",\"order\":\"", seed);
    // The order has no fixed length, so it is appended to the string and stays out of the fixed
    // buffer.
    std::string text = line;
    text += order;
    std::snprintf(line, sizeof line, "\",\"seat\":%u,\"host\":%d,\"setup\":%" PRIu64 "}", seat, host ? 1 : 0, hash);
    return text + line;
}

template <typename Seat>
std::string JoinSeats(const Vector<Seat>& seats)
{
    std::string order;
    for (const Seat seat : seats)
    {
        // Seats 2, 0, 1 give "2,0,1"; no seats give an empty string.
        order += (order.empty() ? "" : ",") + std::to_string(seat);
    }
    return order;
}
} // namespace

std::string DescribeMatchStart(const PendingMatchStart& start)
{
    return DescribeStart(start.GetMatchId(), *start.GetGameSetup(), JoinSeats(start.GetSlotOrder()),
                         start.GetLocalSlot(), start.IsLocalHost());
}

std::string DescribeMatchStart(uint64_t seed, const GameSetup& setup, const Vector<int32_t>& order, uint32_t seat,
                               bool host)
{
    return DescribeStart(seed, setup, JoinSeats(order), seat, host);
}

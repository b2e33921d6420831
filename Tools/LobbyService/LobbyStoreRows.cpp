/*
 * Turns a leaderboard request into the row offset and count to fetch, carries score details as
 * bytes and back, and holds text to the lobby value rule. The functions share no state.
 */
#include "LobbyService/LobbyStore.h"

#include "Platform/LobbyCore.h"

#include <algorithm>

bool DownloadRows(int32_t request, int32_t start, int32_t end, int32_t userRank, int64_t& offset,
                  int64_t& count)
{
    offset = 0;
    count = 0;
    // 64-bit, so adding a rank to an extreme 32-bit start or end cannot overflow.
    int64_t first = start;
    int64_t last = end;
    // No friends list is kept: the friends view is the user's own entry.
    if (request == kLeaderboardFriends)
    {
        first = 0;
        last = 0;
    }
    if (request == kLeaderboardAroundUser || request == kLeaderboardFriends)
    {
        // A user without a rank has no row to centre on: success with no rows.
        if (userRank == 0)
            return true;
        // Ranks count from 1: start -2 and end 2 at rank 10 ask for ranks 8 to 12, so offset 7 and
        // count 5, unless the row cap cuts it shorter.
        first += userRank;
        last += userRank;
    }
    else if (request != kLeaderboardGlobal)
    {
        return false;
    }
    first = std::max<int64_t>(first, 1);
    if (last < first)
        return true;
    last = std::min<int64_t>(last, first + kMaxDownloadRows - 1);
    offset = first - 1;
    count = last - first + 1;
    return true;
}

std::string PackScoreDetails(const std::vector<int32_t>& details)
{
    std::string bytes;
    for (int32_t detail : details)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(static_cast<uint32_t>(detail) >> (8 * i)));
    return bytes;
}

std::vector<int32_t> UnpackScoreDetails(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<int32_t> details;
    // One to three bytes left over at the end are dropped.
    for (size_t at = 0; at + 4 <= size; at += 4)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
        details.push_back(static_cast<int32_t>(value));
    }
    return details;
}

bool IsStorableText(const std::string& text)
{
    // The rule the lobbies hold their values to, which every name the service takes passes too.
    return IsValidLobbyValue(text);
}

std::string StorableName(const std::string& name)
{
    return IsStorableText(name) ? name : std::string();
}

// What a game may send the lobby service inside the sealed channel, as the service reads it.
#include "Platform/LobbyWire.h"
#include "Platform/StatisticsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LobbyRequest request;
    if (!ReadLobbyRequest(data, size, request))
    {
        // What the service answers it with, read back as the game reads it.
        const std::vector<uint8_t> answer = WriteUnreadable(data, size);
        uint8_t type = 0;
        uint32_t tag = 0;
        if (!ReadUnreadable(answer.data(), answer.size(), type, tag) || (size > 0 && type != data[0]))
        {
            std::abort();
        }
        return 0;
    }
    if (request.filters.size() > kMaxLobbyFilters || request.names.size() > kMaxAchievementNames ||
        request.details.size() > kMaxLeaderboardDetails || request.bytes.size() > kMaxRelayedPacketSize ||
        request.key.size() > kMaxLobbyValueSize || request.value.size() > kMaxLobbyValueSize)
    {
        std::abort();
    }
    for (const LobbyFilter& filter : request.filters)
    {
        if (!IsValidLobbyFilter(filter))
        {
            std::abort();
        }
    }
    return 0;
}

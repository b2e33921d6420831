// What the lobby service sends a game, as the game reads it: every message reader on one input.
#include "Platform/LobbyWire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t tag = 0;
    PlatformEvent event;
    LobbyView view;
    uint64_t board = 0;
    int32_t count = 0;
    std::vector<WireEntry> entries;
    const bool isEvent = ReadEvent(data, size, tag, event);
    const bool isView = ReadLobbyView(data, size, view);
    const bool isEntries = ReadEntries(data, size, tag, board, count, entries);
    uint8_t unreadType = 0;
    const bool isUnreadable = ReadUnreadable(data, size, unreadType, tag);
    // The type byte decides: no input reads as two messages.
    if (isEvent + isView + isEntries + isUnreadable > 1)
    {
        std::abort();
    }
    if (isView && (view.members.size() > kMaxLobbyMembers || view.data.size() > kMaxLobbyKeys + 1))
    {
        std::abort();
    }
    if (size > 1)
    {
        WireReader reader(data + 1, size - 1);
        std::vector<LobbyFilter> filters;
        if (ReadFilters(reader, filters) && filters.size() > kMaxLobbyFilters)
        {
            std::abort();
        }
        WireReader names(data + 1, size - 1);
        std::vector<std::string> read;
        ReadNames(names, read);
    }
    return 0;
}

/*
 * Feeds any bytes to the settings parser; accepted settings that name a lobby host need a nonzero
 * port.
 */
#include "Platform/OnlineSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OnlineSettings settings;
    if (ParseOnlineSettings(data, size, settings) && !settings.lobbyHost.empty() && settings.lobbyPort == 0)
    {
        std::abort();
    }
    return 0;
}

// Messages arrive over a socket any program of the user can reach: any bytes must be accepted or
// refused without fault, and an accepted message must read back the same once written out.
#include "Platform/InstanceMessage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstanceMessage message;
    if (!ParseInstanceMessage(data, size, message))
    {
        return 0;
    }
    const String text = FormatInstanceMessage(message);
    InstanceMessage again;
    if (!ParseInstanceMessage(reinterpret_cast<const uint8_t*>(text.Text()), text.Length(), again) ||
        again.hasLobby != message.hasLobby || again.lobby != message.lobby)
    {
        std::abort();
    }
    return 0;
}

// Tickets as a peer may send them: read and checked against a fixed key, holder and lobby.
#include "Platform/AuthTicket.h"
#include "Platform/PlatformServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TicketKeys keys = []
    {
        TicketKeys made;
        if (!MakeTicketKeys(made))
        {
            std::abort();
        }
        return made;
    }();
    const uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    AuthTicket ticket;
    if (ReadAuthTicket(data, length, ticket) && length != kAuthTicketSize)
    {
        std::abort();
    }
    // Nothing signed with a fresh key can pass.
    if (CheckAuthTicket(data, length, keys.publicKey, ticket.holder, ticket.lobby, 0) == kAuthSessionOk)
    {
        std::abort();
    }
    return 0;
}

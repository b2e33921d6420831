// A pasted invitation code or a start option, as the game reads it: what reads, writes back the same.
#include "Platform/InvitationCode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    uint64_t lobby = 0;
    uint64_t secret = 0;
    if (!ParseInvitationCode(text, lobby, secret))
    {
        return 0;
    }
    uint64_t again = 0;
    uint64_t againSecret = 0;
    if (lobby == 0 || !ParseInvitationCode(FormatInvitationCode(lobby, secret), again, againSecret) ||
        again != lobby || againSecret != secret)
    {
        std::abort();
    }
    return 0;
}

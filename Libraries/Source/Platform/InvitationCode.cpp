/*
 * Writes and reads invitation codes. Parsing trims blanks, reads the id up to the first non-digit,
 * then takes what is left as the secret, and sets the outputs only once all of it has passed.
 */
#include "Platform/InvitationCode.h"

#include <cinttypes>
#include <cstdio>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::string FormatInvitationCode(uint64_t lobby, uint64_t secret)
{
    char text[48];
    std::snprintf(text, sizeof text, "%" PRIu64 ":%016" PRIx64, lobby, secret);
    return text;
}

bool ParseInvitationCode(const std::string& text, uint64_t& lobby, uint64_t& secret)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    size_t at = begin;
    uint64_t id = 0;
    while (at < end && text[at] >= '0' && text[at] <= '9')
    {
        const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        // Tested before multiplying, so id never wraps: after 1844674407370955161 a digit of 5
        // still fits (UINT64_MAX) and a 6 is refused. The count of 20 also bounds leading zeros,
        // which would never overflow.
        if (at - begin >= 20 || id > (UINT64_MAX - digit) / 10)
            return false;
        id = id * 10 + digit;
        ++at;
    }
    if (at == begin || id == 0)
        return false;
    uint64_t key = 0;
    if (at < end)
    {
        // 17 is the colon and 16 digits; at 4 bits each they fill the 64-bit key exactly, with
        // none shifted out.
        if (text[at] != ':' || end - at != 17)
            return false;
        for (size_t i = at + 1; i < end; ++i)
        {
            const int value = HexValue(text[i]);
            if (value < 0)
                return false;
            key = (key << 4) | static_cast<uint64_t>(value);
        }
    }
    lobby = id;
    secret = key;
    return true;
}

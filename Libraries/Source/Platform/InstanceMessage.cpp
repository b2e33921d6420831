#include "Platform/InstanceMessage.h"

#include <cstring>

namespace
{
bool ParseDecimal(const char* first, const char* last, uint64_t& out)
{
    if (first == last || last - first > 20)
    {
        return false;
    }
    uint64_t value = 0;
    for (const char* c = first; c != last; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(*c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}
} // namespace

bool ParseInstanceMessage(const uint8_t* data, std::size_t size, InstanceMessage& out)
{
    static const char kRaise[] = "raise\n";
    static const char kLobby[] = "connect_lobby=";
    const std::size_t raiseSize = sizeof(kRaise) - 1;
    const std::size_t lobbySize = sizeof(kLobby) - 1;
    if (size > kMaxInstanceMessageSize || size < raiseSize || std::memcmp(data, kRaise, raiseSize) != 0)
    {
        return false;
    }
    InstanceMessage message;
    const char* rest = reinterpret_cast<const char*>(data) + raiseSize;
    const char* end = reinterpret_cast<const char*>(data) + size;
    if (rest != end)
    {
        if (static_cast<std::size_t>(end - rest) <= lobbySize || std::memcmp(rest, kLobby, lobbySize) != 0 ||
            end[-1] != '\n' || !ParseDecimal(rest + lobbySize, end - 1, message.lobby))
        {
            return false;
        }
        message.hasLobby = true;
    }
    out = message;
    return true;
}

String FormatInstanceMessage(const InstanceMessage& message)
{
    String text("raise\n");
    if (message.hasLobby)
    {
        char digits[24];
        char* cursor = digits + sizeof(digits);
        *--cursor = '\0';
        uint64_t value = message.lobby;
        do
        {
            *--cursor = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        text.Append("connect_lobby=");
        text.Append(cursor);
        text.AppendChar('\n');
    }
    return text;
}

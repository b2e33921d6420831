/*
 * Turns the text a second start sends into a request, and a request back into that text. Parsing
 * fills a local message and copies it out at the very end, so a refused text leaves the caller's
 * message untouched.
 */
#include "Platform/InstanceMessage.h"

#include "Platform/InvitationCode.h"

#include <cstring>
#include <string>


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
        // More than the 14 bytes of the prefix must remain, so end[-1] lies past the prefix and
        // the range given to std::string is never reversed. A line with no code passes an empty
        // string on, which ParseInvitationCode refuses.
        if (static_cast<std::size_t>(end - rest) <= lobbySize || std::memcmp(rest, kLobby, lobbySize) != 0 ||
            end[-1] != '\n' || !ParseInvitationCode(std::string(rest + lobbySize, end - 1), message.lobby, message.secret))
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
        // A secret of 0 means none, so the bare id is written rather than a colon and sixteen
        // zeros.
        const std::string code =
            message.secret != 0 ? FormatInvitationCode(message.lobby, message.secret) : std::to_string(message.lobby);
        text.Append("connect_lobby=");
        text.Append(code.c_str());
        text.AppendChar('\n');
    }
    return text;
}

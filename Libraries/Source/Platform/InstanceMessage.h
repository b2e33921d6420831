#pragma once
// What a second start of the program tells the one already running, over the single-instance socket:
//   "raise\n"                       bring the window to the front
//   "connect_lobby=<code>\n"        optional second line: join that game room (InvitationCode.h:
//                                   the decimal id, and the secret when the code carries one)

#include "Core/String.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kMaxInstanceMessageSize = 64;

struct InstanceMessage
{
    bool hasLobby = false;
    uint64_t lobby = 0;
    // 0: none.
    uint64_t secret = 0;
};

// False for anything but the lines above (a code as ParseInvitationCode reads it), or more than
// kMaxInstanceMessageSize bytes.
bool ParseInstanceMessage(const uint8_t* data, std::size_t size, InstanceMessage& out);
String FormatInstanceMessage(const InstanceMessage& message);

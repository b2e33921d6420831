#pragma once
// What the lobbies' match draws need to know of a packet a room's owner sends (Platform/LobbyCore.h),
// read with the game's own network code and key: the service and the loopback twin both ask it.

#include "Platform/LobbyCore.h"

#include <cstddef>
#include <cstdint>

// A data packet holding a match start whose set-up is ranked, a match end, or anything else
// (including what does not read).
OwnerPacket ClassifyOwnerPacket(uint64_t networkKey, const uint8_t* data, size_t size);

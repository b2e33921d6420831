#pragma once
// The online settings: where the lobby service is, the key its tickets are signed with, and the key
// peers scramble their packets with. A text file of "key=value" lines, $XDG_CONFIG_HOME/vellmoor/online:
//   lobby=<host>:<port>          the lobby service (a host name, an IPv4 address or [IPv6])
//   lobbykey=<64 hex digits>     the service's Ed25519 public key
//   network_key=<16 hex digits>  the packets' scrambling key; peers with another cannot talk
// Empty lines, lines beginning with "#" and unknown keys are passed over. The command line's
// --lobby and --lobbykey override the file.

#include "Core/ByteScrambler.h"
#include "Platform/AuthTicket.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t kMaxOnlineSettingsSize = 4096;
// The program's own network key (the scrambler's), where the settings name none.
constexpr uint64_t kDefaultNetworkKey = kNetworkKey;

struct OnlineSettings
{
    std::string lobbyHost; // empty: no lobby service configured
    uint16_t lobbyPort = 0;
    bool hasLobbyKey = false;
    uint8_t lobbyKey[kTicketPublicKeySize] = {};
    uint64_t networkKey = kDefaultNetworkKey;
};

// False (out untouched) for a file larger than kMaxOnlineSettingsSize or with a malformed line.
bool ParseOnlineSettings(const uint8_t* data, size_t size, OnlineSettings& out);
// "<host>:<port>", port 1 to 65535; a host of letters, digits, "." and "-" (at most 253), or an
// IPv6 address in brackets.
bool ParseLobbyAddress(const std::string& text, std::string& host, uint16_t& port);
bool ParseLobbyKey(const std::string& text, uint8_t (&key)[kTicketPublicKeySize]);

// What the command line gives, applied over the file by StartPlatform; empty texts give nothing.
// False, nothing kept, when either is malformed; error then says which.
bool SetOnlineSettingsOverride(const std::string& address, const std::string& key, std::string& error);
void ClearOnlineSettingsOverride();
// The settings StartPlatform read (the defaults before it and for a missing or damaged file, which
// it says on standard error).
const OnlineSettings& GetOnlineSettings();
// Reads the file at path (none when empty) and applies the overrides; used by StartPlatform.
void LoadOnlineSettings(const std::string& path);

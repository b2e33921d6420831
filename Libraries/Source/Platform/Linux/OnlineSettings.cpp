/*
 * Reads the online settings (lobby address, lobby key and network key) from a text of key=value
 * lines and keeps one set for the whole program. LoadOnlineSettings starts from defaults, reads
 * the stored file, lays the override over the result and only then replaces the shared set that
 * GetOnlineSettings hands out. An override is merely kept when given or cleared, so it counts from
 * the next load. The parsers build into locals and write their results only on success.
 */
#include "Platform/OnlineSettings.h"

#include "Platform/Linux/StoredFiles.h"

#include <cstdio>

namespace
{
// The address and the key are overridden separately: an empty host means no address was given, and
// hasKey says the same for the key.
struct OnlineOverride
{
    std::string host;
    uint16_t port = 0;
    bool hasKey = false;
    uint8_t key[kTicketPublicKeySize] = {};
};

OnlineSettings g_onlineSettings;
OnlineOverride g_onlineOverride;

// Gives -1 for a character that is no hexadecimal digit, which both the pair decoder and the IPv6
// check test for.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length must match exactly. On a bad digit the bytes before it are already written to out, so
// callers pass a scratch buffer.
bool ParseSettingsHex(const std::string& text, uint8_t* out, size_t bytes)
{
    if (text.size() != bytes * 2)
    {
        return false;
    }
    for (size_t i = 0; i < bytes; ++i)
    {
        const int high = HexDigitValue(text[2 * i]);
        const int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
        {
            return false;
        }
        // The first digit of a pair is the high half: "3f" gives 3 * 16 + 15 = 63.
        out[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool IsIpv6Character(char c)
{
    return HexDigitValue(c) >= 0 || c == ':' || c == '.';
}
} // namespace

bool ParseLobbyAddress(const std::string& text, std::string& host, uint16_t& port)
{
    // The last colon is the separator, so "[::1]:80" splits into "[::1]" and "80". A colon at 0 is
    // refused, which also keeps name.front() below off an empty string.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
    {
        return false;
    }
    const std::string name = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    // Five digits at most keep the number within 99999, so the sum below cannot overflow before
    // the range check.
    if (digits.empty() || digits.size() > 5)
    {
        return false;
    }
    uint32_t number = 0;
    for (char c : digits)
    {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    if (number == 0 || number > 65535)
    {
        return false;
    }
    bool valid = false;
    if (name.front() == '[')
    {
        // The brackets need something between them, and they stay part of the host handed back.
        valid = name.size() > 2 && name.size() <= 48 && name.back() == ']';
        for (size_t i = 1; valid && i + 1 < name.size(); ++i)
        {
            valid = IsIpv6Character(name[i]);
        }
    }
    else
    {
        valid = name.size() <= 253 && name.front() != '-' && name.front() != '.';
        for (size_t i = 0; valid && i < name.size(); ++i)
        {
            valid = IsHostCharacter(name[i]);
        }
    }
    if (!valid)
    {
        return false;
    }
    host = name;
    port = static_cast<uint16_t>(number);
    return true;
}

bool ParseLobbyKey(const std::string& text, uint8_t (&key)[kTicketPublicKeySize])
{
    uint8_t read[kTicketPublicKeySize];
    if (!ParseSettingsHex(text, read, sizeof read))
    {
        return false;
    }
    for (size_t i = 0; i < sizeof read; ++i)
    {
        key[i] = read[i];
    }
    return true;
}

bool ParseOnlineSettings(const uint8_t* data, size_t size, OnlineSettings& out)
{
    // A null pointer is accepted with size 0: empty settings parse successfully to the defaults.
    if (size > kMaxOnlineSettingsSize || (data == nullptr && size != 0))
    {
        return false;
    }
    OnlineSettings read;
    size_t start = 0;
    while (start < size)
    {
        size_t end = start;
        while (end < size && data[end] != '\n')
        {
            ++end;
        }
        std::string line(reinterpret_cast<const char*>(data) + start, end - start);
        // Steps over the newline. For a last line without one, start becomes size + 1, which still
        // ends the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#')
        {
            continue;
        }
        const size_t equals = line.find('=');
        // One line without '=' fails the whole text, whereas an unknown key is passed over. Spaces
        // are not trimmed, and a repeated key takes its last value.
        if (equals == std::string::npos)
        {
            return false;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "lobby")
        {
            if (!ParseLobbyAddress(value, read.lobbyHost, read.lobbyPort))
                return false;
        }
        else if (key == "lobbykey")
        {
            if (!ParseLobbyKey(value, read.lobbyKey))
                return false;
            read.hasLobbyKey = true;
        }
        else if (key == "network_key")
        {
            uint8_t bytes[8];
            if (!ParseSettingsHex(value, bytes, sizeof bytes))
                return false;
            read.networkKey = 0;
            for (uint8_t b : bytes)
            {
                // The first byte ends up highest whatever the machine's byte order: bytes 01 02 at
                // the end, after zeros, give 258.
                read.networkKey = (read.networkKey << 8) | b;
            }
        }
    }
    out = read;
    return true;
}

bool SetOnlineSettingsOverride(const std::string& address, const std::string& key, std::string& error)
{
    // Filled completely before it replaces the old override, so a bad argument leaves that as it
    // was. On success both parts are replaced: an empty argument drops an earlier value.
    OnlineOverride given;
    if (!address.empty() && !ParseLobbyAddress(address, given.host, given.port))
    {
        error = "--lobby wants <host>:<port>, not \"" + address + "\"";
        return false;
    }
    if (!key.empty())
    {
        if (!ParseLobbyKey(key, given.key))
        {
            error = "--lobbykey wants 64 hexadecimal digits";
            return false;
        }
        given.hasKey = true;
    }
    g_onlineOverride = given;
    return true;
}

void ClearOnlineSettingsOverride()
{
    g_onlineOverride = OnlineOverride();
}

// The reference is to the shared object itself, so a later load changes what its holder sees.
const OnlineSettings& GetOnlineSettings()
{
    return g_onlineSettings;
}

void LoadOnlineSettings(const std::string& path)
{
    OnlineSettings settings;
    ByteBuffer bytes;
    const StoredFileRead read =
        path.empty() ? StoredFileRead::Missing : ReadStoredFile(path.c_str(), kMaxOnlineSettingsSize, bytes);
    // A missing file or an empty path silently leaves the defaults; a file that is there but
    // cannot be read or parsed is reported.
    if (read != StoredFileRead::Missing &&
        (read != StoredFileRead::Read || !ParseOnlineSettings(bytes.GetData(), bytes.GetSize(), settings)))
    {
        std::fprintf(stderr, "vellmoor: the online settings %s cannot be read; no lobby service is used\n",
                     path.c_str());
        settings = OnlineSettings();
    }
    // Applied after the file so that the override wins, even when the file was missing or
    // rejected. With only an address overridden, the key still comes from the file.
    if (!g_onlineOverride.host.empty())
    {
        settings.lobbyHost = g_onlineOverride.host;
        settings.lobbyPort = g_onlineOverride.port;
    }
    if (g_onlineOverride.hasKey)
    {
        settings.hasLobbyKey = true;
        for (size_t i = 0; i < kTicketPublicKeySize; ++i)
        {
            settings.lobbyKey[i] = g_onlineOverride.key[i];
        }
    }
    g_onlineSettings = settings;
}

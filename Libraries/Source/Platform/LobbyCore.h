#pragma once
// The lobbies themselves, shared by the loopback twin and the service: no I/O, time from an
// injected clock, notices handed to a sink in the order they happen.
// Provides: public lobbies of at most kMaxLobbyMembers; one lobby per user (creating or joining
// another leaves the current one first); data written by the owner only, at most kMaxLobbyKeys keys
// of values up to kMaxLobbyValueSize bytes; searches by filters; ownership passed to the member present
// longest when the owner leaves, before the departure is noticed.
// Filters compare the texts as 32-bit signed integers when both are decimal texts of an unsigned
// 32-bit value ("%u" of a signed value reads back as that value); other texts compare only as
// equal or not equal. Full lobbies and lobbies without data are never found; at most
// kMaxLobbyResults, fullest first, then oldest.
// Every refused request changes nothing and is counted.

#include "Platform/PlatformServices.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class PlatformClock
{
public:
    virtual ~PlatformClock() = default;
    virtual uint64_t NowMilliseconds() const = 0;
};

constexpr uint32_t kMaxLobbyKeys = 16;
constexpr uint32_t kMaxLobbyKeySize = 255;
constexpr uint32_t kMaxLobbyValueSize = 2048;
constexpr uint32_t kMaxLobbyResults = 50;
constexpr uint32_t kMaxLobbyFilters = 16;

struct LobbyFilter
{
    std::string key;
    std::string value;
    int32_t comparison = kLobbyCompareEqual;
};

// Keys: 1 to kMaxLobbyKeySize printable ASCII characters. Values: at most kMaxLobbyValueSize bytes
// of valid UTF-8 without control characters. Filters: a valid key, a value no longer than a value,
// a comparison from kLobbyCompareAtMost to kLobbyCompareNotEqual.
bool IsValidLobbyKey(const std::string& key);
bool IsValidLobbyValue(const std::string& value);
bool IsValidLobbyFilter(const LobbyFilter& filter);
// Length of the valid UTF-8 sequence at text[i] (i < size), 0 when there is none.
size_t Utf8SequenceLength(const std::string& text, size_t i);
// True when the lobby's value (null: the lobby lacks the key) passes the filter.
bool LobbyValueMatches(const std::string* value, const LobbyFilter& filter);

class LobbyCore
{
public:
    // A notice for one user: kLobbyChatUpdate or kLobbyKicked.
    using NoticeSink = std::function<void(uint64_t recipient, const PlatformEvent& notice)>;

    LobbyCore(const PlatformClock& clock, NoticeSink sink);
    // The ids made from now on count up from first (a service node puts its number in the high bits).
    void SetFirstId(uint64_t first) { m_nextLobby = first; }

    // The new lobby's id; 0 (refused) for another type than public or a size outside 1 to
    // kMaxLobbyMembers. The creator leaves its current lobby first.
    uint64_t Create(uint64_t user, int32_t type, int32_t maxMembers);
    // A kLobbyEnter response; on success the user left its former lobby first.
    int32_t Join(uint64_t user, uint64_t lobby);
    // Nothing when the user is not in that lobby.
    void Leave(uint64_t user, uint64_t lobby);
    // The user's connection is lost: the others see kLobbyMemberDisconnected and the user a kick.
    void Disconnect(uint64_t user);

    bool SetData(uint64_t user, uint64_t lobby, const std::string& key, const std::string& value);
    // Null when the lobby or key is not there.
    const std::string* GetData(uint64_t lobby, const std::string& key) const;
    uint64_t GetOwner(uint64_t lobby) const;
    // 0 and no data for a lobby that is not there.
    uint32_t GetCapacity(uint64_t lobby) const;
    const std::map<std::string, std::string>& GetAllData(uint64_t lobby) const;
    // The members in order of arrival; empty for a lobby that is not there.
    const std::vector<uint64_t>& GetMembers(uint64_t lobby) const;
    // 0 when the user is in no lobby.
    uint64_t LobbyOf(uint64_t user) const;
    bool Exists(uint64_t lobby) const;

    // False (refused, nothing found) for more than kMaxLobbyFilters or an invalid filter.
    bool Search(const std::vector<LobbyFilter>& filters, std::vector<uint64_t>& found) const;

    uint64_t GetRefusedCount() const { return m_refused; }
    size_t GetLobbyCount() const { return m_lobbies.size(); }

private:
    struct Lobby
    {
        uint64_t created = 0;
        uint32_t capacity = 0;
        std::vector<uint64_t> members; // [0] is the owner
        std::map<std::string, std::string> data;
    };

    bool Refuse() const;
    void Remove(uint64_t user, uint32_t change);

    const PlatformClock& m_clock;
    NoticeSink m_sink;
    std::map<uint64_t, Lobby> m_lobbies;
    std::map<uint64_t, uint64_t> m_lobbyOf;
    uint64_t m_nextLobby = 0x0186000000000001ull;
    mutable uint64_t m_refused = 0;
};

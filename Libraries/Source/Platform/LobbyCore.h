#pragma once
// The lobbies themselves, shared by the loopback twin and the service: no I/O, time from an
// injected clock, notices handed to a sink in the order they happen.
// Provides: public lobbies of at most kMaxLobbyMembers; one lobby per user (creating or joining
// another leaves the current one first); places the owner sets: every member but the owner holds a
// public place or, joined with the lobby's secret, a private one, and a join finds a place or is
// refused; members the owner removes; data written by the owner only, at most kMaxLobbyKeys keys
// of values up to kMaxLobbyValueSize bytes; searches by filters; ownership passed to the member present
// longest when the owner leaves, before the departure is noticed.
// Filters compare the texts as 32-bit signed integers when both are decimal texts of an unsigned
// 32-bit value ("%u" of a signed value reads back as that value); other texts compare only as
// equal or not equal. Lobbies without a free public place or without data are never found; at most
// kMaxLobbyResults, fullest first, then oldest.
// Every refused request changes nothing and is counted.
// Match draws, once switched on: each lobby holds under kLobbyMatchDrawKey a random 64-bit value (16
// hex digits) that the lobbies draw, never its owner, when it is made and again at the first ranked
// match start its owner sends after a match end or a member's arrival or departure, so that a ranked
// match's seed and turn order are not the owner's to choose. The key is not the owner's to write and
// does not make a lobby found.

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
constexpr const char* kLobbyMatchDrawKey = "MatchDraw";

// What a packet the owner of a lobby sends is to its match draws, as the game's network code reads it.
enum class OwnerPacket
{
    Other,
    RankedMatchStart,
    MatchEnd,
};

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

// What a member holds in its lobby.
enum class LobbyPlace : uint8_t
{
    Owner = 0,
    Public = 1,
    Private = 2,
};

// A random value from the system's source, for the match draws.
uint64_t DrawLobbyValue();

class LobbyCore
{
public:
    // A notice for one user: kLobbyChatUpdate or kLobbyKicked.
    using NoticeSink = std::function<void(uint64_t recipient, const PlatformEvent& notice)>;
    // 64 random bits a call.
    using RandomSource = std::function<uint64_t()>;

    LobbyCore(const PlatformClock& clock, NoticeSink sink);
    // From now on ids are the node in the high 16 bits and 48 random bits, and secrets are random:
    // nobody finds a lobby by counting. Without it (the loopback twin) ids count up and secrets are
    // made from the id.
    void SetRandomIds(uint16_t node, RandomSource random);

    // The new lobby's id; 0 (refused) for another type than public or a size outside 1 to
    // kMaxLobbyMembers. The creator leaves its current lobby first. The lobby starts with
    // maxMembers - 1 public places, no private one, and a secret of its own.
    uint64_t Create(uint64_t user, int32_t type, int32_t maxMembers);
    // A kLobbyEnter response; on success the user left its former lobby first. The lobby's secret
    // takes a free private place, else a free public one; without it only a public one.
    // kLobbyEnterNotAllowed when only private places are free and the secret is not the lobby's.
    int32_t Join(uint64_t user, uint64_t lobby, uint64_t secret = 0);
    // Nothing when the user is not in that lobby.
    void Leave(uint64_t user, uint64_t lobby);
    // The owner's: the places of the lobby, at most its size less the owner. Members keep the places
    // they hold; only joins see the new counts.
    bool SetPlaces(uint64_t user, uint64_t lobby, int32_t publicPlaces, int32_t privatePlaces);
    // The owner's: the member leaves as if it had left itself, and hears kLobbyKicked (not due to a
    // disconnect).
    bool RemoveMember(uint64_t user, uint64_t lobby, uint64_t member);
    // The user's connection is lost: the others see kLobbyMemberDisconnected and the user a kick.
    void Disconnect(uint64_t user);

    // Switches the match draws on for lobbies made from now on; draw gives each value.
    void EnableMatchDraws(std::function<uint64_t()> draw) { m_draw = std::move(draw); }
    // A packet sent by a member of the lobby: a ranked match start from its owner draws anew, once
    // until the owner ends the match. True when the lobby's draw changed.
    bool NoteOwnerPacket(uint64_t lobby, uint64_t sender, OwnerPacket packet);

    bool SetData(uint64_t user, uint64_t lobby, const std::string& key, const std::string& value);
    // Null when the lobby or key is not there.
    const std::string* GetData(uint64_t lobby, const std::string& key) const;
    uint64_t GetOwner(uint64_t lobby) const;
    // 0 and no data for a lobby that is not there. The capacity is the owner and the places.
    uint32_t GetCapacity(uint64_t lobby) const;
    uint32_t GetPublicPlaces(uint64_t lobby) const;
    uint32_t GetPrivatePlaces(uint64_t lobby) const;
    uint64_t GetSecret(uint64_t lobby) const;
    // Owner for a user that is not a member.
    LobbyPlace GetPlace(uint64_t lobby, uint64_t user) const;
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
        uint64_t serial = 0;
        uint32_t size = 0;
        uint32_t publicPlaces = 0;
        uint32_t privatePlaces = 0;
        uint64_t secret = 0;
        std::vector<uint64_t> members; // [0] is the owner
        std::map<uint64_t, LobbyPlace> places;
        std::map<std::string, std::string> data;
        // The next ranked start draws anew.
        bool awaitingStart = true;

        uint32_t Held(LobbyPlace place) const;
    };

    bool Refuse() const;
    uint64_t NewId();
    // changer: who made the change (the user itself, or the owner who removed it).
    void Remove(uint64_t user, uint32_t change, uint64_t changer = 0);
    void Draw(Lobby& lobby);
    // The owner's keys, the draw not counted.
    static size_t OwnerKeyCount(const Lobby& lobby);

    const PlatformClock& m_clock;
    NoticeSink m_sink;
    std::function<uint64_t()> m_draw;
    std::map<uint64_t, Lobby> m_lobbies;
    std::map<uint64_t, uint64_t> m_lobbyOf;
    uint64_t m_nextLobby = 0x0186000000000001ull;
    uint64_t m_serial = 0;
    uint64_t m_node = 0;
    RandomSource m_random;
    mutable uint64_t m_refused = 0;
};

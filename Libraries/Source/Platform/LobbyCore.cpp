/*
 * Keeps lobbies in memory and checks the texts that describe them. m_lobbies holds each lobby by
 * id and m_lobbyOf maps a user to its one lobby; Create, Join and Remove change both together, so
 * they agree. Leave, RemoveMember, Disconnect and the moves made by Create and Join all end in
 * Remove, which passes ownership on, drops an emptied lobby and sends the notices. Requests are
 * checked before anything is changed, and a refusal goes through Refuse to be counted. Because a
 * stored lobby has at least one member, the methods read members.front() as the owner without
 * testing for an empty list.
 */
#include "Platform/LobbyCore.h"

#include <sodium.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

namespace
{
// A decimal text of an unsigned 32-bit value, read as the signed value it was printed from.
bool ReadLobbyNumber(const std::string& text, int32_t& number)
{
    // Ten digits are the longest an unsigned 32-bit value needs, and the cap also keeps the sum
    // below far from overflowing 64 bits: the largest it can reach is 9999999999.
    if (text.empty() || text.size() > 10)
    {
        return false;
    }
    uint64_t value = 0;
    for (char c : text)
    {
        // A sign is not a digit, so "-1" is not a number here; the same value written as
        // "4294967295" is.
        if (c < '0' || c > '9')
        {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFull)
    {
        return false;
    }
    // The upper half of the unsigned range becomes negative: "4294967295" is 0xFFFFFFFF and reads
    // as -1, while "7" stays 7.
    number = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
}

// A member's change, as the others hear it.
PlatformEvent MemberNotice(uint64_t lobby, uint64_t user, uint32_t change, uint64_t changer)
{
    PlatformEvent notice;
    notice.id = PlatformEventId::kLobbyChatUpdate;
    notice.lobby = lobby;
    notice.user = user;
    notice.changer = changer;
    notice.stateChange = change;
    return notice;
}

// The twin's secrets: distinct for every id, never 0.
uint64_t MixedId(uint64_t id)
{
    // Adding a constant, multiplying by an odd one and xoring with a shifted copy can each be
    // undone modulo 2^64, so different ids stay different up to the last line. That line replaces
    // 0, which Join takes to mean that no secret was given.
    uint64_t z = id + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z != 0 ? z : 1;
}

// The low 48 bits of an id; the 16 above them belong to the node.
constexpr uint64_t kRandomIdBits = 0x0000FFFFFFFFFFFFull;

} // namespace

// The lead byte gives the length and the first bits of the code point, and each following byte
// adds six more. For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC, and the result is 3.
size_t Utf8SequenceLength(const std::string& text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80)
    {
        return 1;
    }
    // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so none of
    // them leads a sequence.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        code = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        code = lead & 0x0Fu;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        code = lead & 0x07u;
    }
    else
    {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a text cut off inside a
    // sequence.
    if (i + length > text.size())
    {
        return 0;
    }
    for (size_t k = 1; k < length; ++k)
    {
        if ((byte(i + k) & 0xC0u) != 0x80u)
        {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // A code point must use its shortest form: E0 80 80 would spell 0 in three bytes. ED A0 80
    // gives 0xD800, a surrogate, which UTF-8 does not allow either.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

bool IsValidLobbyKey(const std::string& key)
{
    if (key.empty() || key.size() > kMaxLobbyKeySize)
    {
        return false;
    }
    // The space is excluded too. Bytes from 0x80 up fail whether char is signed, when they are
    // negative, or unsigned, when they are above 0x7F.
    return std::all_of(key.begin(), key.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

// An empty value is valid; SetData takes it as the wish to erase the key.
bool IsValidLobbyValue(const std::string& value)
{
    if (value.size() > kMaxLobbyValueSize)
    {
        return false;
    }
    for (size_t i = 0; i < value.size();)
    {
        const size_t length = Utf8SequenceLength(value, i);
        if (length == 0 || (length == 1 && (static_cast<uint8_t>(value[i]) < 0x20 || value[i] == 0x7F)))
        {
            return false;
        }
        // Steps by whole sequences, so the next turn starts at a lead byte. The length is not 0
        // here, so the loop moves on.
        i += length;
    }
    return true;
}

bool IsValidLobbyFilter(const LobbyFilter& filter)
{
    // The range test relies on the comparison constants being consecutive numbers from at most to
    // not equal.
    return IsValidLobbyKey(filter.key) && IsValidLobbyValue(filter.value) &&
           filter.comparison >= kLobbyCompareAtMost && filter.comparison <= kLobbyCompareNotEqual;
}

bool LobbyValueMatches(const std::string* value, const LobbyFilter& filter)
{
    // A lobby without the key fails whatever the comparison, not equal included.
    if (value == nullptr)
    {
        return false;
    }
    int32_t mine = 0;
    int32_t wanted = 0;
    // Both sides must be numbers to be compared as such: "007" equals "7" then, and "4294967295"
    // is less than "0". If either is not, as with "10" against "abc", only the exact texts count
    // and an ordering comparison fails.
    if (!ReadLobbyNumber(*value, mine) || !ReadLobbyNumber(filter.value, wanted))
    {
        const bool equal = *value == filter.value;
        return filter.comparison == kLobbyCompareEqual ? equal
               : filter.comparison == kLobbyCompareNotEqual ? !equal
                                                             : false;
    }
    switch (filter.comparison)
    {
    case kLobbyCompareAtMost:
        return mine <= wanted;
    case kLobbyCompareLess:
        return mine < wanted;
    case kLobbyCompareEqual:
        return mine == wanted;
    case kLobbyCompareGreater:
        return mine > wanted;
    case kLobbyCompareAtLeast:
        return mine >= wanted;
    case kLobbyCompareNotEqual:
        return mine != wanted;
    default:
        return false;
    }
}

uint64_t DrawLobbyValue()
{
    // A static initializer runs once, so sodium_init comes before the first draw and is not
    // repeated on later calls.
    static const bool started = sodium_init() >= 0;
    (void)started;
    uint64_t value = 0;
    randombytes_buf(&value, sizeof value);
    return value;
}

// The clock is held by reference and must outlive this object; the sink is kept by value.
LobbyCore::LobbyCore(const PlatformClock& clock, NoticeSink sink) : m_clock(clock), m_sink(std::move(sink)) {}

// Counted from the places map at each call, so there is no separate counter to keep in step. The
// owner is listed as Owner and takes nothing from the public or private count.
uint32_t LobbyCore::Lobby::Held(LobbyPlace place) const
{
    return static_cast<uint32_t>(
        std::count_if(places.begin(), places.end(), [place](const auto& held) { return held.second == place; }));
}

void LobbyCore::SetRandomIds(uint16_t node, RandomSource random)
{
    // Node 2 becomes 0x0002000000000000, leaving the low 48 bits clear for NewId. Lobbies made
    // before the call keep their ids.
    m_node = static_cast<uint64_t>(node) << 48;
    m_random = std::move(random);
}

uint64_t LobbyCore::NewId()
{
    if (!m_random)
    {
        return m_nextLobby++;
    }
    for (;;)
    {
        const uint64_t id = m_node | (m_random() & kRandomIdBits);
        // The random part must not be 0, so an id is never 0 even for node 0: callers use 0 for no
        // lobby. An id in use is drawn again, since taking it would hand Create an existing lobby.
        if ((id & kRandomIdBits) != 0 && m_lobbies.find(id) == m_lobbies.end())
        {
            return id;
        }
    }
}

bool LobbyCore::Refuse() const
{
    // The counter is mutable so that Search, a const method, can count its refusals as well.
    // Returning false lets the bool methods end with this call.
    ++m_refused;
    return false;
}

uint64_t LobbyCore::Create(uint64_t user, int32_t type, int32_t maxMembers)
{
    if (user == 0 || type != kLobbyTypePublic || maxMembers < 1 || maxMembers > kMaxLobbyMembers)
    {
        Refuse();
        return 0;
    }
    // Comes after the checks, so a refused creation leaves the user where it was.
    Remove(user, kLobbyMemberLeft);
    const uint64_t id = NewId();
    Lobby& lobby = m_lobbies[id];
    lobby.created = m_clock.NowMilliseconds();
    lobby.serial = m_serial++;
    lobby.size = static_cast<uint32_t>(maxMembers);
    // The owner takes one of the seats without holding a place: maxMembers 4 gives 3 public
    // places.
    lobby.publicPlaces = lobby.size - 1;
    uint64_t secret = 0;
    // A random source may give 0, which would never match in Join, so it is asked again. MixedId
    // does not return 0 and ends the loop at once.
    while (secret == 0)
    {
        secret = m_random ? m_random() : MixedId(id);
    }
    lobby.secret = secret;
    lobby.members.push_back(user);
    lobby.places[user] = LobbyPlace::Owner;
    m_lobbyOf[user] = id;
    Draw(lobby);
    return id;
}

void LobbyCore::Draw(Lobby& lobby)
{
    if (m_draw)
    {
        // Sixteen hex digits and the terminator. Leading zeros are kept, so 255 becomes
        // "00000000000000ff". The entry is written to data directly because SetData refuses this
        // key.
        char text[17];
        std::snprintf(text, sizeof text, "%016" PRIx64, m_draw());
        lobby.data[kLobbyMatchDrawKey] = text;
    }
}

size_t LobbyCore::OwnerKeyCount(const Lobby& lobby)
{
    // The count of one key in a map is 0 or 1, so this works with the draws on or off.
    return lobby.data.size() - lobby.data.count(kLobbyMatchDrawKey);
}

// Works as a latch. awaitingStart is set on a new lobby, by a match end and by arrivals and
// departures; the first ranked start clears it and draws. A second start without one of these in
// between keeps the value, so repeating the packet does not buy the owner another draw.
bool LobbyCore::NoteOwnerPacket(uint64_t lobby, uint64_t sender, OwnerPacket packet)
{
    const auto found = m_lobbies.find(lobby);
    if (!m_draw || found == m_lobbies.end() || found->second.members.front() != sender)
    {
        return false;
    }
    Lobby& noted = found->second;
    if (packet == OwnerPacket::MatchEnd)
    {
        noted.awaitingStart = true;
        // The value itself has not changed yet, so there is nothing new to report.
        return false;
    }
    if (packet != OwnerPacket::RankedMatchStart || !noted.awaitingStart)
    {
        return false;
    }
    noted.awaitingStart = false;
    Draw(noted);
    return true;
}

int32_t LobbyCore::Join(uint64_t user, uint64_t lobby, uint64_t secret)
{
    const auto found = m_lobbies.find(lobby);
    if (user == 0 || found == m_lobbies.end())
    {
        Refuse();
        return kLobbyEnterDoesNotExist;
    }
    // Tested before the places, since a full lobby would otherwise turn away its own member.
    // Joining again sends no notice and keeps the place held.
    if (LobbyOf(user) == lobby)
    {
        return kLobbyEnterSuccess;
    }
    const Lobby& wanted = found->second;
    // Compared rather than subtracted: SetPlaces may lower a count below the places held, and with
    // 3 held of 1 the unsigned difference would wrap round to a huge number.
    const bool privateFree = wanted.Held(LobbyPlace::Private) < wanted.privatePlaces;
    const bool publicFree = wanted.Held(LobbyPlace::Public) < wanted.publicPlaces;
    const bool invited = secret != 0 && secret == wanted.secret;
    // With one private place free and no public one, the right secret gets in and any other caller
    // hears not allowed. With both kinds taken, the secret does not help and the answer is full.
    if (!(invited && privateFree) && !publicFree)
    {
        Refuse();
        return privateFree ? kLobbyEnterNotAllowed : kLobbyEnterFull;
    }
    // An invited user takes a private place first, which leaves the public ones to users without
    // the secret.
    const LobbyPlace place = invited && privateFree ? LobbyPlace::Private : LobbyPlace::Public;
    // Leaving may empty and remove another lobby, never this one: the user is not in it.
    Remove(user, kLobbyMemberLeft);
    Lobby& target = m_lobbies[lobby];
    // Appended at the end: the order of arrival decides who becomes owner next.
    target.members.push_back(user);
    target.places[user] = place;
    // Whoever plays next starts a match of its own: the owner's match end may have reached nobody.
    target.awaitingStart = true;
    m_lobbyOf[user] = lobby;
    const PlatformEvent notice = MemberNotice(lobby, user, kLobbyMemberEntered, user);
    for (uint64_t member : target.members)
    {
        // The newcomer learns of its entry from the return value, not from a notice.
        if (member != user)
        {
            m_sink(member, notice);
        }
    }
    return kLobbyEnterSuccess;
}

void LobbyCore::Leave(uint64_t user, uint64_t lobby)
{
    // LobbyOf gives 0 for a user in no lobby, so without the first test a request to leave lobby 0
    // would count as a match.
    if (lobby == 0 || LobbyOf(user) != lobby)
    {
        Refuse();
        return;
    }
    Remove(user, kLobbyMemberLeft);
}

bool LobbyCore::SetPlaces(uint64_t user, uint64_t lobby, int32_t publicPlaces, int32_t privatePlaces)
{
    // The sum is taken in 64 bits because two large 32-bit counts would overflow. In a lobby of
    // size 4, 2 public and 1 private fit with the owner; 3 and 1 make 5 and are refused.
    const auto found = m_lobbies.find(lobby);
    if (found == m_lobbies.end() || found->second.members.front() != user || publicPlaces < 0 || privatePlaces < 0 ||
        static_cast<int64_t>(publicPlaces) + privatePlaces + 1 > found->second.size)
    {
        return Refuse();
    }
    found->second.publicPlaces = static_cast<uint32_t>(publicPlaces);
    found->second.privatePlaces = static_cast<uint32_t>(privatePlaces);
    return true;
}

bool LobbyCore::RemoveMember(uint64_t user, uint64_t lobby, uint64_t member)
{
    // The owner cannot remove itself this way; Leave does that and passes the ownership on.
    const auto found = m_lobbies.find(lobby);
    if (found == m_lobbies.end() || found->second.members.front() != user || member == user ||
        LobbyOf(member) != lobby)
    {
        return Refuse();
    }
    // The others hear of the departure first, with the owner as changer. The removed member is
    // already out of the lobby when its kick reaches the sink.
    Remove(member, kLobbyMemberLeft, user);
    PlatformEvent kick;
    kick.id = PlatformEventId::kLobbyKicked;
    kick.lobby = lobby;
    kick.user = member;
    kick.changer = user;
    m_sink(member, kick);
    return true;
}

void LobbyCore::Disconnect(uint64_t user)
{
    // Read before Remove, which erases the entry the kick's lobby id comes from. A user in no
    // lobby is ignored and not counted as a refusal.
    const uint64_t lobby = LobbyOf(user);
    if (lobby == 0)
    {
        return;
    }
    Remove(user, kLobbyMemberDisconnected);
    PlatformEvent kick;
    kick.id = PlatformEventId::kLobbyKicked;
    kick.lobby = lobby;
    kick.user = user;
    kick.kickedDueToDisconnect = true;
    m_sink(user, kick);
}

void LobbyCore::Remove(uint64_t user, uint32_t change, uint64_t changer)
{
    const auto where = m_lobbyOf.find(user);
    if (where == m_lobbyOf.end())
    {
        return;
    }
    // Copied out first, as erasing the entry invalidates the iterator.
    const uint64_t id = where->second;
    m_lobbyOf.erase(where);
    Lobby& lobby = m_lobbies[id];
    // Erasing moves the later members forward and keeps their order: when 7 leaves {7, 9, 4}, 9
    // stands first and is the owner. The find relies on m_lobbyOf and members agreeing, since its
    // result is not tested.
    lobby.members.erase(std::find(lobby.members.begin(), lobby.members.end(), user));
    lobby.places.erase(user);
    lobby.awaitingStart = true;
    // No lobby stays in the map without members, which the other methods count on. There is nobody
    // left to notify.
    if (lobby.members.empty())
    {
        m_lobbies.erase(id);
        return;
    }
    // members[0] is the owner already: the notice is read against the new one. An owner holds no place.
    lobby.places[lobby.members.front()] = LobbyPlace::Owner;
    const PlatformEvent notice = MemberNotice(id, user, change, changer != 0 ? changer : user);
    // The notices go out over a copy, so the walk does not depend on the lobby's own list staying
    // unchanged during the sink calls.
    const std::vector<uint64_t> others = lobby.members;
    for (uint64_t member : others)
    {
        m_sink(member, notice);
    }
}

bool LobbyCore::SetData(uint64_t user, uint64_t lobby, const std::string& key, const std::string& value)
{
    const auto found = m_lobbies.find(lobby);
    if (found == m_lobbies.end() || found->second.members.front() != user || !IsValidLobbyKey(key) ||
        !IsValidLobbyValue(value) || key == kLobbyMatchDrawKey)
    {
        return Refuse();
    }
    std::map<std::string, std::string>& data = found->second.data;
    // Handled before the limit, so a full lobby can still drop keys. Erasing a key that is not
    // there succeeds as well.
    if (value.empty())
    {
        data.erase(key);
        return true;
    }
    // At the limit an existing key may still be replaced; only a new one is refused. The match
    // draw does not use up one of the owner's keys.
    if (OwnerKeyCount(found->second) >= kMaxLobbyKeys && data.find(key) == data.end())
    {
        return Refuse();
    }
    data[key] = value;
    return true;
}

// The pointer leads into the lobby's own map: it ends with the key or the lobby, and a later
// SetData changes the text behind it.
const std::string* LobbyCore::GetData(uint64_t lobby, const std::string& key) const
{
    const auto found = m_lobbies.find(lobby);
    if (found == m_lobbies.end())
    {
        return nullptr;
    }
    const auto entry = found->second.data.find(key);
    return entry != found->second.data.end() ? &entry->second : nullptr;
}

uint64_t LobbyCore::GetOwner(uint64_t lobby) const
{
    const auto found = m_lobbies.find(lobby);
    return found != m_lobbies.end() ? found->second.members.front() : 0;
}

uint32_t LobbyCore::GetCapacity(uint64_t lobby) const
{
    const auto found = m_lobbies.find(lobby);
    // Follows the places the owner set, not the size from creation: a lobby made for 8 with 3
    // public and 1 private places has a capacity of 5.
    return found != m_lobbies.end() ? 1 + found->second.publicPlaces + found->second.privatePlaces : 0;
}

uint32_t LobbyCore::GetPublicPlaces(uint64_t lobby) const
{
    const auto found = m_lobbies.find(lobby);
    return found != m_lobbies.end() ? found->second.publicPlaces : 0;
}

uint32_t LobbyCore::GetPrivatePlaces(uint64_t lobby) const
{
    const auto found = m_lobbies.find(lobby);
    return found != m_lobbies.end() ? found->second.privatePlaces : 0;
}

uint64_t LobbyCore::GetSecret(uint64_t lobby) const
{
    const auto found = m_lobbies.find(lobby);
    return found != m_lobbies.end() ? found->second.secret : 0;
}

LobbyPlace LobbyCore::GetPlace(uint64_t lobby, uint64_t user) const
{
    const auto found = m_lobbies.find(lobby);
    if (found == m_lobbies.end())
    {
        // The same answer as for a real owner, so membership has to be asked separately, for
        // instance with LobbyOf.
        return LobbyPlace::Owner;
    }
    const auto place = found->second.places.find(user);
    return place != found->second.places.end() ? place->second : LobbyPlace::Owner;
}

const std::map<std::string, std::string>& LobbyCore::GetAllData(uint64_t lobby) const
{
    static const std::map<std::string, std::string> none;
    const auto found = m_lobbies.find(lobby);
    // A reference to the live map, which changes with the lobby and ends with it; a missing lobby
    // gives the shared empty map instead.
    return found != m_lobbies.end() ? found->second.data : none;
}

const std::vector<uint64_t>& LobbyCore::GetMembers(uint64_t lobby) const
{
    static const std::vector<uint64_t> none;
    const auto found = m_lobbies.find(lobby);
    return found != m_lobbies.end() ? found->second.members : none;
}

uint64_t LobbyCore::LobbyOf(uint64_t user) const
{
    const auto found = m_lobbyOf.find(user);
    return found != m_lobbyOf.end() ? found->second : 0;
}

bool LobbyCore::Exists(uint64_t lobby) const
{
    return m_lobbies.find(lobby) != m_lobbies.end();
}

bool LobbyCore::Search(const std::vector<LobbyFilter>& filters, std::vector<uint64_t>& found) const
{
    // Cleared before the checks, so a refused search does not leave earlier results behind.
    found.clear();
    if (filters.size() > kMaxLobbyFilters ||
        !std::all_of(filters.begin(), filters.end(), [](const LobbyFilter& f) { return IsValidLobbyFilter(f); }))
    {
        return Refuse();
    }
    struct Candidate
    {
        size_t members;
        uint64_t created;
        uint64_t serial;
        uint64_t id;
    };
    std::vector<Candidate> candidates;
    for (const auto& entry : m_lobbies)
    {
        const uint64_t id = entry.first;
        const Lobby& lobby = entry.second;
        // At least, not equal: after SetPlaces lowered the count, more public places can be held
        // than exist.
        if (OwnerKeyCount(lobby) == 0 || lobby.Held(LobbyPlace::Public) >= lobby.publicPlaces)
        {
            continue;
        }
        // All filters have to pass, and an empty list lets every lobby left here through.
        const bool passes = std::all_of(filters.begin(), filters.end(),
                                        [&](const LobbyFilter& filter)
                                        {
                                            const auto value = lobby.data.find(filter.key);
                                            return LobbyValueMatches(
                                                value != lobby.data.end() ? &value->second : nullptr, filter);
                                        });
        if (passes)
        {
            candidates.push_back({lobby.members.size(), lobby.created, lobby.serial, id});
        }
    }
    // Serials grow with creation, so they order lobbies made within one clock reading.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b)
              {
                  // The serial is unique to each lobby, so no two candidates tie and the order is
                  // the same on each run.
                  if (a.members != b.members)
                      return a.members > b.members;
                  if (a.created != b.created)
                      return a.created < b.created;
                  return a.serial < b.serial;
              });
    // Cut after sorting, so the limit drops the emptiest and newest lobbies rather than those with
    // the highest ids.
    for (size_t i = 0; i < candidates.size() && i < kMaxLobbyResults; ++i)
    {
        found.push_back(candidates[i].id);
    }
    return true;
}

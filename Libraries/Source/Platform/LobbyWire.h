#pragma once
// The messages between the game and the lobby service, inside the sealed channel (LobbyChannel.h).
// A message is a type byte and its fields, little-endian; texts and byte strings carry a u32 length.
// Every reader is bounded: a field past the end, a length past what is left or past the field's
// limit, a count past its limit or bytes left over make the whole message unreadable.

#include "Platform/LobbyCore.h"
#include "Platform/PlatformServices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The longest message, after its frames are joined.
constexpr uint32_t kMaxLobbyMessageSize = 64 * 1024;
// The largest packet relayed between members: one frame's worth.
constexpr uint32_t kMaxRelayedPacketSize = 8000;
// Entries in one message, and in one download (which may take several messages).
constexpr uint32_t kMaxLeaderboardEntries = 100;
constexpr uint32_t kMaxDownloadEntries = 1000;
constexpr uint32_t kMaxLeaderboardDetails = 64;
constexpr uint32_t kLobbyProtocolVersion = 1;

enum class LobbyMessage : uint8_t
{
    // Game to service.
    Hello = 1,         // name, the session to go on with (0: none), the last number received
    Create = 2,        // tag, type, max members
    Join = 3,          // tag, lobby, the lobby's secret (0: none)
    Leave = 4,         // lobby
    SetData = 5,       // lobby, key, value
    Search = 6,        // tag, filters
    Packet = 7,        // receiver, bytes
    RequestStats = 8,  // tag
    StoreStats = 9,    // tag, achievement names
    FindBoard = 10,    // tag, board name
    Download = 11,     // tag, board, request, start, end
    Upload = 12,       // tag, board, method, score, details
    Ping = 13,         // nothing: keeps a quiet connection heard, and carries what arrived
    Bye = 14,          // nothing: the game ends its session; no grace is waited
    SetPlaces = 15,    // lobby, public places, private places (the owner's)
    RemoveMember = 16, // lobby, member (the owner's)
    CancelTicket = 17, // the bytes of a ticket of the sender's that it cancels
    // Service to game.
    Welcome = 64,      // the service's clock, the session, the last number received, resumed, grace
    Refused = 65,      // the reason: 1 another key holds the id, 2 the store failed, 3 no new identity
                       // from this address for now
    Event = 66,        // tag, the event
    LobbyState = 67,   // a lobby as the recipient may see it
    LobbyList = 68,    // tag, lobby ids
    RelayedPacket = 69, // sender, bytes
    Achievements = 70, // tag, names
    Entries = 71,      // tag, board, entry count, entries
    Unreadable = 72,   // the type of a request the service could not read, and its tag (0: none read)
    TicketCancelled = 73, // the bytes of a lobby member's ticket its holder cancelled
};

class WireWriter
{
public:
    explicit WireWriter(LobbyMessage type) { m_bytes.push_back(static_cast<uint8_t>(type)); }
    WireWriter& U8(uint8_t value);
    WireWriter& U32(uint32_t value);
    WireWriter& U64(uint64_t value);
    WireWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    WireWriter& Bytes(const void* data, size_t size);
    WireWriter& Text(const std::string& text) { return Bytes(text.data(), text.size()); }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads one message; once a read fails every later one fails too, and Done says whether all was
// read without fault.
class WireReader
{
public:
    WireReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t U8();
    uint32_t U32();
    uint64_t U64();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    std::string Text(size_t limit);
    std::vector<uint8_t> Bytes(size_t limit);
    // A count of at most limit, each item at least minItemSize bytes of what is left.
    uint32_t Count(uint32_t limit, size_t minItemSize);
    bool Ok() const { return m_ok; }
    bool Done() const { return m_ok && m_at == m_size; }

private:
    bool Need(size_t size);

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

// A lobby as one user sees it: members and their places only for its own members, the ticket only
// for the recipient, the secret only for the owner.
struct LobbyView
{
    uint64_t lobby = 0;
    uint64_t owner = 0;
    uint32_t capacity = 0;
    uint32_t memberCount = 0;
    bool recipientIsMember = false;
    std::vector<uint64_t> members;
    std::vector<std::string> memberNames;
    std::vector<LobbyPlace> memberPlaces;
    std::vector<std::pair<std::string, std::string>> data;
    std::vector<uint8_t> ticket;
    uint64_t serviceNow = 0;
    // The recipient's data writes the service had served: a game with writes still on their way keeps
    // its own copy of the data.
    uint32_t writesSeen = 0;
    uint8_t publicPlaces = 0;
    uint8_t privatePlaces = 0;
    uint64_t secret = 0;
};

struct WireEntry
{
    uint64_t user = 0;
    int32_t globalRank = 0;
    int32_t score = 0;
    std::vector<int32_t> details;
    std::string name;
};

std::vector<uint8_t> WriteEvent(uint32_t tag, const PlatformEvent& event);
std::vector<uint8_t> WriteLobbyView(const LobbyView& view);
std::vector<uint8_t> WriteEntries(uint32_t tag, uint64_t board, int32_t entryCount, const std::vector<WireEntry>& entries);

// The readers take the whole message, type byte first; false for anything malformed.
bool ReadEvent(const uint8_t* data, size_t size, uint32_t& tag, PlatformEvent& event);
bool ReadLobbyView(const uint8_t* data, size_t size, LobbyView& view);
bool ReadEntries(const uint8_t* data, size_t size, uint32_t& tag, uint64_t& board, int32_t& entryCount,
                 std::vector<WireEntry>& entries);
// A request from a game (the types below Welcome), its fields by what it names.
struct LobbyRequest
{
    LobbyMessage type = LobbyMessage::Ping;
    uint32_t tag = 0;
    uint64_t lobby = 0;    // Join, Leave, SetData, SetPlaces, RemoveMember; the receiver of a Packet; the board of Download, Upload
    uint64_t secret = 0;   // Join
    uint64_t member = 0;   // RemoveMember
    int32_t first = 0;     // Create: type; Download: request; Upload: method; SetPlaces: public
    int32_t second = 0;    // Create: max members; Download: start; Upload: score; SetPlaces: private
    int32_t third = 0;     // Download: end
    std::string key;       // SetData; the name of Hello and FindBoard
    std::string value;     // SetData
    uint64_t session = 0;  // Hello
    uint64_t received = 0; // Hello
    std::vector<uint8_t> bytes;          // Packet; the ticket of CancelTicket
    std::vector<LobbyFilter> filters;    // Search
    std::vector<std::string> names;      // StoreStats
    std::vector<int32_t> details;        // Upload
};

// False for another type, a field out of bounds or bytes left over.
bool ReadLobbyRequest(const uint8_t* data, size_t size, LobbyRequest& request);
// The service's answer to a request it could not read: its type byte, and its tag when its type
// carries one and the bytes hold it, so that the game's call fails at once.
std::vector<uint8_t> WriteUnreadable(const uint8_t* request, size_t size);
bool ReadUnreadable(const uint8_t* data, size_t size, uint8_t& type, uint32_t& tag);

// Filters of a Search after its tag.
bool ReadFilters(WireReader& reader, std::vector<LobbyFilter>& filters);
void WriteFilters(WireWriter& writer, const std::vector<LobbyFilter>& filters);
// Achievement names after a tag.
bool ReadNames(WireReader& reader, std::vector<std::string>& names);

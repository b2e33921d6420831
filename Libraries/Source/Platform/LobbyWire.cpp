/*
 * Turns lobby messages into bytes and back. WireWriter appends numbers lowest byte first and puts
 * a length before texts and byte blocks; WireReader takes them off in the same order and remembers
 * the first failure, after which further reads give 0 or nothing. The Read functions can therefore
 * read a whole message and ask Done() once at the end. They gather the result in a local value and
 * hand it over only when the message is accepted. The order of calls is the format: a field added
 * to a Write function needs the same position in its reader.
 */
#include "Platform/LobbyWire.h"

#include "Platform/AuthTicket.h"
#include "Platform/StatisticsFile.h"

#include <cstring>

WireWriter& WireWriter::U8(uint8_t value)
{
    m_bytes.push_back(value);
    return *this;
}

WireWriter& WireWriter::U32(uint32_t value)
{
    // Shifting instead of copying memory makes the bytes the same on any machine: 0x01020304 goes
    // out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
    {
        m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return *this;
}

WireWriter& WireWriter::U64(uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return *this;
}

WireWriter& WireWriter::Bytes(const void* data, size_t size)
{
    // The length always comes first, so an empty block still takes four bytes. The smallest item
    // sizes given to Count rest on this.
    U32(static_cast<uint32_t>(size));
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    return *this;
}

bool WireReader::Need(size_t size)
{
    // m_at moves only after this check and so never passes m_size; the subtraction cannot wrap,
    // while m_at + size could. Once m_ok is false it stays so, and later reads fail even if bytes
    // are left.
    if (!m_ok || m_size - m_at < size)
    {
        m_ok = false;
        return false;
    }
    return true;
}

uint8_t WireReader::U8()
{
    // A failed read gives 0 and does not move on. That 0 looks like a real value, so the caller
    // has to ask the reader before trusting it.
    return Need(1) ? m_data[m_at++] : 0;
}

uint32_t WireReader::U32()
{
    if (!Need(4))
    {
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
    {
        value |= static_cast<uint32_t>(m_data[m_at++]) << (8 * i);
    }
    return value;
}

uint64_t WireReader::U64()
{
    if (!Need(8))
    {
        return 0;
    }
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
    {
        value |= static_cast<uint64_t>(m_data[m_at++]) << (8 * i);
    }
    return value;
}

std::vector<uint8_t> WireReader::Bytes(size_t limit)
{
    const uint32_t size = U32();
    // The length comes from the sender, so it is held against the limit and the bytes really left
    // before memory is taken for it. A length over the limit fails the reader too, though the
    // bytes may be there.
    if (!m_ok || size > limit || !Need(size))
    {
        m_ok = false;
        return {};
    }
    std::vector<uint8_t> bytes(m_data + m_at, m_data + m_at + size);
    m_at += size;
    return bytes;
}

std::string WireReader::Text(size_t limit)
{
    // The bytes are taken as they are; whether they are valid UTF-8 or an allowed key is for the
    // caller to check.
    const std::vector<uint8_t> bytes = Bytes(limit);
    return std::string(bytes.begin(), bytes.end());
}

// Reads the number of items in a list and refuses one the rest of the message cannot hold. With 10
// bytes left and items of at least 4, 10 / 4 allows 2, so a count of 3 fails. Dividing avoids the
// overflow that count times size could bring. A smallest size of 0 skips this test.
uint32_t WireReader::Count(uint32_t limit, size_t minItemSize)
{
    const uint32_t count = U32();
    if (!m_ok || count > limit || (minItemSize != 0 && (m_size - m_at) / minItemSize < count))
    {
        m_ok = false;
        return 0;
    }
    return count;
}

std::vector<uint8_t> WriteEvent(uint32_t tag, const PlatformEvent& event)
{
    WireWriter writer(LobbyMessage::Event);
    // ReadEvent takes these fields in exactly this order and width; there are no field names on
    // the wire to tell a mismatch.
    writer.U32(tag)
        .I32(event.id)
        .I32(event.result)
        .U64(event.lobby)
        .U64(event.user)
        .U64(event.changer)
        .U32(event.stateChange)
        .U32(event.count)
        .U8(event.kickedDueToDisconnect ? 1 : 0)
        .U64(event.board)
        .U64(event.entries)
        .I32(event.score)
        .I32(event.globalRank)
        .U32(event.gameId);
    return writer.Get();
}

bool ReadEvent(const uint8_t* data, size_t size, uint32_t& tag, PlatformEvent& event)
{
    WireReader reader(data, size);
    if (reader.U8() != static_cast<uint8_t>(LobbyMessage::Event))
    {
        return false;
    }
    // Filled apart from the caller's event, which stays as it was when the message turns out to be
    // short.
    PlatformEvent read;
    tag = reader.U32();
    read.id = reader.I32();
    read.result = reader.I32();
    read.lobby = reader.U64();
    read.user = reader.U64();
    read.changer = reader.U64();
    read.stateChange = reader.U32();
    read.count = reader.U32();
    read.kickedDueToDisconnect = reader.U8() != 0;
    read.board = reader.U64();
    read.entries = reader.U64();
    read.score = reader.I32();
    read.globalRank = reader.I32();
    read.gameId = reader.U32();
    if (!reader.Done())
    {
        return false;
    }
    event = read;
    return true;
}

std::vector<uint8_t> WriteLobbyView(const LobbyView& view)
{
    WireWriter writer(LobbyMessage::LobbyState);
    writer.U64(view.lobby).U64(view.owner).U32(view.capacity).U32(view.memberCount).U8(view.recipientIsMember ? 1 : 0);
    writer.U32(static_cast<uint32_t>(view.members.size()));
    // Names and places may be shorter lists than the members. The gaps are filled with an empty
    // name and Owner, because the reader expects all three parts for each member.
    for (size_t i = 0; i < view.members.size(); ++i)
    {
        writer.U64(view.members[i])
            .Text(i < view.memberNames.size() ? view.memberNames[i] : std::string())
            .U8(static_cast<uint8_t>(i < view.memberPlaces.size() ? view.memberPlaces[i] : LobbyPlace::Owner));
    }
    // The pairs follow their count, each as two texts with their own lengths.
    writer.U32(static_cast<uint32_t>(view.data.size()));
    for (const auto& [key, value] : view.data)
    {
        writer.Text(key).Text(value);
    }
    writer.Bytes(view.ticket.data(), view.ticket.size()).U64(view.serviceNow).U32(view.writesSeen);
    writer.U8(view.publicPlaces).U8(view.privatePlaces).U64(view.secret);
    return writer.Get();
}

bool ReadLobbyView(const uint8_t* data, size_t size, LobbyView& view)
{
    WireReader reader(data, size);
    if (reader.U8() != static_cast<uint8_t>(LobbyMessage::LobbyState))
    {
        return false;
    }
    LobbyView read;
    read.lobby = reader.U64();
    read.owner = reader.U64();
    read.capacity = reader.U32();
    read.memberCount = reader.U32();
    read.recipientIsMember = reader.U8() != 0;
    bool placesKnown = true;
    // A member takes at least 13 bytes: 8 for the id, 4 for the length of an empty name and 1 for
    // the place.
    const uint32_t members = reader.Count(kMaxLobbyMembers, 13);
    for (uint32_t i = 0; i < members && reader.Ok(); ++i)
    {
        read.members.push_back(reader.U64());
        // A name is at most 32 code points of at most 4 bytes.
        read.memberNames.push_back(reader.Text(4 * kMaxPersonaCodePoints));
        // An unknown place is only noted here and refuses the whole view at the end. The enum is
        // stored in one byte, so it can hold the odd value until then.
        const uint8_t place = reader.U8();
        placesKnown = placesKnown && place <= static_cast<uint8_t>(LobbyPlace::Private);
        read.memberPlaces.push_back(static_cast<LobbyPlace>(place));
    }
    // The owner's keys and the lobby's match draw.
    const uint32_t keys = reader.Count(kMaxLobbyKeys + 1, 8);
    for (uint32_t i = 0; i < keys && reader.Ok(); ++i)
    {
        // The 8 in the count above is the two length prefixes of an empty key and an empty value.
        std::string key = reader.Text(kMaxLobbyKeySize);
        std::string value = reader.Text(kMaxLobbyValueSize);
        read.data.emplace_back(std::move(key), std::move(value));
    }
    const std::vector<uint8_t> ticket = reader.Bytes(kAuthTicketSize);
    read.ticket = ticket;
    read.serviceNow = reader.U64();
    read.writesSeen = reader.U32();
    read.publicPlaces = reader.U8();
    read.privatePlaces = reader.U8();
    read.secret = reader.U64();
    // The owner has a seat besides the places, so public and private together must stay below the
    // member limit. The ticket is either absent or exactly kAuthTicketSize bytes: the limit in
    // Bytes only stops longer ones, and a shorter one is refused here.
    if (!reader.Done() || !placesKnown || read.lobby == 0 || read.capacity > kMaxLobbyMembers ||
        read.memberCount > kMaxLobbyMembers || read.publicPlaces + read.privatePlaces >= kMaxLobbyMembers ||
        (!read.ticket.empty() && read.ticket.size() != kAuthTicketSize))
    {
        return false;
    }
    view = std::move(read);
    return true;
}

std::vector<uint8_t> WriteEntries(uint32_t tag, uint64_t board, int32_t entryCount, const std::vector<WireEntry>& entries)
{
    WireWriter writer(LobbyMessage::Entries);
    // entryCount is the caller's own number and travels apart from the count of the entries that
    // follow; the two need not be equal.
    writer.U32(tag).U64(board).I32(entryCount).U32(static_cast<uint32_t>(entries.size()));
    for (const WireEntry& entry : entries)
    {
        writer.U64(entry.user).I32(entry.globalRank).I32(entry.score).U32(static_cast<uint32_t>(entry.details.size()));
        for (int32_t detail : entry.details)
        {
            writer.I32(detail);
        }
        writer.Text(entry.name);
    }
    return writer.Get();
}

bool ReadEntries(const uint8_t* data, size_t size, uint32_t& tag, uint64_t& board, int32_t& entryCount,
                 std::vector<WireEntry>& entries)
{
    WireReader reader(data, size);
    if (reader.U8() != static_cast<uint8_t>(LobbyMessage::Entries))
    {
        return false;
    }
    tag = reader.U32();
    board = reader.U64();
    entryCount = reader.I32();
    std::vector<WireEntry> read;
    // An entry is at least 24 bytes: 8 for the user, 4 each for rank and score, 4 for the count of
    // details and 4 for the length of the name.
    const uint32_t count = reader.Count(kMaxLeaderboardEntries, 24);
    for (uint32_t i = 0; i < count && reader.Ok(); ++i)
    {
        WireEntry entry;
        entry.user = reader.U64();
        entry.globalRank = reader.I32();
        entry.score = reader.I32();
        // Each detail is one 32-bit number, so a count the remaining bytes cannot cover fails
        // before the loop starts.
        const uint32_t details = reader.Count(kMaxLeaderboardDetails, 4);
        for (uint32_t d = 0; d < details && reader.Ok(); ++d)
        {
            entry.details.push_back(reader.I32());
        }
        entry.name = reader.Text(4 * kMaxPersonaCodePoints);
        read.push_back(std::move(entry));
    }
    if (!reader.Done())
    {
        return false;
    }
    // The caller's list is replaced only now; a message that fails leaves its old entries in
    // place.
    entries = std::move(read);
    return true;
}

// Adds to a message the caller has begun and writes no type of its own. ReadFilters is the
// counterpart and likewise starts wherever the reader stands.
void WriteFilters(WireWriter& writer, const std::vector<LobbyFilter>& filters)
{
    writer.U32(static_cast<uint32_t>(filters.size()));
    for (const LobbyFilter& filter : filters)
    {
        writer.Text(filter.key).Text(filter.value).I32(filter.comparison);
    }
}

bool ReadFilters(WireReader& reader, std::vector<LobbyFilter>& filters)
{
    filters.clear();
    // Two empty texts and the comparison make 12 bytes, the least a filter can take.
    const uint32_t count = reader.Count(kMaxLobbyFilters, 12);
    for (uint32_t i = 0; i < count && reader.Ok(); ++i)
    {
        LobbyFilter filter;
        filter.key = reader.Text(kMaxLobbyKeySize);
        filter.value = reader.Text(kMaxLobbyValueSize);
        filter.comparison = reader.I32();
        // Only a filter that was read whole is judged. One cut short ends the loop, and the last
        // line reports it. On false the list may hold the filters read so far, so the caller must
        // not use it.
        if (reader.Ok() && !IsValidLobbyFilter(filter))
        {
            return false;
        }
        filters.push_back(std::move(filter));
    }
    return reader.Ok();
}

bool ReadNames(WireReader& reader, std::vector<std::string>& names)
{
    names.clear();
    // The 5 is a length prefix and one character. Two empty names fill 8 bytes, and 8 / 5 allows
    // only 1, so such a list fails here when nothing follows it.
    const uint32_t count = reader.Count(kMaxAchievementNames, 5);
    for (uint32_t i = 0; i < count && reader.Ok(); ++i)
    {
        std::string name = reader.Text(kMaxAchievementNameSize);
        if (reader.Ok() && !IsValidAchievementName(name))
        {
            return false;
        }
        names.push_back(std::move(name));
    }
    return reader.Ok();
}

// One structure serves all the requests, so what first, second or key stands for depends on the
// type, and fields a type does not carry keep their defaults. Lengths are limited here; whether a
// lobby key or value is allowed is tested by LobbyCore::SetData.
bool ReadLobbyRequest(const uint8_t* data, size_t size, LobbyRequest& request)
{
    WireReader reader(data, size);
    LobbyRequest read;
    read.type = static_cast<LobbyMessage>(reader.U8());
    switch (read.type)
    {
    case LobbyMessage::Hello:
        // This key gets the limit of a lobby value, 2048 bytes, not the 255 of a lobby key.
        read.key = reader.Text(kMaxLobbyValueSize);
        read.session = reader.U64();
        read.received = reader.U64();
        break;
    case LobbyMessage::Ping:
    case LobbyMessage::Bye:
        break;
    case LobbyMessage::Create:
        read.tag = reader.U32();
        read.first = reader.I32();
        read.second = reader.I32();
        break;
    case LobbyMessage::Join:
        read.tag = reader.U32();
        read.lobby = reader.U64();
        read.secret = reader.U64();
        break;
    case LobbyMessage::SetPlaces:
        read.lobby = reader.U64();
        // Places travel as single bytes, so they arrive as 0 to 255 and are never negative, unlike
        // the full 32-bit numbers other requests put into the same fields.
        read.first = reader.U8();
        read.second = reader.U8();
        break;
    case LobbyMessage::RemoveMember:
        read.lobby = reader.U64();
        read.member = reader.U64();
        break;
    case LobbyMessage::Leave:
        read.lobby = reader.U64();
        break;
    case LobbyMessage::SetData:
        read.lobby = reader.U64();
        read.key = reader.Text(kMaxLobbyKeySize);
        read.value = reader.Text(kMaxLobbyValueSize);
        break;
    case LobbyMessage::Search:
        read.tag = reader.U32();
        // An invalid filter refuses the whole request, not just that filter. The half-filled list
        // goes away with the local value.
        if (!ReadFilters(reader, read.filters))
            return false;
        break;
    case LobbyMessage::Packet:
        read.lobby = reader.U64();
        read.bytes = reader.Bytes(kMaxRelayedPacketSize);
        break;
    case LobbyMessage::RequestStats:
        read.tag = reader.U32();
        break;
    case LobbyMessage::CancelTicket:
        read.bytes = reader.Bytes(kAuthTicketSize);
        break;
    case LobbyMessage::StoreStats:
        read.tag = reader.U32();
        if (!ReadNames(reader, read.names))
            return false;
        break;
    case LobbyMessage::FindBoard:
        read.tag = reader.U32();
        read.key = reader.Text(kMaxAchievementNameSize);
        break;
    case LobbyMessage::Download:
        read.tag = reader.U32();
        read.lobby = reader.U64();
        read.first = reader.I32();
        read.second = reader.I32();
        read.third = reader.I32();
        break;
    case LobbyMessage::Upload:
    {
        read.tag = reader.U32();
        read.lobby = reader.U64();
        read.first = reader.I32();
        read.second = reader.I32();
        // The details have their own count, limited both by kMaxLeaderboardDetails and by the
        // bytes left.
        const uint32_t count = reader.Count(kMaxLeaderboardDetails, 4);
        for (uint32_t i = 0; i < count && reader.Ok(); ++i)
        {
            read.details.push_back(reader.I32());
        }
        break;
    }
    // Unknown bytes end here, and so do the types written by this side of the format, such as
    // Event, LobbyState and Entries: they are not requests.
    default:
        return false;
    }
    if (!reader.Done())
    {
        return false;
    }
    request = std::move(read);
    return true;
}

// Builds the answer to a request that could not be read, giving back its type and, where it has
// one, its tag, so that the sender can tell which request failed.
std::vector<uint8_t> WriteUnreadable(const uint8_t* request, size_t size)
{
    WireReader reader(request, size);
    const uint8_t type = reader.U8();
    uint32_t tag = 0;
    switch (static_cast<LobbyMessage>(type))
    {
    // The types whose fields in ReadLobbyRequest begin with a tag. A new request with a tag
    // belongs in this list too, or its answer carries tag 0.
    case LobbyMessage::Create:
    case LobbyMessage::Join:
    case LobbyMessage::Search:
    case LobbyMessage::RequestStats:
    case LobbyMessage::StoreStats:
    case LobbyMessage::FindBoard:
    case LobbyMessage::Download:
    case LobbyMessage::Upload:
        tag = reader.U32();
        break;
    default:
        break;
    }
    // A request cut off inside the tag is answered with tag 0; the type byte is still given back
    // as it was read.
    return WireWriter(LobbyMessage::Unreadable).U8(type).U32(reader.Ok() ? tag : 0).Get();
}

bool ReadUnreadable(const uint8_t* data, size_t size, uint8_t& type, uint32_t& tag)
{
    WireReader reader(data, size);
    if (static_cast<LobbyMessage>(reader.U8()) != LobbyMessage::Unreadable)
        return false;
    // Read into locals first, so type and tag keep their old values when the message is refused.
    const uint8_t readType = reader.U8();
    const uint32_t readTag = reader.U32();
    if (!reader.Done())
        return false;
    type = readType;
    tag = readTag;
    return true;
}

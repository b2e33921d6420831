/*
 * Records the relayed packets of ranked matches and turns a recording into a replay record.
 * Observe unscrambles and decodes packets, opens a recording at the host's ranked start, and then
 * passes messages and departures to Keep, which holds them to the room's memory limit. NoteDraw
 * may stamp the start data once. Take removes a recording from the map, and MakeReplayRecord maps
 * its senders to seated members. A lobby has at most one recording at a time.
 */
#include "LobbyService/MatchRecorder.h"

#include "net/MessageRouter.h"
#include "net/SteamDatagramConnection.h"
#include "online/GameSetup.h"

#include "Core/BitStream.h"
#include "Core/ByteReader.h"
#include "Core/ByteScrambler.h"
#include "Core/Crc32Trailer.h"
#include "Platform/LobbyWire.h"

namespace
{
constexpr int32_t kRankedGameType = 1;

// Compares the exact type id, which is what makes the static cast valid; the pointer lives as long
// as the message.
template <typename Message> const Message* As(const NetMessage& message)
{
    return message.GetTypeId() == Message::TypeId() ? static_cast<const Message*>(&message) : nullptr;
}

std::vector<uint8_t> Bytes(const Vector<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// With its place in the index.
size_t EntrySize(const MatchRecording::Entry& entry)
{
    // The fixed part is charged even for an empty payload, so a flood of tiny messages still
    // reaches the limit.
    return sizeof entry + entry.payload.size() + 48;
}
} // namespace

bool IsRankedMatchStart(const std::vector<uint8_t>& startData)
{
    ByteReader reader(startData.data(), startData.size());
    GameSetup setup;
    Vector<int32_t> turnOrder;
    uint64_t seed = 0;
    return ReadMatchStartData(reader, setup, turnOrder, seed) && setup.GetGameType() == kRankedGameType;
}

// Only the router's registry is used here, to decode, so it gets an empty connection pointer.
MatchRecorder::MatchRecorder(uint64_t networkKey, size_t roomBytes)
    : m_key(networkKey), m_roomBytes(roomBytes),
      m_router(std::make_unique<MessageRouter>(
          OwnedPtr<MessageRegistry>(new MessageRegistry(SharedPtr<DatagramConnection>()))))
{
}

MatchRecorder::~MatchRecorder() = default;

void MatchRecorder::Observe(uint64_t lobby, uint64_t host, uint64_t sender, const uint8_t* data, size_t size)
{
    const auto found = m_recordings.find(lobby);
    MatchRecording* recording = found != m_recordings.end() ? found->second.get() : nullptr;
    // Before a ranked start only the host's packets matter; after the end, none.
    if ((recording == nullptr && sender != host) || (recording != nullptr && recording->ended))
        return;
    constexpr uint32_t kType = SteamDatagramConnection::kTypeSize;
    // Room for the type and a 4-byte CRC; the upper bound keeps the 32-bit length cast below from
    // truncating.
    if (size < kType + 4 || size > UINT32_MAX)
    {
        ++m_unread;
        return;
    }
    uint32_t type = 0;
    for (uint32_t i = 0; i < kType; ++i)
        type |= static_cast<uint32_t>(data[i]) << (8 * i);
    // The ticket each stack sends first is the platform's, not the match's.
    if (type != SteamDatagramConnection::kDataPacket)
        return;
    // The checksum is tested on the unscrambled bytes, so a packet scrambled with another key
    // normally fails there and counts as unread.
    DataBlock plain = ByteScrambler::FromKey(m_key).Descramble(data + kType, static_cast<uint32_t>(size - kType));
    if (!VerifyCrc32(plain))
    {
        ++m_unread;
        return;
    }
    BitReader reader(plain.GetData(), plain.GetSize() * 8);
    const OwnedPtr<NetMessage> message = m_router->GetRegistry().Decode(reader);
    if (!message)
    {
        ++m_unread;
        return;
    }
    if (recording == nullptr)
    {
        const MatchStartMessage* start = As<MatchStartMessage>(*message);
        if (start == nullptr || !IsRankedMatchStart(Bytes(start->GetData())))
            return;
        auto made = std::make_unique<MatchRecording>();
        made->lobby = lobby;
        made->host = host;
        made->startData = Bytes(start->GetData());
        made->bytes = made->startData.size();
        // A copy: builds noted from here on do not reach this recording.
        made->builds = m_builds;
        recording = made.get();
        m_recordings[lobby] = std::move(made);
        return;
    }
    // Tested before the limit, so a match that went over it is still marked ended. An end message
    // from another member does not count.
    if (sender == host && As<MatchEndMessage>(*message) != nullptr)
    {
        recording->ended = true;
        return;
    }
    // What was kept went at the limit: nothing more is compared or kept.
    if (recording->overLimit)
        return;
    if (sender == host)
    {
        if (const MemberLeftMessage* left = As<MemberLeftMessage>(*message))
        {
            // One notice goes to each member: the departure stands once, at the first.
            if (recording->departures.insert(left->GetId()).second)
                Keep(*recording, MatchRecording::Entry{host, 0, {}, left->GetId()});
            return;
        }
    }
    // Other message types and channels are neither kept nor compared.
    const SequencedGameMessage* sequenced = As<SequencedGameMessage>(*message);
    if (sequenced == nullptr || sequenced->GetChannel() != 0)
        return;
    const uint64_t author = sequenced->GetSenderId();
    // The author wrote the message and the sender delivered this packet. Author and sequence
    // together identify a message, whoever delivers it.
    const auto position = recording->positions.find({author, sequenced->GetSequence()});
    const MatchRecording::Entry* original =
        position != recording->positions.end() ? &recording->entries[position->second] : nullptr;
    const std::vector<uint8_t> payload = Bytes(sequenced->GetPayload());
    // If member 5 sends sequence 9 and the host then relays it, the payloads are compared and
    // nothing is added. A relay that comes before its author's own copy has no original and marks
    // the match too.
    if (author != sender)
    {
        // The host relaying another's message: it must be that member's original, unchanged.
        if (sender != host || original == nullptr || original->payload != payload)
            recording->tampered = true;
        return;
    }
    // A message sent again (to each member, or once more unacknowledged) is kept once.
    if (original != nullptr)
    {
        if (original->payload != payload)
            recording->tampered = true;
        return;
    }
    Keep(*recording, MatchRecording::Entry{author, sequenced->GetSequence(), payload, 0});
}

// Shares the departures set with Observe, so whichever hears of a member first places the one
// entry. The host's own departure adds none.
void MatchRecorder::NoteDeparture(uint64_t lobby, uint64_t member)
{
    const auto found = m_recordings.find(lobby);
    MatchRecording* recording = found != m_recordings.end() ? found->second.get() : nullptr;
    if (recording == nullptr || recording->ended || recording->overLimit || member == recording->host)
        return;
    if (recording->departures.insert(member).second)
        Keep(*recording, MatchRecording::Entry{recording->host, 0, {}, member});
}

// Charges an entry against the room's bytes before adding it. The entry that would pass the limit
// is dropped along with the earlier ones, but the recording itself stays, so Find and Take still
// return it.
void MatchRecorder::Keep(MatchRecording& recording, MatchRecording::Entry entry)
{
    if (recording.overLimit)
        return;
    const size_t size = EntrySize(entry);
    if (recording.bytes + size > m_roomBytes)
    {
        recording.overLimit = true;
        // What was kept would not be replayed: it goes.
        recording.entries.clear();
        // Observe has to stop before its comparisons once this is empty: without the originals,
        // each relayed message would look altered.
        recording.positions.clear();
        return;
    }
    recording.bytes += size;
    // Entries are only appended, so an index holds until the whole list is cleared. A departure
    // has no sequence number and gets no position, or it would stand in for the host's message 0.
    if (entry.departed == 0)
        recording.positions[{entry.sender, entry.sequence}] = recording.entries.size();
    recording.entries.push_back(std::move(entry));
}

void MatchRecorder::NoteDraw(uint64_t lobby, uint64_t draw)
{
    const auto found = m_recordings.find(lobby);
    if (found == m_recordings.end() || found->second->drawn)
        return;
    MatchRecording& recording = *found->second;
    Vector<uint8_t> start;
    for (const uint8_t byte : recording.startData)
        start.PushBack(byte);
    if (StampMatchStartData(start, draw))
        recording.startData = Bytes(start);
    // Set even when the stamp fails: the start data then stays as it was and a later draw is
    // ignored.
    recording.drawn = true;
}

// The pointer is lent: the recorder owns the recording until Take.
const MatchRecording* MatchRecorder::Find(uint64_t lobby) const
{
    const auto found = m_recordings.find(lobby);
    return found != m_recordings.end() ? found->second.get() : nullptr;
}

std::vector<uint64_t> MatchRecorder::GetLobbies() const
{
    std::vector<uint64_t> lobbies;
    for (const auto& [lobby, recording] : m_recordings)
        lobbies.push_back(lobby);
    return lobbies;
}

std::unique_ptr<MatchRecording> MatchRecorder::Take(uint64_t lobby)
{
    const auto found = m_recordings.find(lobby);
    if (found == m_recordings.end())
        return nullptr;
    std::unique_ptr<MatchRecording> taken = std::move(found->second);
    // With the entry gone, the host's next ranked start in this lobby opens a new recording.
    m_recordings.erase(found);
    return taken;
}

bool MakeReplayRecord(const MatchRecording& recording, uint32_t serviceBuild, ReplayRecord& record,
                      std::string& error)
{
    // Nothing of an earlier use remains. After a later failure the record may still hold the
    // members found so far, which MatchVerification::Start reads.
    record = ReplayRecord();
    if (recording.overLimit)
    {
        error = "the match went over its recording limit";
        return false;
    }
    ByteReader reader(recording.startData.data(), recording.startData.size());
    GameSetup setup;
    Vector<int32_t> turnOrder;
    uint64_t seed = 0;
    if (!ReadMatchStartData(reader, setup, turnOrder, seed))
    {
        error = "the match start does not read";
        return false;
    }
    record.serviceBuild = serviceBuild;
    record.matchStart = recording.startData;
    std::map<uint64_t, uint8_t> indexOf;
    for (uint32_t seat = 0; seat < GameSetup::kNumSlots; ++seat)
    {
        const GameSetupPlayer* player = setup.GetSlot(seat).GetPlayer();
        // Empty slots, computers (id 0) and a second seat of the same user are skipped.
        if (player == nullptr || player->GetSteamId() == 0 || indexOf.count(player->GetSteamId()) != 0)
            continue;
        const auto build = recording.builds.find(player->GetSteamId());
        // Taken before the push, so it is the member's place in the list: users in seats 0 and 2
        // with a computer in seat 1 get indexes 0 and 1.
        indexOf[player->GetSteamId()] = static_cast<uint8_t>(record.members.size());
        // A member with no noted build gets 0, which AllMembersRanBuild refuses unless the
        // service's build is 0 as well.
        record.members.push_back(RecordedMember{player->GetSteamId(), seat,
                                                build != recording.builds.end() ? build->second : 0,
                                                kLobbyProtocolVersion});
    }
    const auto host = indexOf.find(recording.host);
    if (host == indexOf.end())
    {
        error = "the host holds no seat";
        return false;
    }
    record.host = host->second;
    for (const MatchRecording::Entry& entry : recording.entries)
    {
        // A departure's sender is the host, so it is looked up by the member who left.
        const auto member = indexOf.find(entry.departed != 0 ? entry.departed : entry.sender);
        if (member == indexOf.end())
        {
            error = "a message or departure of a member without a seat";
            return false;
        }
        record.entries.push_back(RecordedEntry{entry.departed != 0 ? RecordedKind::Departure : RecordedKind::Message,
                                               member->second, entry.payload});
    }
    // These bytes are thrown away: writing them only checks the record against the format's
    // bounds, so a bad one fails before a file is made.
    std::vector<uint8_t> bytes;
    return WriteReplayRecord(record, bytes, error);
}

bool AllMembersRanBuild(const ReplayRecord& record, uint32_t serviceBuild)
{
    for (const RecordedMember& member : record.members)
    {
        if (member.build != serviceBuild)
            return false;
    }
    // An empty list would pass the loop with nothing compared, so it is refused.
    return !record.members.empty();
}

/*
 * Turns room messages into bits and back. Each message's reading constructor must take its fields
 * in the order and widths its Write puts them, since nothing on the wire marks a field.
 * Variable-length fields carry a count first, which CountFits tests against the bits left. Reading
 * reports bad input through the reader's failed flag, not a return value, so an object built from
 * a failed reader must not be used.
 */
#include "net/ProtocolMessages.h"

namespace
{
constexpr uint32_t kCountWidth = 16;
constexpr uint32_t kMemberCountWidth = 3;

// A count that promises more fields than the bits left fails the reader, so nothing is allocated
// for it and the message is dropped whole.
bool CountFits(BitReader& reader, uint32_t count, uint32_t bitsEach)
{
    // A blob count of 1000 needs 8000 bits; with 800 left the reader fails. An exact fit passes.
    // The product is taken in 64 bits so it cannot wrap.
    if (reader.HasFailed() || static_cast<uint64_t>(count) * bitsEach > reader.BitsLeft())
    {
        reader.Fail();
        return false;
    }
    return true;
}
} // namespace

namespace MessageFields
{
void WriteId(BitWriter& writer, uint64_t value)
{
    // Low half first: 0x0000000500000007 goes out as 7, then 5.
    writer.Write(static_cast<uint32_t>(value), 32);
    writer.Write(static_cast<uint32_t>(value >> 32), 32);
}

uint64_t ReadId(BitReader& reader)
{
    const uint64_t low = reader.Read(32);
    const uint64_t high = reader.Read(32);
    return low | high << 32;
}

void WriteBlob(BitWriter& writer, const Vector<uint8_t>& bytes)
{
    // The blob must hold at most kMaximumCount bytes. That is not tested here but by the message's
    // FitsCounts, before writing.
    writer.Write(static_cast<uint32_t>(bytes.Size()), kCountWidth);
    for (const uint8_t byte : bytes)
    {
        writer.Write(byte, 8);
    }
}

Vector<uint8_t> ReadBlob(BitReader& reader)
{
    Vector<uint8_t> bytes;
    const uint32_t count = reader.Read(kCountWidth);
    if (!CountFits(reader, count, 8))
    {
        return bytes;
    }
    bytes.Resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        bytes[i] = static_cast<uint8_t>(reader.Read(8));
    }
    return bytes;
}

void WriteName(BitWriter& writer, const WideString& name)
{
    writer.Write(static_cast<uint32_t>(name.Length()), kCountWidth);
    for (const char16_t* unit = name.Begin(); unit != name.End(); ++unit)
    {
        // The count is in UTF-16 units, two bytes each, low byte first: 0x20AC goes out as AC, 20.
        writer.Write(static_cast<uint32_t>(*unit) & 0xFFu, 8);
        writer.Write(static_cast<uint32_t>(*unit) >> 8, 8);
    }
}

WideString ReadName(BitReader& reader)
{
    const uint32_t count = reader.Read(kCountWidth);
    if (!CountFits(reader, count, 16))
    {
        return WideString();
    }
    Vector<char16_t> units;
    units.Resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Read in its own statement because C++ does not fix which operand of | is evaluated
        // first.
        const uint32_t low = reader.Read(8);
        units[i] = static_cast<char16_t>(low | reader.Read(8) << 8);
    }
    // An empty name is valid input and leaves the reader good.
    return count == 0 ? WideString() : WideString(units.Begin(), count, count);
}
} // namespace MessageFields

RoomMembersMessage::RoomMembersMessage(BitReader& reader) : m_roomData(MessageFields::ReadBlob(reader))
{
    const uint32_t count = reader.Read(kMemberCountWidth);
    // Each member holds at least an id and a blob count.
    if (!CountFits(reader, count, 64 + kCountWidth))
    {
        return;
    }
    for (uint32_t i = 0; i < count && !reader.HasFailed(); ++i)
    {
        const uint64_t id = MessageFields::ReadId(reader);
        const Vector<uint8_t> data = MessageFields::ReadBlob(reader);
        // A member whose blob failed is still added, with empty data; the loop then stops and the
        // reader's flag condemns the whole message.
        m_members.PushBack(SharedPtr<RoomMember>(new RoomMember(id, WideString(), data)));
    }
}

void RoomMembersMessage::Write(BitWriter& writer) const
{
    MessageFields::WriteBlob(writer, m_roomData);
    writer.Write(static_cast<uint32_t>(m_members.Size()), kMemberCountWidth);
    for (const SharedPtr<RoomMember>& member : m_members)
    {
        MessageFields::WriteId(writer, member->GetNetworkId());
        MessageFields::WriteBlob(writer, member->GetData());
    }
}

bool RoomMembersMessage::FitsCounts() const
{
    // Seven members is the limit because 8 already needs a fourth bit.
    if (m_roomData.Size() > MessageFields::kMaximumCount || m_members.Size() > kMaximumMembers)
    {
        return false;
    }
    for (const SharedPtr<RoomMember>& member : m_members)
    {
        if (member->GetData().Size() > MessageFields::kMaximumCount)
        {
            return false;
        }
    }
    return true;
}

// Members are initialized in the order the class declares them, whatever the order written here.
// Reordering the fields in the class would therefore change the order of the reads and break the
// match with Write.
MemberDataMessage::MemberDataMessage(BitReader& reader)
    : m_id(MessageFields::ReadId(reader)), m_data(MessageFields::ReadBlob(reader)), m_replyRequested(reader.Read(1) != 0)
{
}

void MemberDataMessage::Write(BitWriter& writer) const
{
    MessageFields::WriteId(writer, m_id);
    MessageFields::WriteBlob(writer, m_data);
    writer.Write(m_replyRequested ? 1u : 0u, 1);
}

SequencedGameMessage::SequencedGameMessage(BitReader& reader)
    : m_sequence(reader.Read(32)), m_senderId(MessageFields::ReadId(reader)), m_channel(reader.Read(32)),
      m_payload(MessageFields::ReadBlob(reader))
{
}

void SequencedGameMessage::Write(BitWriter& writer) const
{
    writer.Write(m_sequence, 32);
    MessageFields::WriteId(writer, m_senderId);
    writer.Write(m_channel, 32);
    MessageFields::WriteBlob(writer, m_payload);
}

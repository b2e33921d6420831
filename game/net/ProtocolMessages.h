#pragma once
// The fourteen messages of a game room, in wire order: their index is the type index at the start
// of every datagram. Members send join requests, member data and sequenced messages to the host;
// the host sends the rest; between members only the host change travels.

#include "net/NetMessage.h"
#include "online/RoomMember.h"

#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "Core/WideString.h"

#include <cstdint>
#include <tuple>

// The field encodings shared by the messages. Counts are 16 bits wide; a reader whose count
// promises more than the bits left fails rather than allocating for it.
namespace MessageFields
{
constexpr uint32_t kMaximumCount = 65535;

void WriteId(BitWriter& writer, uint64_t value);
uint64_t ReadId(BitReader& reader);
void WriteBlob(BitWriter& writer, const Vector<uint8_t>& bytes);
Vector<uint8_t> ReadBlob(BitReader& reader);
void WriteName(BitWriter& writer, const WideString& name);
WideString ReadName(BitReader& reader);
} // namespace MessageFields

template <typename Self> class MessageOf : public NetMessage
{
public:
    static uint64_t TypeId() { return MessageTypeIdOf<Self>(); }
    uint64_t GetTypeId() const override { return TypeId(); }
};

// The four classes without fields.
template <typename Self> class EmptyMessageOf : public MessageOf<Self>
{
public:
    EmptyMessageOf() = default;
    explicit EmptyMessageOf(BitReader&) {}
    void Write(BitWriter&) const override {}
};

// A member's id, name and member data: a join request, or its announcement to the others.
template <typename Self> class MemberIntroductionOf : public MessageOf<Self>
{
public:
    MemberIntroductionOf(uint64_t id, const WideString& name, const Vector<uint8_t>& data)
        : m_id(id), m_name(name), m_data(data)
    {
    }
    explicit MemberIntroductionOf(BitReader& reader)
        : m_id(MessageFields::ReadId(reader)), m_name(MessageFields::ReadName(reader)),
          m_data(MessageFields::ReadBlob(reader))
    {
    }
    void Write(BitWriter& writer) const override
    {
        MessageFields::WriteId(writer, m_id);
        MessageFields::WriteName(writer, m_name);
        MessageFields::WriteBlob(writer, m_data);
    }
    bool FitsCounts() const override
    {
        return m_name.Length() <= MessageFields::kMaximumCount && m_data.Size() <= MessageFields::kMaximumCount;
    }

    uint64_t GetId() const { return m_id; }
    const WideString& GetName() const { return m_name; }
    const Vector<uint8_t>& GetData() const { return m_data; }

private:
    uint64_t m_id;
    WideString m_name;
    Vector<uint8_t> m_data;
};

// One member's id alone.
template <typename Self> class MemberIdOf : public MessageOf<Self>
{
public:
    explicit MemberIdOf(uint64_t id) : m_id(id) {}
    explicit MemberIdOf(BitReader& reader) : m_id(MessageFields::ReadId(reader)) {}
    void Write(BitWriter& writer) const override { MessageFields::WriteId(writer, m_id); }
    uint64_t GetId() const { return m_id; }

private:
    uint64_t m_id;
};

// One blob alone.
template <typename Self> class DataOf : public MessageOf<Self>
{
public:
    explicit DataOf(const Vector<uint8_t>& data) : m_data(data) {}
    explicit DataOf(BitReader& reader) : m_data(MessageFields::ReadBlob(reader)) {}
    void Write(BitWriter& writer) const override { MessageFields::WriteBlob(writer, m_data); }
    bool FitsCounts() const override { return m_data.Size() <= MessageFields::kMaximumCount; }
    const Vector<uint8_t>& GetData() const { return m_data; }

private:
    Vector<uint8_t> m_data;
};

class JoinRequestMessage final : public MemberIntroductionOf<JoinRequestMessage>
{
public:
    using MemberIntroductionOf::MemberIntroductionOf;
};

// The room data and the members, host first. Names do not travel: members read back have none.
class RoomMembersMessage final : public MessageOf<RoomMembersMessage>
{
public:
    // The member count has 3 bits.
    static constexpr uint32_t kMaximumMembers = 7;

    RoomMembersMessage(const Vector<uint8_t>& roomData, const Vector<SharedPtr<RoomMember>>& members)
        : m_roomData(roomData), m_members(members)
    {
    }
    explicit RoomMembersMessage(BitReader& reader);
    void Write(BitWriter& writer) const override;
    bool FitsCounts() const override;

    const Vector<uint8_t>& GetRoomData() const { return m_roomData; }
    const Vector<SharedPtr<RoomMember>>& GetMembers() const { return m_members; }

private:
    Vector<uint8_t> m_roomData;
    Vector<SharedPtr<RoomMember>> m_members;
};

class JoinRefusedMessage final : public EmptyMessageOf<JoinRefusedMessage>
{
public:
    using EmptyMessageOf::EmptyMessageOf;
};

class MemberJoinedMessage final : public MemberIntroductionOf<MemberJoinedMessage>
{
public:
    using MemberIntroductionOf::MemberIntroductionOf;
};

class MemberLeftMessage final : public MemberIdOf<MemberLeftMessage>
{
public:
    using MemberIdOf::MemberIdOf;
};

class MemberDataMessage final : public MessageOf<MemberDataMessage>
{
public:
    MemberDataMessage(uint64_t id, const Vector<uint8_t>& data, bool replyRequested)
        : m_id(id), m_data(data), m_replyRequested(replyRequested)
    {
    }
    explicit MemberDataMessage(BitReader& reader);
    void Write(BitWriter& writer) const override;
    bool FitsCounts() const override { return m_data.Size() <= MessageFields::kMaximumCount; }

    uint64_t GetId() const { return m_id; }
    const Vector<uint8_t>& GetData() const { return m_data; }
    bool IsReplyRequested() const { return m_replyRequested; }

private:
    uint64_t m_id;
    Vector<uint8_t> m_data;
    bool m_replyRequested;
};

class HandshakeReplyMessage final : public MessageOf<HandshakeReplyMessage>
{
public:
    explicit HandshakeReplyMessage(bool accepted) : m_accepted(accepted) {}
    explicit HandshakeReplyMessage(BitReader& reader) : m_accepted(reader.Read(1) != 0) {}
    void Write(BitWriter& writer) const override { writer.Write(m_accepted ? 1u : 0u, 1); }
    bool IsAccepted() const { return m_accepted; }

private:
    bool m_accepted;
};

class RoomDataMessage final : public DataOf<RoomDataMessage>
{
public:
    using DataOf::DataOf;
};

class MatchStartMessage final : public DataOf<MatchStartMessage>
{
public:
    using DataOf::DataOf;
};

class MatchEndMessage final : public EmptyMessageOf<MatchEndMessage>
{
public:
    using EmptyMessageOf::EmptyMessageOf;
};

// A numbered message of the match from one member, relayed by the host unchanged.
class SequencedGameMessage final : public MessageOf<SequencedGameMessage>
{
public:
    SequencedGameMessage(uint32_t sequence, uint64_t senderId, uint32_t channel, const Vector<uint8_t>& payload)
        : m_sequence(sequence), m_senderId(senderId), m_channel(channel), m_payload(payload)
    {
    }
    explicit SequencedGameMessage(BitReader& reader);
    void Write(BitWriter& writer) const override;
    bool FitsCounts() const override { return m_payload.Size() <= MessageFields::kMaximumCount; }

    uint32_t GetSequence() const { return m_sequence; }
    uint64_t GetSenderId() const { return m_senderId; }
    uint32_t GetChannel() const { return m_channel; }
    const Vector<uint8_t>& GetPayload() const { return m_payload; }

private:
    uint32_t m_sequence;
    uint64_t m_senderId;
    uint32_t m_channel;
    Vector<uint8_t> m_payload;
};

class MemberRemovedMessage final : public EmptyMessageOf<MemberRemovedMessage>
{
public:
    using EmptyMessageOf::EmptyMessageOf;
};

class HostChangedMessage final : public MemberIdOf<HostChangedMessage>
{
public:
    using MemberIdOf::MemberIdOf;
};

class AckMessage final : public EmptyMessageOf<AckMessage>
{
public:
    using EmptyMessageOf::EmptyMessageOf;
};

// Every peer registers these in this order; the position is the wire index.
using ProtocolMessageTypes =
    std::tuple<JoinRequestMessage, RoomMembersMessage, JoinRefusedMessage, MemberJoinedMessage, MemberLeftMessage,
               MemberDataMessage, HandshakeReplyMessage, RoomDataMessage, MatchStartMessage, MatchEndMessage,
               SequencedGameMessage, MemberRemovedMessage, HostChangedMessage, AckMessage>;
constexpr uint32_t kProtocolMessageTypeCount = std::tuple_size_v<ProtocolMessageTypes>;

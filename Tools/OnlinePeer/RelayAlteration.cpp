/*
 * Wraps the connections a room uses so that one chosen sequenced message leaves with a byte more
 * than its sender gave it. Each outgoing datagram is decoded on the way to the inner connection;
 * if it is a copy of the chosen message a re-encoded one takes its place, otherwise the original
 * goes out untouched. Connections made by one RelayAlteration share its count and its choice, so
 * copies to different members are altered alike. They refer back to it, so it must outlive them.
 */
#include "OnlinePeer/RelayAlteration.h"

#include "Core/BitStream.h"

namespace
{
// Passes everything to the member's stack, sending what the alteration makes of each datagram.
class AlteringConnection final : public DatagramConnection
{
public:
    AlteringConnection(SharedPtr<DatagramConnection> inner, RelayAlteration& alteration)
        : m_inner(std::move(inner)), m_alteration(alteration)
    {
    }
    uint32_t GetHeaderOverhead() const override { return m_inner->GetHeaderOverhead(); }
    bool IsReliable() const override { return m_inner->IsReliable(); }
    bool IsConnected() override { return m_inner->IsConnected(); }
    void Send(const DatagramBuffer& datagram) override
    {
        DatagramBuffer altered;
        m_inner->Send(m_alteration.Alter(datagram, altered) ? altered : datagram);
    }
    OwnedPtr<DatagramBuffer> Receive() override { return m_inner->Receive(); }
    void RegisterStatistics(NetworkStatisticList& list) override { m_inner->RegisterStatistics(list); }

private:
    SharedPtr<DatagramConnection> m_inner;
    RelayAlteration& m_alteration;
};

// Never sends or receives: the codec's registry only reads and writes messages.
class NoConnection final : public DatagramConnection
{
public:
    uint32_t GetHeaderOverhead() const override { return 0; }
    bool IsReliable() const override { return true; }
    bool IsConnected() override { return false; }
    void Send(const DatagramBuffer&) override {}
    OwnedPtr<DatagramBuffer> Receive() override { return OwnedPtr<DatagramBuffer>(); }
    void RegisterStatistics(NetworkStatisticList&) override {}
};
} // namespace

RelayAlteration::RelayAlteration(const PlatformServices& services, uint32_t wanted, Report report)
    : m_services(services), m_wanted(wanted), m_report(std::move(report)),
      m_codec(std::make_unique<MessageRouter>(OwnedPtr<MessageRegistry>(
          new MessageRegistry(SharedPtr<DatagramConnection>(new NoConnection())))))
{
}

SharedPtr<DatagramConnection> RelayAlteration::Wrap(const SharedPtr<DatagramConnection>& inner)
{
    return SharedPtr<DatagramConnection>(new AlteringConnection(inner, *this));
}

RoomContext::ConnectionMaker RelayAlteration::MakeConnections(RoomContext::ConnectionMaker inner)
{
    // Captures this as well as the inner maker, so the returned maker must not be called once this
    // object is gone.
    return [this, inner = std::move(inner)](uint64_t member, SteamPacketQueues& inbox) {
        return Wrap(inner(member, inbox));
    };
}

bool RelayAlteration::Alter(const DatagramBuffer& datagram, DatagramBuffer& altered)
{
    if (m_wanted == 0)
    {
        return false;
    }
    // The reader's length is in bits: a 12-byte datagram gives 96.
    BitReader reader(datagram.GetData(), datagram.GetSize() * 8);
    const OwnedPtr<NetMessage> message = m_codec->GetRegistry().Decode(reader);
    if (!message || message->GetTypeId() != SequencedGameMessage::TypeId())
    {
        return false;
    }
    const auto& sequenced = static_cast<const SequencedGameMessage&>(*message);
    // The peer's own commands also pass here; the sender id keeps them out of the count, leaving
    // only those relayed for others.
    if (sequenced.GetChannel() != 0 || sequenced.GetSenderId() == m_services.GetSteamID())
    {
        return false;
    }
    const std::pair<uint64_t, uint32_t> key(sequenced.GetSenderId(), sequenced.GetSequence());
    // Copies for further members repeat the sender and sequence, so the insert fails and they
    // don't count. With m_wanted 2, keys (A,1), (A,1), (B,1) choose (B,1), and the report runs
    // once, at its first copy.
    if (m_seen.insert(key).second && m_seen.size() == m_wanted)
    {
        m_altered = key;
        if (m_report)
        {
            m_report(sequenced);
        }
    }
    if (key != m_altered)
    {
        return false;
    }
    // Sender and sequence are kept, so only the payload differs: 8 bytes become 9.
    Vector<uint8_t> payload = sequenced.GetPayload();
    payload.PushBack(0);
    BitWriter writer;
    m_codec->GetRegistry().Encode(SequencedGameMessage(sequenced.GetSequence(), sequenced.GetSenderId(), 0, payload),
                                  writer);
    altered = DatagramBuffer(writer.GetData(), writer.ByteSize());
    return true;
}

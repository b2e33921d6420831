/*
 * Turns messages into datagrams and back for one connection. A type's index is its place in
 * registration order, and that index travels, so both ends must register the same types in the
 * same order. Send encodes into the outgoing queue; Update decodes one received datagram,
 * dispatches it, then empties the queue. The registry owns the registered factories and handlers
 * and the queued writers, and deletes them itself.
 */
#include "net/MessageRegistry.h"

#include <cstdio>

MessageRegistry::MessageRegistry(const SharedPtr<DatagramConnection>& connection) : m_connection(connection) {}

MessageRegistry::~MessageRegistry()
{
    // Tells an Update still on the stack that its registry is gone, through a flag that lives in
    // that call's frame.
    if (m_destroyedDuringUpdate != nullptr)
    {
        *m_destroyedDuringUpdate = true;
    }
    for (Entry& entry : m_types)
    {
        delete entry.handler;
        delete entry.factory;
    }
    while (!m_outgoing.IsEmpty())
    {
        delete m_outgoing.PopFront();
    }
}

void MessageRegistry::Register(uint64_t typeId, OwnedPtr<MessageFactory> factory, OwnedPtr<MessageHandler> handler)
{
    // The width grows each time the count passes a power of two.
    const uint32_t n = m_count;
    // The second type makes the width 1, the third 2, the fifth 3 and the ninth 4, so fourteen
    // types take 4 bits. A single type needs no index at all.
    if (n > 0 && (n & (n - 1)) == 0)
    {
        ++m_width;
    }
    m_indexOf.Insert(typeId, n);
    m_types.PushBack(Entry{typeId, factory.Detach(), handler.Detach()});
    m_count = n + 1;
}

bool MessageRegistry::Encode(const NetMessage& message, BitWriter& writer) const
{
    // Both tests come before the first write, so a refused message leaves the writer as it was.
    if (!m_indexOf.Contains(message.GetTypeId()) || !message.FitsCounts())
    {
        return false;
    }
    if (m_width > 0)
    {
        writer.Write(m_indexOf.Get(message.GetTypeId()), m_width);
    }
    message.Write(writer);
    return true;
}

bool MessageRegistry::Send(const NetMessage& message)
{
    OwnedPtr<BitWriter> writer(new BitWriter());
    if (!Encode(message, *writer))
    {
        std::fprintf(stderr, "network: a message of a type not registered, or with a field over its count, was not sent\n");
        return false;
    }
    m_outgoing.PushBack(writer.Detach());
    return true;
}

OwnedPtr<NetMessage> MessageRegistry::Decode(BitReader& reader) const
{
    const uint32_t index = m_width > 0 ? reader.Read(m_width) : 0;
    // The width can express more than the count: with fourteen types in 4 bits, 14 and 15 name
    // nothing. With no types, index 0 is refused here as well.
    if (reader.HasFailed() || index >= m_count)
    {
        return OwnedPtr<NetMessage>();
    }
    OwnedPtr<NetMessage> message(m_types[index].factory->Create(reader));
    if (reader.HasFailed())
    {
        return OwnedPtr<NetMessage>();
    }
    return message;
}

void MessageRegistry::Dispatch(const NetMessage& message)
{
    if (m_indexOf.Contains(message.GetTypeId()))
    {
        // The handler may destroy this registry, so no member may be touched after this call.
        m_types[m_indexOf.Get(message.GetTypeId())].handler->Handle(message);
    }
}

void MessageRegistry::Update()
{
    const OwnedPtr<DatagramBuffer> datagram = m_connection->Receive();
    if (datagram)
    {
        BitReader reader(datagram->GetData(), datagram->GetSize() * 8);
        const OwnedPtr<NetMessage> message = Decode(reader);
        if (message)
        {
            // The flag is local because members cannot be read once the registry is destroyed. If
            // a handler calls Update again and the registry dies in the inner call, that call
            // passes the news to the outer flag, and both return.
            bool destroyed = false;
            bool* const outer = m_destroyedDuringUpdate;
            m_destroyedDuringUpdate = &destroyed;
            Dispatch(*message);
            if (destroyed)
            {
                if (outer != nullptr)
                {
                    *outer = true;
                }
                return;
            }
            m_destroyedDuringUpdate = outer;
        }
        else
        {
            // A hostile or broken peer could send these every frame: one line per peer is enough.
            if (m_dropped == 0)
            {
                std::fprintf(stderr,
                             "network: a datagram of %u bytes from a peer is not a whole message and was dropped; "
                             "further ones from this peer are dropped silently\n",
                             datagram->GetSize());
            }
            ++m_dropped;
        }
    }
    while (!m_outgoing.IsEmpty())
    {
        const OwnedPtr<BitWriter> writer(m_outgoing.PopFront());
        const DatagramBuffer bytes(writer->GetData(), writer->ByteSize());
        m_connection->Send(bytes);
    }
}

bool MessageRegistry::IsConnected()
{
    return m_connection->IsConnected();
}

void MessageRegistry::RegisterStatistics(NetworkStatisticList& list)
{
    m_connection->RegisterStatistics(list);
}

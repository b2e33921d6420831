#pragma once
// The message layer of one remote peer: one message becomes one datagram (its type index, then its
// fields) and back. Sent messages wait in a queue until the next Update. Main thread only.

#include "net/DatagramConnection.h"
#include "net/NetMessage.h"

#include "Core/HashMap.h"
#include "Core/List.h"
#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"

#include <cstdint>

class MessageRegistry
{
public:
    explicit MessageRegistry(const SharedPtr<DatagramConnection>& connection);
    MessageRegistry(const MessageRegistry&) = delete;
    MessageRegistry& operator=(const MessageRegistry&) = delete;
    // Queued datagrams are discarded unsent.
    ~MessageRegistry();

    // Appends a type at the next index; the index width grows to hold it. Types are registered
    // before any message travels.
    void Register(uint64_t typeId, OwnedPtr<MessageFactory> factory, OwnedPtr<MessageHandler> handler);

    // The type index, then the fields. False, writing nothing, for a type not registered or a field
    // over its count.
    bool Encode(const NetMessage& message, BitWriter& writer) const;
    // Encodes at once and queues the datagram for the next Update; the caller keeps the message.
    // False, queueing nothing, when Encode refuses it.
    bool Send(const NetMessage& message);
    // Takes at most one received datagram and hands its message to its type's handler, then sends
    // every queued datagram, those queued by the handler included. A handler may destroy this
    // registry (through its router): the update then returns at once, touching nothing.
    void Update();
    // The message of a datagram, or null when its index names no type or a field does not fit the
    // bits (trailing bits are ignored).
    OwnedPtr<NetMessage> Decode(BitReader& reader) const;
    void Dispatch(const NetMessage& message);
    bool IsConnected();
    void RegisterStatistics(NetworkStatisticList& list);

    uint32_t GetTypeCount() const { return m_count; }
    uint32_t GetIndexWidth() const { return m_width; }
    uint32_t GetDroppedCount() const { return m_dropped; }

private:
    struct Entry
    {
        uint64_t typeId;
        MessageFactory* factory;
        MessageHandler* handler;
    };

    SharedPtr<DatagramConnection> m_connection;
    Vector<Entry> m_types;
    HashMap<uint64_t, uint32_t> m_indexOf;
    uint32_t m_count = 0;
    uint32_t m_width = 0;
    List<BitWriter*> m_outgoing;
    uint32_t m_dropped = 0;
    // Set by the destructor while an update dispatches; one per nested update, innermost first.
    bool* m_destroyedDuringUpdate = nullptr;
};

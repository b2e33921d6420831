#pragma once
// The typed layer over one peer's datagrams: a message writes its fields to a bit stream, and its
// class's factory reads them back. The type identity only finds a class in a registry; it never
// travels.

#include "Core/BitStream.h"

#include <cstdint>

class NetMessage
{
public:
    virtual ~NetMessage() = default;
    virtual uint64_t GetTypeId() const = 0;
    // The fields in wire order, without the type index.
    virtual void Write(BitWriter& writer) const = 0;
    // False when a field does not fit its count (a blob or name over 65,535); such a message is
    // refused at the sender.
    virtual bool FitsCounts() const { return true; }
};

// A value unique to each class within the process: the address of a byte of its own.
template <typename Message> uint64_t MessageTypeIdOf()
{
    static const char tag = 0;
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&tag));
}

class MessageFactory
{
public:
    virtual ~MessageFactory() = default;
    // A new message read from the reader, owned by the caller; the caller tests the reader.
    virtual NetMessage* Create(BitReader& reader) = 0;
};

class MessageHandler
{
public:
    virtual ~MessageHandler() = default;
    virtual void Handle(const NetMessage& message) = 0;
};

// A class's factory: every message class has a constructor from a BitReader.
template <typename Message> class MessageFactoryOf final : public MessageFactory
{
public:
    NetMessage* Create(BitReader& reader) override { return new Message(reader); }
};

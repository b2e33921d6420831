// Arbitrary datagrams from one peer through its registry's Update, with a listener on every one of
// the router's fourteen types. Whatever reaches a listener must be a whole message: encoded again,
// its bits are the leading bits of the datagram it came from.
// Input: datagrams, each a 16-bit little-endian length and that many bytes (the last one cut short).
#include "net/MessageRouter.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Hands out the queued datagrams from the front, one per Receive, and an empty pointer once none
// are left. The one last handed out stays in current, where the listeners read it, so a listener
// has to run before the next Receive replaces it.
class OfferedConnection final : public DatagramConnection
{
public:
    uint32_t GetHeaderOverhead() const override { return 0; }
    bool IsReliable() const override { return true; }
    bool IsConnected() override { return true; }
    void Send(const DatagramBuffer&) override {}
    OwnedPtr<DatagramBuffer> Receive() override
    {
        if (offered.empty())
        {
            return OwnedPtr<DatagramBuffer>();
        }
        current = std::move(offered.front());
        offered.pop_front();
        return OwnedPtr<DatagramBuffer>(new DatagramBuffer(current.data(), static_cast<uint32_t>(current.size())));
    }
    void RegisterStatistics(NetworkStatisticList&) override {}

    std::deque<Bytes> offered;
    Bytes current;
};

// Connects one listener per entry of ProtocolMessageTypes and stops the process with a trap as
// soon as a delivered message fails the comparison.
class WholeMessageCheck
{
public:
    WholeMessageCheck(MessageRouter& router, const OfferedConnection& connection)
        : m_connection(connection), m_router(&router)
    {
        ConnectAll(router, std::make_index_sequence<kProtocolMessageTypeCount>());
    }

private:
    // Encodes the message again and compares only as many bits as that gives. A 13-bit message
    // from a two-byte datagram is checked on bits 0 to 12, and the last three may hold anything.
    template <typename Message> void On(const Message& message)
    {
        BitWriter writer;
        if (!m_router->GetRegistry().Encode(message, writer))
        {
            __builtin_trap();
        }
        const Bytes& datagram = m_connection.current;
        const uint32_t bits = writer.GetLength();
        // Must come before the loop, which would otherwise index past the end of the datagram.
        if (bits > datagram.size() * 8)
        {
            __builtin_trap();
        }
        for (uint32_t bit = 0; bit < bits; ++bit)
        {
            // Bits count from the lowest of each byte: bit 10 is bit 2 of byte 1.
            if (((writer.GetData()[bit / 8] ^ datagram[bit / 8]) >> (bit % 8) & 1u) != 0)
            {
                __builtin_trap();
            }
        }
    }
    template <std::size_t... Index> void ConnectAll(MessageRouter& router, std::index_sequence<Index...>)
    {
        (Connect<std::tuple_element_t<Index, ProtocolMessageTypes>>(router), ...);
    }
    template <typename Message> void Connect(MessageRouter& router)
    {
        MessageRouter::Listener<Message> listener = MakeDelegate(this, &WholeMessageCheck::On<Message>);
        router.Connect<Message>(listener);
        // The listeners differ in type; shared_ptr<void> lets one vector hold them all and still
        // destroys each as its own type.
        m_keep.push_back(std::make_shared<MessageRouter::Listener<Message>>(listener));
    }

    const OfferedConnection& m_connection;
    MessageRouter* m_router;
    std::vector<std::shared_ptr<void>> m_keep;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The plain pointer is for filling and watching the queue; shared owns the object.
    auto* connection = new OfferedConnection();
    const SharedPtr<DatagramConnection> shared(connection);
    size_t at = 0;
    // A single byte left at the end cannot hold a length and is ignored.
    while (at + 2 <= size)
    {
        const size_t length = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        connection->offered.emplace_back(data + at, data + at + take);
        at += take;
    }
    MessageRouter router(OwnedPtr<MessageRegistry>(new MessageRegistry(shared)));
    // The listeners have to be connected before the first Update, or messages would go by
    // unchecked.
    WholeMessageCheck check(router, *connection);
    while (!connection->offered.empty())
    {
        router.Update();
    }
    return 0;
}

#pragma once
// What the message tests share: a router over a scripted connection, and a listener on every one of
// its fourteen signals that records the index of each message it is handed.

#include "net/MessageRouter.h"

#include "NetTestRig.h"

#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace MessageTest
{
using NetTest::Bytes;

template <typename Message, std::size_t Index = 0> constexpr uint32_t IndexOf()
{
    if constexpr (std::is_same_v<std::tuple_element_t<Index, ProtocolMessageTypes>, Message>)
    {
        return Index;
    }
    else
    {
        return IndexOf<Message, Index + 1>();
    }
}

inline Bytes Encoded(const MessageRegistry& registry, const NetMessage& message)
{
    BitWriter writer;
    EXPECT_TRUE(registry.Encode(message, writer));
    return Bytes(writer.GetData(), writer.GetData() + writer.ByteSize());
}

// Calls every listener it is given with the index of the type it heard.
class Recorder
{
public:
    explicit Recorder(MessageRouter& router) { ConnectAll(router, std::make_index_sequence<kProtocolMessageTypeCount>()); }

    std::vector<uint32_t> heard;
    // Called with each message as it arrives.
    std::function<void(const NetMessage&)> onMessage;

private:
    template <typename Message> void On(const Message& message)
    {
        heard.push_back(IndexOf<Message>());
        if (onMessage)
        {
            onMessage(message);
        }
    }
    template <std::size_t... Index> void ConnectAll(MessageRouter& router, std::index_sequence<Index...>)
    {
        (Connect<std::tuple_element_t<Index, ProtocolMessageTypes>>(router), ...);
    }
    template <typename Message> void Connect(MessageRouter& router)
    {
        MessageRouter::Listener<Message> listener = MakeDelegate(this, &Recorder::On<Message>);
        router.Connect<Message>(listener);
        m_listeners.push_back(std::shared_ptr<void>(new MessageRouter::Listener<Message>(listener),
                                                    [](void* p) { delete static_cast<MessageRouter::Listener<Message>*>(p); }));
    }

    std::vector<std::shared_ptr<void>> m_listeners;
};

// A router over a scripted connection whose datagrams a test offers and reads back.
struct RouterRig
{
    RouterRig()
        : connection(new NetTest::ScriptedConnection()), shared(connection),
          router(OwnedPtr<MessageRegistry>(new MessageRegistry(shared)))
    {
    }

    NetTest::ScriptedConnection* connection;
    SharedPtr<DatagramConnection> shared;
    MessageRouter router;
};
} // namespace MessageTest

#pragma once
// One remote peer's message front: owns the peer's registry with the fourteen room messages
// registered in wire order, and hands each received message to the listeners of its own type,
// already as its class. Listeners are held weakly: one whose owner is gone is skipped.

#include "net/MessageRegistry.h"
#include "net/ProtocolMessages.h"

#include "Core/Signal.h"

#include <cstddef>
#include <tuple>
#include <utility>

class MessageRouter
{
public:
    template <typename Message> using Listener = SignalListener<const Message&>;

    // Takes the registry over and registers the fourteen types into it.
    explicit MessageRouter(OwnedPtr<MessageRegistry> registry);
    MessageRouter(const MessageRouter&) = delete;
    MessageRouter& operator=(const MessageRouter&) = delete;
    ~MessageRouter();

    // At most one received message reaches its listeners, then every queued datagram leaves.
    void Update() { m_registry->Update(); }
    // Encoded and queued at once; the caller keeps the message. False when refused (see Encode).
    bool Send(const NetMessage& message) { return m_registry->Send(message); }
    bool IsConnected() { return m_registry->IsConnected(); }
    void RegisterStatistics(NetworkStatisticList& list) { m_registry->RegisterStatistics(list); }

    template <typename Message> void Connect(const Listener<Message>& listener)
    {
        SignalOf<Message>().Connect(listener);
    }
    template <typename Message> void Disconnect(const Listener<Message>& listener)
    {
        SignalOf<Message>().Disconnect(listener);
    }

    const MessageRegistry& GetRegistry() const { return *m_registry; }

private:
    template <typename Types> struct SignalsOf;
    template <typename... Messages> struct SignalsOf<std::tuple<Messages...>>
    {
        using Type = std::tuple<Signal<const Messages&>...>;
    };

    template <typename Message> Signal<const Message&>& SignalOf()
    {
        return std::get<Signal<const Message&>>(*m_signals);
    }
    template <typename Message> void Emit(const Message& message) { SignalOf<Message>().Emit(message); }
    template <typename Message> void RegisterType();
    template <std::size_t... Index> void RegisterTypes(std::index_sequence<Index...>)
    {
        (RegisterType<std::tuple_element_t<Index, ProtocolMessageTypes>>(), ...);
    }

    OwnedPtr<MessageRegistry> m_registry;
    OwnedPtr<typename SignalsOf<ProtocolMessageTypes>::Type> m_signals;
};

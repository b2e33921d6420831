#include "net/MessageRouter.h"

namespace
{
// Forwards a decoded message, as its own class, to the router's emission of that type.
template <typename Message> class RouterHandler final : public MessageHandler
{
public:
    explicit RouterHandler(const SharedPtr<Delegate<void(const Message&)>>& emit) : m_emit(emit) {}
    void Handle(const NetMessage& message) override
    {
        // A listener may destroy the router, and with it this handler: the delegate lives on until
        // its call has returned.
        const SharedPtr<Delegate<void(const Message&)>> emit = m_emit;
        emit->Invoke(static_cast<const Message&>(message));
    }

private:
    SharedPtr<Delegate<void(const Message&)>> m_emit;
};
} // namespace

template <typename Message> void MessageRouter::RegisterType()
{
    const SharedPtr<Delegate<void(const Message&)>> emit = MakeDelegate(this, &MessageRouter::Emit<Message>);
    m_registry->Register(Message::TypeId(), OwnedPtr<MessageFactory>(new MessageFactoryOf<Message>()),
                         OwnedPtr<MessageHandler>(new RouterHandler<Message>(emit)));
}

MessageRouter::MessageRouter(OwnedPtr<MessageRegistry> registry)
    : m_registry(std::move(registry)), m_signals(new typename SignalsOf<ProtocolMessageTypes>::Type())
{
    RegisterTypes(std::make_index_sequence<kProtocolMessageTypeCount>());
}

MessageRouter::~MessageRouter()
{
    // The signals go before the registry, whose handlers still point at this router.
    m_signals = OwnedPtr<typename SignalsOf<ProtocolMessageTypes>::Type>();
    m_registry = OwnedPtr<MessageRegistry>();
}

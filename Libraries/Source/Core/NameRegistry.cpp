/*
 * Forwards connecting, disconnecting, emitting and the listener test to one signal, which Get
 * builds on its first call so that static initialisers can use it.
 */
#include "Core/NameRegistry.h"

Signal<String, uint64_t>& NameRegistry::Get()
{
    static Signal<String, uint64_t> registry;
    return registry;
}

void NameRegistry::Connect(Listener listener)
{
    Get().Connect(listener);
}

void NameRegistry::Disconnect(Listener listener)
{
    Get().Disconnect(listener);
}

void NameRegistry::Emit(const String& text, uint64_t hash)
{
    Get().EmitDirect(text, hash);
}

bool NameRegistry::HasListeners()
{
    return !Get().GetListeners().IsEmpty();
}

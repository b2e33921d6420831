// The global signal on which every HashedName built from text announces (text, hash), so that a
// tool can map hashes back to names. The game itself connects no listener.
#pragma once

#include "Core/Signal.h"
#include "Core/String.h"

#include <cstdint>

class NameRegistry
{
public:
    using Listener = SignalListener<String, uint64_t>;

    // Exists from first use (before any static name is built) until exit.
    static Signal<String, uint64_t>& Get();

    // Held weakly: the caller keeps the listener alive and disconnects it before releasing it.
    static void Connect(Listener listener);
    static void Disconnect(Listener listener);
    // Calls every connected listener over the live list, in connection order.
    static void Emit(const String& text, uint64_t hash);
    static bool HasListeners();
};

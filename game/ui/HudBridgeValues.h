#pragma once
// The values the HUD bridge's source files hand to the HUD movie, and the one checked player lookup.

#include "Core/WideString.h"
#include "Movie/GFxValue.h"
#include "model/MatchSession.h"

#include <cstdint>

namespace HudBridge
{
// A number is made from an unsigned 32-bit value: -1 arrives as 4294967295.
inline GFxValue Number(int64_t value)
{
    return GFxValue(static_cast<double>(static_cast<uint32_t>(value)));
}
inline GFxValue Signed(int32_t value)
{
    return GFxValue(static_cast<double>(value));
}
inline GFxValue Flag(bool value)
{
    return GFxValue(value);
}
inline GFxValue Wide(const WideString& text)
{
    return GFxValue(text.Text());
}

// The session's players are unchecked by index; an index from elsewhere is looked up only here.
inline const Player* FindPlayer(const MatchSession* session, uint32_t index)
{
    return session != nullptr && session->IsValidPlayerIndex(index) ? session->GetPlayer(index) : nullptr;
}
} // namespace HudBridge

#pragma once
// What every reader of the set-up's bytes must keep to, whatever the bytes: a refused record changes
// nothing it was read into, and an accepted one writes bytes that read back to the same bytes.

#include "Core/ByteReader.h"
#include "online/GameSetup.h"

#include <cstdlib>
#include <cstring>

namespace setupfuzz
{
inline Vector<uint8_t> SetupBytes(const GameSetup& setup)
{
    Vector<uint8_t> bytes;
    WriteGameSetup(setup, bytes, 3);
    return bytes;
}

inline bool SameBytes(const Vector<uint8_t>& a, const Vector<uint8_t>& b)
{
    return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Begin(), b.Begin(), a.Size()) == 0);
}

inline void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// A set-up with something in every field, so that a change shows in its bytes.
inline void FillSetup(GameSetup& setup)
{
    setup.SetMap(9);
    setup.SetTimeLimit(1);
    SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(2, 3, WideString(u"keep"), 7);
    slot->GetPlayer()->SetSteamId(0x1122334455667788ull);
    slot->GetPlayer()->SetRatings(SkillRatings());
    setup.SetSlot(2, slot);
}
} // namespace setupfuzz

#include "Core/HashedName.h"

#include "Core/NameRegistry.h"

#include <cstring>

namespace
{
// CRC-64/ECMA-182 table in its most-significant-bit-first form. The register below is shifted to
// the right, so the result is no published CRC-64, but it is what stored data holds.
struct HashTable
{
    uint64_t entries[256];
};

constexpr HashTable MakeHashTable()
{
    constexpr uint64_t kPolynomial = 0x42F0E1EBA9EA3693ull;
    HashTable table{};
    for (uint64_t i = 0; i != 256; ++i)
    {
        uint64_t value = i << 56;
        for (int bit = 0; bit != 8; ++bit)
        {
            value = (value & 0x8000000000000000ull) != 0 ? (value << 1) ^ kPolynomial : value << 1;
        }
        table.entries[i] = value;
    }
    return table;
}

constexpr HashTable kHashTable = MakeHashTable();
static_assert(kHashTable.entries[1] == 0x42F0E1EBA9EA3693ull);

inline int64_t HashStep(int64_t state, unsigned char byte)
{
    unsigned index = (static_cast<unsigned>(state) & 0xFFu) ^ byte;
    // The shift must be arithmetic: stored values were made with the sign copied into the top byte.
    return (state >> 8) ^ static_cast<int64_t>(kHashTable.entries[index]);
}
} // namespace

uint64_t HashText(const char* text)
{
    int64_t state = -1;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        state = HashStep(state, *p);
    }
    return ~static_cast<uint64_t>(state);
}

uint64_t HashBytes(const void* data, std::size_t length)
{
    int64_t state = -1;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i != length; ++i)
    {
        state = HashStep(state, bytes[i]);
    }
    return ~static_cast<uint64_t>(state);
}

HashedName::HashedName(const char* text) : m_value(HashText(text))
{
    Announce(text);
}

HashedName::HashedName(String text) : m_value(HashText(text.Text()))
{
    Announce(text.Text());
}

void HashedName::Announce(const char* text) const
{
    // With no listener (the game connects none) the copy of the text would go unused.
    if (!NameRegistry::HasListeners())
    {
        return;
    }
    NameRegistry::Emit(String(text), m_value);
}

// 64-bit name hashes. Stored data (packages, property blobs, string tables, network messages) holds
// only these values, so HashText must reproduce them bit for bit.
#pragma once

#include "Core/String.h"

#include <cstddef>
#include <cstdint>

// The name hash of the bytes of a zero-terminated text, up to but not including the zero.
uint64_t HashText(const char* text);
// The same hash over exactly length bytes, zero bytes included.
uint64_t HashBytes(const void* data, std::size_t length);
// The id of a named thing inside another one: second * 65599 + first, modulo 2^64.
constexpr uint64_t HashCombine(uint64_t first, uint64_t second)
{
    return second * 65599u + first;
}

class HashedName
{
public:
    // The empty name, whose hash is 0.
    constexpr HashedName() = default;
    // A value read from stored data; nothing is announced.
    constexpr explicit HashedName(uint64_t value) : m_value(value) {}
    // Hashes the text and announces it on the NameRegistry.
    HashedName(const char* text);
    HashedName(String text);

    constexpr uint64_t Value() const { return m_value; }
    constexpr uint32_t LowWord() const { return static_cast<uint32_t>(m_value); }
    constexpr uint32_t HighWord() const { return static_cast<uint32_t>(m_value >> 32); }

    // Emits (text, value) on the NameRegistry so that a tool can map hashes back to names.
    void Announce(const char* text) const;

    constexpr bool operator==(const HashedName& other) const { return m_value == other.m_value; }
    constexpr bool operator!=(const HashedName& other) const { return m_value != other.m_value; }
    constexpr bool operator<(const HashedName& other) const { return m_value < other.m_value; }

private:
    uint64_t m_value = 0;
};

#pragma once

// Iterator over the entries of one of the reflection registries, in slot order.

#include <cstdint>

#include "Core/HashMap.h"

template <class K, class V>
class RegistryIterator
{
public:
    explicit RegistryIterator(const HashMap<K, V>& map)
        : m_map(const_cast<HashMap<K, V>&>(map)), m_index(map.SkipEmpty(0))
    {
    }

    bool AtEnd() const { return m_index >= m_map.Capacity(); }
    void Advance()
    {
        if (!AtEnd())
            m_index = m_map.SkipEmpty(m_index + 1);
    }
    const K& CurrentKey() const { return typename HashMap<K, V>::Iterator(m_map, m_index).Key(); }
    const V& Current() const { return typename HashMap<K, V>::Iterator(m_map, m_index).Value(); }
    // Entries in the whole registry.
    uint32_t Count() const { return m_map.Count(); }

private:
    HashMap<K, V>& m_map;
    uint32_t m_index;
};

// Open-addressing map from a 32-bit key to a small value, with the program's own growth rule
// (count + count / 2 + 1 slots once above half load), so that slot order is reproducible.
// Two start hashes: the byte hash of the key (device controls) and the key itself (action maps).
#pragma once

#include "Core/HashedName.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct IntKeyByteHash
{
    static uint32_t Hash(uint32_t key) { return static_cast<uint32_t>(HashBytes(&key, sizeof key)); }
};

struct IntKeyIdentityHash
{
    static uint32_t Hash(uint32_t key) { return key; }
};

template <typename Value, typename Hasher = IntKeyByteHash> class IntKeyMap
{
public:
    struct Slot
    {
        uint8_t used = 0;
        uint8_t deleted = 0;
        uint32_t key = 0;
        Value value{};
    };

    explicit IntKeyMap(uint32_t slots = 0) : m_slots(slots) {}

    uint32_t SlotCount() const { return static_cast<uint32_t>(m_slots.size()); }
    uint32_t Count() const { return m_count; }

    float LoadFactor() const
    {
        return m_slots.empty() ? 1.0f : static_cast<float>(m_count) / static_cast<float>(m_slots.size());
    }

    // The index of the key's slot, or SlotCount() when absent.
    uint32_t Find(uint32_t key) const
    {
        const uint32_t n = SlotCount();
        if (n == 0)
        {
            return 0;
        }
        uint32_t index = Hasher::Hash(key) % n;
        for (uint32_t step = 0; step < n; ++step)
        {
            const Slot& slot = m_slots[index];
            if (!slot.used && !slot.deleted)
            {
                break;
            }
            if (slot.used && slot.key == key)
            {
                return index;
            }
            index = index + 1 == n ? 0 : index + 1;
        }
        return n;
    }

    void Insert(uint32_t key, const Value& value)
    {
        if (LoadFactor() > 0.5f)
        {
            const uint32_t old = SlotCount();
            std::vector<Slot> previous;
            previous.swap(m_slots);
            m_slots.assign(old + old / 2 + 1, Slot{});
            m_count = 0;
            for (const Slot& slot : previous)
            {
                if (slot.used)
                {
                    Place(slot.key, slot.value);
                }
            }
        }
        Place(key, value);
    }

    void Erase(uint32_t index)
    {
        m_slots[index].used = 0;
        m_slots[index].deleted = 1;
        --m_count;
    }

    // The next used slot from index on, or SlotCount().
    uint32_t SkipEmpty(uint32_t index) const
    {
        while (index < SlotCount() && !m_slots[index].used)
        {
            ++index;
        }
        return index;
    }

    void FreeSlots()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_count = 0;
    }

    Slot& At(uint32_t index) { return m_slots[index]; }
    const Slot& At(uint32_t index) const { return m_slots[index]; }

    // Used slots in slot order.
    template <typename F> void ForEach(F&& visit) const
    {
        for (uint32_t i = SkipEmpty(0); i < SlotCount(); i = SkipEmpty(i + 1))
        {
            visit(m_slots[i].key, m_slots[i].value);
        }
    }

private:
    void Place(uint32_t key, const Value& value)
    {
        const uint32_t n = SlotCount();
        uint32_t index = Hasher::Hash(key) % n;
        for (uint32_t step = 0; step < n && m_slots[index].used; ++step)
        {
            if (m_slots[index].key == key)
            {
                m_slots[index].value = value;
                return;
            }
            index = index + 1 == n ? 0 : index + 1;
        }
        Slot& slot = m_slots[index];
        slot.used = 1;
        slot.deleted = 0;
        slot.key = key;
        slot.value = value;
        ++m_count;
    }

    std::vector<Slot> m_slots;
    uint32_t m_count = 0;
};

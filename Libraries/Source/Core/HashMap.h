// The engine's associative container: open addressing with linear probing from hash mod capacity.
// Where entries land and the order iteration visits them (slot order) depend only on the hashes and
// the order of insertions, so every machine walks a table the same way; peers rely on that.
#pragma once

#include "Core/HashedName.h"
#include "Core/String.h"
#include "Core/Vector.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

// Mixes the 32 bits of an object pointer.
constexpr uint32_t HashMixPointer(uint32_t k)
{
    k = (k ^ 61u ^ (k >> 16)) * 9u;
    k = k ^ (k >> 4);
    k = k * 0x27D4EB2Du;
    k = k ^ (k >> 15);
    return k;
}

// The hash of a key, per key type: ids and names by their low 32 bits, ints as themselves, pointers
// mixed, texts by the low 32 bits of their name hash.
template <typename K> struct HashMapHash;

template <> struct HashMapHash<uint64_t>
{
    static uint32_t Hash(uint64_t key) { return static_cast<uint32_t>(key); }
};
template <> struct HashMapHash<HashedName>
{
    static uint32_t Hash(const HashedName& key) { return key.LowWord(); }
};
template <> struct HashMapHash<int32_t>
{
    static uint32_t Hash(int32_t key) { return static_cast<uint32_t>(key); }
};
template <> struct HashMapHash<uint32_t>
{
    static uint32_t Hash(uint32_t key) { return key; }
};
template <typename T> struct HashMapHash<T*>
{
    static uint32_t Hash(T* key)
    {
        return HashMixPointer(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)));
    }
};
template <> struct HashMapHash<String>
{
    static uint32_t Hash(const String& key) { return static_cast<uint32_t>(HashText(key.Text())); }
};

template <typename K, typename V, typename H = HashMapHash<K>> class HashMap
{
    struct Slot
    {
        uint8_t used = 0;
        // The entry was erased and nothing has been stored here since; lookups probe on past it.
        uint8_t deleted = 0;
        alignas(K) unsigned char keyStorage[sizeof(K)];
        alignas(V) unsigned char valueStorage[sizeof(V)];

        Slot() = default;
        Slot(const Slot& other) : used(other.used), deleted(other.deleted)
        {
            if (used)
            {
                new (keyStorage) K(other.Key());
                new (valueStorage) V(other.Value());
            }
        }
        Slot& operator=(const Slot&) = delete;
        ~Slot() { Clear(); }

        K& Key() { return *std::launder(reinterpret_cast<K*>(keyStorage)); }
        const K& Key() const { return *std::launder(reinterpret_cast<const K*>(keyStorage)); }
        V& Value() { return *std::launder(reinterpret_cast<V*>(valueStorage)); }
        const V& Value() const { return *std::launder(reinterpret_cast<const V*>(valueStorage)); }

        void Clear()
        {
            if (used)
            {
                Key().~K();
                Value().~V();
                used = 0;
            }
        }
    };

public:
    struct Entry
    {
        const K& key;
        V& value;
    };

    class Iterator
    {
    public:
        Iterator(HashMap& map, uint32_t index) : m_map(&map), m_index(index) {}
        // The first used slot at index i or later, or the capacity.
        static uint32_t SkipEmpty(const HashMap& map, uint32_t i) { return map.SkipEmpty(i); }

        uint32_t Index() const { return m_index; }
        const K& Key() const { return m_map->m_slots[m_index].Key(); }
        V& Value() const { return m_map->m_slots[m_index].Value(); }
        Entry operator*() const { return {Key(), Value()}; }
        Iterator& operator++()
        {
            m_index = m_map->SkipEmpty(m_index + 1);
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

    private:
        HashMap* m_map;
        uint32_t m_index;
    };

    // No slots.
    HashMap() = default;
    // Exactly capacity empty slots.
    explicit HashMap(uint32_t capacity) { m_slots.Resize(capacity); }
    HashMap(const HashMap& other) : m_slots(other.m_slots), m_count(other.m_count) {}
    HashMap& operator=(const HashMap& other)
    {
        if (this != &other)
        {
            HashMap copy(other);
            Swap(copy);
        }
        return *this;
    }
    ~HashMap() = default;

    uint32_t Capacity() const { return static_cast<uint32_t>(m_slots.Size()); }
    uint32_t Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // Live entries over slots in float; 1 without slots, so the first insertion grows the table.
    float LoadFactor() const
    {
        if (Capacity() == 0)
        {
            return 1.0f;
        }
        return static_cast<float>(m_count) / static_cast<float>(Capacity());
    }

    // The key's slot index, or the capacity when absent.
    uint32_t Find(const K& key) const
    {
        const uint32_t capacity = Capacity();
        if (capacity == 0)
        {
            return 0;
        }
        const uint32_t hash = H::Hash(key);
        for (uint32_t i = 0; i < capacity; ++i)
        {
            const uint32_t index = (hash + i) % capacity;
            const Slot& slot = m_slots[index];
            if (!slot.used && !slot.deleted)
            {
                return capacity;
            }
            if (slot.used && slot.Key() == key)
            {
                return index;
            }
        }
        return capacity;
    }

    bool Contains(const K& key) const { return Find(key) != Capacity(); }

    // The value of a present key. Asking for an absent key is a programming error and stops the
    // program with a message rather than reading past the slots.
    V& Get(const K& key)
    {
        const uint32_t index = Find(key);
        if (index == Capacity())
        {
            std::fputs("HashMap::Get: the key is not in the table\n", stderr);
            std::abort();
        }
        return m_slots[index].Value();
    }
    const V& Get(const K& key) const { return const_cast<HashMap*>(this)->Get(key); }

    // Stores copies of key and value; a present key has its value replaced and the count stays.
    void Insert(const K& key, const V& value)
    {
        if (LoadFactor() > 0.5f)
        {
            // The arguments may be entries of this table, which the rebuild destroys: copy them first.
            const K keyCopy(key);
            const V valueCopy(value);
            Grow();
            Store(keyCopy, valueCopy);
            return;
        }
        Store(key, value);
    }

    // Removes the key's entry when present; the slot keeps a deleted mark so probes go on past it.
    void Erase(const K& key)
    {
        const uint32_t index = Find(key);
        if (index == Capacity())
        {
            return;
        }
        Slot& slot = m_slots[index];
        slot.Clear();
        slot.deleted = 1;
        --m_count;
    }

    // The slot where key is or would be stored. isNew is false when the key is present.
    uint32_t FindInsertSlot(const K& key, bool& isNew) const
    {
        const uint32_t capacity = Capacity();
        const uint32_t hash = H::Hash(key);
        // A new key takes the first slot not in use along its probe, as a lookup would meet it. The
        // probe still goes on past deleted slots to the first never-used one, so an equal key stored
        // beyond an erased entry is found and replaced instead of being stored a second time.
        uint32_t firstFree = capacity;
        for (uint32_t i = 0; i < capacity; ++i)
        {
            const uint32_t index = (hash + i) % capacity;
            const Slot& slot = m_slots[index];
            if (slot.used)
            {
                if (slot.Key() == key)
                {
                    isNew = false;
                    return index;
                }
                continue;
            }
            if (firstFree == capacity)
            {
                firstFree = index;
            }
            if (!slot.deleted)
            {
                break;
            }
        }
        isNew = true;
        return firstFree;
    }

    // Slots holding an erased mark (a scan of the table).
    uint32_t CountErasedSlots() const
    {
        uint32_t erased = 0;
        for (uint32_t i = 0; i < Capacity(); ++i)
        {
            erased += m_slots[i].deleted;
        }
        return erased;
    }

    uint32_t SkipEmpty(uint32_t i) const
    {
        const uint32_t capacity = Capacity();
        while (i < capacity && !m_slots[i].used)
        {
            ++i;
        }
        return i;
    }

    Iterator begin() { return Iterator(*this, SkipEmpty(0)); }
    Iterator end() { return Iterator(*this, Capacity()); }

    void Swap(HashMap& other)
    {
        m_slots.Swap(other.m_slots);
        const uint32_t count = m_count;
        m_count = other.m_count;
        other.m_count = count;
    }

private:
    // Insert without the growth test.
    void Store(const K& key, const V& value)
    {
        bool isNew = true;
        const uint32_t index = FindInsertSlot(key, isNew);
        Slot& slot = m_slots[index];
        if (!isNew)
        {
            // Replace through copies first: the arguments may refer to this very slot.
            K keyCopy(key);
            V valueCopy(value);
            slot.Clear();
            new (slot.keyStorage) K(keyCopy);
            new (slot.valueStorage) V(valueCopy);
        }
        else
        {
            new (slot.keyStorage) K(key);
            new (slot.valueStorage) V(value);
        }
        slot.deleted = 0;
        slot.used = 1;
        if (isNew)
        {
            ++m_count;
        }
    }

    // To capacity + capacity/2 + 1, re-inserting every live entry in slot order.
    void Grow()
    {
        const uint32_t capacity = Capacity();
        HashMap larger(capacity + capacity / 2 + 1);
        for (uint32_t i = 0; i < capacity; ++i)
        {
            Slot& slot = m_slots[i];
            if (slot.used)
            {
                larger.Insert(slot.Key(), slot.Value());
            }
        }
        Swap(larger);
    }

    Vector<Slot> m_slots;
    uint32_t m_count = 0;
};

#pragma once
// Small fixed-size sets of AI tile indices (0..120) and player slots (0..4) kept as intrusive
// doubly linked lists: insertion puts a member at the front, so iteration runs newest first.
#include <cstdint>

class AiWorldState;

template <uint32_t N> class LinkedIndexSet
{
public:
    // The index of the head entry; it also ends every walk.
    static constexpr uint32_t kEnd = N;

    LinkedIndexSet() { Clear(); }

    void Clear()
    {
        for (uint32_t i = 0; i <= N; ++i)
        {
            m_previous[i] = static_cast<uint8_t>(i);
            m_next[i] = static_cast<uint8_t>(i);
        }
        m_previous[N] = static_cast<uint8_t>(N);
        m_next[N] = static_cast<uint8_t>(N);
        m_count = 0;
    }

    // A non-member's previous link is its own index; indices at or beyond N are never members.
    bool Contains(uint32_t index) const { return index < N && m_previous[index] != index; }
    uint32_t Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    uint32_t First() const { return m_next[N]; }
    uint32_t Last() const { return m_previous[N]; }
    // The member after index in walk order, kEnd after the last.
    uint32_t Next(uint32_t index) const { return m_next[index]; }

    void Insert(uint32_t index)
    {
        if (index >= N || Contains(index))
        {
            return;
        }
        const uint32_t first = m_next[N];
        m_next[index] = static_cast<uint8_t>(first);
        m_previous[index] = static_cast<uint8_t>(N);
        m_previous[first] = static_cast<uint8_t>(index);
        m_next[N] = static_cast<uint8_t>(index);
        ++m_count;
    }

    void Remove(uint32_t index)
    {
        if (!Contains(index))
        {
            return;
        }
        const uint32_t previous = m_previous[index];
        const uint32_t next = m_next[index];
        m_next[previous] = static_cast<uint8_t>(next);
        m_previous[next] = static_cast<uint8_t>(previous);
        m_previous[index] = static_cast<uint8_t>(index);
        m_next[index] = static_cast<uint8_t>(index);
        --m_count;
    }

    // Inserts each member of other that is missing, in other's walk order.
    void Union(const LinkedIndexSet& other)
    {
        for (uint32_t i = other.First(); i != kEnd; i = other.Next(i))
        {
            Insert(i);
        }
    }

    void Difference(const LinkedIndexSet& other)
    {
        for (uint32_t i = other.First(); i != kEnd; i = other.Next(i))
        {
            Remove(i);
        }
    }

    void Intersection(const LinkedIndexSet& other)
    {
        Filter([&other](uint32_t i) { return other.Contains(i); });
    }

    // Removes the members that fail keep; the others keep their order. keep sees each member once,
    // in walk order; the set is relinked from the members kept, which costs less than unlinking
    // most of them one by one.
    template <typename Keep> void Filter(Keep keep)
    {
        uint8_t kept[N];
        uint32_t count = 0;
        for (uint32_t i = First(); i != kEnd; i = Next(i))
        {
            // Without a branch: which members pass is hard to predict.
            kept[count] = static_cast<uint8_t>(i);
            count += keep(i) ? 1u : 0u;
        }
        if (count != m_count)
        {
            Assign(kept, count);
        }
    }

    // Makes the set hold exactly the given distinct indices below N, walked in the order given.
    void Assign(const uint8_t* members, uint32_t count)
    {
        Clear();
        uint32_t previous = N;
        for (uint32_t k = 0; k < count; ++k)
        {
            m_next[previous] = members[k];
            m_previous[members[k]] = static_cast<uint8_t>(previous);
            previous = members[k];
        }
        m_next[previous] = static_cast<uint8_t>(N);
        m_previous[N] = static_cast<uint8_t>(previous);
        m_count = count;
    }

    bool operator==(const LinkedIndexSet& other) const
    {
        if (m_count != other.m_count)
        {
            return false;
        }
        for (uint32_t a = First(), b = other.First(); a != kEnd; a = Next(a), b = other.Next(b))
        {
            if (a != b)
            {
                return false;
            }
        }
        return true;
    }

private:
    uint8_t m_previous[N + 1];
    uint8_t m_next[N + 1];
    uint32_t m_count;
};

class TileSet : public LinkedIndexSet<121>
{
public:
    // Tiles of the set whose has-harvester byte is set in the state.
    uint32_t CountHarvesters(const AiWorldState& state) const;
};

using PlayerList = LinkedIndexSet<5>;

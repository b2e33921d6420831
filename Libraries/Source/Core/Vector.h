// The engine's growable array on malloc and free. Growth rules are relied on throughout the
// program: appending to a full vector doubles it (1 from empty), reserving and resizing grow to
// exactly the size asked for, erasing keeps the order and never shrinks the storage.
#pragma once

#include "Core/Memory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

template <typename T> class Vector
{
public:
    Vector() = default;

    // Storage for exactly capacity elements (none when 0), holding copies of the source's elements;
    // capacity is at least the source's size.
    Vector(const Vector& source, std::size_t capacity)
    {
        Allocate(capacity);
        CopyElements(source);
    }

    // Takes the source's capacity, not its size.
    Vector(const Vector& source)
    {
        Allocate(source.Capacity());
        CopyElements(source);
    }

    Vector& operator=(const Vector& other)
    {
        if (this != &other)
        {
            Vector copy(other);
            Swap(copy);
        }
        return *this;
    }

    ~Vector() { FreeStorage(); }

    std::size_t Size() const { return static_cast<std::size_t>(m_end - m_begin); }
    std::size_t Capacity() const { return static_cast<std::size_t>(m_capacityEnd - m_begin); }
    bool IsEmpty() const { return m_begin == m_end; }

    T* Begin() { return m_begin; }
    const T* Begin() const { return m_begin; }
    T* End() { return m_end; }
    const T* End() const { return m_end; }

    // Unchecked, as callers keep their indexes below Size().
    T& At(std::size_t index) { return m_begin[index]; }
    const T& At(std::size_t index) const { return m_begin[index]; }
    T& operator[](std::size_t index) { return m_begin[index]; }
    const T& operator[](std::size_t index) const { return m_begin[index]; }

    void Reserve(std::size_t capacity)
    {
        if (Capacity() < capacity)
        {
            Vector larger(*this, capacity);
            Swap(larger);
        }
    }

    // Reserves first, so growth by resizing is exact; new elements are default-initialised.
    void Resize(std::size_t size)
    {
        Reserve(size);
        T* newEnd = m_begin + size;
        // Plain values start at zero rather than unset: nothing may depend on leftover heap bytes,
        // and peers must compute the same results.
        for (T* element = m_end; element < newEnd; ++element)
        {
            new (element) T();
        }
        DestroyRange(newEnd, m_end);
        m_end = newEnd;
    }

    void PushBack(const T& value)
    {
        if (m_end != m_capacityEnd)
        {
            new (m_end) T(value);
            ++m_end;
            return;
        }
        // The value is copied before the old storage goes, so it may be one of our own elements.
        Vector larger(*this, m_begin == nullptr ? 1 : Capacity() * 2);
        larger.PushBack(value);
        Swap(larger);
    }

    // Moves the element to the back by successive exchanges, then drops it.
    void Erase(T* position)
    {
        while (position + 1 != m_end)
        {
            T held(position[0]);
            position[0] = position[1];
            position[1] = held;
            ++position;
        }
        --m_end;
        m_end->~T();
    }

    // First element in [first, last) equivalent to value under the element's less-than, else last.
    static T* Find(T* first, T* last, const T& value)
    {
        for (; first != last; ++first)
        {
            if (!(*first < value) && !(value < *first))
            {
                return first;
            }
        }
        return last;
    }

    // Appends the 32-bit values of a stream {u32 count; count little-endian values} at cursor, one
    // PushBack each, advancing cursor past what it read. Answers false, keeping what was read, when
    // the bytes end before the count does.
    static bool ReadFrom(const uint8_t*& cursor, const uint8_t* end, Vector& out)
    {
        static_assert(sizeof(T) == 4, "ReadFrom reads 32-bit values");
        uint32_t count = 0;
        if (!ReadU32(cursor, end, count))
        {
            return false;
        }
        for (uint32_t i = 0; i != count; ++i)
        {
            uint32_t bits = 0;
            if (!ReadU32(cursor, end, bits))
            {
                return false;
            }
            T value;
            std::memcpy(&value, &bits, sizeof value);
            out.PushBack(value);
        }
        return true;
    }

    // Destroys every element and releases the storage; the vector is left without storage.
    void FreeStorage()
    {
        DestroyRange(m_begin, m_end);
        HeapFree(m_begin);
        m_begin = m_end = m_capacityEnd = nullptr;
    }

    void Swap(Vector& other)
    {
        T* begin = m_begin;
        T* end = m_end;
        T* capacityEnd = m_capacityEnd;
        m_begin = other.m_begin;
        m_end = other.m_end;
        m_capacityEnd = other.m_capacityEnd;
        other.m_begin = begin;
        other.m_end = end;
        other.m_capacityEnd = capacityEnd;
    }

    // For range-based for.
    T* begin() { return m_begin; }
    T* end() { return m_end; }
    const T* begin() const { return m_begin; }
    const T* end() const { return m_end; }

private:
    void Allocate(std::size_t capacity)
    {
        if (capacity == 0)
        {
            return;
        }
        m_begin = static_cast<T*>(HeapAllocateArray(capacity, sizeof(T)));
        m_end = m_begin;
        m_capacityEnd = m_begin + capacity;
    }

    void CopyElements(const Vector& source)
    {
        for (const T* element = source.m_begin; element != source.m_end; ++element)
        {
            new (m_end) T(*element);
            ++m_end;
        }
    }

    static bool ReadU32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
    {
        if (end - cursor < 4)
        {
            return false;
        }
        value = static_cast<uint32_t>(cursor[0]) | static_cast<uint32_t>(cursor[1]) << 8 |
                static_cast<uint32_t>(cursor[2]) << 16 | static_cast<uint32_t>(cursor[3]) << 24;
        cursor += 4;
        return true;
    }

    static void DestroyRange(T* first, T* last)
    {
        for (; first < last; ++first)
        {
            first->~T();
        }
    }

    T* m_begin = nullptr;
    T* m_end = nullptr;
    T* m_capacityEnd = nullptr;
};

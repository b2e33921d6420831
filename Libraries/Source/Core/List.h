// The engine's doubly linked list on malloc and free. The end node lives inside the list: its
// previous link is the last node, and the first node's previous and the last node's next link
// point at it.
#pragma once

#include "Core/Memory.h"

#include <new>

// The links alone, without a value, so that the end node inside the list needs no T to be
// constructed.
struct ListLink
{
    ListLink* previous;
    ListLink* next;
};

template <typename T> class List
{
    struct Node : ListLink
    {
        T value;
    };

public:
    class Iterator
    {
    public:
        // An iterator holds only the link, so it stays valid until its own node is removed. The
        // end position has no value behind it and must not be dereferenced.
        explicit Iterator(ListLink* link) : m_link(link) {}
        T& operator*() const { return static_cast<Node*>(m_link)->value; }
        T* operator->() const { return &static_cast<Node*>(m_link)->value; }
        Iterator& operator++()
        {
            m_link = m_link->next;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_link == other.m_link; }
        bool operator!=(const Iterator& other) const { return m_link != other.m_link; }

    private:
        friend class List;
        ListLink* m_link;
    };

    class ConstIterator
    {
    public:
        explicit ConstIterator(const ListLink* link) : m_link(link) {}
        const T& operator*() const { return static_cast<const Node*>(m_link)->value; }
        const T* operator->() const { return &static_cast<const Node*>(m_link)->value; }
        ConstIterator& operator++()
        {
            m_link = m_link->next;
            return *this;
        }
        bool operator==(const ConstIterator& other) const { return m_link == other.m_link; }
        bool operator!=(const ConstIterator& other) const { return m_link != other.m_link; }

    private:
        const ListLink* m_link;
    };

    List() : m_first(&m_end), m_end{&m_end, &m_end} {}

    // The links of an empty list point into the list object itself, so a copy must build its own
    // nodes. Delegating to List() first gives PushBack a valid empty list to add to.
    List(const List& source) : List()
    {
        for (const T& value : source)
        {
            PushBack(value);
        }
    }

    List& operator=(const List& other)
    {
        // Without this test, self-assignment would clear the elements before copying them.
        if (this != &other)
        {
            Clear();
            for (const T& value : other)
            {
                PushBack(value);
            }
        }
        return *this;
    }

    // Pointer values are not followed: owners free their pointees first.
    ~List() { Clear(); }

    bool IsEmpty() const { return m_first == &m_end; }

    void PushBack(const T& value)
    {
        // The new node's next link already points at the end node, as the last node's must;
        // previous is corrected below when the list was not empty.
        Node* node = new (HeapAllocate(sizeof(Node))) Node{{&m_end, &m_end}, value};
        if (m_end.previous == &m_end)
        {
            m_first = node;
        }
        else
        {
            m_end.previous->next = node;
            node->previous = m_end.previous;
        }
        m_end.previous = node;
    }

    // The list must not be empty.
    T PopFront()
    {
        Node* node = static_cast<Node*>(m_first);
        // With a single node, next is the end node, so both m_first and m_end.previous come to
        // point at m_end and the list is empty again.
        m_first = node->next;
        m_first->previous = &m_end;
        // Copied out before the node that holds it is destroyed.
        T value(node->value);
        DestroyNode(node);
        return value;
    }

    // Unlinks and frees the node at position; answers the position after it.
    Iterator Erase(Iterator position)
    {
        // The position must be a real node of this list, not end(). Continue a loop from the
        // returned iterator, since the erased one points at freed memory.
        ListLink* link = position.m_link;
        ListLink* previous = link->previous;
        ListLink* next = link->next;
        if (previous == &m_end)
        {
            m_first = next;
        }
        else
        {
            previous->next = next;
        }
        // When the last node goes, next is the end node, so this also updates the list's tail.
        next->previous = previous;
        DestroyNode(static_cast<Node*>(link));
        return Iterator(next);
    }

    void Clear()
    {
        ListLink* link = m_first;
        while (link != &m_end)
        {
            // Read before the node is freed.
            ListLink* next = link->next;
            DestroyNode(static_cast<Node*>(link));
            link = next;
        }
        m_first = &m_end;
        m_end.previous = &m_end;
    }

    Iterator begin() { return Iterator(m_first); }
    Iterator end() { return Iterator(&m_end); }
    ConstIterator begin() const { return ConstIterator(m_first); }
    ConstIterator end() const { return ConstIterator(&m_end); }

private:
    static void DestroyNode(Node* node)
    {
        // Nodes are built by placement new on HeapAllocate memory, so the destructor is called by
        // hand and the memory goes back through HeapFree.
        node->~Node();
        HeapFree(node);
    }

    // The head of the list is kept here, not in m_end.next, which keeps pointing at m_end itself.
    ListLink* m_first;
    ListLink m_end;
};

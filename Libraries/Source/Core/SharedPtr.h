// Counted strong reference. Never has a null block: an empty pointer owns an empty block of its own.
#pragma once

#include "Core/SharedCount.h"

template <typename T> class WeakPtr;

template <typename T> class SharedPtr
{
public:
    SharedPtr() : m_object(nullptr), m_count(new EmptySharedCount(1, 1)) {}

    // Takes ownership of an object made with new; the block disposes of it as U requires.
    template <typename U>
    explicit SharedPtr(U* object) : m_object(object), m_count(new OwningSharedCount<U>(object))
    {
    }

    SharedPtr(const SharedPtr& other) : m_object(other.m_object), m_count(other.m_count)
    {
        m_count->AddShared();
    }

    template <typename U>
    SharedPtr(const SharedPtr<U>& other) : m_object(other.Get()), m_count(other.GetSharedCount())
    {
        m_count->AddShared();
    }

    ~SharedPtr() { Release(); }

    SharedPtr& operator=(const SharedPtr& source)
    {
        Assign(source);
        return *this;
    }

    template <typename U> SharedPtr& operator=(const SharedPtr<U>& source)
    {
        Assign(source);
        return *this;
    }

    // The source is counted before the old block is released, so self-assignment is safe.
    template <typename U> void Assign(const SharedPtr<U>& source)
    {
        SharedCount* count = source.GetSharedCount();
        T* object = source.Get();
        count->AddShared();
        Release();
        m_count = count;
        m_object = object;
    }

    // Takes ownership of a freshly made object in place of whatever was held.
    template <typename U> void Reset(U* object)
    {
        SharedCount* count = new OwningSharedCount<U>(object);
        Release();
        m_count = count;
        m_object = object;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    SharedCount* GetSharedCount() const { return m_count; }

private:
    friend class WeakPtr<T>;

    // Used by WeakPtr::Lock: a new strong reference to a live block.
    SharedPtr(T* object, SharedCount* count) : m_object(object), m_count(count) { m_count->AddShared(); }

    void Release() { m_count->ReleaseShared(); }

    T* m_object;
    SharedCount* m_count;
};

template <typename T, typename U> bool operator==(const SharedPtr<T>& a, const SharedPtr<U>& b)
{
    return a.Get() == b.Get();
}

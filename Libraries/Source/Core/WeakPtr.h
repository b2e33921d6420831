// Reference that keeps the control block but not the object; Lock turns it into a SharedPtr.
#pragma once

#include "Core/SharedPtr.h"

#include <functional>

template <typename T> class WeakPtr
{
public:
    // An empty weak pointer owns an empty block {use 0, total 1} of its own.
    WeakPtr() : m_object(nullptr), m_count(new EmptySharedCount(0, 1)) {}

    template <typename U>
    WeakPtr(const SharedPtr<U>& shared) : m_object(shared.Get()), m_count(shared.GetSharedCount())
    {
        m_count->AddWeak();
    }

    WeakPtr(const WeakPtr& other) : m_object(other.m_object), m_count(other.m_count) { m_count->AddWeak(); }

    ~WeakPtr() { Release(); }

    WeakPtr& operator=(const WeakPtr& source)
    {
        SharedCount* count = source.m_count;
        T* object = source.m_object;
        count->AddWeak();
        Release();
        m_count = count;
        m_object = object;
        return *this;
    }

    // A strong reference while the object lives, otherwise an empty pointer with a block of its own.
    SharedPtr<T> Lock() const
    {
        if (m_count->GetUseCount() != 0)
        {
            return SharedPtr<T>(m_object, m_count);
        }
        return SharedPtr<T>();
    }

    bool IsExpired() const { return m_count->GetUseCount() == 0; }

    // Orders by the address the pointers lock to; a gone object locks to null, which orders first.
    // Same result as locking both, without making empty blocks for gone objects.
    static bool Less(const WeakPtr& a, const WeakPtr& b) { return std::less<T*>()(a.Locked(), b.Locked()); }

    SharedCount* GetSharedCount() const { return m_count; }

private:
    T* Locked() const { return m_count->GetUseCount() != 0 ? m_object : nullptr; }

    void Release() { m_count->ReleaseWeak(); }

    T* m_object;
    SharedCount* m_count;
};

template <typename T> bool operator<(const WeakPtr<T>& a, const WeakPtr<T>& b)
{
    return WeakPtr<T>::Less(a, b);
}

// Sole owner of one object made with new; deletes it (through its virtual destructor) when destroyed.
#pragma once

template <typename T> class OwnedPtr
{
public:
    OwnedPtr() : m_object(nullptr) {}
    explicit OwnedPtr(T* object) : m_object(object) {}

    OwnedPtr(OwnedPtr&& other) : m_object(other.m_object) { other.m_object = nullptr; }

    template <typename U> OwnedPtr(OwnedPtr<U>&& other) : m_object(other.Detach()) {}

    OwnedPtr& operator=(OwnedPtr&& other)
    {
        if (this != &other)
        {
            // Take the new object before deleting the old one: other may live inside it.
            T* previous = m_object;
            m_object = other.m_object;
            other.m_object = nullptr;
            delete previous;
        }
        return *this;
    }

    OwnedPtr(const OwnedPtr&) = delete;
    OwnedPtr& operator=(const OwnedPtr&) = delete;

    ~OwnedPtr() { delete m_object; }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Hands the object to the caller, who then owns it.
    T* Detach()
    {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }

private:
    T* m_object;
};

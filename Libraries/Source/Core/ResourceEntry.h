// Reference-counted holder of one loaded resource object, and the counted reference to it.
#pragma once

#include "Core/Signal.h"

#include <cstdint>

class ResourceEntry
{
public:
    ResourceEntry() = default;
    virtual ~ResourceEntry() = default;
    ResourceEntry(const ResourceEntry&) = delete;
    ResourceEntry& operator=(const ResourceEntry&) = delete;

    // The kinds embed their own parts after the base; this is the base part's address.
    virtual ResourceEntry* GetBase() { return this; }
    virtual void AddRef() { ++m_refCount; }
    // The entry destroys itself when the last reference goes.
    virtual void Release();
    virtual uint32_t GetRefCount() const { return m_refCount; }
    virtual bool IsLoaded() const { return m_object != nullptr; }
    virtual void* GetObject() const { return m_object; }
    // The object becomes absent; whoever destroys it calls this.
    virtual void ClearObject() { m_object = nullptr; }

    // Destroys the object as its kind requires and makes the entry not loaded.
    virtual void Unload() { ClearObject(); }

    Signal<>& GetSignal() { return m_signal; }

protected:
    void SetObject(void* object) { m_object = object; }

private:
    uint32_t m_refCount = 0;
    void* m_object = nullptr;
    Signal<> m_signal;
};

// An entry that owns an object of type T, created with new.
template <typename T> class ResourceEntryOf : public ResourceEntry
{
public:
    explicit ResourceEntryOf(T* object) { SetObject(object); }
    // An entry whose last reference goes while still loaded takes its object with it.
    ~ResourceEntryOf() override { delete Get(); }

    T* Get() const { return static_cast<T*>(GetObject()); }
    void Unload() override
    {
        T* object = Get();
        ClearObject();
        delete object;
    }
};

class ResourceHandle
{
public:
    ResourceHandle() = default;
    explicit ResourceHandle(ResourceEntry* entry) : m_entry(entry)
    {
        if (m_entry != nullptr)
        {
            m_entry->AddRef();
        }
    }
    ResourceHandle(const ResourceHandle& other) : ResourceHandle(other.m_entry) {}
    ~ResourceHandle() { Reset(); }

    // The old entry is released first, then the new one referenced.
    ResourceHandle& operator=(const ResourceHandle& other)
    {
        ResourceEntry* entry = other.m_entry;
        if (entry != nullptr)
        {
            entry->AddRef();
        }
        Reset();
        m_entry = entry;
        return *this;
    }

    void Reset()
    {
        ResourceEntry* entry = m_entry;
        m_entry = nullptr;
        if (entry != nullptr)
        {
            entry->Release();
        }
    }

    ResourceEntry* GetEntry() const { return m_entry; }
    bool IsEmpty() const { return m_entry == nullptr; }
    // An empty handle, or one whose entry is not loaded, stands for an absent resource.
    bool IsLoaded() const { return m_entry != nullptr && m_entry->IsLoaded(); }
    void* GetObject() const { return m_entry != nullptr ? m_entry->GetObject() : nullptr; }
    template <typename T> T* Get() const { return static_cast<T*>(GetObject()); }

private:
    ResourceEntry* m_entry = nullptr;
};

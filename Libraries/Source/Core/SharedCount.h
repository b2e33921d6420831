// Control block shared by SharedPtr and WeakPtr: the two counts and, for owning kinds, the object.
#pragma once

#include <cstdint>

class SharedCount
{
public:
    SharedCount(uint32_t useCount, uint32_t totalCount) : m_useCount(useCount), m_totalCount(totalCount) {}
    virtual ~SharedCount() = default;

    SharedCount(const SharedCount&) = delete;
    SharedCount& operator=(const SharedCount&) = delete;

    // Destroys the object; the block itself stays until Destroy.
    virtual void Dispose() = 0;
    virtual void Destroy() { delete this; }

    uint32_t GetUseCount() const { return m_useCount; }
    uint32_t GetTotalCount() const { return m_totalCount; }

    void AddShared()
    {
        ++m_useCount;
        ++m_totalCount;
    }
    void AddWeak() { ++m_totalCount; }

    // Both counts drop first. Whether the block goes is decided before Dispose: the object's
    // destructor may release a weak pointer to its own block, which then destroys the block itself.
    void ReleaseShared()
    {
        --m_useCount;
        --m_totalCount;
        const bool lastReference = m_totalCount == 0;
        if (m_useCount == 0)
        {
            Dispose();
        }
        if (lastReference)
        {
            Destroy();
        }
    }

    void ReleaseWeak()
    {
        --m_totalCount;
        if (m_totalCount == 0)
        {
            Destroy();
        }
    }

private:
    // Plain counts: shared pointers are used from one thread at a time.
    uint32_t m_useCount;
    uint32_t m_totalCount;
};

// The block of an empty pointer: nothing to dispose.
class EmptySharedCount final : public SharedCount
{
public:
    EmptySharedCount(uint32_t useCount, uint32_t totalCount) : SharedCount(useCount, totalCount) {}
    void Dispose() override {}
};

// The block of a pointer that owns an object made with new; delete picks the type's own destruction.
template <typename T> class OwningSharedCount final : public SharedCount
{
public:
    explicit OwningSharedCount(T* object) : SharedCount(1, 1), m_object(object) {}

    void Dispose() override
    {
        if (m_object != nullptr)
        {
            T* object = m_object;
            m_object = nullptr;
            delete object;
        }
    }

private:
    T* m_object;
};

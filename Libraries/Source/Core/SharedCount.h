// Control block shared by SharedPtr and WeakPtr: the two counts and, for owning kinds, the object.
#pragma once

#include <atomic>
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

    uint32_t GetUseCount() const { return m_useCount.load(std::memory_order_acquire); }
    uint32_t GetTotalCount() const { return m_totalCount.load(std::memory_order_acquire); }

    void AddShared()
    {
        m_useCount.fetch_add(1, std::memory_order_relaxed);
        m_totalCount.fetch_add(1, std::memory_order_relaxed);
    }
    void AddWeak() { m_totalCount.fetch_add(1, std::memory_order_relaxed); }

    // Both counts drop first. Whether the block goes is decided before Dispose: the object's
    // destructor may release a weak pointer to its own block, which then destroys the block itself.
    void ReleaseShared()
    {
        const uint32_t use = m_useCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        const bool lastReference = m_totalCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
        if (use == 0)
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
        if (m_totalCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            Destroy();
        }
    }

private:
    // Atomic: the computer opponent's thread copies states that share the main thread's map.
    std::atomic<uint32_t> m_useCount;
    std::atomic<uint32_t> m_totalCount;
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

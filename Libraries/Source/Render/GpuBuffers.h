// GPU vertex and index buffers. Static geometry is appended into a few large blocks of the
// StaticBufferPool; dynamic geometry owns a buffer it appends to and restarts when full. A lock hands
// out CPU memory and the unlock sends it with one buffer write: a static block keeps being drawn
// while another of its ranges fills, which mapping the buffer would not allow.
#pragma once

#include "Core/Vector.h"
#include "Render/GlBackend.h"
#include "Render/RenderDevice.h"

#include <cstdint>

class IndexData;
class VertexData;

// One range a binding took from a block; given back when the binding goes.
struct StaticRange
{
    uint32_t start = 0;
    uint32_t size = 0;
};

struct StaticBlock
{
    GlHandle buffer = 0;
    uint32_t used = 0;     // indices, or 4-byte units
    uint32_t capacity = 0; // the same units
    bool locked = false;
    Vector<StaticRange> ranges; // live ranges, in the order taken
};
// A range held by a binding, by its block and start.
struct StaticTaken
{
    StaticBlock* block = nullptr;
    uint32_t start = 0;
};

struct StaticIndexBlock : StaticBlock
{
};
struct StaticVertexBlock : StaticBlock
{
};

class StaticBufferPool
{
public:
    static constexpr uint32_t kInitialCapacity = 65536;

    // The program's pool, made for the device on first use; the device may be null (nothing kept).
    static StaticBufferPool* Get(RenderDevice* device);
    static StaticBufferPool* Find();
    // Every block released; the pool is gone until the next Get.
    static void Destroy();
    // The device's buffers go with its context: the blocks are released while it still exists.
    static void OnDeviceDestroyed(RenderDevice* device);

    // The first block with strictly more than n free, otherwise a new one of max(doubled next
    // capacity, n).
    StaticIndexBlock* AcquireIndexBlock(uint32_t indices);
    StaticVertexBlock* AcquireVertexBlock(uint32_t units);
    // Gives a range back; a block's used space shrinks to the end of its last live range.
    void ReleaseRange(StaticBlock* block, uint32_t start);
    void Reset();

    const Vector<StaticIndexBlock*>& GetIndexBlocks() const { return m_indexBlocks; }
    const Vector<StaticVertexBlock*>& GetVertexBlocks() const { return m_vertexBlocks; }
    RenderDevice* GetDevice() const { return m_device; }
    GlBackend& GetBackend();

private:
    explicit StaticBufferPool(RenderDevice* device) : m_device(device) {}
    ~StaticBufferPool();

    RenderDevice* m_device;
    uint32_t m_nextIndexCapacity = kInitialCapacity;
    uint32_t m_nextVertexCapacity = kInitialCapacity;
    Vector<StaticIndexBlock*> m_indexBlocks;
    Vector<StaticVertexBlock*> m_vertexBlocks;
};

enum class LockMode : uint8_t
{
    NoOverwrite,
    Discard,
};

// A buffer appended to by each lock and restarted at 0 when the next lock does not fit.
class DynamicBuffer : public DeviceListener
{
public:
    DynamicBuffer(RenderDevice& device, bool indices, uint32_t capacityBytes);
    ~DynamicBuffer() override;

    uint8_t* Lock(uint32_t bytes);
    void Unlock();
    // Where the data last written starts.
    uint32_t GetLastOffset() const { return m_endOffset - m_lastLockSize; }
    uint32_t GetEndOffset() const { return m_endOffset; }
    uint32_t GetCapacity() const { return m_capacityBytes; }
    LockMode GetLastLockMode() const { return m_lastMode; }
    GlHandle GetBuffer() const { return m_buffer; }
    bool IsLocked() const { return m_locked; }

    void OnDeviceLost(RenderDevice& device) override;
    void OnDeviceReset(RenderDevice& device) override;

private:
    void CreateBuffer();

    bool m_indices;
    GlHandle m_buffer = 0;
    bool m_locked = false;
    uint32_t m_endOffset = 0;
    uint32_t m_lastLockSize = 0;
    uint32_t m_capacityBytes;
    LockMode m_lastMode = LockMode::NoOverwrite;
    Vector<uint8_t> m_staging;
};

class VertexBinding
{
public:
    virtual ~VertexBinding() = default;
    virtual uint8_t* Lock(VertexData& data) = 0;
    virtual void Unlock(VertexData& data) = 0;
    // What a draw reads: the buffer, the byte offset of the data and the stride.
    virtual GlHandle GetVertexBuffer() const = 0;
    virtual uint32_t GetByteOffset() const = 0;
    virtual uint32_t GetStride() const = 0;
};

class IndexBinding
{
public:
    virtual ~IndexBinding() = default;
    virtual uint8_t* Lock(IndexData& data) = 0;
    virtual void Unlock(IndexData& data) = 0;
    virtual GlHandle GetIndexBuffer() const = 0;
    virtual uint32_t GetByteOffset() const = 0;
};

class StaticVertexBinding : public VertexBinding
{
public:
    StaticVertexBinding(uint32_t stride, StaticBufferPool* pool) : m_stride(stride), m_pool(pool) {}
    ~StaticVertexBinding() override;
    // Every lock takes new space: (stride / 4) × capacity units.
    uint8_t* Lock(VertexData& data) override;
    void Unlock(VertexData& data) override;
    GlHandle GetVertexBuffer() const override { return m_block != nullptr ? m_block->buffer : 0; }
    uint32_t GetByteOffset() const override { return m_start * 4; }
    uint32_t GetStride() const override { return m_stride; }
    StaticVertexBlock* GetBlock() const { return m_block; }
    uint32_t GetStart() const { return m_start; }

private:
    StaticVertexBlock* m_block = nullptr;
    uint32_t m_start = 0;
    uint32_t m_stride;
    StaticBufferPool* m_pool;
    Vector<StaticTaken> m_taken;
    Vector<uint8_t> m_staging;
};

class StaticIndexBinding : public IndexBinding
{
public:
    StaticIndexBinding(StaticIndexBlock* block, StaticBufferPool* pool) : m_block(block), m_pool(pool) {}
    ~StaticIndexBinding() override;
    // Takes the data's capacity in indices from the block chosen when the binding was made.
    uint8_t* Lock(IndexData& data) override;
    void Unlock(IndexData& data) override;
    GlHandle GetIndexBuffer() const override { return m_block->buffer; }
    uint32_t GetByteOffset() const override { return m_startBytes; }
    StaticIndexBlock* GetBlock() const { return m_block; }

private:
    StaticIndexBlock* m_block;
    uint32_t m_startBytes = 0;
    StaticBufferPool* m_pool;
    Vector<StaticTaken> m_taken;
    Vector<uint8_t> m_staging;
};

class DynamicVertexBinding : public VertexBinding
{
public:
    DynamicVertexBinding(RenderDevice& device, uint32_t stride, uint32_t capacity)
        : m_buffer(device, false, stride * capacity), m_stride(stride)
    {
    }
    // stride × vertex count bytes.
    uint8_t* Lock(VertexData& data) override;
    void Unlock(VertexData& data) override;
    GlHandle GetVertexBuffer() const override { return m_buffer.GetBuffer(); }
    uint32_t GetByteOffset() const override { return m_buffer.GetLastOffset(); }
    uint32_t GetStride() const override { return m_stride; }
    DynamicBuffer& GetBuffer() { return m_buffer; }

private:
    DynamicBuffer m_buffer;
    uint32_t m_stride;
};

class DynamicIndexBinding : public IndexBinding
{
public:
    DynamicIndexBinding(RenderDevice& device, uint32_t capacity) : m_buffer(device, true, capacity * 2) {}
    // index count × 2 bytes.
    uint8_t* Lock(IndexData& data) override;
    void Unlock(IndexData& data) override;
    GlHandle GetIndexBuffer() const override { return m_buffer.GetBuffer(); }
    uint32_t GetByteOffset() const override { return m_buffer.GetLastOffset(); }
    DynamicBuffer& GetBuffer() { return m_buffer; }

private:
    DynamicBuffer m_buffer;
};

/*
 * Hands out CPU staging memory for vertices and indices and sends it to a GPU buffer on unlock.
 * Static bindings append ranges to blocks shared through one pool and give them back when
 * destroyed, so the pool and its blocks must outlive them. Dynamic bindings each own a buffer that
 * they append to and restart from 0 once a lock no longer fits. Either way the order is lock,
 * fill, unlock, then draw from the byte offset the binding reports. A pool without a device keeps
 * the same books against a back end that does nothing.
 */
#include "Render/GpuBuffers.h"

#include "Core/Format.h"
#include "Render/Geometry.h"
#include "Render/NullGlBackend.h"

namespace
{
StaticBufferPool* s_pool = nullptr;

// The back end of groups and pools without a device: takes every call, keeps nothing.
GlBackend& NoBackend()
{
    static NullGlBackend backend;
    return backend;
}

GlBackend& BackendOf(RenderDevice* device)
{
    return device != nullptr ? device->GetBackend() : NoBackend();
}

// A checked call first drops what earlier unchecked calls left behind.
void Checked(GlBackend& backend, int baseCode, const char* message)
{
    CheckDirect3DResult(backend.TakeError(), baseCode, message);
}

// Takes the first block with room, in order of creation, or makes one. Nothing is reserved here:
// the caller must raise used and record its range, or the next call can hand out the same space.
template <typename Block> Block* Acquire(Vector<Block*>& blocks, uint32_t& nextCapacity, uint32_t n, GlBackend& backend,
                                         bool indices)
{
    for (Block* block : blocks)
    {
        if (block->capacity - block->used > n)
        {
            return block;
        }
    }
    // Doubled before use, so the first block holds 131072 rather than kInitialCapacity. A request
    // for 200000 at that point gets a block of exactly 200000, and the doubling goes on from
    // 131072.
    nextCapacity *= 2;
    Block* block = new Block;
    block->capacity = nextCapacity > n ? nextCapacity : n;
    const uint32_t bytes = block->capacity * (indices ? 2 : 4);
    backend.TakeError();
    block->buffer = backend.CreateBuffer(indices, bytes, false);
    if (indices)
    {
        Checked(backend, 1070, Format("Unable to create static index buffer with capacity: {0}.").Arg(bytes).Text());
    }
    else
    {
        Checked(backend, 1080, Format("Unable to create static vertex buffer with capacity: {0}.").Arg(bytes).Text());
    }
    blocks.PushBack(block);
    return block;
}

// A null backend means the buffers went with their device, so just the bookkeeping is freed. A
// binding that still holds ranges must not outlive this, since its destructor reaches into the
// blocks.
template <typename Block> void DeleteBlocks(Vector<Block*>& blocks, GlBackend* backend)
{
    for (Block* block : blocks)
    {
        if (backend != nullptr && block->buffer != 0)
        {
            backend->DestroyBuffer(block->buffer);
        }
        delete block;
    }
    blocks.Resize(0);
}
} // namespace

// The pool stays with the device it has: a later call with another device gets the same pool,
// still on the first one.
StaticBufferPool* StaticBufferPool::Get(RenderDevice* device)
{
    if (s_pool == nullptr)
    {
        s_pool = new StaticBufferPool(device);
    }
    else if (s_pool->m_device == nullptr && device != nullptr && s_pool->m_indexBlocks.IsEmpty() &&
             s_pool->m_vertexBlocks.IsEmpty())
    {
        // A pool that has nothing yet serves the first device that asks.
        s_pool->m_device = device;
    }
    return s_pool;
}

StaticBufferPool* StaticBufferPool::Find()
{
    return s_pool;
}

// The destructor destroys buffers through the pool's device, so this must run while that device
// exists or after OnDeviceDestroyed has detached it.
void StaticBufferPool::Destroy()
{
    delete s_pool;
    s_pool = nullptr;
}

void StaticBufferPool::OnDeviceDestroyed(RenderDevice* device)
{
    if (s_pool == nullptr || s_pool->m_device != device)
    {
        return;
    }
    // Blocks still holding geometry stay as bookkeeping until that geometry goes; their buffers do not.
    for (StaticIndexBlock* block : s_pool->m_indexBlocks)
    {
        device->GetBackend().DestroyBuffer(block->buffer);
        // A zero handle makes later unlocks skip their write and DeleteBlocks skip the destroy.
        block->buffer = 0;
    }
    for (StaticVertexBlock* block : s_pool->m_vertexBlocks)
    {
        device->GetBackend().DestroyBuffer(block->buffer);
        block->buffer = 0;
    }
    // ReleaseRange empties blocks but does not remove them, so a pool that had any takes up a new
    // device only after Reset.
    s_pool->m_device = nullptr;
}

StaticBufferPool::~StaticBufferPool()
{
    Reset();
}

GlBackend& StaticBufferPool::GetBackend()
{
    return BackendOf(m_device);
}

StaticIndexBlock* StaticBufferPool::AcquireIndexBlock(uint32_t indices)
{
    return Acquire(m_indexBlocks, m_nextIndexCapacity, indices, GetBackend(), true);
}

StaticVertexBlock* StaticBufferPool::AcquireVertexBlock(uint32_t units)
{
    return Acquire(m_vertexBlocks, m_nextVertexCapacity, units, GetBackend(), false);
}

// Space is regained from the end only. With ranges 0-100, 100-150 and 150-180, releasing the one
// at 100 leaves used at 180; releasing the one at 150 as well drops it to 100. When no range is
// left the whole block is free again.
void StaticBufferPool::ReleaseRange(StaticBlock* block, uint32_t start)
{
    Vector<StaticRange>& ranges = block->ranges;
    for (StaticRange* it = ranges.begin(); it != ranges.end(); ++it)
    {
        if (it->start == start)
        {
            ranges.Erase(it);
            break;
        }
    }
    uint32_t end = 0;
    for (const StaticRange& range : ranges)
    {
        end = range.start + range.size > end ? range.start + range.size : end;
    }
    block->used = end;
}

void StaticBufferPool::Reset()
{
    m_nextIndexCapacity = kInitialCapacity;
    m_nextVertexCapacity = kInitialCapacity;
    GlBackend* backend = m_device != nullptr ? &m_device->GetBackend() : nullptr;
    DeleteBlocks(m_indexBlocks, backend);
    DeleteBlocks(m_vertexBlocks, backend);
}

DynamicBuffer::DynamicBuffer(RenderDevice& device, bool indices, uint32_t capacityBytes)
    : DeviceListener(device), m_indices(indices), m_capacityBytes(capacityBytes)
{
    CreateBuffer();
}

DynamicBuffer::~DynamicBuffer()
{
    if (m_buffer != 0)
    {
        GetDevice().GetBackend().DestroyBuffer(m_buffer);
    }
}

void DynamicBuffer::CreateBuffer()
{
    GlBackend& backend = GetDevice().GetBackend();
    backend.TakeError();
    m_buffer = backend.CreateBuffer(m_indices, m_capacityBytes, true);
    if (m_indices)
    {
        Checked(backend, 1160,
                Format("Unable to create dynamic index buffer with capacity: {0}.").Arg(m_capacityBytes).Text());
    }
    else
    {
        Checked(backend, 1170,
                Format("Unable to create dynamic vertex buffer with capacity: {0}.").Arg(m_capacityBytes).Text());
    }
}

// With a capacity of 1000 and the end at 800, a lock of 150 gets offset 800; a following lock of
// 100 would reach 1050, so it restarts at 0 in Discard mode. A lock that fills the buffer exactly
// still fits. A restart writes over earlier data, so draw each lock's data before taking the next.
uint8_t* DynamicBuffer::Lock(uint32_t bytes)
{
    uint32_t offset = m_endOffset;
    m_lastMode = LockMode::NoOverwrite;
    if (uint64_t(m_capacityBytes) < uint64_t(offset) + bytes)
    {
        m_lastMode = LockMode::Discard;
        offset = 0;
    }
    // Restarting cannot help a request larger than the whole buffer. The offset reported is 0 by
    // now, as such a request has failed the test above too.
    if (bytes > m_capacityBytes)
    {
        const char* text = m_indices ? "Unable to lock dynamic index buffer. Offset in bytes: {0}, size in bytes: "
                                       "{1}. Index buffer capacity in bytes: {2}."
                                     : "Unable to lock dynamic vertex buffer. Offset in bytes: {0}, size in bytes: "
                                       "{1}. Vertex buffer capacity in bytes: {2}.";
        CheckDirect3DResult(GlError::InvalidValue, m_indices ? 1130 : 1140,
                            Format(text).Arg(offset).Arg(bytes).Arg(m_capacityBytes).Text());
    }
    // The end and the size move together, because GetLastOffset finds the start of this lock as
    // their difference.
    m_endOffset = offset + bytes;
    m_lastLockSize = bytes;
    m_locked = true;
    m_staging.Resize(bytes);
    return m_staging.Begin();
}

void DynamicBuffer::Unlock()
{
    // Between device loss and reset there is no buffer, so the data is dropped but the lock still
    // ends. The staging memory is kept for the next lock, unlike in the static bindings.
    if (m_locked && m_buffer != 0 && m_lastLockSize > 0)
    {
        GetDevice().GetBackend().WriteBuffer(m_buffer, GetLastOffset(), m_staging.Begin(), m_lastLockSize);
    }
    m_locked = false;
}

void DynamicBuffer::OnDeviceLost(RenderDevice& device)
{
    if (m_buffer != 0)
    {
        device.GetBackend().DestroyBuffer(m_buffer);
        m_buffer = 0;
    }
}

// The new buffer is empty, so appending starts over at 0. A lock held across the reset is
// cancelled, and its unlock then writes nothing. OnDeviceLost must have run first, as the old
// handle is overwritten here.
void DynamicBuffer::OnDeviceReset(RenderDevice&)
{
    CreateBuffer();
    m_locked = false;
    m_endOffset = 0;
    m_lastLockSize = 0;
}

StaticVertexBinding::~StaticVertexBinding()
{
    // Each non-empty lock took a range of its own, so there may be several to return, not just the
    // current one.
    for (const StaticTaken& taken : m_taken)
    {
        m_pool->ReleaseRange(taken.block, taken.start);
    }
}

uint8_t* StaticVertexBinding::Lock(VertexData& data)
{
    // Counted in 4-byte units, which relies on a stride divisible by 4: stride 32 and capacity 100
    // give 800 units, or 3200 bytes. A repeated lock moves to new space without the old contents,
    // so the caller must fill all of it again.
    const uint32_t n = (m_stride / 4) * data.GetCapacity();
    m_block = m_pool->AcquireVertexBlock(n);
    m_start = m_block->used;
    // ReleaseRange finds a range by its start alone. An empty one would share its start with the
    // next range taken, so it is not recorded.
    if (n > 0)
    {
        m_block->ranges.PushBack({m_start, n});
        m_taken.PushBack({m_block, m_start});
    }
    m_block->used += n;
    m_block->locked = true;
    m_staging.Resize(size_t(n) * 4);
    return m_staging.Begin();
}

void StaticVertexBinding::Unlock(VertexData&)
{
    if (m_block == nullptr || !m_block->locked)
    {
        return;
    }
    if (!m_staging.IsEmpty() && m_block->buffer != 0)
    {
        m_pool->GetBackend().WriteBuffer(m_block->buffer, m_start * 4, m_staging.Begin(),
                                         uint32_t(m_staging.Size()));
    }
    m_staging.FreeStorage();
    m_block->locked = false;
}

StaticIndexBinding::~StaticIndexBinding()
{
    for (const StaticTaken& taken : m_taken)
    {
        m_pool->ReleaseRange(taken.block, taken.start);
    }
}

uint8_t* StaticIndexBinding::Lock(IndexData& data)
{
    const uint32_t n = data.GetCapacity();
    // An exact fit is enough here, while AcquireIndexBlock asks for more than n free. The block is
    // used without a null test, so the binding must be made with one.
    if (m_block->capacity - m_block->used < n)
    {
        // Locked again, or made before another binding took the room: never write past the block.
        m_block = m_pool->AcquireIndexBlock(n);
    }
    const uint32_t start = m_block->used;
    m_startBytes = start * 2;
    if (n > 0)
    {
        m_block->ranges.PushBack({start, n});
        m_taken.PushBack({m_block, start});
    }
    m_block->used += n;
    m_block->locked = true;
    m_staging.Resize(size_t(n) * 2);
    return m_staging.Begin();
}

void StaticIndexBinding::Unlock(IndexData&)
{
    if (!m_block->locked)
    {
        return;
    }
    if (!m_staging.IsEmpty() && m_block->buffer != 0)
    {
        m_pool->GetBackend().WriteBuffer(m_block->buffer, m_startBytes, m_staging.Begin(), uint32_t(m_staging.Size()));
    }
    m_staging.FreeStorage();
    m_block->locked = false;
}

uint8_t* DynamicVertexBinding::Lock(VertexData& data)
{
    // Sized by the current vertex count, not the capacity, so the count must be set before
    // locking. A buffer made for 1000 vertices takes ten locks of 100 before it restarts.
    return m_buffer.Lock(m_stride * data.GetVertexCount());
}

void DynamicVertexBinding::Unlock(VertexData&)
{
    m_buffer.Unlock();
}

uint8_t* DynamicIndexBinding::Lock(IndexData& data)
{
    // The index count must likewise be set first; 300 indices take 600 bytes.
    return m_buffer.Lock(data.GetIndexCount() * 2);
}

void DynamicIndexBinding::Unlock(IndexData&)
{
    m_buffer.Unlock();
}

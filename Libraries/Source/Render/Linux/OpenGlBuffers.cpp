/*
 * Holds vertex layouts, GPU buffers and the two triangle draws, one from buffers and one from
 * caller memory. A layout owns a vertex array with its attributes enabled, but the pointers are
 * set at each draw, because only then are the buffer, offset and stride known. Both draws choose
 * the draw buffer, settle borrowed depth, prepare the program, point the attributes and then issue
 * the call. Buffer writes are numbered from one shared counter, which lets the search for a
 * range's single texture coordinate tell whether a remembered answer still holds.
 */
#include "Render/Linux/OpenGlBackendInternal.h"

#include <algorithm>
#include <cmath>

namespace OpenGl
{
GlHandle OpenGlBackend::CreateVertexLayout(uint32_t, const VertexElement* elements, uint32_t count, uint32_t)
{
    VertexLayout* layout = new VertexLayout;
    glGenVertexArrays(1, &layout->vertexArray);
    glBindVertexArray(layout->vertexArray);
    // An element's kind doubles as its attribute location, and PointAttributes relies on the same
    // mapping.
    for (uint32_t i = 0; i < count && i < 5; ++i)
    {
        layout->elements[i] = elements[i];
        glEnableVertexAttribArray(static_cast<GLuint>(elements[i].kind));
    }
    layout->count = count;
    // Creating a layout must not change which one draws use, so the current layout's vertex array
    // is bound again.
    glBindVertexArray(m_layout != nullptr ? m_layout->vertexArray : 0);
    return Register(m_layouts, layout);
}

void OpenGlBackend::BindVertexLayout(GlHandle handle)
{
    m_layout = Lookup(m_layouts, handle);
    glBindVertexArray(m_layout != nullptr ? m_layout->vertexArray : 0);
}

void OpenGlBackend::DestroyVertexLayout(GlHandle handle)
{
    VertexLayout* layout = Lookup(m_layouts, handle);
    if (layout != nullptr)
    {
        // GL falls back to vertex array 0 when the bound one is deleted; clearing m_layout keeps
        // in step, and draws then return early until another layout is bound.
        if (layout == m_layout)
        {
            m_layout = nullptr;
        }
        glDeleteVertexArrays(1, &layout->vertexArray);
        delete layout;
        m_layouts.erase(handle);
    }
}

GlHandle OpenGlBackend::CreateBuffer(bool, uint32_t size, bool dynamic)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // The copy target leaves the array buffer binding and the bound vertex array's index buffer
    // alone.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // Counting from 1 means a new OneCoordinate, whose counts are 0, can't pass for an up-to-date
    // one.
    m_buffers[buffer] = {++m_writes, dynamic};
    return buffer;
}

void OpenGlBackend::WriteBuffer(GlHandle buffer, uint32_t offset, const void* data, uint32_t size)
{
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, data);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    auto found = m_buffers.find(buffer);
    if (found != m_buffers.end())
    {
        // A higher count outdates every remembered range that uses this buffer, with no need to
        // search for them.
        found->second.writes = ++m_writes;
    }
}

void OpenGlBackend::DestroyBuffer(GlHandle buffer)
{
    GLuint name = buffer;
    glDeleteBuffers(1, &name);
    m_buffers.erase(buffer);
    // Ranges naming the buffer as vertices or as indices go with it, which also ends the life of
    // pointers FindOneCoordinate returned for them.
    std::erase_if(m_oneCoordinates, [buffer](const auto& entry) {
        return entry.first.vertexBuffer == buffer || entry.first.indexBuffer == buffer;
    });
}

// Compares the coordinate of every vertex the indices reach, and returns null when they differ or
// can't be checked. The result points into m_oneCoordinates and stays valid until an entry for one
// of its buffers is removed.
const OneCoordinate* OpenGlBackend::FindOneCoordinate(const DrawRange& range, uint32_t set)
{
    const VertexElementKind kind =
        set == 0 ? VertexElementKind::TextureCoordinates0 : VertexElementKind::TextureCoordinates1;
    const VertexElement* element = nullptr;
    for (uint32_t i = 0; i < m_layout->count; ++i)
    {
        element = m_layout->elements[i].kind == kind ? &m_layout->elements[i] : element;
    }
    auto vertices = m_buffers.find(range.vertexBuffer);
    auto indices = m_buffers.find(range.indexBuffer);
    // A coordinate is two floats, hence the 8 byte minimum stride. An empty range has to stop here
    // because index[0] is read further down.
    if (element == nullptr || vertices == m_buffers.end() || indices == m_buffers.end() || vertices->second.dynamic ||
        indices->second.dynamic || range.triangleCount == 0 || range.stride < 8)
    {
        return nullptr;
    }
    DrawRange key = range;
    // The caller leaves this offset 0; filling it in gives each texture coordinate set its own
    // entry for the same draw.
    key.elementOffset = element->offset;
    OneCoordinate& entry = m_oneCoordinates[key];
    // A remembered "no" is answered here too, without reading the buffers again.
    if (entry.vertexWrites == vertices->second.writes && entry.indexWrites == indices->second.writes)
    {
        return entry.one ? &entry : nullptr;
    }
    // The counts are stored before any check can fail, so each early return below leaves a
    // remembered "no" until a buffer is written.
    entry = OneCoordinate();
    entry.vertexWrites = vertices->second.writes;
    entry.indexWrites = indices->second.writes;
    // Read back once for the range; the buffers live in the driver's memory.
    const std::size_t indexCount = std::size_t(range.triangleCount) * 3;
    std::vector<uint16_t> index(indexCount);
    GLint indexBytes = 0;
    glBindBuffer(GL_COPY_READ_BUFFER, range.indexBuffer);
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &indexBytes);
    // Indices are 16 bits: starting at 6 with two triangles needs (6 + 6) * 2 = 24 bytes.
    if ((std::size_t(range.startIndex) + indexCount) * 2 > std::size_t(indexBytes))
    {
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return nullptr;
    }
    glGetBufferSubData(GL_COPY_READ_BUFFER, GLintptr(range.startIndex) * 2, GLsizeiptr(indexCount * 2), index.data());
    uint16_t lowest = 0xFFFF;
    uint16_t highest = 0;
    for (uint16_t i : index)
    {
        lowest = std::min(lowest, i);
        highest = std::max(highest, i);
    }
    const std::size_t first = std::size_t(range.vertexOffset) + std::size_t(lowest) * range.stride;
    // Reads from the lowest vertex used to the end of the highest one's coordinate. With stride
    // 32, element offset 24 and vertices 10 to 13, that is 3 * 32 + 24 + 8 = 128 bytes, starting
    // 320 past vertexOffset.
    const std::size_t bytes = std::size_t(highest - lowest) * range.stride + element->offset + 8;
    GLint vertexBytes = 0;
    glBindBuffer(GL_COPY_READ_BUFFER, range.vertexBuffer);
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &vertexBytes);
    if (first + bytes > std::size_t(vertexBytes))
    {
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return nullptr;
    }
    std::vector<uint8_t> data(bytes);
    glGetBufferSubData(GL_COPY_READ_BUFFER, GLintptr(first), GLsizeiptr(bytes), data.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    const uint8_t* coordinate = data.data() + std::size_t(index[0] - lowest) * range.stride + element->offset;
    for (uint16_t i : index)
    {
        // Comparing bits is stricter than comparing floats: 0 and -0 count as different, which
        // merely forgoes the shortcut. Identical NaNs would pass, so finiteness is tested
        // afterwards.
        if (std::memcmp(data.data() + std::size_t(i - lowest) * range.stride + element->offset, coordinate, 8) != 0)
        {
            return nullptr;
        }
    }
    std::memcpy(entry.coordinate, coordinate, 8);
    entry.one = std::isfinite(entry.coordinate[0]) && std::isfinite(entry.coordinate[1]);
    return entry.one ? &entry : nullptr;
}

void OpenGlBackend::DrawIndexed(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride,
                                GlHandle indexBuffer, uint32_t startIndex, uint32_t triangleCount)
{
    // Attributes without a stream to read would fail the draw.
    if (m_layout == nullptr || m_program == nullptr || (vertexBuffer == 0 && m_layout->count > 0))
    {
        return;
    }
    ChooseDrawBuffer(m_colourMask != 0);
    if (m_borrowsWindowDepth)
    {
        MeetBorrowedDepth(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE);
    }
    const DrawRange range{vertexBuffer, indexBuffer, vertexOffset, stride, startIndex, triangleCount, 0};
    PrepareDraw(&range);
    PointAttributes(vertexBuffer, vertexOffset, stride);
    // The index buffer binding belongs to the bound vertex array, so it is set for each draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // The last argument is a byte offset into the index buffer: startIndex 6 becomes 12.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangleCount * 3), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * 2));
}

void OpenGlBackend::DrawFromMemory(const void* vertices, uint32_t stride, uint32_t triangleCount)
{
    if (m_layout == nullptr || m_program == nullptr || triangleCount == 0)
    {
        return;
    }
    ChooseDrawBuffer(m_colourMask != 0);
    if (m_borrowsWindowDepth)
    {
        MeetBorrowedDepth(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE);
    }
    // No range is passed, as these vertices have no buffer whose coordinates could be looked up.
    PrepareDraw();
    if (m_streamBuffer == 0)
    {
        glGenBuffers(1, &m_streamBuffer);
    }
    const GLsizeiptr size = static_cast<GLsizeiptr>(stride) * triangleCount * 3;
    glBindBuffer(GL_ARRAY_BUFFER, m_streamBuffer);
    // A fresh store each draw: the driver need not wait for the last draw's vertices.
    glBufferData(GL_ARRAY_BUFFER, size, vertices, GL_STREAM_DRAW);
    PointAttributes(m_streamBuffer, 0, stride);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangleCount * 3));
}

void OpenGlBackend::ChooseDrawBuffer(bool colour)
{
    // The software rasteriser leaves out its colour stage only when no colour is drawn to, not
    // when every channel is masked (the shadow map's depth-only draws).
    const GLenum wanted = colour ? GL_COLOR_ATTACHMENT0 : GL_NONE;
    // The draw buffer is framebuffer state, so m_targetDrawBuffer mirrors it to skip redundant
    // calls; with no colour handle bound, both stay as they are.
    if (m_boundColour != 0 && wanted != m_targetDrawBuffer)
    {
        glDrawBuffer(wanted);
        m_targetDrawBuffer = wanted;
    }
}

// Records pointers into the bound vertex array, so the layout must be bound first. Adding
// vertexOffset here lets indices count from the draw's own first vertex: offset 640 with an
// element at 24 reads from byte 664.
void OpenGlBackend::PointAttributes(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride)
{
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    for (uint32_t i = 0; i < m_layout->count; ++i)
    {
        const VertexElement& element = m_layout->elements[i];
        const GLuint location = static_cast<GLuint>(element.kind);
        const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(vertexOffset + element.offset));
        switch (element.kind)
        {
        case VertexElementKind::Position:
        case VertexElementKind::Normal:
            glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), offset);
            break;
        case VertexElementKind::Colour:
            // Packed ARGB: bytes B, G, R, A in memory.
            glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride), offset);
            break;
        // The remaining kinds are read as two floats, the 8 bytes FindOneCoordinate compares.
        default:
            glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), offset);
            break;
        }
    }
}

} // namespace OpenGl

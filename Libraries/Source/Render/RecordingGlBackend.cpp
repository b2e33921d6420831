/*
 * Turns back-end calls into lines of text, so a caller can check what was issued and in which
 * order. Overrides append their line to m_calls and leave handles and the back-buffer size to
 * NullGlBackend. Shader constants, buffer contents and the last draw from memory are kept as data
 * instead, to be compared by value. Failures are arranged beforehand through fields: a matching
 * creation or a vertex-layout call sets pendingError, which TakeError hands out once, and a
 * compile can be made to fail with a chosen log.
 */
#include "Render/RecordingGlBackend.h"

#include "Core/String.h"

#include <cstdio>
#include <cstring>

namespace
{
const char* BlendName(uint32_t value)
{
    static const char* const kNames[] = {"Zero", "One", "SourceAlpha", "InverseSourceAlpha", "DestinationColour"};
    // The value is the index into the table, so 2 reads as SourceAlpha; 5 and above give a
    // question mark instead of reading past the end.
    return value < 5 ? kNames[value] : "?";
}

std::string Hex(uint32_t value)
{
    // The longest result, 0xFFFFFFFF, needs 11 bytes with its terminator, so 16 is enough.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}
} // namespace

// Builds the state's name, a space and the value in its most readable form: a word for blends,
// culling, fill and depth comparison, hexadecimal for the colour mask, and decimal for the rest.
std::string DescribeRenderState(RenderState state, uint32_t value)
{
    std::string text = RenderStateName(state);
    text += ' ';
    switch (state)
    {
    case RenderState::SourceBlend:
    case RenderState::DestinationBlend:
    case RenderState::SourceBlendAlpha:
    case RenderState::DestinationBlendAlpha:
        return text + BlendName(value);
    case RenderState::CullMode:
        // These states have two words only, so a value other than the one tested reads as the
        // second word, whatever it is.
        return text + (value == kCullClockwise ? "Clockwise" : "None");
    case RenderState::FillMode:
        return text + (value == kFillSolid ? "Solid" : "Wireframe");
    case RenderState::ZFunction:
        return text + (value == kCompareAlways ? "Always" : "LessEqual");
    case RenderState::ColourWriteEnable:
        return text + Hex(value);
    default:
        return text + std::to_string(value);
    }
}

void RecordingGlBackend::ResetBackBuffer(uint32_t width, uint32_t height, bool vsync)
{
    std::string text = "ResetBackBuffer ";
    text += std::to_string(width);
    text += 'x';
    text += std::to_string(height);
    text += vsync ? " vsync" : "";
    m_calls.push_back(text);
    // The base call keeps the size, so GetBackBufferSize still answers correctly while recording.
    NullGlBackend::ResetBackBuffer(width, height, vsync);
}

void RecordingGlBackend::SetRenderState(RenderState state, uint32_t value)
{
    m_calls.push_back(DescribeRenderState(state, value));
}

void RecordingGlBackend::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value)
{
    std::string text = "Sampler";
    text += std::to_string(sampler);
    text += ' ';
    text += SamplerStateName(state);
    text += ' ';
    // The border colour is written in hexadecimal, where each channel stays visible as two digits;
    // other values are decimal.
    text += state == SamplerState::BorderColour ? Hex(value) : std::to_string(value);
    m_calls.push_back(text);
}

namespace
{
// Copies four floats per register into the map, adding registers not seen before and overwriting
// the others. With first 4 and count 2, floats 0 to 3 go to register 4 and floats 4 to 7 to
// register 5.
void KeepConstants(std::map<uint32_t, std::array<float, 4>>& registers, uint32_t first, const float* values,
                   uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        std::memcpy(registers[first + i].data(), values + 4 * i, sizeof(float) * 4);
    }
}
} // namespace

void RecordingGlBackend::SetVertexConstants(uint32_t firstRegister, const float* values, uint32_t count)
{
    // Constants add no line to m_calls; only the latest value of each register can be looked up.
    KeepConstants(vertexConstants, firstRegister, values, count);
}

void RecordingGlBackend::SetPixelConstants(uint32_t firstRegister, const float* values, uint32_t count)
{
    KeepConstants(pixelConstants, firstRegister, values, count);
}

void RecordingGlBackend::SetTexture(uint32_t sampler, GlHandle texture)
{
    std::string text = "Texture";
    text += std::to_string(sampler);
    text += ' ';
    text += std::to_string(texture);
    m_calls.push_back(text);
}

GlHandle RecordingGlBackend::CreateTexture(TexelFormat format, const TextureLevel* levels, uint32_t levelCount)
{
    // Indexed by the enum's value without a range check, so the names must stay in the order of
    // TexelFormat and grow with it.
    static const char* const kFormats[] = {"Rgba8", "Grey8", "GreyAlpha8"};
    std::string text = "CreateTexture ";
    text += kFormats[static_cast<uint32_t>(format)];
    text += ' ';
    // With no levels the array is not touched and the size reads 0x0.
    text += std::to_string(levelCount > 0 ? levels[0].width : 0);
    text += 'x';
    text += std::to_string(levelCount > 0 ? levels[0].height : 0);
    text += " levels ";
    text += std::to_string(levelCount);
    m_calls.push_back(text);
    return NullGlBackend::CreateTexture(format, levels, levelCount);
}

// Joins the name and the values with spaces, so name "StretchRect" with 3 and 4 gives "StretchRect
// 3 4". When the name equals failCreation, the error is left for the next TakeError; the call
// itself still returns a handle.
void RecordingGlBackend::Record(const std::string& name, std::initializer_list<uint32_t> values)
{
    std::string text = name;
    for (uint32_t value : values)
    {
        text += ' ';
        text += std::to_string(value);
    }
    m_calls.push_back(text);
    if (name == failCreation)
    {
        pendingError = creationError;
    }
}

GlHandle RecordingGlBackend::CreateTargetTexture(uint32_t width, uint32_t height, uint32_t format)
{
    // The base call comes first because the new handle ends the recorded line, which lets later
    // lines be traced back to this creation.
    const GlHandle texture = NullGlBackend::CreateTargetTexture(width, height, format);
    Record("CreateTargetTexture", {width, height, format, texture});
    return texture;
}

void RecordingGlBackend::WriteTargetTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch)
{
    // The texels are not kept, only the place and the pitch. The casts print a negative coordinate
    // as a large unsigned number, so -1 reads 4294967295.
    static_cast<void>(texels);
    Record("WriteTargetTexture", {texture, static_cast<uint32_t>(rect.x), static_cast<uint32_t>(rect.y),
                                  static_cast<uint32_t>(rect.width), static_cast<uint32_t>(rect.height), pitch});
}

void RecordingGlBackend::WriteTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch)
{
    static_cast<void>(texels);
    Record("WriteTexture", {texture, static_cast<uint32_t>(rect.x), static_cast<uint32_t>(rect.y),
                            static_cast<uint32_t>(rect.width), static_cast<uint32_t>(rect.height), pitch});
}

GlHandle RecordingGlBackend::GetSurfaceLevel(GlHandle texture)
{
    const GlHandle surface = NullGlBackend::GetSurfaceLevel(texture);
    Record("GetSurfaceLevel", {texture, surface});
    return surface;
}

GlHandle RecordingGlBackend::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t samples)
{
    const GlHandle surface = NullGlBackend::CreateRenderTarget(width, height, format, samples);
    Record("CreateRenderTarget", {width, height, format, samples, surface});
    return surface;
}

GlHandle RecordingGlBackend::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t samples)
{
    const GlHandle surface = NullGlBackend::CreateDepthStencilSurface(width, height, samples);
    Record("CreateDepthStencilSurface", {width, height, samples, surface});
    return surface;
}

void RecordingGlBackend::ReleaseSurface(GlHandle surface)
{
    Record("ReleaseSurface", {surface});
}

void RecordingGlBackend::BindRenderTarget(GlHandle colour, GlHandle depth)
{
    Record("BindRenderTarget", {colour, depth});
}

void RecordingGlBackend::StretchRect(GlHandle source, GlHandle destination)
{
    Record("StretchRect", {source, destination});
}

void RecordingGlBackend::DestroyTexture(GlHandle texture)
{
    Record("DestroyTexture", {texture});
}

GlHandle RecordingGlBackend::CreateVertexLayout(uint32_t mask, const VertexElement* elements, uint32_t count,
                                                uint32_t stride)
{
    // Indexed by the element kind, so the order must follow that enum. An element is written as
    // its name and byte offset, such as Normal@12.
    static const char* const kKinds[] = {"Position", "Normal", "Colour", "TextureCoordinates0", "TextureCoordinates1"};
    std::string text = "CreateVertexLayout ";
    text += std::to_string(mask);
    text += " stride ";
    text += std::to_string(stride);
    for (uint32_t i = 0; i < count; ++i)
    {
        text += ' ';
        text += kKinds[static_cast<uint32_t>(elements[i].kind)];
        text += '@';
        text += std::to_string(elements[i].offset);
    }
    m_calls.push_back(text);
    // The layout is recorded and a handle returned even when an error is arranged; the caller
    // learns of it through TakeError.
    if (layoutError != GlError::None)
    {
        pendingError = layoutError;
    }
    return NullGlBackend::CreateVertexLayout(mask, elements, count, stride);
}

GlHandle RecordingGlBackend::CreateBuffer(bool indices, uint32_t size, bool dynamic)
{
    const GlHandle buffer = NullGlBackend::CreateBuffer(indices, size, dynamic);
    m_calls.push_back(std::string("CreateBuffer ") + std::to_string(buffer) + (indices ? " indices " : " vertices ") +
                      std::to_string(size) + (dynamic ? " dynamic" : " static"));
    // A zero-filled copy of the buffer's size stands in for its storage, and WriteBuffer then
    // fills it.
    buffers[buffer].assign(size, 0);
    return buffer;
}

void RecordingGlBackend::WriteBuffer(GlHandle buffer, uint32_t offset, const void* data, uint32_t size)
{
    m_calls.push_back("WriteBuffer " + std::to_string(buffer) + " @" + std::to_string(offset) + " " +
                      std::to_string(size));
    std::vector<uint8_t>& bytes = buffers[buffer];
    // The sum is taken in 64 bits, so that a large offset cannot wrap and pass the test. A write
    // past the end grows the copy: 8 bytes at offset 12 of a 16-byte buffer make it 20 bytes long.
    if (uint64_t(offset) + size > bytes.size())
    {
        bytes.resize(size_t(offset) + size);
    }
    std::memcpy(bytes.data() + offset, data, size);
}

void RecordingGlBackend::DestroyBuffer(GlHandle buffer)
{
    m_calls.push_back("DestroyBuffer " + std::to_string(buffer));
    // The bytes go with the handle; whoever wants to compare them must do so before the buffer is
    // destroyed.
    buffers.erase(buffer);
}

void RecordingGlBackend::DrawIndexed(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride,
                                     GlHandle indexBuffer, uint32_t startIndex, uint32_t triangleCount)
{
    m_calls.push_back("DrawIndexed " + std::to_string(vertexBuffer) + " @" + std::to_string(vertexOffset) +
                      " stride " + std::to_string(stride) + " indices " + std::to_string(indexBuffer) + " from " +
                      std::to_string(startIndex) + " triangles " + std::to_string(triangleCount));
}

void RecordingGlBackend::DrawFromMemory(const void* vertices, uint32_t stride, uint32_t triangleCount)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
    // The vertices are copied because the caller's memory need not outlive the call. There is no
    // index list, so each triangle takes three vertices: stride 20 and 2 triangles give 120 bytes.
    // The next draw replaces them.
    lastMemoryDraw.assign(bytes, bytes + std::size_t(stride) * triangleCount * 3);
    m_calls.push_back("DrawFromMemory stride " + std::to_string(stride) + " triangles " + std::to_string(triangleCount));
}

void RecordingGlBackend::BindVertexLayout(GlHandle layout)
{
    std::string text = "BindVertexLayout ";
    text += std::to_string(layout);
    m_calls.push_back(text);
}

GlHandle RecordingGlBackend::CompileShader(ShaderStage stage, const char* source, String& log)
{
    // A non-empty failCompileWith makes every compile fail with that text in the log and handle 0,
    // a number that successful creation does not start from. Neither outcome adds a line to
    // m_calls.
    if (!failCompileWith.empty())
    {
        log = String(failCompileWith.c_str());
        return 0;
    }
    return NullGlBackend::CompileShader(stage, source, log);
}

void RecordingGlBackend::UseProgram(GlHandle program)
{
    std::string text = "UseProgram ";
    text += std::to_string(program);
    m_calls.push_back(text);
}

GlError RecordingGlBackend::TakeError()
{
    const GlError error = pendingError;
    // Reading clears the error, so one arranged failure is reported once and the next call returns
    // None unless another was raised.
    pendingError = GlError::None;
    return error;
}

// The calls the render device makes of the graphics library. One interface, three back ends:
// OpenGL through libepoxy (the game), a recording one (tests) and a null one (headless runs).
#pragma once

#include "Render/RenderStates.h"

#include <cstdint>

class String;
class Window;
template <typename T> class Vector;

struct DisplayMode
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    uint32_t format = 0;
};

struct Rect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// One attribute of the interleaved vertex layout.
enum class VertexElementKind : uint8_t
{
    Position,
    Normal,
    Colour,
    TextureCoordinates0,
    TextureCoordinates1,
};
struct VertexElement
{
    VertexElementKind kind;
    uint32_t offset;
};

enum class PresentResult : uint8_t
{
    Ok,
    DeviceLost,
};

enum class CooperativeLevel : uint8_t
{
    Ok,
    Lost,
    // Lost, and a reset would now succeed.
    NotReset,
};

// Failures the graphics library reports, as the device's fatal kinds see them.
enum class GlError : uint8_t
{
    None,
    InvalidEnum,
    InvalidValue,
    InvalidOperation,
    OutOfMemory,
    InvalidFramebufferOperation,
    Other,
};

enum class ShaderStage : uint8_t
{
    Vertex,
    Pixel,
};

// Handles are nonzero; 0 stands for none.
using GlHandle = uint32_t;

// Formats of textures the renderer draws into; 5 and 6 hold depth, 0 is a compressed format that
// cannot be drawn into.
enum RenderTargetFormat : uint32_t
{
    kTargetFormatDxt1 = 0,
    kTargetFormatRgba8 = 1,
    kTargetFormatR32F = 2,
    kTargetFormatR16F = 3,
    kTargetFormatRgb565 = 4,
    kTargetFormatDepth24 = 5,
    kTargetFormatDepth16 = 6,
    kTargetFormatAlpha8 = 7,
};
constexpr bool IsDepthTargetFormat(uint32_t format)
{
    return format == kTargetFormatDepth24 || format == kTargetFormatDepth16;
}

// Texel layouts of loaded textures. Grey images keep one (or two) channels; the texture reads them
// back as grey (and alpha).
enum class TexelFormat : uint8_t
{
    Rgba8,
    Grey8,
    GreyAlpha8,
};

// One mip level of a texture: its size and its texels row by row, row 0 at the top.
struct TextureLevel
{
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* texels = nullptr;
};

constexpr uint32_t kVertexConstantRegisters = 24;
constexpr uint32_t kPixelConstantRegisters = 16;
constexpr uint32_t kIntegerConstantRegisters = 16;

class GlBackend
{
public:
    virtual ~GlBackend() = default;

    // The window the device draws into with its context made current, or null when the back end has
    // none. The caller owns it.
    virtual Window* OpenWindow(const String& title, uint32_t width, uint32_t height, uint32_t iconResourceId) = 0;
    // Every mode of the first display, in the order the system lists them.
    virtual void GetDisplayModes(Vector<DisplayMode>& modes) = 0;
    // Physical aspect (width over height in millimetres) and size in pixels of the desktop.
    virtual void GetDesktop(float& physicalAspect, uint32_t& width, uint32_t& height) = 0;
    virtual void GetMaxTextureSize(uint32_t& width, uint32_t& height) = 0;
    // False when no context of the required version exists.
    virtual bool MeetsRequirements() = 0;
    virtual bool SupportsMultisample(uint32_t samples) = 0;
    // Sizes the back buffer (a target of its own with depth) and sets the swap interval.
    virtual void ResetBackBuffer(uint32_t width, uint32_t height, bool vsync) = 0;
    // The size the last ResetBackBuffer gave the back buffer.
    virtual void GetBackBufferSize(uint32_t& width, uint32_t& height) = 0;
    // Every state to the device's starting values: no blending (one, zero), z-test less-or-equal with
    // z-writing, solid fill, no culling, all channels written; every sampler point-filtered, wrapping,
    // border 0, no texture; no program, no vertex layout.
    virtual void ResetState() = 0;
    virtual CooperativeLevel TestCooperativeLevel() = 0;
    // The first failure since the last call, clearing it.
    virtual GlError TakeError() = 0;

    virtual void SetRenderState(RenderState state, uint32_t value) = 0;
    virtual void SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) = 0;
    virtual void SetTexture(uint32_t sampler, GlHandle texture) = 0;

    // The layout of one attribute mask; the result is bound with BindVertexLayout.
    virtual GlHandle CreateVertexLayout(uint32_t mask, const VertexElement* elements, uint32_t count, uint32_t stride) = 0;
    virtual void BindVertexLayout(GlHandle layout) = 0;
    virtual void DestroyVertexLayout(GlHandle layout) = 0;

    // Compiles GLSL 3.30; on failure 0, with the compiler's log in log.
    virtual GlHandle CompileShader(ShaderStage stage, const char* source, String& log) = 0;
    virtual void DestroyShader(GlHandle shader) = 0;
    // Links the pair into a program (or finds the one linked before); on failure 0 with the log.
    virtual GlHandle LinkProgram(GlHandle vertexShader, GlHandle pixelShader, String& log) = 0;
    virtual void UseProgram(GlHandle program) = 0;
    // The constant registers, kept by the back end and handed to every program it draws with.
    virtual void SetVertexConstants(uint32_t firstRegister, const float* values, uint32_t count) = 0;
    virtual void SetPixelConstants(uint32_t firstRegister, const float* values, uint32_t count) = 0;
    virtual void SetVertexIntConstants(uint32_t firstRegister, const int32_t* values, uint32_t count) = 0;
    virtual void SetPixelIntConstants(uint32_t firstRegister, const int32_t* values, uint32_t count) = 0;

    // A texture of the given levels (level 0 first); sampling uses exactly these levels.
    virtual GlHandle CreateTexture(TexelFormat format, const TextureLevel* levels, uint32_t levelCount) = 0;
    // Replaces the texels inside rect of level 0 of a texture from CreateTexture, in its format (four
    // bytes a texel for RGBA8, one for grey, two for grey with alpha): rows of pitch bytes, row 0 at
    // the top. Nothing for a rectangle that leaves the level or another kind of texture.
    virtual void WriteTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch)
    {
        static_cast<void>(texture);
        static_cast<void>(rect);
        static_cast<void>(texels);
        static_cast<void>(pitch);
    }
    virtual void DestroyTexture(GlHandle texture) = 0;
    // A single-level texture to draw into, in a RenderTargetFormat; DestroyTexture frees it. 0, with
    // an error raised, for a format nothing can be drawn into.
    virtual GlHandle CreateTargetTexture(uint32_t width, uint32_t height, uint32_t format) = 0;
    // Replaces the texels inside rect of a target texture's level (one byte a texel for the alpha format,
    // four for RGBA8): rows of pitch bytes, row 0 at the top. Nothing for other formats.
    virtual void WriteTargetTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch)
    {
        static_cast<void>(texture);
        static_cast<void>(rect);
        static_cast<void>(texels);
        static_cast<void>(pitch);
    }
    // Surfaces are what targets bind: level 0 of a target texture, or a buffer of their own. Releasing
    // a texture's surface leaves the texture.
    virtual GlHandle GetSurfaceLevel(GlHandle texture) = 0;
    // A colour surface of 2 or 4 samples in a colour RenderTargetFormat.
    virtual GlHandle CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t samples) = 0;
    // 24-bit depth with 8-bit stencil; samples 0 for none.
    virtual GlHandle CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t samples) = 0;
    virtual void ReleaseSurface(GlHandle surface) = 0;
    // colour as target 0 and depth as depth-stencil; depth 0 keeps the depth surface bound before.
    // colour 0 binds the back buffer with its own depth.
    virtual void BindRenderTarget(GlHandle colour, GlHandle depth) = 0;
    // Copies all of source into destination, of the same size, without filtering: resolves samples.
    virtual void StretchRect(GlHandle source, GlHandle destination) = 0;
    virtual void SetViewport(const Rect& rect) = 0;
    // Clears the viewport: flag bit 0 colour (ARGB), bit 1 depth, bit 2 stencil.
    virtual void Clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) = 0;
    // Copies the bound target's pixels inside rect (top-left origin) as RGBA8, row 0 at the top.
    virtual void ReadPixels(const Rect& rect, uint8_t* rgba) = 0;

    virtual GlHandle CreateBuffer(bool indices, uint32_t size, bool dynamic) = 0;
    virtual void WriteBuffer(GlHandle buffer, uint32_t offset, const void* data, uint32_t size) = 0;
    virtual void DestroyBuffer(GlHandle buffer) = 0;
    // Triangle list of 16-bit indices, vertices from byte vertexOffset with the given stride.
    virtual void DrawIndexed(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride, GlHandle indexBuffer,
                             uint32_t startIndex, uint32_t triangleCount) = 0;
    // Triangle list of vertices read from memory, three per triangle, with the given stride.
    virtual void DrawFromMemory(const void* vertices, uint32_t stride, uint32_t triangleCount) = 0;

    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    // A named group of calls for debuggers, timed on the GPU. Groups do not nest.
    virtual void BeginEvent(const char* name) { static_cast<void>(name); }
    virtual void EndEvent() {}
    // GPU nanoseconds of the last finished group of that name, waiting for the result; 0 when none.
    virtual uint64_t TakeEventTime(const char* name)
    {
        static_cast<void>(name);
        return 0;
    }
    // Shows the back buffer in the window.
    virtual PresentResult Present() = 0;
};

// No window, no graphics library: every call is accepted and does nothing.
GlBackend* CreateNullGlBackend();
// OpenGL 3.3 core through SDL2 and libepoxy.
GlBackend* CreateOpenGlBackend();

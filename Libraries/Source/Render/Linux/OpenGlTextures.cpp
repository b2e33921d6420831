#include "Render/Linux/OpenGlBackendInternal.h"

namespace
{
struct TargetFormat
{
    GLint internalFormat;
    GLenum layout;
    GLenum type;
    GLint swizzle[4];
};

// One-channel formats read back as the graphics library of the original reads them: the missing
// channels 1, and alpha alone for the alpha format.
TargetFormat TargetFormatOf(uint32_t format)
{
    switch (format)
    {
    case kTargetFormatR32F:
        return {GL_R32F, GL_RED, GL_FLOAT, {GL_RED, GL_ONE, GL_ONE, GL_ONE}};
    case kTargetFormatR16F:
        return {GL_R16F, GL_RED, GL_FLOAT, {GL_RED, GL_ONE, GL_ONE, GL_ONE}};
    case kTargetFormatRgb565:
        return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
    case kTargetFormatDepth24:
        return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {GL_RED, GL_RED, GL_RED, GL_ONE}};
    case kTargetFormatDepth16:
        return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {GL_RED, GL_RED, GL_RED, GL_ONE}};
    case kTargetFormatAlpha8:
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
    default:
        return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
    }
}

// Textures up to this many texels keep a copy of level 0 (a palette of 64 x 64 is 4096).
constexpr std::size_t kKeptTexels = 128 * 128;

uint32_t TexelBytes(TexelFormat format)
{
    return format == TexelFormat::Grey8 ? 1u : format == TexelFormat::GreyAlpha8 ? 2u : 4u;
}

// True when every texel of the level is the first one: the texels equal themselves one texel on.
bool IsOneColour(const TextureLevel& level, uint32_t bytes)
{
    const std::size_t size = std::size_t(level.width) * level.height * bytes;
    return level.texels != nullptr && size != 0 && std::memcmp(level.texels + bytes, level.texels, size - bytes) == 0;
}

// Marks a texture whose levels are all of one and the same colour, in RGBA as a read returns it.
void FindOneColour(OpenGl::PlainTexture& texture, const TextureLevel* levels, uint32_t levelCount)
{
    const uint32_t bytes = TexelBytes(texture.format);
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        if (!IsOneColour(levels[i], bytes) || std::memcmp(levels[i].texels, levels[0].texels, bytes) != 0)
        {
            return;
        }
    }
    const uint8_t* t = levels[0].texels;
    texture.oneColour = true;
    if (texture.format == TexelFormat::Rgba8)
    {
        std::memcpy(texture.colour, t, 4);
    }
    else
    {
        texture.colour[0] = texture.colour[1] = texture.colour[2] = t[0];
        texture.colour[3] = texture.format == TexelFormat::Grey8 ? 255 : t[1];
    }
}
} // namespace

namespace OpenGl
{
GlHandle OpenGlBackend::CreateTexture(TexelFormat format, const TextureLevel* levels, uint32_t levelCount)
{
    GLint internalFormat = GL_RGBA8;
    GLenum layout = GL_RGBA;
    if (format == TexelFormat::Grey8)
    {
        internalFormat = GL_R8;
        layout = GL_RED;
    }
    else if (format == TexelFormat::GreyAlpha8)
    {
        internalFormat = GL_RG8;
        layout = GL_RG;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (uint32_t level = 0; level < levelCount; ++level)
    {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), internalFormat,
                     static_cast<GLsizei>(levels[level].width), static_cast<GLsizei>(levels[level].height), 0,
                     layout, GL_UNSIGNED_BYTE, levels[level].texels);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levelCount > 0 ? GLint(levelCount - 1) : 0);
    // Grey reads back as (g, g, g, 1) and grey with alpha as (g, g, g, a), as an RGBA image would.
    if (format != TexelFormat::Rgba8)
    {
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, format == TexelFormat::Grey8 ? GL_ONE : GL_GREEN};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    // Unit 0 is the active unit: leave it holding what the draws expect there.
    glBindTexture(GL_TEXTURE_2D, m_units[0]);
    if (levelCount > 0)
    {
        PlainTexture& entry = m_textures[texture];
        entry = PlainTexture();
        entry.width = levels[0].width;
        entry.height = levels[0].height;
        entry.format = format;
        FindOneColour(entry, levels, levelCount);
        const std::size_t bytes = std::size_t(levels[0].width) * levels[0].height * TexelBytes(format);
        if (!entry.oneColour && levels[0].texels != nullptr && bytes != 0 &&
            std::size_t(levels[0].width) * levels[0].height <= kKeptTexels)
        {
            entry.texels.assign(levels[0].texels, levels[0].texels + bytes);
        }
    }
    return texture;
}

void OpenGlBackend::WriteTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch)
{
    auto found = m_textures.find(texture);
    if (found == m_textures.end() || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
        uint64_t(rect.x) + uint64_t(rect.width) > found->second.width ||
        uint64_t(rect.y) + uint64_t(rect.height) > found->second.height)
    {
        return;
    }
    const TexelFormat format = found->second.format;
    const uint32_t texelBytes = TexelBytes(format);
    // Rows shorter than the rectangle would have the driver read past the caller's texels.
    if (pitch % texelBytes != 0 || pitch / texelBytes < static_cast<uint32_t>(rect.width))
    {
        return;
    }
    const GLenum layout = format == TexelFormat::Grey8 ? GL_RED : format == TexelFormat::GreyAlpha8 ? GL_RG : GL_RGBA;
    // The texture may be bound to a sampler the device believes unchanged: put back what was bound.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / texelBytes));
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, layout, GL_UNSIGNED_BYTE, texels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    PlainTexture& kept = found->second;
    if (kept.oneColour && std::size_t(kept.width) * kept.height <= kKeptTexels)
    {
        // Until now one colour: level 0 is that colour throughout.
        kept.texels.resize(std::size_t(kept.width) * kept.height * texelBytes);
        for (std::size_t i = 0; i < kept.texels.size(); i += texelBytes)
        {
            std::memcpy(&kept.texels[i], kept.colour, texelBytes);
        }
        if (format == TexelFormat::GreyAlpha8)
        {
            for (std::size_t i = 1; i < kept.texels.size(); i += 2)
            {
                kept.texels[i] = kept.colour[3];
            }
        }
    }
    if (!kept.texels.empty())
    {
        const std::size_t row = std::size_t(rect.width) * texelBytes;
        for (int32_t y = 0; y < rect.height; ++y)
        {
            std::memcpy(&kept.texels[(std::size_t(rect.y + y) * kept.width + std::size_t(rect.x)) * texelBytes],
                        texels + std::size_t(y) * pitch, row);
        }
    }
    kept.oneColour = false;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

GlHandle OpenGlBackend::CreateTargetTexture(uint32_t width, uint32_t height, uint32_t format)
{
    const TargetFormat layout = TargetFormatOf(format);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, layout.internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                 0, layout.layout, layout.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, layout.swizzle);
    // Unit 0 is the active unit: leave it holding what the draws expect there.
    glBindTexture(GL_TEXTURE_2D, m_units[0]);
    m_targetTextures[texture] = {width, height, format};
    return texture;
}

void OpenGlBackend::WriteTargetTexture(GlHandle texture, const Rect& rect, const uint8_t* texels,
                                       uint32_t pitch)
{
    auto found = m_targetTextures.find(texture);
    if (found == m_targetTextures.end() || rect.width <= 0 || rect.height <= 0 || rect.x < 0 ||
        rect.y < 0 || uint64_t(rect.x) + uint64_t(rect.width) > found->second.width ||
        uint64_t(rect.y) + uint64_t(rect.height) > found->second.height)
    {
        return;
    }
    const uint32_t format = found->second.format;
    uint32_t texelBytes = 0;
    if (format == kTargetFormatAlpha8)
    {
        texelBytes = 1;
    }
    else if (format == kTargetFormatRgba8)
    {
        texelBytes = 4;
    }
    // Rows shorter than the rectangle would have the driver read past the caller's texels.
    if (texelBytes == 0 || pitch % texelBytes != 0 ||
        pitch / texelBytes < static_cast<uint32_t>(rect.width))
    {
        return;
    }
    const TargetFormat layout = TargetFormatOf(format);
    // The texture may be bound to a sampler the device believes unchanged: put back what was bound.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / texelBytes));
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, layout.layout, layout.type, texels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

GlHandle OpenGlBackend::GetSurfaceLevel(GlHandle texture)
{
    auto found = m_targetTextures.find(texture);
    if (found == m_targetTextures.end())
    {
        return 0;
    }
    Surface* surface = new Surface;
    surface->texture = true;
    surface->name = texture;
    surface->depth = IsDepthTargetFormat(found->second.format);
    surface->width = found->second.width;
    surface->height = found->second.height;
    return Register(m_surfaces, surface);
}

GlHandle OpenGlBackend::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t samples)
{
    if (IsDepthTargetFormat(format))
    {
        // A depth format is no colour to draw into.
        m_ownError = m_ownError != GlError::None ? m_ownError : GlError::InvalidEnum;
        return 0;
    }
    return MakeRenderbuffer(TargetFormatOf(format).internalFormat, width, height, samples, false);
}

GlHandle OpenGlBackend::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t samples)
{
    return MakeRenderbuffer(GL_DEPTH24_STENCIL8, width, height, samples, true);
}

void OpenGlBackend::ReleaseSurface(GlHandle handle)
{
    Surface* surface = Lookup(m_surfaces, handle);
    if (surface == nullptr)
    {
        return;
    }
    if (!surface->texture)
    {
        glDeleteRenderbuffers(1, &surface->name);
    }
    // Nothing may stay attached that is gone.
    if (m_boundColour == handle)
    {
        BindRenderTarget(0, 0);
    }
    else if (m_boundDepth == handle)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_targetFramebuffer);
        Attach(GL_DEPTH_ATTACHMENT, nullptr);
        m_boundDepth = 0;
        RebindCurrent();
    }
    delete surface;
    m_surfaces.erase(handle);
}

void OpenGlBackend::DestroyTexture(GlHandle texture)
{
    // Deleting a texture unbinds it from every unit.
    for (GLuint& unit : m_units)
    {
        unit = unit == texture ? 0 : unit;
    }
    m_targetTextures.erase(texture);
    m_textures.erase(texture);
    GLuint name = texture;
    glDeleteTextures(1, &name);
}

void OpenGlBackend::BindRenderTarget(GlHandle colour, GlHandle depth)
{
    if (colour == 0)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, BackBufferFramebuffer());
        m_boundColour = 0;
        m_boundDepth = m_backBufferDepth;
        m_borrowsWindowDepth = false;
        SetWindowBound(m_windowIsBackBuffer);
        return;
    }
    Surface* colourSurface = Lookup(m_surfaces, colour);
    if (colourSurface == nullptr)
    {
        return;
    }
    // A target without depth keeps the depth surface bound before it. One of another sample
    // count stays bound but is not attached: it would leave nothing drawn at all.
    if (depth == 0)
    {
        depth = m_boundDepth;
    }
    // Settled at the first draw or clear that uses depth: post effects borrow it without using it.
    m_borrowsWindowDepth = depth == m_backBufferDepth && m_windowIsBackBuffer;
    Surface* depthSurface = Lookup(m_surfaces, depth);
    if (depthSurface != nullptr && depthSurface->samples != colourSurface->samples)
    {
        depthSurface = nullptr;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_targetFramebuffer);
    Attach(GL_COLOR_ATTACHMENT0, colourSurface);
    Attach(GL_DEPTH_ATTACHMENT, depthSurface);
    m_boundColour = colour;
    m_boundDepth = depth;
    SetWindowBound(false);
}

void OpenGlBackend::SetWindowBound(bool window)
{
    if (window == m_windowBound)
    {
        return;
    }
    m_windowBound = window;
    // The clip origin's turn also turns which way round a face counts as front: the facing stays.
    glClipControl(window ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    ApplyViewport();
}

// The window's own depth cannot be lent to a target: once a target uses the back buffer's depth, the
// back buffer becomes the framebuffer for good, taking over what the window holds this frame.
void OpenGlBackend::MeetBorrowedDepth(bool used)
{
    if (!m_borrowsWindowDepth || !used)
    {
        return;
    }
    m_borrowsWindowDepth = false;
    LeaveWindow();
    glBindFramebuffer(GL_FRAMEBUFFER, m_targetFramebuffer);
}

void OpenGlBackend::LeaveWindow()
{
    const auto w = static_cast<GLint>(m_backBuffer.width);
    const auto h = static_cast<GLint>(m_backBuffer.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_backBuffer.framebuffer);
    // The window's rows run bottom first, the framebuffer's top first.
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                      GL_NEAREST);
    m_windowIsBackBuffer = false;
    m_windowCanBeBackBuffer = false;
}

void OpenGlBackend::ApplyViewport()
{
    const Rect& rect = m_viewport;
    glViewport(rect.x, GlRow(rect.y, rect.height), rect.width, rect.height);
}

void OpenGlBackend::StretchRect(GlHandle source, GlHandle destination)
{
    Surface* from = Lookup(m_surfaces, source);
    Surface* to = Lookup(m_surfaces, destination);
    if (from == nullptr || to == nullptr)
    {
        return;
    }
    const GLenum attachment = from->depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    Attach(GL_READ_FRAMEBUFFER, attachment, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFramebuffer);
    Attach(GL_DRAW_FRAMEBUFFER, attachment, to);
    glBlitFramebuffer(0, 0, GLint(from->width), GLint(from->height), 0, 0, GLint(to->width), GLint(to->height),
                      from->depth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Nothing of the blit stays attached: a surface may go while its texture lives on.
    Attach(GL_READ_FRAMEBUFFER, attachment, nullptr);
    Attach(GL_DRAW_FRAMEBUFFER, attachment, nullptr);
    RebindCurrent();
}

void OpenGlBackend::SetViewport(const Rect& rect)
{
    m_viewport = rect;
    ApplyViewport();
}

void OpenGlBackend::Clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil)
{
    GLbitfield mask = 0;
    if ((flags & 1) != 0)
    {
        glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & 2) != 0)
    {
        glClearDepth(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // Nothing here tests or reads stencil: clearing it with the depth clears a packed surface in
    // one pass instead of keeping each texel's stencil bits.
    if ((flags & 2) != 0)
    {
        flags |= 4;
    }
    if ((flags & 4) != 0)
    {
        glClearStencil(static_cast<GLint>(stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    MeetBorrowedDepth((flags & 2) != 0);
    // The clear covers every channel and the depth, whatever the masks say, but only the viewport.
    GLboolean colourMask[4];
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    // A depth-only clear leaves colour out as well, so that the depth-only draws after it (the
    // shadow map) do not split the rasteriser's work at a change of draw buffer.
    ChooseDrawBuffer((flags & 1) != 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(m_viewport.x, GlRow(m_viewport.y, m_viewport.height), m_viewport.width, m_viewport.height);
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glDepthMask(depthMask);
}

void OpenGlBackend::ReadPixels(const Rect& rect, uint8_t* rgba)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(rect.x, GlRow(rect.y, rect.height), rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The window's rows come bottom first: the turned-over rectangle's rows are turned back.
    if (!m_windowBound || rgba == nullptr || rect.width <= 0 || rect.height <= 0)
    {
        return;
    }
    const std::size_t pitch = static_cast<std::size_t>(rect.width) * 4;
    std::vector<uint8_t> row(pitch);
    for (int32_t top = 0, bottom = rect.height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = rgba + static_cast<std::size_t>(top) * pitch;
        uint8_t* b = rgba + static_cast<std::size_t>(bottom) * pitch;
        std::memcpy(row.data(), a, pitch);
        std::memcpy(a, b, pitch);
        std::memcpy(b, row.data(), pitch);
    }
}

GlHandle OpenGlBackend::MakeRenderbuffer(GLenum internalFormat, uint32_t width, uint32_t height,
                                         uint32_t samples, bool depth)
{
    Surface* surface = new Surface;
    glGenRenderbuffers(1, &surface->name);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->name);
    if (samples > 0)
    {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), internalFormat,
                                         static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &surface->samples);
    }
    else
    {
        glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, static_cast<GLsizei>(width),
                              static_cast<GLsizei>(height));
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    surface->depth = depth;
    surface->stencil = depth;
    surface->width = width;
    surface->height = height;
    return Register(m_surfaces, surface);
}

void OpenGlBackend::Attach(GLenum framebuffer, GLenum attachment, const Surface* surface)
{
    if (attachment != GL_COLOR_ATTACHMENT0)
    {
        // Depth and stencil go together: nothing of an earlier depth-stencil surface may stay.
        glFramebufferRenderbuffer(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (surface != nullptr && surface->stencil)
        {
            attachment = GL_DEPTH_STENCIL_ATTACHMENT;
        }
    }
    if (surface == nullptr)
    {
        glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, 0);
    }
    else if (surface->texture)
    {
        glFramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_2D, surface->name, 0);
    }
    else
    {
        glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, surface->name);
    }
}

void OpenGlBackend::RebindCurrent()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_boundColour != 0 ? m_targetFramebuffer : BackBufferFramebuffer());
}

void OpenGlBackend::MakeTargetObjects(Target& target, uint32_t width, uint32_t height, bool depth)
{
    target.width = width;
    target.height = height;
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Unit 0 is the active unit: leave it holding what the draws expect there.
    glBindTexture(GL_TEXTURE_2D, m_units[0]);
    if (depth)
    {
        glGenRenderbuffers(1, &target.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                              static_cast<GLsizei>(height));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    if (depth)
    {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    }
}

void OpenGlBackend::DestroyTargetObjects(Target& target)
{
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteTextures(1, &target.texture);
    glDeleteRenderbuffers(1, &target.depth);
    target = Target();
}

} // namespace OpenGl

/*
 * Runs the OpenGL side of rendering on SDL: it opens the window and context, sizes the back
 * buffer, resets state, times events and shows frames. OpenWindow comes first, since it makes the
 * context and the objects the other steps use. ResetBackBuffer then makes the back buffer and
 * decides whether drawing goes straight into the window, and Present follows that choice by
 * swapping at once or copying first. A null m_context means OpenWindow did not succeed, and
 * several methods then return early.
 */
#include "Render/Linux/OpenGlBackendInternal.h"

#include "Render/Window.h"

#include <malloc.h>

namespace OpenGl
{
OpenGlBackend::~OpenGlBackend()
{
    if (m_context != nullptr)
    {
        for (auto& [key, linked] : m_programs)
        {
            DestroyLinked(linked);
        }
        DestroyTargetObjects(m_backBuffer);
        for (auto& [handle, surface] : m_surfaces)
        {
            // A texture surface's name is not deleted here, and the back buffer's depth surface
            // only borrows the name held by m_backBuffer, whose objects are already destroyed
            // above.
            if (!surface->texture && surface != m_backBufferDepthSurface)
            {
                glDeleteRenderbuffers(1, &surface->name);
            }
            delete surface;
        }
        const GLuint framebuffers[3] = {m_targetFramebuffer, m_readFramebuffer, m_drawFramebuffer};
        glDeleteFramebuffers(3, framebuffers);
        glDeleteBuffers(1, &m_streamBuffer);
        glDeleteShader(m_emptyPixelShader);
        glDeleteSamplers(8, m_samplers);
        for (auto& [name, query] : m_eventQueries)
        {
            glDeleteQueries(1, &query);
        }
        // Goes last, because the GL deletions above need the context.
        SDL_GL_DeleteContext(m_context);
    }
}

Window* OpenGlBackend::OpenWindow(const String& title, uint32_t width, uint32_t height,
                                  uint32_t iconResourceId)
{
    Window* window = new Window(title, static_cast<int>(width), static_cast<int>(height), iconResourceId);
    if (!window->IsOpen())
    {
        // The window is returned on failure too, so the caller has to ask it whether it is open.
        // m_context stays null in that case.
        return window;
    }
    m_window = window;
    m_context = SDL_GL_CreateContext(static_cast<SDL_Window*>(window->GetHandle()));
    if (m_context == nullptr)
    {
        return window;
    }
    int major = 0;
    int minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Asks for OpenGL 3.3 or later: 3.2 fails, 4.0 passes on its major number alone.
    m_meetsRequirements = major > 3 || (major == 3 && minor >= 3);
    m_clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    // Asked once: the library looks an extension up by walking the whole list.
    m_anisotropy = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    if (m_clipControl)
    {
        // With this, clip space has depth 0 to 1 and an upper-left origin, so the shader prologue
        // can leave positions as they are.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        int alpha = 0;
        int depth = 0;
        int stencil = 0;
        SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
        SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
        SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
        // The window can stand in for the back buffer only if its own framebuffer has at least
        // this much alpha, depth and stencil. The size is noted so that ResetBackBuffer can tell
        // when it has changed.
        m_windowCanBeBackBuffer = alpha == 8 && depth >= 24 && stencil >= 8;
        window->GetDrawableSize(m_createdWidth, m_createdHeight);
    }
    m_debugGroups = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
    glGenSamplers(8, m_samplers);
    glGenFramebuffers(1, &m_targetFramebuffer);
    m_targetDrawBuffer = GL_COLOR_ATTACHMENT0;
    glGenFramebuffers(1, &m_readFramebuffer);
    glGenFramebuffers(1, &m_drawFramebuffer);
    return window;
}

void OpenGlBackend::GetDisplayModes(Vector<DisplayMode>& modes)
{
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
        {
            // Modes of the same size with another refresh rate or format are kept as separate
            // entries; a mode SDL can't describe is left out.
            modes.PushBack({static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
                            static_cast<uint32_t>(mode.refresh_rate), mode.format});
        }
    }
}

void OpenGlBackend::GetDesktop(float& physicalAspect, uint32_t& width, uint32_t& height)
{
    SDL_DisplayMode mode;
    width = 0;
    height = 0;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
    {
        width = static_cast<uint32_t>(mode.w);
        height = static_cast<uint32_t>(mode.h);
    }
    // The screen's physical shape from its dots per inch; without them, square pixels.
    physicalAspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    float horizontalDpi = 0.0f;
    float verticalDpi = 0.0f;
    if (height != 0 && SDL_GetDisplayDPI(0, nullptr, &horizontalDpi, &verticalDpi) == 0 && horizontalDpi > 0.0f &&
        verticalDpi > 0.0f)
    {
        // Pixels divided by dots per inch give inches. 1920 by 1080 at 96 by 96 gives 20 / 11.25,
        // about 1.78; at 96 by 48 it gives 20 / 22.5, about 0.89.
        physicalAspect = (static_cast<float>(width) / horizontalDpi) / (static_cast<float>(height) / verticalDpi);
    }
}

void OpenGlBackend::GetMaxTextureSize(uint32_t& width, uint32_t& height)
{
    GLint size = 0;
    if (m_context != nullptr)
    {
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    }
    // Without a context both come out as 0.
    width = height = static_cast<uint32_t>(size);
}

bool OpenGlBackend::SupportsMultisample(uint32_t samples)
{
    GLint most = 0;
    // Needs a current context, so call it only after OpenWindow has made one.
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    return static_cast<GLint>(samples) <= most;
}

void OpenGlBackend::ResetBackBuffer(uint32_t width, uint32_t height, bool vsync)
{
    if (m_context == nullptr)
    {
        return;
    }
    int drawableWidth = static_cast<int>(width);
    int drawableHeight = static_cast<int>(height);
    // The size asked for is only the starting value: what GetDrawableSize leaves in these two is
    // the size the back buffer gets.
    m_window->GetDrawableSize(drawableWidth, drawableHeight);
    DestroyTargetObjects(m_backBuffer);
    MakeTargetObjects(m_backBuffer, static_cast<uint32_t>(drawableWidth), static_cast<uint32_t>(drawableHeight), true);
    // The window server resizes the window's own framebuffer in its own time: once the back buffer
    // leaves the size the window was made at, it stays the device's target and Present copies it.
    m_windowCanBeBackBuffer =
        m_windowCanBeBackBuffer && drawableWidth == m_createdWidth && drawableHeight == m_createdHeight;
    m_windowIsBackBuffer = m_windowCanBeBackBuffer;
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    // The back buffer's depth is a surface too, for targets without depth of their own.
    if (m_backBufferDepth == 0)
    {
        m_backBufferDepthSurface = new Surface;
        // Registered once, so the handle stays the same over later resets while the surface behind
        // it is refilled with the new depth name and size.
        m_backBufferDepth = Register(m_surfaces, m_backBufferDepthSurface);
    }
    *m_backBufferDepthSurface = {false, m_backBuffer.depth, true, true, m_backBuffer.width, m_backBuffer.height, 0};
    // The old target objects are gone, so the new back buffer is bound before anything draws.
    BindRenderTarget(0, 0);
}

void OpenGlBackend::GetBackBufferSize(uint32_t& width, uint32_t& height)
{
    width = m_backBuffer.width;
    height = m_backBuffer.height;
}

void OpenGlBackend::ResetState()
{
    glDisable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    // Faces that run clockwise on a y-down screen are the culled ones; see the device's header.
    glFrontFace(m_clipControl ? GL_CCW : GL_CW);
    glCullFace(GL_BACK);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // These fields mirror the GL state set above. Change a default in one place and the other must
    // follow, or the record no longer matches the context.
    m_colourMask = 0xF;
    m_blend = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    m_separateAlpha = false;
    for (GLuint unit = 0; unit < 8; ++unit)
    {
        const GLuint sampler = m_samplers[unit];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GL_REPEAT);
        m_filters[unit][0] = m_filters[unit][1] = m_filters[unit][2] = kFilterPoint;
        ApplyFilters(unit);
        const float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        glBindSampler(unit, sampler);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The loop leaves unit 7 active, so unit 0 is selected again.
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    m_program = nullptr;
    m_currentProgram = 0;
    std::memset(m_units, 0, sizeof(m_units));
    std::memset(m_addresses, 0, sizeof(m_addresses));
    m_borderUnits = 0;
    // With every bit set, the recorded mask differs from the 0 passed next, so the call can't
    // mistake the state for unchanged.
    m_comparingUnits = ~0u;
    ApplyComparison(0);
    glBindVertexArray(0);
    m_layout = nullptr;
}

GlError OpenGlBackend::TakeError()
{
    if (m_context == nullptr)
    {
        return GlError::Other;
    }
    // An error recorded by the back end itself goes ahead of GL's and is cleared by being taken.
    // With none recorded, and GL holding an invalid value and an out-of-memory flag, the first one
    // GL returns is reported and both are cleared.
    GlError first = m_ownError;
    m_ownError = GlError::None;
    // Every flag is drained, the first one reported.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    {
        if (first != GlError::None)
        {
            continue;
        }
        switch (error)
        {
        case GL_INVALID_ENUM:
            first = GlError::InvalidEnum;
            break;
        case GL_INVALID_VALUE:
            first = GlError::InvalidValue;
            break;
        case GL_INVALID_OPERATION:
            first = GlError::InvalidOperation;
            break;
        case GL_OUT_OF_MEMORY:
            first = GlError::OutOfMemory;
            break;
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            first = GlError::InvalidFramebufferOperation;
            break;
        default:
            first = GlError::Other;
            break;
        }
    }
    return first;
}

void OpenGlBackend::BeginEvent(const char* name)
{
    // Events do not nest, as GL allows one GL_TIME_ELAPSED query at a time. For begin A, begin B,
    // end, end, B is ignored and the first end closes A.
    if (m_context == nullptr || m_eventOpen)
    {
        return;
    }
    if (m_debugGroups)
    {
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name);
    }
    // A new name starts with query 0 and gets its query here. Later events of that name reuse it,
    // so each run replaces the previous time.
    GLuint& query = m_eventQueries[name];
    if (query == 0)
    {
        glGenQueries(1, &query);
    }
    glBeginQuery(GL_TIME_ELAPSED, query);
    m_eventOpen = true;
}

void OpenGlBackend::EndEvent()
{
    if (!m_eventOpen)
    {
        return;
    }
    glEndQuery(GL_TIME_ELAPSED);
    if (m_debugGroups)
    {
        glPopDebugGroup();
    }
    m_eventOpen = false;
}

uint64_t OpenGlBackend::TakeEventTime(const char* name)
{
    auto found = m_eventQueries.find(name);
    // An unknown name gives 0, and so does any name while an event is open, since a running query
    // has no result to read.
    if (found == m_eventQueries.end() || m_eventOpen)
    {
        return 0;
    }
    GLuint64 nanoseconds = 0;
    // Waits until the GPU has finished the query, so asking right after EndEvent can stall. The
    // result is not used up: asking again gives the same time.
    glGetQueryObjectui64v(found->second, GL_QUERY_RESULT, &nanoseconds);
    return nanoseconds;
}

PresentResult OpenGlBackend::Present()
{
    if (m_context == nullptr)
    {
        return PresentResult::Ok;
    }
    int width = 0;
    int height = 0;
    m_window->GetDrawableSize(width, height);
    // Drawn straight into the window: nothing to copy.
    if (m_windowIsBackBuffer)
    {
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window->GetHandle()));
        return PresentResult::Ok;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backBuffer.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLint w = static_cast<GLint>(m_backBuffer.width);
    const GLint h = static_cast<GLint>(m_backBuffer.height);
    // The window's rows run bottom first, every target's top first. At the same size each pixel
    // lands on one texel centre: nearest gives the same picture without filtering every pixel.
    const GLenum filter = w == width && h == height ? GL_NEAREST : GL_LINEAR;
    // The target's y runs from height down to 0, which turns the picture over: source row 0, the
    // top, lands on the window's top row.
    glBlitFramebuffer(0, 0, w, h, 0, height, width, 0, GL_COLOR_BUFFER_BIT, filter);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window->GetHandle()));
    // The copy changed both framebuffer bindings, so the current target is bound again. The direct
    // path above changes none and needs no such step.
    RebindCurrent();
    return PresentResult::Ok;
}

} // namespace OpenGl

const char* OpenGlShaderPrologue(bool clipControl)
{
    // DeviceClip turns a clip-space position with depth 0..1 and y up the screen into what GL expects.
    if (clipControl)
    {
        // The argument must agree with the clip control set on the context. The line directive
        // makes compiler messages count from the source that follows. There is no version line
        // here, and GLSL wants that one ahead of these.
        return "#define DeviceClip(p) (p)\n#line 1\n";
    }
    // Depth 0 maps to -w and depth w to w, and y is negated: (1, 1, 0.5, 1) becomes (1, -1, 0, 1).
    return "#define DeviceClip(p) vec4((p).x, -(p).y, 2.0 * (p).z - (p).w, (p).w)\n#line 1\n";
}

GlBackend* CreateOpenGlBackend()
{
    // A software rasteriser takes and frees its working memory every frame; if the freed top of the heap goes
    // back to the system each time, the next frame pays for it again in page faults. Keep it for reuse.
    static const bool keepsFreedMemory = [] {
        // These settings hold for the whole process, and the static runs them once however many
        // back ends are made. Up to 64 MB of free memory stays at the top of the heap.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    static_cast<void>(keepsFreedMemory);
    // The caller owns the result, which has no window or context until OpenWindow is called.
    return new OpenGl::OpenGlBackend();
}

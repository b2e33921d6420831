#include "Render/Linux/OpenGlBackend.h"

#include "Core/String.h"
#include "Core/Vector.h"
#include "Render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>
#include <malloc.h>
#include <string>
#include <unordered_map>

namespace
{
GLenum BlendFactorOf(uint32_t value)
{
    switch (value)
    {
    case kBlendZero:
        return GL_ZERO;
    case kBlendSourceAlpha:
        return GL_SRC_ALPHA;
    case kBlendInverseSourceAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestinationColour:
        return GL_DST_COLOR;
    default:
        return GL_ONE;
    }
}

GLint AddressOf(uint32_t value)
{
    switch (value)
    {
    case kAddressClamp:
        return GL_CLAMP_TO_EDGE;
    case kAddressBorder:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

std::string ReadLogText(GLuint object, bool program)
{
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    GLsizei written = 0;
    program ? glGetProgramInfoLog(object, length, &written, text.data())
            : glGetShaderInfoLog(object, length, &written, text.data());
    text.resize(static_cast<std::size_t>(written));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    {
        text.pop_back();
    }
    return text;
}

String ReadLog(GLuint object, bool program)
{
    return String(ReadLogText(object, program).c_str());
}

struct VertexLayout
{
    GLuint vertexArray = 0;
    VertexElement elements[5] = {};
    uint32_t count = 0;
};

struct Target
{
    GLuint framebuffer = 0;
    GLuint texture = 0;
    GLuint depth = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// What a target binds: level 0 of a target texture, or a renderbuffer.
struct Surface
{
    bool texture = false;
    GLuint name = 0;
    bool depth = false;
    bool stencil = false;
    uint32_t width = 0;
    uint32_t height = 0;
    // As the driver made it (it may give more than asked); 0 for a single-sampled surface.
    GLint samples = 0;
};

struct TargetTexture
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
};

// A texture of CreateTexture: level 0's size and the texel format.
struct PlainTexture
{
    uint32_t width = 0;
    uint32_t height = 0;
    TexelFormat format = TexelFormat::Rgba8;
};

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

struct Program
{
    GLuint program = 0;
    GLint vc = -1;
    GLint pc = -1;
    GLint vi = -1;
    GLint pi = -1;
    // Units whose sampler the program declares sampler2DShadow: their sampler objects compare.
    uint32_t comparingUnits = 0;
};

class OpenGlBackend : public GlBackend
{
public:
    ~OpenGlBackend() override
    {
        if (m_context != nullptr)
        {
            for (auto& [key, program] : m_programs)
            {
                glDeleteProgram(program.program);
            }
            DestroyTargetObjects(m_backBuffer);
            for (auto& [handle, surface] : m_surfaces)
            {
                if (!surface->texture && surface != m_backBufferDepthSurface)
                {
                    glDeleteRenderbuffers(1, &surface->name);
                }
                delete surface;
            }
            const GLuint framebuffers[3] = {m_targetFramebuffer, m_readFramebuffer, m_drawFramebuffer};
            glDeleteFramebuffers(3, framebuffers);
            glDeleteBuffers(1, &m_streamBuffer);
            glDeleteSamplers(8, m_samplers);
            for (auto& [name, query] : m_eventQueries)
            {
                glDeleteQueries(1, &query);
            }
            SDL_GL_DeleteContext(m_context);
        }
    }

    Window* OpenWindow(const String& title, uint32_t width, uint32_t height, uint32_t iconResourceId) override
    {
        Window* window = new Window(title, static_cast<int>(width), static_cast<int>(height), iconResourceId);
        if (!window->IsOpen())
        {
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
        m_meetsRequirements = major > 3 || (major == 3 && minor >= 3);
        m_clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
        // Asked once: the library looks an extension up by walking the whole list.
        m_anisotropy = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
        if (m_clipControl)
        {
            glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        }
        m_debugGroups = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
        glGenSamplers(8, m_samplers);
        glGenFramebuffers(1, &m_targetFramebuffer);
        glGenFramebuffers(1, &m_readFramebuffer);
        glGenFramebuffers(1, &m_drawFramebuffer);
        return window;
    }

    void GetDisplayModes(Vector<DisplayMode>& modes) override
    {
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i)
        {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0)
            {
                modes.PushBack({static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
                                static_cast<uint32_t>(mode.refresh_rate), mode.format});
            }
        }
    }

    void GetDesktop(float& physicalAspect, uint32_t& width, uint32_t& height) override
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
            physicalAspect = (static_cast<float>(width) / horizontalDpi) / (static_cast<float>(height) / verticalDpi);
        }
    }

    void GetMaxTextureSize(uint32_t& width, uint32_t& height) override
    {
        GLint size = 0;
        if (m_context != nullptr)
        {
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        }
        width = height = static_cast<uint32_t>(size);
    }

    bool MeetsRequirements() override { return m_meetsRequirements; }

    bool SupportsMultisample(uint32_t samples) override
    {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        return static_cast<GLint>(samples) <= most;
    }

    void ResetBackBuffer(uint32_t width, uint32_t height, bool vsync) override
    {
        if (m_context == nullptr)
        {
            return;
        }
        int drawableWidth = static_cast<int>(width);
        int drawableHeight = static_cast<int>(height);
        m_window->GetDrawableSize(drawableWidth, drawableHeight);
        DestroyTargetObjects(m_backBuffer);
        MakeTargetObjects(m_backBuffer, static_cast<uint32_t>(drawableWidth), static_cast<uint32_t>(drawableHeight), true);
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
        // The back buffer's depth is a surface too, for targets without depth of their own.
        if (m_backBufferDepth == 0)
        {
            m_backBufferDepthSurface = new Surface;
            m_backBufferDepth = Register(m_surfaces, m_backBufferDepthSurface);
        }
        *m_backBufferDepthSurface = {false, m_backBuffer.depth, true, true, m_backBuffer.width, m_backBuffer.height, 0};
        BindRenderTarget(0, 0);
    }

    void GetBackBufferSize(uint32_t& width, uint32_t& height) override
    {
        width = m_backBuffer.width;
        height = m_backBuffer.height;
    }

    void ResetState() override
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
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
        m_program = nullptr;
        m_comparingUnits = ~0u;
        ApplyComparison(0);
        glBindVertexArray(0);
        m_layout = nullptr;
    }

    CooperativeLevel TestCooperativeLevel() override { return CooperativeLevel::Ok; }

    GlError TakeError() override
    {
        if (m_context == nullptr)
        {
            return GlError::Other;
        }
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

    void SetRenderState(RenderState state, uint32_t value) override
    {
        switch (state)
        {
        case RenderState::SourceBlend:
            m_blend.source = BlendFactorOf(value);
            ApplyBlend();
            break;
        case RenderState::DestinationBlend:
            m_blend.destination = BlendFactorOf(value);
            ApplyBlend();
            break;
        case RenderState::SourceBlendAlpha:
            m_blend.sourceAlpha = BlendFactorOf(value);
            ApplyBlend();
            break;
        case RenderState::DestinationBlendAlpha:
            m_blend.destinationAlpha = BlendFactorOf(value);
            ApplyBlend();
            break;
        case RenderState::SeparateAlphaBlendEnable:
            m_separateAlpha = value != 0;
            ApplyBlend();
            break;
        case RenderState::AlphaBlendEnable:
            value != 0 ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            break;
        case RenderState::ZWriteEnable:
            glDepthMask(value != 0 ? GL_TRUE : GL_FALSE);
            break;
        case RenderState::ZEnable:
            value != 0 ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            break;
        case RenderState::ZFunction:
            glDepthFunc(value == kCompareAlways ? GL_ALWAYS : GL_LEQUAL);
            break;
        case RenderState::CullMode:
            value == kCullClockwise ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
            break;
        case RenderState::FillMode:
            glPolygonMode(GL_FRONT_AND_BACK, value == kFillSolid ? GL_FILL : GL_LINE);
            break;
        case RenderState::ColourWriteEnable:
            glColorMask((value & 1) != 0, (value & 2) != 0, (value & 4) != 0, (value & 8) != 0);
            break;
        default:
            break;
        }
    }

    void SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override
    {
        const GLuint object = m_samplers[sampler];
        switch (state)
        {
        case SamplerState::AddressU:
            glSamplerParameteri(object, GL_TEXTURE_WRAP_S, AddressOf(value));
            break;
        case SamplerState::AddressV:
            glSamplerParameteri(object, GL_TEXTURE_WRAP_T, AddressOf(value));
            break;
        case SamplerState::AddressW:
            glSamplerParameteri(object, GL_TEXTURE_WRAP_R, AddressOf(value));
            break;
        case SamplerState::MinFilter:
            m_filters[sampler][0] = value;
            ApplyFilters(sampler);
            break;
        case SamplerState::MagFilter:
            m_filters[sampler][1] = value;
            ApplyFilters(sampler);
            break;
        case SamplerState::MipFilter:
            m_filters[sampler][2] = value;
            ApplyFilters(sampler);
            break;
        case SamplerState::BorderColour:
        {
            const float colour[4] = {static_cast<float>((value >> 16) & 0xFF) / 255.0f,
                                     static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                                     static_cast<float>(value & 0xFF) / 255.0f,
                                     static_cast<float>(value >> 24) / 255.0f};
            glSamplerParameterfv(object, GL_TEXTURE_BORDER_COLOR, colour);
            break;
        }
        default:
            break;
        }
    }

    void SetTexture(uint32_t sampler, GlHandle texture) override
    {
        glActiveTexture(GL_TEXTURE0 + sampler);
        glBindTexture(GL_TEXTURE_2D, texture);
        glActiveTexture(GL_TEXTURE0);
    }

    GlHandle CreateVertexLayout(uint32_t, const VertexElement* elements, uint32_t count, uint32_t) override
    {
        VertexLayout* layout = new VertexLayout;
        glGenVertexArrays(1, &layout->vertexArray);
        glBindVertexArray(layout->vertexArray);
        for (uint32_t i = 0; i < count && i < 5; ++i)
        {
            layout->elements[i] = elements[i];
            glEnableVertexAttribArray(static_cast<GLuint>(elements[i].kind));
        }
        layout->count = count;
        glBindVertexArray(m_layout != nullptr ? m_layout->vertexArray : 0);
        return Register(m_layouts, layout);
    }

    void BindVertexLayout(GlHandle handle) override
    {
        m_layout = Lookup(m_layouts, handle);
        glBindVertexArray(m_layout != nullptr ? m_layout->vertexArray : 0);
    }

    void DestroyVertexLayout(GlHandle handle) override
    {
        VertexLayout* layout = Lookup(m_layouts, handle);
        if (layout != nullptr)
        {
            if (layout == m_layout)
            {
                m_layout = nullptr;
            }
            glDeleteVertexArrays(1, &layout->vertexArray);
            delete layout;
            m_layouts.erase(handle);
        }
    }

    GlHandle CompileShader(ShaderStage stage, const char* source, String& log) override
    {
        const GLuint shader = glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        // The source's own #version line stays first; the prologue follows it.
        const char* body = source;
        std::string version = "#version 330 core\n";
        if (std::strncmp(source, "#version", 8) == 0)
        {
            const char* end = std::strchr(source, '\n');
            version.assign(source, end != nullptr ? static_cast<std::size_t>(end - source + 1) : std::strlen(source));
            body = end != nullptr ? end + 1 : "";
        }
        const char* parts[3] = {version.c_str(), OpenGlShaderPrologue(m_clipControl), body};
        glShaderSource(shader, 3, parts, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE)
        {
            log = ReadLog(shader, false);
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    void DestroyShader(GlHandle shader) override
    {
        for (auto it = m_programs.begin(); it != m_programs.end();)
        {
            if ((it->first >> 32) == shader || (it->first & 0xFFFFFFFFu) == shader)
            {
                if (m_program == &it->second)
                {
                    glUseProgram(0);
                    m_program = nullptr;
                }
                glDeleteProgram(it->second.program);
                it = m_programs.erase(it);
            }
            else
            {
                ++it;
            }
        }
        glDeleteShader(shader);
    }

    GlHandle LinkProgram(GlHandle vertexShader, GlHandle pixelShader, String& log) override
    {
        const uint64_t key = (static_cast<uint64_t>(vertexShader) << 32) | pixelShader;
        auto found = m_programs.find(key);
        if (found != m_programs.end())
        {
            return found->second.program;
        }
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertexShader);
        glAttachShader(program, pixelShader);
        // Attribute locations follow the vertex layout's element kinds.
        glBindAttribLocation(program, 0, "position");
        glBindAttribLocation(program, 1, "normal");
        glBindAttribLocation(program, 2, "colour");
        glBindAttribLocation(program, 3, "texCoord0");
        glBindAttribLocation(program, 4, "texCoord1");
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE)
        {
            log = ReadLog(program, true);
            glDeleteProgram(program);
            return 0;
        }
        Program& entry = m_programs[key];
        entry.program = program;
        entry.vc = glGetUniformLocation(program, "vc");
        entry.pc = glGetUniformLocation(program, "pc");
        entry.vi = glGetUniformLocation(program, "vi");
        entry.pi = glGetUniformLocation(program, "pi");
        // Samplers s0..s7 read texture units 0..7.
        GLuint current = m_program != nullptr ? m_program->program : 0;
        glUseProgram(program);
        for (int unit = 0; unit < 8; ++unit)
        {
            char name[4] = {'s', static_cast<char>('0' + unit), '\0', '\0'};
            const GLint location = glGetUniformLocation(program, name);
            if (location >= 0)
            {
                glUniform1i(location, unit);
            }
        }
        glUseProgram(current);
        entry.comparingUnits = ComparingUnits(program);
        return program;
    }

    void UseProgram(GlHandle handle) override
    {
        m_program = nullptr;
        for (auto& [key, program] : m_programs)
        {
            if (program.program == handle)
            {
                m_program = &program;
            }
        }
        glUseProgram(handle);
        ApplyComparison(m_program != nullptr ? m_program->comparingUnits : 0);
    }

    void SetVertexConstants(uint32_t first, const float* values, uint32_t count) override
    {
        CopyRegisters(m_vc[0], kVertexConstantRegisters, first, values, count);
    }
    void SetPixelConstants(uint32_t first, const float* values, uint32_t count) override
    {
        CopyRegisters(m_pc[0], kPixelConstantRegisters, first, values, count);
    }
    void SetVertexIntConstants(uint32_t first, const int32_t* values, uint32_t count) override
    {
        CopyRegisters(m_vi[0], kIntegerConstantRegisters, first, values, count);
    }
    void SetPixelIntConstants(uint32_t first, const int32_t* values, uint32_t count) override
    {
        CopyRegisters(m_pi[0], kIntegerConstantRegisters, first, values, count);
    }

    GlHandle CreateTexture(TexelFormat format, const TextureLevel* levels, uint32_t levelCount) override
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
        glBindTexture(GL_TEXTURE_2D, 0);
        if (levelCount > 0)
        {
            m_textures[texture] = {levels[0].width, levels[0].height, format};
        }
        return texture;
    }

    void WriteTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch) override
    {
        auto found = m_textures.find(texture);
        if (found == m_textures.end() || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
            uint64_t(rect.x) + uint64_t(rect.width) > found->second.width ||
            uint64_t(rect.y) + uint64_t(rect.height) > found->second.height)
        {
            return;
        }
        const TexelFormat format = found->second.format;
        const uint32_t texelBytes = format == TexelFormat::Grey8 ? 1u : format == TexelFormat::GreyAlpha8 ? 2u : 4u;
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
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }

    GlHandle CreateTargetTexture(uint32_t width, uint32_t height, uint32_t format) override
    {
        const TargetFormat layout = TargetFormatOf(format);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, layout.internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                     0, layout.layout, layout.type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, layout.swizzle);
        glBindTexture(GL_TEXTURE_2D, 0);
        m_targetTextures[texture] = {width, height, format};
        return texture;
    }

    void WriteTargetTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch) override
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

    GlHandle GetSurfaceLevel(GlHandle texture) override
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

    GlHandle CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t samples) override
    {
        if (IsDepthTargetFormat(format))
        {
            // A depth format is no colour to draw into.
            m_ownError = m_ownError != GlError::None ? m_ownError : GlError::InvalidEnum;
            return 0;
        }
        return MakeRenderbuffer(TargetFormatOf(format).internalFormat, width, height, samples, false);
    }

    GlHandle CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t samples) override
    {
        return MakeRenderbuffer(GL_DEPTH24_STENCIL8, width, height, samples, true);
    }

    void ReleaseSurface(GlHandle handle) override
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

    void DestroyTexture(GlHandle texture) override
    {
        m_targetTextures.erase(texture);
        m_textures.erase(texture);
        GLuint name = texture;
        glDeleteTextures(1, &name);
    }

    void BindRenderTarget(GlHandle colour, GlHandle depth) override
    {
        if (colour == 0)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, m_backBuffer.framebuffer);
            m_boundColour = 0;
            m_boundDepth = m_backBufferDepth;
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
    }

    void StretchRect(GlHandle source, GlHandle destination) override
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

    void SetViewport(const Rect& rect) override
    {
        m_viewport = rect;
        glViewport(rect.x, rect.y, rect.width, rect.height);
    }

    void Clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) override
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
        // The clear covers every channel and the depth, whatever the masks say, but only the viewport.
        GLboolean colourMask[4];
        GLboolean depthMask = GL_TRUE;
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glEnable(GL_SCISSOR_TEST);
        glScissor(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height);
        glClear(mask);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
        glDepthMask(depthMask);
    }

    void ReadPixels(const Rect& rect, uint8_t* rgba) override
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }

    GlHandle CreateBuffer(bool, uint32_t size, bool dynamic) override
    {
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
        glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        return buffer;
    }

    void WriteBuffer(GlHandle buffer, uint32_t offset, const void* data, uint32_t size) override
    {
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
        glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, data);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }

    void DestroyBuffer(GlHandle buffer) override
    {
        GLuint name = buffer;
        glDeleteBuffers(1, &name);
    }

    void DrawIndexed(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride, GlHandle indexBuffer,
                     uint32_t startIndex, uint32_t triangleCount) override
    {
        // Attributes without a stream to read would fail the draw.
        if (m_layout == nullptr || m_program == nullptr || (vertexBuffer == 0 && m_layout->count > 0))
        {
            return;
        }
        UploadConstants();
        PointAttributes(vertexBuffer, vertexOffset, stride);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangleCount * 3), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * 2));
    }

    void DrawFromMemory(const void* vertices, uint32_t stride, uint32_t triangleCount) override
    {
        if (m_layout == nullptr || m_program == nullptr || triangleCount == 0)
        {
            return;
        }
        UploadConstants();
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

    void BeginScene() override {}
    void EndScene() override {}

    void BeginEvent(const char* name) override
    {
        if (m_context == nullptr || m_eventOpen)
        {
            return;
        }
        if (m_debugGroups)
        {
            glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name);
        }
        GLuint& query = m_eventQueries[name];
        if (query == 0)
        {
            glGenQueries(1, &query);
        }
        glBeginQuery(GL_TIME_ELAPSED, query);
        m_eventOpen = true;
    }

    void EndEvent() override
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

    uint64_t TakeEventTime(const char* name) override
    {
        auto found = m_eventQueries.find(name);
        if (found == m_eventQueries.end() || m_eventOpen)
        {
            return 0;
        }
        GLuint64 nanoseconds = 0;
        glGetQueryObjectui64v(found->second, GL_QUERY_RESULT, &nanoseconds);
        return nanoseconds;
    }

    PresentResult Present() override
    {
        if (m_context == nullptr)
        {
            return PresentResult::Ok;
        }
        int width = 0;
        int height = 0;
        m_window->GetDrawableSize(width, height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backBuffer.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const GLint w = static_cast<GLint>(m_backBuffer.width);
        const GLint h = static_cast<GLint>(m_backBuffer.height);
        // The window's rows run bottom first, every target's top first. At the same size each pixel
        // lands on one texel centre: nearest gives the same picture without filtering every pixel.
        const GLenum filter = w == width && h == height ? GL_NEAREST : GL_LINEAR;
        glBlitFramebuffer(0, 0, w, h, 0, height, width, 0, GL_COLOR_BUFFER_BIT, filter);
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window->GetHandle()));
        RebindCurrent();
        return PresentResult::Ok;
    }

private:
    struct Blend
    {
        GLenum source;
        GLenum destination;
        GLenum sourceAlpha;
        GLenum destinationAlpha;
    };

    // The bound layout's attributes over the buffer, from byte offset on.
    void PointAttributes(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride)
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
            default:
                glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), offset);
                break;
            }
        }
    }

    template <typename T> GlHandle Register(std::unordered_map<GlHandle, T*>& table, T* object)
    {
        const GlHandle handle = ++m_lastHandle;
        table[handle] = object;
        return handle;
    }
    template <typename T> T* Lookup(std::unordered_map<GlHandle, T*>& table, GlHandle handle)
    {
        auto found = table.find(handle);
        return found != table.end() ? found->second : nullptr;
    }

    template <typename T>
    static void CopyRegisters(T* registers, uint32_t registerCount, uint32_t first, const T* values, uint32_t count)
    {
        if (first >= registerCount)
        {
            return;
        }
        if (count > registerCount - first)
        {
            count = registerCount - first;
        }
        std::memcpy(registers + first * 4, values, count * 4 * sizeof(T));
    }

    void UploadConstants()
    {
        if (m_program->vc >= 0)
        {
            glUniform4fv(m_program->vc, kVertexConstantRegisters, m_vc[0]);
        }
        if (m_program->pc >= 0)
        {
            glUniform4fv(m_program->pc, kPixelConstantRegisters, m_pc[0]);
        }
        if (m_program->vi >= 0)
        {
            glUniform4iv(m_program->vi, kIntegerConstantRegisters, m_vi[0]);
        }
        if (m_program->pi >= 0)
        {
            glUniform4iv(m_program->pi, kIntegerConstantRegisters, m_pi[0]);
        }
    }

    static uint32_t ComparingUnits(GLuint program)
    {
        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        uint32_t units = 0;
        for (GLint i = 0; i < count; ++i)
        {
            char name[8] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
            if (type == GL_SAMPLER_2D_SHADOW && name[0] == 's' && name[1] >= '0' && name[1] <= '7' && name[2] == '\0')
            {
                units |= 1u << (name[1] - '0');
            }
        }
        return units;
    }

    // A depth texture read through a shadow sampler is compared with the coordinate's depth and the
    // results filtered, as the sampler's filters say; any other read sees the depth itself.
    void ApplyComparison(uint32_t units)
    {
        const uint32_t changed = units ^ m_comparingUnits;
        for (uint32_t unit = 0; unit < 8; ++unit)
        {
            if ((changed >> unit & 1u) != 0)
            {
                const bool compare = (units >> unit & 1u) != 0;
                glSamplerParameteri(m_samplers[unit], GL_TEXTURE_COMPARE_MODE,
                                    compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
                glSamplerParameteri(m_samplers[unit], GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            }
        }
        m_comparingUnits = units;
    }

    void ApplyBlend()
    {
        if (m_separateAlpha)
        {
            glBlendFuncSeparate(m_blend.source, m_blend.destination, m_blend.sourceAlpha, m_blend.destinationAlpha);
        }
        else
        {
            glBlendFunc(m_blend.source, m_blend.destination);
        }
    }

    void ApplyFilters(uint32_t unit)
    {
        const uint32_t minification = m_filters[unit][0];
        const uint32_t magnification = m_filters[unit][1];
        const uint32_t mip = m_filters[unit][2];
        const bool linearMin = minification != kFilterPoint;
        GLint min = GL_NEAREST_MIPMAP_NEAREST;
        if (linearMin)
        {
            min = mip == kFilterPoint ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
        }
        else
        {
            min = mip == kFilterPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
        }
        const GLuint sampler = m_samplers[unit];
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, min);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magnification == kFilterPoint ? GL_NEAREST : GL_LINEAR);
        const bool anisotropic = minification == kFilterAnisotropic || magnification == kFilterAnisotropic;
        if (m_anisotropy)
        {
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropic ? 8.0f : 1.0f);
        }
    }

    GlHandle MakeRenderbuffer(GLenum internalFormat, uint32_t width, uint32_t height, uint32_t samples, bool depth)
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

    // Colour at GL_COLOR_ATTACHMENT0, or depth (with stencil when the surface has it); null detaches.
    static void Attach(GLenum framebuffer, GLenum attachment, const Surface* surface)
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
    static void Attach(GLenum attachment, const Surface* surface) { Attach(GL_FRAMEBUFFER, attachment, surface); }

    void RebindCurrent()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_boundColour != 0 ? m_targetFramebuffer : m_backBuffer.framebuffer);
    }

    static void MakeTargetObjects(Target& target, uint32_t width, uint32_t height, bool depth)
    {
        target.width = width;
        target.height = height;
        glGenTextures(1, &target.texture);
        glBindTexture(GL_TEXTURE_2D, target.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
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

    static void DestroyTargetObjects(Target& target)
    {
        glDeleteFramebuffers(1, &target.framebuffer);
        glDeleteTextures(1, &target.texture);
        glDeleteRenderbuffers(1, &target.depth);
        target = Target();
    }

    Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_meetsRequirements = false;
    bool m_clipControl = false;
    bool m_debugGroups = false;
    bool m_eventOpen = false;
    std::unordered_map<std::string, GLuint> m_eventQueries;
    bool m_anisotropy = false;
    GLuint m_samplers[8] = {};
    uint32_t m_filters[8][3] = {};
    uint32_t m_comparingUnits = 0;
    Blend m_blend = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    bool m_separateAlpha = false;
    Target m_backBuffer;
    GlHandle m_backBufferDepth = 0;
    Surface* m_backBufferDepthSurface = nullptr;
    GlHandle m_boundColour = 0;
    GlHandle m_boundDepth = 0;
    GLuint m_targetFramebuffer = 0;
    GLuint m_readFramebuffer = 0;
    GLuint m_drawFramebuffer = 0;
    GlError m_ownError = GlError::None;
    std::unordered_map<GLuint, TargetTexture> m_targetTextures;
    std::unordered_map<GLuint, PlainTexture> m_textures;
    std::unordered_map<GlHandle, Surface*> m_surfaces;
    Rect m_viewport;
    GlHandle m_lastHandle = 0;
    GLuint m_streamBuffer = 0;
    std::unordered_map<GlHandle, VertexLayout*> m_layouts;
    std::unordered_map<uint64_t, Program> m_programs;
    VertexLayout* m_layout = nullptr;
    Program* m_program = nullptr;
    float m_vc[kVertexConstantRegisters][4] = {};
    float m_pc[kPixelConstantRegisters][4] = {};
    int32_t m_vi[kIntegerConstantRegisters][4] = {};
    int32_t m_pi[kIntegerConstantRegisters][4] = {};
};

} // namespace

const char* OpenGlShaderPrologue(bool clipControl)
{
    // DeviceClip turns a clip-space position with depth 0..1 and y up the screen into what GL expects.
    if (clipControl)
    {
        return "#define DeviceClip(p) (p)\n#line 1\n";
    }
    return "#define DeviceClip(p) vec4((p).x, -(p).y, 2.0 * (p).z - (p).w, (p).w)\n#line 1\n";
}

GlBackend* CreateOpenGlBackend()
{
    // A software rasteriser takes and frees its working memory every frame; if the freed top of the heap goes
    // back to the system each time, the next frame pays for it again in page faults. Keep it for reuse.
    static const bool keepsFreedMemory = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    static_cast<void>(keepsFreedMemory);
    return new OpenGlBackend();
}

// What the OpenGL backend's files share: its objects and the backend class.
#pragma once

#include "Render/Linux/OpenGlBackend.h"

#include "Core/String.h"
#include "Core/Vector.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace OpenGl
{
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
    // Levels all of one and the same colour read that colour wherever and however they are sampled
    // (but past a border): RGBA as a read returns it, grey spread over red, green and blue.
    bool oneColour = false;
    uint8_t colour[4] = {};
    // Level 0's texels as written, kept for small textures (palettes) so that a draw reading one
    // coordinate throughout can read it here once.
    std::vector<uint8_t> texels;
};

// A pixel shader's source kept for compiling variants of it, and its units that may be read as
// constants: sampled only by plain texture(sN, coordinate) calls.
struct PixelSource
{
    std::string version;
    std::string body;
    uint32_t constantUnits = 0;
    // For each of those units read at one coordinate everywhere: the input it reads it at.
    std::string coordinates[8];
    // Neither discards nor writes depth: with no colour drawn, the shader changes nothing.
    bool colourOnly = false;
};

struct Program
{
    GLuint program = 0;
    GLint vc = -1;
    // The registers vc[0] to vc[vcActive - 1] the program uses, at consecutive locations from vc;
    // 0 where they are not consecutive, so the whole bank goes each time.
    uint32_t vcActive = 0;
    GLint pc = -1;
    GLint vi = -1;
    GLint pi = -1;
    // Units whose sampler the program declares sampler2DShadow: their sampler objects compare.
    uint32_t comparingUnits = 0;
    // Which constants it holds, by the generations of the register banks.
    uint64_t uploaded[4] = {};
};

// An output of a vertex shader that is an affine function of a vertex texture coordinate:
// texCoordN * vc[r].xy + vc[r].zw, or texCoordN itself (no register).
struct AffineOutput
{
    std::string name;
    uint32_t set = 0;
    int32_t constantRegister = -1;
};

// What an indexed draw reads of its buffers, with the offset of a texture coordinate in a vertex.
struct DrawRange
{
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    uint32_t vertexOffset = 0;
    uint32_t stride = 0;
    uint32_t startIndex = 0;
    uint32_t triangleCount = 0;
    uint32_t elementOffset = 0;
    bool operator==(const DrawRange&) const = default;
};

struct DrawRangeHash
{
    std::size_t operator()(const DrawRange& r) const
    {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t v : {r.vertexBuffer, r.indexBuffer, r.vertexOffset, r.stride, r.startIndex, r.triangleCount,
                           r.elementOffset})
        {
            h = (h ^ v) * 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};

// Whether a range's vertices all have one texture coordinate: found once, and kept until either
// buffer is written again.
struct OneCoordinate
{
    uint64_t vertexWrites = 0;
    uint64_t indexWrites = 0;
    bool one = false;
    float coordinate[2] = {};
};

// Variants a program makes for reads at a draw's one coordinate: a transform that moves every frame
// would otherwise compile one a frame. Later colours are read from their textures.
constexpr uint32_t kCoordinateVariants = 8;

// A program compiled with the reads of some units replaced by their bound texture's one colour.
struct ProgramVariant
{
    uint32_t units = 0;
    uint32_t colours[8] = {};
    GLuint pixelShader = 0;
    Program program;
};

// What LinkProgram made of a pair of shaders, with the variants the bound textures asked for so far.
struct LinkedProgram
{
    GlHandle vertexShader = 0;
    GlHandle pixelShader = 0;
    Program base;
    uint32_t constantUnits = 0;
    // Of those, the units whose coordinate is an affine function of one vertex texture coordinate:
    // the set it comes from and the vertex constant register that transforms it (-1: none).
    uint32_t coordinateUnits = 0;
    uint32_t coordinateSet[8] = {};
    int32_t coordinateRegister[8] = {};
    std::vector<ProgramVariant*> variants;
    // Of those, the ones that fold a read at a draw's one coordinate.
    uint32_t coordinateVariants = 0;
    // The vertex shader with an empty pixel shader, for draws that write depth alone; made at the
    // first such draw (0 while not made, or when it cannot be).
    Program depthOnly;
    bool depthOnlyTried = false;
};

class OpenGlBackend : public GlBackend
{
public:
    ~OpenGlBackend() override;
    Window* OpenWindow(const String& title, uint32_t width, uint32_t height, uint32_t iconResourceId) override;
    void GetDisplayModes(Vector<DisplayMode>& modes) override;
    void GetDesktop(float& physicalAspect, uint32_t& width, uint32_t& height) override;
    void GetMaxTextureSize(uint32_t& width, uint32_t& height) override;
    bool MeetsRequirements() override { return m_meetsRequirements; }
    bool SupportsMultisample(uint32_t samples) override;
    void ResetBackBuffer(uint32_t width, uint32_t height, bool vsync) override;
    void GetBackBufferSize(uint32_t& width, uint32_t& height) override;
    void ResetState() override;
    CooperativeLevel TestCooperativeLevel() override { return CooperativeLevel::Ok; }
    GlError TakeError() override;

    void SetRenderState(RenderState state, uint32_t value) override;
    void SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override;
    void SetTexture(uint32_t sampler, GlHandle texture) override;

    GlHandle CreateVertexLayout(uint32_t, const VertexElement* elements, uint32_t count, uint32_t) override;
    void BindVertexLayout(GlHandle handle) override;
    void DestroyVertexLayout(GlHandle handle) override;

    GlHandle CompileShader(ShaderStage stage, const char* source, String& log) override;
    void DestroyShader(GlHandle shader) override;
    GlHandle LinkProgram(GlHandle vertexShader, GlHandle pixelShader, String& log) override;
    void UseProgram(GlHandle handle) override;
    void SetVertexConstants(uint32_t first, const float* values, uint32_t count) override;
    void SetPixelConstants(uint32_t first, const float* values, uint32_t count) override;
    void SetVertexIntConstants(uint32_t first, const int32_t* values, uint32_t count) override;
    void SetPixelIntConstants(uint32_t first, const int32_t* values, uint32_t count) override;

    GlHandle CreateTexture(TexelFormat format, const TextureLevel* levels, uint32_t levelCount) override;
    void WriteTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch) override;
    GlHandle CreateTargetTexture(uint32_t width, uint32_t height, uint32_t format) override;
    void WriteTargetTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch) override;
    GlHandle GetSurfaceLevel(GlHandle texture) override;
    GlHandle CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t samples) override;
    GlHandle CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t samples) override;
    void ReleaseSurface(GlHandle handle) override;
    void DestroyTexture(GlHandle texture) override;
    void BindRenderTarget(GlHandle colour, GlHandle depth) override;
    void StretchRect(GlHandle source, GlHandle destination) override;
    void SetViewport(const Rect& rect) override;
    void Clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) override;
    void ReadPixels(const Rect& rect, uint8_t* rgba) override;

    GlHandle CreateBuffer(bool, uint32_t size, bool dynamic) override;
    void WriteBuffer(GlHandle buffer, uint32_t offset, const void* data, uint32_t size) override;
    void DestroyBuffer(GlHandle buffer) override;
    void DrawIndexed(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride, GlHandle indexBuffer,
                     uint32_t startIndex, uint32_t triangleCount) override;
    void DrawFromMemory(const void* vertices, uint32_t stride, uint32_t triangleCount) override;

    void BeginScene() override {}
    void EndScene() override {}
    void BeginEvent(const char* name) override;
    void EndEvent() override;
    uint64_t TakeEventTime(const char* name) override;
    PresentResult Present() override;

    // For tests: the variants the program in use has made so far.
    std::size_t VariantCount() const { return m_program != nullptr ? m_program->variants.size() : 0; }

private:
    struct Blend
    {
        GLenum source;
        GLenum destination;
        GLenum sourceAlpha;
        GLenum destinationAlpha;
    };

    // The bound layout's attributes over the buffer, from byte offset on.
    void PointAttributes(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride);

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
    // True when the registers changed.
    static bool CopyRegisters(T* registers, uint32_t registerCount, uint32_t first, const T* values, uint32_t count)
    {
        if (first >= registerCount)
        {
            return false;
        }
        if (count > registerCount - first)
        {
            count = registerCount - first;
        }
        const std::size_t bytes = count * 4 * sizeof(T);
        if (std::memcmp(registers + first * 4, values, bytes) == 0)
        {
            return false;
        }
        std::memcpy(registers + first * 4, values, bytes);
        return true;
    }

    // The program to draw with: the one in use, or its variant for the textures now bound. Made
    // current, with the constants it lacks.
    Program* PrepareDraw(const DrawRange* range = nullptr);
    // The texture coordinate of the given set that every vertex of the draw has, when they share one.
    const OneCoordinate* FindOneCoordinate(const DrawRange& range, uint32_t set);
    // The colour a unit reads at the coordinate, filtered and addressed as its sampler says; false
    // when it cannot be told here.
    bool ReadAt(uint32_t unit, const PlainTexture& texture, float u, float v, uint32_t& colour) const;
    // With every colour channel masked a target's colour is not attached as a draw buffer.
    void ChooseDrawBuffer(bool colour);
    void UploadConstants(Program& program);
    bool LinkInto(Program& entry, GLuint vertexShader, GLuint pixelShader, String& log);
    static ProgramVariant* FindVariant(const LinkedProgram& linked, uint32_t units, const uint32_t* colours);
    ProgramVariant* MakeVariant(LinkedProgram& linked, uint32_t units, const uint32_t* colours);
    Program* DepthOnly(LinkedProgram& linked);
    void DestroyLinked(LinkedProgram* linked);

    static uint32_t ComparingUnits(GLuint program);

    // A depth texture read through a shadow sampler is compared with the coordinate's depth and the
    // results filtered, as the sampler's filters say; any other read sees the depth itself.
    void ApplyComparison(uint32_t units);

    void ApplyBlend();

    void ApplyFilters(uint32_t unit);

    GlHandle MakeRenderbuffer(GLenum internalFormat, uint32_t width, uint32_t height, uint32_t samples, bool depth);

    // Colour at GL_COLOR_ATTACHMENT0, or depth (with stencil when the surface has it); null detaches.
    static void Attach(GLenum framebuffer, GLenum attachment, const Surface* surface);
    static void Attach(GLenum attachment, const Surface* surface) { Attach(GL_FRAMEBUFFER, attachment, surface); }

    void RebindCurrent();
    // The framebuffer the back buffer draws into: the window's own where it can be drawn the right
    // way up, else the device's target.
    GLuint BackBufferFramebuffer() const { return m_windowIsBackBuffer ? 0 : m_backBuffer.framebuffer; }
    // Targets keep the top row first; the window's rows run bottom first, so while it is bound the
    // clip origin and every rectangle are turned over.
    void SetWindowBound(bool window);
    void LeaveWindow();
    void MeetBorrowedDepth(bool used);
    void ApplyViewport();
    // The lowest row of a rectangle in GL's rows: turned over while the window is bound.
    GLint GlRow(int32_t y, int32_t height) const
    {
        return m_windowBound ? static_cast<GLint>(m_backBuffer.height) - y - height : y;
    }

    void MakeTargetObjects(Target& target, uint32_t width, uint32_t height, bool depth);

    static void DestroyTargetObjects(Target& target);

    Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_meetsRequirements = false;
    bool m_clipControl = false;
    // The back buffer is the window itself (no copy at Present) when the clip origin can be turned
    // and the window's framebuffer has what the device's target has.
    bool m_windowCanBeBackBuffer = false;
    int m_createdWidth = 0;
    int m_createdHeight = 0;
    bool m_windowIsBackBuffer = false;
    // The bound target borrows the back buffer's depth while the window is the back buffer.
    bool m_borrowsWindowDepth = false;
    bool m_windowBound = false;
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
    GLenum m_targetDrawBuffer = GL_COLOR_ATTACHMENT0;
    uint32_t m_colourMask = 0xF;
    GLuint m_readFramebuffer = 0;
    GLuint m_drawFramebuffer = 0;
    GlError m_ownError = GlError::None;
    std::unordered_map<GLuint, TargetTexture> m_targetTextures;
    std::unordered_map<GLuint, PlainTexture> m_textures;
    std::unordered_map<GlHandle, Surface*> m_surfaces;
    Rect m_viewport;
    GlHandle m_lastHandle = 0;
    GLuint m_streamBuffer = 0;
    GLuint m_emptyPixelShader = 0;
    std::unordered_map<GlHandle, VertexLayout*> m_layouts;
    std::unordered_map<uint64_t, LinkedProgram*> m_programs;
    std::unordered_map<GLuint, LinkedProgram*> m_programsByName;
    std::unordered_map<GlHandle, PixelSource> m_pixelSources;
    std::unordered_map<GlHandle, std::vector<AffineOutput>> m_affineOutputs;
    struct BufferState
    {
        // The count of writes to any buffer when this one was last written.
        uint64_t writes = 0;
        // Rewritten every frame: not worth a look for one coordinate.
        bool dynamic = false;
    };
    std::unordered_map<GLuint, BufferState> m_buffers;
    uint64_t m_writes = 0;
    std::unordered_map<DrawRange, OneCoordinate, DrawRangeHash> m_oneCoordinates;
    VertexLayout* m_layout = nullptr;
    LinkedProgram* m_program = nullptr;
    GLuint m_currentProgram = 0;
    GLuint m_units[8] = {};
    uint32_t m_borderUnits = 0;
    uint32_t m_addresses[8][2] = {};
    // Generations of the four constant banks, bumped when a bank's values change.
    uint64_t m_constantGenerations[4] = {1, 1, 1, 1};
    float m_vc[kVertexConstantRegisters][4] = {};
    // The vertex bank's generation at each register's last change.
    uint64_t m_vcChanged[kVertexConstantRegisters] = {};
    float m_pc[kPixelConstantRegisters][4] = {};
    int32_t m_vi[kIntegerConstantRegisters][4] = {};
    int32_t m_pi[kIntegerConstantRegisters][4] = {};
};

} // namespace OpenGl

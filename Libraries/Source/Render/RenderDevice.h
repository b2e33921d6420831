// The one object through which the program draws. Render and sampler state reach the graphics
// library only when a field of the packed word differs from the device's shadow copy.
//
// Orientation: (0, 0) is the top-left texel of every target, the back buffer included, as it is of
// every loaded texture; clip-space y points up the screen. Depth runs 0 to 1. Culling drops faces
// whose corners run clockwise on screen (y pointing down), which with row vectors and the game's
// left-handed view matrices are the back faces.
#pragma once

#include "Core/Colour.h"
#include "Core/Matrix4x4.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Render/GlBackend.h"

#include <cstdint>

class GeometryGroup;
class RenderDevice;
class RenderTarget;
class BackBufferTarget;
class RenderTargetPool;
class Texture;
class TriangleList;
class TextureGroup;
class Window;

struct RenderDeviceSettings
{
    String applicationName;
    uint32_t width = 800;
    uint32_t height = 600;
    bool windowed = true;
    uint32_t backBufferCount = 1;
    bool vsync = false;
    uint32_t refreshRate = 0;
    uint32_t iconResourceId = 108;
};

struct DisplayInfo
{
    float physicalAspect = 0.0f;
    uint32_t desktopWidth = 0;
    uint32_t desktopHeight = 0;
    uint32_t reserved = 0;
};

// Base of every object that holds device resources; registers itself with the device.
class DeviceListener
{
public:
    explicit DeviceListener(RenderDevice& device);
    virtual ~DeviceListener();
    DeviceListener(const DeviceListener&) = delete;
    DeviceListener& operator=(const DeviceListener&) = delete;

    // After a successful reset.
    virtual void OnDeviceReset(RenderDevice&) {}
    // After every listener has had OnDeviceReset.
    virtual void OnDeviceRestored(RenderDevice&) {}
    virtual void OnDeviceLost(RenderDevice&) {}

    RenderDevice& GetDevice() const { return m_device; }

private:
    RenderDevice& m_device;
};

struct VertexShader
{
    GlHandle handle = 0;
};
struct PixelShader
{
    GlHandle handle = 0;
};

// The shaders of one draw and the attribute mask their vertices carry.
struct ShaderSet
{
    VertexShader* vertexShader = nullptr;
    PixelShader* pixelShader = nullptr;
    uint32_t attributeMask = 0;
};

struct SamplerShadow
{
    uint32_t word = SamplerStateWord::kDefault;
    Texture* texture = nullptr;
};

constexpr uint32_t kSamplerCount = 8;

// A captured state: the shadows, and the individual states as last issued (a blend change can leave
// z-writing other than the word's depth mode says, so the word alone would not restore it).
struct StateBlock
{
    uint32_t renderStateWord = 0;
    SamplerShadow samplers[kSamplerCount];
    uint32_t vertexDeclarationMask = 0;
    ShaderSet shaders;
    uint32_t issued[kRenderStateCount] = {};
    uint32_t issuedSampler[kSamplerCount][kSamplerStateCount] = {};
    GlHandle program = 0;
};

class RenderDevice
{
public:
    // Builds the device over the back end (taking it); see CreateRenderDevice.
    RenderDevice(const RenderDeviceSettings& settings, GlBackend* backend);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    void BeginRenderTarget(RenderTarget& target);
    void EndRenderTarget();
    void BeginBackBufferTarget(RenderTarget& target);
    BackBufferTarget& GetBackBufferTarget() { return *m_backBufferTarget; }
    bool HasBoundRenderTarget() const { return m_boundTarget != nullptr; }
    RenderTarget* GetBoundRenderTarget() const { return m_boundTarget; }

    void SetRenderStateWord(uint32_t word);
    void SetSamplerState(uint32_t sampler, uint32_t word, Texture* texture);
    void SetVertexDeclaration(uint32_t mask);
    // The list's indices over its geometry's vertex stream, as the bindings last wrote them.
    void DrawTriangleList(TriangleList& list);
    // A triangle list straight from memory (three vertices a triangle), laid out as the bound
    // vertex declaration says.
    void DrawTrianglesFromMemory(const void* vertices, uint32_t triangleCount, uint32_t stride);
    // Bit 0 colour, bit 1 depth (to 1), bit 2 stencil (to 0), over the bound target's viewport.
    void Clear(const Colour& colour, uint32_t flags);
    void BeginScene();
    void EndScene();
    // Performance events: named, GPU-timed groups of calls; they do not nest.
    void BeginPerformanceEvent(const char* name) { m_backend->BeginEvent(name); }
    void EndPerformanceEvent() { m_backend->EndEvent(); }
    bool IsInScene() const { return m_inScene; }
    void GetDisplayInfo(DisplayInfo& info) const;

    StateBlock* CaptureStateBlock();
    void ApplyStateBlock(StateBlock* block);
    bool ReleaseStateBlock(StateBlock* block);

    void CreateResourceManagers();
    void ReleaseResourceManagers();
    TextureGroup* GetRenderTargetTextureTable() const { return m_renderTargetTextures; }
    RenderTargetPool* GetRenderTargetPool() const { return m_renderTargetPool; }
    GeometryGroup* GetGeometryGroup() const { return m_geometryGroup; }
    // 0 white, 1 black, 2 a grey ramp from black at the left to white at the right.
    Texture* GetDefaultTexture(uint32_t index) const;

    static void MakePerspective(Matrix4x4& out, float verticalFieldOfView, float aspect, float nearPlane, float farPlane);
    static void MakeOrthographic(Matrix4x4& out, float width, float height, float nearPlane, float farPlane);

    // GLSL 3.30 sources; a failure to compile is fatal with the compiler's log.
    VertexShader* CreateVertexShader(const char* source);
    PixelShader* CreatePixelShader(const char* source);
    void ReleaseShader(VertexShader* shader);
    void ReleaseShader(PixelShader* shader);
    void SetShaders(const ShaderSet& shaders);
    const ShaderSet& GetShaders() const { return m_shaders; }

    // Constant registers as row-vector matrices are stored: a matrix goes in transposed.
    void SetVertexShaderMatrix(uint32_t reg, const Matrix4x4& matrix);
    void SetVertexShaderVector(uint32_t reg, float x, float y, float z, float w);
    void SetVertexShaderIntVector(uint32_t reg, int32_t x, int32_t y, int32_t z, int32_t w);
    void SetPixelShaderMatrix(uint32_t reg, const Matrix4x4& matrix);
    void SetPixelShaderVector(uint32_t reg, float x, float y, float z, float w);
    void SetPixelShaderIntVector(uint32_t reg, int32_t x, int32_t y, int32_t z, int32_t w);

    void Reset();
    PresentResult Present();
    Window* GetWindow() const { return m_window; }
    bool IsDeviceLost();
    bool CanReset();
    void SetDisplayMode(uint32_t width, uint32_t height, uint32_t fullscreen, uint32_t vsync);
    bool IsFullscreen() const { return !m_settings.windowed; }
    bool IsVsync() const { return m_settings.vsync; }
    bool HasDisplayMode(uint32_t width, uint32_t height) const;
    const Vector<DisplayMode>& GetDisplayModes() const { return m_displayModes; }
    bool SupportsDepthTextureD24X8() const { return true; }
    bool SupportsDepthTextureDF24() const { return false; }
    bool SupportsNonPow2Textures() const { return true; }
    void GetMaxTextureSize(uint32_t& width, uint32_t& height) const;
    // Level 0 none, 1 two samples, 2 four samples.
    bool IsMultisampleSupported(uint32_t level);

    void AddListener(DeviceListener* listener);
    void RemoveListener(DeviceListener* listener);

    const RenderDeviceSettings& GetSettings() const { return m_settings; }
    GlBackend& GetBackend() { return *m_backend; }
    uint32_t GetRenderStateWord() const { return m_renderStateWord; }
    const SamplerShadow& GetSamplerShadow(uint32_t sampler) const { return m_samplers[sampler]; }
    uint32_t GetVertexDeclarationMask() const { return m_vertexDeclarationMask; }
    // The value last issued for a state; for tests and state blocks.
    uint32_t GetIssuedRenderState(RenderState state) const { return m_issued[static_cast<uint32_t>(state)]; }

private:
    void ResetStateShadows();
    void TakeWindowSize();
    void Issue(RenderState state, uint32_t value);
    void IssueSampler(uint32_t sampler, SamplerState state, uint32_t value);
    void UseShaders(const ShaderSet& shaders);
    // The library keeps an error until asked, so a checked call first drops what earlier calls, whose
    // results are ignored, left behind.
    void DropStaleError();
    void CheckError(uint32_t baseCode, const char* message);
    void CreateDefaultTextures();

    TextureGroup* m_renderTargetTextures = nullptr;
    RenderTargetPool* m_renderTargetPool = nullptr;
    GeometryGroup* m_geometryGroup = nullptr;
    bool m_inScene = false;
    bool m_inRenderTarget = false;
    RenderDeviceSettings m_settings;
    GlBackend* m_backend;
    Window* m_window = nullptr;

    uint32_t m_renderStateWord = 0;
    SamplerShadow m_samplers[kSamplerCount];
    uint32_t m_vertexDeclarationMask = 0;
    ShaderSet m_shaders;
    GlHandle m_program = 0;
    uint32_t m_issued[kRenderStateCount] = {};
    uint32_t m_issuedSampler[kSamplerCount][kSamplerStateCount] = {};

    Vector<DeviceListener*> m_listeners;
    GlHandle m_vertexDeclarations[64] = {};
    Vector<StateBlock*> m_stateBlocks;
    Texture* m_defaultTextures[3] = {};
    RenderTarget* m_boundTarget = nullptr;
    BackBufferTarget* m_backBufferTarget = nullptr;
    bool m_lostNotified = false;
    Vector<DisplayMode> m_displayModes;
    uint32_t m_maxTextureWidth = 0;
    uint32_t m_maxTextureHeight = 0;
};

// The holder WinMain keeps: makes the resource managers after the device, releases them before it.
class RenderDeviceHolder
{
public:
    explicit RenderDeviceHolder(RenderDevice* device);
    ~RenderDeviceHolder();
    RenderDeviceHolder(const RenderDeviceHolder&) = delete;
    RenderDeviceHolder& operator=(const RenderDeviceHolder&) = delete;
    RenderDevice* Get() const { return m_device; }
    RenderDevice* operator->() const { return m_device; }

private:
    RenderDevice* m_device;
};

RenderDevice* CreateRenderDevice(const RenderDeviceSettings& settings, GlBackend* backend);

// Nothing for GlError::None; otherwise fatal with baseCode + kind and "{0}. GL Error: {1}.".
void CheckDirect3DResult(GlError result, int baseCode, const char* message);
// The kind CheckDirect3DResult adds to the base code, and the error's name.
int GlErrorKind(GlError error);
const char* GlErrorName(GlError error);

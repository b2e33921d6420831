/*
 * Drives a GlBackend on behalf of the program and remembers what it last set, so a shader program
 * or vertex layout is bound again only when it changes. Construction opens the window, settles the
 * mode, sizes the back buffer and then uploads the default textures; destruction frees everything
 * made through the back end before the back end itself. Back buffer resets and layout creation are
 * bracketed by DropStaleError and CheckError, so a fatal code names the call that failed. Reset
 * and Present share m_lostNotified, which keeps listeners from hearing of one loss twice.
 * RenderDeviceHolder wraps a device's life with the creation and release of the resource managers.
 */
#include "Render/RenderDevice.h"

#include "Core/FatalError.h"
#include "Core/Format.h"
#include "Render/Geometry.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"
#include "Render/TextureImage.h"
#include "Render/Window.h"

DeviceListener::DeviceListener(RenderDevice& device) : m_device(device)
{
    // The address is stored before the derived class is built, so a device event raised from
    // within a derived constructor would reach only the empty base handlers.
    m_device.AddListener(this);
}

// The device must outlive its listeners, as leaving the list calls into it. The derived part is
// already gone here, but no device call comes between the two destructors.
DeviceListener::~DeviceListener()
{
    m_device.RemoveListener(this);
}

// Takes ownership of the back end. The steps depend on one another: the mode list decides whether
// full screen is possible, the window then takes that mode, and the back buffer is made at the
// size the window ended up with.
RenderDevice::RenderDevice(const RenderDeviceSettings& settings, GlBackend* backend)
    : m_settings(settings), m_backend(backend)
{
    m_window = m_backend->OpenWindow(m_settings.applicationName, m_settings.width, m_settings.height,
                                     m_settings.iconResourceId);

    // Each size once, at the highest rate offered for it.
    Vector<DisplayMode> modes;
    m_backend->GetDisplayModes(modes);
    for (const DisplayMode& mode : modes)
    {
        bool found = false;
        for (DisplayMode& known : m_displayModes)
        {
            if (known.width == mode.width && known.height == mode.height)
            {
                // For example, 1920x1080 offered at 60 and then at 144 leaves a single entry with
                // a rate of 144, whichever comes first.
                if (mode.refreshRate > known.refreshRate)
                {
                    known.refreshRate = mode.refreshRate;
                }
                found = true;
                break;
            }
        }
        if (!found)
        {
            m_displayModes.PushBack(mode);
        }
    }
    // A full-screen request takes the rate of its listed mode. A size the list doesn't hold can't
    // be shown full screen, so the device falls back to a 640x480 window, and IsFullscreen then
    // answers false.
    if (!m_settings.windowed)
    {
        if (HasDisplayMode(m_settings.width, m_settings.height))
        {
            for (const DisplayMode& mode : m_displayModes)
            {
                if (mode.width == m_settings.width && mode.height == m_settings.height)
                {
                    m_settings.refreshRate = mode.refreshRate;
                }
            }
        }
        else
        {
            m_settings.width = 640;
            m_settings.height = 480;
            m_settings.windowed = true;
        }
    }
    // Without a window, as a back end for tests may have, the requested size stays in the settings
    // and is used for the back buffer.
    if (m_window != nullptr)
    {
        m_window->SetMode(static_cast<int>(m_settings.width), static_cast<int>(m_settings.height),
                          !m_settings.windowed);
        TakeWindowSize();
    }
    m_backend->GetMaxTextureSize(m_maxTextureWidth, m_maxTextureHeight);
    // Any 3.3 core context meets the game's needs; without one there is no device at all.
    if (!m_backend->MeetsRequirements())
    {
        FatalError(1020, "Unable to create the OpenGL 3.3 device.");
    }
    // An error left by the calls above would otherwise be reported as a failure of
    // ResetBackBuffer.
    DropStaleError();
    m_backend->ResetBackBuffer(m_settings.width, m_settings.height, m_settings.vsync);
    CheckError(1020, "Unable to create the OpenGL 3.3 device.");

    m_backBufferTarget = new BackBufferTarget(*this);
    ResetStateShadows();
    CreateDefaultTextures();
}

// The order matters: buffers, textures and layouts are released through m_backend, so they have to
// go while it still exists.
RenderDevice::~RenderDevice()
{
    StaticBufferPool::OnDeviceDestroyed(this);
    for (Texture*& texture : m_defaultTextures)
    {
        delete texture;
        texture = nullptr;
    }
    // Blocks still in the list belong to the device, so pointers to them that callers kept are
    // dead from here on.
    for (StateBlock* block : m_stateBlocks)
    {
        delete block;
    }
    m_stateBlocks.Resize(0);
    for (GlHandle& layout : m_vertexDeclarations)
    {
        if (layout != 0)
        {
            m_backend->DestroyVertexLayout(layout);
            layout = 0;
        }
    }
    delete m_backBufferTarget;
    m_backBufferTarget = nullptr;
    // The context goes with the back end, before its window.
    delete m_backend;
    delete m_window;
}

// Makes one Texture for each of the three images, even when decoding fails. The handle is then 0,
// but GetDefaultTexture still returns an object for indices 0 to 2.
void RenderDevice::CreateDefaultTextures()
{
    const char* const names[3] = {"DefaultWhite", "DefaultBlack", "DefaultLinear"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const std::vector<uint8_t> file = DefaultTextureImage(i);
        DecodedImage image;
        GlHandle handle = 0;
        if (DecodeTextureImage(file.data(), uint32_t(file.size()), image))
        {
            // White and black are one colour at every level, so their first level alone samples the
            // same, and the software rasteriser samples a texture of one level faster.
            if (i < 2)
            {
                image.levels.resize(1);
            }
            handle = UploadTextureImage(*m_backend, image);
        }
        uint32_t width = 0;
        uint32_t height = 0;
        // The size is read from the file and not from the decoded image, so it doesn't hang on the
        // decoding above having worked.
        ReadTextureImageInfo(file.data(), uint32_t(file.size()), width, height);
        m_defaultTextures[i] = new Texture(HashText(names[i]), m_backend, handle, width, height, true);
    }
    // Their failures are ignored, as a missing default texture only draws black.
    m_backend->TakeError();
}

Texture* RenderDevice::GetDefaultTexture(uint32_t index) const
{
    return index < 3 ? m_defaultTextures[index] : nullptr;
}

// Layouts are made on first use and kept until the device is destroyed, one slot for each mask
// value. Creation and binding are separate steps: a mask seen before skips the first, and the mask
// already bound skips both.
void RenderDevice::SetVertexDeclaration(uint32_t mask)
{
    // Six bits keep the index within the 64 slots of m_vertexDeclarations.
    mask &= 63u;
    if (m_vertexDeclarations[mask] == 0)
    {
        // The interleaved layout: position, normal, colour set 0, texture coordinates 0 and 1; colour
        // set 1 stays on the CPU.
        struct Attribute
        {
            uint32_t bit;
            VertexElementKind kind;
            uint32_t size;
        };
        // The rows stand in memory order, not bit order: colour (0x10) comes before the texture
        // coordinates. Mask 0x17 gives position at 0, normal at 12, colour at 24 and texture
        // coordinates 0 at 28, with a stride of 36. Reordering rows breaks every vertex buffer
        // written to this layout.
        static constexpr Attribute kAttributes[] = {
            {0x01, VertexElementKind::Position, 12},
            {0x02, VertexElementKind::Normal, 12},
            {0x10, VertexElementKind::Colour, 4},
            {0x04, VertexElementKind::TextureCoordinates0, 8},
            {0x08, VertexElementKind::TextureCoordinates1, 8},
        };
        // One element for each row of kAttributes; a new row needs a larger array. Bit 0x20 has no
        // row, so it changes the slot but neither the offsets nor the stride.
        VertexElement elements[5];
        uint32_t count = 0;
        uint32_t offset = 0;
        for (const Attribute& attribute : kAttributes)
        {
            if ((mask & attribute.bit) != 0)
            {
                elements[count++] = {attribute.kind, offset};
                offset += attribute.size;
            }
        }
        DropStaleError();
        // After the loop, offset is the sum of the sizes present, which is the stride.
        m_vertexDeclarations[mask] = m_backend->CreateVertexLayout(mask, elements, count, offset);
        CheckError(1060, Format("Unable to create vertex declaration for vertex attributes {0}.").Arg(mask).Text());
    }
    if (mask != m_vertexDeclarationMask)
    {
        m_backend->BindVertexLayout(m_vertexDeclarations[mask]);
        m_vertexDeclarationMask = mask;
    }
}

// Draws nothing when the list has no index binding. The shaders, vertex declaration and states
// must already be set, as none of them is touched here.
void RenderDevice::DrawTriangleList(TriangleList& list)
{
    VertexData& vertices = list.GetOwner()->GetVertexData();
    const VertexBinding* vertexBinding = vertices.GetBinding();
    const IndexBinding* indexBinding = list.GetIndexData().GetBinding();
    if (indexBinding == nullptr)
    {
        return;
    }
    // Data without a binding (kept on the CPU) sets no vertex stream.
    m_backend->DrawIndexed(vertexBinding != nullptr ? vertexBinding->GetVertexBuffer() : 0,
                           vertexBinding != nullptr ? vertexBinding->GetByteOffset() : 0,
                           vertexBinding != nullptr ? vertexBinding->GetStride() : 0, indexBinding->GetIndexBuffer(),
                           indexBinding->GetByteOffset() / 2, list.GetTriangleCount());
}

void RenderDevice::DrawTrianglesFromMemory(const void* vertices, uint32_t triangleCount, uint32_t stride)
{
    if (triangleCount > 0)
    {
        m_backend->DrawFromMemory(vertices, stride, triangleCount);
    }
}

void RenderDevice::Clear(const Colour& colour, uint32_t flags)
{
    m_backend->Clear(flags & 7u, Colour::ToArgb(colour), 1.0f, 0);
}

void RenderDevice::BeginScene()
{
    m_inScene = true;
    m_backend->BeginScene();
}

void RenderDevice::EndScene()
{
    m_inScene = false;
    m_backend->EndScene();
}

void RenderDevice::GetDisplayInfo(DisplayInfo& info) const
{
    m_backend->GetDesktop(info.physicalAspect, info.desktopWidth, info.desktopHeight);
    info.reserved = 0;
}

// Picks the surfaces by what the target has: none means the back buffer (handles 0, 0). The target
// is remembered because EndRenderTarget needs its surfaces again, so it must stay alive until
// then.
void RenderDevice::BeginRenderTarget(RenderTarget& target)
{
    m_inRenderTarget = true;
    const RenderTargetSurfaces* surfaces = target.GetSurfaces();
    if (surfaces == nullptr)
    {
        m_backend->BindRenderTarget(0, 0);
    }
    else if (surfaces->auxSurface != 0)
    {
        // A depth format: colour goes to the auxiliary texture, depth into the target's own.
        m_backend->BindRenderTarget(surfaces->auxSurface, surfaces->renderSurface);
    }
    else
    {
        m_backend->BindRenderTarget(surfaces->renderSurface, surfaces->depthSurface);
    }
    // The viewport follows the binding, so it applies to the target just bound.
    m_backend->SetViewport(target.GetViewportRect());
    m_boundTarget = &target;
}

// Copies the drawn surface into the resolve surface when the target has one; until then the
// drawing is only in renderSurface. Nothing is bound in its place, so the back end keeps drawing
// to the old surfaces until the next Begin call. Without a bound target this only clears the flag.
void RenderDevice::EndRenderTarget()
{
    m_inRenderTarget = false;
    const RenderTargetSurfaces* surfaces = m_boundTarget != nullptr ? m_boundTarget->GetSurfaces() : nullptr;
    if (surfaces != nullptr && surfaces->resolveSurface != 0)
    {
        m_backend->StretchRect(surfaces->renderSurface, surfaces->resolveSurface);
    }
    m_boundTarget = nullptr;
}

// Unlike BeginRenderTarget, this ignores the target's own surfaces and takes only its viewport;
// m_inRenderTarget isn't set.
void RenderDevice::BeginBackBufferTarget(RenderTarget& target)
{
    m_backend->BindRenderTarget(0, 0);
    m_backend->SetViewport(target.GetViewportRect());
    m_boundTarget = &target;
}

void RenderDevice::CreateResourceManagers()
{
    m_renderTargetTextures = new TextureGroup(this);
    m_renderTargetPool = new RenderTargetPool(*this);
    m_geometryGroup = new GeometryGroup(this);
}

// The pointers are cleared, so a second call deletes nothing and the getters answer null. This has
// to run before the device is deleted, as the managers were built on it.
void RenderDevice::ReleaseResourceManagers()
{
    delete m_renderTargetTextures;
    m_renderTargetTextures = nullptr;
    delete m_renderTargetPool;
    m_renderTargetPool = nullptr;
    delete m_geometryGroup;
    m_geometryGroup = nullptr;
}

void RenderDevice::MakePerspective(Matrix4x4& out, float verticalFieldOfView, float aspect, float nearPlane,
                                   float farPlane)
{
    out = Matrix4x4::Perspective(verticalFieldOfView, aspect, nearPlane, farPlane);
}

void RenderDevice::MakeOrthographic(Matrix4x4& out, float width, float height, float nearPlane, float farPlane)
{
    out = Matrix4x4::Orthographic(width, height, nearPlane, farPlane);
}

// Handle 0 means the compile failed. The log says why, so the queued error is only discarded, and
// the code is fixed: 1110 plus kind 6 gives 1116.
VertexShader* RenderDevice::CreateVertexShader(const char* source)
{
    String log;
    const GlHandle handle = m_backend->CompileShader(ShaderStage::Vertex, source, log);
    if (handle == 0)
    {
        m_backend->TakeError();
        FatalError(1110 + GlErrorKind(GlError::Other),
                   Format("{0}. GL Error: {1}.").Arg("Cannot create vertex shader from vertex shader code.").Arg(log).Text());
    }
    VertexShader* shader = new VertexShader;
    shader->handle = handle;
    return shader;
}

PixelShader* RenderDevice::CreatePixelShader(const char* source)
{
    String log;
    const GlHandle handle = m_backend->CompileShader(ShaderStage::Pixel, source, log);
    if (handle == 0)
    {
        m_backend->TakeError();
        FatalError(1120 + GlErrorKind(GlError::Other),
                   Format("{0}. GL Error: {1}.").Arg("Cannot create pixel shader from pixel shader code.").Arg(log).Text());
    }
    PixelShader* shader = new PixelShader;
    shader->handle = handle;
    return shader;
}

void RenderDevice::ReleaseShader(VertexShader* shader)
{
    if (shader != nullptr)
    {
        m_backend->DestroyShader(shader->handle);
        delete shader;
    }
}

void RenderDevice::ReleaseShader(PixelShader* shader)
{
    if (shader != nullptr)
    {
        m_backend->DestroyShader(shader->handle);
        delete shader;
    }
}

// The whole set is stored even when the pair is unchanged, since attributeMask may differ while
// the shaders are the same.
void RenderDevice::SetShaders(const ShaderSet& shaders)
{
    if (shaders.vertexShader != m_shaders.vertexShader || shaders.pixelShader != m_shaders.pixelShader)
    {
        UseShaders(shaders);
    }
    m_shaders = shaders;
}

// Both shaders are needed for a program; if either is null, program 0 is put in use. The handle is
// compared as well, so a different set that yields the same program causes no second UseProgram.
void RenderDevice::UseShaders(const ShaderSet& shaders)
{
    GlHandle program = 0;
    if (shaders.vertexShader != nullptr && shaders.pixelShader != nullptr)
    {
        String log;
        program = m_backend->LinkProgram(shaders.vertexShader->handle, shaders.pixelShader->handle, log);
        if (program == 0)
        {
            m_backend->TakeError();
            // The pair only becomes a program once the pixel shader joins it.
            FatalError(1120 + GlErrorKind(GlError::Other),
                       Format("{0}. GL Error: {1}.").Arg("Cannot link the vertex and pixel shaders.").Arg(log).Text());
        }
    }
    if (program != m_program)
    {
        m_backend->UseProgram(program);
        m_program = program;
    }
}

// Fills four registers, reg to reg + 3; the count passed on is in registers of four floats, so a
// matrix at register 4 takes 4 to 7.
void RenderDevice::SetVertexShaderMatrix(uint32_t reg, const Matrix4x4& matrix)
{
    const Matrix4x4 transposed = matrix.Transpose();
    m_backend->SetVertexConstants(reg, transposed.Data(), 4);
}

void RenderDevice::SetVertexShaderVector(uint32_t reg, float x, float y, float z, float w)
{
    const float values[4] = {x, y, z, w};
    m_backend->SetVertexConstants(reg, values, 1);
}

void RenderDevice::SetVertexShaderIntVector(uint32_t reg, int32_t x, int32_t y, int32_t z, int32_t w)
{
    const int32_t values[4] = {x, y, z, w};
    m_backend->SetVertexIntConstants(reg, values, 1);
}

void RenderDevice::SetPixelShaderMatrix(uint32_t reg, const Matrix4x4& matrix)
{
    const Matrix4x4 transposed = matrix.Transpose();
    m_backend->SetPixelConstants(reg, transposed.Data(), 4);
}

void RenderDevice::SetPixelShaderVector(uint32_t reg, float x, float y, float z, float w)
{
    const float values[4] = {x, y, z, w};
    m_backend->SetPixelConstants(reg, values, 1);
}

void RenderDevice::SetPixelShaderIntVector(uint32_t reg, int32_t x, int32_t y, int32_t z, int32_t w)
{
    const int32_t values[4] = {x, y, z, w};
    m_backend->SetPixelIntConstants(reg, values, 1);
}

// A window that reports no width or height leaves the settings as they were, so a size of zero
// isn't taken over from it.
void RenderDevice::TakeWindowSize()
{
    // The back buffer, the viewports and the movies follow the window as it is, not as asked.
    if (m_window->GetWidth() > 0 && m_window->GetHeight() > 0)
    {
        m_settings.width = static_cast<uint32_t>(m_window->GetWidth());
        m_settings.height = static_cast<uint32_t>(m_window->GetHeight());
    }
}

// Listeners let go first, then the window and back buffer change, and only then do listeners
// rebuild. The shadows are reset before OnDeviceReset, so a listener that sets state there isn't
// compared with values from before the reset.
void RenderDevice::Reset()
{
    // By index: a listener may register or leave another while it is told.
    if (!m_lostNotified)
    {
        // Skipped when Present has already announced this loss.
        for (std::size_t i = 0; i < m_listeners.Size(); ++i)
        {
            m_listeners[i]->OnDeviceLost(*this);
        }
    }
    if (m_window != nullptr)
    {
        m_window->SetMode(static_cast<int>(m_settings.width), static_cast<int>(m_settings.height),
                          !m_settings.windowed);
        TakeWindowSize();
    }
    DropStaleError();
    m_backend->ResetBackBuffer(m_settings.width, m_settings.height, m_settings.vsync);
    CheckError(1180, "Unable to reset the OpenGL device.");
    ResetStateShadows();
    for (std::size_t i = 0; i < m_listeners.Size(); ++i)
    {
        m_listeners[i]->OnDeviceReset(*this);
    }
    // A second pass, so a listener can use what another one rebuilt in the first.
    for (std::size_t i = 0; i < m_listeners.Size(); ++i)
    {
        m_listeners[i]->OnDeviceRestored(*this);
    }
    // Cleared last, so the next loss is announced again.
    m_lostNotified = false;
}

// Tells the listeners at the first DeviceLost only. Later calls still return the result but stay
// silent until Reset has run.
PresentResult RenderDevice::Present()
{
    const PresentResult result = m_backend->Present();
    if (result == PresentResult::DeviceLost && !m_lostNotified)
    {
        m_lostNotified = true;
        for (std::size_t i = 0; i < m_listeners.Size(); ++i)
        {
            m_listeners[i]->OnDeviceLost(*this);
        }
    }
    return result;
}

bool RenderDevice::IsDeviceLost()
{
    return m_backend->TestCooperativeLevel() != CooperativeLevel::Ok;
}

// Narrower than IsDeviceLost, which is true for every level but Ok. While the device is lost but
// not yet NotReset, the caller has to wait before calling Reset.
bool RenderDevice::CanReset()
{
    return m_backend->TestCooperativeLevel() == CooperativeLevel::NotReset;
}

// Returns without a reset when nothing changes. The size compared is the one the window really
// took, as TakeWindowSize overwrites the requested one. For vsync only the value 1 means on.
void RenderDevice::SetDisplayMode(uint32_t width, uint32_t height, uint32_t fullscreen, uint32_t vsync)
{
    if (width == m_settings.width && height == m_settings.height && (vsync == 1) == m_settings.vsync &&
        (fullscreen == 0) == m_settings.windowed)
    {
        return;
    }
    m_settings.width = width;
    m_settings.height = height;
    m_settings.vsync = vsync == 1;
    m_settings.windowed = fullscreen == 0;
    // The refresh rate is looked up for full screen only; a size that isn't listed keeps the
    // earlier rate.
    if (fullscreen == 1)
    {
        for (const DisplayMode& mode : m_displayModes)
        {
            if (mode.width == width && mode.height == height)
            {
                m_settings.refreshRate = mode.refreshRate;
            }
        }
    }
    Reset();
}

bool RenderDevice::HasDisplayMode(uint32_t width, uint32_t height) const
{
    for (const DisplayMode& mode : m_displayModes)
    {
        if (mode.width == width && mode.height == height)
        {
            return true;
        }
    }
    return false;
}

void RenderDevice::GetMaxTextureSize(uint32_t& width, uint32_t& height) const
{
    width = m_maxTextureWidth;
    height = m_maxTextureHeight;
}

bool RenderDevice::IsMultisampleSupported(uint32_t level)
{
    switch (level)
    {
    case 1:
        return m_backend->SupportsMultisample(2);
    case 2:
        return m_backend->SupportsMultisample(4);
    // Level 0 asks for no multisampling, so there is nothing to query.
    default:
        return true;
    }
}

// Listeners are told in the order they were added. Duplicates aren't filtered: one added twice is
// told twice and must be removed twice.
void RenderDevice::AddListener(DeviceListener* listener)
{
    m_listeners.PushBack(listener);
}

void RenderDevice::RemoveListener(DeviceListener* listener)
{
    for (DeviceListener** it = m_listeners.begin(); it != m_listeners.end(); ++it)
    {
        if (*it == listener)
        {
            m_listeners.Erase(it);
            // Leaves at once, as Erase makes the iterator unfit for further steps. A listener that
            // isn't found is ignored.
            return;
        }
    }
}

void RenderDevice::DropStaleError()
{
    m_backend->TakeError();
}

// Taking the error also clears it, so one failure is reported once. It covers everything since the
// last TakeError, which is why DropStaleError has to come directly before the checked call.
void RenderDevice::CheckError(uint32_t baseCode, const char* message)
{
    CheckDirect3DResult(m_backend->TakeError(), static_cast<int>(baseCode), message);
}

// Takes ownership of the device, which must not be null and must come from new, as the destructor
// deletes it.
RenderDeviceHolder::RenderDeviceHolder(RenderDevice* device) : m_device(device)
{
    m_device->CreateResourceManagers();
}

RenderDeviceHolder::~RenderDeviceHolder()
{
    m_device->ReleaseResourceManagers();
    delete m_device;
}

RenderDevice* CreateRenderDevice(const RenderDeviceSettings& settings, GlBackend* backend)
{
    return new RenderDevice(settings, backend);
}

// The kind is added to a base code, so bases must lie far enough apart for 0, 2 and 6 to fit.
// InvalidFramebufferOperation has a name in GlErrorName but shares kind 6 with the unlisted
// errors.
int GlErrorKind(GlError error)
{
    switch (error)
    {
    case GlError::InvalidEnum:
    case GlError::InvalidValue:
    case GlError::InvalidOperation:
        return 0;
    case GlError::OutOfMemory:
        return 2;
    default:
        return 6;
    }
}

const char* GlErrorName(GlError error)
{
    switch (error)
    {
    case GlError::None:
        return "GL_NO_ERROR";
    case GlError::InvalidEnum:
        return "GL_INVALID_ENUM";
    case GlError::InvalidValue:
        return "GL_INVALID_VALUE";
    case GlError::InvalidOperation:
        return "GL_INVALID_OPERATION";
    case GlError::OutOfMemory:
        return "GL_OUT_OF_MEMORY";
    case GlError::InvalidFramebufferOperation:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default:
        return "GL_UNKNOWN_ERROR";
    }
}

void CheckDirect3DResult(GlError result, int baseCode, const char* message)
{
    if (result == GlError::None)
    {
        return;
    }
    // For example, OutOfMemory with base 1060 ends in code 1062 and a message naming
    // GL_OUT_OF_MEMORY.
    FatalError(baseCode + GlErrorKind(result), Format("{0}. GL Error: {1}.").Arg(message).Arg(GlErrorName(result)).Text());
}

/*
 * Creates, measures and destroys the surfaces the renderer draws into. The back buffer asks the
 * back end for its size on each query, while a texture target asks its texture. The pool looks
 * after the texture targets: Acquire builds one with its surfaces and stores it by name, Release
 * undoes that, and the pool's destructor clears what is left. Both ways of destroying go through
 * DestroyTarget, which frees the surfaces before unloading the target.
 */
#include "Render/RenderTarget.h"

#include "Core/Format.h"
#include "Core/ResourceManager.h"
#include "Render/Texture.h"

BackBufferTarget::BackBufferTarget(RenderDevice& device) : RenderTarget(NewRandomId()), DeviceListener(device)
{
    m_colour = Colour(0.0f, 0.0f, 0.0f, 1.0f);
    // The size comes through GetDevice, which works here because the DeviceListener base is
    // constructed before this body runs.
    m_viewport = {0, 0, static_cast<int32_t>(GetWidth()), static_cast<int32_t>(GetHeight())};
}

float BackBufferTarget::GetAspectRatio(RenderDevice& device) const
{
    DisplayInfo info;
    device.GetDisplayInfo(info);
    if (info.desktopWidth == 0 || info.desktopHeight == 0 || m_viewport.height == 0)
    {
        // No desktop to measure against: the viewport's own shape.
        return m_viewport.height != 0 ? static_cast<float>(m_viewport.width) / static_cast<float>(m_viewport.height)
                                      : 1.0f;
    }
    // Each side is taken as a share of the desktop, then shaped by the physical aspect. A 960 by
    // 1080 viewport on a 1920 by 1080 desktop with aspect 1.78 gives 0.5 / 1.0 * 1.78 = 0.89.
    const float width = static_cast<float>(m_viewport.width) / static_cast<float>(info.desktopWidth);
    const float height = static_cast<float>(m_viewport.height) / static_cast<float>(info.desktopHeight);
    return width / height * info.physicalAspect;
}

uint32_t BackBufferTarget::GetWidth() const
{
    uint32_t width = 0;
    uint32_t height = 0;
    GetDevice().GetBackend().GetBackBufferSize(width, height);
    return width;
}

uint32_t BackBufferTarget::GetHeight() const
{
    uint32_t width = 0;
    uint32_t height = 0;
    GetDevice().GetBackend().GetBackBufferSize(width, height);
    return height;
}

void BackBufferTarget::OnDeviceReset(RenderDevice& device)
{
    m_viewport = {0, 0, static_cast<int32_t>(GetWidth()), static_cast<int32_t>(GetHeight())};
    // The device bound this target before the reset was announced; bind it again with the new size.
    if (device.GetBoundRenderTarget() == this)
    {
        Bind(device);
    }
}

RenderTargetTexture::RenderTargetTexture(RenderDevice& device, uint64_t name, uint32_t width, uint32_t height,
                                         uint32_t format, uint32_t multisampleLevel, uint32_t depthStencil)
    : RenderTarget(name), m_hasDepthStencil(depthStencil == 1 ? 1u : 0u), m_multisampleLevel(multisampleLevel)
{
    m_texture = device.GetRenderTargetTextureTable()->CreateRenderTargetTexture(width, height, format);
}

RenderTargetTexture::~RenderTargetTexture()
{
    // Drops only the target's own reference; RenderTargetPool::Release is where the texture is
    // destroyed in its table.
    m_texture.Reset();
}

float RenderTargetTexture::GetAspectRatio(RenderDevice&) const
{
    return m_viewport.height != 0 ? static_cast<float>(m_viewport.width) / static_cast<float>(m_viewport.height) : 1.0f;
}

uint32_t RenderTargetTexture::GetWidth() const
{
    const Texture* texture = m_texture.Get<Texture>();
    // With no texture to ask, the size reads as 0 instead of failing.
    return texture != nullptr ? texture->GetWidth() : 0;
}

uint32_t RenderTargetTexture::GetHeight() const
{
    const Texture* texture = m_texture.Get<Texture>();
    return texture != nullptr ? texture->GetHeight() : 0;
}

uint32_t RenderTargetTexture::GetFormat() const
{
    const Texture* texture = m_texture.Get<Texture>();
    return texture != nullptr ? texture->GetFormat() : 0;
}

RenderTargetPool::~RenderTargetPool()
{
    for (auto it = GetEntries().begin(); it != GetEntries().end(); ++it)
    {
        if (it.Value().IsLoaded())
        {
            // DestroyTarget unloads the entry without removing it from the map, so the iteration
            // is not disturbed. Called from a destructor, it runs this class's version even if a
            // derived class overrides it.
            DestroyTarget(it.Value());
        }
    }
}

ResourceHandle RenderTargetPool::Acquire(uint64_t name, uint32_t width, uint32_t height, uint32_t format,
                                         uint32_t multisampleLevel, uint32_t depthStencil)
{
    RenderDevice& device = GetDevice();
    GlBackend& backend = device.GetBackend();
    auto* target = new RenderTargetTexture(device, name, width, height, format, multisampleLevel, depthStencil);
    ResourceHandle handle(new ResourceEntryOf<RenderTargetTexture>(target));
    Store(name, handle);
    auto* surfaces = new RenderTargetSurfaces;
    target->SetSurfaces(surfaces);

    const GlHandle texture = target->GetTexture().Get<Texture>()->GetHandle();
    // Level 1 gives 2 samples, level 2 gives 4 and anything else 0, in which case drawing goes
    // straight into the texture. The depth surface below takes the same count because surfaces
    // drawn into together must agree on it.
    const uint32_t samples = multisampleLevel == 1 ? 2 : (multisampleLevel == 2 ? 4 : 0);
    if (samples == 0)
    {
        surfaces->renderSurface = backend.GetSurfaceLevel(texture);
    }
    else
    {
        // Only this creation's own failure counts; earlier unchecked calls may have left one behind.
        backend.TakeError();
        surfaces->renderSurface = backend.CreateRenderTarget(width, height, format, samples);
        CheckDirect3DResult(backend.TakeError(), 1200, "Unable to create render target.");
        surfaces->resolveSurface = backend.GetSurfaceLevel(texture);
    }
    target->SetViewportRect({0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});
    if (IsDepthTargetFormat(format))
    {
        surfaces->auxTexture =
            device.GetRenderTargetTextureTable()->CreateRenderTargetTexture(width, height, kTargetFormatRgb565);
        surfaces->auxSurface = backend.GetSurfaceLevel(surfaces->auxTexture.Get<Texture>()->GetHandle());
    }
    if (depthStencil == 1)
    {
        // Clears old errors again so that error 1210 reports this creation alone.
        backend.TakeError();
        surfaces->depthSurface = backend.CreateDepthStencilSurface(width, height, samples);
        CheckDirect3DResult(
            backend.TakeError(), 1210,
            Format("Unable to create depth stencil surface. Width: {0}. Height: {1}.").Arg(width).Arg(height).Text());
    }
    return handle;
}

void RenderTargetPool::Release(ResourceHandle& target)
{
    RenderTargetTexture* object = target.Get<RenderTargetTexture>();
    if (object == nullptr)
    {
        target.Reset();
        return;
    }
    TextureGroup* table = GetDevice().GetRenderTargetTextureTable();
    ResourceHandle texture = object->GetTexture();
    if (table != nullptr && texture.IsLoaded())
    {
        table->Destroy(texture.Get<Texture>()->GetName(), texture);
    }
    // The name is read and the entry removed while the object still exists, as DestroyTarget
    // unloads it. The caller's handle is still needed for that call and is therefore reset last.
    Remove(object->GetName());
    DestroyTarget(target);
    target.Reset();
}

void RenderTargetPool::DestroyTarget(const ResourceHandle& target)
{
    RenderTargetTexture* object = target.Get<RenderTargetTexture>();
    if (object == nullptr)
    {
        return;
    }
    RenderTargetSurfaces* surfaces = object->GetSurfaces();
    if (surfaces != nullptr)
    {
        GlBackend& backend = GetDevice().GetBackend();
        for (GlHandle surface : {surfaces->resolveSurface, surfaces->renderSurface, surfaces->depthSurface,
                                 surfaces->auxSurface})
        {
            // Handle 0 marks a surface that was never made: a plain colour target without
            // multisampling or depth has only renderSurface.
            if (surface != 0)
            {
                backend.ReleaseSurface(surface);
            }
        }
        TextureGroup* table = GetDevice().GetRenderTargetTextureTable();
        if (table != nullptr && surfaces->auxTexture.IsLoaded())
        {
            table->Destroy(surfaces->auxTexture.Get<Texture>()->GetName(), surfaces->auxTexture);
        }
        // Cleared so that GetSurfaces returns null, not freed memory, when EndRenderTarget runs
        // below for a bound target.
        object->SetSurfaces(nullptr);
        delete surfaces;
    }
    // A target bound when it goes must not stay the device's bound target.
    if (GetDevice().GetBoundRenderTarget() == object)
    {
        GetDevice().EndRenderTarget();
    }
    // Unloading comes last, because until EndRenderTarget has run the device may still hold this
    // object as its bound target.
    target.GetEntry()->Unload();
}

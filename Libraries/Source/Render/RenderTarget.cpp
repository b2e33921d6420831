#include "Render/RenderTarget.h"

#include "Core/ResourceManager.h"
#include "Render/Texture.h"

BackBufferTarget::BackBufferTarget(RenderDevice& device) : RenderTarget(NewRandomId()), DeviceListener(device)
{
    m_colour = Colour(0.0f, 0.0f, 0.0f, 1.0f);
    m_viewport = {0, 0, static_cast<int32_t>(GetWidth()), static_cast<int32_t>(GetHeight())};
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
    const float width = static_cast<float>(m_viewport.width) / static_cast<float>(info.desktopWidth);
    const float height = static_cast<float>(m_viewport.height) / static_cast<float>(info.desktopHeight);
    return width / height * info.physicalAspect;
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

RenderTargetTexture::RenderTargetTexture(uint64_t name, GlBackend& backend, GlHandle surface,
                                         const ResourceHandle& texture, bool hasDepthStencil,
                                         uint32_t multisampleLevel)
    : RenderTarget(name), m_backend(backend), m_surface(surface), m_texture(texture),
      m_hasDepthStencil(hasDepthStencil), m_multisampleLevel(multisampleLevel)
{
    m_viewport.width = static_cast<int32_t>(GetWidth());
    m_viewport.height = static_cast<int32_t>(GetHeight());
}

RenderTargetTexture::~RenderTargetTexture()
{
    // The texture table may have gone first, unloading the texture; the surface is ours either way.
    if (m_texture.IsLoaded())
    {
        m_texture.GetEntry()->Unload();
    }
    m_backend.DestroyRenderTarget(m_surface);
}

float RenderTargetTexture::GetAspectRatio(RenderDevice&) const
{
    return static_cast<float>(m_viewport.width) / static_cast<float>(m_viewport.height);
}

uint32_t RenderTargetTexture::GetWidth() const
{
    const Texture* texture = m_texture.Get<Texture>();
    return texture != nullptr ? texture->GetWidth() : 0;
}

uint32_t RenderTargetTexture::GetHeight() const
{
    const Texture* texture = m_texture.Get<Texture>();
    return texture != nullptr ? texture->GetHeight() : 0;
}

ResourceHandle RenderTargetPool::Acquire(uint64_t name, uint32_t width, uint32_t height, uint32_t, uint32_t multisampleLevel,
                                         uint32_t depthStencil)
{
    RenderDevice& device = GetDevice();
    GlBackend& backend = device.GetBackend();
    GlHandle textureHandle = 0;
    // Only this creation's own failure counts; earlier unchecked calls may have left one behind.
    backend.TakeError();
    const GlHandle surface = backend.CreateRenderTarget(width, height, depthStencil == 1, textureHandle);
    CheckDirect3DResult(backend.TakeError(), 1200, "Unable to create render target.");
    ResourceHandle texture =
        device.GetRenderTargetTextureTable()->Add(new Texture(name, &backend, textureHandle, width, height, false));
    ResourceHandle target(new ResourceEntryOf<RenderTargetTexture>(
        new RenderTargetTexture(name, backend, surface, texture, depthStencil == 1, multisampleLevel)));
    Store(name, target);
    return target;
}

void RenderTargetPool::Release(ResourceHandle& target)
{
    RenderTargetTexture* object = target.Get<RenderTargetTexture>();
    if (object == nullptr)
    {
        target.Reset();
        return;
    }
    const uint64_t name = object->GetName();
    TextureGroup* table = GetDevice().GetRenderTargetTextureTable();
    if (table != nullptr)
    {
        ResourceHandle texture = object->GetTexture();
        table->Destroy(name, texture);
    }
    Destroy(name, target);
}

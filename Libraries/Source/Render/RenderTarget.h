// Things the renderer draws into: the back buffer, and textures made by the render-target pool.
#pragma once

#include "Core/Colour.h"
#include "Core/ResourceManager.h"
#include "Render/GlBackend.h"
#include "Render/RenderDevice.h"

#include <cstdint>

// The back end's surfaces of one render-target texture, made and released by the pool.
struct RenderTargetSurfaces
{
    // Drawn into: the texture's level 0, or with multisampling a surface of its own.
    GlHandle renderSurface = 0;
    // With multisampling, the texture's level 0 into which EndRenderTarget resolves.
    GlHandle resolveSurface = 0;
    GlHandle depthSurface = 0;
    // Depth formats draw their colour into this texture (format 4) while depth goes to theirs.
    ResourceHandle auxTexture;
    GlHandle auxSurface = 0;
};

class RenderTarget
{
public:
    explicit RenderTarget(uint64_t name) : m_name(name) {}
    virtual ~RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    uint64_t GetName() const { return m_name; }
    void SetViewportRect(const Rect& rect) { m_viewport = rect; }
    const Rect& GetViewportRect() const { return m_viewport; }
    void SetColour(const Colour& colour) { m_colour = colour; }
    const Colour& GetColour() const { return m_colour; }
    // Null for the back buffer.
    RenderTargetSurfaces* GetSurfaces() const { return m_surfaces; }
    void SetSurfaces(RenderTargetSurfaces* surfaces) { m_surfaces = surfaces; }

    virtual void Bind(RenderDevice& device) = 0;
    virtual void Unbind(RenderDevice& device) = 0;
    // Width over height of what the viewport shows on the screen.
    virtual float GetAspectRatio(RenderDevice& device) const = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual uint32_t GetMultisampleLevel() const { return 0; }

protected:
    RenderTargetSurfaces* m_surfaces = nullptr;
    Rect m_viewport;
    Colour m_colour;

private:
    uint64_t m_name;
};

class BackBufferTarget : public RenderTarget, public DeviceListener
{
public:
    explicit BackBufferTarget(RenderDevice& device);

    void Bind(RenderDevice& device) override { device.BeginBackBufferTarget(*this); }
    void Unbind(RenderDevice&) override {}
    // The viewport's share of the desktop, shaped by the screen's physical aspect: a back buffer that
    // stretches over a screen of another shape keeps the screen's proportions.
    float GetAspectRatio(RenderDevice& device) const override;
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    // The back buffer has a new size: the viewport becomes all of it.
    void OnDeviceReset(RenderDevice& device) override;
};

class RenderTargetTexture : public RenderTarget
{
public:
    // Makes its texture in the device's render-target texture table.
    RenderTargetTexture(RenderDevice& device, uint64_t name, uint32_t width, uint32_t height, uint32_t format,
                        uint32_t multisampleLevel, uint32_t depthStencil);
    ~RenderTargetTexture() override;

    void Bind(RenderDevice& device) override { device.BeginRenderTarget(*this); }
    void Unbind(RenderDevice& device) override { device.EndRenderTarget(); }
    float GetAspectRatio(RenderDevice& device) const override;
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    uint32_t GetMultisampleLevel() const override { return m_multisampleLevel; }
    uint32_t GetFormat() const;
    ResourceHandle GetTexture() const { return m_texture; }
    bool HasDepthStencil() const { return m_hasDepthStencil == 1; }

private:
    ResourceHandle m_texture;
    uint32_t m_hasDepthStencil;
    uint32_t m_multisampleLevel;
};

// The render targets made on request, keyed by name. Their textures live in the device's
// render-target texture table; the pool keeps no free list, so every Acquire makes a new target.
class RenderTargetPool : public ResourceGroup, public DeviceListener
{
public:
    explicit RenderTargetPool(RenderDevice& device) : DeviceListener(device) {}
    // Destroys every target still in the pool.
    ~RenderTargetPool() override;

    // A new target of width × height in a RenderTargetFormat; multisampleLevel 1 two samples, 2 four,
    // any other none; depthStencil 1 gives it a depth-stencil surface of its own. Failures are fatal:
    // 1200 the multisampled surface, 1210 the depth-stencil surface, 1220 the texture.
    virtual ResourceHandle Acquire(uint64_t name, uint32_t width, uint32_t height, uint32_t format,
                                   uint32_t multisampleLevel, uint32_t depthStencil);
    // Destroys the target and its textures, dropping the caller's reference.
    void Release(ResourceHandle& target);
    // Releases the target's surfaces and its auxiliary texture, then the target itself.
    virtual void DestroyTarget(const ResourceHandle& target);
};

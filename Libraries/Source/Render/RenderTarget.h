// Things the renderer draws into: the back buffer, and textures made by the render-target pool.
#pragma once

#include "Core/Colour.h"
#include "Core/ResourceManager.h"
#include "Render/GlBackend.h"
#include "Render/RenderDevice.h"

#include <cstdint>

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

    virtual void Bind(RenderDevice& device) = 0;
    virtual void Unbind(RenderDevice& device) = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual uint32_t GetMultisampleLevel() const { return 0; }
    // Width over height of what the viewport shows on the screen.
    virtual float GetAspectRatio(RenderDevice& device) const = 0;
    // The back end's target; 0 for the back buffer.
    virtual GlHandle GetSurface() const = 0;

protected:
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
    GlHandle GetSurface() const override { return 0; }
};

class RenderTargetTexture : public RenderTarget
{
public:
    RenderTargetTexture(uint64_t name, GlBackend& backend, GlHandle surface, const ResourceHandle& texture,
                        bool hasDepthStencil, uint32_t multisampleLevel);
    ~RenderTargetTexture() override;

    void Bind(RenderDevice& device) override { device.BeginRenderTarget(*this); }
    void Unbind(RenderDevice& device) override { device.EndRenderTarget(); }
    float GetAspectRatio(RenderDevice& device) const override;
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    uint32_t GetMultisampleLevel() const override { return m_multisampleLevel; }
    GlHandle GetSurface() const override { return m_surface; }
    ResourceHandle GetTexture() const { return m_texture; }
    bool HasDepthStencil() const { return m_hasDepthStencil; }

private:
    GlBackend& m_backend;
    GlHandle m_surface;
    ResourceHandle m_texture;
    bool m_hasDepthStencil;
    uint32_t m_multisampleLevel;
};

// The render targets made on request, keyed by name; their colour textures live in the device's
// render-target texture table.
class RenderTargetPool : public ResourceGroup, public DeviceListener
{
public:
    explicit RenderTargetPool(RenderDevice& device) : DeviceListener(device) {}

    // A new target of width × height in format 1 (8-bit RGBA), with depth when depthStencil is 1.
    ResourceHandle Acquire(uint64_t name, uint32_t width, uint32_t height, uint32_t format, uint32_t multisampleLevel,
                           uint32_t depthStencil);
    // Destroys the target and its texture, dropping the caller's reference.
    void Release(ResourceHandle& target);
};

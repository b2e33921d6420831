// Post effects: the rendered scene (a texture) becomes the final picture on the bound target in three
// steps: a bright pass into a half-size target, a blur there and back between two half-size targets,
// and a composite of the scene, the blurred highlights and a vignette, tinted by two colours.
#pragma once

#include "Core/ResourceManager.h"
#include "Core/Vector3.h"
#include "Render/RenderDevice.h"

#include <cstdint>

class Texture;

class PostEffect
{
public:
    // Acquires the two half-size targets and builds the half-size quad. With halfTexelOffset 1 the
    // quads are shifted by half a pixel up and to the left.
    PostEffect(RenderDevice& device, uint32_t halfTexelOffset);
    // Returns the targets and releases both quads.
    virtual ~PostEffect();
    PostEffect(const PostEffect&) = delete;
    PostEffect& operator=(const PostEffect&) = delete;

    // Builds the composite quad for the back buffer's size, tiling the noise at one texel a pixel.
    // A missing texture is replaced by the device's white one.
    virtual void SetTextures(Texture* noise, Texture* vignette);
    // Bright pass, blur, then the composite into the target bound on entry (the back buffer when none
    // is). Needs SetTextures first: without the composite quad nothing reaches the output.
    virtual void Render(Texture* scene, float bloomIntensity, float brightPassThreshold, float noiseIntensity,
                        const Vector3& softLightColour1, const Vector3& softLightColour2);
    virtual void BeginRender() {}
    virtual void EndRender() {}

    virtual void BeginBrightPass(float threshold) = 0;
    virtual void EndBrightPass() = 0;
    virtual uint32_t GetBrightPassSourceSampler() const = 0;
    virtual void BeginBlur(float stepX, float stepY, float intensity) = 0;
    virtual void EndBlur() = 0;
    virtual uint32_t GetBlurSourceSampler() const = 0;
    virtual void BeginComposite(float noiseIntensity, float noiseU, float noiseV, const Vector3& colour1,
                                const Vector3& colour2) = 0;
    virtual void EndComposite() = 0;
    virtual uint32_t GetSceneSampler() const = 0;
    virtual uint32_t GetNoiseSampler() const = 0;
    virtual uint32_t GetBloomSampler() const = 0;
    virtual uint32_t GetVignetteSampler() const = 0;
    // Nothing asks; every effect answers true.
    virtual bool IsAvailable() const = 0;

    RenderDevice& GetRenderDevice() const { return m_device; }
    // The half-size targets (empty while the device is lost).
    const ResourceHandle& GetTarget(uint32_t index) const { return m_targets[index]; }
    const ResourceHandle& GetHalfSizeQuad() const { return m_halfSizeQuad; }
    // Empty until SetTextures.
    const ResourceHandle& GetCompositeQuad() const { return m_compositeQuad; }
    Texture* GetNoiseTexture() const { return m_noise; }
    Texture* GetVignetteTexture() const { return m_vignette; }

protected:
    // Two half-size targets and the half-size quad; then the composite quad again when the textures
    // are known.
    void CreateTargets();
    // The targets back to the pool and both quads released.
    void ReleaseTargets();
    // The texture the composite reads at the vignette sampler; called inside Render before the
    // composite begins. Here the vignette itself.
    virtual Texture* CompositeVignette() { return m_vignette; }

private:
    Texture* GetTargetTexture(uint32_t index) const;
    // One pass of the half-size quad from source into target, begun and ended by the caller.
    void DrawPass(uint32_t sourceSampler, Texture* source, uint32_t target);

    RenderDevice& m_device;
    ResourceHandle m_targets[2];
    ResourceHandle m_halfSizeQuad;
    ResourceHandle m_compositeQuad;
    Texture* m_noise = nullptr;
    Texture* m_vignette = nullptr;
    uint32_t m_halfTexelOffset;
};

// The game's post effect: bloom, vignette and soft-light tints. Its targets follow the device through
// a loss and reset.
class PostFX : public PostEffect, public DeviceListener
{
public:
    explicit PostFX(RenderDevice& device);
    // The six shaders, then (through the bases) the listener, the targets and the quads.
    ~PostFX() override;

    void BeginBrightPass(float threshold) override;
    void EndBrightPass() override {}
    uint32_t GetBrightPassSourceSampler() const override { return 0; }
    void BeginBlur(float stepX, float stepY, float intensity) override;
    void EndBlur() override {}
    uint32_t GetBlurSourceSampler() const override { return 0; }
    // Opens the "PostFX" performance event, which EndComposite closes.
    void BeginComposite(float noiseIntensity, float noiseU, float noiseV, const Vector3& colour1,
                        const Vector3& colour2) override;
    void EndComposite() override;
    uint32_t GetSceneSampler() const override { return 0; }
    uint32_t GetNoiseSampler() const override { return 1; }
    uint32_t GetBloomSampler() const override { return 2; }
    uint32_t GetVignetteSampler() const override { return 3; }
    bool IsAvailable() const override { return true; }

    void SetTextures(Texture* noise, Texture* vignette) override;

    void OnDeviceLost(RenderDevice& device) override;
    void OnDeviceReset(RenderDevice& device) override;

    // The vignette as the composite reads it, one texel a back-buffer pixel (alpha 8). Made at the
    // first Render with the textures set and returned at a loss; drawn again at the first Render
    // after the textures are set, the back buffer is resized or the vignette gets a new handle or
    // size. Texels written into the handle it has go unseen until the textures are set again.
    const ResourceHandle& GetVignetteImage() const { return m_vignetteImage; }

protected:
    // The vignette filtered once over the composite quad into a back-buffer-size image, which the
    // composite then fetches texel by texel: the same values each frame for no filtering.
    Texture* CompositeVignette() override;

private:
    void ReleaseVignetteImage();

    ShaderSet m_brightPass;
    ShaderSet m_blur;
    ShaderSet m_composite;
    // The composite's vertex shader with a pixel shader that writes the filtered vignette.
    ShaderSet m_vignetteBake;
    ResourceHandle m_vignetteImage;
    // What the image was made from: it is made again when any of these changes.
    Texture* m_bakedVignette = nullptr;
    GlHandle m_bakedHandle = 0;
    uint32_t m_bakedWidth = 0;
    uint32_t m_bakedHeight = 0;
};

// The caller owns the result.
PostFX* CreatePostFX(RenderDevice& device);

/*
 * Runs a full-screen bloom and composite chain. Render draws the scene through the bright pass
 * into half-size target 0, blurs across into target 1 and down back into target 0, then composites
 * onto the output. PostEffect owns the targets, the quads and the pass order, while PostFX
 * supplies shaders and constants through the Begin hooks and bakes the vignette into an image
 * reused between frames. SetTextures must come before the composite can draw. A device loss
 * releases targets, quads and the baked image; a reset rebuilds targets and quads and leaves the
 * image to the next Render.
 */
#include "Render/PostFX.h"

#include "Core/Random.h"
#include "Render/Geometry.h"
#include "Render/RenderTarget.h"
#include "Render/ScreenQuad.h"
#include "Render/Texture.h"

#include "Render/PostFXShaders.h"

namespace
{
// No culling, no depth test or write.
constexpr uint32_t kQuadStates = 0x88;
// Bilinear, no mip filtering, clamped with a black border.
constexpr uint32_t kPassSource = 0xA485;
constexpr uint32_t kPointClamp = 0xA480;
constexpr uint32_t kLinearClamp = 0xA495;
constexpr uint32_t kHalfSizeMask = kVertexPositions | kVertexTextureCoordinates0;
// The second coordinate set carries the noise tiling, which the half-size passes have no use for.
constexpr uint32_t kCompositeMask = kVertexPositions | kVertexTextureCoordinates0 | kVertexTextureCoordinates1;
constexpr float kMaxNoiseOffset = 0.3f;

// A quad over the whole target, shifted by (-dx, dy); set 1, when the mask has it, gets its own corners.
ResourceHandle MakeQuad(GeometryGroup& group, uint32_t mask, float dx, float dy, const TextureCoordinate (&set1)[4])
{
    // Corners run clockwise from the top left in clip space, the order in which set1 lists its
    // coordinates too.
    const Vector3 corners[4] = {Vector3(-1 - dx, 1 + dy, 0), Vector3(1 - dx, 1 + dy, 0), Vector3(1 - dx, -1 + dy, 0),
                                Vector3(-1 - dx, -1 + dy, 0)};
    return MakeQuadGeometry(group, mask, corners, set1);
}

// The group destroys geometry by name, so the name is read while the handle still refers to it.
// The handle ends up empty even when there was nothing to destroy.
void ReleaseQuad(RenderDevice& device, ResourceHandle& quad)
{
    GeometryGroup* group = device.GetGeometryGroup();
    const Geometry* geometry = quad.Get<Geometry>();
    if (group != nullptr && geometry != nullptr)
    {
        group->Destroy(geometry->GetName(), quad);
    }
    quad.Reset();
}

void DrawQuad(RenderDevice& device, const ResourceHandle& quad)
{
    Geometry* geometry = quad.Get<Geometry>();
    if (geometry == nullptr)
    {
        return;
    }
    for (TriangleList* list : geometry->GetTriangleLists())
    {
        device.DrawTriangleList(*list);
    }
}

void ReleaseShaders(RenderDevice& device, ShaderSet& set)
{
    // The device must not keep drawing with shaders that are gone.
    if (device.GetShaders().vertexShader == set.vertexShader && set.vertexShader != nullptr)
    {
        device.SetShaders(ShaderSet());
    }
    device.ReleaseShader(set.vertexShader);
    device.ReleaseShader(set.pixelShader);
    set = ShaderSet();
}
} // namespace

PostEffect::PostEffect(RenderDevice& device, uint32_t halfTexelOffset)
    : m_device(device), m_halfTexelOffset(halfTexelOffset)
{
    CreateTargets();
}

PostEffect::~PostEffect()
{
    ReleaseTargets();
}

void PostEffect::CreateTargets()
{
    // A reset without a loss before it must not leave the old targets in the pool.
    ReleaseTargets();
    // The shift rounds down: a back buffer 1919 wide gives targets 959 wide, and one a single
    // pixel wide gives 0, which the divisions below have to avoid.
    const RenderTarget& backBuffer = m_device.GetBackBufferTarget();
    const uint32_t width = backBuffer.GetWidth() >> 1;
    const uint32_t height = backBuffer.GetHeight() >> 1;
    RenderTargetPool& pool = *m_device.GetRenderTargetPool();
    for (ResourceHandle& target : m_targets)
    {
        target = pool.Acquire(NewRandomId(), width, height, kTargetFormatRgba8, 0, 0);
    }
    float dx = 0.0f;
    float dy = 0.0f;
    if (m_halfTexelOffset != 0 && width != 0 && height != 0)
    {
        // Clip space is 2 units wide, so half a pixel is 1 / width: on a target 640 wide a pixel
        // is 2/640 and the shift 1/640.
        dx = 1.0f / static_cast<float>(width);
        dy = 1.0f / static_cast<float>(height);
    }
    static constexpr TextureCoordinate kUnused[4] = {};
    m_halfSizeQuad = MakeQuad(*m_device.GetGeometryGroup(), kHalfSizeMask, dx, dy, kUnused);
    // During construction both textures are still null, so the composite quad waits for
    // SetTextures. After a reset they are known, and the virtual call also reaches the derived
    // class, which then forgets its baked vignette.
    if (m_noise != nullptr && m_vignette != nullptr)
    {
        SetTextures(m_noise, m_vignette);
    }
}

void PostEffect::ReleaseTargets()
{
    // The pool may already be gone; the handles are emptied all the same, so GetTargetTexture
    // finds no target afterwards.
    RenderTargetPool* pool = m_device.GetRenderTargetPool();
    for (ResourceHandle& target : m_targets)
    {
        if (pool != nullptr)
        {
            pool->Release(target);
        }
        target.Reset();
    }
    ReleaseQuad(m_device, m_halfSizeQuad);
    ReleaseQuad(m_device, m_compositeQuad);
}

void PostEffect::SetTextures(Texture* noise, Texture* vignette)
{
    noise = noise != nullptr ? noise : m_device.GetDefaultTexture(0);
    vignette = vignette != nullptr ? vignette : m_device.GetDefaultTexture(0);
    const RenderTarget& backBuffer = m_device.GetBackBufferTarget();
    const float width = static_cast<float>(backBuffer.GetWidth());
    const float height = static_cast<float>(backBuffer.GetHeight());
    float dx = 0.0f;
    float dy = 0.0f;
    if (m_halfTexelOffset != 0 && width > 0.0f && height > 0.0f)
    {
        dx = 1.0f / width;
        dy = 1.0f / height;
    }
    // Coordinates above 1 repeat the noise: a 1280 by 720 back buffer with a 256 by 256 noise
    // gives u = 5 and v = 2.8125. A texture without a size gives 0 instead of a division by zero.
    const float u = noise->GetWidth() != 0 ? width / static_cast<float>(noise->GetWidth()) : 0.0f;
    const float v = noise->GetHeight() != 0 ? height / static_cast<float>(noise->GetHeight()) : 0.0f;
    const TextureCoordinate set1[4] = {{0, 0}, {u, 0}, {u, v}, {0, v}};
    ReleaseQuad(m_device, m_compositeQuad);
    m_compositeQuad = MakeQuad(*m_device.GetGeometryGroup(), kCompositeMask, dx, dy, set1);
    // The pointers are kept without ownership and used again when the targets are rebuilt, so both
    // textures must outlive their use here or be replaced by another call.
    m_noise = noise;
    m_vignette = vignette;
}

Texture* PostEffect::GetTargetTexture(uint32_t index) const
{
    const RenderTargetTexture* target = m_targets[index].Get<RenderTargetTexture>();
    return target != nullptr ? target->GetTexture().Get<Texture>() : nullptr;
}

void PostEffect::DrawPass(uint32_t sourceSampler, Texture* source, uint32_t target)
{
    RenderTargetTexture* destination = m_targets[target].Get<RenderTargetTexture>();
    // Without a destination the pass is skipped before any state changes, so the quad cannot land
    // on whatever target happens to be bound.
    if (destination == nullptr)
    {
        return;
    }
    m_device.BeginRenderTarget(*destination);
    m_device.SetRenderStateWord(kQuadStates);
    m_device.SetSamplerState(sourceSampler, kPassSource, source);
    m_device.SetVertexDeclaration(kHalfSizeMask);
    DrawQuad(m_device, m_halfSizeQuad);
    m_device.EndRenderTarget();
}

void PostEffect::Render(Texture* scene, float bloomIntensity, float brightPassThreshold, float noiseIntensity,
                        const Vector3& softLightColour1, const Vector3& softLightColour2)
{
    // The output is noted before the first pass, because each pass binds a target of its own.
    RenderTarget* output = m_device.GetBoundRenderTarget();
    if (output == nullptr)
    {
        output = &m_device.GetBackBufferTarget();
    }
    BeginRender();

    BeginBrightPass(brightPassThreshold);
    DrawPass(GetBrightPassSourceSampler(), scene, 0);
    EndBrightPass();

    Texture* first = GetTargetTexture(0);
    // One texel of the source in texture coordinates, 1/960 for a target 960 wide. The other axis
    // gets 0, so each blur pass samples along one direction only.
    const float stepX = first != nullptr && first->GetWidth() != 0 ? 1.0f / static_cast<float>(first->GetWidth()) : 0.0f;
    BeginBlur(stepX, 0.0f, bloomIntensity);
    DrawPass(GetBlurSourceSampler(), first, 1);
    EndBlur();

    Texture* second = GetTargetTexture(1);
    const float stepY =
        second != nullptr && second->GetHeight() != 0 ? 1.0f / static_cast<float>(second->GetHeight()) : 0.0f;
    BeginBlur(0.0f, stepY, bloomIntensity);
    // The second blur writes over the bright-pass result, which the first blur has already
    // consumed. Target 0 therefore holds the finished bloom that the composite samples below.
    DrawPass(GetBlurSourceSampler(), second, 0);
    EndBlur();

    // Must run before BeginComposite: baking sets its own shaders, target and sampler, and would
    // replace the composite's shaders if it came later.
    Texture* vignette = CompositeVignette();
    // A new grain every frame.
    const float noiseU = RandomFloat(0.0f, kMaxNoiseOffset);
    const float noiseV = RandomFloat(0.0f, kMaxNoiseOffset);
    BeginComposite(noiseIntensity, noiseU, noiseV, softLightColour1, softLightColour2);
    m_device.SetRenderStateWord(kQuadStates);
    // The scene is sampled with the point word and the half-size bloom with the linear one, since
    // the bloom has to be stretched to the output's size.
    m_device.SetSamplerState(GetSceneSampler(), kPointClamp, scene);
    m_device.SetSamplerState(GetBloomSampler(), kLinearClamp, GetTargetTexture(0));
    m_device.SetSamplerState(GetVignetteSampler(), kLinearClamp, vignette);
    m_device.SetVertexDeclaration(kCompositeMask);
    // Bound only now, after the passes and any vignette bake have finished with their own targets.
    output->Bind(m_device);
    DrawQuad(m_device, m_compositeQuad);
    output->Unbind(m_device);
    EndComposite();

    EndRender();
}

// Pixel centres fall on texel centres under OpenGL, so the half-pixel shift is 0 here.
PostFX::PostFX(RenderDevice& device) : PostEffect(device, 0), DeviceListener(device)
{
    m_brightPass = {device.CreateVertexShader(kBrightPassVert), device.CreatePixelShader(kBrightPassFrag),
                    kHalfSizeMask};
    m_blur = {device.CreateVertexShader(kBlurVert), device.CreatePixelShader(kBlurFrag), kHalfSizeMask};
    m_composite = {device.CreateVertexShader(kCompositeVert), device.CreatePixelShader(kCompositeFrag),
                   kCompositeMask};
    // Has to follow the composite set, whose vertex shader it borrows; no second copy is compiled.
    m_vignetteBake = {m_composite.vertexShader, device.CreatePixelShader(kVignetteBakeFrag), kCompositeMask};
}

PostFX::~PostFX()
{
    // This body runs before the base destructors, so the device reference still works here; the
    // half-size targets and quads are left to PostEffect.
    RenderDevice& device = GetRenderDevice();
    ReleaseShaders(device, m_brightPass);
    ReleaseShaders(device, m_blur);
    // The bake shares the composite's vertex shader, so the device lets go of either set here.
    ReleaseShaders(device, m_composite);
    // Only the pixel shader belongs to this set alone; the vertex shader went with the composite
    // set above.
    device.ReleaseShader(m_vignetteBake.pixelShader);
    m_vignetteBake = ShaderSet();
    ReleaseVignetteImage();
}

void PostFX::SetTextures(Texture* noise, Texture* vignette)
{
    PostEffect::SetTextures(noise, vignette);
    // Forces a new bake even when the same vignette is passed again, since its texels or the quad
    // may have changed.
    m_bakedVignette = nullptr;
}

Texture* PostFX::CompositeVignette()
{
    RenderDevice& device = GetRenderDevice();
    Texture* vignette = GetVignetteTexture();
    const RenderTarget& backBuffer = device.GetBackBufferTarget();
    const uint32_t width = backBuffer.GetWidth();
    const uint32_t height = backBuffer.GetHeight();
    // Nothing to composite (no textures yet, or a lost device): nothing to make either.
    if (vignette == nullptr || !GetCompositeQuad().IsLoaded() || width == 0 || height == 0)
    {
        return vignette;
    }
    auto* image = m_vignetteImage.Get<RenderTargetTexture>();
    // An image of another size would no longer match the back buffer pixel for pixel, so it goes
    // back to the pool and a new one is acquired below.
    if (image != nullptr && (image->GetWidth() != width || image->GetHeight() != height))
    {
        ReleaseVignetteImage();
        image = nullptr;
    }
    if (image == nullptr)
    {
        m_vignetteImage = device.GetRenderTargetPool()->Acquire(NewRandomId(), width, height, kTargetFormatAlpha8, 0, 0);
        image = m_vignetteImage.Get<RenderTargetTexture>();
        // A newly acquired image holds no vignette yet; clearing the record makes the test below
        // fail to match and draws it.
        m_bakedVignette = nullptr;
    }
    // A texture given new texels in place keeps its address; its handle is new, its size may be.
    if (vignette != m_bakedVignette || vignette->GetHandle() != m_bakedHandle || vignette->GetWidth() != m_bakedWidth ||
        vignette->GetHeight() != m_bakedHeight)
    {
        device.BeginRenderTarget(*image);
        device.SetRenderStateWord(kQuadStates);
        device.SetShaders(m_vignetteBake);
        device.SetSamplerState(GetVignetteSampler(), kLinearClamp, vignette);
        device.SetVertexDeclaration(kCompositeMask);
        DrawQuad(device, GetCompositeQuad());
        device.EndRenderTarget();
        // Records what was drawn, so later frames skip the bake until one of these four values
        // differs.
        m_bakedVignette = vignette;
        m_bakedHandle = vignette->GetHandle();
        m_bakedWidth = vignette->GetWidth();
        m_bakedHeight = vignette->GetHeight();
    }
    return image->GetTexture().Get<Texture>();
}

void PostFX::ReleaseVignetteImage()
{
    RenderTargetPool* pool = GetRenderDevice().GetRenderTargetPool();
    if (pool != nullptr)
    {
        pool->Release(m_vignetteImage);
    }
    m_vignetteImage.Reset();
    // Cleared along with the image, so that a later image is not mistaken for one already drawn.
    m_bakedVignette = nullptr;
}

void PostFX::BeginBrightPass(float threshold)
{
    RenderDevice& device = GetRenderDevice();
    device.SetShaders(m_brightPass);
    device.SetPixelShaderVector(0, threshold, 0.0f, 0.0f, 0.0f);
}

void PostFX::BeginBlur(float stepX, float stepY, float intensity)
{
    RenderDevice& device = GetRenderDevice();
    device.SetShaders(m_blur);
    // The step goes to the vertex shader and the intensity to the pixel shader. Render passes the
    // same intensity to both blur directions, so it takes effect twice.
    device.SetVertexShaderVector(0, stepX, stepY, 0.0f, 0.0f);
    device.SetPixelShaderVector(0, intensity, 0.0f, 0.0f, 0.0f);
}

void PostFX::BeginComposite(float noiseIntensity, float noiseU, float noiseV, const Vector3& colour1,
                            const Vector3& colour2)
{
    RenderDevice& device = GetRenderDevice();
    device.BeginPerformanceEvent("PostFX");
    device.SetShaders(m_composite);
    // Vertex register 0 holds the noise offset; pixel register 0 holds the noise strength, and 1
    // and 2 the two tints. The composite shaders must read them in this layout.
    device.SetVertexShaderVector(0, noiseU, noiseV, 0.0f, 0.0f);
    device.SetPixelShaderVector(0, noiseIntensity, 0.0f, 0.0f, 0.0f);
    device.SetPixelShaderVector(1, colour1.x, colour1.y, colour1.z, 0.0f);
    device.SetPixelShaderVector(2, colour2.x, colour2.y, colour2.z, 0.0f);
}

void PostFX::EndComposite()
{
    GetRenderDevice().EndPerformanceEvent();
}

void PostFX::OnDeviceLost(RenderDevice&)
{
    // The noise and vignette pointers survive the loss, which is what lets CreateTargets rebuild
    // the composite quad on reset.
    ReleaseTargets();
    ReleaseVignetteImage();
}

void PostFX::OnDeviceReset(RenderDevice&)
{
    CreateTargets();
}

PostFX* CreatePostFX(RenderDevice& device)
{
    return new PostFX(device);
}

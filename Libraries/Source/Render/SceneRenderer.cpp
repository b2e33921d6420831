/*
 * Runs the shadow, depth and light passes of a frame on one render device and owns the shaders,
 * binders and shadow-map target they use. A Begin call sets the shaders and vertex layout and
 * stores the pass's binder in m_currentBinder. The batch methods then upload matrices for each
 * batch and finish in DrawDrawable, which checks that member to choose the layout, and the
 * matching End call clears it. Shader variants are built once in the library's constructor, so
 * lighting mode and shadow quality only pick a table entry. The shadow map itself is replaced when
 * the quality changes or the device is reset.
 */
#include "Render/SceneRenderer.h"

#include "Core/Colour.h"
#include "Core/ResourceManager.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"
#include "Render/Light.h"
#include "Render/Material.h"
#include "Render/RenderTarget.h"
#include "Render/SceneShaders.h"
#include "Render/ScreenQuad.h"
#include "Render/Texture.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kPositionsOnly = 0x01;
// Positions, normals and texture-coordinate sets 0 and 1.
constexpr uint32_t kLightAttributes = 0x0F;
constexpr uint32_t kNoColourWrites = 0x400;
// Linear, clamped, white border: with a depth texture, a filtered comparison.
constexpr uint32_t kShadowSamplerCompare = 0x2495;
constexpr uint32_t kFogSampler = 0xA495;
// Set together with a null texture when a pass gives up a sampler stage.
constexpr uint32_t kSamplerIdle = 0x8015;
constexpr uint32_t kShadowSampler = 5;
constexpr uint32_t kFogSamplerIndex = 6;

// The source's #version line, the variant's definitions, the rest of the source, then the tail.
std::string Assemble(const char* source, const std::string& definitions, const char* tail)
{
    // GLSL wants #version ahead of everything but comments and blank space, so the definitions go
    // in just after the first newline, which stays with the head. A source without a newline has
    // an empty head, and the definitions then come first.
    const char* body = std::strchr(source, '\n');
    body = body != nullptr ? body + 1 : source;
    std::string text(source, static_cast<std::size_t>(body - source));
    text += definitions;
    text += body;
    text += tail;
    return text;
}

float Smaller(float a, float b)
{
    return a < b ? a : b;
}

float Larger(float a, float b)
{
    return a > b ? a : b;
}
} // namespace

// Each lighting mode has one vertex shader shared by its three quality variants, while the pixel
// shaders differ in SHADOW_TAPS. That makes two vertex and six pixel shaders besides the depth
// pair.
SceneShaderLibrary::SceneShaderLibrary(RenderDevice& device) : m_device(device)
{
    m_depth = {device.CreateVertexShader(kDepthVert), device.CreatePixelShader(kDepthFrag), kPositionsOnly};
    const char* vertexSources[2] = {kInteractionLowVert, kInteractionHighVert};
    const char* pixelSources[2] = {kInteractionLowFrag, kInteractionHighFrag};
    // A depth-texture shadow map is compared by the sampler; a colour one by the shader.
    const std::string shadowTest =
        std::string("#define HARDWARE_SHADOW_TEST ") + (device.SupportsDepthTextureD24X8() ? "1\n" : "0\n");
    for (int mode = 0; mode < 2; ++mode)
    {
        m_lightVertex[mode] = device.CreateVertexShader(vertexSources[mode]);
        for (int quality = 0; quality < 3; ++quality)
        {
            const std::string source = Assemble(
                pixelSources[mode], shadowTest + "#define SHADOW_TAPS " + std::to_string(quality) + "\n",
                kShadowFactorGlsl);
            m_lightPixel[mode][quality] = device.CreatePixelShader(source.c_str());
            m_light[mode][quality] = {m_lightVertex[mode], m_lightPixel[mode][quality], kLightAttributes};
        }
    }
}

// Works from the separate shader arrays, not from m_light: three light sets point at the same
// vertex shader, and walking the sets would release it three times.
SceneShaderLibrary::~SceneShaderLibrary()
{
    m_device.ReleaseShader(m_depth.vertexShader);
    m_device.ReleaseShader(m_depth.pixelShader);
    for (int mode = 0; mode < 2; ++mode)
    {
        m_device.ReleaseShader(m_lightVertex[mode]);
        for (PixelShader* shader : m_lightPixel[mode])
        {
            m_device.ReleaseShader(shader);
        }
    }
}

// Values outside the table fall to its nearest end, so quality 5 reads entry 2 and mode -1 reads
// entry 0. The setters of the renderer store their argument unchecked and rely on this.
const ShaderSet& SceneShaderLibrary::GetLightSet(int32_t lightingMode, int32_t shadowQuality) const
{
    return m_light[std::clamp(lightingMode, 0, 1)][std::clamp(shadowQuality, 0, 2)];
}

void PassBinder::SetWorldViewProjection(const Matrix4x4& worldViewProjection)
{
    m_device.SetVertexShaderMatrix(0, worldViewProjection);
}

void LightPassBinder::SetWorld(const Matrix4x4& world)
{
    // Three rows of the transposed matrix: x, y and z of the world position each a dot product.
    for (int row = 0; row < 3; ++row)
    {
        // Row 0 takes elements 0, 4, 8 and 12, so the x translation lands in the w component and
        // is added by the dot product with a position whose w is 1.
        m_device.SetVertexShaderVector(8 + static_cast<uint32_t>(row), world[row], world[4 + row],
                                       world[8 + row], world[12 + row]);
    }
}

void LightPassBinder::SetCamera(const Matrix4x4& view)
{
    // The view matrix takes world space to camera space, so the translation of its inverse is the
    // camera's place in the world.
    const Vector3 position = view.Inverse().GetTranslation();
    m_device.SetVertexShaderVector(14, position.x, position.y, position.z, 0.0f);
}

void LightPassBinder::SetWorldViewProjection(const Matrix4x4& worldViewProjection)
{
    // During the light pass c0 and c1 hold the light positions written by SetLights. The base
    // class's c0-c3 would overwrite them.
    m_device.SetVertexShaderMatrix(4, worldViewProjection);
}

uint32_t GetShadowMapSize(int32_t type, const RenderDevice& device)
{
    uint32_t width = 0;
    uint32_t height = 0;
    device.GetMaxTextureSize(width, height);
    return GetShadowMapSize(type, device.SupportsNonPow2Textures(), width, height);
}

uint32_t GetShadowMapSize(int32_t type, bool nonPowerOfTwoTextures, uint32_t maxWidth, uint32_t maxHeight)
{
    uint32_t edge = 0;
    switch (type)
    {
    case 0:
        edge = 16;
        break;
    case 1:
        // 1536 is not a power of two, so a device that needs powers of two gets the next one up.
        edge = nonPowerOfTwoTextures ? 1536 : 2048;
        break;
    case 2:
        edge = 4096;
        break;
    default:
        return 0;
    }
    // The smallest of the three keeps the map square: type 1 on a device limited to 1024 by 4096
    // gives 1024 on both sides.
    return std::min({edge, maxWidth, maxHeight});
}

SceneRenderer::SceneRenderer(RenderDevice& device)
    : BatchRenderer(device), DeviceListener(device), m_device(device), m_screenQuad(new ScreenQuad(device)),
      m_shaders(new SceneShaderLibrary(device)), m_depthBinder(new PassBinder(device)),
      m_lightBinder(new LightPassBinder(device)), m_shadowBinder(new PassBinder(device))
{
    CreateShadowMapTarget();
}

SceneRenderer::~SceneRenderer()
{
    // The device must still exist here, because the target goes back to its pool and the library
    // and the quad release their shaders through it.
    ReleaseShadowMapTarget();
    delete m_depthBinder;
    delete m_lightBinder;
    delete m_shadowBinder;
    delete m_shaders;
    delete m_screenQuad;
}

void SceneRenderer::CreateShadowMapTarget()
{
    // A reset without a loss before it must not leave the old map in the pool.
    ReleaseShadowMapTarget();
    // Reads m_shadowQuality, so a new quality has to be stored before this is called. The device's
    // target pool must exist by then.
    const uint32_t edge = GetShadowMapSize(m_shadowQuality, m_device);
    m_shadowMapTarget =
        m_device.GetRenderTargetPool()->Acquire(NewRandomId(), edge, edge, kTargetFormatDepth16, 0, 0);
}

void SceneRenderer::ReleaseShadowMapTarget()
{
    // May be called with nothing held, as on the first creation or after a device loss: the pool
    // is then left alone and only the handle is reset.
    if (m_shadowMapTarget.IsLoaded() && m_device.GetRenderTargetPool() != nullptr)
    {
        m_device.GetRenderTargetPool()->Release(m_shadowMapTarget);
    }
    m_shadowMapTarget.Reset();
}

void SceneRenderer::ClearShadowMap()
{
    m_device.Clear(Colour(1.0f, 1.0f, 1.0f, 1.0f), 2);
    // Without depth textures the map is a colour target that the shader compares itself, so its
    // colour must also start at the farthest depth, 1. Fill replaces the state word, shaders and
    // vertex layout, so the clear has to come before BeginShadowPass.
    if (!m_device.SupportsDepthTextureD24X8())
    {
        m_screenQuad->Fill(Colour(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

void SceneRenderer::BeginShadowPass(CameraData&, const Vector3&, float, float)
{
    // A depth-texture map needs depth alone, so colour writes are turned off. A colour map
    // receives its depths through the colour output and must keep them on.
    m_device.SetRenderStateWord(m_device.SupportsDepthTextureD24X8() ? kNoColourWrites : 0);
    m_device.SetVertexDeclaration(kPositionsOnly);
    m_device.SetShaders(m_shaders->GetDepthSet());
    m_currentBinder = m_shadowBinder;
}

// Shares the depth shaders with the shadow pass, but the state word is 0 on every device, so
// colour is written even where depth textures are supported.
void SceneRenderer::BeginDepthPass()
{
    m_currentBinder = m_depthBinder;
    m_device.SetShaders(m_shaders->GetDepthSet());
    m_device.SetVertexDeclaration(kPositionsOnly);
    m_device.SetRenderStateWord(0);
}

void SceneRenderer::BeginLightPass(CameraData& shadowCamera, const Vector3& shadowCameraPosition,
                                   Texture* shadowMap, float sceneScale, float shadowTexelSize, float,
                                   const FogSettings& fog)
{
    // Only the shadow map's own depth texture may be compared: a comparison on any other texture
    // (the white stand-in, or none) reads undefined values. Without it the shaders read no map and
    // every pixel is lit, as a white map says; the sampler holds the white texture.
    const ResourceHandle mapTarget = GetShadowMapTarget();
    const auto* mapTexture = mapTarget.Get<RenderTargetTexture>();
    const bool comparesMap =
        shadowMap != nullptr && mapTexture != nullptr && mapTexture->GetTexture().Get<Texture>() == shadowMap;
    m_device.SetSamplerState(kShadowSampler, kShadowSamplerCompare,
                             shadowMap != nullptr ? shadowMap : m_device.GetDefaultTexture(0));
    // A negative offset moves the compared depth towards the light, which keeps a surface from
    // shadowing itself: at quality 1 a depth of 0.5 is compared as 0.4965.
    if (m_shadowQuality == 1)
    {
        m_shadowDepthOffset = -0.0035f;
    }
    // A null map counts as one texel, which keeps the half-texel divisions below defined.
    const float width = shadowMap != nullptr ? static_cast<float>(shadowMap->GetWidth()) : 1.0f;
    const float height = shadowMap != nullptr ? static_cast<float>(shadowMap->GetHeight()) : 1.0f;
    // Takes clip x and y from -1..1 to texture coordinates 0..1, with y flipped because texture
    // rows run downwards, and adds half a texel. On a map 2048 wide, x = -1 becomes 0.5 / 2048,
    // the centre of the first texel.
    const Matrix4x4 texture(0.5f, 0.0f, 0.0f, 0.0f,  //
                            0.0f, -0.5f, 0.0f, 0.0f, //
                            0.0f, 0.0f, 1.0f, 0.0f,  //
                            0.5f + 0.5f / width, 0.5f + 0.5f / height, m_shadowDepthOffset, 1.0f);
    // Factors apply from left to right: light view, light projection, then the texture mapping. No
    // world matrix is included, so the product serves world-space positions and is set once for
    // the whole pass.
    const Matrix4x4 projection = Matrix4x4::Multiply(
        Matrix4x4::Multiply(shadowCamera.GetView(), shadowCamera.GetProjection(&m_device)), texture);
    m_device.SetVertexShaderMatrix(16, projection);

    // The fog range may run either way. A range of 100 to 300 gives (100, 300, 100, 0.005), and
    // 300 to 100 gives (100, 300, 300, -0.005). Equal ends give a factor of 0 instead of a
    // division by zero.
    const float range = fog.rangeEnd - fog.rangeStart;
    m_device.SetVertexShaderVector(20, Smaller(fog.rangeStart, fog.rangeEnd),
                                   Larger(fog.rangeStart, fog.rangeEnd), fog.rangeStart,
                                   range != 0.0f ? 1.0f / range : 0.0f);
    m_device.SetPixelShaderVector(15, fog.colour.x, fog.colour.y, fog.colour.z, 1.0f);
    Texture* fogTexture = fog.texture.Get<Texture>();
    m_device.SetSamplerState(kFogSamplerIndex, kFogSampler,
                             fogTexture != nullptr ? fogTexture : m_device.GetDefaultTexture(2));

    m_device.SetPixelShaderVector(14, sceneScale, shadowTexelSize, fog.falloffV, 0.0f);
    m_device.SetVertexShaderVector(15, shadowCameraPosition.x, shadowCameraPosition.y, shadowCameraPosition.z,
                                   0.0f);
    m_device.SetShaders(m_shaders->GetLightSet(m_lightingMode, comparesMap ? m_shadowQuality : 0));
    // Only a starting value: while the light binder is current, DrawDrawable replaces it with the
    // mask of each mesh.
    m_device.SetVertexDeclaration(kLightAttributes);
    m_currentBinder = m_lightBinder;
}

void SceneRenderer::SetLights(const Vector<AmbientLightData*>& ambient,
                              const Vector<DirectionalLightData*>& directional,
                              const Vector<PointLightData*>& point, const BoundingBox& sceneBounds)
{
    const Vector3 ambientColour = SumAmbientLights(ambient);
    m_device.SetPixelShaderVector(12, ambientColour.x, ambientColour.y, ambientColour.z, 1.0f);
    // The loop below reads two records however many lights the scene has, so it relies on
    // PackLights to leave at least two in the list.
    PackLights(directional, point, sceneBounds, 2, m_lightRecords);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const LightRecord& record = m_lightRecords.At(i);
        m_device.SetVertexShaderVector(i, record.position.x, record.position.y, record.position.z, 0.0f);
        // Intensity is multiplied into the colour and also passed on its own in w: red 0.5 at
        // intensity 2 is sent as 1.0 with w = 2. Each light starts three registers after the one
        // before, so light 1 uses c3 and c4.
        m_device.SetPixelShaderVector(3 * i, record.colour.x * record.intensity,
                                      record.colour.y * record.intensity, record.colour.z * record.intensity,
                                      record.intensity);
        m_device.SetPixelShaderVector(3 * i + 1, record.attenuationConstant, record.attenuationLinear,
                                      record.attenuationQuadratic, 0.0f);
    }
}

void SceneRenderer::EndLightPass()
{
    m_device.SetSamplerState(0, kSamplerIdle, nullptr);
    m_device.SetSamplerState(1, kSamplerIdle, nullptr);
    // The map must not stay bound as an input, since a later shadow pass renders into the same
    // texture.
    m_device.SetSamplerState(kShadowSampler, kSamplerIdle, nullptr);
    m_currentBinder = nullptr;
}

void SceneRenderer::DrawShadowBatches(const Vector<Batch*>& batches)
{
    CameraData& camera = *GetShadowCamera();
    // The product stored in each batch is the one used by the depth and light passes, so the
    // light's own is built here, once for the whole list. The shadow camera must be set before
    // this call, as its pointer is dereferenced at once.
    const Matrix4x4 viewProjection = Matrix4x4::Multiply(camera.GetView(), camera.GetProjection(&m_device));
    for (Batch* batch : batches)
    {
        // A null world pointer is allowed, and a default-constructed matrix takes its place.
        const Matrix4x4 world = batch->world != nullptr ? *batch->world : Matrix4x4();
        m_device.SetVertexShaderMatrix(0, Matrix4x4::Multiply(world, viewProjection));
        DrawDrawable(*batch->drawable);
    }
}

void SceneRenderer::DrawDepthBatches(const Vector<Batch*>& batches)
{
    for (Batch* batch : batches)
    {
        m_device.SetVertexShaderMatrix(0, batch->worldViewProjection);
        DrawDrawable(*batch->drawable);
    }
}

void SceneRenderer::DrawLightBatches(const Vector<Batch*>& batches)
{
    // With no pass open, the light binder supplies the constants.
    PassBinder& binder = m_currentBinder != nullptr ? *m_currentBinder : *m_lightBinder;
    const CameraData* camera = nullptr;
    const Material* material = nullptr;
    bool first = true;
    for (Batch* batch : batches)
    {
        binder.SetWorld(batch->world != nullptr ? *batch->world : Matrix4x4());
        binder.SetWorldViewProjection(batch->worldViewProjection);
        // Camera constants are sent again only when the pointer differs from the previous batch's,
        // so grouping batches by camera saves uploads.
        if (first || batch->camera != camera)
        {
            camera = batch->camera;
            if (camera != nullptr)
            {
                binder.SetCamera(camera->GetView());
            }
        }
        // A batch without a material draws with whatever was bound last. It is still remembered as
        // the previous one, so the sequence A, none, A binds A twice.
        if ((first || batch->material != material) && batch->material != nullptr)
        {
            BindMaterial(m_device, *batch->material);
        }
        material = batch->material;
        first = false;
        DrawDrawable(*batch->drawable);
    }
}

void SceneRenderer::DrawDrawable(TriangleList& drawable)
{
    // The light pass's attributes are read at their places in the mesh's own layout: one fixed
    // layout put vertex colours where the texture coordinates were looked for. Positions come first
    // in every layout, so the depth passes keep theirs.
    if (m_currentBinder == m_lightBinder)
    {
        m_device.SetVertexDeclaration(drawable.GetOwner()->GetVertexData().GetAttributeMask());
    }
    m_device.DrawTriangleList(drawable);
}

void SceneRenderer::ResetDevice()
{
    m_device.Reset();
}

// Takes effect at the next BeginLightPass, which looks up the shader set; a pass already open
// keeps its shaders.
void SceneRenderer::SetLightingMode(int32_t mode)
{
    if (mode != m_lightingMode)
    {
        m_lightingMode = mode;
    }
}

void SceneRenderer::SetShadowQuality(int32_t quality)
{
    // An unchanged quality keeps the existing target. Any change swaps it, so handles obtained
    // earlier from GetShadowMapTarget no longer name the current map.
    if (quality == m_shadowQuality)
    {
        return;
    }
    m_shadowQuality = quality;
    ReleaseShadowMapTarget();
    CreateShadowMapTarget();
}

void SceneRenderer::OnDeviceLost(RenderDevice&)
{
    // Targets are given up before the device is reset; OnDeviceReset then acquires a new shadow
    // map at the current quality.
    ReleaseDepthTargets();
    ReleaseShadowMapTarget();
}

void SceneRenderer::OnDeviceReset(RenderDevice&)
{
    CreateShadowMapTarget();
}

SceneRenderer* CreateSceneRenderer(RenderDevice& device)
{
    return new SceneRenderer(device);
}

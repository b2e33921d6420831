/*
 * Streams each emitter through one shared mesh in batches and runs the passes of a frame.
 * RenderFrame first copies the scene depth into a small target and lets the low-resolution
 * callback draw into a small colour target, then composites that over the full target and runs the
 * additive and main callbacks there. The callbacks come back through DrawPlain or DrawSoft, which
 * set states, samplers and program before DrawParticles fills and draws the mesh. The depth
 * texture, the sort buffer and the mesh are shared by all draws, so each is valid only for the
 * pass or batch in progress.
 */
#include "Particles/ParticleRenderer.h"

#include "Core/Colour.h"
#include "Core/MathsFunctions.h"
#include "Core/ResourceManager.h"
#include "Core/Vector2.h"
#include "Particles/ParticleEmitter.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleQuadBuilder.h"
#include "Particles/ParticleShaders.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"
#include "Render/RenderTarget.h"
#include "Render/ScreenQuad.h"
#include "Render/Texture.h"

#include <new>

namespace
{
// Blend mode 0, no culling, solid, depth always passes and is written, all channels.
constexpr uint32_t kDepthCopyStates = 0x208;
// Source one, destination inverse source alpha.
constexpr uint32_t kCompositeBlend = 4;

// Yields null for a handle that is not loaded, so callers can pass the result on or test it
// without touching the handle again.
Texture* TextureOf(const ResourceHandle& handle)
{
    return handle.IsLoaded() ? handle.Get<Texture>() : nullptr;
}

Texture* TargetTexture(const ResourceHandle& target)
{
    auto* object = target.Get<RenderTargetTexture>();
    return object != nullptr ? TextureOf(object->GetTexture()) : nullptr;
}
} // namespace

// Sets up all that stays constant between draws. The group is kept by reference and has to outlive
// the renderer, since the destructor gives the mesh back to it.
ParticleRendererBase::ParticleRendererBase(GeometryGroup& group) : m_group(group)
{
    GeometryParameters parameters;
    parameters.vertexCapacity = kParticleMeshVertices;
    parameters.attributeMask = kParticleAttributeMask;
    parameters.usage = kUsageDynamic;
    parameters.allocate = 1;
    m_geometry = group.CreateGeometry(NewRandomId(), parameters);
    Geometry& geometry = *m_geometry.Get<Geometry>();
    TriangleList& list = *geometry.AddTriangleList(kParticleMeshTriangles, kUsageDynamic, 1);
    list.SetTriangleCount(kParticleMeshTriangles);
    // The mesh has room for 20,000 quads, but only the 16,384 that 16-bit indices can reach get
    // indices; DrawParticles never asks for more in one draw.
    WriteSequentialIndices(kParticleBatchQuads);
    static constexpr TextureCoordinate kCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Vector<TextureCoordinate>& coordinates = geometry.GetVertexData().GetTextureCoordinates(0);
    for (uint32_t i = 0; i < kParticleMeshVertices; ++i)
    {
        // The low two bits of the vertex number pick the corner: vertex 6 is corner 2, with
        // coordinates 1, 1. The quad builder writes only positions and colours, so these have to
        // follow its corner order.
        coordinates[i] = kCorners[i & 3];
    }
    group.UploadIndexData(list.GetIndexData());
    InitSinCosTables();
}

ParticleRendererBase::~ParticleRendererBase()
{
    m_sortBuffer = Vector<ParticleSortEntry>();
    m_depthTexture.Reset();
    // The mesh is looked up before its handle is reset, because the group needs both the name and
    // the handle to destroy it.
    const Geometry* geometry = m_geometry.Get<Geometry>();
    if (geometry != nullptr)
    {
        m_group.Destroy(geometry->GetName(), m_geometry);
    }
    m_geometry.Reset();
}

// Relies on the mesh being alive and on the constructor having added its one triangle list;
// neither is checked here.
TriangleList& ParticleRendererBase::GetTriangleList() const
{
    return *m_geometry.Get<Geometry>()->GetTriangleLists()[0];
}

// Gives quad k the vertices 4k to 4k + 3, so quad 1 gets 4, 5, 6 and 4, 6, 7. The last quad of a
// full batch ends at vertex 65,535. Only the processor's copy changes; the caller has to upload it
// and set the triangle count.
void ParticleRendererBase::WriteSequentialIndices(uint32_t quads)
{
    Vector<uint16_t>& indices = GetTriangleList().GetIndexData().GetIndices();
    for (uint32_t k = 0; k < quads; ++k)
    {
        const auto a = static_cast<uint16_t>(k * 4);
        uint16_t* out = &indices[k * 6];
        out[0] = a;
        out[1] = static_cast<uint16_t>(a + 1);
        out[2] = static_cast<uint16_t>(a + 2);
        out[3] = a;
        out[4] = static_cast<uint16_t>(a + 2);
        out[5] = static_cast<uint16_t>(a + 3);
    }
}

void ParticleRendererBase::DrawBatch()
{
    TriangleList& list = GetTriangleList();
    if (list.GetTriangleCount() > 0)
    {
        GetDevice().DrawTriangleList(list);
    }
}

// State, sampler and program are all set before DrawParticles, which changes none of them between
// batches.
void ParticleRendererBase::DrawPlain(const ParticleRenderView& view, Texture* texture, int blendMode,
                                     const CameraData& camera)
{
    RenderDevice& device = GetDevice();
    // Only the low three bits of the blend mode enter the state word: mode 1 gives 0x9.
    device.SetRenderStateWord((static_cast<uint32_t>(blendMode) & 7u) | kParticleStates);
    device.SetSamplerState(GetPlainSamplerStages().stages[0], kParticleTextureSampler, texture);
    BindPlainProgram(camera);
    DrawParticles(view, blendMode, camera);
}

void ParticleRendererBase::DrawSoft(const ParticleRenderView& view, Texture* texture, int blendMode,
                                    const CameraData& camera, float contrastPower, float fallOffDistance)
{
    RenderDevice& device = GetDevice();
    const ParticleSamplerStages stages = GetSoftSamplerStages();
    device.SetRenderStateWord((static_cast<uint32_t>(blendMode) & 7u) | kParticleStates);
    device.SetSamplerState(stages.stages[0], kParticleTextureSampler, texture);
    // The depth texture is whichever one the current pass has set, the small copy or the full
    // scene depth, so this has to run inside a pass.
    device.SetSamplerState(stages.stages[2], kParticleDepthSampler, TextureOf(m_depthTexture));
    BindSoftProgram(camera, contrastPower, fallOffDistance);
    DrawParticles(view, blendMode, camera);
    // Takes the depth texture off its stage so that it does not stay bound after the draw.
    device.SetSamplerState(stages.stages[2], kParticleTextureSampler, nullptr);
    AfterSoftDraw();
}

// Virtual, so a derived renderer can order particles its own way. DrawParticles takes the size of
// the filled buffer as the number of quads to draw.
void ParticleRendererBase::DepthSort(const ParticleRenderView& view, const Matrix4x4& viewMatrix,
                                     Vector<ParticleSortEntry>& sortBuffer)
{
    DepthSortParticles(view, viewMatrix, sortBuffer);
}

// Chooses among four ways of filling the mesh, by blend mode and by whether the particles fit
// below one full batch. Modes 0, 1 and 2 are drawn in storage order; any other mode is
// depth-sorted first.
void ParticleRendererBase::DrawParticles(const ParticleRenderView& view, int blendMode, const CameraData& camera)
{
    const uint32_t count = view.count;
    if (count == 0)
    {
        return;
    }
    RenderDevice& device = GetDevice();
    device.SetVertexDeclaration(kParticleAttributeMask);
    ParticleQuadBuilder& builder = GetQuadBuilder();
    TriangleList& list = GetTriangleList();
    VertexData& vertices = m_geometry.Get<Geometry>()->GetVertexData();

    if (blendMode == 0 || blendMode == 1 || blendMode == 2)
    {
        if (count < kParticleBatchQuads)
        {
            WriteSequentialIndices(count);
            list.SetTriangleCount(2 * count);
            m_group.UploadIndexData(list.GetIndexData());
            uint32_t cursor = 0;
            builder.WriteQuads(camera, count, view, vertices, cursor);
            DrawBatch();
            return;
        }
        // The same indices serve every batch, because each one's vertices start at 0 again; they
        // are uploaded once and only the triangle count changes.
        WriteSequentialIndices(kParticleBatchQuads);
        list.SetTriangleCount(2 * kParticleBatchQuads);
        m_group.UploadIndexData(list.GetIndexData());
        uint32_t cursor = 0;
        while (cursor < count)
        {
            // With 40,000 particles the batches hold 16,384, 16,384 and 7,232 quads. WriteQuads
            // moves the cursor, which is what ends the loop.
            const uint32_t n = count - cursor < kParticleBatchQuads ? count - cursor : kParticleBatchQuads;
            builder.WriteQuads(camera, n, view, vertices, cursor);
            list.SetTriangleCount(2 * n);
            DrawBatch();
        }
        return;
    }

    // The sort buffer is reused by every sorted draw, so its entries hold only until the next one.
    DepthSort(view, camera.GetView(), m_sortBuffer);
    const auto entries = static_cast<uint32_t>(m_sortBuffer.Size());
    if (entries < kParticleBatchQuads)
    {
        // In one batch every quad is within reach of the indices, so the vertices stay in storage
        // order and the sorted order lives in the indices alone.
        builder.WriteSortedIndices(m_sortBuffer, list);
        uint32_t cursor = 0;
        builder.WriteQuads(camera, count, view, vertices, cursor);
        DrawBatch();
        return;
    }
    // Across batches sorted indices would not work: particle 20,000 would need vertex 80,000,
    // beyond 16 bits. Here the vertices are written in sorted order and the indices stay
    // sequential.
    WriteSequentialIndices(kParticleBatchQuads);
    list.SetTriangleCount(2 * kParticleBatchQuads);
    m_group.UploadIndexData(list.GetIndexData());
    uint32_t entryCursor = 0;
    while (entryCursor < entries)
    {
        const uint32_t n =
            entries - entryCursor < kParticleBatchQuads ? entries - entryCursor : kParticleBatchQuads;
        builder.WriteSortedQuads(camera, n, view, vertices, m_sortBuffer, entryCursor);
        list.SetTriangleCount(2 * n);
        DrawBatch();
    }
}

// The quad spans -1 to 1 in both directions, so it covers whatever target is bound, whatever its
// size. The copier owns the quad and both shaders.
LowResolutionDepthCopier::LowResolutionDepthCopier(RenderDevice& device) : m_device(device)
{
    const Vector3 corners[4] = {Vector3(-1, 1, 0), Vector3(1, 1, 0), Vector3(1, -1, 0), Vector3(-1, -1, 0)};
    m_quad = MakeQuadGeometry(*device.GetGeometryGroup(), kVertexPositions | kVertexTextureCoordinates0, corners);
    m_shaders = {device.CreateVertexShader(kDepthCopyVert), device.CreatePixelShader(kDepthCopyFrag),
                 kVertexPositions | kVertexTextureCoordinates0};
    LinkShaderPairNow(device, m_shaders);
}

LowResolutionDepthCopier::~LowResolutionDepthCopier()
{
    // Bound shaders are taken off the device before they are released, so it is not left using
    // them.
    if (m_device.GetShaders().vertexShader == m_shaders.vertexShader)
    {
        m_device.SetShaders(ShaderSet());
    }
    m_device.ReleaseShader(m_shaders.vertexShader);
    m_device.ReleaseShader(m_shaders.pixelShader);
    GeometryGroup* group = m_device.GetGeometryGroup();
    const Geometry* geometry = m_quad.Get<Geometry>();
    // The group may already be gone at shutdown; then there is nothing to return the quad to and
    // only the handle is dropped.
    if (group != nullptr && geometry != nullptr)
    {
        group->Destroy(geometry->GetName(), m_quad);
    }
    m_quad.Reset();
}

// Binds and unbinds the target itself, so the caller has to bind its own target afterwards.
void LowResolutionDepthCopier::Copy(const ResourceHandle& depthTexture, RenderTarget& target)
{
    target.Bind(m_device);
    m_device.SetRenderStateWord(kDepthCopyStates);
    Texture* depth = TextureOf(depthTexture);
    m_device.SetSamplerState(0, kDepthCopySampler, depth);
    // A missing texture or a zero size counts as 1, which keeps the divisions below finite. The
    // shader gets the texel size of the source, not of the target: a 1920 by 1080 depth texture
    // gives about 0.00052 and 0.00093.
    const float width = depth != nullptr && depth->GetWidth() != 0 ? static_cast<float>(depth->GetWidth()) : 1.0f;
    const float height = depth != nullptr && depth->GetHeight() != 0 ? static_cast<float>(depth->GetHeight()) : 1.0f;
    m_device.SetPixelShaderVector(0, 1.0f / width, 1.0f / height, 0.0f, 0.0f);
    m_device.SetVertexDeclaration(kVertexPositions | kVertexTextureCoordinates0);
    m_device.SetShaders(m_shaders);
    if (Geometry* geometry = m_quad.Get<Geometry>())
    {
        for (TriangleList* list : geometry->GetTriangleLists())
        {
            m_device.DrawTriangleList(*list);
        }
    }
    target.Unbind(m_device);
}

// The base builds the mesh before the members here exist, so its constructor must not call
// GetDevice or the other virtual methods. The device is kept by reference and has to outlive the
// renderer.
ParticleRenderer::ParticleRenderer(RenderDevice& device, GeometryGroup& group)
    : ParticleRendererBase(group), DeviceListener(device), m_device(device),
      m_quadBuilder(new ParticleQuadBuilder(&group)), m_screenQuad(new ScreenQuad(device)),
      m_depthCopier(new LowResolutionDepthCopier(device))
{
    CreateLowResolutionTargets();
}

ParticleRenderer::~ParticleRenderer()
{
    // The targets go back first, through the device's pool; the base destructor then destroys the
    // mesh.
    ReleaseLowResolutionTargets();
    delete m_depthCopier;
    delete m_screenQuad;
    delete m_quadBuilder;
}

void ParticleRenderer::CreateLowResolutionTargets()
{
    const int quality = GetParticleQuality();
    // A 1920 by 1080 back buffer gives 480 by 270 at quality 0 and 960 by 540 at any other
    // quality.
    const uint32_t shift = quality == 0 ? 2 : 1;
    // Remembered so that RenderFrame can tell when the targets no longer fit the quality setting.
    m_targetQuality = quality;
    const RenderTarget& backBuffer = m_device.GetBackBufferTarget();
    const uint32_t width = backBuffer.GetWidth() >> shift;
    const uint32_t height = backBuffer.GetHeight() >> shift;
    RenderTargetPool& pool = *m_device.GetRenderTargetPool();
    // Each replaces the one held before, which goes back to the pool.
    ResourceHandle depth = pool.Acquire(NewRandomId(), width, height, kTargetFormatR32F, 0, 1);
    pool.Release(m_lowResolutionDepthTarget);
    m_lowResolutionDepthTarget = depth;
    ResourceHandle colour = pool.Acquire(NewRandomId(), width, height, kTargetFormatRgba8, 0, 0);
    pool.Release(m_lowResolutionColourTarget);
    m_lowResolutionColourTarget = colour;
}

void ParticleRenderer::ReleaseLowResolutionTargets()
{
    // Without a pool the handles are still cleared, so no target is used after a lost device until
    // new ones are created.
    RenderTargetPool* pool = m_device.GetRenderTargetPool();
    if (pool != nullptr)
    {
        pool->Release(m_lowResolutionDepthTarget);
        pool->Release(m_lowResolutionColourTarget);
    }
    m_lowResolutionDepthTarget.Reset();
    m_lowResolutionColourTarget.Reset();
}

void ParticleRenderer::RenderFrame(RenderTarget& target, const ParticleDrawCallback& additive,
                                   const ParticleDrawCallback& lowResolution, const ParticleDrawCallback& main,
                                   const ResourceHandle& depthTexture)
{
    // The quality can change between frames, and the target size depends on it. The old targets
    // are returned before new ones are acquired.
    if (GetParticleQuality() != m_targetQuality)
    {
        ReleaseLowResolutionTargets();
        CreateLowResolutionTargets();
    }
    // Either callback starts the small pass, but only the low-resolution one draws in it, and the
    // result is composited only when that callback is present.
    if (additive.Get() != nullptr || lowResolution.Get() != nullptr)
    {
        RenderLowResolutionPass(depthTexture, additive, lowResolution);
    }
    RenderFullResolutionPass(target, depthTexture, main, additive, lowResolution.Get() != nullptr);
}

void ParticleRenderer::RenderLowResolutionPass(const ResourceHandle& depthTexture, const ParticleDrawCallback&,
                                               const ParticleDrawCallback& lowResolution)
{
    auto* depthTarget = m_lowResolutionDepthTarget.Get<RenderTargetTexture>();
    auto* colourTarget = m_lowResolutionColourTarget.Get<RenderTargetTexture>();
    // With either target missing, the pass ends before anything is bound or drawn.
    if (depthTarget == nullptr || colourTarget == nullptr)
    {
        return;
    }
    m_depthCopier->Copy(depthTexture, *depthTarget);
    // Soft particles drawn here compare with the small copy, whose size matches the colour target,
    // rather than with the full scene depth.
    SetDepthTexture(depthTarget->GetTexture());
    // A colour-only target: the copied depth stays bound, so these particles test against it.
    colourTarget->Bind(m_device);
    // Zero colour and zero alpha make untouched pixels vanish in the composite: they add nothing
    // and keep the whole of the frame's colour.
    m_device.Clear(Colour(0.0f, 0.0f, 0.0f, 0.0f), 1);
    if (Delegate<void(ParticleRendererInterface&)>* draw = lowResolution.Get())
    {
        draw->Invoke(*this);
    }
    colourTarget->Unbind(m_device);
    SetDepthTexture(ResourceHandle());
}

void ParticleRenderer::RenderFullResolutionPass(RenderTarget& target, const ResourceHandle& depthTexture,
                                                const ParticleDrawCallback& main,
                                                const ParticleDrawCallback& additive, bool composite)
{
    SetDepthTexture(depthTexture);
    target.Bind(m_device);
    // The composite comes before the callbacks, so full-resolution particles are drawn over the
    // low-resolution ones.
    if (composite)
    {
        // The whole target; the graphics library samples at pixel centres, so no half-pixel shift.
        m_screenQuad->DrawTexture(Vector2(-1.0f, 1.0f), Vector2(2.0f, 2.0f), TargetTexture(m_lowResolutionColourTarget),
                                  kCompositeBlend);
    }
    // The order matters: the main list is drawn over the additive one. A callback that holds no
    // object is skipped.
    for (const ParticleDrawCallback* callback : {&additive, &main})
    {
        if (Delegate<void(ParticleRendererInterface&)>* draw = callback->Get())
        {
            draw->Invoke(*this);
        }
    }
    SetDepthTexture(ResourceHandle());
    target.Unbind(m_device);
}

void ParticleRenderer::BindPlainProgram(const CameraData& camera)
{
    m_device.SetShaders(GetPlainShaderPair());
    // Quad corners are already in world space, so no world matrix is needed. The view comes first
    // in the product, as vectors are rows here.
    m_device.SetVertexShaderMatrix(0, Matrix4x4::Multiply(camera.GetView(), camera.GetProjection(&m_device)));
}

void ParticleRenderer::BindSoftProgram(const CameraData& camera, float contrastPower, float fallOffDistance)
{
    m_device.SetShaders(GetSoftShaderPair());
    const Matrix4x4 view = camera.GetView();
    const Matrix4x4 projection = camera.GetProjection(&m_device);
    m_device.SetVertexShaderMatrix(0, Matrix4x4::Multiply(view, projection));
    // The combined matrix fills four registers from 0, so the view starts at 4.
    m_device.SetVertexShaderMatrix(4, view);
    // The size comes from the target bound at this moment, so the same program works in both
    // passes; the target has to be bound before the draw.
    const RenderTarget* bound = m_device.GetBoundRenderTarget();
    const float width = bound != nullptr && bound->GetWidth() != 0 ? static_cast<float>(bound->GetWidth()) : 1.0f;
    const float height = bound != nullptr && bound->GetHeight() != 0 ? static_cast<float>(bound->GetHeight()) : 1.0f;
    // A distance of 0.5 gives a scale of 2. Zero gets a huge finite scale instead of a division by
    // zero.
    const float scale = fallOffDistance == 0.0f ? 1e30f : 1.0f / fallOffDistance;
    m_device.SetPixelShaderVector(0, contrastPower, scale, 1.0f / width, 1.0f / height);
    // Pixel centres already fall on texel centres here: no half-texel offset.
    m_device.SetPixelShaderVector(1, 0.0f, 0.0f, 0.0f, 0.0f);
    // The two vectors above take pixel registers 0 and 1, so the inverse projection starts at 2.
    m_device.SetPixelShaderMatrix(2, projection.Inverse());
}

// Nothing here keeps the pointer, so the caller owns the renderer and has to delete it while the
// device and the group still exist.
void CreateParticleRenderer(ParticleRenderer*& out, RenderDevice& device, GeometryGroup& group)
{
    out = new (std::nothrow) ParticleRenderer(device, group);
}

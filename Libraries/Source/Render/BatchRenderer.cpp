/*
 * Queues drawables as batches and renders them as one frame: a shadow map, a depth texture, then
 * the lit colour pass. AddBatch captures the current camera, world and material and picks the
 * opaque or translucent list. RenderFrame computes the matrices, sorts the lists and runs the
 * passes, and ClearBatches empties everything for the next frame. Batches hold plain pointers, so
 * what they point to must stay alive until the frame is drawn. Depth targets outlive a frame and
 * are reused by size.
 */
#include "Render/BatchRenderer.h"

#include "Core/Colour.h"
#include "Core/ResourceManager.h"
#include "Core/Vector2.h"
#include "Core/Vector4.h"
#include "Render/Camera.h"
#include "Render/Light.h"
#include "Render/Material.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/ScreenQuad.h"
#include "Render/Texture.h"

#include <algorithm>
#include <cstring>

namespace
{
uint32_t ByKey(const Batch& batch, const void*)
{
    return batch.sortKey;
}

// Batches without a material share key 0 and so end up side by side.
uint32_t ByMaterial(const Batch& batch, const void*)
{
    return batch.material != nullptr ? batch.material->GetSerial() : 0;
}

// The larger of the lengths of the bounds' corners taken as vectors.
float CornerRadius(const BoundingBox& bounds)
{
    // Lengths are measured from the origin, not from the box's centre: corners (-3, 0, -4) and (1,
    // 2, 2) have lengths 5 and 3, so the answer is 5.
    const float a = bounds.GetMin().Length();
    const float b = bounds.GetMax().Length();
    return a > b ? a : b;
}

// Unit vector pointing back towards the light, against the way it shines.
Vector3 Direction(const DirectionalLightData& light)
{
    return (-light.GetDirection()).Normalised();
}

Texture* TargetTexture(const ResourceHandle& target)
{
    auto* texture = target.Get<RenderTargetTexture>();
    return texture != nullptr ? texture->GetTexture().Get<Texture>() : nullptr;
}

// Scope guard: the event ends when the enclosing pass returns, by whatever path, so begin and end
// stay paired.
class PerformanceEvent
{
public:
    PerformanceEvent(RenderDevice& device, const char* name) : m_device(device)
    {
        device.BeginPerformanceEvent(name);
    }
    ~PerformanceEvent() { m_device.EndPerformanceEvent(); }
    PerformanceEvent(const PerformanceEvent&) = delete;
    PerformanceEvent& operator=(const PerformanceEvent&) = delete;

private:
    RenderDevice& m_device;
};
} // namespace

// Radix sort, ascending by a 32-bit key, one byte per pass from the lowest up. Passes are stable,
// so batches with equal keys keep the order they came in; RenderFrame relies on that. The key must
// not change during the sort, as it is asked for twice per batch in a pass.
void BatchSorter::Sort(Vector<Batch*>& list, KeyOf key, const void* context)
{
    const std::size_t count = list.Size();
    // The scratch list only grows, so the allocation count stands still once the largest list has
    // been seen.
    if (m_scratch.Capacity() < count)
    {
        m_scratch.Reserve(count);
        ++m_allocations;
    }
    m_scratch.Resize(count);
    Batch** from = list.Begin();
    Batch** to = m_scratch.Begin();
    for (uint32_t shift = 0; shift < 32; shift += 8)
    {
        uint32_t offsets[256] = {};
        for (std::size_t i = 0; i < count; ++i)
        {
            ++offsets[(key(*from[i], context) >> shift) & 0xFF];
        }
        // Turns counts into start positions: counts 2, 0, 3 become 0, 2, 2.
        uint32_t sum = 0;
        for (uint32_t& offset : offsets)
        {
            const uint32_t n = offset;
            offset = sum;
            sum += n;
        }
        for (std::size_t i = 0; i < count; ++i)
        {
            // Reading front to back and stepping the slot after a write is what keeps equal digits
            // in order.
            to[offsets[(key(*from[i], context) >> shift) & 0xFF]++] = from[i];
        }
        Batch** swap = from;
        from = to;
        to = swap;
    }
    // Four passes: the result is back in the list.
}

// Maps a float to an unsigned key of the same order. Positive values get the sign bit set, and
// negative ones have all bits flipped because their magnitude runs the other way. So -2, -1 and 1
// become 0x3FFFFFFF, 0x407FFFFF and 0xBF800000.
uint32_t DepthSortKey(float depth)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &depth, sizeof bits);
    return bits ^ ((bits & 0x80000000u) != 0 ? 0xFFFFFFFFu : 0x80000000u);
}

// Writes directional lights, then point lights, then default records up to count. Three lights
// with count 8 give five default records. The count is a minimum, not a limit: more lights than
// that all go in.
void PackLights(const Vector<DirectionalLightData*>& directional, const Vector<PointLightData*>& point,
                const BoundingBox& bounds, uint32_t count, Vector<LightRecord>& out)
{
    out.Resize(0);
    out.Reserve(count);
    const float radius = CornerRadius(bounds);
    for (DirectionalLightData* light : directional)
    {
        LightRecord record;
        // A directional light has no place of its own, so it is given one: out from the origin
        // towards the light, at the bounds' corner radius.
        record.position = Direction(*light) * radius;
        record.intensity = light->GetIntensity();
        record.colour = light->GetColour();
        out.PushBack(record);
    }
    for (PointLightData* light : point)
    {
        LightRecord record;
        record.position = light->GetPosition();
        record.attenuationConstant = light->GetConstantAttenuation();
        record.attenuationLinear = light->GetLinearAttenuation();
        record.attenuationQuadratic = light->GetQuadraticAttenuation();
        record.intensity = light->GetIntensity();
        record.colour = light->GetColour();
        out.PushBack(record);
    }
    while (out.Size() < count)
    {
        out.PushBack(LightRecord());
    }
}

Vector3 SumAmbientLights(const Vector<AmbientLightData*>& ambient)
{
    // Black is also the answer when there are no ambient lights.
    Vector3 colour(0.0f, 0.0f, 0.0f);
    for (AmbientLightData* light : ambient)
    {
        Colour::AddClamped(colour, light->GetColour());
        // The sum is an ambient colour: no channel above 1.
        colour.x = std::min(colour.x, 1.0f);
        colour.y = std::min(colour.y, 1.0f);
        colour.z = std::min(colour.z, 1.0f);
    }
    return colour;
}

BatchRenderer::BatchRenderer(RenderDevice& device)
    : m_device(device), m_defaultShadowCamera(new OrthographicCameraData)
{
    // Starting values only: without an override camera, ShadowPass sets view, width, height and
    // far again before drawing. The near distance stays as set here.
    m_defaultShadowCamera->SetView(Matrix4x4::Translation(1.0f, 0.0f, 0.0f));
    m_defaultShadowCamera->SetNear(0.1f);
    m_defaultShadowCamera->SetWidth(10000.0f);
    m_defaultShadowCamera->SetHeight(10000.0f);
}

BatchRenderer::~BatchRenderer()
{
    // Hands targets back through the device's pool, so the device must outlive the renderer.
    ReleaseDepthTargets();
    m_fog.texture.Reset();
    delete m_defaultShadowCamera;
    for (Batch* batch : m_opaque)
    {
        delete batch;
    }
    for (Batch* batch : m_translucent)
    {
        delete batch;
    }
}

void BatchRenderer::ReleaseDepthTargets()
{
    RenderTargetPool* pool = m_device.GetRenderTargetPool();
    for (DepthTarget& entry : m_depthTargets)
    {
        if (pool != nullptr)
        {
            pool->Release(entry.target);
        }
        entry.target.Reset();
    }
    m_depthTargets.Resize(0);
}

void BatchRenderer::ReleaseDepthTarget(uint32_t width, uint32_t height)
{
    for (DepthTarget* entry = m_depthTargets.Begin(); entry != m_depthTargets.End(); ++entry)
    {
        if (entry->width == width && entry->height == height)
        {
            if (RenderTargetPool* pool = m_device.GetRenderTargetPool())
            {
                pool->Release(entry->target);
            }
            m_depthTargets.Erase(entry);
            // Erase invalidates the loop pointer, so the loop must end here. No second match is
            // missed, since a size is added only when the list lacks it.
            return;
        }
    }
}

CameraData* BatchRenderer::GetShadowCamera() const
{
    return m_shadowCameraOverride != nullptr ? m_shadowCameraOverride : m_defaultShadowCamera;
}

void BatchRenderer::AddBatch(TriangleList* drawable)
{
    const Vector3 origin = m_world != nullptr ? m_world->GetTranslation() : Vector3();
    float depth = 0.0f;
    if (m_camera != nullptr)
    {
        // The view matrix's third column alone gives the origin's view-space z, which saves a full
        // transform. The key thus stands for the object's origin, not its nearest point.
        const Vector4 column = m_camera->GetView().GetColumn(2);
        depth = origin.x * column.x + origin.y * column.y + origin.z * column.z + column.w;
    }
    const uint32_t key = DepthSortKey(depth);
    auto* batch = new Batch;
    batch->drawable = drawable;
    batch->camera = m_camera;
    batch->world = m_world;
    batch->material = m_material;
    if (m_material == nullptr || m_material->GetBlendMode() == 0)
    {
        batch->sortKey = key;
        m_opaque.PushBack(batch);
    }
    else
    {
        // Inverting the key reverses the order. Depths 1 and 2 have keys 0xBF800000 and
        // 0xC0000000, inverted 0x407FFFFF and 0x3FFFFFFF, so depth 2 is drawn first and nearer
        // surfaces blend over it.
        batch->sortKey = ~key;
        m_translucent.PushBack(batch);
    }
}

// Batches are deleted, but the light lists are merely emptied: the lights are not owned here and
// have to be added again for the next frame.
void BatchRenderer::ClearBatches()
{
    for (Batch* batch : m_opaque)
    {
        delete batch;
    }
    for (Batch* batch : m_translucent)
    {
        delete batch;
    }
    m_opaque.Resize(0);
    m_translucent.Resize(0);
    m_ambientLights.Resize(0);
    m_directionalLights.Resize(0);
    m_pointLights.Resize(0);
}

uint32_t BatchRenderer::GetSortAllocationCount() const
{
    return m_translucentSorter.GetAllocationCount() + m_opaqueSorter.GetAllocationCount() +
           m_materialSorter.GetAllocationCount();
}

void BatchRenderer::Collect(Vector<Batch*>& batches)
{
    const CameraData* previous = nullptr;
    Matrix4x4 viewProjection;
    for (Batch* batch : batches)
    {
        // The product is reused over a run of batches with the same camera. The null test makes a
        // first batch without a camera take this branch too.
        if (batch->camera != previous || previous == nullptr)
        {
            previous = batch->camera;
            viewProjection =
                batch->camera != nullptr
                    ? Matrix4x4::Multiply(batch->camera->GetView(), batch->camera->GetProjection(&m_device))
                    : Matrix4x4();
        }
        const Matrix4x4 world = batch->world != nullptr ? *batch->world : Matrix4x4();
        batch->worldViewProjection = Matrix4x4::Multiply(world, viewProjection);
    }
}

// Inverse diagonal of the scene bounds once they also enclose the shadow camera. A distance from
// the camera to a point in the bounds, times this, is at most 1: with a diagonal of 50 the scale
// is 0.02. A diagonal of 0 gives 0 rather than a division by zero. ShadowPass and LightPass call
// it with the same inputs, so their depths are comparable.
float BatchRenderer::SceneScale(CameraData& shadowCamera, const BoundingBox& sceneBounds,
                                Vector3& position) const
{
    position = shadowCamera.GetView().Inverse().GetTranslation();
    BoundingBox grown = sceneBounds;
    grown.ExtendPoint(position);
    const float diagonal = grown.GetDiagonal();
    return diagonal > 0.0f ? 1.0f / diagonal : 0.0f;
}

void BatchRenderer::ShadowPass(const BoundingBox& sceneBounds)
{
    PerformanceEvent event(m_device, "ShadowMap");
    ResourceHandle target = GetShadowMapTarget();
    auto* shadowMap = target.Get<RenderTarget>();
    if (shadowMap != nullptr)
    {
        shadowMap->Bind(m_device);
    }
    if (m_shadowsEnabled && !m_directionalLights.IsEmpty())
    {
        if (m_shadowCameraOverride == nullptr)
        {
            const float diagonal = sceneBounds.GetDiagonal();
            // Only the first directional light casts shadows. The camera stands towards that light
            // at the corner radius and looks at the origin.
            const Vector3 eye = Direction(*m_directionalLights.At(0)) * CornerRadius(sceneBounds);
            m_defaultShadowCamera->SetView(Matrix4x4::LookAt(eye, Vector3(), Vector3(0.0f, 1.0f, 0.0f)));
            m_defaultShadowCamera->SetWidth(diagonal);
            m_defaultShadowCamera->SetHeight(diagonal);
            m_defaultShadowCamera->SetFar(diagonal);
        }
        ClearShadowMap();
        CameraData& camera = *GetShadowCamera();
        Vector3 position;
        const float sceneScale = SceneScale(camera, sceneBounds, position);
        BeginShadowPass(camera, position, sceneScale, m_shadowBias);
        DrawShadowBatches(m_opaque);
        EndShadowPass();
    }
    else
    {
        // Cleared even with nothing to draw, or shadows of an earlier frame would stay in the map.
        ClearShadowMap();
    }
    if (shadowMap != nullptr)
    {
        shadowMap->Unbind(m_device);
    }
}

ResourceHandle BatchRenderer::FindOrAcquireDepthTarget(uint32_t width, uint32_t height, uint32_t multisample)
{
    // The multisample level is not compared; RenderFrame empties the list when the level changes,
    // so a size match suffices.
    for (const DepthTarget& entry : m_depthTargets)
    {
        if (entry.width == width && entry.height == height)
        {
            return entry.target;
        }
    }
    DepthTarget entry;
    entry.width = width;
    entry.height = height;
    entry.target = m_device.GetRenderTargetPool()->Acquire(NewRandomId(), width, height, kTargetFormatR32F, 0,
                                                           multisample != 0 ? 1 : 0);
    m_depthTargets.PushBack(entry);
    return entry.target;
}

void BatchRenderer::DepthPass()
{
    PerformanceEvent event(m_device, "DepthBatch");
    BeginDepthPass();
    DrawDepthBatches(m_opaque);
    EndDepthPass();
}

void BatchRenderer::LightPass(const BoundingBox& sceneBounds)
{
    PerformanceEvent event(m_device, "LightBatch");
    CameraData& camera = *GetShadowCamera();
    Vector3 position;
    const float sceneScale = SceneScale(camera, sceneBounds, position);
    ResourceHandle target = GetShadowMapTarget();
    Texture* shadowTexture = TargetTexture(target);
    // Width of one shadow texel in texture coordinates: 1/1024 for a 1024 wide map, 0 without a
    // texture.
    const float texelSize = shadowTexture != nullptr && shadowTexture->GetWidth() != 0
                                ? 1.0f / float(shadowTexture->GetWidth())
                                : 0.0f;
    // With the shadow map switched off, the device's default texture is passed in its place.
    Texture* shadowMap = m_useShadowMap != 0 ? shadowTexture : m_device.GetDefaultTexture(0);
    BeginLightPass(camera, position, shadowMap, sceneScale, texelSize, m_shadowBias, m_fog);
    SetLights(m_ambientLights, m_directionalLights, m_pointLights, sceneBounds);
    // Opaque surfaces come first so that translucent ones blend over a finished background.
    DrawLightBatches(m_opaque);
    DrawLightBatches(m_translucent);
    EndLightPass();
}

void BatchRenderer::RenderFrame(ResourceHandle& depthTexture, const BoundingBox& sceneBounds)
{
    depthTexture.Reset();
    Collect(m_translucent);
    Collect(m_opaque);
    m_translucentSorter.Sort(m_translucent, &ByKey);

    BackBufferTarget& backBuffer = m_device.GetBackBufferTarget();
    RenderTarget* bound = m_device.GetBoundRenderTarget();
    // Nothing bound draws to the back buffer.
    if (bound == nullptr)
    {
        bound = &backBuffer;
    }
    // The caller's target has to be ended before the shadow pass binds its own; it is bound again
    // for the light pass.
    if (bound != &backBuffer)
    {
        m_device.EndRenderTarget();
    }

    ShadowPass(sceneBounds);

    const uint32_t multisample = bound->GetMultisampleLevel();
    if (static_cast<int32_t>(multisample) != m_lastMultisample)
    {
        // Cached targets were made for the old level and are looked up by size alone, so they must
        // go before the lookup below.
        ReleaseDepthTargets();
    }
    m_lastMultisample = static_cast<int32_t>(multisample);

    ResourceHandle depthHandle = FindOrAcquireDepthTarget(bound->GetWidth(), bound->GetHeight(), multisample);
    auto* depthTarget = depthHandle.Get<RenderTargetTexture>();
    depthTexture = depthTarget->GetTexture();
    if (multisample == 0)
    {
        // Leaves bound's depth surface attached: the depth target, which has none, draws against it.
        bound->Bind(m_device);
        bound->Unbind(m_device);
    }
    depthTarget->Bind(m_device);
    // Far (red 1) wherever nothing is drawn. A clear of colour and depth together costs the
    // rasteriser next to nothing; a quad over the whole target shades every pixel.
    m_device.Clear(Colour(1.0f, 0.0f, 0.0f, 0.0f), 3);

    // Smaller depths first, so nearer surfaces can reject hidden pixels behind them early.
    m_opaqueSorter.Sort(m_opaque, &ByKey);
    DepthPass();

    depthTarget->Unbind(m_device);
    bound->Bind(m_device);
    if (multisample != 0)
    {
        // Without multisampling the first pass already filled bound's depth surface. Here it was
        // not attached, so the depths are drawn again into it.
        DepthPass();
    }

    // Groups batches by material to cut state changes. The sort is stable, so within one material
    // the depth order from above remains.
    m_materialSorter.Sort(m_opaque, &ByMaterial);
    LightPass(sceneBounds);

    // Another target than the back buffer stays bound, as the caller had it on entry.
    if (m_device.GetBoundRenderTarget() == &backBuffer)
    {
        bound->Unbind(m_device);
    }
    if (m_showShadowMap)
    {
        DrawShadowMapDebugQuad();
    }
}

void BatchRenderer::DrawShadowMapDebugQuad()
{
    ResourceHandle target = GetShadowMapTarget();
    GetScreenQuad().DrawTexture(Vector2(-0.95f, 0.95f), Vector2(0.6f, 0.6f), TargetTexture(target), 0);
}

ResourceHandle RenderBatchesAndClear(BatchRenderer& renderer, const BoundingBox& bounds)
{
    ResourceHandle depthTexture;
    renderer.RenderFrame(depthTexture, bounds);
    // Only after the frame, since the passes read the batches and lights. The returned handle
    // refers to the depth texture, not to a batch, so it is unaffected.
    renderer.ClearBatches();
    return depthTexture;
}

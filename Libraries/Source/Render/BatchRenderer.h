#pragma once
// The frame renderer of the 3-D world. A scene hands it one frame's cameras, lights and batches;
// RenderFrame sorts the batches and draws the shadow, depth and light passes. The shader work of
// each pass is left to the hooks a concrete renderer supplies.

#include "Core/BoundingBox.h"
#include "Core/Matrix4x4.h"
#include "Core/ResourceEntry.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>

class AmbientLightData;
class CameraData;
class DirectionalLightData;
class LightData;
class Material;
class OrthographicCameraData;
class PointLightData;
class RenderDevice;
class ScreenQuad;
class Texture;
class TriangleList;

struct Batch
{
    TriangleList* drawable = nullptr;
    CameraData* camera = nullptr;
    const Matrix4x4* world = nullptr;
    Matrix4x4 worldViewProjection;
    Material* material = nullptr;
    uint32_t sortKey = 0;
};

struct FogSettings
{
    Vector3 colour = Vector3(1.0f, 1.0f, 1.0f);
    ResourceHandle texture;
    float falloffV = 0.0f;
    // Equal far-off values give no fog.
    float rangeStart = -1.0e30f;
    float rangeEnd = -1.0e30f;
};

struct LightRecord
{
    Vector3 position;
    float attenuationConstant = 1.0f;
    float attenuationLinear = 0.0f;
    float attenuationQuadratic = 0.0f;
    float intensity = 1.0f;
    Vector3 colour;
};

// Least-significant-byte-first radix sort of batch pointers by one 32-bit key. Its scratch lives as
// long as the sorter, so once the largest list has been seen sorting allocates nothing.
class BatchSorter
{
public:
    using KeyOf = uint32_t (*)(const Batch&, const void* context);
    void Sort(Vector<Batch*>& list, KeyOf key, const void* context = nullptr);
    // How often the scratch has grown.
    uint32_t GetAllocationCount() const { return m_allocations; }

private:
    Vector<Batch*> m_scratch;
    uint32_t m_allocations = 0;
};

// Unsigned keys that order like the floats, -0.0 just before +0.0.
uint32_t DepthSortKey(float depth);

// One record per directional light (placed on the bounds' sphere against its direction), then per
// point light, padded to count with records that add no light.
void PackLights(const Vector<DirectionalLightData*>& directional, const Vector<PointLightData*>& point,
                const BoundingBox& bounds, uint32_t count, Vector<LightRecord>& out);

// Black plus every ambient light's colour, added with Colour::AddClamped.
Vector3 SumAmbientLights(const Vector<AmbientLightData*>& ambient);

class BatchRenderer
{
public:
    explicit BatchRenderer(RenderDevice& device);
    virtual ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    virtual void ReleaseDepthTargets();
    virtual void ReleaseDepthTarget(uint32_t width, uint32_t height);
    virtual void SetShadowsEnabled(bool enabled) { m_shadowsEnabled = enabled; }
    virtual bool GetShadowsEnabled() const { return m_shadowsEnabled; }
    virtual void SetSecondSetting(bool value) { m_secondSetting = value; }
    virtual bool GetSecondSetting() const { return m_secondSetting; }
    virtual void SetStoredValue(float value) { m_storedValue = value; }
    virtual float GetStoredValue() const { return m_storedValue; }
    virtual void SetShadowBias(float bias) { m_shadowBias = bias; }
    virtual float GetShadowBias() const { return m_shadowBias; }
    virtual void SetShowShadowMap(bool show) { m_showShadowMap = show; }
    virtual bool GetShowShadowMap() const { return m_showShadowMap; }
    virtual void SetShadowCamera(CameraData* camera) { m_shadowCameraOverride = camera; }
    virtual CameraData* GetShadowCamera() const;
    virtual void ClearShadowCamera() { m_shadowCameraOverride = nullptr; }
    virtual bool HasShadowCamera() const { return m_shadowCameraOverride != nullptr; }
    virtual OrthographicCameraData* GetDefaultShadowCamera() const { return m_defaultShadowCamera; }
    virtual void SetFog(const FogSettings& fog) { m_fog = fog; }
    const FogSettings& GetFog() const { return m_fog; }

    virtual void SetCamera(CameraData* camera) { m_camera = camera; }
    virtual void SetWorldMatrix(const Matrix4x4& world) { m_world = &world; }
    virtual void SetMaterial(Material* material) { m_material = material; }
    // The renderer keeps the data objects, not copies, until the frame is drawn.
    virtual void AddAmbientLight(AmbientLightData* light) { m_ambientLights.PushBack(light); }
    virtual void AddPointLight(PointLightData* light) { m_pointLights.PushBack(light); }
    virtual void AddDirectionalLight(DirectionalLightData* light) { m_directionalLights.PushBack(light); }
    virtual void AddBatch(TriangleList* drawable);
    // Draws the frame into the bound target; depthTexture receives the frame's depth texture.
    virtual void RenderFrame(ResourceHandle& depthTexture, const BoundingBox& sceneBounds);
    virtual void ClearBatches();
    virtual void SetStoredByte(uint8_t value) { m_storedByte = value; }
    uint8_t GetStoredByte() const { return m_storedByte; }
    virtual ScreenQuad& GetScreenQuad() = 0;
    virtual void DrawShadowMapDebugQuad();

    virtual void ClearShadowMap() = 0;
    virtual void BeginShadowPass(CameraData& shadowCamera, const Vector3& shadowCameraPosition,
                                 float sceneScale, float shadowBias) = 0;
    virtual void EndShadowPass() = 0;
    virtual void BeginDepthPass() = 0;
    virtual void EndDepthPass() = 0;
    virtual void BeginLightPass(CameraData& shadowCamera, const Vector3& shadowCameraPosition,
                                Texture* shadowMap, float sceneScale, float shadowTexelSize, float shadowBias,
                                const FogSettings& fog) = 0;
    virtual void SetLights(const Vector<AmbientLightData*>& ambient,
                           const Vector<DirectionalLightData*>& directional,
                           const Vector<PointLightData*>& point, const BoundingBox& sceneBounds) = 0;
    virtual void EndLightPass() = 0;
    virtual void DrawShadowBatches(const Vector<Batch*>& batches) = 0;
    virtual void DrawDepthBatches(const Vector<Batch*>& batches) = 0;
    virtual void DrawLightBatches(const Vector<Batch*>& batches) = 0;
    virtual void DrawDrawable(TriangleList& drawable) = 0;
    // A new reference to the shadow-map target.
    virtual ResourceHandle GetShadowMapTarget() = 0;

    RenderDevice& GetRenderDevice() const { return m_device; }
    const Vector<Batch*>& GetOpaqueBatches() const { return m_opaque; }
    const Vector<Batch*>& GetTranslucentBatches() const { return m_translucent; }
    uint32_t GetDepthTargetCount() const { return static_cast<uint32_t>(m_depthTargets.Size()); }
    // How often the sorts' scratch vectors have grown, all three together.
    uint32_t GetSortAllocationCount() const;

protected:
    // 0 samples the device's white texture in place of the shadow map.
    int32_t m_useShadowMap = 1;

private:
    struct DepthTarget
    {
        uint32_t width = 0;
        uint32_t height = 0;
        ResourceHandle target;
    };

    void Collect(Vector<Batch*>& batches);
    void ShadowPass(const BoundingBox& sceneBounds);
    void DepthPass();
    void LightPass(const BoundingBox& sceneBounds);
    float SceneScale(CameraData& shadowCamera, const BoundingBox& sceneBounds, Vector3& position) const;
    ResourceHandle FindOrAcquireDepthTarget(uint32_t width, uint32_t height, uint32_t multisample);

    RenderDevice& m_device;
    Vector<Batch*> m_opaque;
    Vector<Batch*> m_translucent;
    CameraData* m_camera = nullptr;
    const Matrix4x4* m_world = nullptr;
    Material* m_material = nullptr;
    Vector<AmbientLightData*> m_ambientLights;
    Vector<DirectionalLightData*> m_directionalLights;
    Vector<PointLightData*> m_pointLights;
    bool m_shadowsEnabled = true;
    bool m_secondSetting = true;
    float m_storedValue = 1.0f;
    bool m_showShadowMap = false;
    CameraData* m_shadowCameraOverride = nullptr;
    OrthographicCameraData* m_defaultShadowCamera;
    FogSettings m_fog;
    float m_shadowBias = 0.0005f;
    Vector<DepthTarget> m_depthTargets;
    uint8_t m_storedByte = 0;
    int32_t m_lastMultisample = 0;
    BatchSorter m_translucentSorter;
    BatchSorter m_opaqueSorter;
    BatchSorter m_materialSorter;
};

// Runs the frame, then empties the batch and light lists; the frame's depth texture.
ResourceHandle RenderBatchesAndClear(BatchRenderer& renderer, const BoundingBox& bounds);

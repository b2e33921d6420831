#pragma once
// The game's frame renderer: the shaders of the shadow, depth and light passes, the shadow-map
// target and the binders that set each pass's constants.

#include "Render/BatchRenderer.h"
#include "Render/RenderDevice.h"

#include <cstdint>

class ScreenQuad;

// The programs of the passes. Light sets are indexed [lighting mode][shadow quality].
class SceneShaderLibrary
{
public:
    explicit SceneShaderLibrary(RenderDevice& device);
    ~SceneShaderLibrary();
    SceneShaderLibrary(const SceneShaderLibrary&) = delete;
    SceneShaderLibrary& operator=(const SceneShaderLibrary&) = delete;

    const ShaderSet& GetDepthSet() const { return m_depth; }
    const ShaderSet& GetLightSet(int32_t lightingMode, int32_t shadowQuality) const;

private:
    RenderDevice& m_device;
    ShaderSet m_depth;
    ShaderSet m_light[2][3];
    VertexShader* m_lightVertex[2] = {};
    PixelShader* m_lightPixel[2][3] = {};
};

// Sets the constants of one pass for each batch.
class PassBinder
{
public:
    explicit PassBinder(RenderDevice& device) : m_device(device) {}
    virtual ~PassBinder() = default;
    PassBinder(const PassBinder&) = delete;
    PassBinder& operator=(const PassBinder&) = delete;
    virtual void SetWorld(const Matrix4x4& world) { static_cast<void>(world); }
    virtual void SetCamera(const Matrix4x4& view) { static_cast<void>(view); }
    virtual void Hook() {}
    // Depth and shadow passes: vertex c0-c3.
    virtual void SetWorldViewProjection(const Matrix4x4& worldViewProjection);

protected:
    RenderDevice& m_device;
};

// Light pass: world-view-projection c4-c7, world c8-c10, camera position c14.
class LightPassBinder : public PassBinder
{
public:
    using PassBinder::PassBinder;
    void SetWorld(const Matrix4x4& world) override;
    void SetCamera(const Matrix4x4& view) override;
    void SetWorldViewProjection(const Matrix4x4& worldViewProjection) override;
};

// Square edge of the shadow map for a size type (0, 1 or 2), within the device's texture limits; 0
// for any other type.
uint32_t GetShadowMapSize(int32_t type, const RenderDevice& device);
// The same from the device's answers.
uint32_t GetShadowMapSize(int32_t type, bool nonPowerOfTwoTextures, uint32_t maxWidth, uint32_t maxHeight);

class SceneRenderer : public BatchRenderer, public DeviceListener
{
public:
    explicit SceneRenderer(RenderDevice& device);
    ~SceneRenderer() override;

    ScreenQuad& GetScreenQuad() override { return *m_screenQuad; }
    void ClearShadowMap() override;
    void BeginShadowPass(CameraData& shadowCamera, const Vector3& shadowCameraPosition, float sceneScale,
                         float shadowBias) override;
    void EndShadowPass() override { m_currentBinder = nullptr; }
    void BeginDepthPass() override;
    void EndDepthPass() override { m_currentBinder = nullptr; }
    void BeginLightPass(CameraData& shadowCamera, const Vector3& shadowCameraPosition, Texture* shadowMap,
                        float sceneScale, float shadowTexelSize, float shadowBias,
                        const FogSettings& fog) override;
    void SetLights(const Vector<AmbientLightData*>& ambient, const Vector<DirectionalLightData*>& directional,
                   const Vector<PointLightData*>& point, const BoundingBox& sceneBounds) override;
    void EndLightPass() override;
    void DrawShadowBatches(const Vector<Batch*>& batches) override;
    void DrawDepthBatches(const Vector<Batch*>& batches) override;
    void DrawLightBatches(const Vector<Batch*>& batches) override;
    void DrawDrawable(TriangleList& drawable) override;
    ResourceHandle GetShadowMapTarget() override { return m_shadowMapTarget; }
    virtual void ResetDevice();

    void SetLightingMode(int32_t mode);
    int32_t GetLightingMode() const { return m_lightingMode; }
    void SetShadowQuality(int32_t quality);
    int32_t GetShadowQuality() const { return m_shadowQuality; }
    // The depth offset of the shadow projection: -0.003 until quality 1 is first used.
    float GetShadowDepthOffset() const { return m_shadowDepthOffset; }
    // Frame: 0 samples the device's white texture in place of the shadow map.
    void SetUseShadowMap(bool use) { m_useShadowMap = use ? 1 : 0; }

    void OnDeviceLost(RenderDevice& device) override;
    void OnDeviceReset(RenderDevice& device) override;

private:
    void CreateShadowMapTarget();
    void ReleaseShadowMapTarget();

    int32_t m_shadowQuality = 1;
    int32_t m_lightingMode = 1;
    RenderDevice& m_device;
    ScreenQuad* m_screenQuad;
    SceneShaderLibrary* m_shaders;
    PassBinder* m_depthBinder;
    LightPassBinder* m_lightBinder;
    PassBinder* m_shadowBinder;
    PassBinder* m_currentBinder = nullptr;
    ResourceHandle m_shadowMapTarget;
    float m_shadowDepthOffset = -0.003f;
    // Kept between frames so packing the lights allocates once.
    Vector<LightRecord> m_lightRecords;
};

// The caller owns the result.
SceneRenderer* CreateSceneRenderer(RenderDevice& device);

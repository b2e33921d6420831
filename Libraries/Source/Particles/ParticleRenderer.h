#pragma once
// Draws the particles of a world: every emitter is streamed through one dynamic mesh of camera-facing
// quads with the plain or the soft program; at particle quality 0 and 1 the alpha-blended emitters
// that ask for it are drawn into a small target first and composited over the frame.

#include "Core/Delegate.h"
#include "Core/Matrix4x4.h"
#include "Core/ResourceEntry.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "Particles/ParticleDepthSort.h"
#include "Particles/ParticleQuadBuilder.h"
#include "Particles/ParticleRendererInterface.h"
#include "Render/RenderDevice.h"

#include <cstdint>

class CameraData;
class GeometryGroup;
class ParticleRenderer;
class RenderTarget;
class ScreenQuad;
class Texture;
class TriangleList;
struct ParticleRenderView;

// The mesh's room: 80,000 vertices, but a draw reaches only the 65,536 its 16-bit indices can name,
// so a batch holds at most 16,384 quads.
constexpr uint32_t kParticleMeshVertices = 80000;
constexpr uint32_t kParticleMeshTriangles = 40000;
constexpr uint32_t kParticleBatchQuads = kMaxParticleQuadsPerDraw;

// Render-state words of the particle draws: the blend mode, no culling, depth test less-or-equal.
constexpr uint32_t kParticleStates = 0x8;
// Linear filtering, wrapping, black border.
constexpr uint32_t kParticleTextureSampler = 0x8015;
// Point filtering, clamping, white border.
constexpr uint32_t kParticleDepthSampler = 0x2480;
// Point filtering, clamping, black border.
constexpr uint32_t kDepthCopySampler = 0xA480;

struct ParticleSamplerStages
{
    uint32_t stages[3];
    uint32_t count;
};

class ParticleRendererBase : public ParticleRendererInterface
{
public:
    ParticleRendererBase(GeometryGroup& group);
    ~ParticleRendererBase() override;
    ParticleRendererBase(const ParticleRendererBase&) = delete;
    ParticleRendererBase& operator=(const ParticleRendererBase&) = delete;

    virtual RenderDevice& GetDevice() const = 0;
    void DrawPlain(const ParticleRenderView& view, Texture* texture, int blendMode, const CameraData& camera) override;
    // The contrast power is handed on but does not shape the fade, which is always squared.
    void DrawSoft(const ParticleRenderView& view, Texture* texture, int blendMode, const CameraData& camera,
                  float contrastPower, float fallOffDistance) override;
    virtual void BindPlainProgram(const CameraData& camera) = 0;
    virtual void BindSoftProgram(const CameraData& camera, float contrastPower, float fallOffDistance) = 0;
    virtual void AfterSoftDraw() = 0;
    virtual ParticleSamplerStages GetPlainSamplerStages() const = 0;
    virtual ParticleSamplerStages GetSoftSamplerStages() const = 0;
    virtual ParticleQuadBuilder& GetQuadBuilder() = 0;
    virtual void DepthSort(const ParticleRenderView& view, const Matrix4x4& viewMatrix,
                           Vector<ParticleSortEntry>& sortBuffer);

    // The depth texture soft particles compare with; empty between passes.
    void SetDepthTexture(const ResourceHandle& texture) { m_depthTexture = texture; }
    const ResourceHandle& GetDepthTexture() const { return m_depthTexture; }
    const ResourceHandle& GetParticleGeometry() const { return m_geometry; }
    TriangleList& GetTriangleList() const;
    GeometryGroup& GetGeometryGroup() const { return m_group; }

protected:
    void DrawParticles(const ParticleRenderView& view, int blendMode, const CameraData& camera);

private:
    void WriteSequentialIndices(uint32_t quads);
    void DrawBatch();

    GeometryGroup& m_group;
    ResourceHandle m_geometry;
    ResourceHandle m_depthTexture;
    Vector<ParticleSortEntry> m_sortBuffer;
};

// A full-screen quad that copies the scene depth into a smaller target's colour and depth.
class LowResolutionDepthCopier
{
public:
    explicit LowResolutionDepthCopier(RenderDevice& device);
    ~LowResolutionDepthCopier();
    LowResolutionDepthCopier(const LowResolutionDepthCopier&) = delete;
    LowResolutionDepthCopier& operator=(const LowResolutionDepthCopier&) = delete;

    void Copy(const ResourceHandle& depthTexture, RenderTarget& target);

private:
    ResourceHandle m_quad;
    ShaderSet m_shaders;
    RenderDevice& m_device;
};

class ParticleRenderer : public ParticleRendererBase, public DeviceListener
{
public:
    ParticleRenderer(RenderDevice& device, GeometryGroup& group);
    ~ParticleRenderer() override;

    RenderDevice& GetDevice() const override { return m_device; }
    void RenderFrame(RenderTarget& target, const ParticleDrawCallback& additive,
                     const ParticleDrawCallback& lowResolution, const ParticleDrawCallback& main,
                     const ResourceHandle& depthTexture) override;
    void BindPlainProgram(const CameraData& camera) override;
    void BindSoftProgram(const CameraData& camera, float contrastPower, float fallOffDistance) override;
    void AfterSoftDraw() override {}
    ParticleSamplerStages GetPlainSamplerStages() const override { return {{0, 1, 0}, 2}; }
    ParticleSamplerStages GetSoftSamplerStages() const override { return {{0, 1, 2}, 3}; }
    ParticleQuadBuilder& GetQuadBuilder() override { return *m_quadBuilder; }

    // Targets of a quarter (quality 0) or half (otherwise) of the back buffer's width and height.
    void CreateLowResolutionTargets();
    // Gives both targets back to the pool and forgets them.
    void ReleaseLowResolutionTargets();

    void OnDeviceLost(RenderDevice&) override { ReleaseLowResolutionTargets(); }
    void OnDeviceReset(RenderDevice&) override { CreateLowResolutionTargets(); }

    const ResourceHandle& GetLowResolutionDepthTarget() const { return m_lowResolutionDepthTarget; }
    const ResourceHandle& GetLowResolutionColourTarget() const { return m_lowResolutionColourTarget; }
    int32_t GetTargetQuality() const { return m_targetQuality; }

private:
    void RenderLowResolutionPass(const ResourceHandle& depthTexture, const ParticleDrawCallback& additive,
                                 const ParticleDrawCallback& lowResolution);
    void RenderFullResolutionPass(RenderTarget& target, const ResourceHandle& depthTexture,
                                  const ParticleDrawCallback& main, const ParticleDrawCallback& additive,
                                  bool composite);

    RenderDevice& m_device;
    ParticleQuadBuilder* m_quadBuilder;
    ScreenQuad* m_screenQuad;
    LowResolutionDepthCopier* m_depthCopier;
    ResourceHandle m_lowResolutionDepthTarget;
    ResourceHandle m_lowResolutionColourTarget;
    int32_t m_targetQuality = 0;
};

// Null when the renderer cannot be allocated.
void CreateParticleRenderer(ParticleRenderer*& out, RenderDevice& device, GeometryGroup& group);

#pragma once
// The running effects of one scene. Systems handed to it are its own until removed. Drawing sorts
// every emitter into three lists (full resolution; low-resolution blended; low-resolution additive)
// and hands them to the renderer as draw callbacks, chosen by the particle quality.

#include "Core/Vector.h"
#include "Particles/ParticleRendererInterface.h"

#include <cstdint>

class CameraData;
class ParticleEmitter;
class ParticleSystem;
class RenderTarget;
class ResourceHandle;

class ParticleSceneBase
{
public:
    virtual ~ParticleSceneBase() = default;
    virtual void Update(float dt) = 0;
    virtual void Render(ParticleRendererInterface& renderer, RenderTarget& target, const CameraData& camera,
                        const ResourceHandle& depthTexture) = 0;
    virtual void Add(ParticleSystem* system) = 0;
    virtual void Remove(ParticleSystem* system) = 0;
    virtual uint32_t GetParticleCount() = 0;
};

class ParticleScene : public ParticleSceneBase
{
public:
    ParticleScene() = default;
    ~ParticleScene() override;
    ParticleScene(const ParticleScene&) = delete;
    ParticleScene& operator=(const ParticleScene&) = delete;

    void Update(float dt) override;
    // Draws every system's particles over the target after the world pass; the depth texture is
    // that pass's. Calls the renderer's RenderFrame even with nothing to draw.
    void Render(ParticleRendererInterface& renderer, RenderTarget& target, const CameraData& camera,
                const ResourceHandle& depthTexture) override;
    void Add(ParticleSystem* system) override;
    // Takes the system out and deletes it; nothing for a system it does not hold.
    void Remove(ParticleSystem* system) override;
    // Hidden systems count none.
    uint32_t GetParticleCount() override;
    const Vector<ParticleSystem*>& GetSystems() const { return m_systems; }

    // The bodies of the draw callbacks.
    void DrawLowResolutionAdditive(ParticleRendererInterface& renderer);
    void DrawLowResolutionBlended(ParticleRendererInterface& renderer);
    void DrawMain(ParticleRendererInterface& renderer);
    // Quality 2: the low-resolution blended list, the low-resolution additive list, then the main
    // list, all at full resolution.
    void DrawAll(ParticleRendererInterface& renderer);

private:
    void Gather();
    void DrawList(const Vector<ParticleEmitter*>& list, ParticleRendererInterface& renderer);

    Vector<ParticleSystem*> m_systems;
    // Valid during Render only; they keep their storage between frames.
    Vector<ParticleEmitter*> m_mainList;
    Vector<ParticleEmitter*> m_lowResolutionBlendedList;
    Vector<ParticleEmitter*> m_lowResolutionAdditiveList;
    const CameraData* m_camera = nullptr;
};

// Stable ascending order of "SortingPriority" read as unsigned, so a negative priority draws after
// every other; equal priorities keep their order.
void SortEmittersByPriority(Vector<ParticleEmitter*>& list);

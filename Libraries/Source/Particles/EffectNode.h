#pragma once
// Scene nodes that carry a running particle system: the node places the effect and removes itself
// from the tree once the effect has ended. Made at run time only; scene records hold none.

#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Render/SceneNode.h"

#include <cstdint>

class Colour;
class ParticleScene;
class ParticleSystem;
class ResourceScope;

struct ParticleConfigurationName
{
    uint64_t group = 0;
    uint64_t name = 0;
};

class EffectNodeBase : public TransformNode
{
public:
    ~EffectNodeBase() override;
    ParticleSystem* GetParticleSystem() const { return m_system; }

protected:
    // Joins the scene's effect list; the system (may be null) goes to the particle scene.
    EffectNodeBase(Scene* scene, HashedName name, ParticleSystem* system, const SharedPtr<ParticleScene>& particles);
    // Schedules the node's removal when ended, otherwise places the system.
    void TickWith(bool ended);

    ParticleSystem* m_system;
    SharedPtr<ParticleScene> m_particles;
};

// Ends when its system stops being alive.
class EffectNode : public EffectNodeBase
{
public:
    EffectNode(Scene* scene, HashedName name, ParticleSystem* system, const SharedPtr<ParticleScene>& particles);
    uint32_t GetTypedListIndex() const override { return kEffectList; }
    void Tick() override;

protected:
    // A copy carries no effect and leaves at the next update.
    SceneNode* MakeCopy(Scene* scene) const override;
};

// Ends when its system says it has finished.
class NotifiedEffectNode : public EffectNodeBase
{
public:
    NotifiedEffectNode(Scene* scene, HashedName name, ParticleSystem* system,
                       const SharedPtr<ParticleScene>& particles);
    ~NotifiedEffectNode() override;
    uint32_t GetTypedListIndex() const override { return kNotifiedEffectList; }
    void Tick() override;
    bool IsFinished() const { return m_finished != 0; }
    // Tints every emitter of the system.
    void SetParticleColour(const Colour& colour);

protected:
    SceneNode* MakeCopy(Scene* scene) const override;

private:
    void OnFinished() { m_finished = 1; }

    uint8_t m_finished = 0;
    SignalListener<> m_finishedDelegate;
};

// The system comes from the scene's particle factory, looked up in the package's scope.
EffectNode* AddEffectNode(SceneNode* parent, HashedName name, const ResourceScope* package,
                          const ParticleConfigurationName& configuration, const SharedPtr<ParticleScene>& particles);
NotifiedEffectNode* AddNotifiedEffectNode(SceneNode* parent, HashedName name, const ResourceScope* package,
                                          const ParticleConfigurationName& configuration,
                                          const SharedPtr<ParticleScene>& particles);

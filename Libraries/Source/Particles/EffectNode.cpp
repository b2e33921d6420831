/*
 * Ties the life of a particle system to a node of the scene tree. A factory makes the system, the
 * node's constructor enters it in the particle scene, a tick hands it the node's world matrix, and
 * the node's destructor gives it up again. One node type polls the system for its end, the other
 * waits for a signal that raises a flag. A node without a system is valid and asks for its own
 * removal when it ticks.
 */
#include "Particles/EffectNode.h"

#include "Core/Delegate.h"
#include "Particles/ParticleScene.h"
#include "Particles/ParticleSystem.h"
#include "Render/Scene.h"

namespace
{
// The scene's own factory is preferred; without a scene, or when the scene has none, the global
// one serves.
ParticleSystem* MakeSystem(const SceneNode* parent, const ResourceScope* package,
                           const ParticleConfigurationName& configuration)
{
    const Scene* scene = parent->GetScene();
    const ParticleSystemFactory* factory = scene != nullptr ? scene->GetParticleSystemFactory() : nullptr;
    // Starts as null so that a Create that sets nothing yields a node without a system, not a
    // stray pointer.
    ParticleSystem* system = nullptr;
    (factory != nullptr ? *factory : GetParticleSystemFactory())
        .Create(system, package, configuration.name, configuration.group);
    return system;
}
} // namespace

EffectNodeBase::EffectNodeBase(Scene* scene, HashedName name, ParticleSystem* system,
                               const SharedPtr<ParticleScene>& particles)
    : TransformNode(scene, name), m_system(system), m_particles(particles)
{
    if (scene != nullptr)
    {
        scene->AddEffectNode(this);
    }
    if (m_system != nullptr && m_particles.Get() != nullptr)
    {
        m_particles->Add(m_system);
    }
}

EffectNodeBase::~EffectNodeBase()
{
    if (GetScene() != nullptr)
    {
        GetScene()->RemoveEffectNode(this);
    }
    // Without a particle scene the constructor handed the system to no one, so the node still owns
    // it and deletes it here.
    if (m_system != nullptr)
    {
        if (m_particles.Get() != nullptr)
        {
            m_particles->Remove(m_system);
        }
        else
        {
            delete m_system;
        }
    }
}

void EffectNodeBase::TickWith(bool ended)
{
    if (ended || m_system == nullptr)
    {
        if (GetScene() != nullptr)
        {
            GetScene()->ScheduleRemoval(this);
        }
        return;
    }
    m_system->SetTransform(GetWorldMatrix());
}

EffectNode::EffectNode(Scene* scene, HashedName name, ParticleSystem* system,
                       const SharedPtr<ParticleScene>& particles)
    : EffectNodeBase(scene, name, system, particles)
{
}

void EffectNode::Tick()
{
    TickWith(m_system == nullptr || !m_system->IsAlive());
}

SceneNode* EffectNode::MakeCopy(Scene* scene) const
{
    // Passing null keeps two nodes from giving up the same system.
    return new EffectNode(scene, GetName(), nullptr, SharedPtr<ParticleScene>());
}

NotifiedEffectNode::NotifiedEffectNode(Scene* scene, HashedName name, ParticleSystem* system,
                                       const SharedPtr<ParticleScene>& particles)
    : EffectNodeBase(scene, name, system, particles)
{
    if (m_system != nullptr)
    {
        m_finishedDelegate = MakeDelegate(this, &NotifiedEffectNode::OnFinished);
        m_system->GetFinishedSignal().Connect(m_finishedDelegate);
    }
}

// Runs before the base destructor, so the listener leaves the signal before the base gives the
// system up.
NotifiedEffectNode::~NotifiedEffectNode()
{
    if (m_system != nullptr)
    {
        m_system->GetFinishedSignal().Disconnect(m_finishedDelegate);
    }
}

// The signal only sets the flag; the removal is asked for here, so the handler itself never
// touches the scene tree.
void NotifiedEffectNode::Tick()
{
    TickWith(m_finished != 0);
}

void NotifiedEffectNode::SetParticleColour(const Colour& colour)
{
    if (m_system != nullptr)
    {
        m_system->SetColour(colour);
    }
}

SceneNode* NotifiedEffectNode::MakeCopy(Scene* scene) const
{
    return new NotifiedEffectNode(scene, GetName(), nullptr, SharedPtr<ParticleScene>());
}

EffectNode* AddEffectNode(SceneNode* parent, HashedName name, const ResourceScope* package,
                          const ParticleConfigurationName& configuration, const SharedPtr<ParticleScene>& particles)
{
    ParticleSystem* system = MakeSystem(parent, package, configuration);
    return static_cast<EffectNode*>(parent->AddChild(new EffectNode(parent->GetScene(), name, system, particles)));
}

NotifiedEffectNode* AddNotifiedEffectNode(SceneNode* parent, HashedName name, const ResourceScope* package,
                                          const ParticleConfigurationName& configuration,
                                          const SharedPtr<ParticleScene>& particles)
{
    ParticleSystem* system = MakeSystem(parent, package, configuration);
    // The cast relies on AddChild returning the node it was given.
    return static_cast<NotifiedEffectNode*>(
        parent->AddChild(new NotifiedEffectNode(parent->GetScene(), name, system, particles)));
}

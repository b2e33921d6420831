/*
 * Builds emitters from a configuration record, steps them under a shared particle budget and
 * offers them to the drawing lists. Attach connects to the record's signals, after which a list
 * edit or the end of an emitter record leads to Rebuild, while the end of the whole configuration
 * leaves the system empty. m_emitters owns the emitters; the root list and the child lists only
 * point at the same objects. A build has to be followed by Restart, which gives the root emitters
 * the anchors they spawn from.
 */
#include "Particles/ParticleSystem.h"

#include "Core/Serialisable.h"
#include "Particles/ParticleSystemConfiguration.h"

#include <new>

namespace
{
// However a record's children repeat, one system never builds more emitters than this.
constexpr uint32_t kMaxEmitters = 256;
} // namespace

ParticleSystem::ParticleSystem(const ResourceScope* scope, uint64_t objectName, uint64_t group)
{
    ResourceHandle found = FindSerialisableObject(scope, objectName, group);
    Attach(ReflectedCast<ParticleSystemConfiguration>(GetSerialisableObject(found)));
}

ParticleSystem::ParticleSystem(ParticleSystemConfiguration* configuration)
{
    Attach(configuration);
}

void ParticleSystem::Attach(ParticleSystemConfiguration* configuration)
{
    // The listeners are kept as members so that the destructor and DestroyEmitters can disconnect
    // the same ones that were connected.
    m_lostDelegate = MakeDelegate(this, &ParticleSystem::OnConfigurationLost);
    m_rebuildDelegate = MakeDelegate(this, &ParticleSystem::Rebuild);
    m_addedDelegate = MakeDelegate(this, &ParticleSystem::OnListEdited);
    m_removedDelegate = MakeDelegate(this, &ParticleSystem::OnListEdited);
    m_configuration = configuration;
    if (m_configuration != nullptr)
    {
        m_configuration->ConnectEmittersAdded(m_addedDelegate);
        m_configuration->ConnectEmittersRemoved(m_removedDelegate);
        m_configuration->ConnectDestroyed(m_lostDelegate);
    }
    // Without a configuration both calls come to nothing: BuildEmitters returns at once and
    // Restart finds empty lists.
    BuildEmitters();
    Restart();
}

ParticleSystem::~ParticleSystem()
{
    // Already null if the configuration was destroyed first, so no call goes to an object that is
    // gone.
    if (m_configuration != nullptr)
    {
        m_configuration->DisconnectDestroyed(m_lostDelegate);
        m_configuration->DisconnectEmittersAdded(m_addedDelegate);
        m_configuration->DisconnectEmittersRemoved(m_removedDelegate);
    }
    // The emitters go first, as the root ones were given these anchors as spawners.
    DestroyEmitters();
    DeleteRootAnchors();
}

void ParticleSystem::ConnectConfigurationLost(SignalListener<> listener)
{
    m_configurationLost.Connect(listener);
}

void ParticleSystem::DisconnectConfigurationLost(SignalListener<> listener)
{
    m_configurationLost.Disconnect(listener);
}

bool ParticleSystem::IsHidden() const
{
    return m_configuration == nullptr || m_configuration->IsHidden();
}

void ParticleSystem::Update(float dt)
{
    // Done before the hidden check, so an effect that is moved while hidden is in the right place
    // when it is shown again.
    for (ParticleAnchor* anchor : m_rootAnchors)
    {
        anchor->transform = m_transform;
    }
    // A hidden system stands still: its emitters are not stepped, and they go on from the same
    // state once it is shown.
    if (IsHidden())
    {
        return;
    }
    // The emitters share one budget of particles, whatever rates their records ask for.
    uint32_t total = 0;
    for (const ParticleEmitter* emitter : m_emitters)
    {
        total += emitter->GetParticleCount();
    }
    for (ParticleEmitter* emitter : m_emitters)
    {
        const uint32_t before = emitter->GetParticleCount();
        const uint32_t others = total - before;
        // An emitter may hold whatever the others leave over. With a budget of 262144 and 200000
        // particles in the others, its limit is 62144. If the others already fill the budget the
        // limit is 0, and the test also keeps the unsigned subtraction from wrapping.
        emitter->SetParticleLimit(others < kMaxSystemParticles ? kMaxSystemParticles - others : 0);
        emitter->Update(dt);
        // Corrected after each emitter, so the later ones see what the earlier ones have just
        // spawned or freed. Emitters early in the list therefore have first call on free room.
        total = others + emitter->GetParticleCount();
    }
}

void ParticleSystem::Gather(Vector<ParticleEmitter*>& list, int32_t blendMode, bool lowResolution)
{
    if (IsHidden())
    {
        return;
    }
    for (ParticleEmitter* emitter : m_emitters)
    {
        emitter->Gather(list, blendMode, lowResolution);
    }
}

uint32_t ParticleSystem::GetParticleCount()
{
    if (IsHidden())
    {
        return 0;
    }
    uint32_t count = 0;
    for (const ParticleEmitter* emitter : m_emitters)
    {
        count += emitter->GetParticleCount();
    }
    return count;
}

// Hiding is not asked about here: a hidden system with a live emitter is still alive, although its
// particle count reads 0.
bool ParticleSystem::IsAlive()
{
    for (const ParticleEmitter* emitter : m_emitters)
    {
        if (emitter->IsAlive())
        {
            return true;
        }
    }
    return false;
}

void ParticleSystem::SetTransform(const Matrix4x4& transform)
{
    m_transform = transform;
}

void ParticleSystem::Restart()
{
    // Reset comes before the old anchors are deleted, so that no root emitter is left spawning
    // from one that is gone.
    for (ParticleEmitter* emitter : m_emitters)
    {
        emitter->Reset();
    }
    DeleteRootAnchors();
    for (ParticleEmitter* root : m_rootEmitters)
    {
        // One anchor for each root emitter, owned by m_rootAnchors. Update copies the system's
        // transform into it before it steps the emitters.
        auto* anchor = new ParticleAnchor;
        root->AddSpawner(anchor);
        m_rootAnchors.PushBack(anchor);
    }
}

void ParticleSystem::SetColour(const Colour& colour)
{
    for (ParticleEmitter* emitter : m_emitters)
    {
        emitter->SetColour(colour);
    }
}

void ParticleSystem::Stop()
{
    for (ParticleEmitter* emitter : m_emitters)
    {
        emitter->Stop();
    }
}

void ParticleSystem::BuildEmitters()
{
    if (m_configuration == nullptr)
    {
        return;
    }
    for (ParticleEmitterConfiguration* configuration : m_configuration->GetEmitterList())
    {
        CreateEmitter(configuration, true);
    }
    // Each emitter's children are the last emitters built for its child configurations; for
    // well-formed data those always come after it, so a link back up a cycle is left out.
    for (uint32_t e = 0; e < m_emitters.Size(); ++e)
    {
        ParticleEmitter* emitter = m_emitters[e];
        Vector<ParticleEmitter*> children;
        for (ParticleEmitterConfiguration* child : emitter->GetConfiguration()->GetChildList())
        {
            if (!ParticleEmitterConfiguration::IsLive(child))
            {
                continue;
            }
            // The index looked at is i - 1, which lets an unsigned counter run downwards. For
            // emitter 1 of 4 it looks at 3 and then 2, so an emitter never becomes its own child
            // or the child of a later one.
            for (uint32_t i = m_emitters.Size(); i > e + 1; --i)
            {
                if (m_emitters[i - 1]->GetConfiguration() == child)
                {
                    // CreateEmitter has already flagged those built as children; this also reaches
                    // a root emitter whose configuration is listed as a child of an earlier one.
                    m_emitters[i - 1]->SetChildFlag();
                    children.PushBack(m_emitters[i - 1]);
                    break;
                }
            }
        }
        emitter->SetChildren(children);
    }
}

void ParticleSystem::CreateEmitter(ParticleEmitterConfiguration* configuration, bool root)
{
    // The static check comes before anything is called on the record. The size limit is needed
    // even without cycles, because a shared record is built once for each path to it: if each
    // record lists the next one twice, eight levels already make 255 emitters.
    if (!ParticleEmitterConfiguration::IsLive(configuration) || m_emitters.Size() >= kMaxEmitters)
    {
        return;
    }
    // Only the path is searched, not all the emitters, so two parents that list the same child
    // record each get an emitter built for it.
    for (const ParticleEmitterConfiguration* onPath : m_buildPath)
    {
        if (onPath == configuration)
        {
            return;
        }
    }
    auto* emitter = new ParticleEmitter(configuration);
    // Connected once for each emitter built, and matched by one disconnection for each in
    // DestroyEmitters.
    configuration->ConnectDestroyed(m_rebuildDelegate);
    m_emitters.PushBack(emitter);
    if (root)
    {
        m_rootEmitters.PushBack(emitter);
    }
    else
    {
        // A child lives on its parent's particles; one its parent does not feed (its configuration
        // is listed again later) must not loop on its own either.
        emitter->SetChildFlag();
    }
    m_buildPath.PushBack(configuration);
    for (ParticleEmitterConfiguration* child : configuration->GetChildList())
    {
        CreateEmitter(child, false);
    }
    // Back to the path as it was on entry. The early returns all come before the push, so they
    // leave it balanced too.
    m_buildPath.Resize(m_buildPath.Size() - 1);
}

void ParticleSystem::DestroyEmitters()
{
    for (ParticleEmitter* emitter : m_emitters)
    {
        ParticleEmitterConfiguration* configuration = emitter->GetConfiguration();
        // An emitter can outlast its record, so only a live record is asked to disconnect.
        if (ParticleEmitterConfiguration::IsLive(configuration))
        {
            configuration->DisconnectDestroyed(m_rebuildDelegate);
        }
        delete emitter;
    }
    m_emitters.Resize(0);
    m_rootEmitters.Resize(0);
}

void ParticleSystem::DeleteRootAnchors()
{
    for (ParticleAnchor* anchor : m_rootAnchors)
    {
        delete anchor;
    }
    m_rootAnchors.Resize(0);
}

// Whatever part of the record changed, all emitters and their particles are thrown away and the
// effect starts again from the beginning. Emitter pointers taken from this system earlier are no
// longer valid afterwards.
void ParticleSystem::Rebuild()
{
    DestroyEmitters();
    DeleteRootAnchors();
    BuildEmitters();
    Restart();
}

void ParticleSystem::OnListEdited(ListIterator&)
{
    Rebuild();
}

void ParticleSystem::OnConfigurationLost()
{
    // Nothing may reach the configuration from now on, its emitter records included.
    m_configuration = nullptr;
    DestroyEmitters();
    DeleteRootAnchors();
    // Sent last, so a listener that looks at the system finds it already empty and without a
    // configuration.
    m_configurationLost.Emit();
}

void ParticleSystemFactory::Create(ParticleSystem*& system, const ResourceScope* scope, uint64_t objectName,
                                   uint64_t group) const
{
    // The result is null if there is no memory for the system object itself, so the caller has to
    // check it.
    system = new (std::nothrow) ParticleSystem(scope, objectName, group);
}

const ParticleSystemFactory& GetParticleSystemFactory()
{
    static const ParticleSystemFactory factory;
    return factory;
}

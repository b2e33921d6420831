#pragma once
// The running instance of one effect: a tree of emitters built from a ParticleSystemConfiguration,
// kept in step with it through its signals, placed by a world transform.

#include "Core/Delegate.h"
#include "Core/Matrix4x4.h"
#include "Core/Signal.h"
#include "Particles/ParticleEmitter.h"

#include <cstdint>

class ListIterator;
class ParticleSystemConfiguration;

// However many emitters a record lists (at most 256 are built) and however fast they spawn, one
// system holds at most this many particles at once (about 100 bytes each, twice that reserved).
constexpr uint32_t kMaxSystemParticles = 1u << 18;
class ResourceScope;

class ParticleSystem
{
public:
    // Builds the emitters of the configuration found under (objectName, group) in the scope and
    // starts them. Without a loaded configuration of that class the system is inert: no emitters,
    // not alive, no particles.
    ParticleSystem(const ResourceScope* scope, uint64_t objectName, uint64_t group);
    // The same for a configuration at hand (null: inert).
    explicit ParticleSystem(ParticleSystemConfiguration* configuration);
    virtual ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Told when the configuration is destroyed; the system is inert from then on.
    virtual void ConnectConfigurationLost(SignalListener<> listener);
    virtual void DisconnectConfigurationLost(SignalListener<> listener);
    virtual void Update(float dt);
    virtual void Gather(Vector<ParticleEmitter*>& list, int32_t blendMode, bool lowResolution);
    virtual uint32_t GetParticleCount();
    virtual bool IsAlive();
    virtual void SetTransform(const Matrix4x4& transform);
    virtual void Restart();
    virtual void SetColour(const Colour& colour);
    virtual void Stop();

    ParticleSystemConfiguration* GetConfiguration() const { return m_configuration; }
    const Vector<ParticleEmitter*>& GetEmitters() const { return m_emitters; }
    const Vector<ParticleEmitter*>& GetRootEmitters() const { return m_rootEmitters; }
    const Matrix4x4& GetTransform() const { return m_transform; }
    // Emitted once the effect has ended, for whoever waits on it.
    Signal<>& GetFinishedSignal() { return m_finished; }

private:
    void Attach(ParticleSystemConfiguration* configuration);
    bool IsHidden() const;
    void BuildEmitters();
    void CreateEmitter(ParticleEmitterConfiguration* configuration, bool root);
    void DestroyEmitters();
    void DeleteRootAnchors();
    void Rebuild();
    void OnListEdited(ListIterator& edited);
    void OnConfigurationLost();

    ParticleSystemConfiguration* m_configuration = nullptr;
    Vector<ParticleEmitter*> m_emitters;
    Vector<ParticleEmitter*> m_rootEmitters;
    Signal<> m_configurationLost;
    Signal<> m_finished;
    SignalListener<> m_lostDelegate;
    SignalListener<> m_rebuildDelegate;
    SignalListener<ListIterator&> m_addedDelegate;
    SignalListener<ListIterator&> m_removedDelegate;
    Matrix4x4 m_transform;
    Vector<ParticleAnchor*> m_rootAnchors;
    // Configurations on the path of the emitter being built: a configuration among its own
    // descendants is not built again.
    Vector<ParticleEmitterConfiguration*> m_buildPath;
};

// How effect nodes make systems.
class ParticleSystemFactory
{
public:
    virtual ~ParticleSystemFactory() = default;
    // A new system for the configuration under (objectName, group) in the scope; the caller owns it.
    virtual void Create(ParticleSystem*& system, const ResourceScope* scope, uint64_t objectName,
                        uint64_t group) const;
};

// The factory scenes use unless they were given their own.
const ParticleSystemFactory& GetParticleSystemFactory();

#pragma once
// The record of one whole effect: its top-level emitter configurations and a flag that hides it, with
// signals for list edits and for its end. Also the registration of every particle record class.

#include "Particles/ParticleEmitterConfiguration.h"

class ParticleSystemConfiguration : public Serialisable
{
public:
    explicit ParticleSystemConfiguration(uint64_t id = 0);
    // Tells the listeners of Destroyed while the list is still whole.
    ~ParticleSystemConfiguration() override;
    PARTICLE_RECORD_CLASS(ParticleSystemConfiguration);

    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    OwnedPtr<ListIterator> GetEmitterConfigurations() const;
    const Vector<ParticleEmitterConfiguration*>& GetEmitterList() const { return m_emitterConfigurations; }

    // The iterator an edit signal carries lives only during the emission.
    using ListSignalListener = SignalListener<ListIterator&>;
    void ConnectEmittersAdded(ListSignalListener listener) { m_emittersAdded.Connect(listener); }
    void DisconnectEmittersAdded(ListSignalListener listener) { m_emittersAdded.Disconnect(listener); }
    void ConnectEmittersRemoved(ListSignalListener listener) { m_emittersRemoved.Connect(listener); }
    void DisconnectEmittersRemoved(ListSignalListener listener) { m_emittersRemoved.Disconnect(listener); }
    void ConnectDestroyed(SignalListener<> listener) { m_destroyed.Connect(listener); }
    void DisconnectDestroyed(SignalListener<> listener) { m_destroyed.Disconnect(listener); }

    // Edits through the stored list's descriptor, as tools make them: insertions and erasures signal.
    bool InsertEmitter(uint32_t index, ParticleEmitterConfiguration* configuration);
    bool EraseEmitters(uint32_t index, uint32_t count);

    void OnEmittersInserted(uint32_t first, uint32_t count);
    void OnEmittersErased(uint32_t first, uint32_t count);

private:
    void OnEmittersSet(uint32_t first, uint32_t count);
    void RememberList() { m_lastList = m_emitterConfigurations; }

    Vector<ParticleEmitterConfiguration*> m_emitterConfigurations;
    bool m_hidden = false;
    Signal<ListIterator&> m_emittersAdded;
    Signal<ListIterator&> m_emittersRemoved;
    Signal<> m_destroyed;
    // The list as it stood after the last edit: an erasure is told after the elements have gone.
    Vector<ParticleEmitterConfiguration*> m_lastList;
};

// Registers the properties of the eight particle record classes and one factory for each. Once at
// start-up, after the FactoryRegistry exists; a second call adds nothing.
void RegisterParticleTypes();

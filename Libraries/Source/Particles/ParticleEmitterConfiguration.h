#pragma once
// The read-only description of one emitter: how its particles are born, how they change over their
// lives, how they are drawn, and which emitters start from them.

#include "Core/Delegate.h"
#include "Core/OwnedPtr.h"
#include "Core/PropertyDescriptor.h"
#include "Core/ResourceEntry.h"
#include "Core/Signal.h"
#include "Particles/VariationCurve.h"

class ParticleEmitterConfiguration : public Serialisable
{
public:
    explicit ParticleEmitterConfiguration(uint64_t id = 0);
    // Tells the listeners of Destroyed first, while everything is still whole.
    ~ParticleEmitterConfiguration() override;
    PARTICLE_RECORD_CLASS(ParticleEmitterConfiguration);

    // Binds the configuration to the table and looks its texture up.
    void OnLoaded(SerialisableTable* table) override;
    bool IsUnbound() const { return m_table == nullptr; }

    void SetParticleTexture(uint64_t id);
    uint64_t GetParticleTexture() const { return m_particleTexture; }
    // The texture named by the id in the bound table's package, default group, with its fallbacks.
    void ResolveTexture();
    // A new reference to the held texture; empty when none resolved.
    ResourceHandle GetTexture() const { return m_texture; }

    OwnedPtr<ListIterator> GetChildren() const;
    const Vector<ParticleEmitterConfiguration*>& GetChildList() const { return m_children; }

    void ConnectDestroyed(SignalListener<> listener) { m_destroyed.Connect(listener); }
    void DisconnectDestroyed(SignalListener<> listener) { m_destroyed.Disconnect(listener); }

    int32_t GetBlendMode() const { return m_blendMode; }
    void SetBlendMode(int32_t value) { m_blendMode = value; }
    int32_t GetRenderMode() const { return m_renderMode; }
    void SetRenderMode(int32_t value) { m_renderMode = value; }
    bool GetShouldLoop() const { return m_shouldLoop; }
    void SetShouldLoop(bool value) { m_shouldLoop = value; }
    float GetEmitterLifeTime() const { return m_emitterLifeTime; }
    void SetEmitterLifeTime(float value) { m_emitterLifeTime = value; }
    float GetFallOffDistance() const { return m_fallOffDistance; }
    void SetFallOffDistance(float value) { m_fallOffDistance = value; }
    float GetContrastPower() const { return m_contrastPower; }
    void SetContrastPower(float value) { m_contrastPower = value; }
    Vector3 GetGravity() const { return m_gravity; }
    void SetGravity(Vector3 value) { m_gravity = value; }
    int32_t GetSortingPriority() const { return m_sortingPriority; }
    void SetSortingPriority(int32_t value) { m_sortingPriority = value; }
    bool GetUseLowResolutionRenderer() const { return m_useLowResolutionRenderer; }
    void SetUseLowResolutionRenderer(bool value) { m_useLowResolutionRenderer = value; }

#define PARTICLE_REFERENCE(Type, Name, member)                                                               \
    Type* Get##Name() const { return member; }                                                               \
    void Set##Name(Type* value) { member = value; }
    PARTICLE_REFERENCE(ColourCurve, ColourOverLife, m_colourOverLife)
    PARTICLE_REFERENCE(Vector3VariationCurve, InitialPosition, m_initialPosition)
    PARTICLE_REFERENCE(DirectionVariationCurve, InitialDirection, m_initialDirection)
    PARTICLE_REFERENCE(BezierCurve, InitialDirectionSpreadAngle, m_initialDirectionSpreadAngle)
    PARTICLE_REFERENCE(Colour4VariationCurve, InitialColour, m_initialColour)
    PARTICLE_REFERENCE(VariationCurve, InitialSize, m_initialSize)
    PARTICLE_REFERENCE(VariationCurve, InitialRotation, m_initialRotation)
    PARTICLE_REFERENCE(VariationCurve, InitialRotationRate, m_initialRotationRate)
    PARTICLE_REFERENCE(VariationCurve, InitialSpeed, m_initialSpeed)
    PARTICLE_REFERENCE(VariationCurve, ParticleLifeTime, m_particleLifeTime)
    PARTICLE_REFERENCE(VariationCurve, SpawnRate, m_spawnRate)
    PARTICLE_REFERENCE(BezierCurve, RotationOverLife, m_rotationOverLife)
    PARTICLE_REFERENCE(BezierCurve, SizeOverLife, m_sizeOverLife)
    PARTICLE_REFERENCE(BezierCurve, SpeedOverLife, m_speedOverLife)
#undef PARTICLE_REFERENCE

    // Whether every curve the emitter reads is present, the colour channels included; an emitter
    // does nothing with a configuration that lacks one.
    bool HasAllCurves() const;

    // Whether the configuration exists and is not being destroyed: lists of other records may still
    // hold it after it has gone.
    static bool IsLive(const ParticleEmitterConfiguration* configuration);

    // Tools and tests edit the children as the stored list does.
    Vector<ParticleEmitterConfiguration*> m_children;

private:
    Colour4VariationCurve* m_initialColour = nullptr;
    VariationCurve* m_initialSize = nullptr;
    VariationCurve* m_initialRotation = nullptr;
    VariationCurve* m_initialRotationRate = nullptr;
    VariationCurve* m_initialSpeed = nullptr;
    VariationCurve* m_particleLifeTime = nullptr;
    VariationCurve* m_spawnRate = nullptr;
    Vector3VariationCurve* m_initialPosition = nullptr;
    DirectionVariationCurve* m_initialDirection = nullptr;
    BezierCurve* m_initialDirectionSpreadAngle = nullptr;
    BezierCurve* m_rotationOverLife = nullptr;
    BezierCurve* m_sizeOverLife = nullptr;
    BezierCurve* m_speedOverLife = nullptr;
    ColourCurve* m_colourOverLife = nullptr;
    float m_emitterLifeTime = 1.0f;
    Vector3 m_gravity;
    uint64_t m_particleTexture = 0;
    ResourceHandle m_texture;
    int32_t m_blendMode = 1;
    float m_contrastPower = 1.0f;
    float m_fallOffDistance = 0.0f;
    int32_t m_renderMode = 0;
    bool m_shouldLoop = false;
    Signal<> m_destroyed;
    SerialisableTable* m_table = nullptr;
    bool m_useLowResolutionRenderer = true;
    int32_t m_sortingPriority = 0;
};

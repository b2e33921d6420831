/*
 * Stores one emitter's settings, publishes them as named properties and tracks which
 * configurations exist. Construction and destruction keep a set of live addresses, against which a
 * pointer held elsewhere can be tested. The texture id and the texture are separate: the id can be
 * set at any time, and binding a table through OnLoaded turns it into a texture. Curves are plain
 * pointers that may be null, so HasAllCurves is the test for a complete configuration.
 */
#include "Particles/ParticleEmitterConfiguration.h"

#include "Core/PropertyRegistrar.h"
#include "Render/Texture.h"

#include <unordered_set>

namespace
{
// Function-local, so it exists before the first configuration finishes construction, even during
// static initialisation, and is destroyed after any static one.
std::unordered_set<const ParticleEmitterConfiguration*>& LiveConfigurations()
{
    static std::unordered_set<const ParticleEmitterConfiguration*> live;
    return live;
}
} // namespace

ParticleEmitterConfiguration::ParticleEmitterConfiguration(uint64_t id) : Serialisable(id)
{
    LiveConfigurations().insert(this);
}

ParticleEmitterConfiguration::~ParticleEmitterConfiguration()
{
    // Leaving the set before the signal means a listener that calls IsLive on this object already
    // gets false. The members are destroyed only after this body, so listeners can still read
    // them.
    LiveConfigurations().erase(this);
    m_destroyed.Emit();
}

bool ParticleEmitterConfiguration::IsLive(const ParticleEmitterConfiguration* configuration)
{
    // Compares the address without dereferencing it, so the pointer may be one whose object has
    // gone.
    return configuration != nullptr && LiveConfigurations().count(configuration) != 0;
}

TypeDescriptor& ParticleEmitterConfiguration::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), GetClassName());
    return descriptor;
}

void ParticleEmitterConfiguration::RegisterProperties()
{
    using C = ParticleEmitterConfiguration;
    PropertyRegistrar<C>()
        .Value("BlendMode", &C::GetBlendMode, &C::SetBlendMode)
        .Value("RenderMode", &C::GetRenderMode, &C::SetRenderMode)
        .Value("ShouldLoop", &C::GetShouldLoop, &C::SetShouldLoop)
        .Value("EmitterLifeTime", &C::GetEmitterLifeTime, &C::SetEmitterLifeTime)
        .Value("FallOffDistance", &C::GetFallOffDistance, &C::SetFallOffDistance)
        .Value("ContrastPower", &C::GetContrastPower, &C::SetContrastPower)
        .Reference("ColourOverLife", &C::GetColourOverLife, &C::SetColourOverLife)
        .Value("Gravity", &C::GetGravity, &C::SetGravity)
        .Value("ParticleTexture", &C::GetParticleTexture, &C::SetParticleTexture)
        .Reference("InitialPosition", &C::GetInitialPosition, &C::SetInitialPosition)
        .Reference("InitialDirection", &C::GetInitialDirection, &C::SetInitialDirection)
        .Reference("InitialDirectionSpreadAngle", &C::GetInitialDirectionSpreadAngle,
                   &C::SetInitialDirectionSpreadAngle)
        .Reference("InitialColour", &C::GetInitialColour, &C::SetInitialColour)
        .Reference("InitialSize", &C::GetInitialSize, &C::SetInitialSize)
        .Reference("InitialRotation", &C::GetInitialRotation, &C::SetInitialRotation)
        .Reference("InitialRotationRate", &C::GetInitialRotationRate, &C::SetInitialRotationRate)
        .Reference("InitialSpeed", &C::GetInitialSpeed, &C::SetInitialSpeed)
        .Reference("ParticleLifeTime", &C::GetParticleLifeTime, &C::SetParticleLifeTime)
        .Reference("SpawnRate", &C::GetSpawnRate, &C::SetSpawnRate)
        .Reference("RotationOverLife", &C::GetRotationOverLife, &C::SetRotationOverLife)
        .Reference("SizeOverLife", &C::GetSizeOverLife, &C::SetSizeOverLife)
        .Reference("SpeedOverLife", &C::GetSpeedOverLife, &C::SetSpeedOverLife)
        .ObjectList("Children", &C::m_children)
        .Value("SortingPriority", &C::GetSortingPriority, &C::SetSortingPriority)
        .Value("UseLowResolutionRenderer", &C::GetUseLowResolutionRenderer, &C::SetUseLowResolutionRenderer);
}

void ParticleEmitterConfiguration::OnLoaded(SerialisableTable* table)
{
    // Must come first, because ResolveTexture takes its scope from m_table.
    m_table = table;
    ResolveTexture();
}

void ParticleEmitterConfiguration::SetParticleTexture(uint64_t id)
{
    m_particleTexture = id;
    // While unbound, only the id changes and m_texture stays as it was; OnLoaded does the lookup
    // later, so the id may be set before the table is known.
    if (!IsUnbound())
    {
        ResolveTexture();
    }
}

void ParticleEmitterConfiguration::ResolveTexture()
{
    const ResourceScope* scope = m_table != nullptr ? m_table->GetScope() : nullptr;
    m_texture = FindTexture(scope, m_particleTexture, 0);
}

OwnedPtr<ListIterator> ParticleEmitterConfiguration::GetChildren() const
{
    using Element = ParticleEmitterConfiguration;
    // The caller owns the iterator, which is given the address of the member list rather than a
    // copy.
    return OwnedPtr<ListIterator>(
        new PropertyDetail::VectorListIterator<Element, Element*, PropertyDetail::ObjectElementTraits<Element>>(
            &m_children));
}

bool ParticleEmitterConfiguration::HasAllCurves() const
{
    const Colour4VariationCurve* colour = m_initialColour;
    const ColourCurve* overLife = m_colourOverLife;
    // The && chain stops at the first null, so overLife is tested before its channels are read. A
    // colour curve with red, green and blue but no alpha gives false.
    return colour != nullptr && m_initialSize != nullptr && m_initialRotation != nullptr &&
           m_initialRotationRate != nullptr && m_initialSpeed != nullptr && m_particleLifeTime != nullptr &&
           m_spawnRate != nullptr && m_initialPosition != nullptr && m_initialDirection != nullptr &&
           m_initialDirectionSpreadAngle != nullptr && m_rotationOverLife != nullptr && m_sizeOverLife != nullptr &&
           m_speedOverLife != nullptr && overLife != nullptr && overLife->GetRed() != nullptr &&
           overLife->GetGreen() != nullptr && overLife->GetBlue() != nullptr && overLife->GetAlpha() != nullptr;
}

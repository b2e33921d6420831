/*
 * Draws random values around curves. A VariationCurve reads a centre and a spread at the same
 * point and picks a number between centre minus spread and centre plus spread. The direction,
 * vector and colour classes sample one such curve for each component through Scatter and put the
 * results together. A missing curve costs the same number of draws as a present one, so the random
 * sequence does not depend on which references are set.
 */
#include "Particles/VariationCurve.h"

#include "Core/PropertyRegistrar.h"
#include "Core/Random.h"
#include "Particles/ParticleModule.h"

// A static inside the function is built on the first call, so the descriptor is ready whenever it
// is asked for, whatever the order in which other statics are initialised. Serialisable's
// descriptor is the parent of each.
#define PARTICLE_DESCRIPTOR(Class)                                                                           \
    TypeDescriptor& Class::Descriptor()                                                                      \
    {                                                                                                        \
        static TypeDescriptor descriptor(&Serialisable::Descriptor(), GetClassName());                      \
        return descriptor;                                                                                   \
    }

PARTICLE_DESCRIPTOR(VariationCurve)
PARTICLE_DESCRIPTOR(DirectionVariationCurve)
PARTICLE_DESCRIPTOR(Vector3VariationCurve)
PARTICLE_DESCRIPTOR(Colour4VariationCurve)

namespace
{
// Unresolved references read as 0 and still draw, so one missing curve never shifts the others' draws.
float ValueAt(const BezierCurve* curve, float time)
{
    return curve != nullptr ? curve->Evaluate(time) : 0.0f;
}

float ValueAt(const BezierCurve* curve, int32_t sampleIndex, float fraction)
{
    return curve != nullptr ? curve->SampleAt(sampleIndex, fraction) : 0.0f;
}

float Scatter(const VariationCurve* curve, int32_t sampleIndex, float fraction)
{
    return curve != nullptr ? curve->SampleAt(sampleIndex, fraction) : RandomFloat(0.0f, 0.0f);
}
} // namespace

void VariationCurve::RegisterProperties()
{
    PropertyRegistrar<VariationCurve>()
        .Reference("Value", &VariationCurve::GetValue, &VariationCurve::SetValue)
        .Reference("Variation", &VariationCurve::GetVariation, &VariationCurve::SetVariation);
}

float VariationCurve::Sample(float time) const
{
    const float v = ValueAt(m_value, time);
    const float w = ValueAt(m_variation, time);
    // With a value of 10 and a variation of 2 the result lies between 8 and 12. Without a
    // variation curve both bounds are 10 and the result is the value itself.
    return RandomFloat(v - w, v + w);
}

float VariationCurve::SampleAt(int32_t sampleIndex, float fraction) const
{
    const float v = ValueAt(m_value, sampleIndex, fraction);
    const float w = ValueAt(m_variation, sampleIndex, fraction);
    // Without a value curve the centre is 0, so a variation of 3 alone scatters between -3 and 3.
    return RandomFloat(v - w, v + w);
}

void DirectionVariationCurve::RegisterProperties()
{
    PropertyRegistrar<DirectionVariationCurve>()
        .Reference("Yaw", &DirectionVariationCurve::GetYaw, &DirectionVariationCurve::SetYaw)
        .Reference("Pitch", &DirectionVariationCurve::GetPitch, &DirectionVariationCurve::SetPitch);
}

Vector3 DirectionVariationCurve::SampleAt(int32_t sampleIndex, float fraction) const
{
    // Drawn in separate statements, yaw first. C++ does not fix the order in which function
    // arguments are evaluated, so sampling inside the constructor call could change which draw
    // goes to which angle.
    const float yaw = Scatter(m_yaw, sampleIndex, fraction);
    const float pitch = Scatter(m_pitch, sampleIndex, fraction);
    const float cosPitch = ParticleCos(pitch);
    // Yaw and pitch of 0 give (0, 0, 1), and a small positive pitch turns the direction towards
    // negative Y. Scaling the X and Z parts by the cosine of the pitch keeps the length at about
    // 1.
    return Vector3(ParticleSin(yaw) * cosPitch, -ParticleSin(pitch), ParticleCos(yaw) * cosPitch);
}

void Vector3VariationCurve::RegisterProperties()
{
    PropertyRegistrar<Vector3VariationCurve>()
        .Reference("X", &Vector3VariationCurve::GetX, &Vector3VariationCurve::SetX)
        .Reference("Y", &Vector3VariationCurve::GetY, &Vector3VariationCurve::SetY)
        .Reference("Z", &Vector3VariationCurve::GetZ, &Vector3VariationCurve::SetZ);
}

Vector3 Vector3VariationCurve::SampleAt(int32_t sampleIndex, float fraction) const
{
    // The axes are drawn independently, so the results fill a box around the centre, not a ball.
    const float x = Scatter(m_x, sampleIndex, fraction);
    const float y = Scatter(m_y, sampleIndex, fraction);
    const float z = Scatter(m_z, sampleIndex, fraction);
    return Vector3(x, y, z);
}

void Colour4VariationCurve::RegisterProperties()
{
    PropertyRegistrar<Colour4VariationCurve>()
        .Reference("Red", &Colour4VariationCurve::GetRed, &Colour4VariationCurve::SetRed)
        .Reference("Green", &Colour4VariationCurve::GetGreen, &Colour4VariationCurve::SetGreen)
        .Reference("Blue", &Colour4VariationCurve::GetBlue, &Colour4VariationCurve::SetBlue)
        .Reference("Alpha", &Colour4VariationCurve::GetAlpha, &Colour4VariationCurve::SetAlpha);
}

void Colour4VariationCurve::OnLoaded(SerialisableTable*)
{
    VariationCurve* channels[4] = {m_red, m_green, m_blue, m_alpha};
    for (VariationCurve* channel : channels)
    {
        // A colour may lack a channel, and a channel may lack its value curve; both are passed
        // over.
        if (channel != nullptr && channel->GetValue() != nullptr)
        {
            // Changes the samples in the curve itself, so another record that refers to the same
            // curve sees the clamped ones too. The variation is not clamped: a value of 1 with a
            // variation of 0.2 is drawn between 0.8 and 1.2.
            channel->GetValue()->ClampSamples(0.0f, 1.0f);
        }
    }
}

Colour Colour4VariationCurve::SampleAt(int32_t sampleIndex, float fraction) const
{
    const float r = Scatter(m_red, sampleIndex, fraction);
    const float g = Scatter(m_green, sampleIndex, fraction);
    const float b = Scatter(m_blue, sampleIndex, fraction);
    // A missing channel reads as 0, alpha included, so a colour without an alpha curve has an
    // alpha of 0.
    const float a = Scatter(m_alpha, sampleIndex, fraction);
    return Colour(r, g, b, a);
}

/*
 * Serialisable records that turn baked curves into scattered values for particles. VariationCurve
 * is the base: it pairs two BezierCurves and yields one float. The other three classes hold
 * VariationCurves, one for each angle, axis or channel, and combine their samples into a Vector3
 * or a Colour. Links between records are raw pointers that start null, and the setters only store
 * them. Sampling advances the shared Core::rand sequence, so the order of calls affects the
 * results for a given seed.
 */
#pragma once
// Curves that scatter: a mean from one curve, a half-width from another, and one uniform random draw
// per sample; and their combinations into a direction, a vector and a colour.

#include "Core/Colour.h"
#include "Core/Serialisable.h"
#include "Core/Vector3.h"
#include "Particles/BezierCurve.h"

// Descriptor and RegisterProperties are only declared here, so each class that uses the macro
// needs its own definitions of both. The last declaration has no semicolon because the line using
// the macro supplies it.
#define PARTICLE_RECORD_CLASS(Class)                                                                         \
    static const char* GetClassName() { return #Class; }                                                   \
    static TypeDescriptor& Descriptor();                                                                     \
    static TypeDescriptor& GetTypeDescriptor() { return Descriptor(); }                                    \
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }                           \
    static void RegisterProperties()

class VariationCurve : public Serialisable
{
public:
    explicit VariationCurve(uint64_t id = 0) : Serialisable(id) {}
    PARTICLE_RECORD_CLASS(VariationCurve);

    // A mean of 1 with a half-width of 0.5 gives results from 0.5 to 1.5. A half-width of -0.5
    // covers the same range, with the same draw mirrored about the mean.
    float Sample(float time) const;
    // Takes a position in the baked samples in place of a time.
    float SampleAt(int32_t sampleIndex, float fraction) const;

    BezierCurve* GetValue() const { return m_value; }
    BezierCurve* GetVariation() const { return m_variation; }
    void SetValue(BezierCurve* curve) { m_value = curve; }
    void SetVariation(BezierCurve* curve) { m_variation = curve; }

private:
    BezierCurve* m_value = nullptr;
    BezierCurve* m_variation = nullptr;
};

class DirectionVariationCurve : public Serialisable
{
public:
    explicit DirectionVariationCurve(uint64_t id = 0) : Serialisable(id) {}
    PARTICLE_RECORD_CLASS(DirectionVariationCurve);

    // Yaw 0 and pitch 0 point along +z; a positive pitch tilts toward -y.
    Vector3 SampleAt(int32_t sampleIndex, float fraction) const;

    VariationCurve* GetYaw() const { return m_yaw; }
    VariationCurve* GetPitch() const { return m_pitch; }
    void SetYaw(VariationCurve* curve) { m_yaw = curve; }
    void SetPitch(VariationCurve* curve) { m_pitch = curve; }

private:
    // In radians: a yaw of pi/2 with no pitch points along +x.
    VariationCurve* m_yaw = nullptr;
    VariationCurve* m_pitch = nullptr;
};

class Vector3VariationCurve : public Serialisable
{
public:
    explicit Vector3VariationCurve(uint64_t id = 0) : Serialisable(id) {}
    PARTICLE_RECORD_CLASS(Vector3VariationCurve);

    Vector3 SampleAt(int32_t sampleIndex, float fraction) const;

    VariationCurve* GetX() const { return m_x; }
    VariationCurve* GetY() const { return m_y; }
    VariationCurve* GetZ() const { return m_z; }
    void SetX(VariationCurve* curve) { m_x = curve; }
    void SetY(VariationCurve* curve) { m_y = curve; }
    void SetZ(VariationCurve* curve) { m_z = curve; }

private:
    VariationCurve* m_x = nullptr;
    VariationCurve* m_y = nullptr;
    VariationCurve* m_z = nullptr;
};

class Colour4VariationCurve : public Serialisable
{
public:
    explicit Colour4VariationCurve(uint64_t id = 0) : Serialisable(id) {}
    PARTICLE_RECORD_CLASS(Colour4VariationCurve);

    // Clamps the samples each channel's "Value" curve holds now into 0..1.
    void OnLoaded(SerialisableTable* table) override;
    // Not clamped: the scatter may leave 0..1.
    Colour SampleAt(int32_t sampleIndex, float fraction) const;

    VariationCurve* GetRed() const { return m_red; }
    VariationCurve* GetGreen() const { return m_green; }
    VariationCurve* GetBlue() const { return m_blue; }
    VariationCurve* GetAlpha() const { return m_alpha; }
    // Clamping happens in OnLoaded, so a curve set after that keeps its samples as they are.
    void SetRed(VariationCurve* curve) { m_red = curve; }
    void SetGreen(VariationCurve* curve) { m_green = curve; }
    void SetBlue(VariationCurve* curve) { m_blue = curve; }
    void SetAlpha(VariationCurve* curve) { m_alpha = curve; }

private:
    VariationCurve* m_red = nullptr;
    VariationCurve* m_green = nullptr;
    VariationCurve* m_blue = nullptr;
    VariationCurve* m_alpha = nullptr;
};

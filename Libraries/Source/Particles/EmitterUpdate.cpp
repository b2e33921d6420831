/*
 * Advances the living particles of an emitter by one time step. The variant bits pick a function
 * from a table built once; it samples the varying curves into scratch arrays, adds gravity to the
 * velocities, then moves, scales, turns and colours the particles. Constant curves enter as
 * factors worked out before the loops. The scratch arrays must already be as long as the particle
 * count, and because emitters share them, only one update may run at a time.
 */
#include "Particles/EmitterUpdate.h"

#include "Core/Colour.h"
#include "Core/MathsFunctions.h"
#include "Particles/ParticleEmitter.h"
#include "Particles/ParticleEmitterConfiguration.h"

#include <utility>

namespace
{
Vector<EmitterUpdateFunction> g_table;
bool g_buildPending = true;
Vector<float> g_scratch[kCurveScratchCount];

// Slots follow the order of EmitterUpdateBits: a curve's bit is 1 shifted by its slot, so kSize =
// 2 goes with kSampleSize = 4.
enum Curve : uint32_t
{
    kSpeed,
    kRotation,
    kSize,
    kRed,
    kGreen,
    kBlue,
    kAlpha
};

// One update written out for one set of sampled curves: no per-particle test of the flags.
template <uint32_t Index>
void UpdateParticles(ParticleEmitter& emitter, float dt)
{
    constexpr bool speedSampled = (Index & kSampleSpeed) != 0;
    constexpr bool rotationSampled = (Index & kSampleRotation) != 0;
    constexpr bool sizeSampled = (Index & kSampleSize) != 0;
    constexpr bool redSampled = (Index & kSampleRed) != 0;
    constexpr bool greenSampled = (Index & kSampleGreen) != 0;
    constexpr bool blueSampled = (Index & kSampleBlue) != 0;
    constexpr bool alphaSampled = (Index & kSampleAlpha) != 0;

    const ParticleEmitterConfiguration& c = *emitter.GetConfiguration();
    const ColourCurve& colour = *c.GetColourOverLife();
    const BezierCurve& speedCurve = *c.GetSpeedOverLife();
    const BezierCurve& rotationCurve = *c.GetRotationOverLife();
    const BezierCurve& sizeCurve = *c.GetSizeOverLife();
    const BezierCurve& redCurve = *colour.GetRed();
    const BezierCurve& greenCurve = *colour.GetGreen();
    const BezierCurve& blueCurve = *colour.GetBlue();
    const BezierCurve& alphaCurve = *colour.GetAlpha();
    const float* tint = emitter.GetTint();
    ParticleData& d = emitter.GetParticles();
    const uint32_t n = d.GetCount();
    const float rate = emitter.GetSampleRate();

    // Sample 0 stands for a constant curve. It is read for varying curves too, where the result
    // goes unused, so no table may be empty; IsRunnable sees to that. Speed and rotation act as
    // rates and take dt in here, size does not.
    const float speedConstant = speedCurve.GetSamples()[0] * dt;
    const float rotationConstant = rotationCurve.GetSamples()[0] * dt;
    const float sizeConstant = sizeCurve.GetSamples()[0];
    const float redConstant = tint[0] * redCurve.GetSamples()[0];
    const float greenConstant = tint[1] * greenCurve.GetSamples()[0];
    const float blueConstant = tint[2] * blueCurve.GetSamples()[0];
    const float alphaConstant = tint[3] * alphaCurve.GetSamples()[0];

    float* speedScratch = g_scratch[kSpeed].Begin();
    float* rotationScratch = g_scratch[kRotation].Begin();
    float* sizeScratch = g_scratch[kSize].Begin();
    float* redScratch = g_scratch[kRed].Begin();
    float* greenScratch = g_scratch[kGreen].Begin();
    float* blueScratch = g_scratch[kBlue].Begin();
    float* alphaScratch = g_scratch[kAlpha].Begin();

    const float* age = d.age.Begin();
    if constexpr (Index != 0)
    {
        for (uint32_t p = 0; p < n; ++p)
        {
            // Age runs from 0 at birth to 1 at death: age 0.37 at rate 20 gives u = 7.4, so sample
            // 7 and fraction 0.4. One index serves all curves because they are read at the
            // emitter's single rate.
            const float u = age[p] * rate;
            const int32_t i = SampleIndexOf(u);
            const float f = u - Floor(u);
            if constexpr (speedSampled)
                speedScratch[p] = speedCurve.SampleAt(i, f);
            if constexpr (rotationSampled)
                rotationScratch[p] = rotationCurve.SampleAt(i, f);
            if constexpr (sizeSampled)
                sizeScratch[p] = sizeCurve.SampleAt(i, f);
            if constexpr (redSampled)
                redScratch[p] = redCurve.SampleAt(i, f);
            if constexpr (greenSampled)
                greenScratch[p] = greenCurve.SampleAt(i, f);
            if constexpr (blueSampled)
                blueScratch[p] = blueCurve.SampleAt(i, f);
            if constexpr (alphaSampled)
                alphaScratch[p] = alphaCurve.SampleAt(i, f);
        }
    }

    // Velocities change before positions, so a step already moves with the gravity it has just
    // received.
    float* vx = d.velocityX.Begin();
    float* vy = d.velocityY.Begin();
    float* vz = d.velocityZ.Begin();
    const Vector3 gravity = c.GetGravity();
    if (gravity.x * gravity.x + gravity.y * gravity.y + gravity.z * gravity.z > kGravityThreshold)
    {
        const float gx = gravity.x * dt;
        const float gy = gravity.y * dt;
        const float gz = gravity.z * dt;
        // Blocks of four first, then the rest: with 10 particles the blocks cover 0 to 7 and the
        // tail 8 and 9.
        uint32_t p = 0;
        for (; p + 4 <= n; p += 4)
        {
            for (uint32_t k = 0; k < 4; ++k)
            {
                vx[p + k] += gx;
                vy[p + k] += gy;
                vz[p + k] += gz;
            }
        }
        for (; p < n; ++p)
        {
            vx[p] += gx;
            vy[p] += gy;
            vz[p] += gz;
        }
    }

    float* px = d.positionX.Begin();
    float* py = d.positionY.Begin();
    float* pz = d.positionZ.Begin();
    const float* baseSize = d.baseSize.Begin();
    float* size = d.size.Begin();
    const float* rotationRate = d.rotationRate.Begin();
    float* rotation = d.rotation.Begin();
    const float* red = d.red.Begin();
    const float* green = d.green.Begin();
    const float* blue = d.blue.Begin();
    const float* alpha = d.alpha.Begin();
    uint32_t* packed = d.packedColour.Begin();
    for (uint32_t p = 0; p < n; ++p)
    {
        // The speed curve scales the distance covered, not the stored velocity, where its factor
        // would compound from step to step.
        const float k = speedSampled ? speedScratch[p] * dt : speedConstant;
        px[p] += vx[p] * k;
        py[p] += vy[p] * k;
        pz[p] += vz[p] * k;
        // Size is rebuilt from baseSize each step, while rotation adds up: 1.6 with a curve value
        // of 0.5 gives 0.8 however often the step runs.
        size[p] = baseSize[p] * (sizeSampled ? sizeScratch[p] : sizeConstant);
        rotation[p] += rotationRate[p] * (rotationSampled ? dt * rotationScratch[p] : rotationConstant);
        // The tint is multiplied in here and not stored with the particle, so a new tint reaches
        // living particles at the next update.
        const Colour value(redSampled ? redScratch[p] * tint[0] * red[p] : red[p] * redConstant,
                           greenSampled ? greenScratch[p] * tint[1] * green[p] : green[p] * greenConstant,
                           blueSampled ? blueScratch[p] * tint[2] * blue[p] : blue[p] * blueConstant,
                           alphaSampled ? alphaScratch[p] * tint[3] * alpha[p] : alpha[p] * alphaConstant);
        packed[p] = Colour::ToArgb(value);
    }
}

// Writes by index, so the table must have its full size before this runs.
template <uint32_t... Indices>
void FillTable(std::integer_sequence<uint32_t, Indices...>)
{
    ((g_table[Indices] = &UpdateParticles<Indices>), ...);
}
} // namespace

void BuildEmitterUpdateTable()
{
    g_table.Reserve(128);
    g_table.Resize(128);
    FillTable(std::make_integer_sequence<uint32_t, 128>());
    g_buildPending = false;
}

bool IsEmitterUpdateTableBuilt()
{
    return !g_buildPending;
}

// The mask keeps the index inside the 128 entries: 130 would read entry 2.
EmitterUpdateFunction GetEmitterUpdateFunction(uint32_t index)
{
    if (g_buildPending)
    {
        BuildEmitterUpdateTable();
    }
    return g_table[index & 127u];
}

// The reference lets ParticleData::Reserve grow the array; curve must be below kCurveScratchCount.
Vector<float>& GetCurveScratch(uint32_t curve)
{
    return g_scratch[curve];
}

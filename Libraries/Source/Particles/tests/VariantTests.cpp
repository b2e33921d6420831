// Every one of the 128 update functions against one generic update that tests each flag per
// particle, on random configurations and particles, bit for bit.
#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include "Core/MathsFunctions.h"
#include "Particles/EmitterUpdate.h"

#include <random>

namespace
{
// Holds the nine columns an update writes; index p is the same particle in each of them. Ages,
// base sizes, rotation rates and starting colours are left out, because GenericUpdate reads those
// from the emitter itself.
struct Snapshot
{
    std::vector<float> px, py, pz, vx, vy, vz, size, rotation;
    std::vector<uint32_t> packed;
};

Snapshot Take(const ParticleData& d)
{
    const uint32_t n = d.GetCount();
    Snapshot s;
    for (uint32_t p = 0; p < n; ++p)
    {
        s.px.push_back(d.positionX[p]);
        s.py.push_back(d.positionY[p]);
        s.pz.push_back(d.positionZ[p]);
        s.vx.push_back(d.velocityX[p]);
        s.vy.push_back(d.velocityY[p]);
        s.vz.push_back(d.velocityZ[p]);
        s.size.push_back(d.size[p]);
        s.rotation.push_back(d.rotation[p]);
        s.packed.push_back(d.packedColour[p]);
    }
    return s;
}

// The update as plainly as it can be said, each flag tested per particle.
void GenericUpdate(const ParticleEmitter& emitter, uint32_t flags, float dt, Snapshot& s)
{
    const ParticleEmitterConfiguration& c = *emitter.GetConfiguration();
    const ColourCurve& colour = *c.GetColourOverLife();
    // The order has to follow the flag bits, since curve k is sampled when bit 1 << k is set.
    // Flags of 5, for example, sample speed (bit 0) and size (bit 2) and hold the other five
    // constant.
    const BezierCurve* curves[7] = {c.GetSpeedOverLife(), c.GetRotationOverLife(), c.GetSizeOverLife(),
                                    colour.GetRed(),      colour.GetGreen(),       colour.GetBlue(),
                                    colour.GetAlpha()};
    // This is the live data, not a copy, so the function has to run before the tested update
    // changes the emitter.
    const ParticleData& d = emitter.GetParticles();
    const float* tint = emitter.GetTint();
    const Vector3 g = c.GetGravity();
    // Compares the squared length, so gravity weaker than about 0.00345 is skipped outright. The
    // cut-off has to agree with the tested functions, as even a tiny addition could change the
    // velocity bits.
    const bool gravity = g.x * g.x + g.y * g.y + g.z * g.z > 1.1920929e-05f;
    // Velocities go first because the positions below move by the velocity that already includes
    // this step's gravity.
    for (uint32_t p = 0; p < d.GetCount(); ++p)
    {
        if (gravity)
        {
            s.vx[p] += g.x * dt;
            s.vy[p] += g.y * dt;
            s.vz[p] += g.z * dt;
        }
    }
    for (uint32_t p = 0; p < d.GetCount(); ++p)
    {
        // The whole part of u picks the sample and the fraction blends towards the next. With u =
        // 2.25, i is 2 and f is 0.25. A negative u behaves differently, as the cast truncates
        // towards zero while Floor rounds down: -0.25 gives i = 0 and f = 0.75.
        const float u = d.age[p] * emitter.GetSampleRate();
        const int32_t i = static_cast<int32_t>(u);
        const float f = u - Floor(u);
        float v[7];
        for (int k = 0; k < 7; ++k)
        {
            // The first sample can stand for the whole curve only because the test builds a
            // constant curve for each clear bit.
            v[k] = (flags & (1u << k)) ? curves[k]->SampleAt(i, f) : curves[k]->GetSamples()[0];
        }
        const float speed = (flags & 1) ? v[0] * dt : v[0] * dt;
        s.px[p] += s.vx[p] * speed;
        s.py[p] += s.vy[p] * speed;
        s.pz[p] += s.vz[p] * speed;
        // Size is set afresh from the base size, whereas position and rotation accumulate from
        // step to step.
        s.size[p] = d.baseSize[p] * v[2];
        s.rotation[p] += d.rotationRate[p] * ((flags & 2) ? dt * v[1] : v[1] * dt);
        const float initial[4] = {d.red[p], d.green[p], d.blue[p], d.alpha[p]};
        float channel[4];
        for (int k = 0; k < 4; ++k)
        {
            // The grouping matters: float multiplication is not associative, so the two products
            // can differ in the last bit. Sampled channels multiply curve by tint first and then
            // the initial colour; constant ones fold tint and curve together first.
            channel[k] = (flags & (8u << k)) ? v[3 + k] * tint[k] * initial[k] : initial[k] * (tint[k] * v[3 + k]);
        }
        s.packed[p] = Colour::ToArgb(Colour(channel[0], channel[1], channel[2], channel[3]));
    }
}

// Comparing bit patterns tells 0.0 from -0.0 and lets identical NaNs match, which float equality
// would not. A mismatch ends this call only, so the test goes on to the next column.
void ExpectSameBits(const std::vector<float>& a, const std::vector<float>& b, uint32_t flags, const char* what)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t p = 0; p < a.size(); ++p)
    {
        ASSERT_EQ(FloatBits(a[p]), FloatBits(b[p])) << what << " of particle " << p << ", variant " << flags;
    }
}
} // namespace

TEST(UpdateVariants, AllOneHundredAndTwentyEightMatchTheGenericUpdate)
{
    ParticleRecords records;
    // The fixed seed repeats the same sequence on each run, so a failing variant can be
    // reproduced.
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto value = [&](float low, float high) { return low + (high - low) * unit(random); };
    for (uint32_t flags = 0; flags < 128; ++flags)
    {
        // Sampled curves vary (two segments with random values); the others are constant.
        auto curve = [&](uint32_t bit) -> BezierCurve*
        {
            if ((flags & bit) == 0)
            {
                return records.Constant(value(0.0f, 2.0f));
            }
            // Seven points make two cubic segments that share the one at 0.5.
            return records.Curve({{0.0f, value(0, 2)}, {0.1f, value(0, 2)}, {0.3f, value(0, 2)}, {0.5f, value(0, 2)},
                                  {0.6f, value(0, 2)}, {0.8f, value(0, 2)}, {1.0f, value(0, 2)}});
        };
        ParticleEmitterConfiguration* c = records.BoundEmitter(0.0f);
        c->SetSpeedOverLife(curve(kSampleSpeed));
        c->SetRotationOverLife(curve(kSampleRotation));
        c->SetSizeOverLife(curve(kSampleSize));
        c->SetColourOverLife(
            records.ColourOf(curve(kSampleRed), curve(kSampleGreen), curve(kSampleBlue), curve(kSampleAlpha)));
        c->SetGravity(Vector3(value(-1, 1), value(-1, 1), value(-1, 1)));

        ParticleEmitter emitter(c);
        // The emitter derives its variant from the curves, so this confirms they produce the flags
        // GenericUpdate is about to be given.
        ASSERT_EQ(emitter.GetUpdateVariant(), flags);
        emitter.SetColour(Colour(value(0, 1.5f), value(0, 1.5f), value(0, 1.5f), value(0, 1.5f)));
        ParticleData& d = emitter.GetParticles();
        const uint32_t count = 1 + random() % 23; // odd counts reach the remainder loops
        d.Reserve(count);
        for (uint32_t p = 0; p < count; ++p)
        {
            d.Add({{value(-5, 5), value(-5, 5), value(-5, 5)},
                   {value(-5, 5), value(-5, 5), value(-5, 5)},
                   value(0, 3),
                   0.0f,
                   value(-0.1f, 0.99f),
                   value(0.1f, 3),
                   value(-4, 4),
                   value(-4, 4),
                   {value(0, 1), value(0, 1), value(0, 1), value(0, 1)}});
        }
        emitter.Update(0.0f); // sets the sample rate, ages nothing, spawns nothing
        const float dt = value(0.001f, 0.05f);
        // The copy is taken after Update has set the sample rate and before the tested function
        // runs, so both updates start from the same state.
        Snapshot expected = Take(d);
        GenericUpdate(emitter, flags, dt, expected);
        GetEmitterUpdateFunction(flags)(emitter, dt);
        const Snapshot actual = Take(d);
        ExpectSameBits(actual.px, expected.px, flags, "x");
        ExpectSameBits(actual.py, expected.py, flags, "y");
        ExpectSameBits(actual.pz, expected.pz, flags, "z");
        ExpectSameBits(actual.vx, expected.vx, flags, "velocity x");
        ExpectSameBits(actual.vy, expected.vy, flags, "velocity y");
        ExpectSameBits(actual.vz, expected.vz, flags, "velocity z");
        ExpectSameBits(actual.size, expected.size, flags, "size");
        ExpectSameBits(actual.rotation, expected.rotation, flags, "rotation");
        // Packed colours are integers, so plain equality is already exact.
        ASSERT_EQ(actual.packed, expected.packed) << "variant " << flags;
    }
}

// One emitter: spawning, ageing, removal, spawners, directions and the choice of update variant.
#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include "Particles/EmitterUpdate.h"
#include "Particles/ParticleModule.h"

#include <cmath>

namespace
{
// The emitters are locals of the tests, so they are gone before m_records deletes the
// configurations they point to.
class Emitters : public ::testing::Test
{
protected:
    // Runs frames and answers how many particles each spawned (none die in these runs).
    std::vector<uint32_t> SpawnsPerFrame(ParticleEmitter& emitter, float dt, int frames)
    {
        std::vector<uint32_t> spawned;
        for (int i = 0; i < frames; ++i)
        {
            // The difference is unsigned and counts births minus deaths. A particle dying in the
            // frame would hide a birth or wrap the result, hence the life of 100 s in the tests
            // that call this.
            const uint32_t before = emitter.GetParticleCount();
            emitter.Update(dt);
            spawned.push_back(emitter.GetParticleCount() - before);
        }
        return spawned;
    }

    ParticleRecords m_records;
    ParticleAnchor m_anchor;
};
} // namespace

TEST_F(Emitters, RateEightAtThirtySecondsSpawnsEveryFourthFrameUntilTheSpawnerEnds)
{
    // Rate 8 times 0.03125 s is a quarter particle a frame. Both numbers are exact in binary, so
    // no rounding moves a spawn to a neighbouring frame. The first particle comes in frame 1, then
    // 5, 9 and so on up to 29, eight in total.
    ParticleEmitterConfiguration* c = m_records.BoundEmitter(8.0f);
    c->SetParticleLifeTime(m_records.Fixed(100.0f));
    ParticleEmitter emitter(c);
    emitter.AddSpawner(&m_anchor);
    const std::vector<uint32_t> spawned = SpawnsPerFrame(emitter, 0.03125f, 40);
    for (int frame = 1; frame <= 40; ++frame)
    {
        // The spawner's time passes 1 s in frame 33 and it goes.
        const uint32_t expected = (frame <= 32 && frame % 4 == 1) ? 1u : 0u;
        // Frame 33 would be due by the pattern, but the spawner's time is then 1.03125 s, and it
        // goes without spawning.
        EXPECT_EQ(spawned[frame - 1], expected) << "frame " << frame;
    }
    EXPECT_TRUE(emitter.GetSpawners().IsEmpty());
    // Dropping the spawner also gives back its reference to the anchor, although the emitter
    // itself still exists.
    EXPECT_EQ(m_anchor.referenceCount, 0u);
}

TEST_F(Emitters, ALongFrameSpawnsAtMostAThirtiethOfASecondsWorth)
{
    ParticleEmitterConfiguration* c = m_records.BoundEmitter(100.0f);
    c->SetParticleLifeTime(m_records.Fixed(100.0f));
    ParticleEmitter emitter(c);
    emitter.AddSpawner(&m_anchor);
    // Each 0.5 s frame counts as 1/30 s for spawning, which is 3.33 particles at rate 100. The
    // running total is 3.33 and then 6.67; rounded up, that is 4 and then 7, so the second frame
    // adds 3.
    EXPECT_EQ(SpawnsPerFrame(emitter, 0.5f, 2), (std::vector<uint32_t>{4, 3}));
    // Its time is exactly "EmitterLifeTime": not expired yet.
    EXPECT_EQ(emitter.GetSpawners().Size(), 1u);
    // The cap applies to spawning alone: the spawner's time moves on by the full 0.5 s each frame.
    // It has to pass the limit, not just reach it, before the spawner is dropped.
    EXPECT_EQ(emitter.GetSpawners()[0].time, 1.0f);
    emitter.Update(0.01f);
    EXPECT_TRUE(emitter.GetSpawners().IsEmpty());
}

TEST_F(Emitters, AZeroLifeLastsOneHundredthOfASecond)
{
    ParticleEmitterConfiguration* c = m_records.BoundEmitter(100.0f);
    // A life of 0 has no finite inverse. The emitter puts 0.01 s in its place, which the inverse
    // of 100 below shows.
    c->SetParticleLifeTime(m_records.Fixed(0.0f));
    // The spawner is still there at 0.01 s and past its end at 0.019 or 0.02 s. The second update
    // therefore adds no particle, and the count tells the fate of the first one alone.
    c->SetEmitterLifeTime(0.015f);
    for (float second : {0.009f, 0.01f})
    {
        ParticleEmitter emitter(c);
        emitter.AddSpawner(&m_anchor);
        emitter.Update(0.01f);
        ASSERT_EQ(emitter.GetParticleCount(), 1u);
        EXPECT_EQ(emitter.GetParticles().inverseLifeTime[0], 100.0f);
        emitter.Update(second);
        // The particle's age starts with the second update: 0.009 s leaves it alive, and 0.01 s
        // completes its life.
        EXPECT_EQ(emitter.GetParticleCount(), second >= 0.01f ? 0u : 1u) << second;
    }
}

TEST_F(Emitters, RemovingSwapsTheLastParticleIntoEveryArray)
{
    ParticleData data;
    for (int i = 0; i < 3; ++i)
    {
        const float v = static_cast<float>(i + 1);
        // Row i holds i + 1 in its float fields, apart from the age, which is a tenth of that.
        // After the removal each slot then shows which row its value came from.
        data.Add({{v, v, v}, {v, v, v}, v, v, 0.1f * v, v, v, v, {v, v, v, v}});
        // The packed colour is not among the values passed to Add, so it is filled in separately.
        data.packedColour[i] = 0x100u * (i + 1);
    }
    // The test does not choose the ids, so the last one is noted before its row moves.
    const uint32_t lastId = data.id[2];
    // Rows 1, 2, 3 become 3, 2: the last row fills the hole and the middle one stays. The order of
    // particles is not kept, and an index held across a removal may name another particle.
    data.Remove(0);
    ASSERT_EQ(data.GetCount(), 2u);
    // An array added to ParticleData must be listed here too. One that Remove forgot would
    // otherwise pair a particle with another's value unnoticed.
    const Vector<float>* arrays[] = {&data.positionX, &data.positionY, &data.positionZ, &data.velocityX,
                                     &data.velocityY, &data.velocityZ, &data.baseSize,  &data.size,
                                     &data.inverseLifeTime, &data.rotationRate, &data.rotation, &data.red,
                                     &data.green, &data.blue, &data.alpha};
    for (const Vector<float>* array : arrays)
    {
        EXPECT_EQ((*array)[0], 3.0f);
        EXPECT_EQ((*array)[1], 2.0f);
    }
    EXPECT_EQ(data.age[0], 0.3f);
    EXPECT_EQ(data.id[0], lastId);
    EXPECT_EQ(data.packedColour[0], 0x300u);
}

TEST_F(Emitters, ReservingDoublesAndKeepsFourSpare)
{
    ParticleData data;
    EXPECT_EQ(data.GetCapacity(), 100u);
    EXPECT_EQ(data.positionX.Size(), 104u);
    // The new capacity is twice the count asked for, 2 * 202 = 404, not twice the old capacity of
    // 100. The arrays then hold 408 with the spare four.
    data.Reserve(202);
    EXPECT_EQ(data.GetCapacity(), 404u);
    for (uint32_t curve = 0; curve < kCurveScratchCount; ++curve)
    {
        // The curve scratch arrays are shared by emitters, not part of this data, and may already
        // be larger from earlier use. The test therefore asks for at least 408.
        EXPECT_GE(GetCurveScratch(curve).Size(), 408u);
    }
}

TEST_F(Emitters, StatesOfLife)
{
    // Without a configuration the emitter counts as dead, and an update must return without
    // reading through the null pointer.
    ParticleEmitter none(nullptr);
    EXPECT_FALSE(none.IsAlive());
    none.Update(0.1f);

    // Unbound: alive, not run, not drawn.
    ParticleEmitterConfiguration* waiting = m_records.Emitter();
    ParticleEmitter early(waiting);
    early.AddSpawner(&m_anchor);
    early.Update(0.5f);
    EXPECT_TRUE(early.IsAlive());
    EXPECT_EQ(early.GetParticleCount(), 0u);
    EXPECT_FALSE(early.IsDrawable());
    // The update before binding does not use up the first-update state, which is still there when
    // the configuration gets bound.
    EXPECT_TRUE(early.IsFirstUpdate());

    // Without a texture, or with a render mode other than 0 and 1, nothing is drawn.
    ParticleEmitterConfiguration* c = m_records.BoundEmitter();
    c->SetRenderMode(2);
    ParticleEmitter running(c);
    running.AddSpawner(&m_anchor);
    running.Update(0.5f);
    EXPECT_GT(running.GetParticleCount(), 0u);
    EXPECT_FALSE(running.IsDrawable());

    // A configuration missing a curve never runs and keeps nothing alive.
    ParticleEmitterConfiguration* broken = m_records.BoundEmitter();
    // The curve is taken away after binding. Being bound is thus not enough to run, and unlike the
    // unbound case the spawner does not keep the emitter alive, so a system would not wait for it
    // forever.
    broken->SetSizeOverLife(nullptr);
    ParticleEmitter lame(broken);
    lame.AddSpawner(&m_anchor);
    lame.Update(0.5f);
    EXPECT_EQ(lame.GetParticleCount(), 0u);
    EXPECT_FALSE(lame.IsAlive());
}

TEST_F(Emitters, GatheringMatchesBlendModeAndPath)
{
    ParticleEmitterConfiguration* c = m_records.BoundEmitter();
    c->SetBlendMode(3);
    ParticleEmitter emitter(c);
    Vector<ParticleEmitter*> list;
    // The first two calls each get one argument wrong, the path and then the blend mode. The
    // emitter has no particles and no texture at this point, so gathering goes by mode and path,
    // not by whether there is something to draw.
    emitter.Gather(list, 3, false);
    EXPECT_TRUE(list.IsEmpty());
    emitter.Gather(list, 1, true);
    EXPECT_TRUE(list.IsEmpty());
    emitter.Gather(list, 3, true);
    EXPECT_EQ(list.Size(), 1u);
}

TEST_F(Emitters, ChildRatesFollowTheQuality)
{
    // Only an emitter marked as a child is slowed: 0.85 of the rate at quality 0, 0.9 at 1 and the
    // full rate from 2 upwards, where 5 acts like 2.
    struct Case
    {
        int quality;
        bool child;
        uint32_t spawned;
    };
    // Rate 100 over 0.2 s (six frames of a thirtieth): 20, 17 at 0.85, 18 at 0.9.
    const Case cases[] = {{0, true, 17}, {1, true, 18}, {2, true, 20}, {5, true, 20}, {0, false, 20}};
    for (const Case& c : cases)
    {
        ParticleEmitterConfiguration* configuration = m_records.BoundEmitter(100.0f);
        configuration->SetParticleLifeTime(m_records.Fixed(100.0f));
        ParticleEmitter emitter(configuration);
        if (c.child)
        {
            emitter.SetChildFlag();
        }
        emitter.AddSpawner(&m_anchor);
        SetParticleQuality(c.quality);
        for (int i = 0; i < 6; ++i)
        {
            // A step of exactly 1/30 s sits at the spawning limit, so the cap on long frames takes
            // nothing away from the rate.
            emitter.Update(1.0f / 30.0f);
        }
        // Six float steps of 1/30 s may add up to slightly more or less than 0.2 s, which can tip
        // the rounding by one particle.
        EXPECT_NEAR(emitter.GetParticleCount(), c.spawned, 1u) << c.quality << " " << c.child;
    }
    // The quality is shared by all emitters, so it is set back for the tests that follow.
    SetParticleQuality(0);
}

TEST_F(Emitters, DirectionsInACone)
{
    // No spread gives the direction itself, up to the fast cosine of 0 (a hair below 1); along x
    // the side axis comes from z.
    for (const Vector3& v : {Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, -1, 0)})
    {
        const Vector3 d = ParticleEmitter::RandomDirectionInCone(v, 0.0f);
        EXPECT_NEAR(d.x, v.x, 1e-3f);
        EXPECT_NEAR(d.y, v.y, 1e-3f);
        EXPECT_NEAR(d.z, v.z, 1e-3f);
        // A side axis of length zero would turn into NaN when normalised, which is the risk for a
        // direction parallel to the axis it is derived from.
        EXPECT_FALSE(std::isnan(d.x + d.y + d.z));
    }
    // A fixed seed gives the same 200 directions on each run.
    Core::srand(3);
    for (int i = 0; i < 200; ++i)
    {
        const Vector3 d = ParticleEmitter::RandomDirectionInCone(Vector3(0, 0, 1), 0.5f);
        EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-4f);
        // With the cone around +z, d.z is the cosine of the angle off the axis, so it stays at or
        // above cos 0.5, about 0.878. The spread is thus the angle from the axis to the rim, in
        // radians. The limit uses the particle cosine so that its approximation error is on both
        // sides.
        EXPECT_GE(d.z, ParticleCos(0.5f) - 1e-5f);
    }
}

TEST_F(Emitters, TheVariantFollowsWhichCurvesVary)
{
    ParticleEmitterConfiguration* c = m_records.BoundEmitter();
    ParticleEmitter emitter(c);
    EXPECT_EQ(emitter.GetUpdateVariant(), 0u);
    c->SetSizeOverLife(m_records.Line(1.0f, 0.0f));
    // The emitter already existed when the curve changed, so the variant follows the present state
    // of the configuration and is not fixed at construction.
    EXPECT_EQ(emitter.GetUpdateVariant(), 4u);
    c->GetColourOverLife()->SetAlpha(m_records.Line(1.0f, 0.0f));
    c->GetColourOverLife()->SetGreen(m_records.Line(1.0f, 0.0f));
    c->SetSpeedOverLife(m_records.Line(1.0f, 0.0f));
    // 85 is 64 + 16 + 4 + 1. Size accounts for the 4; alpha, green and speed share the other three
    // bits, and curves left constant set none.
    EXPECT_EQ(emitter.GetUpdateVariant(), 85u);
}

TEST_F(Emitters, ConstantCurvesScaleSizeAndColour)
{
    ParticleEmitterConfiguration* c = m_records.BoundEmitter(10.0f);
    c->SetInitialSize(m_records.Fixed(2.0f));
    c->SetSizeOverLife(m_records.Constant(0.5f));
    c->SetInitialColour(m_records.Colour4Of(m_records.Fixed(1.0f), m_records.Fixed(0.5f), m_records.Fixed(0.0f),
                                            m_records.Fixed(1.0f)));
    c->SetColourOverLife(m_records.ColourOf(m_records.Constant(0.5f), m_records.Constant(1.0f),
                                            m_records.Constant(1.0f), m_records.Constant(1.0f)));
    ParticleEmitter emitter(c);
    emitter.SetColour(Colour(1.0f, 1.0f, 1.0f, 0.5f));
    emitter.AddSpawner(&m_anchor);
    emitter.Update(0.1f);
    ASSERT_EQ(emitter.GetParticleCount(), 1u);
    // Initial size 2 times curve 0.5 times 0.8 gives 0.8. The factor 0.8 is not set by this test;
    // the emitter applies it to sizes itself.
    EXPECT_EQ(emitter.GetParticles().size[0], 2.0f * 0.8f * 0.5f);
    // Each channel is initial colour times curve times emitter colour: red 1 * 0.5 * 1, green 0.5
    // * 1 * 1, blue 0 and alpha 1 * 1 * 0.5.
    EXPECT_EQ(emitter.GetParticles().packedColour[0], Colour::ToArgb(Colour(0.5f, 0.5f, 0.0f, 0.5f)));
}

TEST_F(Emitters, GravityActsAlikeAtEveryFrameRate)
{
    struct Case
    {
        float gravity;
        bool acts;
    };
    // Whether gravity acts depends on its strength, not on the step it adds in a frame. At 144
    // frames a second, 0.2 adds only about 0.0014 each time and still acts, while 0.003 is ignored
    // at both rates.
    const Case cases[] = {{0.3f, true}, {0.2f, true}, {0.003f, false}};
    for (const Case& c : cases)
    {
        float speeds[2];
        int slot = 0;
        for (int fps : {60, 144})
        {
            ParticleEmitterConfiguration* configuration = m_records.BoundEmitter(1.0f);
            configuration->SetParticleLifeTime(m_records.Fixed(100.0f));
            // With no speed of its own, the particle's velocity comes from gravity alone.
            configuration->SetInitialSpeed(m_records.Fixed(0.0f));
            configuration->SetGravity(Vector3(0.0f, -c.gravity, 0.0f));
            ParticleEmitter emitter(configuration);
            emitter.AddSpawner(&m_anchor);
            for (int frame = 0; frame < fps; ++frame)
            {
                emitter.Update(1.0f / static_cast<float>(fps));
            }
            // After one second the speed equals the gravity, as 60 steps of 0.3 / 60 make 0.3. The
            // frame that spawns the particle counts as well: one step fewer would give 0.295, far
            // outside the tolerance.
            speeds[slot++] = emitter.GetParticles().velocityY[0];
        }
        for (float speed : speeds)
        {
            EXPECT_NEAR(speed, c.acts ? -c.gravity : 0.0f, 1e-4f) << c.gravity;
        }
    }
}

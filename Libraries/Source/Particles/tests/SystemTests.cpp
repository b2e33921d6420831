// Whole effects: the emitter tree, restarts, hiding, rebuilding on record changes, the ends of
// looping children and stopped trails, and a seeded run against its stored dump.
#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include "Core/ResourceScope.h"
#include "Particles/ParticleModule.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
class Systems : public ::testing::Test
{
protected:
    // The quality is global and the seeded run changes it, so it is put back for the tests that
    // follow.
    void TearDown() override { SetParticleQuality(0); }

    // Updates until the system ends; the number of frames it took, or -1 when it ran them all.
    static int FramesUntilEnd(ParticleSystem& system, float dt, int frames)
    {
        // Counts from 1, so a system that ends gives a positive number and a check for greater
        // than 0 also rejects the -1 of one that never ended.
        for (int frame = 1; frame <= frames; ++frame)
        {
            system.Update(dt);
            if (!system.IsAlive())
            {
                return frame;
            }
        }
        return -1;
    }

    ParticleRecords m_records;
};

class LostListener
{
public:
    // Counts instead of setting a flag, so that a second notification would be noticed.
    void OnLost() { ++calls; }
    int calls = 0;
};
} // namespace

TEST_F(Systems, EmittersFormATreeAndChildrenSpawnFromParentParticles)
{
    ParticleEmitterConfiguration* a = m_records.BoundEmitter(10.0f);
    ParticleEmitterConfiguration* b = m_records.BoundEmitter(10.0f);
    ParticleEmitterConfiguration* c = m_records.BoundEmitter(10.0f);
    // The child has to be listed before the system is built, as the tree is made from the records
    // at that point.
    a->m_children.PushBack(c);
    ParticleSystem system(m_records.System({a, b}));

    const Vector<ParticleEmitter*>& emitters = system.GetEmitters();
    ASSERT_EQ(emitters.Size(), 3u);
    // The flat list is depth first: a, its child c, then b. The root list skips c, so its second
    // entry is the third emitter.
    EXPECT_EQ(emitters[0]->GetConfiguration(), a);
    EXPECT_EQ(emitters[1]->GetConfiguration(), c);
    EXPECT_EQ(emitters[2]->GetConfiguration(), b);
    ASSERT_EQ(system.GetRootEmitters().Size(), 2u);
    EXPECT_EQ(system.GetRootEmitters()[1], emitters[2]);
    EXPECT_TRUE(emitters[1]->IsChild());
    EXPECT_FALSE(emitters[0]->IsChild());
    // A root starts with a spawner of its own. A child has none until its parent has particles for
    // it to spawn from.
    EXPECT_TRUE(emitters[1]->GetSpawners().IsEmpty());
    EXPECT_EQ(emitters[0]->GetSpawners().Size(), 1u);

    system.Update(0.25f);
    const uint32_t parents = emitters[0]->GetParticleCount();
    EXPECT_GT(parents, 0u);
    // One spawner in the child and one anchor in the parent for each living parent particle.
    EXPECT_EQ(emitters[1]->GetSpawners().Size(), parents);
    EXPECT_EQ(emitters[0]->GetAnchors().Size(), parents);
}

TEST_F(Systems, AChildListedByTwoParentsIsBuiltTwiceAndFedOnce)
{
    ParticleEmitterConfiguration* a = m_records.BoundEmitter(10.0f);
    ParticleEmitterConfiguration* b = m_records.BoundEmitter(10.0f);
    ParticleEmitterConfiguration* c = m_records.BoundEmitter(10.0f);
    c->SetShouldLoop(true);
    a->m_children.PushBack(c);
    b->m_children.PushBack(c);
    ParticleSystem system(m_records.System({a, b}));
    const Vector<ParticleEmitter*>& emitters = system.GetEmitters();
    ASSERT_EQ(emitters.Size(), 4u); // A, C, B, C
    system.Update(0.25f);
    // The first C, looping but fed by nobody, neither lives nor keeps the effect alive.
    EXPECT_FALSE(emitters[1]->IsAlive());
    EXPECT_EQ(emitters[1]->GetSpawners().Size(), 0u);
    // The second C, built under b, receives the spawners for the particles of both parents; the
    // first one stays without.
    EXPECT_EQ(emitters[3]->GetSpawners().Size(), emitters[0]->GetParticleCount() + emitters[2]->GetParticleCount());
    // 200 frames of 0.1 s are 20 s. C is set to loop, so without the rule that unfed children do
    // not count, the effect would run through them and return -1.
    EXPECT_GT(FramesUntilEnd(system, 0.1f, 200), 0);
}

TEST_F(Systems, ACycleOfChildrenIsNotFollowed)
{
    ParticleEmitterConfiguration* a = m_records.BoundEmitter(10.0f);
    ParticleEmitterConfiguration* b = m_records.BoundEmitter(10.0f);
    a->m_children.PushBack(b);
    b->m_children.PushBack(a);
    a->m_children.PushBack(a);
    ParticleSystem system(m_records.System({a}));
    // a already stands above both entries that name it, so they are dropped: a keeps its single
    // child b, and b has none. Following them would recurse without end. A record met again on
    // another branch is still built, as the shared child above shows.
    ASSERT_EQ(system.GetEmitters().Size(), 2u);
    EXPECT_EQ(system.GetEmitters()[0]->GetChildren().Size(), 1u);
    EXPECT_TRUE(system.GetEmitters()[1]->GetChildren().IsEmpty());
    EXPECT_GT(FramesUntilEnd(system, 0.1f, 100), 0);
}

TEST_F(Systems, HiddenCountsNothingButMayStillBeAlive)
{
    ParticleSystemConfiguration* configuration = m_records.System({m_records.BoundEmitter(10.0f)});
    ParticleSystem system(configuration);
    system.Update(0.5f);
    EXPECT_GT(system.GetParticleCount(), 0u);
    // Hiding takes effect at once, without an update, on the count and on Gather. The particles
    // remain, so the system is still alive and appears again when shown.
    configuration->SetHidden(true);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_TRUE(system.IsAlive());
    Vector<ParticleEmitter*> list;
    system.Gather(list, 1, true);
    EXPECT_TRUE(list.IsEmpty());
    configuration->SetHidden(false);
    system.Gather(list, 1, true);
    EXPECT_EQ(list.Size(), 1u);
}

TEST_F(Systems, TheTransformPlacesNewParticlesInTheSameFrame)
{
    ParticleEmitterConfiguration* e = m_records.BoundEmitter(30.0f);
    // With no speed the particles stay where they were born, so a position shows the transform in
    // force at birth.
    e->SetInitialSpeed(m_records.Fixed(0.0f));
    ParticleSystem system(m_records.System({e}));
    system.Update(1.0f / 30.0f);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    system.SetTransform(Matrix4x4::Translation(5.0f, 0.0f, 0.0f));
    system.Update(1.0f / 30.0f);
    const ParticleData& d = system.GetEmitters()[0]->GetParticles();
    ASSERT_EQ(d.GetCount(), 2u);
    // One particle is born per frame, as 30 a second times 1/30 s is 1. The first keeps its old
    // place, so living particles do not follow the system, and the second already uses the
    // transform set just before the update.
    EXPECT_EQ(d.positionX[0], 0.0f);
    EXPECT_EQ(d.positionX[1], 5.0f);
}

TEST_F(Systems, RestartBringsAFinishedSystemBack)
{
    ParticleSystem system(m_records.System({m_records.BoundEmitter(10.0f)}));
    EXPECT_GT(FramesUntilEnd(system, 0.1f, 100), 0);
    system.Restart();
    EXPECT_TRUE(system.IsAlive());
    system.Update(0.1f);
    // 10 a second for 0.1 s gives exactly one particle, so nothing from the first run is carried
    // over.
    EXPECT_EQ(system.GetParticleCount(), 1u);
}

TEST_F(Systems, RecordChangesRebuildEverything)
{
    ParticleEmitterConfiguration* a = m_records.BoundEmitter(10.0f);
    ParticleEmitterConfiguration* b = m_records.BoundEmitter(10.0f);
    ParticleEmitterConfiguration* c = m_records.BoundEmitter(10.0f);
    ParticleSystemConfiguration* configuration = m_records.System({a, b});
    ParticleSystem system(configuration);
    // Fills the system before each change, so that a count of 0 afterwards proves a rebuild. An
    // ASSERT inside a lambda leaves only the lambda, not the test.
    auto run = [&]
    {
        system.Update(0.3f);
        ASSERT_GT(system.GetParticleCount(), 0u);
    };

    run();
    configuration->InsertEmitter(1, c);
    // The rebuild happens inside the record's call, before the next update, and the old particles
    // go with the old emitters.
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_EQ(system.GetEmitters().Size(), 3u);

    run();
    configuration->EraseEmitters(0, 1);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    ASSERT_EQ(system.GetEmitters().Size(), 2u);
    EXPECT_EQ(system.GetEmitters()[0]->GetConfiguration(), c);

    run();
    // Destroying an emitter record that is still listed takes it out of the system's record too,
    // leaving c alone.
    m_records.Destroy(b);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    ASSERT_EQ(system.GetEmitters().Size(), 1u);
    EXPECT_EQ(system.GetEmitters()[0]->GetConfiguration(), c);
    // The rebuilt root has its spawner again and can start without a call to Restart.
    EXPECT_EQ(system.GetEmitters()[0]->GetSpawners().Size(), 1u);

    LostListener listener;
    auto lost = MakeDelegate(&listener, &LostListener::OnLost);
    system.ConnectConfigurationLost(lost);
    m_records.Destroy(configuration);
    // The listener hears of the loss once, and by then or shortly after the system has dropped its
    // pointer to the record.
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(system.GetConfiguration(), nullptr);
    EXPECT_FALSE(system.IsAlive());
    EXPECT_EQ(system.GetParticleCount(), 0u);
    // There is nothing to compare here; the update just has to get through without a
    // configuration.
    system.Update(0.1f);
}

TEST_F(Systems, WithoutAConfigurationTheSystemIsInert)
{
    ResourceScope* scope = ResourceScope::Create(HashText("Game"));
    ParticleSystem* made = nullptr;
    // No record has this name, yet the factory still hands out a system, one without emitters or
    // particles that the caller deletes.
    ParticleSystemFactory().Create(made, scope, HashText("nothing"), HashText("Effects"));
    ASSERT_NE(made, nullptr);
    made->Update(0.1f);
    EXPECT_FALSE(made->IsAlive());
    EXPECT_EQ(made->GetParticleCount(), 0u);
    EXPECT_TRUE(made->GetEmitters().IsEmpty());
    delete made;
    delete scope;

    ParticleEmitterConfiguration* e = m_records.BoundEmitter(10.0f);
    // Null entries among the emitters and among the children are skipped, so only e is built.
    ParticleSystemConfiguration* withNull = m_records.System({nullptr, e});
    e->m_children.PushBack(nullptr);
    ParticleSystem system(withNull);
    EXPECT_EQ(system.GetEmitters().Size(), 1u);
}

TEST_F(Systems, ALoopingChildUnderAOneShotParentEnds)
{
    ParticleEmitterConfiguration* parent = m_records.BoundEmitter(10.0f);
    parent->SetParticleLifeTime(m_records.Fixed(0.5f));
    ParticleEmitterConfiguration* trail = m_records.BoundEmitter(20.0f);
    // The trail restarts every 0.2 s for as long as its spawners live. The parent does not loop,
    // and its particles, which carry the spawners, last 0.5 s.
    trail->SetShouldLoop(true);
    trail->SetEmitterLifeTime(0.2f);
    trail->SetParticleLifeTime(m_records.Fixed(0.3f));
    parent->m_children.PushBack(trail);
    ParticleSystem system(m_records.System({parent}));
    const int frames = FramesUntilEnd(system, 1.0f / 60.0f, 600);
    // At 60 frames a second the bounds are 1 s and 2.5 s. A loop that outlived its parent
    // particles would use up the 600 frames and return -1, which the lower bound rejects.
    EXPECT_GT(frames, 60);
    EXPECT_LT(frames, 150);
    EXPECT_TRUE(system.GetEmitters()[0]->GetAnchors().IsEmpty());
}

TEST_F(Systems, AStoppedLoopingTrailEnds)
{
    ParticleEmitterConfiguration* trail = m_records.BoundEmitter(30.0f);
    trail->SetShouldLoop(true);
    trail->SetEmitterLifeTime(0.5f);
    trail->SetParticleLifeTime(m_records.Fixed(0.4f));
    ParticleSystem system(m_records.System({trail}));
    // 300 frames are 5 s, or ten rounds of the 0.5 s emitter life, so a looping root does not end
    // by itself.
    EXPECT_EQ(FramesUntilEnd(system, 1.0f / 60.0f, 300), -1);
    system.Stop();
    const int frames = FramesUntilEnd(system, 1.0f / 60.0f, 300);
    EXPECT_GT(frames, 0);
    // 0.5 s and 0.4 s make 0.9 s, which is 54 frames; the limit of 60 leaves a small margin.
    EXPECT_LE(frames, 60); // the spawner's rest of 0.5 s, then the last particles' 0.4 s at most
    system.Restart();
    EXPECT_TRUE(system.IsAlive());
}

// A reference effect: a fountain with scattered births, varying curves, gravity and sparks from
// each drop, placed off the origin and tinted.
TEST_F(Systems, ASeededRunMatchesItsStoredDump)
{
    ParticleRecords& r = m_records;
    ParticleEmitterConfiguration* fountain = r.Emitter(40.0f);
    fountain->SetShouldLoop(true);
    fountain->SetEmitterLifeTime(2.0f);
    fountain->SetGravity(Vector3(0.0f, -3.0f, 0.0f));
    fountain->SetParticleLifeTime(r.Variation(r.Constant(1.5f), r.Constant(0.5f)));
    fountain->SetInitialDirection(r.Direction(r.Variation(r.Constant(0.0f), r.Constant(3.1f)),
                                              r.Variation(r.Constant(-1.2f), r.Constant(0.2f))));
    fountain->SetInitialDirectionSpreadAngle(r.Constant(0.2f));
    fountain->SetInitialSpeed(r.Variation(r.Line(3.0f, 5.0f), r.Constant(0.5f)));
    fountain->SetInitialSize(r.Variation(r.Constant(0.5f), r.Constant(0.1f)));
    fountain->SetInitialRotationRate(r.Variation(r.Constant(0.0f), r.Constant(2.0f)));
    fountain->SetInitialColour(r.Colour4Of(r.Variation(r.Constant(0.8f), r.Constant(0.2f)), r.Fixed(0.6f),
                                           r.Fixed(0.3f), r.Fixed(1.0f)));
    fountain->SetInitialPosition(r.Vector3Of(r.Variation(r.Constant(0.0f), r.Constant(0.3f)), r.Fixed(0.0f),
                                             r.Variation(r.Constant(0.0f), r.Constant(0.3f))));
    fountain->SetSizeOverLife(r.Curve({{0, 0.2f}, {0.2f, 1.5f}, {0.5f, 1.2f}, {1, 1}}));
    fountain->SetSpeedOverLife(r.Line(1.0f, 0.6f));
    fountain->SetColourOverLife(r.ColourOf(r.Constant(1.0f), r.Line(1.0f, 0.2f), r.Constant(1.0f), r.Line(1.0f, 0.0f)));
    ParticleEmitterConfiguration* sparks = r.Emitter(6.0f);
    sparks->SetEmitterLifeTime(0.3f);
    sparks->SetParticleLifeTime(r.Variation(r.Constant(0.4f), r.Constant(0.1f)));
    sparks->SetInitialDirectionSpreadAngle(r.Constant(0.6f));
    sparks->SetInitialSpeed(r.Fixed(0.5f));
    sparks->SetRotationOverLife(r.Line(1.0f, 3.0f));
    // Linked before either record is bound and before the system is built, so each fountain drop
    // feeds a spawner of sparks.
    fountain->m_children.PushBack(sparks);
    r.Bind(fountain);
    r.Bind(sparks);

    SetParticleQuality(1);
    // Seeding has to come before the system is built and run. The random numbers form one
    // sequence, so a change in how many are drawn, or in what order, alters the values that follow
    // and with them the dump.
    Core::srand(1234);
    ParticleSystem system(r.System({fountain}));
    system.SetTransform(Matrix4x4::Multiply(Matrix4x4::RotationY(0.4f), Matrix4x4::Translation(2.0f, 1.0f, -3.0f)));
    system.SetColour(Colour(1.0f, 0.9f, 0.8f, 1.0f));

    std::ostringstream dump;
    for (int frame = 1; frame <= 300; ++frame)
    {
        // Each seventh frame is twice as long, so the dump also covers an uneven frame rate.
        system.Update(frame % 7 == 0 ? 1.0f / 30.0f : 1.0f / 60.0f);
        if (frame == 200)
        {
            // Stops after this frame's update but before its line is written; the remaining 100
            // frames show the effect running out.
            system.Stop();
        }
        // Per frame: the counts, then an FNV-1a hash over every live particle's state.
        uint64_t hash = 0xCBF29CE484222325ull;
        // Feeds the word in lowest byte first by shifting, so the result does not depend on the
        // byte order of the machine.
        auto mix = [&](uint32_t word)
        {
            for (int b = 0; b < 4; ++b)
            {
                hash = (hash ^ ((word >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
            }
        };
        dump << frame;
        for (const ParticleEmitter* emitter : system.GetEmitters())
        {
            const ParticleData& d = emitter->GetParticles();
            // Particles and spawners are written in plain numbers beside the hash, so a difference
            // in counts can be told from one in values.
            dump << ' ' << d.GetCount() << '/' << emitter->GetSpawners().Size();
            for (uint32_t p = 0; p < d.GetCount(); ++p)
            {
                for (const Vector<float>* array : {&d.positionX, &d.positionY, &d.positionZ, &d.velocityX, &d.velocityY,
                                                   &d.velocityZ, &d.size, &d.age, &d.rotation})
                {
                    // Hashes the bit patterns, so there is no tolerance: a change in the last bit
                    // of one float, or in the order of the particles, gives another hash.
                    mix(FloatBits((*array)[p]));
                }
                mix(d.packedColour[p]);
            }
        }
        // A space, 16 hexadecimal digits and the closing zero need 18 characters, so 20 are
        // enough.
        char text[20];
        std::snprintf(text, sizeof text, " %016llX", static_cast<unsigned long long>(hash));
        dump << text << '\n';
    }
    EXPECT_FALSE(system.IsAlive()); // stopped at frame 200: everything has run out

    const std::string path = std::string(VELLMOOR_SOURCE_DIR) + "/Libraries/Source/Particles/tests/ReferenceEffect.txt";
    // Setting the variable to any value replaces the stored dump with this run's, and the
    // comparison below then passes by construction. Do it only when the change in behaviour is
    // intended.
    if (std::getenv("VELLMOOR_WRITE_DUMPS") != nullptr)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is opened for reading.
        std::ofstream(path) << dump.str();
    }
    std::ifstream stored(path);
    ASSERT_TRUE(stored.good()) << path;
    std::stringstream expected;
    expected << stored.rdbuf();
    std::istringstream actualLines(dump.str());
    std::istringstream expectedLines(expected.str());
    std::string actualLine;
    std::string expectedLine;
    while (std::getline(expectedLines, expectedLine))
    {
        // Comparing line by line stops at the first frame that differs, and the line starts with
        // its number. A run shorter than the stored one fails here.
        ASSERT_TRUE(std::getline(actualLines, actualLine));
        ASSERT_EQ(actualLine, expectedLine);
    }
    // The opposite case: the run must not have lines left over once the stored dump is used up.
    EXPECT_FALSE(std::getline(actualLines, actualLine));
}

// A record asking every emitter for a billion particles a second gets one budget for the system:
// each emitter once held a quarter of a million and reserved 100 MB for them.
TEST_F(Systems, EmittersShareOneBudgetOfParticles)
{
    std::vector<ParticleEmitterConfiguration*> flood;
    for (int i = 0; i < 2; ++i)
    {
        flood.push_back(m_records.BoundEmitter(1.0e9f));
    }
    ParticleSystem system(m_records.System(flood));
    for (int frame = 0; frame < 2; ++frame)
    {
        system.Update(1.0f / 30.0f);
        // At 1/30 s each emitter asks for over 33 million particles. The total has to equal the
        // budget in the first frame and stay there in the second, when the system is already full.
        EXPECT_EQ(system.GetParticleCount(), kMaxSystemParticles) << frame;
    }
    // Adds up capacities and not counts, since memory held in reserve is what the bound below
    // limits.
    uint32_t reserved = 0;
    for (const ParticleEmitter* emitter : system.GetEmitters())
    {
        reserved += emitter->GetParticles().GetCapacity();
    }
    // Twice the budget, and what each emitter reserves when it is made.
    EXPECT_LE(reserved, 2 * kMaxSystemParticles + 2 * 128);
    // The first emitter took the budget; the others hold none until its particles die.
    EXPECT_EQ(system.GetEmitters()[0]->GetParticleCount(), kMaxSystemParticles);
}

// Baked Bézier curves, colour curves, the scattering curves and the fast sine.
#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include "Core/FactoryRegistry.h"
#include "Core/Serialisable.h"
#include "Particles/ParticleModule.h"

#include <cmath>

namespace
{
class Curves : public ::testing::Test
{
protected:
    ParticleRecords m_records;
};

Vector<FloatPair> Points(const std::vector<FloatPair>& points)
{
    Vector<FloatPair> list;
    for (const FloatPair& point : points)
    {
        list.PushBack(point);
    }
    return list;
}
} // namespace

TEST_F(Curves, DefaultsAreTheFloatsNearestASixtiethAndItsReciprocal)
{
    BezierCurve curve(1);
    EXPECT_EQ(FloatBits(curve.GetSampleInterval()), 0x3C888889u);
    EXPECT_EQ(FloatBits(curve.GetSampleRate()), 0x426FFFFFu);
    EXPECT_FALSE(curve.IsBaked());
    EXPECT_TRUE(curve.GetSamples().IsEmpty());
}

TEST_F(Curves, EdgeCasesOfBakingAndEvaluating)
{
    // Values within 1e-5 of their neighbours: constant, (int)((end - start) * rate) + 2 samples,
    // the last one the last point's value.
    BezierCurve* flat = m_records.Curve({{0.0f, 2.0f}, {0.3f, 2.000009f}, {0.6f, 2.0f}, {1.0f, 2.000005f}});
    EXPECT_TRUE(flat->IsConstant());
    const float end = static_cast<float>(1.0 - 1.1920928955078125e-05);
    EXPECT_EQ(flat->GetEndTime(), end);
    const uint32_t expected = static_cast<uint32_t>(static_cast<int>(end * flat->GetSampleRate()) + 2);
    ASSERT_EQ(flat->GetSamples().Size(), expected);
    EXPECT_EQ(flat->GetSamples()[0], 2.0f);
    EXPECT_EQ(flat->GetSamples()[expected - 2], 2.0f);
    EXPECT_EQ(flat->GetSamples()[expected - 1], 2.000005f);

    // One point: constant, two samples, its value at any time.
    BezierCurve* single = m_records.Curve({{0.5f, 3.0f}});
    EXPECT_TRUE(single->IsConstant());
    EXPECT_EQ(single->GetSamples().Size(), 2u);
    for (float t : {-10.0f, 0.5f, 0.7f, 100.0f})
    {
        EXPECT_EQ(single->Evaluate(t), 3.0f) << t;
    }

    // A rise from 0 to 1 over one second: samples at accumulated sixtieths while t <= 1, then the end.
    BezierCurve* rise = m_records.Line(0.0f, 1.0f);
    EXPECT_FALSE(rise->IsConstant());
    uint32_t count = 0;
    for (float t = 0.0f; t <= 1.0f; t += rise->GetSampleInterval())
    {
        EXPECT_NEAR(rise->GetSamples()[count], t, 0.01f) << count;
        ++count;
    }
    EXPECT_EQ(rise->GetSamples().Size(), count + 1);
    EXPECT_EQ(rise->GetSamples()[count], 1.0f);

    // Clamped ends: the first sample before the start, the end time (never past the table) after.
    EXPECT_EQ(rise->Evaluate(-1.0f), rise->GetSamples()[0]);
    EXPECT_EQ(rise->Evaluate(0.0f), rise->GetSamples()[0]);
    EXPECT_EQ(rise->Evaluate(5.0f), rise->Evaluate(rise->GetEndTime()));
    EXPECT_NEAR(rise->Evaluate(5.0f), 1.0f, 0.011f);

    // An interval of 0.1 gives a rate of exactly 10 and a baked curve is baked again at once.
    rise->SetSampleInterval(0.1f);
    EXPECT_EQ(rise->GetSampleRate(), 10.0f);
    // Ten float additions of 0.1 overshoot 1: samples at 0 ... 0.9, then the end value.
    EXPECT_EQ(rise->GetSamples().Size(), 11u);

    // SampleAt reads the curve's own sample index - start index, clamped to the table.
    BezierCurve* late = m_records.Curve({{0.5f, 0.0f}, {0.6f, 0.1f}, {0.9f, 0.9f}, {1.0f, 1.0f}});
    EXPECT_EQ(late->GetStartIndex(), 29);
    const Vector<float>& s = late->GetSamples();
    EXPECT_EQ(late->SampleAt(0, 0.5f), s[0] + (s[1] - s[0]) * 0.5f);
    EXPECT_EQ(late->SampleAt(30, 0.25f), s[1] + (s[2] - s[1]) * 0.25f);
    const uint32_t n = static_cast<uint32_t>(s.Size());
    EXPECT_EQ(late->SampleAt(1000, 0.5f), s[n - 2] + (s[n - 1] - s[n - 2]) * 0.5f);
    EXPECT_EQ(late->SampleAt(29 + static_cast<int32_t>(n) - 1, 0.0f), s[n - 2]);
}

TEST_F(Curves, ClampingActsOnTheSamplesHeldThen)
{
    BezierCurve* curve = m_records.Curve({{0.0f, -0.1f}, {0.3f, 0.5f}, {0.6f, 0.5f}, {1.0f, 1.2f}});
    curve->ClampSamples(0.0f, 1.0f);
    EXPECT_EQ(curve->GetSamples()[0], 0.0f);
    EXPECT_EQ(curve->GetSamples()[curve->GetSamples().Size() - 1], 1.0f);
    curve->SetSampleInterval(0.05f); // bakes again, unclamped
    EXPECT_EQ(curve->GetSamples()[0], -0.1f);

    // The colour curve clamps its four channels; a channel shared with another owner is clamped for both.
    BezierCurve* bright = m_records.Constant(1.5f);
    ColourCurve* colour = m_records.ColourOf(bright, m_records.Constant(-2.0f), bright, m_records.Constant(0.25f));
    const Colour c = colour->Evaluate(0.5f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.a, 0.25f);
}

TEST_F(Curves, ValidityOfPointLists)
{
    struct Case
    {
        std::vector<FloatPair> points;
        bool valid;
    };
    const Case cases[] = {
        {{{0, 0}, {0.3f, 1}, {0.6f, 0}, {1, 1}}, true},
        {{{0, 0}, {0.3f, 1}, {0.6f, 0}, {1, 1}, {1.2f, 0}}, false},
        {{{0, 0}, {0.3f, 1}, {0.6f, 0}, {1, 1}, {1.2f, 0}, {1.4f, 1}}, false},
        {{{0, 0}, {0.3f, 1}, {0.6f, 0}, {1, 1}, {1.2f, 0}, {1.4f, 1}, {2, 0}}, true},
        {{{0, 0}, {0.3f, 1}, {0.6f, 0}, {1, 1}, {1.2f, 0}, {1.4f, 1}, {2, 0}, {2.5f, 1}}, false},
        {{{0, 0}, {-0.2f, 1}, {0.6f, 0}, {1, 1}}, false}, // the first handle lies before its anchor
        {{{0, 0}, {2.0f, 1}, {-1.0f, 0}, {1, 1}}, false}, // time turns back inside the segment
        {{{1, 0}, {1, 1}, {1, 0}, {1, 1}}, false},        // no time passes
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(BezierCurve::IsValid(Points(c.points)), c.valid) << c.points.size() << " points";
    }
}

TEST_F(Curves, ASegmentSearchAlreadyWithinToleranceKeepsItsParameter)
{
    const FloatPair segment[4] = {{0, 0}, {1.0f / 3, 1.0f / 3}, {2.0f / 3, 2.0f / 3}, {1, 1}};
    float u = 0.5f;
    EXPECT_FLOAT_EQ(BezierCurve::SolveSegment(segment, 0.505f, u), 0.5f);
    EXPECT_EQ(u, 0.5f);
    EXPECT_NEAR(BezierCurve::SolveSegment(segment, 0.8f, u), 0.8f, 0.01f);
    EXPECT_GT(u, 0.5f);
}

TEST_F(Curves, LoadingRejectsListsNoBakeCanUse)
{
    struct Case
    {
        std::vector<FloatPair> points;
        const char* why;
    };
    const Case cases[] = {
        {{}, "no control points"},
        {{{0, 0}, {1, 1}}, "whole number of segments"},
        {{{0, 0}, {0.3f, 1}, {0.6f, 0}, {1, 1}, {2, 5}}, "whole number of segments"},
        {{{0, 1}, {5e5f, 1}}, "cannot hold"},
        {{{1, 1}, {0, 1}}, "cannot hold"},
        // A handle far past the end: the bake would follow it for millions of samples.
        {{{0, 0}, {0, 1}, {0, 1}, {1e5f, 5}, {1e5f, 5}, {1e5f, 5}, {1, 0}}, "cannot hold"},
    };
    for (const Case& c : cases)
    {
        BezierCurve* curve = m_records.Make<BezierCurve>();
        curve->SetControlPoints(Points(c.points));
        try
        {
            curve->OnLoaded(&m_records.Table());
            ADD_FAILURE() << c.why;
        }
        catch (const FatalStop& stop)
        {
            EXPECT_NE(stop.text.find(c.why), std::string::npos) << stop.text;
            EXPECT_NE(stop.text.find("Damaged resource file: package"), std::string::npos) << stop.text;
        }
    }
    // Two points of one value are a constant curve and load.
    EXPECT_EQ(m_records.Curve({{0, 4}, {2, 4}})->Evaluate(1.0f), 4.0f);
}

// Each table alone is within bounds, but a package of many asked for gigabytes: a constant curve of
// two points over 17,000 s bakes a million samples (4 MB) from a few dozen bytes.
TEST_F(Curves, LoadingStopsWhereTheBakedTablesOfEveryCurvePassTheirLimit)
{
    const uint64_t before = BezierCurve::GetBakedSampleCount();
    uint64_t loaded = 0;
    std::string stopped;
    for (int i = 0; i < 40 && stopped.empty(); ++i)
    {
        BezierCurve* curve = m_records.Make<BezierCurve>();
        curve->SetControlPoints(Points({{0, 1}, {17000, 1}}));
        try
        {
            curve->OnLoaded(&m_records.Table());
            loaded = BezierCurve::GetBakedSampleCount() - before;
        }
        catch (const FatalStop& stop)
        {
            stopped = stop.text;
        }
    }
    EXPECT_NE(stopped.find("Damaged resource file: package"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("Curve 0x"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("past 16,777,216 samples"), std::string::npos) << stopped;
    EXPECT_LE(before + loaded, kMaxBakedCurveSamples);
    EXPECT_GT(before + loaded, kMaxBakedCurveSamples - 1100000);
}

TEST_F(Curves, VariationDrawsOncePerSampleAroundTheValue)
{
    VariationCurve* exact = m_records.Variation(m_records.Constant(5.0f), m_records.Constant(0.0f));
    Core::srand(7);
    EXPECT_EQ(exact->Sample(0.5f), 5.0f);
    const int next = Core::rand();
    Core::srand(7);
    Core::rand();
    EXPECT_EQ(Core::rand(), next); // one draw taken by the sample

    // A negative half-width spans the same interval as its magnitude.
    VariationCurve* positive = m_records.Variation(m_records.Constant(1.0f), m_records.Constant(0.5f));
    VariationCurve* negative = m_records.Variation(m_records.Constant(1.0f), m_records.Constant(-0.5f));
    for (int i = 0; i < 20; ++i)
    {
        Core::srand(100 + i);
        const float a = positive->SampleAt(0, 0.0f);
        Core::srand(100 + i);
        const float b = negative->SampleAt(0, 0.0f);
        EXPECT_GE(a, 0.5f);
        EXPECT_LE(a, 1.5f);
        EXPECT_NEAR(a, 2.0f - b, 1e-6f);
    }
}

TEST_F(Curves, DirectionsFromYawAndPitch)
{
    struct Case
    {
        float yaw, pitch;
        Vector3 direction;
    };
    const float halfPi = 1.5707964f;
    const Case cases[] = {
        {0.0f, 0.0f, {0, 0, 1}},
        {halfPi, 0.0f, {1, 0, 0}},
        {0.0f, halfPi, {0, -1, 0}},
        {-halfPi, 0.0f, {-1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        DirectionVariationCurve* curve = m_records.Direction(m_records.Fixed(c.yaw), m_records.Fixed(c.pitch));
        const Vector3 d = curve->SampleAt(0, 0.0f);
        EXPECT_NEAR(d.x, c.direction.x, 0.002f) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(d.y, c.direction.y, 0.002f) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(d.z, c.direction.z, 0.002f) << c.yaw << " " << c.pitch;
    }
}

TEST_F(Curves, ColourScatterClampsOnlyTheValueCurves)
{
    BezierCurve* value = m_records.Constant(1.4f);
    Colour4VariationCurve* colour = m_records.Colour4Of(m_records.Variation(value, m_records.Constant(0.5f)),
                                                        m_records.Fixed(0.5f), m_records.Fixed(0.5f),
                                                        m_records.Fixed(1.0f));
    EXPECT_EQ(value->Evaluate(0.0f), 1.0f);
    bool above = false;
    for (int i = 0; i < 50; ++i)
    {
        above = above || colour->SampleAt(0, 0.0f).r > 1.0f;
    }
    EXPECT_TRUE(above);
}

TEST(ParticleSine, ValuesAsStated)
{
    EXPECT_EQ(ParticleSin(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(ParticleSin(1.5707964f), 1.0f);
    EXPECT_NEAR(ParticleSin(1.0f), 0.84217f, 5e-5f);
    EXPECT_NEAR(ParticleSin(3.0f), 0.14009f, 5e-5f);
    EXPECT_EQ(ParticleCos(0.0f), ParticleSin(1.5707964f));
    for (float x : {0.3f, 1.0f, 2.5f, 3.1f})
    {
        EXPECT_NEAR(ParticleSin(x + 6.2831855f), ParticleSin(x), 1e-5f) << x;
        EXPECT_EQ(ParticleSin(-x), -ParticleSin(x)) << x;
    }
}

TEST(ParticleQuality, StoredAsGiven)
{
    EXPECT_EQ(SetParticleQuality(5), 5);
    EXPECT_EQ(GetParticleQuality(), 5);
    SetParticleQuality(0);
}

TEST_F(Curves, EmitterConfigurationDefaults)
{
    ParticleEmitterConfiguration c(1);
    EXPECT_EQ(c.GetBlendMode(), 1);
    EXPECT_EQ(c.GetRenderMode(), 0);
    EXPECT_FALSE(c.GetShouldLoop());
    EXPECT_EQ(c.GetEmitterLifeTime(), 1.0f);
    EXPECT_EQ(c.GetGravity().x, 0.0f);
    EXPECT_EQ(c.GetGravity().y, 0.0f);
    EXPECT_EQ(c.GetGravity().z, 0.0f);
    EXPECT_EQ(c.GetParticleTexture(), 0u);
    EXPECT_EQ(c.GetChildren()->Count(), 0u);
    EXPECT_EQ(c.GetSortingPriority(), 0);
    EXPECT_TRUE(c.GetUseLowResolutionRenderer());
    EXPECT_EQ(c.GetContrastPower(), 1.0f);
    EXPECT_EQ(c.GetFallOffDistance(), 0.0f);
    EXPECT_TRUE(c.IsUnbound());
    c.OnLoaded(&m_records.Table());
    EXPECT_FALSE(c.IsUnbound());
    EXPECT_FALSE(ParticleSystemConfiguration(2).IsHidden());
}

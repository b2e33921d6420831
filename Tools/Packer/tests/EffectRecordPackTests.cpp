// An effect written as JSON records: packed, loaded by the game's loader, baked and run.
#include "Core/tests/PackageTestSupport.h"

#include "Packer/PackageBuild.h"
#include "Packer/PackageImage.h"
#include "Particles/ParticleSystem.h"
#include "Particles/ParticleSystemConfiguration.h"

#include <fstream>

namespace
{
// Adds the particle classes to the package fixture. Tests supply both the manifest and the records
// through Source.
class EffectRecordPack : public PackageFixture
{
protected:
    // The particle types have to be known before a record naming their classes is loaded, so they
    // are registered here rather than in the tests.
    void SetUp() override
    {
        PackageFixture::SetUp();
        RegisterParticleTypes();
    }
    // Writes in binary so the text reaches the packer unchanged; the file is closed when the
    // statement ends.
    void Source(const std::string& name, const std::string& text)
    {
        std::ofstream(m_folder + "/" + name, std::ios::binary) << text;
    }
};

// A complete effect as a graph of named objects: the system lists its emitter, the emitter names
// its scatter curves, and those end in Bezier curves. Every scatter uses "zero" as its variation,
// so the run does not depend on random values and particles can be counted. A curve with a single
// control point is constant, while "shrink" has the four points of one cubic segment. "bright" is
// 1.5 on purpose, above the 1.0 the test expects to read back for red.
const char* kEffect = R"({"records": [{"group": "Effects", "objects": [
    {"class": "ParticleSystemConfiguration", "name": "sparkle", "properties": {
        "ParticleEmitterConfigurations": ["sparks"], "Hidden": false}},
    {"class": "ParticleEmitterConfiguration", "name": "sparks", "properties": {
        "BlendMode": 1, "RenderMode": 0, "ShouldLoop": false, "EmitterLifeTime": 0.5,
        "FallOffDistance": 0.0, "ContrastPower": 1.0, "Gravity": [0.0, -1.0, 0.0],
        "ParticleTexture": "spark.dds", "SortingPriority": 2, "UseLowResolutionRenderer": false,
        "ColourOverLife": "fade", "InitialPosition": "origin", "InitialDirection": "up",
        "InitialDirectionSpreadAngle": "zero", "InitialColour": "white", "InitialSize": "one_fixed",
        "InitialRotation": "zero_fixed", "InitialRotationRate": "zero_fixed", "InitialSpeed": "one_fixed",
        "ParticleLifeTime": "one_fixed", "SpawnRate": "rate", "RotationOverLife": "one",
        "SizeOverLife": "shrink", "SpeedOverLife": "one", "Children": []}},
    {"class": "BezierCurve", "name": "zero", "properties": {"SampleInterval": 0.016666668, "ControlPoints": [[0, 0]]}},
    {"class": "BezierCurve", "name": "one", "properties": {"SampleInterval": 0.016666668, "ControlPoints": [[0, 1]]}},
    {"class": "BezierCurve", "name": "sixty", "properties": {"SampleInterval": 0.016666668, "ControlPoints": [[0, 60]]}},
    {"class": "BezierCurve", "name": "bright", "properties": {"SampleInterval": 0.016666668, "ControlPoints": [[0, 1.5]]}},
    {"class": "BezierCurve", "name": "shrink", "properties": {"SampleInterval": 0.016666668,
        "ControlPoints": [[0, 1], [0.33, 0.66], [0.66, 0.33], [1, 0]]}},
    {"class": "ColourCurve", "name": "fade", "properties": {"Red": "one", "Green": "one", "Blue": "one", "Alpha": "shrink"}},
    {"class": "VariationCurve", "name": "zero_fixed", "properties": {"Value": "zero", "Variation": "zero"}},
    {"class": "VariationCurve", "name": "one_fixed", "properties": {"Value": "one", "Variation": "zero"}},
    {"class": "VariationCurve", "name": "bright_fixed", "properties": {"Value": "bright", "Variation": "zero"}},
    {"class": "VariationCurve", "name": "rate", "properties": {"Value": "sixty", "Variation": "zero"}},
    {"class": "Vector3VariationCurve", "name": "origin", "properties": {"X": "zero_fixed", "Y": "zero_fixed", "Z": "zero_fixed"}},
    {"class": "DirectionVariationCurve", "name": "up", "properties": {"Yaw": "zero_fixed", "Pitch": "zero_fixed"}},
    {"class": "Colour4VariationCurve", "name": "white", "properties": {
        "Red": "bright_fixed", "Green": "one_fixed", "Blue": "one_fixed", "Alpha": "one_fixed"}}
]}]})";
} // namespace

// Checks the loaded values first and then runs the effect, so that the curves and links are used
// and not just read.
TEST_F(EffectRecordPack, AnEffectPacksLoadsAndRuns)
{
    Source("package.json", R"({"sections": [{"kind": "records", "files": ["effects.json"]}]})");
    Source("effects.json", kEffect);
    std::vector<uint8_t> image;
    SourceError error;
    ASSERT_TRUE(BuildPackageFromManifest(m_folder + "/package.json", image, error)) << error.Describe();
    std::string problem;
    ASSERT_TRUE(WriteFileAtomically(m_folder + "/KZRGame.OstrinResourcePC_Linux", image, problem)) << problem;
    Load(m_folder + "/KZRGame.OstrinResourcePC_Linux");

    ParticleSystem system(m_scope, HashText("sparkle"), HashText("Effects"));
    ASSERT_NE(system.GetConfiguration(), nullptr);
    // Asserted because the lines below index the first emitter.
    ASSERT_EQ(system.GetEmitters().Size(), 1u);
    const ParticleEmitterConfiguration* sparks = system.GetEmitters()[0]->GetConfiguration();
    EXPECT_FALSE(sparks->IsUnbound());
    EXPECT_EQ(sparks->GetSortingPriority(), 2);
    EXPECT_EQ(sparks->GetParticleTexture(), HashText("spark.dds"));
    EXPECT_EQ(sparks->GetGravity().y, -1.0f);
    EXPECT_FALSE(sparks->GetUseLowResolutionRenderer());
    // Shared "Value" curves of the colour scatter are clamped after loading.
    EXPECT_EQ(sparks->GetInitialColour()->GetRed()->GetValue()->Evaluate(0.0f), 1.0f);
    EXPECT_EQ(system.GetEmitters()[0]->GetUpdateVariant(), 4u + 64u);

    // The rate curve gives 60 particles a second, so a step of 1/30 second spawns 2.
    system.Update(1.0f / 30.0f);
    EXPECT_EQ(system.GetParticleCount(), 2u);
    // The emitter lives 0.5 seconds and a particle 1 second, so the effect should end after about
    // 1.5 seconds, or some 45 frames. The limit of 200 frames keeps an effect that does not end
    // from hanging the test; the check after the loop then reports it.
    int frames = 0;
    while (system.IsAlive() && frames < 200)
    {
        system.Update(1.0f / 30.0f);
        ++frames;
    }
    EXPECT_FALSE(system.IsAlive());
}

// The curve has two control points with different values, where a segment such as "shrink" needs
// four. The packer accepts it, since it checks the form of the record and not the meaning of a
// curve; the fault comes out when the game loads the package.
TEST_F(EffectRecordPack, ACurveWithAnUnfinishedSegmentStopsTheLoad)
{
    Source("package.json", R"({"sections": [{"kind": "records", "files": ["effects.json"]}]})");
    Source("effects.json", R"({"records": [{"group": "Effects", "objects": [
        {"class": "BezierCurve", "name": "broken", "properties": {"ControlPoints": [[0, 0], [0.5, 1]]}}]}]})");
    std::vector<uint8_t> image;
    SourceError error;
    // Packing must succeed here, or the test would not reach the loader's own check.
    ASSERT_TRUE(BuildPackageFromManifest(m_folder + "/package.json", image, error)) << error.Describe();
    std::string problem;
    ASSERT_TRUE(WriteFileAtomically(m_folder + "/KZRGame.OstrinResourcePC_Linux", image, problem)) << problem;
    // The file system runs a thread: the dying child must start afresh rather than fork it away.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so neither the handler nor the exit touches the other
    // tests. With the threadsafe style the child runs this test again from its start, packing
    // included, up to this point. The handler prints the message to stderr, where the pattern is
    // matched, and exits with the code it was given, which must be 1. The pattern leaves the
    // digits after 0x open, so the test does not depend on the value printed there.
    EXPECT_EXIT(
        {
            SetFatalErrorHandler([](int code, const char* text)
                                 {
                                     std::fprintf(stderr, "%s\n", text);
                                     std::exit(code);
                                 });
            Load(m_folder + "/KZRGame.OstrinResourcePC_Linux");
        },
        ::testing::ExitedWithCode(1), "Curve 0x.* has varying values but not a whole number of segments");
}

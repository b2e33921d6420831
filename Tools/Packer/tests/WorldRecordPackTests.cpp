// The presentation records of a level written as JSON, packed, loaded by the game's loader and read
// back through the classes' own accessors, references resolved.
#include "Core/tests/PackageTestSupport.h"

#include "Core/Random.h"
#include "Packer/PackageBuild.h"
#include "Packer/PackageImage.h"
#include "Particles/BezierCurve.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "world/Vegetation.h"
#include "world/WorldRecords.h"

#include <fstream>

namespace
{
// Each test writes its JSON sources into m_folder and builds a package from them there. Tests that
// load it then look everything up in m_scope, so what they check has been through the whole path
// from text to object.
class WorldRecordPack : public PackageFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The record classes are registered here, before any
        // test body packs or loads a record that names them.
        PackageFixture::SetUp();
        Vegetation::RegisterProperties();
        PostProcessSettings::RegisterProperties();
        CameraSettings::RegisterProperties();
        RegisterParticleTypes();
    }
    void Source(const std::string& name, const std::string& text)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the packer opens it.
        std::ofstream(m_folder + "/" + name, std::ios::binary) << text;
    }
    void PackAndLoad(const char* records)
    {
        // The manifest names world.json without a folder, and both files are written side by side
        // in m_folder.
        Source("package.json", R"({"sections": [{"kind": "records", "files": ["world.json"]}]})");
        Source("world.json", records);
        std::vector<uint8_t> image;
        SourceError error;
        // A failed ASSERT leaves only this helper, not the test that called it. The tests
        // therefore still check what they look up against null before using it.
        ASSERT_TRUE(BuildPackageFromManifest(m_folder + "/package.json", image, error)) << error.Describe();
        std::string problem;
        ASSERT_TRUE(WriteFileAtomically(m_folder + "/KZRGame.OstrinResourcePC_Linux", image, problem)) << problem;
        Load(m_folder + "/KZRGame.OstrinResourcePC_Linux");
    }
    template <class T>
    T* Object(const char* name, const char* group = "")
    {
        // An empty group is passed as 0, not as the hash of an empty text. With the default
        // argument this finds the curves, lights and vegetation parts that kWorld keeps in its
        // unnamed group.
        return ReflectedCast<T>(
            GetSerialisableObject(FindSerialisableObject(m_scope, HashText(name), group[0] ? HashText(group) : 0)));
    }
};

// A ramp from 1 at t = 0.25 to 3 at t = 0.75, flat outside; colours whose alpha varies.
const char* kWorld = R"({"records": [
  {"group": "", "record": "Curves", "objects": [
    {"class": "BezierCurve", "name": "ramp", "properties": {"SampleInterval": 0.01,
        "ControlPoints": [[0.25, 1], [0.41666667, 1.6666667], [0.58333333, 2.3333333], [0.75, 3]]}},
    {"class": "BezierCurve", "name": "half", "properties": {"SampleInterval": 0.01, "ControlPoints": [[0, 0.5]]}},
    {"class": "BezierCurve", "name": "zero", "properties": {"SampleInterval": 0.01, "ControlPoints": [[0, 0]]}},
    {"class": "BezierCurve", "name": "rising", "properties": {"SampleInterval": 0.01,
        "ControlPoints": [[0, 0], [0.33333333, 0.33333333], [0.66666667, 0.66666667], [1, 1]]}},
    {"class": "ColourCurve", "name": "dusk", "properties": {"Red": "half", "Green": "zero", "Blue": "rising", "Alpha": "rising"}},
    {"class": "LightCurve", "name": "sun_over_day", "properties": {"LightIntensity": "ramp", "LightColour": "dusk"}},
    {"class": "LightCurve", "name": "fill_colour_only", "properties": {"LightColour": "dusk"}},
    {"class": "VegetationModel", "name": "tree", "properties": {"SpawnChance": 1.0, "Model": "tree01",
        "ScaleMin": 0.8, "ScaleMax": 1.2}},
    {"class": "VegetationModel", "name": "bush", "properties": {"SpawnChance": 0.25, "Model": "bush02",
        "ScaleMin": 1.5, "ScaleMax": 1.5}},
    {"class": "VegetationConfiguration", "name": "forest", "properties": {"VegetationModels": ["tree", "bush"]}},
    {"class": "VegetationConfiguration", "name": "bare", "properties": {"VegetationModels": []}}
  ]},
  {"group": "PostProcessSettings", "objects": [
    {"class": "PostProcessSettings", "name": "PostProcessSettings_snow", "properties": {
        "TimeLocked": true, "LockedTime": 0.25, "BloomIntensity": "ramp", "BrightPassTreshold": "half",
        "NoiseIntensity": "rising", "SoftLightBlendColour1": "dusk", "SoftLightBlendColour2": "dusk",
        "SunLight": "sun_over_day", "FillLight": "fill_colour_only", "AmbientLight": "sun_over_day",
        "FogColour": "dusk", "CloudColour": "dusk"}},
    {"class": "PostProcessSettings", "name": "PostProcessSettings", "properties": {"PostEffectsEnabled": false}}
  ]},
  {"group": "CameraSettings", "objects": [
    {"class": "CameraSettings", "name": "CameraSettings", "properties": {"CurveWidth": 3.0, "CurveDepth": 1.5}}
  ]},
  {"group": "Vegetation", "objects": [
    {"class": "Vegetation", "name": "vegetation_snow", "properties": {
        "VegetationConfigurations": ["forest", "bare"],
        "VegetationMappings": ["veg_loc_01;forest", "veg_loc_02;bare", "veg_loc_03;forest;ignored"]}}
  ]}
]})";
} // namespace

// References are compared as pointers, so a curve must resolve to the very object that a lookup by
// name returns. An equal copy would fail.
TEST_F(WorldRecordPack, TheSixClassesReadBackEqualWithReferencesResolved)
{
    PackAndLoad(kWorld);
    const BezierCurve* ramp = Object<BezierCurve>("ramp");
    const ColourCurve* dusk = Object<ColourCurve>("dusk");
    const LightCurve* sun = Object<LightCurve>("sun_over_day");
    const LightCurve* fill = Object<LightCurve>("fill_colour_only");
    ASSERT_NE(ramp, nullptr);
    ASSERT_NE(dusk, nullptr);
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(fill, nullptr);

    // Index 1 finds the settings whose name ends in _snow and index 0 the ones without a suffix.
    // kWorld has nothing for index 2, which must give null and not fall back to the standard
    // settings.
    const PostProcessSettings* snow = FindPostProcessSettings(m_scope, 1);
    ASSERT_NE(snow, nullptr);
    // The snow record doesn't mention PostEffectsEnabled, so this reads the class's default. The
    // standard record below sets it to false, which shows that the property is really read.
    EXPECT_TRUE(snow->GetPostEffectsEnabled());
    EXPECT_TRUE(snow->IsTimeLocked());
    // 0.25 has an exact binary form, as do the 3.0 and 1.5 of the camera, so exact comparison is
    // right for them.
    EXPECT_EQ(snow->GetLockedTime(), 0.25f);
    EXPECT_EQ(snow->GetBloomIntensityCurve(), ramp);
    EXPECT_EQ(snow->GetBrightPassTresholdCurve(), Object<BezierCurve>("half"));
    EXPECT_EQ(snow->GetNoiseIntensityCurve(), Object<BezierCurve>("rising"));
    EXPECT_EQ(snow->GetSoftLightBlendColour1Curve(), dusk);
    EXPECT_EQ(snow->GetSoftLightBlendColour2Curve(), dusk);
    EXPECT_EQ(snow->GetSunLight(), sun);
    EXPECT_EQ(snow->GetFillLight(), fill);
    EXPECT_EQ(snow->GetAmbientLight(), sun);
    EXPECT_EQ(snow->GetFogColourCurve(), dusk);
    EXPECT_EQ(snow->GetCloudColourCurve(), dusk);

    const PostProcessSettings* standard = FindPostProcessSettings(m_scope, 0);
    ASSERT_NE(standard, nullptr);
    EXPECT_FALSE(standard->GetPostEffectsEnabled());
    // The standard record gives one property only; this flag and the lights keep their defaults.
    EXPECT_FALSE(standard->IsTimeLocked());
    EXPECT_EQ(standard->GetSunLight(), nullptr);
    EXPECT_EQ(FindPostProcessSettings(m_scope, 2), nullptr);

    EXPECT_EQ(sun->GetLightIntensity(), ramp);
    EXPECT_EQ(sun->GetLightColour(), dusk);
    // A light with only its colour loads; its intensity stays none and it is not evaluated.
    EXPECT_EQ(fill->GetLightIntensity(), nullptr);
    EXPECT_EQ(fill->GetLightColour(), dusk);
    // The start value of -1 makes a write by the refused Evaluate call visible.
    Vector3 colour(-1.0f, -1.0f, -1.0f);
    float intensity = -1.0f;
    EXPECT_FALSE(fill->Evaluate(0.5f, colour, intensity));
    EXPECT_EQ(intensity, -1.0f);

    const CameraSettings* camera = FindCameraSettings(m_scope);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetCurveWidth(), 3.0f);
    EXPECT_EQ(camera->GetCurveDepth(), 1.5f);

    const Vegetation* vegetation = FindVegetation(m_scope, 1);
    ASSERT_NE(vegetation, nullptr);
    // Only vegetation_snow is packed, so index 0 must find nothing even though index 1 exists.
    EXPECT_EQ(FindVegetation(m_scope, 0), nullptr);
    const VegetationConfiguration* forest = Object<VegetationConfiguration>("forest");
    ASSERT_EQ(vegetation->GetVegetationConfigurations().Size(), 2u);
    // The order of a reference array is part of the data: forest is listed before bare, and tree
    // before bush.
    EXPECT_EQ(vegetation->GetVegetationConfigurations()[0], forest);
    EXPECT_EQ(vegetation->GetVegetationConfigurations()[1], Object<VegetationConfiguration>("bare"));
    ASSERT_EQ(vegetation->GetVegetationMappings().Size(), 3u);
    // The mapping text is kept whole, with its surplus third field.
    EXPECT_EQ(vegetation->GetVegetationMappings()[2], "veg_loc_03;forest;ignored");
    EXPECT_EQ(vegetation->GetScopeId(), m_scope->GetId());
    // The three mappings name three different locators, so the table has one entry for each,
    // including the one with the surplus field.
    EXPECT_EQ(vegetation->GetMappingTable().Count(), 3u);
    ASSERT_EQ(forest->GetVegetationModels().Size(), 2u);
    const VegetationModel* bush = forest->GetVegetationModels()[1];
    EXPECT_EQ(bush, Object<VegetationModel>("bush"));
    EXPECT_EQ(bush->GetSpawnChance(), 0.25f);
    EXPECT_EQ(bush->GetModel(), "bush02");
    EXPECT_EQ(bush->GetScaleMin(), 1.5f);
    EXPECT_EQ(bush->GetScaleMax(), 1.5f);

    // The tree always stands at a forest locator; the bare locator gets nothing.
    Core::srand(99);
    Vector<VegetationPlacement> placements;
    vegetation->ChooseModels(placements, HashedName("veg_loc_03"));
    // The tree has a spawn chance of 1.0 and the bush 0.25, so the bush may or may not join it.
    // The count is thus bounded only from below, and the tree is checked at index 0, its place in
    // the list.
    ASSERT_GE(placements.Size(), 1u);
    EXPECT_EQ(placements[0].model, "tree01");
    EXPECT_GE(placements[0].scale, 0.8f);
    EXPECT_LE(placements[0].scale, 1.2f);
    // A fresh vector makes the zero below the result of the second call alone, whether or not
    // ChooseModels clears what it is given.
    placements = Vector<VegetationPlacement>();
    vegetation->ChooseModels(placements, HashedName("veg_loc_02"));
    EXPECT_EQ(placements.Size(), 0u);
}

TEST_F(WorldRecordPack, CurvesAreReadAtTheTimeOfDayClampedAtTheirEnds)
{
    PackAndLoad(kWorld);
    const PostProcessSettings* snow = FindPostProcessSettings(m_scope, 1);
    ASSERT_NE(snow, nullptr);
    struct Case
    {
        float time;
        float ramp;   // bloom and sun intensity
        float rising; // noise, and the blue of every colour
    };
    // Before the first point, on it, between, on the last and after it. The baked table ends a
    // little short of the last point's value.
    std::vector<float> bloom;
    // The ramp climbs 2 over half a unit of time, a slope of 4, so at 0.5 it is 1 + 0.25 * 4 = 2.
    // The rising curve equals the time itself until it stops at 1, which is why time 1.5 expects
    // 1.
    for (const Case& c : {Case{0.0f, 1.0f, 0.0f}, Case{0.25f, 1.0f, 0.25f}, Case{0.5f, 2.0f, 0.5f},
                          Case{0.75f, 3.0f, 0.75f}, Case{1.0f, 3.0f, 1.0f}, Case{1.5f, 3.0f, 1.0f}})
    {
        SCOPED_TRACE(c.time);
        float value = 0.0f;
        ASSERT_TRUE(snow->GetBloomIntensity(c.time, value));
        // One sample interval of 0.01 moves the ramp by 0.04 but the rising curve by only 0.01, so
        // the ramp gets the wider tolerance.
        EXPECT_NEAR(value, c.ramp, 0.03f);
        bloom.push_back(value);
        ASSERT_TRUE(snow->GetBrightPassTreshold(c.time, value));
        // This curve has a single control point and is 0.5 at every time, so the tolerance can be
        // tight.
        EXPECT_NEAR(value, 0.5f, 1e-6f);
        ASSERT_TRUE(snow->GetNoiseIntensity(c.time, value));
        EXPECT_NEAR(value, c.rising, 0.02f);

        Vector3 rgb;
        ASSERT_TRUE(snow->GetFogColour(c.time, rgb));
        // Fog uses dusk, whose red, green and blue are the half, zero and rising curves. Three
        // different channels would expose a swapped pair.
        EXPECT_NEAR(rgb.x, 0.5f, 1e-6f);
        EXPECT_NEAR(rgb.y, 0.0f, 1e-6f);
        EXPECT_NEAR(rgb.z, c.rising, 0.02f);
        ASSERT_TRUE(snow->GetSoftLightBlendColour1(c.time, rgb));
        EXPECT_NEAR(rgb.z, c.rising, 0.02f);
        Colour cloud;
        ASSERT_TRUE(snow->GetCloudColour(c.time, cloud));
        // Alpha is read through the cloud colour, since the fog and blend colours come back as
        // three components.
        EXPECT_NEAR(cloud.a, c.rising, 0.02f);

        Vector3 colour;
        float intensity = 0.0f;
        ASSERT_TRUE(snow->GetSunLight()->Evaluate(c.time, colour, intensity));
        // The sun's intensity and the bloom refer to the same ramp, so at the same time they must
        // agree to the last bit.
        EXPECT_EQ(intensity, bloom.back());
        EXPECT_NEAR(colour.x, 0.5f, 1e-6f);
        EXPECT_NEAR(colour.z, c.rising, 0.02f);
    }
    // Outside its range a curve holds its end values exactly.
    EXPECT_EQ(bloom[0], bloom[1]);
    // Indices 3, 4 and 5 are the times 0.75, 1.0 and 1.5.
    EXPECT_EQ(bloom[4], bloom[3]);
    EXPECT_EQ(bloom[5], bloom[3]);
    // Missing curves: nothing is evaluated, the output stays.
    const PostProcessSettings* standard = FindPostProcessSettings(m_scope, 0);
    float untouched = 7.0f;
    EXPECT_FALSE(standard->GetBloomIntensity(0.5f, untouched));
    EXPECT_EQ(untouched, 7.0f);
}

// LightColour takes a ColourCurve, as dusk is in kWorld, but here it names a BezierCurve. The name
// exists, so only the class can make the build fail.
TEST_F(WorldRecordPack, AReferenceToAnObjectOfAnotherClassIsRefusedByThePacker)
{
    // The sources are written directly because PackAndLoad asserts that the build succeeds.
    Source("package.json", R"({"sections": [{"kind": "records", "files": ["world.json"]}]})");
    Source("world.json", R"({"records": [{"group": "", "objects": [
        {"class": "BezierCurve", "name": "ramp", "properties": {"ControlPoints": [[0, 1]]}},
        {"class": "LightCurve", "name": "wrong", "properties": {"LightColour": "ramp"}}]}]})");
    std::vector<uint8_t> image;
    SourceError error;
    EXPECT_FALSE(BuildPackageFromManifest(m_folder + "/package.json", image, error));
}

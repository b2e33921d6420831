// Material records, maps and their texture fix-ups, the material table, and what BindMaterial hands
// the device, on the recording back end.

#include "Core/ByteReader.h"
#include "Core/FatalError.h"
#include "Core/FileSystem.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/tests/PackageTestSupport.h"
#include "Core/tests/PumpFileSystem.h"
#include "Render/Material.h"
#include "Render/Geometry.h"
#include "Render/MaterialSectionLoader.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/Texture.h"
#include "Render/TextureImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// flags 0x88; UV scale (2, 0.5), offset (0.25, -1); opacity scale (1, 1), offset (0, 0.125);
// texture names 0x0102030405060708, 0, 0x1112131415161718, 0, 0x2122232425262728; shininess 16.
const uint8_t kRecord[80] = {
    0x88, 0x00, 0x00, 0x00,                         // flags
    0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3F, // 2, 0.5
    0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0xBF, // 0.25, -1
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, // 1, 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, // 0, 0.125
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // diffuse
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // specular
    0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, // shininess
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // opacity
    0x28, 0x27, 0x26, 0x25, 0x24, 0x23, 0x22, 0x21, // self-illumination
    0x00, 0x00, 0x80, 0x41,                         // 16
};
// The names are the record's texture bytes read low byte first: 08 07 06 05 04 03 02 01 gives
// 0x0102030405060708. The package tests file textures under the first two, so a map and its
// texture meet by this number.
constexpr uint64_t kDiffuse = 0x0102030405060708ull;
constexpr uint64_t kShininessMap = 0x1112131415161718ull;
constexpr uint64_t kGlow = 0x2122232425262728ull;

Bytes RecordBytes()
{
    return Bytes(std::begin(kRecord), std::end(kRecord));
}

Bytes FloatBytes(float value)
{
    uint32_t bits = 0;
    // Copying through memcpy avoids reading a float through an integer pointer, which the aliasing
    // rules forbid. 1.0f becomes 0x3F800000, which kRecord spells as 00 00 80 3F.
    std::memcpy(&bits, &value, 4);
    Bytes b;
    PutU32(b, bits);
    return b;
}

// A record with every map name 0 and the given shininess.
Bytes RecordWithoutMaps(uint32_t flags, float shininess)
{
    // The fields follow the order of kRecord and must add up to a whole record: 4 bytes of flags,
    // 8 floats of 4, 5 names of 8 and 4 of shininess make 80. With a field dropped here, Read
    // would refuse the record as too short.
    Bytes b;
    PutU32(b, flags);
    for (float value : {1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f})
    {
        PutBytes(b, FloatBytes(value));
    }
    for (int i = 0; i < 5; ++i)
    {
        PutU64(b, 0);
    }
    PutBytes(b, FloatBytes(shininess));
    return b;
}

void ExpectVector(const Vector2& actual, float x, float y, const char* what)
{
    EXPECT_EQ(actual.x, x) << what;
    EXPECT_EQ(actual.y, y) << what;
}

// Gives each test its own managers, device and scope, so that nothing made in one test can be
// found in the next. Materials are built by hand here; loading them from a package has its own
// fixture further down.
class MaterialFixture : public ::testing::Test
{
protected:
    MaterialFixture()
    {
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        backend = new RecordingGlBackend();
        device = CreateRenderDevice(RenderDeviceSettings(), backend);
        backend->Calls().clear();
        scope = ResourceScope::Create(HashText("Game"));
        // AddTexture and NewMaterial look up group 0 of this scope and use the result unchecked,
        // so both groups have to exist before a test body runs.
        GetTextureManager()->CreateGroup(scope->GetId(), 0);
        GetMaterialManager()->CreateGroup(scope->GetId(), 0);
    }
    ~MaterialFixture() override
    {
        // The order reverses the constructor's: the scope takes its materials with it while the
        // managers still exist, then the device goes, and the managers go last.
        delete scope;
        delete device;
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
    }

    // A texture gets its name from the hash of the path and is 4 by 4 whatever the path, so two
    // textures made here differ in name alone. The exponent test depends on that.
    ResourceHandle AddTexture(const char* path)
    {
        auto* group = static_cast<TextureGroup*>(GetTextureManager()->GetGroup(scope->GetId(), 0));
        return group->CreateTexture(HashText(path), 4, 4);
    }
    Material* NewMaterial(const char* name)
    {
        auto* group = static_cast<MaterialGroup*>(GetMaterialManager()->GetGroup(scope->GetId(), 0));
        ResourceHandle handle = group->CreateMaterial(HashText(name));
        return handle.Get<Material>();
    }

    RecordingGlBackend* backend = nullptr;
    RenderDevice* device = nullptr;
    ResourceScope* scope = nullptr;
};
} // namespace

TEST(MaterialRecord, TheHandWorkedRecordReadsFieldByFieldAndAsksForItsTextures)
{
    Material material(HashText("m"));
    Vector<DeferredReference> fixUps;
    ByteReader reader(kRecord, sizeof(kRecord));
    // Read only queues its texture names in fixUps and looks nothing up, so it runs here with no
    // manager, device or package. It is an ASSERT because the checks below need a parsed record.
    ASSERT_TRUE(material.Read(reader, fixUps));
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(material.GetFlags(), 0x88u);
    ExpectVector(material.GetDiffuseSpecularUVScale(), 2.0f, 0.5f, "scale");
    ExpectVector(material.GetDiffuseSpecularUVOffset(), 0.25f, -1.0f, "offset");
    ExpectVector(material.GetOpacityUVScale(), 1.0f, 1.0f, "opacity scale");
    ExpectVector(material.GetOpacityUVOffset(), 0.0f, 0.125f, "opacity offset");
    EXPECT_EQ(material.GetShininess(), 16.0f);
    const bool maps[5] = {true, false, true, false, true};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(material.HasMap(i), maps[i]) << i;
        EXPECT_EQ(material.GetMap(i) != nullptr, maps[i]) << i;
    }
    ASSERT_EQ(fixUps.Size(), 3u);
    const uint64_t names[3] = {kDiffuse, kShininessMap, kGlow};
    // There is one fix-up per map, in index order, and none for a name of 0: entry 1 belongs to
    // map 2 and entry 2 to map 4.
    const uint32_t indices[3] = {0, 2, 4};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fixUps[i].resourceId, names[i]);
        EXPECT_EQ(fixUps[i].groupId, 0u);
        EXPECT_EQ(fixUps[i].slot, material.GetMap(indices[i])->GetTextureSlot());
    }
    MaterialMap* map = material.GetMap(0);
    EXPECT_EQ(map->GetSamplerWord(), 0x8015u);
    EXPECT_EQ(map->GetSamplerBinding().texture, nullptr); // not yet fixed up
}

TEST(MaterialRecord, StartValuesNamesAndStateFields)
{
    Material material(HashText("m"));
    EXPECT_EQ(material.GetName(), HashText("m"));
    EXPECT_EQ(material.GetFlags(), 0u);
    EXPECT_EQ(material.GetShininess(), 0.0f);
    ExpectVector(material.GetDiffuseSpecularUVScale(), 1.0f, 1.0f, "scale");
    ExpectVector(material.GetDiffuseSpecularUVOffset(), 0.0f, 0.0f, "offset");
    ExpectVector(material.GetOpacityUVScale(), 1.0f, 1.0f, "opacity scale");
    ExpectVector(material.GetOpacityUVOffset(), 0.0f, 0.0f, "opacity offset");
    const char* const names[5] = {"Material::Map_Diffuse", "Material::Map_Specular", "Material::Map_Shininess",
                                  "Material::Map_Opacity", "Material::Map_SelfIllumination"};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_STREQ(Material::GetMapName(i), names[i]);
        EXPECT_FALSE(material.HasMap(i));
    }
    EXPECT_EQ(Material::GetMapName(5), nullptr);
    EXPECT_EQ(material.CreateMap(5), nullptr);
    EXPECT_FALSE(material.HasMap(5));

    // Each setter writes its own bits; the others keep theirs.
    struct Case
    {
        const char* name;
        uint32_t start;
        void (Material::*set)(uint32_t);
        uint32_t value;
        uint32_t flags;
    };
    // The expected words show the layout: blend mode in bits 0 to 2, cull mode in 3 and 4, fill
    // mode in 5 and 6. Blend 9 is binary 1001 and keeps 001, so 0xFFF becomes 0xFF8 + 1 = 0xFF9.
    // Cull 1 turns 0xFFF into 0xFE7 + 0x08 = 0xFEF. Starting from all ones exposes a setter that
    // clears a neighbour's bits.
    const Case cases[] = {
        {"blend 3 on 0x88", 0x88, &Material::SetBlendMode, 3, 0x8B},
        {"blend 9 keeps three bits", 0xFFF, &Material::SetBlendMode, 9, 0xFF9},
        {"cull 1", 0xFFF, &Material::SetCullMode, 1, 0xFEF},
        {"fill 1", 0x000, &Material::SetFillMode, 1, 0x020},
        {"fill 0", 0xFFF, &Material::SetFillMode, 0, 0xF9F},
    };
    for (const Case& c : cases)
    {
        Material m(1);
        Vector<DeferredReference> fixUps;
        Bytes record = RecordWithoutMaps(c.start, 0.0f);
        ByteReader reader(record.data(), record.size());
        ASSERT_TRUE(m.Read(reader, fixUps));
        (m.*c.set)(c.value);
        EXPECT_EQ(m.GetFlags(), c.flags) << c.name;
    }
    Material m(1);
    Vector<DeferredReference> fixUps;
    // 0x1FF also sets bits 7 and 8, which belong to none of the three fields. Shifted down by 5 it
    // is 15, so the fill getter has to mask as well as shift to arrive at 3.
    Bytes record = RecordWithoutMaps(0x1FF, 0.0f);
    ByteReader reader(record.data(), record.size());
    ASSERT_TRUE(m.Read(reader, fixUps));
    EXPECT_EQ(m.GetBlendMode(), 7u);
    EXPECT_EQ(m.GetCullMode(), 3u);
    EXPECT_EQ(m.GetFillMode(), 3u);
}

TEST(MaterialRecord, ReadingAgainReplacesEveryMapAndAShortRecordChangesNothing)
{
    Material material(1);
    Vector<DeferredReference> fixUps;
    ByteReader first(kRecord, sizeof(kRecord));
    ASSERT_TRUE(material.Read(first, fixUps));
    MaterialMap* diffuse = material.CreateMap(kMapDiffuse);
    ASSERT_NE(diffuse, nullptr);
    ASSERT_TRUE(material.HasMap(kMapSpecular) == false);
    // This map comes from no record. It has to survive the short reads below and still disappear
    // once a full record without maps is read.
    material.CreateMap(kMapSpecular);

    // Every byte count short of a record: the material is as it was.
    for (size_t size = 0; size < sizeof(kRecord); size += 7)
    {
        // Flags 3 and shininess 5 differ from the 0x88 and 16 already held, so a partly applied
        // record would show. The sizes run 0, 7, 14 and so on up to 77, where just the last 3
        // bytes of the shininess are missing. Read therefore has to know that the whole record is
        // there before it changes anything.
        Bytes record = RecordWithoutMaps(0x3, 5.0f);
        ByteReader reader(record.data(), size);
        EXPECT_FALSE(material.Read(reader, fixUps)) << size;
        EXPECT_EQ(material.GetFlags(), 0x88u) << size;
        EXPECT_EQ(material.GetShininess(), 16.0f) << size;
        EXPECT_EQ(material.GetMap(kMapDiffuse), diffuse) << size;
        EXPECT_TRUE(material.HasMap(kMapSpecular)) << size;
    }
    // These are still the three from the first read, as a refused record appends nothing. The full
    // read below adds none either, its names being 0, and does not empty the caller's list.
    EXPECT_EQ(fixUps.Size(), 3u);

    Bytes record = RecordWithoutMaps(0x3, 5.0f);
    ByteReader reader(record.data(), record.size());
    ASSERT_TRUE(material.Read(reader, fixUps));
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(material.HasMap(i)) << i;
    }
    EXPECT_EQ(material.GetFlags(), 0x3u);
    EXPECT_EQ(material.GetShininess(), 5.0f);
    EXPECT_EQ(fixUps.Size(), 3u);
}

TEST_F(MaterialFixture, AMaterialWithoutMapsBindsWhiteToSamplersZeroToThreeAndBlackToFour)
{
    // A record with all five names 0, read over one whose maps had textures.
    Material* material = NewMaterial("plain");
    Vector<DeferredReference> fixUps;
    ByteReader first(kRecord, sizeof(kRecord));
    ASSERT_TRUE(material->Read(first, fixUps));
    ResourceHandle glow = AddTexture("glow");
    material->GetMap(kMapDiffuse)->SetTexture(glow);
    material->GetMap(kMapSelfIllumination)->SetTexture(glow);
    Bytes record = RecordWithoutMaps(0, 4.0f);
    ByteReader second(record.data(), record.size());
    ASSERT_TRUE(material->Read(second, fixUps));
    BindMaterial(*device, *material);
    for (uint32_t sampler = 0; sampler < 5; ++sampler)
    {
        const SamplerShadow& shadow = device->GetSamplerShadow(sampler);
        EXPECT_EQ(shadow.word, 0x8015u) << sampler;
        EXPECT_EQ(shadow.texture, device->GetDefaultTexture(sampler == 4 ? 1 : 0)) << sampler;
        const SamplerBinding binding = GetMapSamplerBinding(*device, *material, sampler);
        EXPECT_EQ(binding.texture, shadow.texture) << sampler;
    }
    const SamplerBinding outside = GetMapSamplerBinding(*device, *material, 5);
    EXPECT_EQ(outside.word, 0x8015u);
    EXPECT_EQ(outside.texture, nullptr);
    // No shininess map any more: no highlight whatever the shininess.
    EXPECT_EQ(backend->pixelConstants[13], (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(MaterialFixture, TheSpecularExponentFollowsTheShininessMap)
{
    struct Case
    {
        const char* name;
        const char* shininessMap; // null: no map
        bool resolved;
        float exponent;
    };
    // Shininess is 7 throughout. With a map the exponent is 7 + 1 = 8, without one it is 1. The
    // walker specular texture gives 1 although a map is there, and as the textures differ in name
    // alone, the name decides. A map without a resolved texture has no name to match, so it gets
    // 8.
    const Case cases[] = {
        {"no map", nullptr, true, 1.0f},
        {"walker specular", "Graphics/Textures/Empire/empire_walker_specular.tga", true, 1.0f},
        {"wit", "Graphics/Textures/wit.tga", true, 8.0f},
        {"zwart", "Graphics/Textures/zwart.tga", true, 8.0f},
        {"unresolved", "Graphics/Textures/Empire/empire_walker_specular.tga", false, 8.0f},
    };
    for (const Case& c : cases)
    {
        Material* material = NewMaterial(c.name);
        material->SetShininess(7.0f);
        if (c.shininessMap != nullptr)
        {
            ResourceHandle texture = AddTexture(c.shininessMap);
            material->CreateMap(kMapShininess)->SetTexture(c.resolved ? texture : ResourceHandle());
        }
        BindMaterial(*device, *material);
        const std::array<float, 4> expected = {c.exponent, 0.0f, 0.0f, 0.0f};
        EXPECT_EQ(backend->vertexConstants[21], expected) << c.name;
        EXPECT_EQ(backend->pixelConstants[13], expected) << c.name;
    }
}

TEST_F(MaterialFixture, BindMaterialSetsTheStateWordRegistersAndSamplersInItsOrder)
{
    Material* material = NewMaterial("full");
    Vector<DeferredReference> fixUps;
    ByteReader reader(kRecord, sizeof(kRecord));
    ASSERT_TRUE(material->Read(reader, fixUps));
    material->SetBlendMode(3);
    ResourceHandle wit = AddTexture("Graphics/Textures/wit.tga");
    ResourceHandle diffuse = AddTexture("diffuse");
    ResourceHandle glow = AddTexture("glow");
    material->GetMap(kMapDiffuse)->SetTexture(diffuse);
    material->GetMap(kMapShininess)->SetTexture(wit);
    material->GetMap(kMapSelfIllumination)->SetTexture(glow);
    BindMaterial(*device, *material);

    EXPECT_EQ(device->GetRenderStateWord(), 0x8Bu);
    std::ostringstream dump;
    // Dumping every register instead of looking up four makes an unexpected extra one fail too.
    // Scale and offset share a register in that order, and 17 is the shininess of 16 plus 1.
    for (const auto& [reg, value] : backend->vertexConstants)
    {
        dump << "v" << reg << " " << value[0] << " " << value[1] << " " << value[2] << " " << value[3] << "\n";
    }
    for (const auto& [reg, value] : backend->pixelConstants)
    {
        dump << "p" << reg << " " << value[0] << " " << value[1] << " " << value[2] << " " << value[3] << "\n";
    }
    EXPECT_EQ(dump.str(), "v12 2 0.5 0.25 -1\n"
                          "v13 1 1 0 0.125\n"
                          "v21 17 0 0 0\n"
                          "p13 17 0 0 0\n");
    const Texture* const expected[5] = {diffuse.Get<Texture>(), device->GetDefaultTexture(0), wit.Get<Texture>(),
                                        device->GetDefaultTexture(0), glow.Get<Texture>()};
    for (uint32_t sampler = 0; sampler < 5; ++sampler)
    {
        EXPECT_EQ(device->GetSamplerShadow(sampler).texture, expected[sampler]) << sampler;
    }
    // Samplers 0, 1, 2 and 4, then 3.
    std::vector<std::string> textures;
    for (const std::string& call : backend->Calls())
    {
        // With position 0, rfind can match only at the start of an entry. The eight characters
        // kept are the word Texture and one digit, enough to tell samplers 0 to 4 apart.
        if (call.rfind("Texture", 0) == 0)
        {
            textures.push_back(call.substr(0, 8));
        }
    }
    EXPECT_EQ(textures, (std::vector<std::string>{"Texture0", "Texture1", "Texture2", "Texture4", "Texture3"}));
}

namespace
{
class MaterialPackage : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        backend = new RecordingGlBackend();
        device = CreateRenderDevice(RenderDeviceSettings(), backend);
    }
    void TearDown() override
    {
        // The scope has to go before the managers that hold its materials. A test that has already
        // deleted it leaves null here, and deleting null does nothing.
        delete m_scope;
        m_scope = nullptr;
        delete device;
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
        PackageFixture::TearDown();
    }
    void Load(const std::string& path)
    {
        m_scope = ResourceScope::Create(HashText("Game"));
        m_loaded = false;
        // The completion arrives while the file system is pumped, so the flag is cleared first and
        // then waited for. An ASSERT in a helper leaves only the helper: after a timeout the
        // calling test still carries on with its next line.
        LoadPackage(m_scope, path.c_str(), MakeDelegate(this, &MaterialPackage::OnMaterialsLoaded), device);
        ASSERT_TRUE(PumpFileSystemUntil([&] { return m_loaded; }));
    }
    void OnMaterialsLoaded() { m_loaded = true; }
    bool m_loaded = false;
    RecordingGlBackend* backend = nullptr;
    RenderDevice* device = nullptr;
};

Bytes Image()
{
    std::vector<uint8_t> white = DefaultTextureImage(0);
    return Bytes(white.begin(), white.end());
}
} // namespace

TEST_F(MaterialPackage, RecordsLoadAndTheirMapsReceiveThePackagesTextures)
{
    Bytes second = RecordWithoutMaps(0x10, 2.0f);
    // The materials come first; their textures are fixed up once the whole package is in. The glow
    // texture is in no package: its map stays without one.
    const Bytes package = BuildPackage({{kMaterialSection,
                                         {{HashText("Units"), HashText("walker"), RecordBytes()},
                                          {HashText("Units"), HashText("plain"), second}}},
                                        {kTextureSection, {{0, kDiffuse, Image()}, {0, kShininessMap, Image()}}}});
    Load(Write(package));
    ResourceHandle walker = FindMaterial(m_scope, HashText("walker"), HashText("Units"));
    ResourceHandle plain = FindMaterial(m_scope, HashText("plain"), HashText("Other"));
    ASSERT_TRUE(walker.IsLoaded());
    EXPECT_FALSE(plain.IsLoaded()); // group "Other" falls back to group 0 only
    plain = FindMaterial(m_scope, HashText("plain"), HashText("Units"));
    ASSERT_TRUE(plain.IsLoaded());
    EXPECT_EQ(plain.Get<Material>()->GetFlags(), 0x10u);

    Material* material = walker.Get<Material>();
    EXPECT_EQ(material->GetName(), HashText("walker"));
    EXPECT_EQ(material->GetFlags(), 0x88u);
    EXPECT_EQ(material->GetShininess(), 16.0f);
    const SamplerBinding diffuse = material->GetMap(kMapDiffuse)->GetSamplerBinding();
    ASSERT_NE(diffuse.texture, nullptr);
    // The material sits in group "Units" but its texture is found in group 0, because the fix-ups
    // carry group 0 and not the group of their material.
    EXPECT_EQ(diffuse.texture, FindTexture(m_scope, kDiffuse, 0).Get<Texture>());
    EXPECT_EQ(material->GetMap(kMapShininess)->GetSamplerBinding().texture->GetName(), kShininessMap);
    // A name that cannot be resolved keeps its map, so HasMap alone does not tell whether there is
    // a texture to bind.
    EXPECT_TRUE(material->HasMap(kMapSelfIllumination));
    EXPECT_EQ(material->GetMap(kMapSelfIllumination)->GetSamplerBinding().texture, nullptr);
    // Bound, the unresolved map falls back to its index's default: black for self-illumination.
    const RenderDevice& renderDevice = *device;
    EXPECT_EQ(GetMapSamplerBinding(renderDevice, *material, kMapSelfIllumination).texture,
              renderDevice.GetDefaultTexture(1));

    // Dropping the scope takes the materials with it.
    delete m_scope;
    m_scope = nullptr;
    EXPECT_FALSE(walker.IsLoaded());
}

TEST_F(MaterialPackage, ASecondRecordOfTheSameNameReplacesTheFirstWhileItsFixUpsWait)
{
    Bytes record = RecordBytes();
    // Both records precede the texture section, so the first material is replaced while its own
    // fix-ups are still queued. The load has to get past those and still give the second material
    // its diffuse texture.
    const Bytes package = BuildPackage({{kMaterialSection, {{0, HashText("twice"), record}, {0, HashText("twice"), record}}},
                                        {kTextureSection, {{0, kDiffuse, Image()}}}});
    Load(Write(package));
    ResourceHandle twice = FindMaterial(m_scope, HashText("twice"), 0);
    ASSERT_TRUE(twice.IsLoaded());
    EXPECT_NE(twice.Get<Material>()->GetMap(kMapDiffuse)->GetSamplerBinding().texture, nullptr);
}

namespace
{
ResourceScope* g_childScope = nullptr;

[[noreturn]] void ReportAndExit(int code, const char* text)
{
    // The lookup is for the damaged record, id 2 in group 1, at the moment of failure. The answer
    // goes into the printed text because the parent process sees only the child's output and exit
    // code.
    const bool found = !GetMaterialManager()->Find(g_childScope, 2, 1).IsEmpty();
    std::fprintf(stderr, "fatal %d: %s record found %s\n", code, text, found ? "yes" : "no");
    std::fflush(stderr);
    std::_Exit(code);
}

void LoadInChild(const std::string& path)
{
    SetFatalErrorHandler(&ReportAndExit);
    FileSystem::Create();
    CreateGeometryAndTextureManagers();
    CreateMaterialManager();
    g_childScope = ResourceScope::Create(HashText("Game"));
    LoadPackage(g_childScope, path.c_str(), PackageCompletion(), nullptr);
    // The condition is never true, so pumping goes on until the fatal error handler ends the
    // process or 30 seconds pass. In the second case exit code 0 fails the parent's expectation of
    // 1, so a missing error cannot hang the test.
    PumpFileSystemUntil([] { return false; }, 30.0);
    std::fprintf(stderr, "no fatal error\n");
    std::_Exit(0);
}
} // namespace

TEST_F(MaterialPackage, ARecordOfAnySizeButEightyBytesEndsTheLoadNamingPackageAndRecord)
{
    // In this style the child starts the test program afresh. A bare fork would carry over only
    // the thread that called it, which does not suit code that may have others running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (size_t size : {79u, 81u, 0u})
    {
        Bytes record = RecordBytes();
        // 79 cuts the last byte of the shininess, 81 adds a zero byte and 0 leaves an empty
        // record, so too long is refused just as too short is.
        record.resize(size, 0);
        // An intact record goes first, so the message has to pick out the second one, which it
        // calls record 1 because it counts from 0.
        std::string path = Write(BuildPackage({{kMaterialSection, {{1, 1, RecordBytes()}, {1, 2, record}}}}), "broken");
        EXPECT_EXIT(LoadInChild(path), ::testing::ExitedWithCode(1),
                    "fatal 1: Damaged resource file: .*broken. Material record 1 \\(id 2, group 1\\) is " +
                        std::to_string(size) + " bytes long, not 80. record found no")
            << size;
    }
}

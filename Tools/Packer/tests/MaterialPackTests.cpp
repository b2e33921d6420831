// Material sources: the record bytes worked out by hand, the game reading back what the packer
// wrote, the dump, and the mistakes the packer refuses.
#include "Core/tests/PackageTestSupport.h"

#include "Packer/PackageBuild.h"
#include "Packer/PackageDump.h"
#include "Render/Material.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
// Source puts JSON into the fixture's folder, Build packs it through a fixed manifest, and the
// tests compare the resulting bytes, load them or dump them. The manifest names both a.json and
// b.json, so a test has to write both before it calls Build.
class MaterialPackTest : public PackageFixture
{
public:
    // Public because a test body is a class derived from this one, and C++ does not let it form a
    // pointer to a protected member through the base's name, as the MakeDelegate call does.
    void OnMaterialsLoaded() { m_loaded = true; }

protected:
    void Source(const std::string& name, const std::string& text)
    {
        // Opening truncates, so a second call with the same name replaces the file, and the stream
        // closes on return, before Build reads it.
        std::ofstream out(m_folder + "/" + name, std::ios::binary);
        out << text;
    }
    bool Build(std::vector<uint8_t>& image, std::string& message)
    {
        Source("package.json", R"({"sections": [{"kind": "materials", "files": ["a.json", "b.json"]}]})");
        SourceError error;
        if (!BuildPackageFromManifest(m_folder + "/package.json", image, error))
        {
            message = error.Describe();
            return false;
        }
        return true;
    }
    bool m_loaded = false;
};

// The numbers are exact binary fractions, so their bytes can be worked out by hand and the floats
// compared for equality. The opacity scale and two of the five maps are left out so that their
// defaults show in the record.
const char* const kWalker = R"({"materials": [
    {"name": "walker", "group": "Units", "flags": "0x88",
     "uv": {"scale": [2, 0.5], "offset": [0.25, -1]}, "opacity_uv": {"offset": [0, 0.125]},
     "maps": {"diffuse": "Graphics/Textures/walker.tga", "shininess": "Graphics/Textures/wit.tga",
              "self_illumination": "Graphics/Textures/glow.tga"},
     "shininess": 16}]})";

TEST_F(MaterialPackTest, AMaterialBecomesItsRecordAndTheGameReadsItBack)
{
    Source("a.json", kWalker);
    Source("b.json", R"({"materials": [{"name": "plain"}]})");
    std::vector<uint8_t> image;
    std::string message;
    ASSERT_TRUE(Build(image, message)) << message;
    // Header 12, section header 5, two directory entries of 24, then the records.
    const size_t at = 12 + 5 + 2 * 24;
    // The records start at 65. One is 4 bytes of flags, eight floats, five 8-byte map hashes and a
    // float of shininess: 4 + 32 + 40 + 4 = 80, so the image is 225 bytes.
    ASSERT_EQ(image.size(), at + 2 * 80);
    EXPECT_EQ(image[12], 2u);
    // Little-endian words: 2 is 0x40000000 and -1 is 0xBF800000, so the sign and exponent come
    // last. After the flags come uv scale and offset, then opacity scale and offset; the 1, 1
    // opening the second row is the opacity scale the source leaves out.
    Bytes expected = {0x88, 0, 0, 0,  0, 0, 0x00, 0x40, 0, 0, 0x00, 0x3F, 0, 0, 0x80, 0x3E, 0, 0, 0x80, 0xBF,
                      0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x00, 0x3E};
    // The five map slots have fixed places. A map that is not given leaves a zero in its slot, and
    // the later ones do not move up.
    PutU64(expected, HashText("Graphics/Textures/walker.tga"));
    PutU64(expected, 0);
    PutU64(expected, HashText("Graphics/Textures/wit.tga"));
    PutU64(expected, 0);
    PutU64(expected, HashText("Graphics/Textures/glow.tga"));
    PutU32(expected, 0x41800000); // 16
    EXPECT_EQ(Bytes(image.begin() + at, image.begin() + at + 80), expected);
    // A material with only a name starts as a new one does.
    Bytes plain = {0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0,
                   0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0};
    // The 36 bytes spelled out cover the flags and both uv pairs; the zeros added here are five
    // empty maps and a shininess of 0.
    plain.resize(80, 0);
    EXPECT_EQ(Bytes(image.begin() + at + 80, image.end()), plain);
    uint64_t ids[4] = {};
    // A directory entry opens with the group hash and then the resource hash. The first entry is
    // at byte 17, which is not aligned for a uint64_t, so the hashes are copied out.
    std::memcpy(ids, image.data() + 17, 16);
    std::memcpy(ids + 2, image.data() + 17 + 24, 16);
    EXPECT_EQ(ids[0], HashText("Units"));
    EXPECT_EQ(ids[1], HashText("walker"));
    EXPECT_EQ(ids[2], 0u);
    EXPECT_EQ(ids[3], HashText("plain"));

    // Through the game's package loader.
    std::ofstream(m_folder + "/materials", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                                   std::streamsize(image.size()));
    // The manager is created before the load and destroyed after the scope is deleted, so it
    // exists for as long as the scope holds materials.
    CreateMaterialManager();
    m_scope = ResourceScope::Create(HashText("Game"));
    LoadPackage(m_scope, (m_folder + "/materials").c_str(), MakeDelegate(this, &MaterialPackTest::OnMaterialsLoaded),
                nullptr);
    // Completion arrives through the delegate while the file system is pumped, so the materials
    // are looked up after the flag is set.
    ASSERT_TRUE(PumpFileSystemUntil([&] { return m_loaded; }));
    const Material* walker = FindMaterial(m_scope, HashText("walker"), HashText("Units")).Get<Material>();
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->GetFlags(), 0x88u);
    EXPECT_EQ(walker->GetDiffuseSpecularUVScale().y, 0.5f);
    EXPECT_EQ(walker->GetDiffuseSpecularUVOffset().x, 0.25f);
    EXPECT_EQ(walker->GetOpacityUVScale().x, 1.0f);
    EXPECT_EQ(walker->GetOpacityUVOffset().y, 0.125f);
    EXPECT_EQ(walker->GetShininess(), 16.0f);
    const bool maps[5] = {true, false, true, false, true};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(walker->HasMap(i), maps[i]) << i;
    }
    delete m_scope;
    m_scope = nullptr;
    DestroyMaterialManager();

    NameBook names;
    names.Add("Units");
    names.Add("walker");
    names.Add("Graphics/Textures/wit.tga");
    names.Add("Graphics/Textures/glow.tga");
    // A name the book does not know shows as its hash.
    char unknown[24];
    std::snprintf(unknown, sizeof(unknown), "0x%016llX",
                  static_cast<unsigned long long>(HashText("Graphics/Textures/walker.tga")));
    std::ostringstream dump;
    std::string error;
    ASSERT_TRUE(DumpPackage(image, names, dump, error)) << error;
    const std::string text = dump.str();
    EXPECT_NE(text.find("section 0: type 2 (material), 2 entries"), std::string::npos) << text;
    // The wanted text is one unbroken run, so it also shows that the two empty map slots print no
    // line.
    EXPECT_NE(text.find(std::string("    material: flags 0x088 (blend 0, cull 1, fill 0, depth 1, colour write 0), shininess 16\n") +
                        "      uv scale [2, 0.5], offset [0.25, -1]; opacity uv scale [1, 1], offset [0, 0.125]\n"
                        "      diffuse: " + std::string(unknown) + "\n"
                        "      shininess: \"Graphics/Textures/wit.tga\"\n"
                        "      self_illumination: \"Graphics/Textures/glow.tga\"\n"),
              std::string::npos)
        << text;
}

TEST_F(MaterialPackTest, ADumpRefusesARecordOfAnyOtherSize)
{
    Source("a.json", kWalker);
    Source("b.json", R"({"materials": []})");
    std::vector<uint8_t> image;
    std::string message;
    ASSERT_TRUE(Build(image, message)) << message;
    for (size_t size : {79u, 81u})
    {
        std::vector<uint8_t> changed = image;
        // The image is resized to agree with the size written into the directory below, at byte
        // 33: 120 or 122 bytes in all. The record's size is then the one thing wrong, and the
        // package does not look cut short.
        changed.resize(12 + 5 + 24 + size, 0);
        const uint32_t bytes = uint32_t(size);
        std::memcpy(changed.data() + 12 + 5 + 16, &bytes, 4);
        NameBook names;
        std::ostringstream dump;
        std::string error;
        EXPECT_FALSE(DumpPackage(changed, names, dump, error));
        EXPECT_EQ(error, "section 0 entry 0: a material record is " + std::to_string(size) + " bytes long, not 80");
    }
}

TEST_F(MaterialPackTest, MistakesAreRefusedWithFileAndLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"materials": [{"name": "m", "flags": 4096}]})", "a.json:1: \"flags\" is a render-state word from 0 to 0xFFF"},
        {R"({"materials": [{"name": "m", "flags": "red"}]})", "\"flags\" is a render-state word"},
        {"{\"materials\": [{\"name\": \"m\",\n \"maps\": {\"glow\": \"x.tga\"}}]}", "a.json:2: \"glow\" is not a map"},
        {R"({"materials": [{"name": "m", "maps": {"diffuse": ""}}]})", "a map is named by its texture's name"},
        {R"({"materials": [{"name": "m", "uv": {"scale": [1]}}]})", "\"uv\" is {\"scale\": [x, y]?"},
        {R"({"materials": [{"name": "m", "opacity_uv": {"turn": 1}}]})", "\"opacity_uv\" is {"},
        {R"({"materials": [{"name": "m", "shininess": "high"}]})", "\"shininess\" is a number"},
        {R"({"materials": [{"name": "m", "shine": 1}]})", "\"shine\" is not a field of a material"},
        {R"({"materials": [{"group": "g"}]})", "a material is {"},
        {R"({"material": []})", "a material file is {\"materials\": [...]}"},
        {R"({"materials": [{"name": "m", "group": "g"}, {"name": "m", "group": "g"}]})",
         "a material of this name is already in its group"},
    };
    for (const auto& [text, wanted] : cases)
    {
        Source("a.json", text);
        Source("b.json", R"({"materials": []})");
        std::vector<uint8_t> image;
        std::string message;
        EXPECT_FALSE(Build(image, message)) << text;
        EXPECT_NE(message.find(wanted), std::string::npos) << text << " gave " << message;
    }
    // The same name in another file of the section, or in another group, is a mistake only in the first case.
    Source("a.json", R"({"materials": [{"name": "m"}]})");
    Source("b.json", R"({"materials": [{"name": "m"}]})");
    std::vector<uint8_t> image;
    std::string message;
    EXPECT_FALSE(Build(image, message));
    EXPECT_NE(message.find("b.json:1: a material of this name is already in its group"), std::string::npos) << message;
    // A name has to be unique within its group over the whole section, so an m without a group and
    // an m in "other" can stand side by side.
    Source("b.json", R"({"materials": [{"name": "m", "group": "other"}]})");
    EXPECT_TRUE(Build(image, message)) << message;
}
} // namespace

// Texture sections from the manifest: image files stored as they stand, loaded by the game's texture
// loader, dumped with their size; images the game would refuse are refused here.
#include "Core/tests/PackageTestSupport.h"

#include "Packer/PackageBuild.h"
#include "Packer/PackageDump.h"
#include "Packer/PackageImage.h"
#include "Render/Geometry.h"
#include "Render/Texture.h"
#include "Render/TextureImage.h"

#include <stb/stb_image_write.h>

#include <fstream>
#include <sstream>

namespace
{
// Callback for stb's image writer, which hands over encoded bytes in one or more pieces. context
// has to point to a Bytes; pieces are appended, so it must be empty when writing starts.
void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

Bytes Png(int width, int height, int channels)
{
    // The rows are packed without padding, which is why the stride given below is width *
    // channels. The size_t cast comes first so that the product is not computed in int; 300 x 200
    // with 3 channels is 180000 bytes.
    std::vector<uint8_t> pixels(size_t(width) * height * channels, 0x80);
    Bytes out;
    stbi_write_png_to_func(&AppendBytes, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

class TexturePackTest : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        CreateGeometryAndTextureManagers();
    }
    void TearDown() override
    {
        // The scope goes before the managers, so the textures it holds are released while their
        // manager still exists. Clearing the pointer keeps the base's TearDown from seeing a
        // deleted scope.
        delete m_scope;
        m_scope = nullptr;
        DestroyGeometryAndTextureManagers();
        PackageFixture::TearDown();
    }
    void Source(const std::string& name, const Bytes& bytes)
    {
        std::ofstream out(m_folder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void Source(const std::string& name, const std::string& text) { Source(name, Bytes(text.begin(), text.end())); }
    bool Build(std::vector<uint8_t>& image, std::string& message)
    {
        SourceError error;
        if (!BuildPackageFromManifest(m_folder + "/package.json", image, error))
        {
            message = error.Describe();
            return false;
        }
        return true;
    }
};
} // namespace

TEST_F(TexturePackTest, ImagesAreStoredAsTheyStandLoadedAndDumped)
{
    const Bytes png = Png(300, 200, 3);
    const std::vector<uint8_t> white = DefaultTextureImage(0);
    Source("wide.png", png);
    Source("white.dds", Bytes(white.begin(), white.end()));
    Source("package.json", R"({"sections": [
        {"kind": "textures", "textures": [
            {"texture": "Wide", "source": "wide.png"},
            {"texture": "White", "source": "white.dds", "group": "Board"}
        ]}
    ]})");
    std::vector<uint8_t> image;
    std::string message;
    ASSERT_TRUE(Build(image, message)) << message;

    // The expected image comes from the test helper and not from the packer, so the two are
    // checked against each other. "Wide" has no group in the manifest and is expected under group
    // 0.
    Bytes expected = BuildPackage({{kTextureSection, {{0, HashText("Wide"), png},
                                                      {HashText("Board"), HashText("White"), Bytes(white.begin(), white.end())}}}});
    // The writer leaves the fourth directory word 0; the loader does not read it.
    for (size_t entry = 0; entry < 2; ++entry)
    {
        for (size_t i = 0; i < 4; ++i)
        {
            // Skips the header, the section header, the earlier entries and the first 20 bytes of
            // this one; for entry 1 that clears bytes 61 to 64.
            expected[12 + 5 + 24 * entry + 20 + i] = 0;
        }
    }
    ASSERT_EQ(image.size(), expected.size());
    EXPECT_EQ(Bytes(image.begin() + 8, image.end()), Bytes(expected.begin() + 8, expected.end()));

    std::string problem;
    ASSERT_TRUE(WriteFileAtomically(m_folder + "/KZRGame.OstrinResourcePC_Linux", image, problem)) << problem;
    Load(m_folder + "/KZRGame.OstrinResourcePC_Linux");
    // "Wide" was stored in group 0 but is asked for in "Board", so this also checks that the
    // lookup falls back to group 0.
    ResourceHandle wide = FindTexture(m_scope, HashText("Wide"), HashText("Board"));
    ASSERT_TRUE(wide.IsLoaded());
    EXPECT_EQ(wide.Get<Texture>()->GetWidth(), 300u);
    EXPECT_EQ(wide.Get<Texture>()->GetHeight(), 200u);
    EXPECT_EQ(FindTexture(m_scope, HashText("White"), HashText("Board")).Get<Texture>()->GetWidth(), 4u);

    NameBook names;
    for (const char* name : {"Wide", "White", "Board"})
    {
        names.Add(name);
    }
    std::ostringstream out;
    ASSERT_TRUE(DumpPackage(image, names, out, problem)) << problem;
    // The levels count down to one pixel, halving and rounding down: 300, 150, 75, 37, 18, 9, 4,
    // 2, 1 is nine, and 4, 2, 1 is three.
    for (const char* line : {"section 0: type 0 (texture), 2 entries", "image: PNG 300 x 200, RGBA, 9 levels",
                             "entry 1: group \"Board\" resource \"White\" size 152",
                             "image: DDS 4 x 4, RGBA, 3 levels"})
    {
        EXPECT_NE(out.str().find(line), std::string::npos) << line << "\n" << out.str();
    }
    // A record the game would refuse is reported by the dump too.
    image[image.size() - 152] = 'X';
    // "White" is the last record and 152 bytes long, so the byte overwritten above is the first of
    // its image.
    std::ostringstream ignored;
    EXPECT_FALSE(DumpPackage(image, names, ignored, problem));
    EXPECT_NE(problem.find("entry 1: the texture's image cannot be read"), std::string::npos) << problem;
}

TEST_F(TexturePackTest, BadTextureSourcesAreReportedWithTheirLine)
{
    Source("good.png", Png(4, 4, 1));
    Source("bad.png", std::string("not an image"));
    struct Case
    {
        const char* textures;
        const char* message;
    };
    const Case cases[] = {
        {"[\n{\"texture\": \"A\", \"source\": \"bad.png\"}]", "package.json:3: \"bad.png\" is not an image the game reads"},
        {"[\n{\"texture\": \"A\", \"source\": \"absent.png\"}]", "package.json:3: cannot read the image \"absent.png\""},
        {"[\n{\"texture\": \"A\", \"source\": \"good.png\"},\n{\"texture\": \"A\", \"source\": \"good.png\", \"group\": \"\"}]",
         "package.json:4: texture \"A\" is already defined in this group at line 3"},
        {"[\n{\"texture\": \"A\", \"source\": \"good.png\", \"size\": 4}]", "package.json:3: a texture is {"},
        {"{}", "package.json:2: \"textures\" is an array"},
    };
    for (const Case& c : cases)
    {
        // Only the manifest changes between cases; the two image files written above are shared,
        // and absent.png is never created.
        Source("package.json", std::string("{\"sections\": [\n{\"kind\": \"textures\", \"textures\": ") + c.textures + "}]}");
        std::vector<uint8_t> image;
        std::string message;
        EXPECT_FALSE(Build(image, message)) << c.message;
        EXPECT_NE(message.find(c.message), std::string::npos) << "wanted: " << c.message << "\ngot: " << message;
    }
}

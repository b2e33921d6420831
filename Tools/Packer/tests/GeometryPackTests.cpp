// Geometry sources: the record bytes worked out by hand, the dump, and the mistakes the packer
// refuses.
#include "Core/tests/PackageTestSupport.h"

#include "Packer/PackageBuild.h"
#include "Packer/PackageDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
// The manifest written by Build names one source, quad.json, which a test writes before it builds.
class GeometryPackTest : public PackageFixture
{
protected:
    void Source(const std::string& name, const std::string& text)
    {
        std::ofstream out(m_folder + "/" + name, std::ios::binary);
        out << text;
    }
    // Writes the manifest anew on each call and turns a failure into text with file and line; the
    // message is untouched on success.
    bool Build(std::vector<uint8_t>& image, std::string& message)
    {
        Source("package.json", R"({"sections": [{"kind": "geometry", "files": ["quad.json"]}]})");
        SourceError error;
        if (!BuildPackageFromManifest(m_folder + "/package.json", image, error))
        {
            message = error.Describe();
            return false;
        }
        return true;
    }
};

// Reads single fields at offsets worked out by hand. Mask 21 is 1 + 4 + 16 and gives a vertex six
// 4-byte values, 24 bytes in all. A colour may be written as a hex string or as a plain number,
// and the source uses both.
TEST_F(GeometryPackTest, AQuadBecomesItsRecordByteForByte)
{
    Source("quad.json", R"({"group": "Tiles", "name": "quad", "mask": 21,   // positions, texture set 0, colour 0
        "vertices": [[0, 0, 0, "0xFF102030", 0, 0], [1, 0, 0, 4278190080, 1, 0], [1, 1, 0, 0, 1, 1]],
        "lists": [[0, 1, 2], []]})");
    std::vector<uint8_t> image;
    std::string message;
    ASSERT_TRUE(Build(image, message)) << message;
    // Header 12, section header 5, one directory entry of 24.
    const size_t at = 12 + 5 + 24;
    // A head of 44 bytes, three vertices of 24, then list 0 with a 4-byte count and three 2-byte
    // indices, and list 1 with just its count: 130 bytes after the 41 in front. As an ASSERT it
    // keeps the reads below inside the image.
    ASSERT_EQ(image.size(), at + 44 + 3 * 24 + 4 + 6 + 4);
    uint64_t group = 0;
    std::memcpy(&group, image.data() + 12 + 5, 8);
    EXPECT_EQ(group, HashText("Tiles"));
    // Offsets count from the start of the record. That lies at byte 41, which is not aligned, so
    // the value is copied out.
    auto u32 = [&](size_t offset)
    {
        uint32_t v = 0;
        std::memcpy(&v, image.data() + at + offset, 4);
        return v;
    };
    auto f32 = [&](size_t offset)
    {
        float v = 0;
        std::memcpy(&v, image.data() + at + offset, 4);
        return v;
    };
    EXPECT_EQ(f32(8), 0.0f);  // box from the positions
    EXPECT_EQ(f32(20), 1.0f); // maximum x
    EXPECT_EQ(f32(28), 0.0f); // maximum z
    EXPECT_EQ(u32(32), 3u);
    EXPECT_EQ(u32(36), 2u);
    EXPECT_EQ(u32(40), 21u);
    // Second vertex: position, colour, then texture coordinates.
    EXPECT_EQ(f32(44 + 24), 1.0f);
    // 4278190080 in the source is 0xFF000000.
    EXPECT_EQ(u32(44 + 24 + 12), 0xFF000000u);
    EXPECT_EQ(f32(44 + 24 + 16), 1.0f);
    EXPECT_EQ(u32(44 + 12), 0xFF102030u);
    // The count is in triangles, so three indices give 1.
    EXPECT_EQ(u32(44 + 72), 1u);
    // The low byte of the third index: 4 bytes of count and two 2-byte indices come before it.
    EXPECT_EQ(image[at + 44 + 72 + 4 + 4], 2u);
    // List 1 starts 10 bytes after list 0, which is 4 of count and 6 of indices. An empty list
    // still stores its count.
    EXPECT_EQ(u32(44 + 72 + 10), 0u);

    NameBook names;
    names.Add("Tiles");
    names.Add("quad");
    std::ostringstream dump;
    std::string error;
    ASSERT_TRUE(DumpPackage(image, names, dump, error)) << error;
    EXPECT_NE(dump.str().find("geometry: mask 21, 3 vertices, 2 lists, box [0, 0, 0] to [1, 1, 0]"), std::string::npos)
        << dump.str();
    // The dump prints a colour in hex even where the source wrote it in decimal.
    EXPECT_NE(dump.str().find("vertex 1: [1, 0, 0, 0xFF000000, 1, 0]"), std::string::npos) << dump.str();
    EXPECT_NE(dump.str().find("list 0: 1 triangles [0, 1, 2]"), std::string::npos) << dump.str();
    EXPECT_NE(dump.str().find("list 1: 0 triangles []"), std::string::npos) << dump.str();
}

// The cases sit at the edges of the rules: 64 is the first mask beyond 63, and index 1 is the
// first past a single vertex. In the fourth case the two indices name no vertex either, yet the
// message is about three per triangle, so the length of a list is checked before its indices.
TEST_F(GeometryPackTest, MistakesAreRefusedWithFileAndLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name": "q", "mask": 64, "vertices": []})", "quad.json:1: \"mask\" is a number from 0 to 63"},
        {"{\"name\": \"q\", \"mask\": 1,\n \"vertices\": [[0, 0]]}", "quad.json:2: a vertex has 3 values for mask 1"},
        {"{\"name\": \"q\", \"mask\": 1, \"vertices\": [[0, 0, 0]],\n \"lists\": [[0, 0, 1]]}",
         "quad.json:2: an index names no vertex"},
        {R"({"name": "q", "mask": 1, "vertices": [], "lists": [[0, 0]]})", "three per triangle"},
        {R"({"name": "q", "mask": 16, "vertices": [["red"]]})", "a colour is 0xAARRGGBB"},
        {R"({"mask": 1, "vertices": []})", "a geometry is {"},
    };
    // The source file is overwritten for each case, and a failing case does not stop the ones
    // after it.
    for (const auto& [text, wanted] : cases)
    {
        Source("quad.json", text);
        std::vector<uint8_t> image;
        std::string message;
        EXPECT_FALSE(Build(image, message)) << wanted;
        EXPECT_NE(message.find(wanted), std::string::npos) << "wanted: " << wanted << "\ngot: " << message;
    }
}
} // namespace

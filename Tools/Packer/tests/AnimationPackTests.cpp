// Animation sources: the record bytes worked out by hand, the dump, and the mistakes the packer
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
// The manifest written by Build names one source, wave.json, so a test writes that file first and
// then builds.
class AnimationPackTest : public PackageFixture
{
protected:
    // Replaces a file of the same name, which lets one test build many sources in turn. The stream
    // closes on return, so the text is on disk before the packer opens it.
    void Source(const std::string& name, const std::string& text)
    {
        std::ofstream out(m_folder + "/" + name, std::ios::binary);
        out << text;
    }
    // On failure the message holds the error with its file and line, ready for a substring search;
    // on success it is left alone.
    bool Build(std::vector<uint8_t>& image, std::string& message)
    {
        Source("package.json", R"({"sections": [{"kind": "animations", "files": ["wave.json"]}]})");
        SourceError error;
        if (!BuildPackageFromManifest(m_folder + "/package.json", image, error))
        {
            message = error.Describe();
            return false;
        }
        return true;
    }
};

// Compares the whole record with bytes assembled here, so a change to the order or width of a
// field fails the test. The record is 16 bytes of head, 44 for the float track and 38 for the bool
// track: 98 in all, and with the 41 bytes before it the package has 139.
TEST_F(AnimationPackTest, AClipBecomesItsRecordByteForByte)
{
    Source("wave.json", R"({"group": "Clips", "name": "wave", "keys_per_second": 2,
        "tracks": [{"node": "lamp", "property": "Intensity", "type": "float", "interpolation": "step",
                    "keys": [0.5, 2]},
                   {"node": "flag", "property": "visibility", "type": "bool", "keys": [true, false]}]})");
    std::vector<uint8_t> image;
    std::string message;
    ASSERT_TRUE(Build(image, message)) << message;
    // Header 12, section header 5 (type 6), one directory entry of 24, then the record.
    ASSERT_EQ(image[12], 6u);
    const size_t at = 12 + 5 + 24;
    // Four 32-bit values, low byte first: a zero, then three that are all 2, as the clip has 2
    // keys per second, 2 keys in a track and 2 tracks.
    std::vector<uint8_t> expected = {0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    // Writes the low byte first, the order in which the package stores its hashes.
    auto put64 = [&](uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
        {
            expected.push_back(uint8_t(v >> (8 * i)));
        }
    };
    put64(HashText("lamp"));
    put64(HashText("Intensity"));
    // The rest of the float track after its two hashes. The 12 equals the four zero bytes that
    // follow it plus two 4-byte keys. The keys are IEEE floats, low byte first: 0.5 is 0x3F000000
    // and 2 is 0x40000000.
    expected.insert(expected.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0,
                                     0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x40});
    put64(HashText("flag"));
    put64(HashText("visibility"));
    // A bool key takes one byte, so the size here is 6: four zero bytes and two keys. No padding
    // follows, and the record ends on an odd key size without being rounded up.
    expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 1, 0});
    // The exact size rules out trailing bytes, and as an ASSERT it also guards the iterator
    // arithmetic on the next line.
    ASSERT_EQ(image.size(), at + expected.size());
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + long(at), image.end()), expected);
    // The directory entry begins with the group hash at offset 17, which is not aligned for a
    // 64-bit read, hence the copy.
    uint64_t group = 0;
    std::memcpy(&group, image.data() + 12 + 5, 8);
    EXPECT_EQ(group, HashText("Clips"));

    // The package holds hashes, not names, so the dump can print a name only if the book has been
    // given it.
    NameBook names;
    for (const char* name : {"Clips", "wave", "lamp", "Intensity", "flag", "visibility"})
    {
        names.Add(name);
    }
    std::ostringstream dump;
    std::string error;
    ASSERT_TRUE(DumpPackage(image, names, dump, error)) << error;
    EXPECT_NE(dump.str().find("animation: 2 keys at 2 per second, 2 tracks"), std::string::npos) << dump.str();
    EXPECT_NE(dump.str().find("track \"lamp\" \"Intensity\": float step [0.5, 2]"), std::string::npos) << dump.str();
    // The source gives this track no interpolation; step is what a bool track gets by default.
    EXPECT_NE(dump.str().find("track \"flag\" \"visibility\": bool step [true, false]"), std::string::npos) << dump.str();
}

// Neither track states an interpolation, so the dump also shows the defaults: spherical for a
// quaternion and linear for a vector3. One node may carry both tracks because their properties
// differ.
TEST_F(AnimationPackTest, VectorsAndQuaternionsDumpAsLists)
{
    Source("wave.json", R"({"name": "turn", "keys_per_second": 30,
        "tracks": [{"node": "arm", "property": "Rotation", "type": "quaternion", "keys": [[1, 0, 0, 0]]},
                   {"node": "arm", "property": "Translation", "type": "vector3", "keys": [[1, 2, 3]]}]})");
    std::vector<uint8_t> image;
    std::string message;
    ASSERT_TRUE(Build(image, message)) << message;
    NameBook names;
    for (const char* name : {"arm", "Rotation", "Translation"})
    {
        names.Add(name);
    }
    std::ostringstream dump;
    std::string error;
    ASSERT_TRUE(DumpPackage(image, names, dump, error)) << error;
    EXPECT_NE(dump.str().find("track \"arm\" \"Rotation\": quaternion spherical [[1, 0, 0, 0]]"), std::string::npos)
        << dump.str();
    EXPECT_NE(dump.str().find("track \"arm\" \"Translation\": vector3 linear [[1, 2, 3]]"), std::string::npos) << dump.str();
}

TEST_F(AnimationPackTest, MistakesAreRefusedWithFileAndLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name": "w", "keys_per_second": 0, "tracks": []})", "wave.json:1: \"keys_per_second\" is a whole"},
        {R"({"name": "w", "keys_per_second": 30, "tracks": []})", "at least one track"},
        {"{\"name\": \"w\", \"keys_per_second\": 30, \"tracks\": [\n"
         "{\"node\": \"a\", \"property\": \"p\", \"type\": \"float\", \"keys\": [1, 2]},\n"
         "{\"node\": \"b\", \"property\": \"p\", \"type\": \"float\", \"keys\": [1]}]}",
         "wave.json:3: every track has 2 keys"},
        {R"({"name": "w", "keys_per_second": 30, "tracks": [
            {"node": "a", "property": "p", "type": "float", "keys": [1]},
            {"node": "a", "property": "p", "type": "float", "keys": [2]}]})",
         "node \"a\" has two tracks of \"p\""},
        {R"({"name": "w", "keys_per_second": 30, "tracks": [
            {"node": "a", "property": "p", "type": "vector3", "interpolation": "step", "keys": [[1, 2, 3]]}]})",
         "a track is a quaternion"},
        {R"({"name": "w", "keys_per_second": 30, "tracks": [
            {"node": "a", "property": "p", "type": "vector3", "keys": [[1, 2]]}]})",
         "a vector3 key is 3 numbers"},
        {R"({"name": "w", "keys_per_second": 30, "tracks": [
            {"node": "a", "property": "p", "type": "bool", "keys": [1]}]})",
         "a bool key is true or false"},
        {R"({"name": "w", "keys_per_second": 30, "tracks": [
            {"node": "a", "property": "p", "type": "float", "keys": []}]})",
         "at least one key"},
        {R"({"keys_per_second": 30, "tracks": []})", "an animation is {"},
    };
    // EXPECT lets the remaining cases run after one fails, and the wanted text printed with a
    // failure tells which case it was.
    for (const auto& [text, wanted] : cases)
    {
        Source("wave.json", text);
        std::vector<uint8_t> image;
        std::string message;
        EXPECT_FALSE(Build(image, message)) << wanted;
        EXPECT_NE(message.find(wanted), std::string::npos) << "wanted: " << wanted << "\ngot: " << message;
    }
}
} // namespace

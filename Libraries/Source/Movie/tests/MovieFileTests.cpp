/*
 * Checks the movie file format from both sides: known bytes must read into the expected fields,
 * and the same fields must write back to the same bytes. Two hand-made movies serve as the base, a
 * small one with a rectangle and one with an image, an atlas page and a font face. The refusal
 * tests copy a base, damage it at a fixed byte offset and expect the reader to fail. Those offsets
 * follow from the layout of the base movies, so a change to either movie's bytes means working
 * them out again.
 */
#include "Movie/MovieFile.h"
#include "Movie/tests/TinyFace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using MovieTest::kTinyFaceTableCount;
using MovieTest::TinyFace;

namespace
{
// Stage 640 x 480, 30 frames a second, 2 frames, script "x=1", one rectangle "r" at (1, 2) of
// 0.5 x 4 in colour 10, 20, 30 with alpha 255.
const std::vector<uint8_t> kSmallMovie = {
    0x56, 0x4D, 0x4F, 0x56, 0x01, 0x00, 0x00, 0x00, // "VMOV", version 1, flags 0
    0x80, 0x02, 0x00, 0x00, 0xE0, 0x01, 0x00, 0x00, // 640, 480
    0x00, 0x00, 0xF0, 0x41, 0x02, 0x00, 0x00, 0x00, // 30.0f, 2 frames
    0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // script size 3, 1 asset
    0x78, 0x3D, 0x31,                               // "x=1"
    0x01, 0x00, 0x01, 0x00, 0x14, 0x00, 0x00, 0x00, // rectangle, name length 1, payload 20
    0x72,                                           // "r"
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, // 1.0f, 2.0f
    0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x40, // 0.5f, 4.0f
    0x0A, 0x14, 0x1E, 0xFF,                         // red, green, blue, alpha
};

// The same movie as kSmallMovie in fields. Its numbers are exact in binary, so the tests can
// compare floats with ==.
MovieData SmallMovie()
{
    MovieData data;
    data.stageWidth = 640;
    data.stageHeight = 480;
    data.frameRate = 30.0f;
    data.frameCount = 2;
    data.script = "x=1";
    // The kind is left at its default, which has to be the rectangle kind for the written bytes to
    // match.
    MovieAsset asset;
    asset.name = "r";
    asset.rectangle = {1.0f, 2.0f, 0.5f, 4.0f, 10, 20, 30, 255};
    data.assets.push_back(asset);
    return data;
}

// Overwrites four bytes in place, lowest byte first as the file stores them: 640 is 0x280 and
// becomes 80 02 00 00. The vector must already reach offset + 4.
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int index = 0; index < 4; ++index)
    {
        bytes[offset + static_cast<size_t>(index)] = static_cast<uint8_t>(value >> (8 * index));
    }
}
} // namespace

TEST(MovieFile, WritesAndReadsTheHandWorkedBytes)
{
    EXPECT_EQ(WriteMovieFile(SmallMovie()), kSmallMovie);

    MovieData read;
    std::string error;
    ASSERT_TRUE(ReadMovieFile(kSmallMovie.data(), kSmallMovie.size(), read, error)) << error;
    EXPECT_EQ(read.stageWidth, 640u);
    EXPECT_EQ(read.stageHeight, 480u);
    EXPECT_EQ(read.frameRate, 30.0f);
    EXPECT_EQ(read.frameCount, 2u);
    EXPECT_EQ(read.script, "x=1");
    ASSERT_EQ(read.assets.size(), 1u);
    const MovieRectangle& rectangle = read.assets[0].rectangle;
    EXPECT_EQ(read.assets[0].name, "r");
    EXPECT_EQ(rectangle.x, 1.0f);
    EXPECT_EQ(rectangle.y, 2.0f);
    EXPECT_EQ(rectangle.width, 0.5f);
    EXPECT_EQ(rectangle.height, 4.0f);
    EXPECT_EQ(rectangle.blue, 30);
    EXPECT_EQ(rectangle.alpha, 255);
    // The lookup returns the element inside read.assets and not a copy, so the pointer lasts only
    // as long as that vector is left alone.
    EXPECT_EQ(read.FindAsset("r"), &read.assets[0]);
    EXPECT_EQ(read.FindAsset("s"), nullptr);
}

TEST(MovieFile, RefusesMalformedFilesWithoutTouchingTheOutput)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Offsets into kSmallMovie: the header fills bytes 0 to 31 and the script 32 to 34. The asset
    // follows with its kind at 35, name length at 37, payload size at 39, name at 43 and payload
    // from 44, where width is at 52 and height at 56. Setting byte 55 to 0xBF flips the sign of
    // 0.5. The huge sizes would wrap a 32-bit sum of offset and size, so a reader that adds before
    // comparing could take them for small ones.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"header cut short", [](auto& b) { b.resize(31); }},
        {"wrong magic", [](auto& b) { b[0] = 'W'; }},
        {"version 2", [](auto& b) { b[4] = 2; }},
        {"flags set", [](auto& b) { b[6] = 1; }},
        {"stage width 0", [](auto& b) { PutU32(b, 8, 0); }},
        {"stage height too large", [](auto& b) { PutU32(b, 12, kMovieMaxStageSize + 1); }},
        {"frame rate 0", [](auto& b) { PutU32(b, 16, 0); }},
        {"frame rate not a number", [nan](auto& b) { std::memcpy(&b[16], &nan, 4); }},
        {"frame count 0", [](auto& b) { PutU32(b, 20, 0); }},
        {"frame count too large", [](auto& b) { PutU32(b, 20, kMovieMaxFrameCount + 1); }},
        {"script past the end", [](auto& b) { PutU32(b, 24, 1000); }},
        {"script size huge", [](auto& b) { PutU32(b, 24, 0xFFFFFFFFu); }},
        {"asset count past the end", [](auto& b) { PutU32(b, 28, 2); }},
        {"asset count huge", [](auto& b) { PutU32(b, 28, 0xFFFFFFFFu); }},
        {"unknown asset kind", [](auto& b) { b[35] = 7; }},
        {"empty asset name", [](auto& b) { b[37] = 0; }},
        {"payload past the end", [](auto& b) { PutU32(b, 39, 21); }},
        {"payload huge", [](auto& b) { PutU32(b, 39, 0xFFFFFFF0u); }},
        {"short rectangle", [](auto& b) { PutU32(b, 39, 16); }},
        {"negative width", [](auto& b) { b[55] = 0xBF; }},
        {"infinite height", [](auto& b) { PutU32(b, 56, 0x7F800000u); }},
        {"trailing byte", [](auto& b) { b.push_back(0); }},
        {"cut inside the asset", [](auto& b) { b.pop_back(); }},
    };
    for (const Case& test : cases)
    {
        // A fresh copy for each case keeps one damage from hiding the effect of the next.
        std::vector<uint8_t> bytes = kSmallMovie;
        test.damage(bytes);
        MovieData read;
        // A marker the reader would overwrite if it filled the output before the whole file had
        // been accepted.
        read.script = "untouched";
        std::string error;
        EXPECT_FALSE(ReadMovieFile(bytes.data(), bytes.size(), read, error)) << test.what;
        EXPECT_FALSE(error.empty()) << test.what;
        EXPECT_EQ(read.script, "untouched") << test.what;
    }
}

TEST(MovieFile, RefusesTwoAssetsOfOneName)
{
    MovieData data = SmallMovie();
    // The writer does not object to the repeated name, so the refusal has to come from the reader.
    data.assets.push_back(data.assets[0]);
    const std::vector<uint8_t> bytes = WriteMovieFile(data);
    MovieData read;
    std::string error;
    EXPECT_FALSE(ReadMovieFile(bytes.data(), bytes.size(), read, error));
    // Renames the second asset from "r" to "s" and changes nothing else, which shows that the name
    // alone caused the refusal.
    data.assets[1].name.back() = 's';
    const std::vector<uint8_t> distinct = WriteMovieFile(data);
    EXPECT_TRUE(ReadMovieFile(distinct.data(), distinct.size(), read, error)) << error;
}

namespace
{
// Stage 8 x 8, 1 frame at 30, empty script; image "i" of 2 x 1 at (0.5, 0) on page 0 with UVs
// (0, 0)-(1, 0.5); page 0 at scale 1 of 1 x 2 texels; face "F" of three bytes.
std::vector<uint8_t> ArtMovie()
{
    std::vector<uint8_t> bytes = {
    0x56, 0x4D, 0x4F, 0x56, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xF0, 0x41, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x24, 0x00, 0x00, 0x00, 0x69, // image, "i", 36 bytes
    0x00, 0x00, 0x00, 0x00,                                                       // page 0
    0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00,                               // 0.5, 0
    0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x3F,                               // 2, 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                               // u0 0, v0 0
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F,                               // u1 1, v1 0.5
    0x03, 0x00, 0x02, 0x00, 0x18, 0x00, 0x00, 0x00, 0x70, 0x30,             // atlas page, "p0", 24 bytes
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                         // page 0, scale 1
    0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,                         // 1 x 2
    0x10, 0x20, 0x30, 0x40, 0xFF, 0xFF, 0xFF, 0xFF,                         // two texels
    0x04, 0x00, 0x01, 0x00, 0xD4, 0x01, 0x00, 0x00, 0x46, // face "F", 468 bytes
    };
    // The face goes last, behind a payload size of 0xD4 0x01, which is 468. TinyFace() must keep
    // that length, or the size written above no longer fits.
    const std::vector<uint8_t> face = TinyFace();
    bytes.insert(bytes.end(), face.begin(), face.end());
    return bytes;
}
const std::vector<uint8_t> kArtMovie = ArtMovie();
} // namespace

TEST(MovieFile, ImagesAtlasPagesAndFacesRoundTrip)
{
    MovieData read;
    std::string error;
    ASSERT_TRUE(ReadMovieFile(kArtMovie.data(), kArtMovie.size(), read, error)) << error;
    ASSERT_EQ(read.assets.size(), 3u);
    const MovieImage& image = read.assets[0].image;
    EXPECT_EQ(read.assets[0].kind, kMovieAssetImage);
    EXPECT_EQ(image.x, 0.5f);
    EXPECT_EQ(image.width, 2.0f);
    EXPECT_EQ(image.v1, 0.5f);
    const MovieAtlasPage* page = read.FindAtlasPage(0, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->height, 2u);
    EXPECT_EQ(page->texels, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(read.FindAtlasPage(0, 2), nullptr);
    EXPECT_EQ(read.assets[2].font, TinyFace());
    // The image spans x from 0.5 to 2.5. Its left edge counts as inside and its right edge as
    // outside, so neighbouring images do not both claim a point.
    EXPECT_TRUE(read.assets[0].IsOpaqueAt(0.5f, 0.0f));
    EXPECT_FALSE(read.assets[0].IsOpaqueAt(2.5f, 0.0f));
    EXPECT_EQ(WriteMovieFile(read), kArtMovie);

    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Offsets into kArtMovie: the image's payload size is at 36, its page at 41, u0 at 61 and u1
    // at 69; the page's scale is at 91 and its height at 99. Byte 72 set to 0x40 makes u1 4.0. A
    // height of 3 asks for 1 x 3 x 4 = 12 bytes of texels where 8 are stored. The last case shows
    // that an image needs its page at scale 1, even if another scale is present.
    const Case cases[] = {
        {"image on a missing page", [](auto& b) { b[41] = 1; }},
        {"u1 beyond the page", [](auto& b) { b[72] = 0x40; }},
        {"u0 after u1",
         [](auto& b)
         {
             // Sets u0 to 1.0 and u1 to 0.5, each within the page but in the wrong order.
             b[63] = 0x80;
             b[64] = 0x3F;
             b[71] = 0x00;
             b[72] = 0x3F;
         }},
        {"image payload short", [](auto& b) { b[36] = 0x20; }},
        {"scale 3", [](auto& b) { b[91] = 3; }},
        {"texels do not match the size", [](auto& b) { b[99] = 3; }},
        {"page 0 only at scale 2", [](auto& b) { b[91] = 2; }},
    };
    for (const Case& test : cases)
    {
        std::vector<uint8_t> bytes = kArtMovie;
        test.damage(bytes);
        MovieData damaged;
        EXPECT_FALSE(ReadMovieFile(bytes.data(), bytes.size(), damaged, error)) << test.what;
    }

    // A face the rasteriser's reader refuses is refused with the movie, named.
    std::vector<uint8_t> badFace = kArtMovie;
    // The face is the last thing in the file, so its start is found by counting back from the end.
    // The table count is a big-endian 16-bit number, and + 1 reaches its low byte: 65 is one above
    // the limit.
    badFace[badFace.size() - TinyFace().size() + kTinyFaceTableCount + 1] = 65;
    MovieData damaged;
    EXPECT_FALSE(ReadMovieFile(badFace.data(), badFace.size(), damaged, error));
    // The part after the asset's name is the face check's own text, which the renderer tests also
    // compare; new wording has to be changed in both places.
    EXPECT_EQ(error, "font face \"F\": the face has no tables or more than 64");
}

// Texture images (DDS by hand, PNG, TGA and JPEG through the library), the built-in images, and
// texture records loaded from packages onto the recording back end.

#include "Core/tests/PackageTestSupport.h"
#include "Render/Geometry.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/Texture.h"
#include "Render/TextureImage.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A width × height image of `channels` channels; texel (x, y) has channel c = x + 2y + 50c.
Bytes Encode(const char* kind, int width, int height, int channels)
{
    std::vector<uint8_t> pixels(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            for (int c = 0; c < channels; ++c)
            {
                pixels[(size_t(y) * width + x) * channels + c] = uint8_t(x + 2 * y + 50 * c);
            }
        }
    }
    Bytes out;
    std::string k(kind);
    if (k == "png")
    {
        stbi_write_png_to_func(&AppendBytes, &out, width, height, channels, pixels.data(), width * channels);
    }
    else if (k == "tga")
    {
        stbi_write_tga_to_func(&AppendBytes, &out, width, height, channels, pixels.data());
    }
    else
    {
        stbi_write_jpg_to_func(&AppendBytes, &out, width, height, channels, pixels.data(), 95);
    }
    return out;
}

// The 128-byte DDS header, field by field.
Bytes DdsHeader(uint32_t flags, uint32_t height, uint32_t width, uint32_t linearSize, uint32_t mipCount,
                uint32_t pixelFlags, uint32_t fourCc, uint32_t bitCount, const uint32_t masks[4], uint32_t caps,
                uint32_t caps2 = 0)
{
    Bytes b = {'D', 'D', 'S', ' '};
    PutU32(b, 124);
    PutU32(b, flags);
    PutU32(b, height);
    PutU32(b, width);
    PutU32(b, linearSize);
    PutU32(b, 0); // depth
    PutU32(b, mipCount);
    for (int i = 0; i < 11; ++i)
    {
        PutU32(b, 0);
    }
    PutU32(b, 32);
    PutU32(b, pixelFlags);
    PutU32(b, fourCc);
    PutU32(b, bitCount);
    for (int i = 0; i < 4; ++i)
    {
        PutU32(b, masks[i]);
    }
    PutU32(b, caps);
    PutU32(b, caps2);
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 0);
    return b;
}

constexpr uint32_t kDxt1 = 0x31545844;
const uint32_t kNoMasks[4] = {0, 0, 0, 0};
const uint32_t kArgbMasks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

std::vector<uint8_t> Texel(const DecodedImage& image, uint32_t level, uint32_t x, uint32_t y)
{
    uint32_t n = BytesPerTexel(image.format);
    const uint8_t* t = &image.levels[level][(size_t(y) * image.LevelWidth(level) + x) * n];
    return std::vector<uint8_t>(t, t + n);
}

// A TGA file by hand: the 18-byte header (bottom-up rows), then `body` as it stands.
Bytes Tga(uint8_t type, uint16_t width, uint16_t height, uint8_t bits, const Bytes& body, const Bytes& map = {},
          uint8_t mapBits = 0)
{
    Bytes b = {0, uint8_t(map.empty() ? 0 : 1), type};
    PutU16(b, 0);
    PutU16(b, uint16_t(mapBits != 0 ? map.size() / (mapBits / 8) : 0));
    b.push_back(mapBits);
    PutU16(b, 0);
    PutU16(b, 0);
    PutU16(b, width);
    PutU16(b, height);
    b.push_back(bits);
    b.push_back(0);
    b.insert(b.end(), map.begin(), map.end());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// `count` bytes that differ from their neighbours: texel i of a grey TGA is i * 7.
Bytes Ramp(size_t count)
{
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
    {
        b[i] = uint8_t(i * 7);
    }
    return b;
}
} // namespace

TEST(TextureImage, Dxt1BlocksDecodeInFourAndThreeColourModes)
{
    // c0 red > c1 blue: four opaque colours; indices 0, 1, 2, 3 along the first row, then all 1.
    const uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x55, 0x55, 0x55};
    // The same end points swapped: c0 <= c1, so index 2 is the mean and index 3 transparent black.
    const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x55, 0x55, 0x55};
    uint8_t rgba[64];
    DecodeDxt1Block(four, rgba);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 16),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255}));
    EXPECT_EQ(std::vector<uint8_t>(rgba + 16, rgba + 20), (std::vector<uint8_t>{0, 0, 255, 255}));
    DecodeDxt1Block(three, rgba);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 16),
              (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255, 127, 0, 127, 255, 0, 0, 0, 0}));
}

TEST(TextureImage, BuiltInImagesAreTheStatedDdsFiles)
{
    const uint32_t caps = 0x1000 | 0x400000 | 0x8;
    const uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000;
    for (uint32_t index = 0; index < 2; ++index)
    {
        Bytes expected = DdsHeader(flags, 4, 4, 8, 3, 0x4, kDxt1, 0, kNoMasks, caps);
        const uint8_t end = index == 0 ? 0xFF : 0x00;
        for (int level = 0; level < 3; ++level)
        {
            PutBytes(expected, Bytes{end, end, end, end, 0, 0, 0, 0});
        }
        ASSERT_EQ(expected.size(), 152u);
        EXPECT_EQ(DefaultTextureImage(index), expected) << index;

        DecodedImage image;
        ASSERT_TRUE(DecodeTextureImage(expected.data(), uint32_t(expected.size()), image));
        EXPECT_EQ(image.levels.size(), 3u);
        const std::vector<uint8_t> colour = {end, end, end, 255};
        for (uint32_t level = 0; level < 3; ++level)
        {
            EXPECT_EQ(Texel(image, level, 0, 0), colour);
        }
        EXPECT_EQ(Texel(image, 0, 3, 3), colour);
    }

    const std::vector<uint8_t> linear = DefaultTextureImage(2);
    ASSERT_EQ(linear.size(), 1160u); // 128 + 8 × (64 + 32 + 16 + 8 + 4 + 2 + 1 + 1 + 1)
    Bytes header = DdsHeader(flags, 4, 256, 512, 9, 0x4, kDxt1, 0, kNoMasks, caps);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), linear.begin()));
    // The first block ramps 0..3: end points grey 3 (0x0020) and black, texels 1, 3, 2, 0 per row.
    EXPECT_EQ(Bytes(linear.begin() + 128, linear.begin() + 136), (Bytes{0x20, 0x00, 0x00, 0x00, 0x2D, 0x2D, 0x2D, 0x2D}));
}

TEST(TextureImage, DefaultLinearIsTheGreyRamp)
{
    const std::vector<uint8_t> file = DefaultTextureImage(2);
    DecodedImage image;
    ASSERT_TRUE(DecodeTextureImage(file.data(), uint32_t(file.size()), image));
    ASSERT_EQ(image.width, 256u);
    ASSERT_EQ(image.height, 4u);
    ASSERT_EQ(image.levels.size(), 9u);
    EXPECT_EQ(Texel(image, 0, 0, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(Texel(image, 0, 255, 3), (std::vector<uint8_t>{255, 255, 255, 255}));
    for (uint32_t y = 0; y < 4; ++y)
    {
        for (uint32_t x = 0; x < 256; ++x)
        {
            std::vector<uint8_t> t = Texel(image, 0, x, y);
            for (int c = 0; c < 3; ++c)
            {
                // Within the 5- and 6-bit steps of the block's end points.
                EXPECT_LE(std::abs(int(t[c]) - int(x)), 5) << x << "," << y << " channel " << c;
            }
            EXPECT_EQ(t[3], 255);
            if (x > 0)
            {
                EXPECT_GE(t[1], Texel(image, 0, x - 1, y)[1]) << x;
            }
        }
    }
    // Every smaller level still runs black to white.
    for (uint32_t level = 1; level < 8; ++level)
    {
        EXPECT_EQ(Texel(image, level, 0, 0)[1], 0) << level;
        EXPECT_EQ(Texel(image, level, image.LevelWidth(level) - 1, 0)[1], 255) << level;
    }
}

TEST(TextureImage, UncompressedDdsReadsItsMasksAndGetsTheRestOfTheChain)
{
    // 2 × 2 A8R8G8B8, one level in the file: the 1 × 1 level is the rounded mean.
    Bytes argb = DdsHeader(0x1007, 2, 2, 0, 0, 0x41, 0, 32, kArgbMasks, 0x1000);
    PutU32(argb, 0xFF102030);
    PutU32(argb, 0x80405060);
    PutU32(argb, 0x00000000);
    PutU32(argb, 0xFFFFFFFF);
    DecodedImage image;
    ASSERT_TRUE(DecodeTextureImage(argb.data(), uint32_t(argb.size()), image));
    EXPECT_EQ(image.format, TexelFormat::Rgba8);
    ASSERT_EQ(image.levels.size(), 2u);
    EXPECT_EQ(Texel(image, 0, 0, 0), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF}));
    EXPECT_EQ(Texel(image, 0, 1, 0), (std::vector<uint8_t>{0x40, 0x50, 0x60, 0x80}));
    // (0x10 + 0x40 + 0 + 0xFF + 2) / 4 and so on.
    EXPECT_EQ(Texel(image, 1, 0, 0), (std::vector<uint8_t>{0x54, 0x5C, 0x64, 0xA0}));

    // R5G6B5 without alpha: full red and full blue widen to 255, alpha is opaque.
    const uint32_t masks565[4] = {0xF800, 0x07E0, 0x001F, 0};
    Bytes rgb565 = DdsHeader(0x1007, 1, 2, 0, 0, 0x40, 0, 16, masks565, 0x1000);
    PutBytes(rgb565, Bytes{0x00, 0xF8, 0x1F, 0x00});
    ASSERT_TRUE(DecodeTextureImage(rgb565.data(), uint32_t(rgb565.size()), image));
    EXPECT_EQ(Texel(image, 0, 0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Texel(image, 0, 1, 0), (std::vector<uint8_t>{0, 0, 255, 255}));

    // Eight-bit luminance stays one grey channel.
    const uint32_t lumMask[4] = {0xFF, 0, 0, 0};
    Bytes grey = DdsHeader(0x1007, 1, 1, 0, 0, 0x20000, 0, 8, lumMask, 0x1000);
    PutU8(grey, 0x7B);
    ASSERT_TRUE(DecodeTextureImage(grey.data(), uint32_t(grey.size()), image));
    EXPECT_EQ(image.format, TexelFormat::Grey8);
    EXPECT_EQ(Texel(image, 0, 0, 0), (std::vector<uint8_t>{0x7B}));
}

TEST(TextureImage, DamagedOrUnsupportedDdsFilesAreRefused)
{
    const uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000;
    auto dxt1 = [&](uint32_t width, uint32_t height, uint32_t mips, uint32_t blocks, uint32_t caps2 = 0,
                    uint32_t fourCc = kDxt1) {
        Bytes b = DdsHeader(flags, height, width, 0, mips, 0x4, fourCc, 0, kNoMasks, 0x1000, caps2);
        b.resize(b.size() + blocks * 8, 0);
        return b;
    };
    Bytes good = dxt1(8, 4, 4, 2 + 1 + 1 + 1);
    DecodedImage image;
    ASSERT_TRUE(DecodeTextureImage(good.data(), uint32_t(good.size()), image));
    EXPECT_EQ(image.levels.size(), 4u);
    // A count beyond the full chain is cut to it.
    Bytes manyLevels = dxt1(8, 4, 40, 2 + 1 + 1 + 1);
    ASSERT_TRUE(DecodeTextureImage(manyLevels.data(), uint32_t(manyLevels.size()), image));
    EXPECT_EQ(image.levels.size(), 4u);

    Bytes wrongSize = good;
    wrongSize[4] = 100;
    Bytes shortHeader(good.begin(), good.begin() + 127);
    Bytes unsupported[] = {
        Bytes(good.begin(), good.end() - 1),           // the last level one byte short
        dxt1(8, 4, 4, 2 + 1 + 1),                      // a level missing
        dxt1(0, 4, 1, 1),                              // no width
        dxt1(20000, 4, 1, 5000),                       // wider than any texture
        dxt1(4, 4, 1, 1, 0x200),                       // a cube map
        dxt1(4, 4, 1, 1, 0, 0x33545844),               // DXT3
        wrongSize,
        shortHeader,
        Bytes{'D', 'D', 'S', ' '},
    };
    for (size_t i = 0; i < std::size(unsupported); ++i)
    {
        const Bytes& bytes = unsupported[i];
        EXPECT_FALSE(DecodeTextureImage(bytes.data(), uint32_t(bytes.size()), image)) << i;
        EXPECT_TRUE(image.levels.empty()) << i;
    }
}

// A header describes a picture; the file must hold it. The library's TGA reader would otherwise
// leave the rows it could not read as the heap left them (or make pixels up from nothing), and a
// JPEG's decoder fills a picture cut short with zeros.
TEST(TextureImage, FilesThatCannotHoldThePictureTheirHeaderClaimsAreRefused)
{
    const Bytes grey64 = Tga(3, 64, 64, 8, Ramp(64 * 64));
    // Run-length grey: 32 runs of 128 texels of one value each, whole.
    Bytes runs;
    for (int i = 0; i < 32; ++i)
    {
        runs.push_back(0x80 | 127);
        runs.push_back(uint8_t(i));
    }
    const Bytes runLength64 = Tga(11, 64, 64, 8, runs);
    // 8-bit indices into a map of 4 RGB entries.
    const Bytes mapped = Tga(1, 2, 2, 8, {0, 1, 2, 3}, Ramp(12), 24);
    const Bytes jpeg = Encode("jpg", 16, 16, 3);
    Bytes tinyJpeg = jpeg;
    // The same JPEG claiming 8192 x 8192 (SOF0's height and width, big-endian): all but its first
    // 16 × 16 would be made from nothing.
    for (size_t at = 2; at + 8 < tinyJpeg.size(); ++at)
    {
        if (tinyJpeg[at] == 0xFF && tinyJpeg[at + 1] == 0xC0)
        {
            tinyJpeg[at + 5] = 0x20;
            tinyJpeg[at + 6] = 0;
            tinyJpeg[at + 7] = 0x20;
            tinyJpeg[at + 8] = 0;
            break;
        }
    }
    // A Huffman table claiming 16 + 250 more codes of 16 bits than a table holds: the library's
    // reader would write the extra code sizes and values past its arrays.
    Bytes manyCodes = jpeg;
    for (size_t at = 2; at + 21 < manyCodes.size(); ++at)
    {
        if (manyCodes[at] == 0xFF && manyCodes[at + 1] == 0xC4)
        {
            manyCodes[at + 20] = 250;
            break;
        }
    }
    // The library's PNG reader sized its buffer by an image data chunk's stated length first.
    const Bytes png = Encode("png", 6, 5, 4);
    Bytes hugeChunk = png;
    for (size_t at = 8; at + 8 < hugeChunk.size(); ++at)
    {
        if (std::memcmp(&hugeChunk[at + 4], "IDAT", 4) == 0)
        {
            hugeChunk[at] = 0x40;
            break;
        }
    }
    Bytes tallPng = png;
    tallPng[18] = tallPng[22] = 0x20; // IHDR's width and height: 8192 x 8192 from 42 bytes of image data
    tallPng[19] = tallPng[23] = 0;
    struct Case
    {
        const char* what;
        Bytes file;
        bool decodes;
    };
    const Case cases[] = {
        {"a whole 64 x 64 TGA", grey64, true},
        {"a whole run-length TGA", runLength64, true},
        {"a whole colour-mapped TGA", mapped, true},
        {"a whole JPEG", jpeg, true},
        {"a whole PNG", png, true},
        {"an 18-byte header claiming 8192 x 8192", Tga(2, 8192, 8192, 32, {}), false},
        {"a 64 x 64 TGA 32 texels short", Bytes(grey64.begin(), grey64.end() - 32), false},
        {"a 64 x 64 TGA of header alone", Bytes(grey64.begin(), grey64.begin() + 18), false},
        {"run-length packets that stop one run short", Bytes(runLength64.begin(), runLength64.end() - 2), false},
        {"a run-length TGA whose last packet lacks its value", Bytes(runLength64.begin(), runLength64.end() - 1),
         false},
        {"a colour map cut short", Tga(1, 2, 2, 8, {}, Ramp(12), 24), false},
        {"a JPEG cut before its end", Bytes(jpeg.begin(), jpeg.end() - 2), false},
        {"a JPEG claiming 8192 x 8192 in a few hundred bytes", tinyJpeg, false},
        {"a JPEG Huffman table of more than 256 codes", manyCodes, false},
        {"a PNG whose image data chunk claims a gigabyte", hugeChunk, false},
        {"a PNG without its end chunk", Bytes(png.begin(), png.end() - 12), false},
        {"a PNG header claiming 8192 x 8192", tallPng, false},
    };
    for (const Case& c : cases)
    {
        DecodedImage image;
        uint32_t width = 0;
        uint32_t height = 0;
        TakeLargestDecoderAllocation();
        EXPECT_EQ(DecodeTextureImage(c.file.data(), uint32_t(c.file.size()), image), c.decodes) << c.what;
        // Nothing the library allocates outgrows what the file can answer for.
        EXPECT_LE(TakeLargestDecoderAllocation(), kDecodedBytesFloor) << c.what;
        EXPECT_EQ(ReadTextureImageInfo(c.file.data(), uint32_t(c.file.size()), width, height), c.decodes) << c.what;
        std::vector<uint8_t> rgba;
        EXPECT_EQ(DecodeRgbaImage(c.file.data(), uint32_t(c.file.size()), width, height, rgba), c.decodes) << c.what;
    }

    // Every texel of what decodes comes from the file: the grey TGA's rows (stored bottom first)
    // are the file's bytes, the runs their values, the mapped texels the map's entries.
    DecodedImage image;
    ASSERT_TRUE(DecodeTextureImage(grey64.data(), uint32_t(grey64.size()), image));
    ASSERT_EQ(image.format, TexelFormat::Grey8);
    for (uint32_t y = 0; y < 64; ++y)
    {
        ASSERT_TRUE(std::equal(image.levels[0].begin() + y * 64, image.levels[0].begin() + (y + 1) * 64,
                               grey64.begin() + 18 + (63 - y) * 64))
            << y;
    }
    ASSERT_TRUE(DecodeTextureImage(runLength64.data(), uint32_t(runLength64.size()), image));
    for (uint32_t i = 0; i < 64 * 64; ++i)
    {
        ASSERT_EQ(image.levels[0][i], (4095 - i) / 128) << i;
    }
    ASSERT_TRUE(DecodeTextureImage(mapped.data(), uint32_t(mapped.size()), image));
    // Bottom row first in the file: texel (0, 1) is index 0, whose BGR entry is 0, 7, 14, and
    // texel (1, 0) index 3, entry 63, 70, 77.
    EXPECT_EQ(Texel(image, 0, 0, 1), (std::vector<uint8_t>{14, 7, 0, 255}));
    EXPECT_EQ(Texel(image, 0, 1, 0), (std::vector<uint8_t>{77, 70, 63, 255}));
}

TEST(TextureImage, LibraryFormatsReportTheirOwnSizeAndChannels)
{
    struct Case
    {
        const char* kind;
        int width, height, channels;
        TexelFormat format;
        size_t levels;
    };
    const Case cases[] = {
        {"png", 300, 200, 3, TexelFormat::Rgba8, 9},
        {"png", 5, 3, 1, TexelFormat::Grey8, 3},
        {"png", 2, 2, 2, TexelFormat::GreyAlpha8, 2},
        {"tga", 7, 1, 4, TexelFormat::Rgba8, 3},
        {"jpg", 16, 16, 3, TexelFormat::Rgba8, 5},
    };
    for (const Case& c : cases)
    {
        Bytes file = Encode(c.kind, c.width, c.height, c.channels);
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_TRUE(ReadTextureImageInfo(file.data(), uint32_t(file.size()), width, height)) << c.kind;
        EXPECT_EQ(width, uint32_t(c.width));
        EXPECT_EQ(height, uint32_t(c.height));
        DecodedImage image;
        ASSERT_TRUE(DecodeTextureImage(file.data(), uint32_t(file.size()), image)) << c.kind;
        EXPECT_EQ(image.format, c.format) << c.kind;
        ASSERT_EQ(image.levels.size(), c.levels) << c.kind;
        EXPECT_EQ(image.LevelWidth(uint32_t(c.levels) - 1), 1u);
        EXPECT_EQ(image.LevelHeight(uint32_t(c.levels) - 1), 1u);
        if (std::string(c.kind) != "jpg")
        {
            // Lossless: texel (3, 1) holds 3 + 2 and, in RGB, green 55; absent alpha is opaque.
            std::vector<uint8_t> t = Texel(image, 0, std::min(3, c.width - 1), std::min(1, c.height - 1));
            EXPECT_EQ(t[0], uint8_t(std::min(3, c.width - 1) + 2 * std::min(1, c.height - 1))) << c.kind;
            if (c.channels == 3)
            {
                EXPECT_EQ(t[3], 255);
            }
        }
    }
    // 300 × 200 down to 1 × 1: 150 × 100, 75 × 50, 37 × 25, 18 × 12, 9 × 6, 4 × 3, 2 × 1.
    DecodedImage image;
    Bytes png = Encode("png", 300, 200, 3);
    ASSERT_TRUE(DecodeTextureImage(png.data(), uint32_t(png.size()), image));
    EXPECT_EQ(image.LevelWidth(3), 37u);
    EXPECT_EQ(image.LevelHeight(3), 25u);
    EXPECT_EQ(image.levels[6].size(), 4u * 3u * 4u);

    Bytes cut(png.begin(), png.begin() + png.size() / 2);
    Bytes junk = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_FALSE(DecodeTextureImage(cut.data(), uint32_t(cut.size()), image));
    EXPECT_FALSE(DecodeTextureImage(junk.data(), uint32_t(junk.size()), image));
    EXPECT_FALSE(ReadTextureImageInfo(junk.data(), uint32_t(junk.size()), width, height));
    EXPECT_FALSE(DecodeTextureImage(junk.data(), 0, image));

    // Formats the library also knows are not texture images: a 1 × 1 BMP.
    Bytes bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    bmp.resize(58, 0);
    int w = 0, h = 0, n = 0;
    ASSERT_EQ(stbi_info_from_memory(bmp.data(), int(bmp.size()), &w, &h, &n), 1);
    EXPECT_FALSE(DecodeTextureImage(bmp.data(), uint32_t(bmp.size()), image));
    EXPECT_FALSE(ReadTextureImageInfo(bmp.data(), uint32_t(bmp.size()), width, height));
}

namespace
{
class TextureLoadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/vellmoor-textures-XXXXXX";
        const char* made = ::mkdtemp(name);
        ASSERT_NE(made, nullptr);
        m_folder = made;
        FileSystem::Create();
        CreateGeometryAndTextureManagers();
        backend = new RecordingGlBackend();
        device = CreateRenderDevice(RenderDeviceSettings(), backend);
        backend->Calls().clear();
        scope = ResourceScope::Create(HashText("Game"));
    }
    void TearDown() override
    {
        delete scope;
        delete device;
        DestroyGeometryAndTextureManagers();
        FileSystem::Destroy();
        std::string command = "rm -rf '" + m_folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string Write(const Bytes& bytes, const char* name)
    {
        std::string path = m_folder + "/" + name;
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        return path;
    }

    void OnLoaded() { m_loaded = true; }
    void Load(const std::string& path)
    {
        m_loaded = false;
        LoadPackage(scope, path.c_str(), MakeDelegate(this, &TextureLoadFixture::OnLoaded), device);
        ASSERT_TRUE(PumpFileSystemUntil([&] { return m_loaded; }));
    }

    std::string m_folder;
    bool m_loaded = false;
    RecordingGlBackend* backend = nullptr;
    RenderDevice* device = nullptr;
    ResourceScope* scope = nullptr;
};
} // namespace

TEST_F(TextureLoadFixture, RecordsBecomeTexturesOfTheirImagesOwnSize)
{
    const std::vector<uint8_t> linear = DefaultTextureImage(2);
    Bytes package = BuildPackage({{kTextureSection,
                                   {{1, HashText("wide"), Encode("png", 300, 200, 3)},
                                    {1, HashText("grey"), Encode("png", 5, 3, 1)},
                                    {2, HashText("ramp"), Bytes(linear.begin(), linear.end())}}}});
    Load(Write(package, "textures"));

    struct Case
    {
        const char* name;
        uint64_t group;
        uint32_t width, height;
    };
    const Case cases[] = {{"wide", 1, 300, 200}, {"grey", 1, 5, 3}, {"ramp", 2, 256, 4}};
    for (const Case& c : cases)
    {
        ResourceHandle handle = FindTexture(scope, HashText(c.name), c.group);
        ASSERT_TRUE(handle.IsLoaded()) << c.name;
        const Texture* texture = handle.Get<Texture>();
        EXPECT_EQ(texture->GetWidth(), c.width) << c.name;
        EXPECT_EQ(texture->GetHeight(), c.height) << c.name;
        EXPECT_NE(texture->GetHandle(), 0u) << c.name;
        EXPECT_EQ(texture->GetFormat(), 0u);
    }
    EXPECT_EQ(backend->Calls(), (std::vector<std::string>{"CreateTexture Rgba8 300x200 levels 9",
                                                          "CreateTexture Grey8 5x3 levels 3",
                                                          "CreateTexture Rgba8 256x4 levels 9"}));
    for (const char* name : {"wide", "grey"})
    {
        auto* group = static_cast<TextureGroup*>(GetTextureManager()->GetGroup(scope->GetId(), 1));
        EXPECT_EQ(group->GetLoadingTexture(), nullptr) << name;
    }
    // Dropping the scope takes the textures with it.
    ResourceHandle kept = FindTexture(scope, HashText("wide"), 1);
    delete scope;
    scope = nullptr;
    EXPECT_FALSE(kept.IsLoaded());
}

TEST_F(TextureLoadFixture, DefaultTexturesAreTheirDecodedImages)
{
    delete device;
    backend = new RecordingGlBackend();
    device = CreateRenderDevice(RenderDeviceSettings(), backend);
    EXPECT_EQ(std::count_if(backend->Calls().begin(), backend->Calls().end(),
                            [](const std::string& call) { return call.rfind("CreateTexture", 0) == 0; }),
              3);
    const char* const names[3] = {"DefaultWhite", "DefaultBlack", "DefaultLinear"};
    const uint32_t widths[3] = {4, 4, 256};
    for (uint32_t i = 0; i < 3; ++i)
    {
        Texture* texture = device->GetDefaultTexture(i);
        EXPECT_EQ(texture->GetName(), HashText(names[i]));
        EXPECT_EQ(texture->GetWidth(), widths[i]);
        EXPECT_EQ(texture->GetHeight(), 4u);
        EXPECT_NE(texture->GetHandle(), 0u);
    }
    EXPECT_EQ(device->GetDefaultTexture(3), nullptr);
}

namespace
{
RecordingGlBackend* g_childBackend = nullptr;
ResourceScope* g_childScope = nullptr;

// Reports what reached the graphics library and what the table still holds, then exits.
[[noreturn]] void ReportAndExit(int code, const char* text)
{
    long created = std::count_if(g_childBackend->Calls().begin(), g_childBackend->Calls().end(),
                                 [](const std::string& call) { return call.rfind("CreateTexture", 0) == 0; });
    bool found = !FindTexture(g_childScope, 2, 1).IsEmpty();
    std::fprintf(stderr, "fatal %d: %s textures made %ld, record found %s\n", code, text, created,
                 found ? "yes" : "no");
    std::fflush(stderr);
    std::_Exit(code);
}

void LoadInChild(const std::string& path)
{
    SetFatalErrorHandler(&ReportAndExit);
    FileSystem::Create();
    CreateGeometryAndTextureManagers();
    g_childBackend = new RecordingGlBackend();
    RenderDevice* device = CreateRenderDevice(RenderDeviceSettings(), g_childBackend);
    g_childBackend->Calls().clear();
    g_childScope = ResourceScope::Create(HashText("Game"));
    LoadPackage(g_childScope, path.c_str(), PackageCompletion(), device);
    PumpFileSystemUntil([] { return false; }, 30.0);
    std::fprintf(stderr, "no fatal error\n");
    std::_Exit(0);
}
} // namespace

TEST_F(TextureLoadFixture, ARefusedImageEndsTheLoadNamingPackageAndRecord)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Bytes png = Encode("png", 8, 8, 3);
    Bytes cutPng(png.begin(), png.begin() + png.size() - 20);
    std::vector<uint8_t> white = DefaultTextureImage(0);
    Bytes shortDds(white.begin(), white.end() - 1);
    const Bytes grey64 = Tga(3, 64, 64, 8, Ramp(64 * 64));
    Bytes cases[] = {Bytes{1, 2, 3, 4, 5},
                     Bytes(),
                     cutPng,
                     shortDds,
                     Tga(2, 8192, 8192, 32, {}),
                     Bytes(grey64.begin(), grey64.end() - 32)};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        std::string path = Write(BuildPackage({{kTextureSection, {{1, 2, cases[i]}}}}), "broken");
        EXPECT_EXIT(LoadInChild(path), ::testing::ExitedWithCode(1),
                    "fatal 1: Damaged resource file: .*broken. The texture record 0x0000000000000002 \\(group "
                    "0x0000000000000001\\) is not an image this program can read. textures made 0, record found no")
            << i;
    }
}

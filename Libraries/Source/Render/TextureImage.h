// Image files of texture records, decoded on the CPU into a full mip chain: DDS (DXT1 and
// uncompressed) by a bounded reader of our own, PNG, TGA and JPEG through stb_image, compiled into
// this library. Nothing here touches the graphics library.
#pragma once

#include "Render/GlBackend.h"

#include <cstdint>
#include <vector>

// Larger images are refused before anything is allocated.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;
// A file must answer for the picture its header claims: a PNG's pixels at most 1032 bytes (deflate's
// limit) for each byte of the file, a JPEG's decoded bytes at most 2048 for each (above any valid
// JPEG's, progressive ones too) or 1 MiB whatever its size; a TGA must hold every pixel, a PNG every
// chunk it starts and a JPEG its end after the last scan and Huffman tables of at most 256 codes.
constexpr uint64_t kMaxInflatedBytesPerFileByte = 1032;
constexpr uint64_t kMaxDecodedBytesPerFileByte = 2048;
constexpr uint64_t kDecodedBytesFloor = uint64_t(1) << 20;

struct DecodedImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    TexelFormat format = TexelFormat::Rgba8;
    // Level 0 first, down to 1 × 1; each level's texels row by row, row 0 at the top.
    std::vector<std::vector<uint8_t>> levels;

    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
};

uint32_t BytesPerTexel(TexelFormat format);
// Levels of a full chain for the size: 1 + floor(log2(larger side)).
uint32_t FullMipChainLength(uint32_t width, uint32_t height);

// The image's width and height from its header alone; false when the bytes are no image we read.
bool ReadTextureImageInfo(const uint8_t* data, uint32_t size, uint32_t& width, uint32_t& height);
// The whole image with a full mip chain: the file's levels, the missing ones made by averaging
// 2 × 2 texels of the level above. False (and the image left empty) when the bytes are refused.
bool DecodeTextureImage(const uint8_t* data, uint32_t size, DecodedImage& image);

// A PNG, JPEG or TGA file (as the window's icon) as RGBA8 texels, row by row, under the same checks;
// false when refused.
bool DecodeRgbaImage(const uint8_t* data, uint32_t size, uint32_t& width, uint32_t& height,
                     std::vector<uint8_t>& texels);

// The largest single buffer the image library asked for on this thread since the last call (for the
// tests and the fuzz target), then 0.
uint64_t TakeLargestDecoderAllocation();

// One DXT1 block (8 bytes) as 4 × 4 RGBA8 texels, row by row.
void DecodeDxt1Block(const uint8_t* block, uint8_t* rgba);

// The built-in images as DDS files: 0 white and 1 black (DXT1, 4 × 4, 3 levels, 152 bytes), 2 a grey
// ramp from black at x = 0 to white at x = 255 (DXT1, 256 × 4, 9 levels, 1160 bytes).
std::vector<uint8_t> DefaultTextureImage(uint32_t index);

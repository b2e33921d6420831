#include "Render/TextureImage.h"

#include "Render/StbImage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>


namespace
{
constexpr uint32_t kDdsHeaderSize = 128; // the magic and the 124-byte header
constexpr uint32_t kDdsFlagMipMapCount = 0x20000;
constexpr uint32_t kPixelAlphaPixels = 0x1;
constexpr uint32_t kPixelAlpha = 0x2;
constexpr uint32_t kPixelFourCc = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;
constexpr uint32_t kCaps2CubeMap = 0x200;
constexpr uint32_t kCaps2Volume = 0x200000;
constexpr uint32_t kFourCcDxt1 = 0x31545844; // "DXT1"

uint32_t U32At(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void PutU32At(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = uint8_t(value >> (8 * i));
    }
}

bool IsDds(const uint8_t* data, uint32_t size)
{
    return size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

bool SizeAllowed(uint64_t width, uint64_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

uint32_t U32BigAt(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

uint32_t U16At(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
}

// Whether the file holds every byte the library's TGA reader takes for the picture its header
// describes: past the end the reader would leave rows unwritten or make up pixels. The reads
// mirror the library's: the ID field, for a colour-mapped image the skipped entries and the map,
// then raw pixels or run-length packets until every pixel is given.
bool TgaDataHoldsImage(const uint8_t* data, uint32_t size)
{
    constexpr uint32_t kHeaderSize = 18;
    if (size < kHeaderSize)
    {
        return false;
    }
    const bool mapped = data[1] == 1;
    const uint32_t type = data[2];
    const bool runLength = type >= 8;
    const uint64_t pixels = uint64_t(U16At(data + 12)) * U16At(data + 14);
    const uint32_t pixelBits = data[16];
    uint64_t at = uint64_t(kHeaderSize) + data[0];
    if (mapped)
    {
        const uint32_t entryBits = data[7];
        const uint64_t entryBytes = entryBits == 15 ? 2 : (entryBits + 7) / 8;
        at += U16At(data + 3) + uint64_t(U16At(data + 5)) * entryBytes;
    }
    const uint64_t pixelBytes = pixelBits == 15 ? 2 : (pixelBits + 7) / 8;
    if (pixelBytes == 0 || pixelBytes > 4)
    {
        return false;
    }
    if (!runLength)
    {
        return at + pixels * pixelBytes <= size;
    }
    // Each packet: a count byte, then one pixel repeated or up to 128 pixels as they stand.
    for (uint64_t given = 0; given < pixels;)
    {
        if (at >= size)
        {
            return false;
        }
        const uint32_t command = data[at++];
        const uint64_t count = std::min<uint64_t>(1 + (command & 127), pixels - given);
        at += (command & 128) != 0 ? pixelBytes : count * pixelBytes;
        given += count;
    }
    return at <= size;
}

// A JPEG cut short loses the end-of-image marker after its last scan (an embedded thumbnail's
// comes before it), and the library would fill the rest of the picture from nothing.
bool JpegHasEnd(const uint8_t* data, uint32_t size)
{
    uint32_t end = 0;
    uint32_t lastScan = 0;
    for (uint32_t at = 2; at + 1 < size; ++at)
    {
        if (data[at] == 0xFF && data[at + 1] == 0xDA)
        {
            lastScan = at;
        }
        else if (data[at] == 0xFF && data[at + 1] == 0xD9)
        {
            end = at;
        }
    }
    return lastScan != 0 && end > lastScan;
}

// The library's JPEG reader (2.27) trusts a Huffman table's 16 counts and writes up to 4080 code
// sizes and values into room for 256: every table of every DHT segment, before a scan or between
// the scans of a progressive file, must count at most 256 codes. Segments are walked as the reader
// walks them; entropy-coded bytes are passed over to the next marker.
bool JpegHuffmanTablesFit(const uint8_t* data, uint32_t size)
{
    const auto byteAt = [&](uint64_t at) -> uint32_t { return at < size ? data[at] : 0; };
    uint64_t at = 2;
    while (at + 1 < size)
    {
        const uint32_t marker = data[at + 1];
        if (data[at] != 0xFF || marker == 0xFF || marker == 0x00 || marker == 0x01 ||
            (marker >= 0xD0 && marker <= 0xD8))
        {
            ++at;
            continue;
        }
        if (marker == 0xD9)
        {
            break;
        }
        const uint64_t length = byteAt(at + 2) << 8 | byteAt(at + 3);
        if (marker == 0xC4)
        {
            // Tables follow one another while the segment's length lasts, as the reader counts it.
            int64_t left = int64_t(length) - 2;
            uint64_t table = at + 4;
            while (left > 0)
            {
                const uint32_t kind = byteAt(table);
                if ((kind >> 4) > 1 || (kind & 15) > 3)
                {
                    return false;
                }
                uint32_t codes = 0;
                for (uint32_t i = 1; i <= 16; ++i)
                {
                    codes += byteAt(table + i);
                }
                if (codes > 256)
                {
                    return false;
                }
                table += 17 + codes;
                left -= 17 + int64_t(codes);
            }
        }
        at += 2 + length;
    }
    return true;
}

// The library's PNG reader grows its buffer to each IDAT chunk's stated length before it reads the
// chunk: a 99-byte file claiming a 1 GB chunk took 1 GB. Every chunk up to IEND must lie within the
// file, as the reader takes them one after another.
bool PngChunksFit(const uint8_t* data, uint32_t size)
{
    uint64_t at = 8;
    while (at + 12 <= size)
    {
        const uint64_t length = U32BigAt(data + at);
        if (length > size - at - 12)
        {
            return false;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
        {
            return true;
        }
        at += 12 + length;
    }
    return false;
}

bool IsJpeg(const uint8_t* data, uint32_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool IsPng(const uint8_t* data, uint32_t size)
{
    return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1A\n", 8) == 0;
}

// PNG and JPEG by their signatures; anything else must have a TGA header (colour map type 0 or 1,
// a known image type), which keeps the library's other formats out.
bool IsLibraryImage(const uint8_t* data, uint32_t size)
{
    if (IsPng(data, size))
    {
        return PngChunksFit(data, size);
    }
    if (IsJpeg(data, size))
    {
        return JpegHasEnd(data, size) && JpegHuffmanTablesFit(data, size);
    }
    if (size < 18 || data[1] > 1)
    {
        return false;
    }
    const uint8_t type = data[2];
    return (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11) &&
           TgaDataHoldsImage(data, size);
}

// The header fields the reader uses.
struct DdsHeader
{
    uint32_t width, height, levels;
    uint32_t pixelFlags, fourCc, bitCount, masks[4];
};

bool ReadDdsHeader(const uint8_t* data, uint32_t size, DdsHeader& header)
{
    if (size < kDdsHeaderSize || !IsDds(data, size) || U32At(data + 4) != 124 || U32At(data + 76) != 32)
    {
        return false;
    }
    header.height = U32At(data + 12);
    header.width = U32At(data + 16);
    uint32_t flags = U32At(data + 8);
    uint32_t count = U32At(data + 28);
    header.pixelFlags = U32At(data + 80);
    header.fourCc = U32At(data + 84);
    header.bitCount = U32At(data + 88);
    for (int i = 0; i < 4; ++i)
    {
        header.masks[i] = U32At(data + 92 + 4 * i);
    }
    if ((U32At(data + 112) & (kCaps2CubeMap | kCaps2Volume)) != 0 || !SizeAllowed(header.width, header.height))
    {
        return false;
    }
    // A count beyond the full chain is cut to it; levels below 1 × 1 do not exist.
    uint32_t full = FullMipChainLength(header.width, header.height);
    header.levels = (flags & kDdsFlagMipMapCount) != 0 && count > 0 ? (count < full ? count : full) : 1;
    return true;
}

// A channel of an uncompressed texel scaled to 8 bits; an empty mask reads as absent.
uint8_t Channel(uint32_t texel, uint32_t mask)
{
    uint32_t shift = 0;
    while (((mask >> shift) & 1) == 0)
    {
        ++shift;
    }
    uint32_t max = mask >> shift;
    uint32_t value = (texel & mask) >> shift;
    return uint8_t((uint64_t(value) * 255 + max / 2) / max);
}

bool DecodeDds(const uint8_t* data, uint32_t size, DecodedImage& image)
{
    DdsHeader header;
    if (!ReadDdsHeader(data, size, header))
    {
        return false;
    }
    image.width = header.width;
    image.height = header.height;
    const uint8_t* cursor = data + kDdsHeaderSize;
    uint64_t remaining = size - kDdsHeaderSize;
    if ((header.pixelFlags & kPixelFourCc) != 0)
    {
        if (header.fourCc != kFourCcDxt1)
        {
            return false;
        }
        image.format = TexelFormat::Rgba8;
        for (uint32_t level = 0; level < header.levels; ++level)
        {
            uint32_t w = image.LevelWidth(level);
            uint32_t h = image.LevelHeight(level);
            uint32_t blocksWide = (w + 3) / 4;
            uint32_t blocksHigh = (h + 3) / 4;
            uint64_t bytes = uint64_t(blocksWide) * blocksHigh * 8;
            if (bytes > remaining)
            {
                return false;
            }
            std::vector<uint8_t> texels(size_t(w) * h * 4);
            uint8_t block[64];
            for (uint32_t by = 0; by < blocksHigh; ++by)
            {
                for (uint32_t bx = 0; bx < blocksWide; ++bx)
                {
                    DecodeDxt1Block(cursor + (size_t(by) * blocksWide + bx) * 8, block);
                    // Blocks of a level smaller than 4 × 4 hold texels beyond its edge; those are dropped.
                    for (uint32_t y = 0; y < 4 && by * 4 + y < h; ++y)
                    {
                        for (uint32_t x = 0; x < 4 && bx * 4 + x < w; ++x)
                        {
                            std::memcpy(&texels[(size_t(by * 4 + y) * w + bx * 4 + x) * 4], block + (y * 4 + x) * 4, 4);
                        }
                    }
                }
            }
            cursor += bytes;
            remaining -= bytes;
            image.levels.push_back(std::move(texels));
        }
        return true;
    }

    const bool luminance = (header.pixelFlags & kPixelLuminance) != 0;
    const bool rgb = (header.pixelFlags & kPixelRgb) != 0;
    const bool alphaOnly = (header.pixelFlags & kPixelAlpha) != 0 && !luminance && !rgb;
    const bool hasAlpha = (header.pixelFlags & (kPixelAlphaPixels | kPixelAlpha)) != 0 && header.masks[3] != 0;
    const uint32_t bytesPerTexel = header.bitCount / 8;
    if ((!luminance && !rgb && !alphaOnly) || header.bitCount % 8 != 0 || bytesPerTexel < 1 || bytesPerTexel > 4)
    {
        return false;
    }
    if (luminance)
    {
        image.format = hasAlpha ? TexelFormat::GreyAlpha8 : TexelFormat::Grey8;
    }
    else
    {
        image.format = TexelFormat::Rgba8;
    }
    const uint32_t outBytes = BytesPerTexel(image.format);
    for (uint32_t level = 0; level < header.levels; ++level)
    {
        uint32_t w = image.LevelWidth(level);
        uint32_t h = image.LevelHeight(level);
        uint64_t bytes = uint64_t(w) * h * bytesPerTexel;
        if (bytes > remaining)
        {
            return false;
        }
        std::vector<uint8_t> texels(size_t(w) * h * outBytes);
        for (size_t i = 0; i < size_t(w) * h; ++i)
        {
            uint32_t texel = 0;
            for (uint32_t b = 0; b < bytesPerTexel; ++b)
            {
                texel |= uint32_t(cursor[i * bytesPerTexel + b]) << (8 * b);
            }
            uint8_t* out = &texels[i * outBytes];
            uint8_t alpha = hasAlpha ? Channel(texel, header.masks[3]) : 255;
            if (luminance)
            {
                out[0] = header.masks[0] != 0 ? Channel(texel, header.masks[0]) : 0;
                if (outBytes == 2)
                {
                    out[1] = alpha;
                }
                continue;
            }
            for (int c = 0; c < 3; ++c)
            {
                out[c] = rgb && header.masks[c] != 0 ? Channel(texel, header.masks[c]) : 0;
            }
            out[3] = alpha;
        }
        cursor += bytes;
        remaining -= bytes;
        image.levels.push_back(std::move(texels));
    }
    return true;
}

// What a file's size can answer for. A valid PNG's inflated rows hold at least its pixels' bits,
// and deflate gives at most 1032 bytes a byte; a valid JPEG codes each block's DC in 1 bit at the
// least (a progressive file's AC scans pass over runs of blocks in one code), so an MCU of up to 16
// luma and 2 chroma blocks gives under 2048 decoded RGBA bytes a byte. A hostile header claims a
// picture the data cannot hold, and the library would allocate for it or make it up from nothing.
// A TGA's data is checked exactly (TgaDataHoldsImage).
bool DecodedSizeAllowed(const uint8_t* data, uint32_t size, uint64_t width, uint64_t height, uint64_t kept)
{
    if (IsPng(data, size))
    {
        static constexpr uint32_t kSamples[7] = {1, 0, 3, 1, 2, 0, 4};
        const uint32_t depth = data[24];
        const uint32_t type = data[25];
        const uint64_t pixelBits = width * height * depth * (type < 7 ? kSamples[type] : 0);
        return pixelBits / 8 <= uint64_t(size) * kMaxInflatedBytesPerFileByte;
    }
    if (IsJpeg(data, size))
    {
        const uint64_t bytes = width * height * kept;
        return bytes <= kDecodedBytesFloor || bytes <= uint64_t(size) * kMaxDecodedBytesPerFileByte;
    }
    return true;
}

// The bytes of a texel as kept: grey and grey-alpha stay as they are, colour becomes RGBA.
int KeptChannels(int channels)
{
    return channels == 1 ? 1 : channels == 2 ? 2 : 4;
}

// PNG, JPEG or TGA whose header the library reads, of a size we take and whose decoded bytes the
// file's size can answer for.
bool ReadLibraryImageInfo(const uint8_t* data, uint32_t size, int& width, int& height, int& channels)
{
    return IsLibraryImage(data, size) && size <= uint32_t(INT_MAX) &&
           StbImageInfo(data, int(size), width, height, channels) &&
           SizeAllowed(uint64_t(width), uint64_t(height)) &&
           DecodedSizeAllowed(data, size, uint64_t(width), uint64_t(height), uint64_t(KeptChannels(channels)));
}

// The picture's texels in kept channels, or in RGBA8 when asked; false when refused.
bool DecodeLibraryImage(const uint8_t* data, uint32_t size, bool rgba, uint32_t& width, uint32_t& height,
                        int& kept, std::vector<uint8_t>& texels)
{
    int w = 0;
    int h = 0;
    int channels = 0;
    if (!ReadLibraryImageInfo(data, size, w, h, channels))
    {
        return false;
    }
    kept = rgba ? 4 : KeptChannels(channels);
    int decodedWidth = 0;
    int decodedHeight = 0;
    int n = 0;
    uint8_t* pixels = StbImageLoad(data, int(size), decodedWidth, decodedHeight, n, kept);
    if (pixels == nullptr || decodedWidth != w || decodedHeight != h)
    {
        StbImageFree(pixels);
        return false;
    }
    width = uint32_t(w);
    height = uint32_t(h);
    texels.assign(pixels, pixels + size_t(w) * size_t(h) * size_t(kept));
    StbImageFree(pixels);
    return true;
}

bool DecodeWithStb(const uint8_t* data, uint32_t size, DecodedImage& image)
{
    int kept = 0;
    std::vector<uint8_t> texels;
    if (!DecodeLibraryImage(data, size, false, image.width, image.height, kept, texels))
    {
        return false;
    }
    image.format = kept == 1 ? TexelFormat::Grey8 : kept == 2 ? TexelFormat::GreyAlpha8 : TexelFormat::Rgba8;
    image.levels.push_back(std::move(texels));
    return true;
}

// The next level from the last one: each texel the rounded mean of the (up to) 2 × 2 texels above it.
void AddHalfLevel(DecodedImage& image)
{
    const uint32_t level = uint32_t(image.levels.size());
    const uint32_t sourceWidth = image.LevelWidth(level - 1);
    const uint32_t sourceHeight = image.LevelHeight(level - 1);
    const uint32_t w = image.LevelWidth(level);
    const uint32_t h = image.LevelHeight(level);
    const uint32_t n = BytesPerTexel(image.format);
    const std::vector<uint8_t>& source = image.levels.back();
    std::vector<uint8_t> texels(size_t(w) * h * n);
    for (uint32_t y = 0; y < h; ++y)
    {
        const uint32_t y0 = y * 2;
        const uint32_t y1 = y0 + 1 < sourceHeight ? y0 + 1 : y0;
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint32_t x0 = x * 2;
            const uint32_t x1 = x0 + 1 < sourceWidth ? x0 + 1 : x0;
            for (uint32_t c = 0; c < n; ++c)
            {
                uint32_t sum = source[(size_t(y0) * sourceWidth + x0) * n + c] +
                               source[(size_t(y0) * sourceWidth + x1) * n + c] +
                               source[(size_t(y1) * sourceWidth + x0) * n + c] +
                               source[(size_t(y1) * sourceWidth + x1) * n + c];
                texels[(size_t(y) * w + x) * n + c] = uint8_t((sum + 2) / 4);
            }
        }
    }
    image.levels.push_back(std::move(texels));
}

// RGB565 of a grey value, rounded per channel.
uint16_t Grey565(uint32_t grey)
{
    uint32_t r = (grey * 31 + 127) / 255;
    uint32_t g = (grey * 63 + 127) / 255;
    return uint16_t(r << 11 | g << 5 | r);
}

// A DXT1 image whose every level is made by the block function (level, block x, block y, 8 bytes).
template <typename BlockFunction>
std::vector<uint8_t> BuildDxt1(uint32_t width, uint32_t height, uint32_t levels, BlockFunction block)
{
    // Sized in full before anything is written: growing it trips GCC 12's bounds warning at -O3.
    size_t blocks = 0;
    for (uint32_t level = 0; level < levels; ++level)
    {
        uint32_t w = width >> level > 0 ? width >> level : 1;
        uint32_t hh = height >> level > 0 ? height >> level : 1;
        blocks += size_t((w + 3) / 4) * ((hh + 3) / 4);
    }
    std::vector<uint8_t> bytes(kDdsHeaderSize + blocks * 8, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    uint8_t* h = bytes.data();
    PutU32At(h + 4, 124);
    PutU32At(h + 8, 0x1 | 0x2 | 0x4 | 0x1000 | kDdsFlagMipMapCount | 0x80000); // caps, size, format, mips, linear size
    PutU32At(h + 12, height);
    PutU32At(h + 16, width);
    PutU32At(h + 20, ((width + 3) / 4) * ((height + 3) / 4) * 8);
    PutU32At(h + 28, levels);
    PutU32At(h + 76, 32);
    PutU32At(h + 80, kPixelFourCc);
    PutU32At(h + 84, kFourCcDxt1);
    PutU32At(h + 108, 0x1000 | 0x400000 | 0x8); // texture, mip map, complex
    size_t at = kDdsHeaderSize;
    for (uint32_t level = 0; level < levels; ++level)
    {
        uint32_t w = width >> level > 0 ? width >> level : 1;
        uint32_t hh = height >> level > 0 ? height >> level : 1;
        for (uint32_t by = 0; by < (hh + 3) / 4; ++by)
        {
            for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx)
            {
                block(level, bx, by, bytes.data() + at);
                at += 8;
            }
        }
    }
    return bytes;
}
} // namespace

uint32_t DecodedImage::LevelWidth(uint32_t level) const
{
    return width >> level > 0 ? width >> level : 1;
}

uint32_t DecodedImage::LevelHeight(uint32_t level) const
{
    return height >> level > 0 ? height >> level : 1;
}

uint32_t BytesPerTexel(TexelFormat format)
{
    switch (format)
    {
    case TexelFormat::Grey8:
        return 1;
    case TexelFormat::GreyAlpha8:
        return 2;
    case TexelFormat::Rgba8:
        break;
    }
    return 4;
}

uint32_t FullMipChainLength(uint32_t width, uint32_t height)
{
    uint32_t side = width > height ? width : height;
    uint32_t levels = 1;
    while (side > 1)
    {
        side >>= 1;
        ++levels;
    }
    return levels;
}

bool ReadTextureImageInfo(const uint8_t* data, uint32_t size, uint32_t& width, uint32_t& height)
{
    if (IsDds(data, size))
    {
        DdsHeader header;
        if (!ReadDdsHeader(data, size, header))
        {
            return false;
        }
        width = header.width;
        height = header.height;
        return true;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    if (!ReadLibraryImageInfo(data, size, w, h, channels))
    {
        return false;
    }
    width = uint32_t(w);
    height = uint32_t(h);
    return true;
}

bool DecodeTextureImage(const uint8_t* data, uint32_t size, DecodedImage& image)
{
    image = DecodedImage();
    bool decoded = IsDds(data, size) ? DecodeDds(data, size, image) : DecodeWithStb(data, size, image);
    if (!decoded)
    {
        image = DecodedImage();
        return false;
    }
    const uint32_t full = FullMipChainLength(image.width, image.height);
    while (image.levels.size() < full)
    {
        AddHalfLevel(image);
    }
    return true;
}

bool DecodeRgbaImage(const uint8_t* data, uint32_t size, uint32_t& width, uint32_t& height,
                     std::vector<uint8_t>& texels)
{
    int kept = 0;
    return DecodeLibraryImage(data, size, true, width, height, kept, texels);
}

void DecodeDxt1Block(const uint8_t* block, uint8_t* rgba)
{
    const uint32_t c0 = uint32_t(block[0]) | uint32_t(block[1]) << 8;
    const uint32_t c1 = uint32_t(block[2]) | uint32_t(block[3]) << 8;
    uint32_t colours[4][4];
    for (int i = 0; i < 2; ++i)
    {
        uint32_t c = i == 0 ? c0 : c1;
        uint32_t r = (c >> 11) & 31;
        uint32_t g = (c >> 5) & 63;
        uint32_t b = c & 31;
        colours[i][0] = (r << 3) | (r >> 2);
        colours[i][1] = (g << 2) | (g >> 4);
        colours[i][2] = (b << 3) | (b >> 2);
        colours[i][3] = 255;
    }
    for (int c = 0; c < 3; ++c)
    {
        if (c0 > c1)
        {
            colours[2][c] = (2 * colours[0][c] + colours[1][c] + 1) / 3;
            colours[3][c] = (colours[0][c] + 2 * colours[1][c] + 1) / 3;
        }
        else
        {
            // Three colours and transparent black.
            colours[2][c] = (colours[0][c] + colours[1][c]) / 2;
            colours[3][c] = 0;
        }
    }
    colours[2][3] = 255;
    colours[3][3] = c0 > c1 ? 255 : 0;
    const uint32_t indices = U32At(block + 4);
    for (uint32_t i = 0; i < 16; ++i)
    {
        const uint32_t* colour = colours[(indices >> (2 * i)) & 3];
        for (int c = 0; c < 4; ++c)
        {
            rgba[i * 4 + c] = uint8_t(colour[c]);
        }
    }
}

std::vector<uint8_t> DefaultTextureImage(uint32_t index)
{
    if (index == 0 || index == 1)
    {
        // One colour in both end points, every texel index 0: white, or opaque black.
        const uint16_t colour = index == 0 ? 0xFFFF : 0x0000;
        return BuildDxt1(4, 4, 3, [colour](uint32_t, uint32_t, uint32_t, uint8_t* b) {
            b[0] = b[2] = uint8_t(colour);
            b[1] = b[3] = uint8_t(colour >> 8);
        });
    }
    // The ramp: every level runs from black at its left edge to white at its right. A block spans four
    // greys: its end points are the first and the last, the two between are the interpolated colours.
    return BuildDxt1(256, 4, 9, [](uint32_t level, uint32_t bx, uint32_t, uint8_t* b) {
        const uint32_t width = 256 >> level;
        auto grey = [width](uint32_t x) {
            double value = width > 1 ? (double(x) * 255.0) / double(width - 1) : 127.5;
            return uint32_t(value + 0.5);
        };
        uint32_t first = bx * 4;
        uint32_t last = first + 3 < width ? first + 3 : width - 1;
        uint16_t low = Grey565(grey(first));
        uint16_t high = Grey565(grey(last));
        uint32_t indices = 0;
        if (high > low)
        {
            // c0 = high (index 0), c1 = low (index 1): 1, 3, 2, 0 run from low to high.
            const uint32_t run[4] = {1, 3, 2, 0};
            for (uint32_t y = 0; y < 4; ++y)
            {
                for (uint32_t x = 0; x < 4; ++x)
                {
                    uint32_t step = first + x <= last ? (last > first ? (x * 3) / (last - first) : 0) : 3;
                    step = step > 3 ? 3 : step;
                    indices |= run[step] << (2 * (y * 4 + x));
                }
            }
        }
        b[0] = uint8_t(high);
        b[1] = uint8_t(high >> 8);
        b[2] = uint8_t(low);
        b[3] = uint8_t(low >> 8);
        PutU32At(b + 4, indices);
    });
}

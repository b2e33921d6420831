// Texture records come from package files: any bytes must decode to a whole image with a full mip
// chain or be refused, never read outside the record.
#include "Render/TextureImage.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    const uint32_t n = uint32_t(size);
    uint32_t width = 0;
    uint32_t height = 0;
    const bool info = ReadTextureImageInfo(data, n, width, height);
    DecodedImage image;
    TakeLargestDecoderAllocation();
    const bool decoded = DecodeTextureImage(data, n, image);
    // Whatever the header claims, the library's buffers stay within what the file can answer for
    // times the widest expansion of a sample (a 1-bit index to 4 bytes) and the inflater's doubling.
    const uint64_t answerable = std::max<uint64_t>(kDecodedBytesFloor, uint64_t(n) * kMaxInflatedBytesPerFileByte);
    if (TakeLargestDecoderAllocation() > 64 * answerable)
    {
        std::abort();
    }
    if (!decoded)
    {
        return 0;
    }
    // What decodes has the size its header gave and every level of the chain, each of its own size.
    if (!info || width != image.width || height != image.height ||
        image.levels.size() != FullMipChainLength(width, height))
    {
        std::abort();
    }
    for (uint32_t level = 0; level < image.levels.size(); ++level)
    {
        if (image.levels[level].size() !=
            size_t(image.LevelWidth(level)) * image.LevelHeight(level) * BytesPerTexel(image.format))
        {
            std::abort();
        }
    }
    return 0;
}

// The image library (Debian's libstb-dev header, 2.27) compiled here rather than linked from the
// system, so that the fuzz tree instruments it and the sanitisers see its memory accesses. UBSan's
// shift and signed-overflow checks are off for this file alone (Render/CMakeLists.txt): this
// version shifts and overflows on hostile JPEG data, arithmetic faults that a later version checks;
// its reads and writes stay under ASan and the bounds check.
#include "Render/StbImage.h"
#include "Render/TextureImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// The decoder's buffers start zeroed: a path of the library that leaves bytes unwritten then gives
// zeros, never what the heap held before.
thread_local uint64_t t_largestAllocation = 0;

void* ZeroedAllocation(size_t size)
{
    t_largestAllocation = std::max<uint64_t>(t_largestAllocation, size);
    return std::calloc(1, size);
}

void* ZeroedReallocation(void* pointer, size_t oldSize, size_t newSize)
{
    t_largestAllocation = std::max<uint64_t>(t_largestAllocation, newSize);
    auto* bytes = static_cast<unsigned char*>(std::realloc(pointer, newSize));
    if (bytes != nullptr && newSize > oldSize)
    {
        std::memset(bytes + oldSize, 0, newSize - oldSize);
    }
    return bytes;
}
} // namespace

// Its functions private to this file, and only the formats texture records may hold. Its asserts
// are off as in a release build: on hostile data it asserts what ASan checks anyway.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#define STBI_MALLOC(size) ZeroedAllocation(size)
#define STBI_REALLOC_SIZED(pointer, oldSize, newSize) ZeroedReallocation(pointer, oldSize, newSize)
#define STBI_FREE(pointer) std::free(pointer)
#define STBI_ASSERT(condition) ((void)0)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

bool StbImageInfo(const uint8_t* data, int size, int& width, int& height, int& channels)
{
    return stbi_info_from_memory(data, size, &width, &height, &channels) != 0;
}

uint8_t* StbImageLoad(const uint8_t* data, int size, int& width, int& height, int& channels, int wanted)
{
    return stbi_load_from_memory(data, size, &width, &height, &channels, wanted);
}

void StbImageFree(uint8_t* pixels)
{
    stbi_image_free(pixels);
}

uint64_t TakeLargestDecoderAllocation()
{
    const uint64_t largest = t_largestAllocation;
    t_largestAllocation = 0;
    return largest;
}

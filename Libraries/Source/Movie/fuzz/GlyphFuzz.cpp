// Face bytes come from movie files: the rasteriser must refuse or render them without harm.
#include "Movie/GlyphRasteriser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<GlyphRasteriser> rasteriser = CreateGlyphRasteriser();
    const std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<GlyphFace> face = rasteriser->OpenFace(bytes);
    if (face == nullptr)
    {
        return 0;
    }
    GlyphBitmap glyph;
    FaceMetrics metrics;
    for (char32_t character : {U'A', U'\u00E9', U'\u0152'})
    {
        face->Render(character, {13, 9}, glyph);
    }
    face->GetMetrics({40, 40}, metrics);
    face->GetKerning(U'A', U'V', {13, 13});
    return 0;
}

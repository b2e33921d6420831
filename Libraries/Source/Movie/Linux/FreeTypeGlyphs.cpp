// Glyphs through FreeType, hinted for the pixel size. The face's bytes pass our own bounded
// reader first, and a glyph's outline is measured before it is drawn.
#include "Movie/FontFaceCheck.h"
#include "Movie/GlyphRasteriser.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>

namespace
{
// Turns characters of an outline font into 8-bit coverage bitmaps, and reads line metrics and
// kerning, for a requested pixel size. The rasteriser owns the FreeType library and opens faces
// from memory, and each face object owns its FT_Face. Every query goes through Size first, because
// FreeType keeps the current size and the last loaded glyph inside the face. FreeType reads a
// memory face's bytes in place, so they must outlive the face, and faces must be destroyed before
// the rasteriser that opened them.
class FreeTypeFace : public GlyphFace
{
public:
    explicit FreeTypeFace(FT_Face face) : m_face(face) {}
    ~FreeTypeFace() override { FT_Done_Face(m_face); }

    bool Render(char32_t character, GlyphSize size, GlyphBitmap& glyph) override
    {
        if (!Size(size) || FT_Load_Char(m_face, character, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0)
        {
            return false;
        }
        // The slot belongs to the face and the next load overwrites it, so the pixels are copied
        // out below.
        const FT_GlyphSlot slot = m_face->glyph;
        // The outline is measured before FT_Render_Glyph, which allocates a bitmap of that size.
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || !OutlineFits(slot->outline) ||
            FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
        {
            return false;
        }
        const FT_Bitmap& bitmap = slot->bitmap;
        // A blank glyph such as a space has no rows and may have no buffer; it still succeeds, for
        // its advance.
        if (bitmap.rows != 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr))
        {
            return false;
        }
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.left = slot->bitmap_left;
        // FreeType measures the top upwards from the baseline; negated, y grows downwards, so 12
        // becomes -12.
        glyph.top = -slot->bitmap_top;
        glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
        for (int row = 0; row < glyph.height; ++row)
        {
            // Rows in FreeType's buffer are pitch bytes apart, which may exceed the width, while
            // coverage is packed tightly.
            const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            std::copy(source, source + glyph.width,
                      glyph.coverage.begin() + static_cast<long>(row) * glyph.width);
        }
        return true;
    }

    bool GetMetrics(GlyphSize size, FaceMetrics& metrics) override
    {
        if (!Size(size))
        {
            return false;
        }
        metrics.ascender = static_cast<float>(m_face->size->metrics.ascender) / 64.0f;
        metrics.lineHeight = static_cast<float>(m_face->size->metrics.height) / 64.0f;
        return true;
    }

    float GetKerning(char32_t left, char32_t right, GlyphSize size) override
    {
        if (!Size(size) || !FT_HAS_KERNING(m_face))
        {
            return 0.0f;
        }
        FT_Vector kerning = {};
        if (FT_Get_Kerning(m_face, FT_Get_Char_Index(m_face, left), FT_Get_Char_Index(m_face, right),
                           FT_KERNING_DEFAULT, &kerning) != 0)
        {
            return 0.0f;
        }
        return static_cast<float>(kerning.x) / 64.0f;
    }

private:
    // The bitmap covers the outline's control box rounded out to whole pixels (26.6 fixed point).
    static bool OutlineFits(const FT_Outline& outline)
    {
        FT_BBox box;
        FT_Outline_Get_CBox(&outline, &box);
        // 64-bit sums keep the rounding from overflowing. With xMin -10 and xMax 130, the edges
        // become -1 and 3: 4 pixels.
        const int64_t width = ((int64_t{box.xMax} + 63) >> 6) - (int64_t{box.xMin} >> 6);
        const int64_t height = ((int64_t{box.yMax} + 63) >> 6) - (int64_t{box.yMin} >> 6);
        return width <= kMaxGlyphSide && height <= kMaxGlyphSide;
    }

    bool Size(GlyphSize size)
    {
        if (size.width < 1 || size.height < 1)
        {
            return false;
        }
        if (m_size.width != size.width || m_size.height != size.height)
        {
            if (FT_Set_Pixel_Sizes(m_face, static_cast<FT_UInt>(size.width),
                                   static_cast<FT_UInt>(size.height)) != 0)
            {
                return false;
            }
            // Stored only after success, so a size that failed is tried again next time.
            m_size = size;
        }
        return m_face->size != nullptr;
    }

    FT_Face m_face;
    GlyphSize m_size;
};

class FreeTypeRasteriser : public GlyphRasteriser
{
public:
    FreeTypeRasteriser()
    {
        if (FT_Init_FreeType(&m_library) != 0)
        {
            // A null library makes OpenFace return null and the destructor skip its release.
            m_library = nullptr;
        }
    }
    ~FreeTypeRasteriser() override
    {
        if (m_library != nullptr)
        {
            FT_Done_FreeType(m_library);
        }
    }

    std::unique_ptr<GlyphFace> OpenFace(const std::vector<uint8_t>& bytes) override
    {
        FT_Face face = nullptr;
        if (m_library == nullptr || FindFaceProblem(bytes.data(), bytes.size()) != nullptr ||
            FT_New_Memory_Face(m_library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
        {
            return nullptr;
        }
        return std::make_unique<FreeTypeFace>(face);
    }

private:
    FT_Library m_library = nullptr;
};
} // namespace

std::unique_ptr<GlyphRasteriser> CreateGlyphRasteriser()
{
    return std::make_unique<FreeTypeRasteriser>();
}

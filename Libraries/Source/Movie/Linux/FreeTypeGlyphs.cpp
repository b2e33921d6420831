// Glyphs through FreeType, one face object per face file, hinted for the pixel size.
#include "Movie/GlyphRasteriser.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unordered_map>

namespace
{
class FreeTypeRasteriser : public GlyphRasteriser
{
public:
    FreeTypeRasteriser()
    {
        if (FT_Init_FreeType(&m_library) != 0)
        {
            m_library = nullptr;
        }
    }
    ~FreeTypeRasteriser() override
    {
        for (auto& [bytes, face] : m_faces)
        {
            if (face != nullptr)
            {
                FT_Done_Face(face);
            }
        }
        if (m_library != nullptr)
        {
            FT_Done_FreeType(m_library);
        }
    }

    bool Render(const std::vector<uint8_t>& bytes, char32_t character, int pixelSize,
                GlyphBitmap& glyph) override
    {
        FT_Face face = Sized(bytes, pixelSize);
        if (face == nullptr || FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
        {
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
        {
            return false;
        }
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.left = slot->bitmap_left;
        glyph.top = -slot->bitmap_top;
        glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
        for (int row = 0; row < glyph.height; ++row)
        {
            const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            std::copy(source, source + glyph.width,
                      glyph.coverage.begin() + static_cast<long>(row) * glyph.width);
        }
        return true;
    }

    bool GetMetrics(const std::vector<uint8_t>& bytes, int pixelSize, FaceMetrics& metrics) override
    {
        FT_Face face = Sized(bytes, pixelSize);
        if (face == nullptr)
        {
            return false;
        }
        metrics.ascender = static_cast<float>(face->size->metrics.ascender) / 64.0f;
        metrics.lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
        return true;
    }

    float GetKerning(const std::vector<uint8_t>& bytes, char32_t left, char32_t right, int pixelSize) override
    {
        FT_Face face = Sized(bytes, pixelSize);
        if (face == nullptr || !FT_HAS_KERNING(face))
        {
            return 0.0f;
        }
        FT_Vector kerning = {};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_DEFAULT, &kerning);
        return static_cast<float>(kerning.x) / 64.0f;
    }

private:
    FT_Face Sized(const std::vector<uint8_t>& bytes, int pixelSize)
    {
        if (m_library == nullptr || bytes.empty() || pixelSize < 1)
        {
            return nullptr;
        }
        auto found = m_faces.find(&bytes);
        if (found == m_faces.end())
        {
            FT_Face face = nullptr;
            if (FT_New_Memory_Face(m_library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) !=
                0)
            {
                face = nullptr;
            }
            found = m_faces.emplace(&bytes, face).first;
        }
        FT_Face face = found->second;
        if (face != nullptr && (face->size == nullptr || face->size->metrics.y_ppem != pixelSize))
        {
            if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
            {
                return nullptr;
            }
        }
        return face;
    }

    FT_Library m_library = nullptr;
    std::unordered_map<const std::vector<uint8_t>*, FT_Face> m_faces;
};
} // namespace

std::unique_ptr<GlyphRasteriser> CreateGlyphRasteriser()
{
    return std::make_unique<FreeTypeRasteriser>();
}

#pragma once
// How far a movie's text reaches when drawn at 1280x720, one pixel a movie unit, in the face the
// movies' fonts map to; and the texts of the game's string sources, by label.

#include "Core/WideString.h"
#include "Movie/GlyphRasteriser.h"
#include "Movie/MovieClip.h"
#include "Movie/MovieRenderer.h"
#include "Render/GlBackend.h"
#include "Render/RenderDevice.h"
#include "ui/tests/StringTableTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The texts of one language's tables by label ("en", "fr", "de", "es"), as their sources hold them.
inline std::map<std::string, std::u16string> SourceTextsOf(const std::string& language)
{
    std::map<std::string, std::u16string> texts;
    for (const char* area : {"match", "menus", "story"})
    {
        for (auto& [label, text] : ReadStringSource(std::string(VELLMOOR_SOURCE_DIR) + "/content/strings/" +
                                                    language + "/" + area + ".po"))
        {
            texts[label] = text;
        }
    }
    return texts;
}

// The rightmost and lowest ink of a text field's text, from the field's corner, laid out as the
// renderer lays it out.
class TextMeasure
{
public:
    TextMeasure()
        : m_device(CreateRenderDevice(RenderDeviceSettings(), CreateNullGlBackend())), m_renderer(*m_device)
    {
        // The face the movies' fonts map to (content/movies/fonts_en/faces.txt).
        std::ifstream in("/usr/share/fonts/truetype/lato/Lato-Regular.ttf", std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_face = m_rasteriser->OpenFace(m_bytes);
    }

    bool Ready() const { return m_face != nullptr; }

    // False when the field draws no ink at all.
    bool Measure(const ClipPlacement& field, const std::u16string& text, float& right, float& bottom)
    {
        const int pixels = static_cast<int>(std::lround(field.size));
        const GlyphSize size{pixels, pixels};
        std::vector<LaidOutGlyph> glyphs;
        m_renderer.LayOut(*m_face, WideString(text.c_str()), size, field.width, field.align, glyphs);
        right = bottom = 0.0f;
        bool inked = false;
        for (const LaidOutGlyph& glyph : glyphs)
        {
            GlyphBitmap bitmap;
            if (m_face->Render(glyph.character, size, bitmap) && bitmap.width > 0)
            {
                inked = true;
                right = std::max(right, glyph.x + static_cast<float>(bitmap.left + bitmap.width));
                bottom = std::max(bottom, glyph.baseline + static_cast<float>(bitmap.top + bitmap.height));
            }
        }
        return inked;
    }

private:
    std::unique_ptr<RenderDevice> m_device;
    MovieRenderer m_renderer;
    std::unique_ptr<GlyphRasteriser> m_rasteriser = CreateGlyphRasteriser();
    std::vector<uint8_t> m_bytes;
    std::unique_ptr<GlyphFace> m_face;
};

#pragma once
// How far a text field's text reaches when a movie draws it at 1280x720, one pixel a movie unit:
// the leftmost, rightmost and lowest ink from the field's corner and the number of lines, laid out
// as the renderer lays it out, in the face every movie font maps to (content/movies/fonts_en); and
// the texts of the game's string sources, by label.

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
#include <set>
#include <string>
#include <utility>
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

struct TextReach
{
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    int lines = 0;
};

class TextMeasure
{
public:
    TextMeasure()
        : m_device(CreateRenderDevice(RenderDeviceSettings(), CreateNullGlBackend())), m_renderer(*m_device)
    {
        std::ifstream in("/usr/share/fonts/truetype/lato/Lato-Regular.ttf", std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_face = m_rasteriser->OpenFace(m_bytes);
    }

    bool Ready() const { return m_face != nullptr; }

    // False when the field draws no ink at all.
    bool Measure(const ClipPlacement& field, const std::u16string& text, TextReach& reach)
    {
        const int pixels = static_cast<int>(std::lround(field.size));
        const GlyphSize size{pixels, pixels};
        std::vector<LaidOutGlyph> glyphs;
        m_renderer.LayOut(*m_face, WideString(text.c_str()), size, field.width, field.align, glyphs);
        reach = TextReach();
        reach.left = field.width;
        std::set<float> baselines;
        bool inked = false;
        for (const LaidOutGlyph& glyph : glyphs)
        {
            const GlyphBitmap& bitmap = Ink(glyph.character, pixels);
            if (bitmap.width > 0)
            {
                inked = true;
                baselines.insert(glyph.baseline);
                reach.left = std::min(reach.left, glyph.x + static_cast<float>(bitmap.left));
                reach.right = std::max(reach.right, glyph.x + static_cast<float>(bitmap.left + bitmap.width));
                reach.bottom = std::max(reach.bottom, glyph.baseline + static_cast<float>(bitmap.top + bitmap.height));
            }
        }
        reach.lines = static_cast<int>(baselines.size());
        return inked;
    }

    // The older form: the rightmost and lowest ink.
    bool Measure(const ClipPlacement& field, const std::u16string& text, float& right, float& bottom)
    {
        TextReach reach;
        const bool inked = Measure(field, text, reach);
        right = reach.right;
        bottom = reach.bottom;
        return inked;
    }

private:
    // The glyph's box alone, kept: rendering every glyph of every text again is slow under the
    // sanitisers.
    const GlyphBitmap& Ink(char32_t character, int pixels)
    {
        auto [entry, added] = m_ink.emplace(std::make_pair(character, pixels), GlyphBitmap());
        if (added && !m_face->Render(character, GlyphSize{pixels, pixels}, entry->second))
            entry->second = GlyphBitmap();
        entry->second.coverage.clear();
        return entry->second;
    }

    std::unique_ptr<RenderDevice> m_device;
    MovieRenderer m_renderer;
    std::unique_ptr<GlyphRasteriser> m_rasteriser = CreateGlyphRasteriser();
    std::vector<uint8_t> m_bytes;
    std::unique_ptr<GlyphFace> m_face;
    std::map<std::pair<char32_t, int>, GlyphBitmap> m_ink;
};

// Text: faces, glyph coverage at on-screen sizes, line layout, and the atlas texts are drawn into.
#include "Movie/MovieRenderer.h"

#include "Movie/GFxFont.h"
#include "Movie/GFxMovieView.h"
#include "Movie/GlyphRasteriser.h"
#include "Movie/MovieClip.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// Upper limit for both the width and the height of a glyph size; DrawText draws nothing for a text
// above it.
constexpr int kMaxPixelSize = 512;
// A text is drawn in pieces of a line at most this wide, so a long line still fits the atlas.
constexpr int kMaxPieceWidth = 512;
// When the cache holds this many texts, TextPieces empties it whole instead of dropping single
// entries.
constexpr size_t kMaxTexts = 1024;

// UTF-16 to code points; a lone surrogate becomes U+FFFD.
std::u32string Decode(const WideString& text)
{
    std::u32string out;
    const char16_t* units = text.Text();
    const size_t length = text.Length();
    for (size_t index = 0; index < length; ++index)
    {
        const char16_t unit = units[index];
        // A pair counts only when the high half comes first and a low half follows directly. The
        // length test keeps a high half at the very end from reading past the text.
        if (unit >= 0xD800 && unit < 0xDC00 && index + 1 < length && units[index + 1] >= 0xDC00 &&
            units[index + 1] < 0xE000)
        {
            // Each half carries ten bits: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in
            // hexadecimal.
            out.push_back(0x10000 + ((char32_t(unit) - 0xD800) << 10) +
                          (char32_t(units[index + 1]) - 0xDC00));
            // Steps over the low half, which would otherwise be read again as a lone surrogate.
            ++index;
        }
        else
        {
            out.push_back(unit >= 0xD800 && unit < 0xE000 ? U'\uFFFD' : char32_t(unit));
        }
    }
    return out;
}
} // namespace

// Empties the atlas and all that refers to places in it. The cached texts go too, since their
// pieces hold atlas coordinates, and the new generation number tells TextPieces that coordinates
// it has just collected are void. m_glyphs stays, because its coverage is kept apart from the
// atlas, so texts can be drawn again without rasterising.
void MovieRenderer::ClearAtlas()
{
    m_texts.clear();
    ++m_atlasGeneration;
    m_glyphTexels.assign(size_t{kGlyphAtlasSize} * kGlyphAtlasSize * 4, 0);
    for (int y = 0; y < kWhiteBlock; ++y)
    {
        std::fill_n(m_glyphTexels.begin() + y * kGlyphAtlasSize * 4, kWhiteBlock * 4, uint8_t{255});
    }
    // The first shelf starts to the right of the white block and counts as at least as tall, so
    // neither this shelf nor the next can overwrite it.
    m_shelfX = kWhiteBlock;
    m_shelfY = 0;
    m_shelfHeight = kWhiteBlock;
    m_glyphsChanged = true;
    // An inverted rectangle stands for "nothing dirty": the min and max in Allocate turn it into
    // exactly the first area handed out.
    m_dirtyLeft = m_dirtyTop = kGlyphAtlasSize;
    m_dirtyRight = m_dirtyBottom = 0;
}

// The font map, if there is one, translates the name first; a name it does not list is looked up
// in the library as it stands, and the library's default face is the last resort. Null means no
// library, no face at all, or a face that did not open. m_faces owns the result.
GlyphFace* MovieRenderer::FindFace(const GFxMovieView& view, const std::string& font)
{
    const auto* library = static_cast<const GFxFontLib*>(view.GetState(GFxState_FontLib));
    if (library == nullptr)
    {
        return nullptr;
    }
    const auto* map = static_cast<const GFxFontMap*>(view.GetState(GFxState_FontMap));
    const GFxFontMap::Entry* entry = map != nullptr ? map->GetFontMapping(font) : nullptr;
    const MovieAsset* face = library->FindFace(entry != nullptr ? entry->faceName : font);
    if (face == nullptr)
    {
        face = library->GetDefaultFace();
    }
    if (face == nullptr)
    {
        return nullptr;
    }
    // The keys of m_faces are addresses of font data inside movies. Holding the library's movies
    // keeps those addresses from being freed and taken by another font, which would then find the
    // wrong face. The pointer comparison holds each movie once.
    for (const SharedPtr<const MovieData>& movie : library->GetMovies())
    {
        if (std::none_of(m_faceMovies.begin(), m_faceMovies.end(),
                         [&](const SharedPtr<const MovieData>& held) { return held.Get() == movie.Get(); }))
        {
            m_faceMovies.push_back(movie);
        }
    }
    auto found = m_faces.find(&face->font);
    if (found == m_faces.end())
    {
        // A face that does not open is remembered as such (null) and not tried again.
        found = m_faces.emplace(&face->font, m_rasteriser->OpenFace(face->font)).first;
    }
    return found->second.get();
}

// Returns the glyph's coverage and metrics, rasterising it on first use for this face, character
// and size. Null means it could not be rendered or does not fit, and is not cached. TextPieces
// keeps the returned pointers while later calls add glyphs, so m_glyphs must not move its elements
// when it grows.
const MovieRenderer::CachedGlyph* MovieRenderer::Glyph(GlyphFace& face, char32_t character, GlyphSize size)
{
    const auto key = std::make_tuple(static_cast<const void*>(&face), character, size.width, size.height);
    auto found = m_glyphs.find(key);
    if (found != m_glyphs.end())
    {
        return &found->second;
    }
    GlyphBitmap bitmap;
    // drawPiece reads width * height coverage bytes with no check of its own, so a shorter buffer
    // is refused here. A glyph with an empty bitmap passes, since its advance is still needed.
    if (!face.Render(character, size, bitmap) || bitmap.width > kGlyphAtlasSize - 2 ||
        bitmap.height > kGlyphAtlasSize - 2 ||
        bitmap.coverage.size() < static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height))
    {
        return nullptr;
    }
    CachedGlyph glyph;
    glyph.width = bitmap.width;
    glyph.height = bitmap.height;
    glyph.left = bitmap.left;
    glyph.top = bitmap.top;
    glyph.advance = bitmap.advance;
    glyph.coverage = std::move(bitmap.coverage);
    return &m_glyphs.emplace(key, std::move(glyph)).first->second;
}

// Packs areas left to right on shelves, each as tall as its tallest area, and leaves one clear
// texel between neighbours. With m_shelfX at 20, a width of 10 takes columns 21 to 30 and the next
// area starts at 32. False means the size is too large, and nothing has changed. A call may
// restart the atlas, so a caller that keeps coordinates from earlier calls must compare
// m_atlasGeneration.
bool MovieRenderer::Allocate(int width, int height, int& x, int& y)
{
    if (width > kGlyphAtlasSize - 2 || height > kGlyphAtlasSize - 2)
    {
        return false;
    }
    if (m_shelfX + width + 1 > kGlyphAtlasSize)
    {
        m_shelfX = 0;
        m_shelfY += m_shelfHeight + 1;
        m_shelfHeight = 0;
    }
    if (m_shelfY + height + 1 > kGlyphAtlasSize)
    {
        // Full: draw what uses the atlas now, then start it again.
        Flush();
        ClearAtlas();
    }
    x = m_shelfX + 1;
    y = m_shelfY + 1;
    m_shelfX += width + 1;
    m_shelfHeight = std::max(m_shelfHeight, height);
    // Grows the dirty rectangle over the new area, which the caller fills in after this returns.
    m_dirtyLeft = std::min(m_dirtyLeft, x);
    m_dirtyTop = std::min(m_dirtyTop, y);
    m_dirtyRight = std::max(m_dirtyRight, x + width);
    m_dirtyBottom = std::max(m_dirtyBottom, y + height);
    return true;
}

// Returns the text's pieces, from the cache or newly drawn. Null means the caller has nothing left
// to draw: either a piece did not fit, or the pieces have already gone to show, which is called in
// no other case. The pointer lasts only until m_texts is next cleared, so it must be used before
// another text is requested.
const std::vector<MovieRenderer::TextPiece>*
MovieRenderer::TextPieces(GlyphFace& face, const WideString& text, GlyphSize size, float wrapWidth, int align,
                          const std::function<void(const TextPiece&)>& show)
{
    // Position and colour are not part of the key, so a text that only moves or fades reuses its
    // pieces.
    TextKey key(&face, size.width, size.height, wrapWidth, align, std::u16string(text.Text(), text.Length()));
    auto found = m_texts.find(key);
    if (found != m_texts.end())
    {
        return &found->second;
    }
    std::vector<LaidOutGlyph> laid;
    LayOut(face, text, size, wrapWidth, align, laid);
    // Each glyph's bitmap corner in whole pixels from the field's origin, so each texel lands on
    // one pixel of the screen; a new piece starts with each line and where a line grows too wide.
    struct Placed
    {
        int left, top;
        const CachedGlyph* glyph;
        bool startsPiece;
    };
    std::vector<Placed> placed;
    float baseline = 0.0f;
    int pieceLeft = 0;
    for (const LaidOutGlyph& entry : laid)
    {
        const CachedGlyph* glyph = Glyph(face, entry.character, size);
        // Spaces and glyphs that failed leave no piece; the positions from LayOut already include
        // their advance.
        if (glyph == nullptr || glyph->width == 0 || glyph->height == 0)
        {
            continue;
        }
        const int left = static_cast<int>(std::round(entry.x)) + glyph->left;
        const int top = static_cast<int>(entry.baseline) + glyph->top;
        // With pieceLeft at 0, a glyph 10 wide at 505 would end at 515, past 512, so it starts a
        // new piece. A single glyph wider than the limit still gets a piece of its own.
        const bool starts =
            placed.empty() || entry.baseline != baseline || left + glyph->width - pieceLeft > kMaxPieceWidth;
        if (starts)
        {
            baseline = entry.baseline;
            pieceLeft = left;
        }
        placed.push_back({left, top, glyph, starts});
    }
    // Draws glyphs [first, end) into the atlas as one piece; false when it does not fit the atlas.
    const auto drawPiece = [&](size_t first, size_t end, TextPiece& piece)
    {
        // The bounds are taken over all glyphs, since a later glyph can reach further left or
        // higher than the first.
        int left = placed[first].left, top = placed[first].top;
        int right = left, bottom = top;
        for (size_t index = first; index < end; ++index)
        {
            left = std::min(left, placed[index].left);
            top = std::min(top, placed[index].top);
            right = std::max(right, placed[index].left + placed[index].glyph->width);
            bottom = std::max(bottom, placed[index].top + placed[index].glyph->height);
        }
        int x = 0, y = 0;
        if (!Allocate(right - left, bottom - top, x, y))
        {
            return false;
        }
        // Glyphs that share a pixel combine as one drawn over the other would.
        for (size_t index = first; index < end; ++index)
        {
            const Placed& glyph = placed[index];
            for (int row = 0; row < glyph.glyph->height; ++row)
            {
                const uint8_t* coverage =
                    &glyph.glyph->coverage[static_cast<size_t>(row * glyph.glyph->width)];
                uint8_t* texel =
                    &m_glyphTexels[(static_cast<size_t>(y + glyph.top - top + row) * kGlyphAtlasSize +
                                    static_cast<size_t>(x + glyph.left - left)) *
                                   4];
                for (int column = 0; column < glyph.glyph->width; ++column, texel += 4)
                {
                    const uint32_t below = texel[0], above = coverage[column];
                    // Two half-covered values of 128 give 128 + 128 - 64 = 192, and the result
                    // cannot pass 255. The area starts at zero, because ClearAtlas zeroed it and
                    // Allocate does not hand it out twice before the next clear.
                    const auto value = static_cast<uint8_t>(below + above - (below * above + 127) / 255);
                    texel[0] = texel[1] = texel[2] = texel[3] = value;
                }
            }
        }
        const float atlas = static_cast<float>(kGlyphAtlasSize);
        // Position and size are in pixels from the field's origin; the last four values are the
        // corners as fractions of the atlas.
        piece = {static_cast<float>(left),
                 static_cast<float>(top),
                 static_cast<float>(right - left),
                 static_cast<float>(bottom - top),
                 static_cast<float>(x) / atlas,
                 static_cast<float>(y) / atlas,
                 static_cast<float>(x + right - left) / atlas,
                 static_cast<float>(y + bottom - top) / atlas};
        return true;
    };
    // The end is at least first + 1, so the loops below always move forward.
    const auto pieceEnd = [&](size_t first)
    {
        size_t end = first + 1;
        while (end < placed.size() && !placed[end].startsPiece)
        {
            ++end;
        }
        return end;
    };
    std::vector<TextPiece> pieces;
    // A full atlas starts again while the pieces are drawn; the text is then drawn again, once.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const uint32_t generation = m_atlasGeneration;
        pieces.clear();
        for (size_t first = 0; first < placed.size();)
        {
            const size_t end = pieceEnd(first);
            TextPiece piece;
            if (!drawPiece(first, end, piece))
            {
                return nullptr;
            }
            // The atlas was restarted during this attempt, so pieces collected before that point
            // to texels now cleared. The whole attempt is dropped.
            if (generation != m_atlasGeneration)
            {
                break;
            }
            pieces.push_back(piece);
            first = end;
        }
        // A text with nothing visible also ends here and is cached as an empty list.
        if (generation == m_atlasGeneration)
        {
            if (m_texts.size() >= kMaxTexts)
            {
                // Frees the entries only; their atlas space stays taken until ClearAtlas.
                m_texts.clear();
            }
            return &m_texts.emplace(std::move(key), std::move(pieces)).first->second;
        }
    }
    // More than a whole atlas holds: each piece is shown as soon as it is drawn, so a full atlas
    // draws what it holds before it starts again. Nothing is kept.
    for (size_t first = 0; first < placed.size();)
    {
        const size_t end = pieceEnd(first);
        TextPiece piece;
        if (drawPiece(first, end, piece))
        {
            show(piece);
        }
        first = end;
    }
    return nullptr;
}

// Splits the text into lines first, then gives every character a pen position and a baseline in
// screen pixels. The list stays empty when the face has no metrics for this size.
void MovieRenderer::LayOut(GlyphFace& face, const WideString& text, GlyphSize size, float wrapWidth,
                           int align, std::vector<LaidOutGlyph>& glyphs)
{
    glyphs.clear();
    FaceMetrics metrics;
    if (!face.GetMetrics(size, metrics))
    {
        return;
    }
    const std::u32string characters = Decode(text);
    // Includes the kerning towards the next character, so adding up advances gives the pen
    // positions. A missing glyph adds no width of its own.
    const auto advance = [&](size_t index)
    {
        const CachedGlyph* glyph = Glyph(face, characters[index], size);
        float width = glyph != nullptr ? glyph->advance : 0.0f;
        if (index + 1 < characters.size())
        {
            width += face.GetKerning(characters[index], characters[index + 1], size);
        }
        return width;
    };
    // Lines as [start, end) of the characters.
    std::vector<std::pair<size_t, size_t>> lines;
    size_t start = 0;
    size_t lastSpace = std::u32string::npos;
    float width = 0.0f;
    // Runs one step past the last character so that the final line is closed by the same branch as
    // a newline. "a\nb" gives [0, 1) and [2, 3).
    for (size_t index = 0; index <= characters.size(); ++index)
    {
        if (index == characters.size() || characters[index] == U'\n')
        {
            lines.emplace_back(start, index);
            start = index + 1;
            lastSpace = std::u32string::npos;
            width = 0.0f;
            continue;
        }
        if (characters[index] == U' ')
        {
            lastSpace = index;
        }
        width += advance(index);
        // Breaks at the last space. With advances of 10 and a wrap width of 45, "ab cd" passes the
        // limit at "d" and breaks into "ab" and "cd". A word with no space before it runs over the
        // edge uncut, and a width of zero or less turns wrapping off.
        if (wrapWidth > 0.0f && width > wrapWidth && lastSpace != std::u32string::npos && lastSpace > start)
        {
            lines.emplace_back(start, lastSpace);
            start = lastSpace + 1;
            lastSpace = std::u32string::npos;
            width = 0.0f;
            // Characters after the break were counted in the old line, so they are measured again
            // for the new one. If the space itself passed the limit, there are none.
            for (size_t again = start; again <= index; ++again)
            {
                width += advance(again);
            }
        }
    }
    // Baselines advance by whole pixels, so the cast to int in TextPieces loses nothing.
    float baseline = std::round(metrics.ascender);
    for (const auto& [first, end] : lines)
    {
        // Trailing spaces are left out, so centred and right-aligned lines are placed by their
        // visible end.
        size_t last = end;
        while (last > first && characters[last - 1] == U' ')
        {
            --last;
        }
        float lineWidth = 0.0f;
        for (size_t index = first; index < last; ++index)
        {
            lineWidth += advance(index);
        }
        float pen = 0.0f;
        if (align == ClipPlacement::kAlignCentre)
        {
            // A line of 61 in a field of 100 starts at 19.5, rounded to 20. A line wider than the
            // field gets a negative start and overhangs both sides.
            pen = std::round((wrapWidth - lineWidth) / 2.0f);
        }
        else if (align == ClipPlacement::kAlignRight)
        {
            pen = std::round(wrapWidth - lineWidth);
        }
        for (size_t index = first; index < last; ++index)
        {
            glyphs.push_back({characters[index], pen, baseline});
            pen += advance(index);
        }
        baseline += std::round(metrics.lineHeight);
    }
}

// Turns the clip's text into quads: finds the face, works out the glyph size on screen, gets the
// pieces from TextPieces and places them at the clip's origin.
void MovieRenderer::DrawText(const MovieClip& clip, const ClipPlacement& placement,
                             const Transform& transform, const GFxMovieView& view)
{
    if (clip.m_displayText.Length() == 0)
    {
        return;
    }
    GlyphFace* face = FindFace(view, placement.font);
    // Glyphs at the size they take on screen, narrower across where pixels are wider than tall.
    const GlyphSize size = {static_cast<int>(std::lround(placement.size * transform.scaleX)),
                            static_cast<int>(std::lround(placement.size * transform.scaleY))};
    if (face == nullptr || size.width < 1 || size.height < 1 || size.width > kMaxPixelSize ||
        size.height > kMaxPixelSize)
    {
        return;
    }
    const uint32_t colour = Premultiplied(placement.colour, transform.alpha);
    // The pieces are laid out in whole pixels, so the origin must be whole too, or texels would
    // fall between pixels.
    const float originX = std::round(transform.x);
    const float originY = std::round(transform.y);
    const auto show = [&](const TextPiece& piece)
    {
        const float left = originX + piece.left;
        const float top = originY + piece.top;
        Quad(nullptr, left, top, left + piece.width, top + piece.height, piece.u0, piece.v0, piece.u1, piece.v1,
             colour);
    };
    // Glyphs are laid out in screen pixels, so the field's width is scaled to match before
    // wrapping.
    const std::vector<TextPiece>* pieces = TextPieces(
        *face, clip.m_displayText, size, placement.width * transform.scaleX, placement.align, show);
    if (pieces == nullptr)
    {
        return;
    }
    for (const TextPiece& piece : *pieces)
    {
        show(piece);
    }
}

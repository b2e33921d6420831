#pragma once
// Glyphs of font faces rendered at an exact pixel size (never scaled bitmaps), as 8-bit coverage.

#include <cstdint>
#include <memory>
#include <vector>

struct GlyphBitmap
{
    int width = 0;
    int height = 0;
    // From the pen position on the baseline to the bitmap's top-left corner (y down).
    int left = 0;
    int top = 0;
    // Pen advance in pixels.
    float advance = 0.0f;
    std::vector<uint8_t> coverage;
};

// Pixels per em across and down: they differ on displays whose pixels are not square.
struct GlyphSize
{
    int width = 0;
    int height = 0;
    bool operator<(const GlyphSize& other) const
    {
        return width != other.width ? width < other.width : height < other.height;
    }
};

struct FaceMetrics
{
    float ascender = 0.0f;
    float lineHeight = 0.0f;
};

// One face, read from bytes that must outlive it.
class GlyphFace
{
public:
    virtual ~GlyphFace() = default;
    // False for a character the face lacks and for a glyph wider or taller than kMaxGlyphSide.
    virtual bool Render(char32_t character, GlyphSize size, GlyphBitmap& glyph) = 0;
    virtual bool GetMetrics(GlyphSize size, FaceMetrics& metrics) = 0;
    // Kerning between two characters in pixels (0 without kerning data).
    virtual float GetKerning(char32_t left, char32_t right, GlyphSize size) = 0;
};

class GlyphRasteriser
{
public:
    virtual ~GlyphRasteriser() = default;
    // Null when the bytes are not a face or FindFaceProblem refuses them (Movie/FontFaceCheck.h).
    // The face reads the bytes where they lie: they must outlive it.
    virtual std::unique_ptr<GlyphFace> OpenFace(const std::vector<uint8_t>& bytes) = 0;
};

std::unique_ptr<GlyphRasteriser> CreateGlyphRasteriser();

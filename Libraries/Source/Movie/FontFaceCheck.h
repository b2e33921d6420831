#pragma once
// The bounded reader in front of the glyph rasteriser: a face's bytes must be one TrueType or
// OpenType face whose table directory, tables and the header fields the rasteriser sizes things by
// lie within the bytes and within limits, before the font library is given them.

#include <cstddef>
#include <cstdint>

// A face larger than this is refused.
constexpr size_t kMaxFaceBytes = 16u << 20;
// A table directory of more tables than this is refused (fonts carry a few dozen at most).
constexpr uint32_t kMaxFaceTables = 64;
// Glyphs wider or taller than this many pixels are refused before they are drawn: the glyph
// atlas of the movie renderer is 1024 pixels square.
constexpr int kMaxGlyphSide = 1024;

// Null when the bytes pass, else why not ("table glyf runs past the end of the face").
const char* FindFaceProblem(const uint8_t* bytes, size_t size);

#pragma once
// The movie's SVG art: measured, packed into atlas pages and drawn into them.

#include "Movie/MovieFile.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace MovieBuildDetail
{
struct Art
{
    std::string name;
    std::string file;
    std::string bytes;
    double width = 0.0;
    double height = 0.0;
    // Drawn at one texel per unit only, on pages of its own: large pictures shown at the stage's own
    // size, where a second scale would only make the movie slower to load.
    bool oneScale = false;
    uint32_t page = 0;
    uint32_t x = 0;
    uint32_t y = 0;
};

bool MeasureArt(Art& art, std::string& error);

// Draws the art at the scale into the page's premultiplied texels.
bool DrawArt(const Art& art, uint32_t scale, MovieAtlasPage& page, std::string& error);

// Shelf packing, tallest first (then by name, so the layout never depends on the folder's order);
// art of one scale after the rest, never on a page with it.
std::vector<std::pair<uint32_t, uint32_t>> PackArt(std::vector<Art>& art);
} // namespace MovieBuildDetail

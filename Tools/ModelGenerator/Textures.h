// Generated images: palette layouts, noise, gradients and the 12-bit colour palette, encoded as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // rows top to bottom
};

// 64 × 64 pixels of 8 × 8 cells, cell i = row i / 8, column i % 8, each cell one 0xRRGGBB colour.
Image PaletteImage(const std::array<uint32_t, 64>& cells);
// size × size pixels of the colour darkened by up to amount by a value noise of its own seed.
// A 64 × 64 image of 16 × 16 cells of four texels, cell i holding colours[i] (0xAARRGGBB, alpha
// kept) passed through the shade function; cells past the last colour are white.
Image ColourPaletteImage(const std::vector<uint32_t>& colours, uint32_t (*shade)(uint32_t rgb));
Image NoiseImage(int size, uint32_t colour, double amount, uint32_t seed);
// A vertical gradient from transparent at the top to the opaque colour at the bottom.
Image GradientImage(int size, uint32_t colour);
// The fog ramp: the renderer reads the fog's strength from red along u, so grey from black at the
// left (above the fog) to white at the right (under it), whatever the row.
Image FogRampImage(int size);
// 64 × 64 pixels: pixel (x, y) holds the 12-bit colour y × 64 + x (red in its top four bits), each
// four-bit channel spread to eight bits by × 17.
Image Palette444Image();

// The move arrow's atlas (size × size): the head a triangle with its tip at (0.03125, 0.498047) and
// its base at u = 0.248047 from v = 0.285156 to 0.712891, the shaft from there to u = 0.966797
// between v = 0.421875 and 0.576172, in the fill colour with a border; transparent elsewhere.
Image ArrowImage(int size, uint32_t fill, uint32_t border);
// Grain for the post effect: a size × size tile of grey values around mid-grey, one per pixel.
Image GrainImage(int size, uint32_t seed);
// The vignette: mid-grey in the middle, where the post effect's soft light leaves the picture as it
// is (white there would lighten every pixel), darkening towards the corners to edge × mid-grey.
Image VignetteImage(int size, double edge);
// A size × size image of one opaque colour.
Image SolidImage(int size, uint32_t colour);

// Lossless; the same image gives the same bytes.
std::string EncodePng(const Image& image);

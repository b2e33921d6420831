/*
 * Computes small RGBA images pixel by pixel and encodes them as PNG in memory. Each generator
 * starts from Blank, works out a colour and alpha for a pixel and stores them with Put; EncodePng
 * then hands the finished bytes to stb_image_write. The noise and grain come from an integer hash
 * of position and seed rather than a random generator, so no state is kept between calls and equal
 * arguments give equal images.
 */
#include "ModelGenerator/Textures.h"

#include <algorithm>
#include <cmath>

// A system header: its own warnings stay out of ours.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace
{
// All bytes start at 0, which is transparent black. ArrowImage relies on this for the pixels it
// does not write.
Image Blank(int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width * height * 4), 0);
    return image;
}

// x and y must lie inside the image. The top byte of rgb is dropped, so alpha comes only from its
// own argument.
void Put(Image& image, int x, int y, uint32_t rgb, uint8_t alpha)
{
    uint8_t* p = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
    p[0] = static_cast<uint8_t>(rgb >> 16);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb);
    p[3] = alpha;
}

// A small integer hash, the same on every machine.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    // Multiplication binds tighter than ^, so each input is spread by its own factor before they
    // are mixed. Unsigned overflow wraps by definition, which keeps the result the same
    // everywhere.
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// Gives a value from 0 to 1 for a lattice corner. The remainder makes corner "period" the same as
// corner 0, and that is what lets the noise tile.
double Lattice(int x, int y, int period, uint32_t seed)
{
    return (Hash(static_cast<uint32_t>(x % period), static_cast<uint32_t>(y % period), seed) & 0xFFFF) / 65535.0;
}

// Value noise that tiles over the image.
double Noise(int x, int y, int size, uint32_t seed)
{
    double total = 0.0;
    double weight = 0.0;
    // Four octaves with cells of 16, 8, 4 and 2 pixels and weights 1, 1/2, 1/3 and 1/4. The size
    // must be at least 16, or the period of the first would be 0, and a multiple of 16 for the
    // edges to meet.
    for (int octave = 0, cell = 16; cell >= 2; ++octave, cell /= 2)
    {
        const int period = size / cell;
        const double fx = static_cast<double>(x) / cell;
        const double fy = static_cast<double>(y) / cell;
        const int x0 = static_cast<int>(fx);
        const int y0 = static_cast<int>(fy);
        const double tx = fx - x0;
        const double ty = fy - y0;
        const uint32_t s = seed + static_cast<uint32_t>(octave) * 101u;
        // Blends the four corners around the pixel. For x = 24 and a cell of 16, fx is 1.5, so
        // corners 1 and 2 count half each.
        const double a = Lattice(x0, y0, period, s) * (1 - tx) + Lattice(x0 + 1, y0, period, s) * tx;
        const double b = Lattice(x0, y0 + 1, period, s) * (1 - tx) + Lattice(x0 + 1, y0 + 1, period, s) * tx;
        const double w = 1.0 / (octave + 1);
        total += (a * (1 - ty) + b * ty) * w;
        weight += w;
    }
    // Dividing by the summed weights brings the result back to 0 to 1.
    return total / weight;
}

// Scales each channel on its own and caps it at 255: 0x804020 at 0.5 gives 0x402010. The factor
// must not be negative, as there is no lower bound.
uint32_t Scale(uint32_t rgb, double factor)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const double c = ((rgb >> shift) & 0xFF) * factor;
        out |= static_cast<uint32_t>(std::lround(c < 255.0 ? c : 255.0)) << shift;
    }
    return out;
}

// The callback for stb_image_write; context is the string that EncodePng passes in, and the bytes
// are added at its end.
void Append(void* context, void* data, int size)
{
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}
} // namespace

Image PaletteImage(const std::array<uint32_t, 64>& cells)
{
    Image image = Blank(64, 64);
    // Whole-number division finds the cell: pixel (17, 9) is in column 2 of row 1, so it takes
    // cells[10].
    for (int y = 0; y < 64; ++y)
    {
        for (int x = 0; x < 64; ++x)
            Put(image, x, y, cells[static_cast<std::size_t>((y / 8) * 8 + x / 8)], 255);
    }
    return image;
}

Image ColourPaletteImage(const std::vector<uint32_t>& colours, uint32_t (*shade)(uint32_t rgb))
{
    Image image = Blank(64, 64);
    for (int y = 0; y < 64; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            // Pixel (5, 9) is in column 1 of row 2, which is cell 33. The highest cell is 255, so
            // colours beyond 256 are not used.
            const std::size_t cell = static_cast<std::size_t>((y / 4) * 16 + x / 4);
            const uint32_t colour = cell < colours.size() ? colours[cell] : 0xFFFFFFFFu;
            // The shade function sees only the colour bits, and the alpha goes around it. The
            // white of unused cells is shaded as well.
            Put(image, x, y, shade(colour & 0xFFFFFFu), static_cast<uint8_t>(colour >> 24));
        }
    }
    return image;
}

// With amount from 0 to 1 the factor stays between 0 and 1, so the colour is only ever darkened.
Image NoiseImage(int size, uint32_t colour, double amount, uint32_t seed)
{
    Image image = Blank(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
            Put(image, x, y, Scale(colour, 1.0 - amount * Noise(x, y, size, seed)), 255);
    }
    return image;
}

Image GradientImage(int size, uint32_t colour)
{
    Image image = Blank(size, size);
    for (int y = 0; y < size; ++y)
    {
        // Dividing by size - 1 makes the last row exactly 255, so the size must be at least 2. The
        // colour is the same in all rows; only alpha changes.
        const auto alpha = static_cast<uint8_t>(std::lround(255.0 * y / (size - 1)));
        for (int x = 0; x < size; ++x)
            Put(image, x, y, colour, alpha);
    }
    return image;
}

Image FogRampImage(int size)
{
    Image image = Blank(size, size);
    for (int x = 0; x < size; ++x)
    {
        const auto level = static_cast<uint32_t>(std::lround(255.0 * x / (size - 1)));
        for (int y = 0; y < size; ++y)
            Put(image, x, y, level << 16 | level << 8 | level, 255);
    }
    return image;
}

Image Palette444Image()
{
    Image image = Blank(64, 64);
    for (int y = 0; y < 64; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            // The 4096 pixels match the 4096 values of 12 bits. Pixel (5, 2) is 133, or 0x085,
            // giving red 0, green 136 and blue 85.
            const auto i = static_cast<uint32_t>(y * 64 + x);
            const uint32_t r = ((i >> 8) & 15) * 17;
            const uint32_t g = ((i >> 4) & 15) * 17;
            const uint32_t b = (i & 15) * 17;
            Put(image, x, y, r << 16 | g << 8 | b, 255);
        }
    }
    return image;
}

Image ArrowImage(int size, uint32_t fill, uint32_t border)
{
    Image image = Blank(size, size);
    const double tipU = 0.03125;
    const double tipV = 0.498047;
    const double baseU = 0.248047;
    const double headLow = 0.285156;
    const double headHigh = 0.712891;
    const double shaftEnd = 0.966797;
    const double shaftLow = 0.421875;
    const double shaftHigh = 0.576172;
    // The border is 2.5 pixels wide at any size, expressed in texture units.
    const double edge = 2.5 / size;
    // Distance inside the arrow's outline (negative outside), in texture units.
    auto inside = [&](double u, double v)
    {
        double head = -1.0;
        if (u >= tipU && u <= baseU)
        {
            // t runs from 0 at the tip to 1 at the base, and the two sides spread apart with it.
            const double t = (u - tipU) / (baseU - tipU);
            const double low = tipV + (headLow - tipV) * t;
            const double high = tipV + (headHigh - tipV) * t;
            // Adding 1 within the shaft's height takes the base edge out of the minimum, so no
            // border is drawn where the shaft joins the head. The cosine turns the vertical
            // distance to a slanted side into the distance square to it.
            head = std::min({v - low, high - v, baseU - u + (v > shaftLow && v < shaftHigh ? 1.0 : 0.0)}) *
                   std::cos(std::atan2(headHigh - tipV, baseU - tipU));
            head = std::min(head, u - tipU + 1.0);
        }
        double shaft = -1.0;
        if (u >= baseU - edge && u <= shaftEnd)
            shaft = std::min({v - shaftLow, shaftHigh - v, shaftEnd - u});
        // The larger distance joins the two shapes: a pixel is inside the arrow if it is inside
        // either.
        return std::max(head, shaft);
    };
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // Samples the pixel's centre. A distance of at least edge is fill, from 0 up to edge
            // is border, and below 0 the pixel stays transparent.
            const double d = inside((x + 0.5) / size, (y + 0.5) / size);
            if (d >= edge)
                Put(image, x, y, fill, 255);
            else if (d >= 0.0)
                Put(image, x, y, border, 255);
        }
    }
    return image;
}

Image GrainImage(int size, uint32_t seed)
{
    Image image = Blank(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const uint32_t h = Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed);
            // Two draws averaged: grain that clusters near mid-grey.
            const uint32_t g = 64 + ((h & 0xFF) + ((h >> 8) & 0xFF)) / 4;
            Put(image, x, y, g << 16 | g << 8 | g, 255);
        }
    }
    return image;
}

Image VignetteImage(int size, double edge)
{
    Image image = Blank(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const double dx = (x + 0.5) / size * 2.0 - 1.0;
            const double dy = (y + 0.5) / size * 2.0 - 1.0;
            // Dividing by the square root of 2 puts the corners at about 1 and the middle of each
            // side at about 0.71.
            const double r = std::min(1.0, std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0));
            // Flat over the middle, falling smoothly over the outer part.
            const double t = std::clamp((r - 0.45) / 0.55, 0.0, 1.0);
            // At r = 0.725, t is 0.5 and the smooth step is 0.5 as well; with an edge of 0.5 the
            // value is 0.375, stored as 96. The flat middle is stored as 128.
            const double value = 0.5 * (1.0 - (1.0 - edge) * t * t * (3.0 - 2.0 * t));
            const auto g = static_cast<uint32_t>(std::lround(value * 255.0));
            Put(image, x, y, g << 16 | g << 8 | g, 255);
        }
    }
    return image;
}

Image SolidImage(int size, uint32_t colour)
{
    Image image = Blank(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
            Put(image, x, y, colour, 255);
    }
    return image;
}

std::string EncodePng(const Image& image)
{
    std::string out;
    // Four channels per pixel and a row stride of width * 4 match the packed layout that Put
    // writes.
    stbi_write_png_to_func(Append, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4);
    return out;
}

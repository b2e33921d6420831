// Colour arithmetic for the content: sRGB to CIELAB, the CIEDE2000 difference, and simulated
// colour-vision deficiencies, so that the faction colours can be checked as players see them.
#pragma once

#include <cstdint>

struct Rgb
{
    double r = 0.0; // sRGB, 0 to 1
    double g = 0.0;
    double b = 0.0;
};

struct Lab
{
    double l = 0.0;
    double a = 0.0;
    double b = 0.0;
};

enum class Vision
{
    Normal,
    Protanopia,
    Deuteranopia,
    Tritanopia,
};

Rgb RgbFromHex(uint32_t rrggbb);
Lab LabFromRgb(const Rgb& colour);
double Ciede2000(const Lab& first, const Lab& second);
// The colour as a viewer with the given (complete) deficiency sees it, in sRGB.
Rgb SimulateVision(const Rgb& colour, Vision vision);

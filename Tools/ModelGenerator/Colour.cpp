/*
 * Takes sRGB colours through linear light and XYZ to CIELAB, and measures how far apart two Lab
 * colours look. RgbFromHex feeds LabFromRgb, whose results go in pairs to Ciede2000.
 * SimulateVision takes and returns gamma-coded sRGB, so it can run before LabFromRgb to measure a
 * pair as a colour-blind viewer would see it. The functions share no changing state and need no
 * order of calls.
 */
#include "ModelGenerator/Colour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
double ToLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double ToGamma(double c)
{
    // The vision matrices can push a channel out of range: pure red through the first one gives
    // -0.003882 for blue, which becomes 0 here.
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double LabCurve(double t)
{
    const double delta = 6.0 / 29.0;
    // Both branches meet at delta cubed, about 0.00886, where each gives 6/29 (the line as 2/29 +
    // 4/29).
    return t > delta * delta * delta ? std::cbrt(t) : t / (3.0 * delta * delta) + 4.0 / 29.0;
}

double Degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}
} // namespace

Rgb RgbFromHex(uint32_t rrggbb)
{
    // Bits above the low 24 are ignored. 0xFF8000 gives 1.0, about 0.502 and 0.0.
    return Rgb{((rrggbb >> 16) & 0xFF) / 255.0, ((rrggbb >> 8) & 0xFF) / 255.0, (rrggbb & 0xFF) / 255.0};
}

Lab LabFromRgb(const Rgb& colour)
{
    const double r = ToLinear(colour.r);
    const double g = ToLinear(colour.g);
    const double b = ToLinear(colour.b);
    // D65 white.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = LabCurve(x);
    const double fy = LabCurve(y);
    const double fz = LabCurve(z);
    return Lab{116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double Ciede2000(const Lab& first, const Lab& second)
{
    const double c1 = std::hypot(first.a, first.b);
    const double c2 = std::hypot(second.a, second.b);
    const double meanC = (c1 + c2) / 2.0;
    const double meanC7 = std::pow(meanC, 7.0);
    // At zero chroma g is 0.5, and it falls towards 0 as chroma grows. The 25^7 term keeps the
    // division valid at zero.
    const double g = 0.5 * (1.0 - std::sqrt(meanC7 / (meanC7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double cp1 = std::hypot(a1, first.b);
    const double cp2 = std::hypot(a2, second.b);
    auto hue = [](double b, double a)
    {
        if (a == 0.0 && b == 0.0)
            return 0.0;
        double h = Degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double hp1 = hue(first.b, a1);
    const double hp2 = hue(second.b, a2);

    const double dL = second.l - first.l;
    const double dC = cp2 - cp1;
    double dh = 0.0;
    if (cp1 * cp2 != 0.0)
    {
        // Takes the short way round the circle: from hue 350 to 10 is -340, which becomes 20.
        dh = hp2 - hp1;
        if (dh > 180.0)
            dh -= 360.0;
        else if (dh < -180.0)
            dh += 360.0;
    }
    const double dH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(Radians(dh / 2.0));

    const double meanL = (first.l + second.l) / 2.0;
    const double meanCp = (cp1 + cp2) / 2.0;
    double meanH = hp1 + hp2;
    // The mean must lie on the short arc too: 350 and 10 sum to 360 and give 0, not 180. If one
    // chroma is zero its hue is 0, so the unhalved sum is the other colour's hue.
    if (cp1 * cp2 != 0.0)
    {
        if (std::fabs(hp1 - hp2) <= 180.0)
            meanH /= 2.0;
        else
            meanH = hp1 + hp2 < 360.0 ? (meanH + 360.0) / 2.0 : (meanH - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos(Radians(meanH - 30.0)) + 0.24 * std::cos(Radians(2.0 * meanH)) +
                     0.32 * std::cos(Radians(3.0 * meanH + 6.0)) - 0.20 * std::cos(Radians(4.0 * meanH - 63.0));
    const double dTheta = 30.0 * std::exp(-((meanH - 275.0) / 25.0) * ((meanH - 275.0) / 25.0));
    const double meanCp7 = std::pow(meanCp, 7.0);
    const double rC = 2.0 * std::sqrt(meanCp7 / (meanCp7 + std::pow(25.0, 7.0)));
    const double l50 = (meanL - 50.0) * (meanL - 50.0);
    const double sL = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sC = 1.0 + 0.045 * meanCp;
    const double sH = 1.0 + 0.015 * meanCp * t;
    const double rT = -std::sin(Radians(2.0 * dTheta)) * rC;
    const double l = dL / sL;
    const double c = dC / sC;
    const double h = dH / sH;
    return std::sqrt(l * l + c * c + h * h + rT * c * h);
}

Rgb SimulateVision(const Rgb& colour, Vision vision)
{
    // Machado, Oliveira and Fernandes (2009), severity 1, applied to linear RGB.
    static const double kMatrices[3][9] = {
        {0.152286, 1.052583, -0.204868, 0.114503, 0.786281, 0.099216, -0.003882, -0.048116, 1.051998},
        {0.367322, 0.860646, -0.227968, 0.280085, 0.672501, 0.047413, -0.011820, 0.042940, 0.968881},
        {1.255528, -0.076749, -0.178779, -0.078411, 0.930809, 0.147602, 0.004733, 0.691367, 0.303900},
    };
    if (vision == Vision::Normal)
        return colour;
    // Normal has no matrix, so the table follows the enum's order one place behind: Protanopia,
    // value 1, takes row 0.
    const double* m = kMatrices[static_cast<int>(vision) - 1];
    const double r = ToLinear(colour.r);
    const double g = ToLinear(colour.g);
    const double b = ToLinear(colour.b);
    return Rgb{ToGamma(m[0] * r + m[1] * g + m[2] * b), ToGamma(m[3] * r + m[4] * g + m[5] * b),
               ToGamma(m[6] * r + m[7] * g + m[8] * b)};
}

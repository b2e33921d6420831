/*
 * Rounds, clamps and eases scalars, and looks up sine and cosine in two tables filled in advance.
 * InitSinCosTables must run before FastSinCos, which would otherwise read zeros from the static
 * arrays. TableIndex expects a non-negative angle, so FastSinCos deals with the sign itself.
 */
#include "Core/MathsFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int kTableSize = 1024;
// 2π maps to entry 1023, so π / 2 scales to 255.75 and truncates to entry 255.
constexpr float kTableScale = 1023.0f / kTwoPi;
float g_sineTable[kTableSize];
float g_cosineTable[kTableSize];

int TableIndex(float positiveAngle)
{
    const float scaled = positiveAngle * kTableScale;
    // Huge or NaN angles would overflow the integer conversion; they have no meaningful entry.
    if (!(scaled < 9.0e18f))
    {
        return 0;
    }
    return static_cast<int>(static_cast<int64_t>(scaled) & (kTableSize - 1));
}
} // namespace

float Floor(float x)
{
    // Written as a negated less-than so that NaN also returns here, before the integer cast.
    if (!(std::fabs(x) < 2147483648.0f))
    {
        return x;
    }
    int whole = static_cast<int>(x);
    // The cast truncates towards zero: -2.5 gives -2, which is above x and steps down to -3.
    if (static_cast<float>(whole) > x)
    {
        --whole;
    }
    return static_cast<float>(whole);
}

float Clamp(float value, float low, float high)
{
    return std::min(high, std::max(value, low));
}

float EaseInOut(float a, float b, float t, float k)
{
    float f;
    if (t < 0.5f)
    {
        f = std::pow(2.0f * t, k) * 0.5f;
    }
    else
    {
        // With k = 2, t = 0.75 gives 1 - 0.25 · 0.5 = 0.875, the mirror of 0.125 at t = 0.25.
        f = 1.0f - std::pow(2.0f * (1.0f - t), k) * 0.5f;
    }
    return a + (b - a) * f;
}

void InitSinCosTables()
{
    const float step = 1.0f / kTableScale;
    for (int i = 0; i < kTableSize; ++i)
    {
        const float angle = static_cast<float>(i) * step;
        g_sineTable[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
        g_cosineTable[i] = static_cast<float>(std::cos(static_cast<double>(angle)));
    }
}

void FastSinCos(float angle, float& sine, float& cosine)
{
    if (angle >= 0.0f)
    {
        const int i = TableIndex(angle);
        sine = g_sineTable[i];
        cosine = g_cosineTable[i];
    }
    else
    {
        const int i = TableIndex(-angle);
        sine = -g_sineTable[i];
        cosine = g_cosineTable[i];
    }
}

#pragma once

#include "Core/Vector3.h"

#include <cstdint>

// Colour with opacity, channels 0 to 1. Three-float colours (R, G, B) are Vector3s.
class Colour
{
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Colour() = default;
    constexpr Colour(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

    // Packing truncates channel × 255 toward zero. Channels outside 0 to 1 are held to 0..255,
    // so they never spill into a neighbouring channel.
    static uint32_t ToArgb(const Colour& colour);
    static uint32_t ToRgba(const Colour& colour);
    static uint32_t ToOpaqueArgb(const Vector3& colour);
    // Each channel of colour += min(other's channel, 1); the sum itself is not limited.
    static void AddClamped(Vector3& colour, const Vector3& other);
};

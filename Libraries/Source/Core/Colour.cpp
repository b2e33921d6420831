/*
 * Packs float channels into 32-bit colour words, the first-named channel in the top byte, with
 * PackChannel bounding each one so that the shifted parts can simply be ORed together.
 */
#include "Core/Colour.h"

#include <algorithm>

namespace
{
uint32_t PackChannel(float channel)
{
    const float scaled = channel * 255.0f;
    // Written so that NaN lands on 0.
    if (!(scaled > 0.0f))
    {
        return 0;
    }
    if (scaled >= 255.0f)
    {
        return 255;
    }
    // Both ends are handled above, so the cast is in range: 0.5 scales to 127.5 and packs as 127.
    return static_cast<uint32_t>(scaled);
}
} // namespace

uint32_t Colour::ToArgb(const Colour& colour)
{
    return PackChannel(colour.a) << 24 | PackChannel(colour.r) << 16 | PackChannel(colour.g) << 8 |
           PackChannel(colour.b);
}

uint32_t Colour::ToRgba(const Colour& colour)
{
    return PackChannel(colour.r) << 24 | PackChannel(colour.g) << 16 | PackChannel(colour.b) << 8 |
           PackChannel(colour.a);
}

uint32_t Colour::ToOpaqueArgb(const Vector3& colour)
{
    return 0xFFu << 24 | PackChannel(colour.x) << 16 | PackChannel(colour.y) << 8 | PackChannel(colour.z);
}

void Colour::AddClamped(Vector3& colour, const Vector3& other)
{
    // Only the upper side is limited: 2.5 adds 1, while -0.5 still subtracts 0.5.
    colour.x += std::min(other.x, 1.0f);
    colour.y += std::min(other.y, 1.0f);
    colour.z += std::min(other.z, 1.0f);
}

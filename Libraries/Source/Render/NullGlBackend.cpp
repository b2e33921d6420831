/*
 * Answers the display queries with fixed values, so code that picks a mode or a texture size gets
 * usable figures without a screen.
 */
#include "Render/NullGlBackend.h"

#include "Core/Vector.h"

#include <cstring>

void NullGlBackend::GetDisplayModes(Vector<DisplayMode>& modes)
{
    static constexpr DisplayMode kModes[] = {
        {640, 480, 60, 0}, {800, 600, 60, 0}, {1024, 768, 60, 0}, {1280, 720, 60, 0}, {1920, 1080, 60, 0},
    };
    for (const DisplayMode& mode : kModes)
    {
        modes.PushBack(mode);
    }
}

void NullGlBackend::GetDesktop(float& physicalAspect, uint32_t& width, uint32_t& height)
{
    physicalAspect = 16.0f / 9.0f;
    width = 1920;
    height = 1080;
}

void NullGlBackend::GetMaxTextureSize(uint32_t& width, uint32_t& height)
{
    width = 4096;
    height = 4096;
}

void NullGlBackend::ReadPixels(const Rect& rect, uint8_t* rgba)
{
    // The signs are tested before the casts, which would turn a negative side into a huge size; a
    // 2 by 3 rectangle clears 24 bytes, alpha included.
    if (rect.width > 0 && rect.height > 0)
    {
        std::memset(rgba, 0, static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height) * 4);
    }
}

GlBackend* CreateNullGlBackend()
{
    return new NullGlBackend();
}

#include "Input/InputPlatform.h"
#include "Render/Window.h"
#include "app/Application.h"

#include <cstddef>
#include <cstdint>

// The window icon's PNG, built from its SVG source.
extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

// The cursors' PNGs by resource id, built from their SVG sources.
struct CursorImage
{
    uint32_t id;
    const unsigned char* png;
    std::size_t size;
};
extern const CursorImage kCursorImages[];
extern const std::size_t kCursorImageCount;

int main(int argc, char** argv)
{
    // The executable's icon group 108.
    RegisterWindowIcon(108, kWindowIconPng, kWindowIconPngSize);
    for (std::size_t i = 0; i < kCursorImageCount; ++i)
    {
        RegisterCursorImage(kCursorImages[i].id, kCursorImages[i].png, kCursorImages[i].size);
    }
    return RunGame(argc, argv);
}

#include "Render/Window.h"
#include "app/Application.h"

#include <cstddef>

// The window icon's PNG, built from its SVG source.
extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

int main(int argc, char** argv)
{
    // The executable's icon group 108.
    RegisterWindowIcon(108, kWindowIconPng, kWindowIconPngSize);
    return RunGame(argc, argv);
}

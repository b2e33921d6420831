/*
 * Lets image tests compare a rendered frame with a PNG kept on disk. Environment variables decide
 * whether the tests run, whether a missing display is a failure, and whether goldens are
 * rewritten. A test makes its device here, draws and presents, reads the back buffer into tightly
 * packed RGBA bytes, and hands these to the comparison with the same width and height. The
 * comparison counts the pixels beyond tolerance and, when it fails, writes PNG files for a person
 * to look at.
 */
#include "GoldenImage.h"

#include "Render/RenderDevice.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// An unset variable never matches, and the comparison is exact: VELLMOOR_UPDATE_GOLDENS=true does
// not turn updating on, only 1 does.
bool IsSet(const char* name, const char* value)
{
    const char* text = std::getenv(name);
    return text != nullptr && std::string(text) == value;
}
} // namespace

bool ImageTestsCanRun()
{
    const char* display = std::getenv("DISPLAY");
    const bool hasDisplay = display != nullptr && display[0] != '\0';
    if (hasDisplay)
    {
        // The driver stays mapped after the context goes, so a leak report can name it (and the
        // suppressions match it) instead of an unknown module.
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
        dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    }
    return hasDisplay;
}

bool ImageTestsRequired()
{
    return IsSet("VELLMOOR_IMAGE_TESTS", "required");
}

std::vector<uint8_t> EncodePng(int width, int height, int channels, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> png;
    // The encoder may call this more than once, so each piece is added at the end of the vector
    // passed as context.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    stbi_write_png_to_func(append, &png, width, height, channels, pixels.data(), width * channels);
    return png;
}

::testing::AssertionResult MatchesGolden(const char* name, const std::vector<uint8_t>& rgba, int width, int height)
{
    const std::string golden = std::string(VELLMOOR_GOLDEN_DIR) + "/" + name + ".png";
    // Returns before any comparison, so a run in this mode passes whatever was drawn, provided the
    // file can be written.
    if (IsSet("VELLMOOR_UPDATE_GOLDENS", "1"))
    {
        std::filesystem::create_directories(VELLMOOR_GOLDEN_DIR);
        if (stbi_write_png(golden.c_str(), width, height, 4, rgba.data(), width * 4) == 0)
        {
            return ::testing::AssertionFailure() << "cannot write " << golden;
        }
        return ::testing::AssertionSuccess();
    }

    int goldenWidth = 0;
    int goldenHeight = 0;
    int channels = 0;
    // Asking for 4 channels makes the golden RGBA whatever the file holds, so one index serves
    // both images.
    stbi_uc* expected = stbi_load(golden.c_str(), &goldenWidth, &goldenHeight, &channels, 4);
    const std::string failures = std::string(VELLMOOR_BINARY_DIR) + "/image-failures";
    std::filesystem::create_directories(failures);
    const std::string actualPath = failures + "/" + name + ".actual.png";
    // A golden of another size is rejected here, before the loop below indexes it with the frame's
    // dimensions.
    if (expected == nullptr || goldenWidth != width || goldenHeight != height)
    {
        stbi_write_png(actualPath.c_str(), width, height, 4, rgba.data(), width * 4);
        stbi_image_free(expected);
        return ::testing::AssertionFailure() << "no golden " << golden << " of " << width << " x " << height
                                             << "; the frame is in " << actualPath;
    }

    std::vector<uint8_t> difference(rgba.size());
    std::size_t beyond = 0;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t pixel = 0; pixel < pixels; ++pixel)
    {
        bool differs = false;
        for (std::size_t channel = 0; channel < 4; ++channel)
        {
            const std::size_t i = pixel * 4 + channel;
            const int delta = std::abs(static_cast<int>(rgba[i]) - static_cast<int>(expected[i]));
            differs = differs || delta > 2;
            // Differences of 1 and 2 show as 40 and 80, larger ones as 255. Alpha is written
            // opaque so the image can be seen; an alpha difference still counts against the pixel.
            difference[i] = channel == 3 ? 255 : static_cast<uint8_t>(delta > 2 ? 255 : delta * 40);
        }
        beyond += differs ? 1 : 0;
    }
    stbi_image_free(expected);
    // 0.2 % of the pixels, in whole pixels.
    if (beyond * 1000 <= pixels * 2)
    {
        // A 160 x 120 frame has 19200 pixels: 38 may differ (38000 <= 38400), 39 may not.
        return ::testing::AssertionSuccess();
    }
    const std::string differencePath = failures + "/" + name + ".difference.png";
    stbi_write_png(actualPath.c_str(), width, height, 4, rgba.data(), width * 4);
    stbi_write_png(differencePath.c_str(), width, height, 4, difference.data(), width * 4);
    return ::testing::AssertionFailure() << beyond << " of " << pixels << " pixels differ from " << golden
                                         << "; see " << actualPath << " and " << differencePath;
}

// The caller owns the device and calls ReleaseResourceManagers before deleting it, as the fixtures
// do in TearDown.
RenderDevice* CreateImageTestDevice(int width, int height)
{
    RenderDeviceSettings settings;
    settings.applicationName = "Vellmoor";
    settings.width = width;
    settings.height = height;
    RenderDevice* device = CreateRenderDevice(settings, CreateOpenGlBackend());
    device->CreateResourceManagers();
    return device;
}

std::vector<uint8_t> ReadBackFrame(RenderDevice& device, int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    device.GetBackend().ReadPixels({0, 0, width, height}, rgba.data());
    return rgba;
}

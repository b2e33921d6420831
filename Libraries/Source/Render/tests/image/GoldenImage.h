// Frames compared with PNG goldens: each channel may differ by 2, and at most 0.2 % of the pixels by
// more. A failure leaves the actual frame and a difference image beside the build.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class RenderDevice;

// True when a display is at hand. Without one image tests are skipped, unless
// VELLMOOR_IMAGE_TESTS=required (as scripts/test sets) makes the lack a failure.
bool ImageTestsCanRun();
bool ImageTestsRequired();

// An OpenGL device with a back buffer of this size and its resource managers made.
RenderDevice* CreateImageTestDevice(int width, int height);

// The back buffer's pixels as RGBA bytes.
std::vector<uint8_t> ReadBackFrame(RenderDevice& device, int width, int height);

// Pixels (rows of width * channels bytes) as the bytes of a PNG file.
std::vector<uint8_t> EncodePng(int width, int height, int channels, const std::vector<uint8_t>& pixels);

// With VELLMOOR_UPDATE_GOLDENS=1 the frame becomes the golden instead.
::testing::AssertionResult MatchesGolden(const char* name, const std::vector<uint8_t>& rgba, int width, int height);

// A quad's vertex program for the texture tests: position through the device's clip mapping, and
// the first texture coordinate.
inline constexpr const char* kTexturedVertexSource = R"(#version 330 core
in vec3 position;
in vec2 texCoord0;
uniform vec4 vc[24];
out vec2 uv;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
    uv = texCoord0;
}
)";

// Its pixel program: the first texture as it reads.
inline constexpr const char* kTexturedPixelSource = R"(#version 330 core
uniform sampler2D s0;
in vec2 uv;
out vec4 colour;
void main()
{
    colour = texture(s0, uv);
}
)";

#define SKIP_WITHOUT_DISPLAY()                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!ImageTestsCanRun())                                                                                       \
        {                                                                                                              \
            if (ImageTestsRequired())                                                                                  \
            {                                                                                                          \
                FAIL() << "image tests are required but DISPLAY is not set";                                           \
            }                                                                                                          \
            GTEST_SKIP() << "no display";                                                                              \
        }                                                                                                              \
    } while (false)

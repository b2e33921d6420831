// Frames compared with PNG goldens: each channel may differ by 2, and at most 0.2 % of the pixels by
// more. A failure leaves the actual frame and a difference image beside the build.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// True when a display is at hand. Without one image tests are skipped, unless
// VELLMOOR_IMAGE_TESTS=required (as scripts/test sets) makes the lack a failure.
bool ImageTestsCanRun();
bool ImageTestsRequired();

// With VELLMOOR_UPDATE_GOLDENS=1 the frame becomes the golden instead.
::testing::AssertionResult MatchesGolden(const char* name, const std::vector<uint8_t>& rgba, int width, int height);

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

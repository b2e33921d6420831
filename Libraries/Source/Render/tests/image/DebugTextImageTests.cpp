// The debug text on OpenGL: a page of text in the built-in font over a dark backdrop, as the game
// and the error screen draw it.
#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Render/DebugText.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
// Draws one page through the debug text interface and compares the read-back frame with a stored
// golden. The fixture makes the device first and the debug text on it, and takes them down in the
// opposite order. The test clears the back buffer, draws a text box and three single strings,
// flushes them within the scene, presents, and only then reads the pixels.
constexpr int kTextWidth = 640;
constexpr int kTextHeight = 480;

class DebugTextImageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or failure here returns from SetUp with device still null, and TearDown runs all
        // the same, hence its null check.
        SKIP_WITHOUT_DISPLAY();
        device = CreateImageTestDevice(kTextWidth, kTextHeight);
        CreateDebugText(*device, false, 1);
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            DestroyDebugText();
            device->ReleaseResourceManagers();
            delete device;
        }
        SDL_Quit();
    }

    RenderDevice* device = nullptr;
};
} // namespace

TEST_F(DebugTextImageFixture, TextPage)
{
    BackBufferTarget& back = device->GetBackBufferTarget();
    back.Bind(*device);
    device->BeginScene();
    device->Clear(Colour(0.05f, 0.1f, 0.2f, 1.0f), 3);

    // Every character of the font, sixteen to a row, at the error screen's size.
    DebugTextBox box(0.05f, 0.05f, GetDebugTextAspect() - 0.1f, 0.9f, 0.025f, 0.75f);
    box.AddLine("An error has occurred.");
    box.AddLine("");
    for (int row = 2; row < 16; ++row)
    {
        // Codes 128 to 159 are left out, so the page holds 12 rows: 32 to 127, then 160 to 255.
        if (row >= 8 && row < 10)
        {
            continue;
        }
        String line;
        for (int column = 0; column < 16; ++column)
        {
            line.AppendChar(char(row * 16 + column));
            line.AppendChar(' ');
        }
        box.AddLine(line);
    }
    box.Draw();
    DrawDebugText("Press escape to launch the debugger.", Colour(1, 0, 0, 1), 1.0f, Vector2(0, 0), 1, 1,
                  Vector2(1, 1), 1, 1);
    DrawDebugText("large, right-aligned", Colour(1.0f, 0.8f, 0.2f, 1), 2.0f, Vector2(0.05f, 0.05f), 2, 2,
                  Vector2(1, 0.1f), 2, 2);
    DrawDebugText("small", Colour(0.4f, 1.0f, 0.4f, 1), 0.5f, Vector2(0.05f, 0.05f), 0, 2, Vector2(0.5f, 0.05f), 0,
                  2);
    FlushDebugText();
    device->EndScene();
    // An expectation, not an assertion, so a failed present still lets the golden comparison run.
    EXPECT_EQ(device->Present(), PresentResult::Ok);
    EXPECT_TRUE(MatchesGolden("debug_text_page", ReadBackFrame(*device, kTextWidth, kTextHeight), kTextWidth, kTextHeight));
}

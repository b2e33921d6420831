// The development error screen in a child process on the recording back end: what it collected when
// its message box came up, whether it drew, and how the process ends.
#include "Core/FatalError.h"
#include "Core/Linux/ErrorBox.h"
#include "Render/DebugText.h"
#include "Render/ErrorScreen.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
RecordingGlBackend* g_backend = nullptr;

// Written when the child ends: how many times the text was drawn.
void ReportDraws()
{
    const auto& calls = g_backend->Calls();
    const auto draws = std::count_if(calls.begin(), calls.end(),
                                     [](const std::string& call) { return call.rfind("DrawFromMemory", 0) == 0; });
    std::fprintf(stderr, "draws %d\n", int(draws));
}

void StartScreen()
{
    RenderDeviceSettings settings;
    settings.width = 800;
    settings.height = 600;
    g_backend = new RecordingGlBackend();
    RenderDevice* device = CreateRenderDevice(settings, g_backend);
    CreateDebugText(*device, false, 1);
    std::atexit(&ReportDraws);
}

// The box's lines as the rows of glyphs collected so far.
bool ReportLines(const char*, const char* text)
{
    // A glyph's top lies within its line: the line is the row of the box's pitch it falls in.
    const float pitch = 22.0f * 0.75f / 480.0f + 0.025f;
    std::set<int> rows;
    const Vector<DebugTextVertex>& vertices = GetDebugText()->GetVertices();
    float right = -1.0f;
    for (std::size_t i = 0; i < vertices.Size(); i += 6)
    {
        rows.insert(int(((1.0f - vertices[i].y) / 2.0f - 0.05f) / pitch + 0.2f));
        right = std::max(right, vertices[i + 1].x);
    }
    // The box ends 0.05 units in from the right: x = (A - 0.05) × 2 / A - 1 in clip space.
    const float aspect = 800.0f / 600.0f;
    std::fprintf(stderr, "box shows \"%s\": rows %d, inside %d\n", text, int(rows.size()),
                 right <= 2.0f * (aspect - 0.05f) / aspect - 1.0f ? 1 : 0);
    return true;
}

bool RaiseAnotherError(const char*, const char*)
{
    Error("A second error.");
    std::fprintf(stderr, "still here\n");
    return true;
}

[[noreturn]] void ShowWithLongText()
{
    StartScreen();
    SetErrorBoxPresenter(&ReportLines);
    PostQuitMessage(0);
    Error("The package \"level_07\" could not be read: its record of 81 bytes is not the 80 bytes a material record has, "
          "so nothing of it was kept.");
    std::abort();
}

[[noreturn]] void ShowAndRaiseAgain()
{
    StartScreen();
    SetErrorBoxPresenter(&RaiseAnotherError);
    Error("The first error.");
    std::abort();
}
} // namespace

TEST(ErrorScreenDeathTest, LongTextWrapsInsideTheBoxThenQuitEndsWithStatus1)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // "An error has occurred.", the empty line, and the text over three rows of at most 60 characters.
    EXPECT_EXIT(ShowWithLongText(), ::testing::ExitedWithCode(1), "rows 4, inside 1(.|\n)*draws 1");
}

TEST(ErrorScreenDeathTest, SecondErrorEndsAtOnceWithoutDrawing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShowAndRaiseAgain(), ::testing::ExitedWithCode(1), "draws 0");
}

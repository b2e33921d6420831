// The tutorial menu of a new profile and of one that has finished every lesson but the last,
// drawn through the screen manager at a wide and a narrow back buffer, then compared with goldens.
#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Core/WideString.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "menus/TutorialScreens.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenWidgets.h"
#include "ui/UiSystem.h"
#include "ui/tests/StringTableTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace
{

// Draws the tutorial menu for a given progress value and compares it with a golden. Unlike a test
// that switches to a screen, it calls ShowTutorialMenu directly on the screen manager's movie, so
// it needs no Game and no saved profile. The movie must be loaded first, and the menu filled in
// before the update and the draw. Each call builds and destroys its own device, so no menu state
// carries over to the next image.
void DrawTutorialMenu(int width, int height, int32_t progress, const std::string& golden)
{
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    ASSERT_EQ(chdir(data.c_str()), 0);
    RenderDevice* device = CreateImageTestDevice(width, height);
    ASSERT_NE(device, nullptr);
    {
        UiSystemGl ui(*device);
        ASSERT_TRUE(ui.Initialise(device));
        ui.SetLocalisedText(MenuEnglishTexts(VELLMOOR_GOLDEN_DIR));
        ScreenManager screens(&ui, nullptr, device);
        ASSERT_TRUE(screens.LoadMenuMovie());
        screens.Activate();
        // Filled for the caller by ShowTutorialMenu; the test checks only the picture.
        Vector<MenuButton> buttons;
        ShowTutorialMenu(screens.GetMovie(), buttons, progress);
        SetInfoText(screens.GetMovie(), WideString(u"$"));
        screens.Update(0.0f);

        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, width, height});
        back.Bind(*device);
        device->Clear(Colour(0.30f, 0.52f, 0.62f, 1.0f), 3);
        screens.Display();
        EXPECT_TRUE(MatchesGolden(golden.c_str(), ReadBackFrame(*device, width, height), width, height)) << golden;
    }
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}

struct Shape
{
    int width;
    int height;
    // Ends the golden's name, as in tutorial_menu_progress11_4x3.
    const char* suffix;
};

TEST(TutorialMenuImage, NewProfileAndEveryLessonOpen)
{
    SKIP_WITHOUT_DISPLAY();
    // Two shapes with two progress values each give four goldens.
    for (const Shape shape : {Shape{1280, 720, "_16x9"}, Shape{960, 720, "_4x3"}})
    {
        DrawTutorialMenu(shape.width, shape.height, 0, std::string("tutorial_menu_new") + shape.suffix);
        DrawTutorialMenu(shape.width, shape.height, 11, std::string("tutorial_menu_progress11") + shape.suffix);
    }
}

} // namespace

// The settings screen with three volumes apart and a graphics option browsed, drawn through the
// screen manager at a wide and a narrow back buffer, then compared with goldens.
#include "GoldenImage.h"

#include "Audio/SoundSystem.h"
#include "Core/Colour.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "app/Game.h"
#include "menus/SettingsScreen.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"
#include "ui/tests/StringTableTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace
{

// Renders the settings screen once per call, from a device and sound system created and torn down
// inside it. The volumes go into the sound system before the screen is built, then button events
// go through the screen manager, and the frame is read back and compared. The inner scope ends
// before the sound system and device are destroyed, because the objects in it use them.
void DrawSettings(int width, int height, const std::string& golden)
{
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    ASSERT_EQ(chdir(data.c_str()), 0);
    RenderDevice* device = CreateImageTestDevice(width, height);
    ASSERT_NE(device, nullptr);
    CreateSoundSystem(SoundOutput::Silent);
    // Three different levels, so a bar showing the wrong group's volume would change the image;
    // 0.0 also covers the bottom of the range.
    SetSoundGroupVolume(kSoundGroupSound, 0.8f);
    SetSoundGroupVolume(kSoundGroupMusic, 0.45f);
    SetSoundGroupVolume(kSoundGroupAmbience, 0.0f);
    {
        UiSystemGl ui(*device);
        ASSERT_TRUE(ui.Initialise(device));
        ui.SetLocalisedText(MenuEnglishTexts(VELLMOOR_GOLDEN_DIR));
        ScreenManager screens(&ui, nullptr, device);
        ASSERT_TRUE(screens.LoadMenuMovie());
        Game game;
        game.UseDisplay(device, {width, height});
        game.SetScreenManager(&screens);
        screens.SetScreen(kScreenSettings, SharedPtr<Screen>(new SettingsScreen(game)));
        screens.Activate();
        screens.SwitchScreen(kScreenSettings);
        // The press and release act on the shadows button, then the roll-over goes to a different
        // one, so the frame holds both a browsed option and a rolled-over button.
        screens.OnButtonCommand("ButtonPressed", String("btnShadowsNext"));
        screens.OnButtonReleased(String("btnShadowsNext"));
        screens.OnButtonCommand("ButtonRolledOver", String("btnAntiAliasingNext"));
        // Two frames: the volume bars follow their texts on the movie's next frame.
        screens.Update(0.0f);
        screens.Update(0.0f);

        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, width, height});
        back.Bind(*device);
        device->Clear(Colour(0.30f, 0.52f, 0.62f, 1.0f), 3);
        screens.Display();
        EXPECT_TRUE(MatchesGolden(golden.c_str(), ReadBackFrame(*device, width, height), width, height))
            << golden;
        screens.Deactivate();
        // The game was given the address of a local screen manager and the device, so both are
        // cleared before either goes away.
        game.SetScreenManager(nullptr);
        game.UseDisplay(nullptr, {0, 0});
    }
    DestroySoundSystem();
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}

TEST(SettingsImage, WideAndNarrow)
{
    SKIP_WITHOUT_DISPLAY();
    DrawSettings(1280, 720, "settings_16x9");
    DrawSettings(960, 720, "settings_4x3");
}

} // namespace

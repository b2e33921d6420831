// "Quick match" with each of its four popups, and the queue's overlay over it searching, in a room
// and with the room full and counting down, drawn at a wide and a narrow back buffer and
// compared with goldens.
#include "GoldenImage.h"

#include "Audio/SoundSystem.h"
#include "Core/Colour.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "app/Game.h"
#include "menus/FrontEndScreens.h"
#include "menus/QueueHudController.h"
#include "menus/RoomBrowserScreen.h"
#include "menus/tests/ScriptedOverlayQueue.h"
#include "menus/tests/image/ShippedLevelNames.h"
#include "progress/tests/SaveManagerRig.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"
#include "ui/tests/StringTableTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Checks how the quick match browser and the queue overlay look by replaying button events and
// comparing the drawn frames. Each table row becomes a fresh RoomBrowserScreen that DrawBrowser
// drives through the screen manager, as clip names rather than pointer input. DrawFrame then draws
// whatever is current and compares it. The overlay is created only after the last popup frame, and
// its scripted queue is taken through three states in order. One device, movie and Game serve a
// whole DrawBrowser call, so every step starts from what the step before it left.
struct BrowserScene
{
    const char* name;
    // Released in this order, before rolledOver is sent. The map row releases btnPlayerAmount,
    // btnThree and then btnMap; ShippedLevelNames gives levels 12 to 23 three players (2 + 12 / 12
    // = 3).
    std::vector<const char*> released;
    const char* rolledOver;
};

const BrowserScene kBrowserScenes[] = {
    {"room_browser_game_type", {"btnGameType"}, "btnRanked"},
    {"room_browser_player_amount", {"btnPlayerAmount"}, "btnThree"},
    {"room_browser_map", {"btnPlayerAmount", "btnThree", "btnMap"}, "map12"},
    {"room_browser_character", {"btnCharacter", "character3", "btnCharacter"}, "character2"},
};

void DrawFrame(RenderDevice& device, int width, int height, ScreenManager& screens, const std::string& golden)
{
    BackBufferTarget& back = device.GetBackBufferTarget();
    back.SetViewportRect({0, 0, width, height});
    back.Bind(device);
    device.Clear(Colour(0.30f, 0.52f, 0.62f, 1.0f), 3);
    screens.Display();
    // Drawn after the screens so that it lands on top of them. The popup frames are taken before
    // the overlay is created.
    if (QueueHudController* overlay = QueueHudController::Instance())
    {
        overlay->Display();
    }
    // An EXPECT, so one mismatch still lets the later frames be compared and the teardown run.
    EXPECT_TRUE(MatchesGolden(golden.c_str(), ReadBackFrame(device, width, height), width, height)) << golden;
}

void DrawBrowser(int width, int height, const char* suffix)
{
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    ASSERT_EQ(chdir(data.c_str()), 0);
    RenderDevice* device = CreateImageTestDevice(width, height);
    ASSERT_NE(device, nullptr);
    CreateSoundSystem(SoundOutput::Silent);
    {
        // Declared first in this scope, so it is destroyed last: the global level list is put back
        // only after the game and the screens are gone.
        MenuImage::ShippedLevelNames levels;
        save_rig::ScopedSaveManager saves;
        UiSystemGl ui(*device);
        ASSERT_TRUE(ui.Initialise(device));
        ui.SetLocalisedText(MenuEnglishTexts(VELLMOOR_GOLDEN_DIR));
        ScreenManager screens(&ui, nullptr, device);
        ASSERT_TRUE(screens.LoadMenuMovie());
        Game game;
        game.UseDisplay(device, {width, height});
        game.SetScreenManager(&screens);
        game.SetUiSystem(&ui);
        screens.SetScreen(kScreenMainMenu, SharedPtr<Screen>(new MainMenuScreen(game)));
        screens.Activate();
        // Every scene comes from the main menu, as a player does: the browser keeps the info bar's
        // layout for the aspect that the main menu set.
        screens.SwitchScreen(kScreenMainMenu);
        for (const BrowserScene& scene : kBrowserScenes)
        {
            auto* browser = new RoomBrowserScreen(game);
            screens.SetScreen(kScreenRoomBrowser, SharedPtr<Screen>(browser));
            browser->Init(game);
            screens.SwitchScreen(kScreenRoomBrowser);
            for (const char* clip : scene.released)
            {
                screens.OnButtonReleased(String(clip));
            }
            screens.OnButtonCommand("ButtonRolledOver", String(scene.rolledOver));
            screens.Update(0.0f);
            screens.Update(0.0f);
            DrawFrame(*device, width, height, screens, std::string(scene.name) + suffix);
            screens.SwitchScreen(kScreenMainMenu);
        }

        // The overlay over a fresh browser (the main menu would show the login name).
        auto* base = new RoomBrowserScreen(game);
        screens.SetScreen(kScreenRoomBrowser, SharedPtr<Screen>(base));
        base->Init(game);
        screens.SwitchScreen(kScreenRoomBrowser);
        std::vector<std::string> calls;
        auto scripted = std::make_unique<MenuTest::ScriptedQueue>(calls);
        MenuTest::ScriptedQueue* queue = scripted.get();
        // The move hands the queue to the controller, so the raw pointer taken above is the test's
        // only handle on it, for use until Destroy.
        QueueHudController::Create(std::make_unique<QueueHud>(ui, nullptr, device), std::move(scripted), nullptr);
        QueueHudController* overlay = QueueHudController::Instance();
        queue->map = 13;
        queue->seconds = 17;
        queue->ready[0] = true;
        // Forty steps of 1/30 make about 1.33 seconds for the overlay, while the browser beneath
        // gets a single update of no time.
        const auto settle = [&] {
            // The panel's opening runs on the overlay's own frames.
            for (int frame = 0; frame < 40; ++frame)
            {
                overlay->Update(1.0f / 30.0f);
            }
            screens.Update(0.0f);
        };
        queue->queueJoined.Emit();
        settle();
        DrawFrame(*device, width, height, screens, std::string("queue_searching") + suffix);
        queue->Enter(3, 2);
        settle();
        DrawFrame(*device, width, height, screens, std::string("queue_room") + suffix);
        queue->Members(3);
        settle();
        DrawFrame(*device, width, height, screens, std::string("queue_full") + suffix);
        // Destroyed while the ui and device its QueueHud was built from still exist, and before
        // the next DrawBrowser call, whose popup frames must have no overlay.
        QueueHudController::Destroy();

        screens.Deactivate();
        game.SetScreenManager(nullptr);
        game.SetUiSystem(nullptr);
        game.UseDisplay(nullptr, {0, 0});
    }
    DestroySoundSystem();
    // Runs after the inner scope has closed, so the ui, screens and game that use the device are
    // already destroyed.
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}

TEST(RoomBrowserImage, PopupsAndTheQueueOverlay)
{
    SKIP_WITHOUT_DISPLAY();
    // Both shapes are 720 high, so only the width differs between the two sets of goldens.
    DrawBrowser(1280, 720, "_16x9");
    DrawBrowser(960, 720, "_4x3");
}

} // namespace

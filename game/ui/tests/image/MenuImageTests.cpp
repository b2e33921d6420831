// The menu movie's shared furniture, the large dialog and the player-slot panels, and the queue
// overlay, drawn through the screen manager and the overlay at a wide and a narrow back buffer, then
// compared with goldens.
#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Core/WideString.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "online/GameSetup.h"
#include "ui/QueueHud.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenWidgets.h"
#include "ui/UiSystem.h"
#include "ui/tests/StringTableTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
// A room of three: the host, a guest on its account and a computer; the fourth seat open.
GameSetup* MakeRoom()
{
    // The caller owns the room: a raw pointer comes back, which SlotPanels puts straight into a
    // unique_ptr.
    GameSetup* setup = new GameSetup();
    setup->SetMap(2);
    SharedPtr<GameSetupSlot> host = CreateOccupiedSlot(0, 1, WideString(u"Ada"), 26);
    host->GetPlayer()->SetSteamId(7);
    // Ready is set explicitly for the host alone; the other seats keep the state their slots were
    // created with.
    host->GetPlayer()->GetDetails().SetReady(true);
    setup->SetSlot(0, host);
    SharedPtr<GameSetupSlot> guest = CreateOccupiedSlot(1, 2, WideString(u"Bea"), 26);
    // The same id, 7, as the host's: this is what makes the guest share the host's account.
    guest->GetPlayer()->SetSteamId(7);
    setup->SetSlot(1, guest);
    SharedPtr<GameSetupSlot> computer = CreateOccupiedSlot(2, 4, WideString(u"Computer"), 26);
    computer->SetKind(kSlotComputerExpert);
    setup->SetSlot(2, computer);
    setup->GetSlot(3).SetKind(kSlotPublicOnline);
    return setup;
}

using MenuScene = std::function<void(UiSystem&, ScreenManager&, RenderDevice&, std::function<void()>& draw)>;

// Builds a whole interface for one golden and tears it down again, so no case sees what another
// left behind. The scene only prepares state; the frame itself is drawn afterwards through draw,
// which a scene may replace.
void Draw(int width, int height, const char* golden, const MenuScene& scene)
{
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    ASSERT_EQ(chdir(data.c_str()), 0);
    RenderDevice* device = CreateImageTestDevice(width, height);
    ASSERT_NE(device, nullptr);
    {
        // The inner block ends before the device is deleted, because the interface and the screen
        // manager both hold the device and must be destroyed first.
        UiSystemGl ui(*device);
        ASSERT_TRUE(ui.Initialise(device));
        ui.SetLocalisedText(MenuEnglishTexts(VELLMOOR_GOLDEN_DIR));
        ScreenManager screens(&ui, nullptr, device);
        ASSERT_TRUE(screens.LoadMenuMovie());
        ASSERT_TRUE(screens.IsMovieLoaded());
        // Declared after ui and screens, so it is destroyed before them; anything a scene's
        // replacement keeps alive may therefore still refer to the interface. Scenes that leave it
        // alone get the menu movie.
        std::function<void()> draw = [&screens]() { screens.Display(); };
        scene(ui, screens, *device, draw);

        // Bound only after the scene has run, so the picture goes to the whole back buffer
        // whatever the scene's own updates did with the device.
        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, width, height});
        back.Bind(*device);
        device->Clear(Colour(0.30f, 0.52f, 0.62f, 1.0f), 3);
        draw();
        EXPECT_TRUE(MatchesGolden(golden, ReadBackFrame(*device, width, height), width, height)) << golden;
    }
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}

// The pause screen's furniture: title, options, info bar and info line.
void Furniture(UiSystem&, ScreenManager& screens, RenderDevice&, std::function<void()>&)
{
    MenuView* view = screens.GetMovie();
    screens.Activate();
    SetScreenFrame(view, String("Pause"));
    SetInfoTextLayout(view, false);
    for (const char* button : {"btnReturn", "btnMyProgress", "btnHowToPlay", "btnSettings", "btnLeave"})
    {
        // Every option is first set to the plain state, then one is highlighted below; the other
        // order would wipe the highlight.
        screens.SetOptionHighlight(button, kHighlightNotSetNotHighlighted);
    }
    screens.SetOptionHighlight("btnReturn", kHighlightNotSetHighlighted);
    SetInfoBarButtonText(view, 1, String("Label_Select"));
    SetInfoBarButtonText(view, 4, String("Label_Continue"));
    for (int32_t i = 0; i < 5; ++i)
    {
        // Buttons 1 and 4, the two given texts above, get state 1; 0, 2 and 3 get state 2.
        SetInfoBarButton(view, i, i == 1 || i == 4 ? 1 : 2);
    }
    SetInfoText(view, WideString(u"Desc_Continue"));
    // A step of zero seconds runs the update without making the picture depend on elapsed time.
    screens.Update(0.0f);
}

void Dialog(UiSystem& ui, ScreenManager& screens, RenderDevice& device, std::function<void()>& draw)
{
    // The dialog is laid over the finished pause screen, so this golden also changes when the
    // furniture does.
    Furniture(ui, screens, device, draw);
    ShowLargeDialog(screens.GetMovie(), WideString(u"Label_QuitGameAndReturn"), true, true, false,
                    WideString(u"Label_No"), WideString(u"Label_Yes"));
    screens.Update(0.0f);
}

void SlotPanels(UiSystem&, ScreenManager& screens, RenderDevice&, std::function<void()>&)
{
    MenuView* view = screens.GetMovie();
    screens.Activate();
    SetScreenFrame(view, String("GameRoom"));
    // The room is deleted when this function returns, before the frame is drawn, so the calls
    // below have to hand the movie everything the picture needs.
    std::unique_ptr<GameSetup> setup(MakeRoom());
    SetGameTypeText(view, *setup);
    ClearSlotHighlights(view);
    RefreshSlotPanels(view, *setup, true, 0);
    // Seat 3 is the one MakeRoom leaves without a player.
    SetSlotWaiting(view, 3, true);
    SetInfoText(view, WideString(u"$"));
    SetInfoBarButton(view, 0, 2);
    SetInfoBarButton(view, 3, 2);
    screens.Update(0.0f);
}

void Overlay(UiSystem& ui, ScreenManager&, RenderDevice& device, std::function<void()>& draw)
{
    // Shared because the hud must outlive this function: the lambda below takes a copy of the
    // pointer and keeps it until the frame is drawn.
    auto hud = std::make_shared<QueueHud>(ui, nullptr, &device);
    hud->ShowStatus(2);
    hud->SetSlotState(0, kQueueSlotReady);
    hud->SetSlotState(1, kQueueSlotFilled);
    hud->SetSlotState(2, kQueueSlotFilled);
    hud->SetSlotState(3, kQueueSlotEmpty);
    hud->ShowMinimap(2);
    hud->SetTimeLeft(12);
    hud->SetTimeVisible(true);
    hud->SetMessage(3);
    hud->SetReadyButtonSet(true);
    hud->Open();
    // The opening animation runs to its end.
    for (int step = 0; step < 60; ++step)
    {
        // Sixty steps of 1/30 second make two seconds of overlay time, the same on every run
        // however fast the machine is.
        hud->Update(1.0f / 30.0f);
    }
    // Replaces the default, so only the overlay is drawn here and the loaded menu movie stays out
    // of the picture.
    draw = [hud]() { hud->Display(); };
}

struct Case
{
    // The golden's name without its shape; the tests add "_16x9" or "_4x3", as in
    // "menu_dialog_4x3".
    const char* name;
    MenuScene scene;
};

const Case kCases[] = {
    {"menu_furniture", Furniture},
    {"menu_dialog", Dialog},
    {"menu_slot_panels", SlotPanels},
    {"queue_overlay", Overlay},
};

TEST(MenuImage, Wide)
{
    SKIP_WITHOUT_DISPLAY();
    for (const Case& c : kCases)
    {
        Draw(1280, 720, (std::string(c.name) + "_16x9").c_str(), c.scene);
    }
}

TEST(MenuImage, Narrow)
{
    SKIP_WITHOUT_DISPLAY();
    for (const Case& c : kCases)
    {
        Draw(960, 720, (std::string(c.name) + "_4x3").c_str(), c.scene);
    }
}
} // namespace

/*
 * Runs single passes of the main loop against a real Game and RenderDevice over a recording GL
 * backend, and checks what each pass draws, presents, pumps and sleeps. The backend counts scenes
 * and presents into the fixture's own integers, while the hook functions count into globals, and
 * ExpectCounts compares both sets as running totals since SetUp. Display mode requests and window
 * messages are process-wide state, so they are cleared before and after each fixture test. Tests
 * post a request or message, run a pass and look at the device; what a message asks for takes
 * effect only in the pass after the one that drains it.
 */
#include "Platform/Linux/LocalPlatformServices.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Window.h"
#include "app/Application.h"
#include "app/DisplayModeRequest.h"
#include "app/Game.h"
#include "app/WindowMessageHook.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Counts the frames begun and presented; its back buffer has `density` pixels a unit.
class CountingBackend : public RecordingGlBackend
{
public:
    // Point into the fixture, so the totals carry on when a test replaces the backend and its
    // device.
    int* scenes;
    int* presents;
    uint32_t density = 1;
    CountingBackend(int* sceneCount, int* presentCount) : scenes(sceneCount), presents(presentCount) {}
    void BeginScene() override { ++*scenes; }
    void ResetBackBuffer(uint32_t width, uint32_t height, bool vsync) override
    {
        // Only the back buffer is scaled. With density 2 a mode of 800 by 600 gets 1600 by 1200
        // pixels, while the device settings stay at 800 by 600.
        RecordingGlBackend::ResetBackBuffer(width * density, height * density, vsync);
    }
    PresentResult Present() override
    {
        ++*presents;
        return RecordingGlBackend::Present();
    }
};

// The hook functions below take no context, so their results live here. They outlast a test, which
// is why SetUp zeroes them.
int g_pumps = 0;
int g_presented = 0;
std::vector<int> g_sleeps;

void NoCallbacks() {}
void CountPump()
{
    ++g_pumps;
}
void RecordSleep(int milliseconds)
{
    g_sleeps.push_back(milliseconds);
}
void CountPresented()
{
    ++g_presented;
}

// Messages a listener saw.
class Seen
{
public:
    // The delegate is bound to this object's address, so a test has to remove the listener from
    // its window before the Seen goes out of scope.
    Seen() : listener(MakeDelegate(this, &Seen::OnMessage)) {}
    WindowMessageListener listener;
    std::vector<uint32_t> messages;

private:
    void OnMessage(WindowMessage& message) { messages.push_back(message.GetMessage()); }
};

class MainLoop : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetDisplayModeRequests();
        ClearWindowMessages();
        g_pumps = 0;
        g_presented = 0;
        g_sleeps.clear();
        backend = new CountingBackend(&scenes, &presents);
        MakeDevice();
    }
    // Expects backend to be set already, and hands it to the device. The Game is built on the
    // device, so the two are deleted in the opposite order.
    void MakeDevice()
    {
        RenderDeviceSettings settings;
        settings.width = 800;
        settings.height = 600;
        settings.windowed = true;
        device = CreateRenderDevice(settings, backend);
        game = new Game(device, 800, 600);
        // Out of boot every call draws.
        game->SetState(kGameStateFrontEnd);
    }
    void TearDown() override
    {
        delete game;
        delete device;
        ResetDisplayModeRequests();
        ClearWindowMessages();
    }

    // True while the loop should go on, false once a close or quit has been met.
    bool Pass() { return RunMainLoopPass(*device, *game, hooks); }
    // The loop tells of exactly the frames the device presented.
    void ExpectCounts(int wantScenes, int wantPresents, int wantPumps)
    {
        EXPECT_EQ(scenes, wantScenes);
        EXPECT_EQ(presents, wantPresents);
        // The same expected number as the backend's own count, so a present the hook was not told
        // of, or a report without a present, fails here.
        EXPECT_EQ(g_presented, wantPresents);
        EXPECT_EQ(g_pumps, wantPumps);
    }

    int scenes = 0;
    int presents = 0;
    CountingBackend* backend = nullptr;
    RenderDevice* device = nullptr;
    Game* game = nullptr;
    MainLoopHooks hooks{NoCallbacks, CountPump, RecordSleep, CountPresented};
};

TEST_F(MainLoop, APassDrawsPresentsAndPumps)
{
    EXPECT_TRUE(Pass());
    ExpectCounts(1, 1, 1);
}

TEST_F(MainLoop, APassThatAppliesAModeDrawsButNeitherPresentsNorPumps)
{
    PostDisplayModeRequest(1024, 768, 0, 0);
    EXPECT_TRUE(Pass());
    // The mode is applied after the scene is drawn and takes the place of the present and the
    // pump. The next pass is an ordinary one, which brings the totals to 2, 1, 1.
    ExpectCounts(1, 0, 0);
    EXPECT_EQ(device->GetSettings().width, 1024u);
    EXPECT_EQ(device->GetSettings().height, 768u);
    EXPECT_TRUE(Pass());
    ExpectCounts(2, 1, 1);
}

TEST_F(MainLoop, AModeTheDeviceDoesNotKeepIsAppliedOnce)
{
    PostDisplayModeRequest(1024, 768, 0, 0);
    EXPECT_TRUE(Pass());
    // The device ends up elsewhere (a mode it could not take).
    device->SetDisplayMode(800, 600, 0, 0);
    // A request is used up when applied. If the loop kept comparing the device's size with the
    // requested 1024, each of these passes would apply the mode again and none would present.
    // Instead all three present: 1 + 3 scenes, 0 + 3 presents.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Pass());
    }
    EXPECT_EQ(device->GetSettings().width, 800u);
    ExpectCounts(4, 3, 3);
    // A new request is applied again.
    PostDisplayModeRequest(1024, 768, 0, 0);
    EXPECT_TRUE(Pass());
    EXPECT_EQ(device->GetSettings().width, 1024u);
    ExpectCounts(5, 3, 3);
}

TEST_F(MainLoop, ALostDeviceIsWaitedOutWithoutDrawingOrPumping)
{
    backend->cooperativeLevel = CooperativeLevel::Lost;
    EXPECT_TRUE(Pass());
    ExpectCounts(0, 0, 0);
    // A lost device costs one sleep of 10 ms, and the pass still returns true so that the loop
    // tries again.
    EXPECT_EQ(g_sleeps, std::vector<int>{10});
    backend->cooperativeLevel = CooperativeLevel::NotReset;
    // Emptied so that any call found below comes from the reset in the next pass.
    backend->Calls().clear();
    EXPECT_TRUE(Pass());
    ExpectCounts(0, 0, 0);
    EXPECT_EQ(g_sleeps.size(), 1u); // reset, not slept
    EXPECT_FALSE(backend->Calls().empty());
}

TEST_F(MainLoop, AltEnterSwitchesToFullScreenAtTheCurrentSize)
{
    Window window(String("Vellmoor"), 800, 600, 108);
    InstallWindowMessageHook(window);
    PostWindowMessage(&window, kWindowMessageSysKeyDown, kKeyReturn, kKeyAltHeld | 1);
    EXPECT_TRUE(Pass()); // the message is drained at the end of this pass
    EXPECT_FALSE(device->IsFullscreen());
    // The drained key message left a mode request behind, which this second pass applies. It draws
    // without presenting, hence 2 scenes but 1 present and 1 pump.
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(device->IsFullscreen());
    EXPECT_EQ(device->GetSettings().width, 800u);
    EXPECT_EQ(device->GetSettings().height, 600u);
    ExpectCounts(2, 1, 1);
    RemoveWindowMessageHook(window);
}

// A window resized from outside goes through the mode change, so the back buffer (and all that
// follows a mode) takes the window's new size; in full screen too, which stays full screen.
TEST_F(MainLoop, AResizedWindowBecomesAModeOfItsSize)
{
    Window window(String("Vellmoor"), 800, 600, 108);
    InstallWindowMessageHook(window);
    // The size is packed as width in the low 16 bits and height in the high 16. Only the height
    // differs from the window's 600.
    PostWindowMessage(&window, kWindowMessageSize, 0, 800 | (720 << 16));
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(Pass());
    EXPECT_FALSE(device->IsFullscreen());
    EXPECT_EQ(device->GetSettings().width, 800u);
    EXPECT_EQ(device->GetSettings().height, 720u);
    EXPECT_EQ(device->GetBackBufferTarget().GetHeight(), 720u);

    // Puts the device in full screen directly, so the resize that follows has to carry that state
    // over along with the new size.
    device->SetDisplayMode(1024, 768, 1, 0);
    PostWindowMessage(&window, kWindowMessageSize, 0, 1280 | (800 << 16));
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(device->IsFullscreen());
    EXPECT_EQ(device->GetSettings().width, 1280u);
    EXPECT_EQ(device->GetSettings().height, 800u);
    EXPECT_EQ(device->GetBackBufferTarget().GetHeight(), 800u);
    RemoveWindowMessageHook(window);
}

TEST_F(MainLoop, OnAHighDensityScreenAltEnterKeepsTheSizeInUnits)
{
    // The density has to be set before the device creates its back buffer, so the pair from SetUp
    // is replaced, the game going before its device.
    delete game;
    delete device;
    backend = new CountingBackend(&scenes, &presents);
    backend->density = 2;
    MakeDevice();
    game->SetState(kGameStateFrontEnd);
    ASSERT_EQ(device->GetBackBufferTarget().GetWidth(), 1600u);
    // Posted directly and not through a window message, so a single pass is enough to apply it.
    RequestDisplayModeToggle();
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(device->IsFullscreen());
    // Had the toggle taken its size from the back buffer, the mode would be 1600 wide and the back
    // buffer 3200.
    EXPECT_EQ(device->GetSettings().width, 800u);
    EXPECT_EQ(device->GetSettings().height, 600u);
    EXPECT_EQ(device->GetBackBufferTarget().GetWidth(), 1600u);
}

TEST_F(MainLoop, ClosingTheWindowEndsTheLoopAndKeepsTheWindow)
{
    Window window(String("Vellmoor"), 800, 600, 108);
    InstallWindowMessageHook(window);
    Seen seen;
    window.AddListener(seen.listener);
    PostWindowMessage(&window, kWindowMessageClose, 0, 0);
    // The close message ends the loop in the very pass that drains it, and listeners are still
    // given it.
    EXPECT_FALSE(Pass());
    EXPECT_EQ(seen.messages, std::vector<uint32_t>{kWindowMessageClose});
    // Still there: it is not destroyed and still hears its messages.
    Window::Dispatch(&window, kWindowMessageKeyDown, 'A', 1);
    EXPECT_EQ(seen.messages, (std::vector<uint32_t>{kWindowMessageClose, kWindowMessageKeyDown}));
    RemoveWindowMessageHook(window);
    window.RemoveListener(seen.listener);
}

TEST_F(MainLoop, AMessageAfterTheQuitMessageIsDropped)
{
    Window window(String("Vellmoor"), 800, 600, 108);
    Seen seen;
    window.AddListener(seen.listener);
    PostWindowMessage(&window, kWindowMessageKeyDown, 'A', 1);
    PostQuitMessage(0);
    PostWindowMessage(&window, kWindowMessageKeyDown, 'B', 1);
    // Draining stops at the quit message: the key posted before it reaches the listener, the one
    // after it does not. No message hook is installed, as the quit does not depend on one.
    EXPECT_FALSE(Pass());
    EXPECT_EQ(seen.messages, std::vector<uint32_t>{kWindowMessageKeyDown});
    window.RemoveListener(seen.listener);
}

TEST_F(MainLoop, TheGameAskingToQuitEndsTheLoopAfterTheMessages)
{
    game->RequestQuit();
    EXPECT_FALSE(Pass());
    // The request does not cut the pass short: it draws, presents and pumps once before returning
    // false.
    ExpectCounts(1, 1, 1);
}

} // namespace

namespace
{
class CountingServices : public LocalPlatformServices
{
public:
    CountingServices() : LocalPlatformServices(nullptr, 7, "counted") {}
    void RunCallbacks() override
    {
        ++runs;
        // The base class delivers the queued events, so the counting has to pass the call on.
        LocalPlatformServices::RunCallbacks();
    }
    int runs = 0;
};
} // namespace

// Step 2 of every pass, once.
TEST_F(MainLoop, ThePlatformsCallbacksRunOnceAPass)
{
    CountingServices services;
    SetPlatformServices(&services);
    // Swaps the fixture's empty hook for the loop's real one, which reaches the services set
    // above.
    hooks.runCallbacks = GetMainLoopHooks().runCallbacks;
    int stored = 0;
    services.RegisterCallback(PlatformEventId::kUserStatsStored, [&](const PlatformEvent&) { ++stored; });
    // The event is only queued here; it arrives when the pass runs the callbacks.
    services.StoreStats();
    EXPECT_EQ(0, stored);
    EXPECT_TRUE(Pass());
    EXPECT_EQ(1, stored);
    EXPECT_EQ(1, services.runs);
    EXPECT_TRUE(Pass());
    // Detached before the local services object is destroyed.
    SetPlatformServices(nullptr);
    EXPECT_EQ(2, services.runs);
}

TEST(GameRenderTargets, ASecondResetWithoutALossKeepsOneSceneTarget)
{
    RenderDeviceSettings settings;
    settings.width = 320;
    settings.height = 200;
    settings.windowed = true;
    RenderDevice* device = CreateRenderDevice(settings, new RecordingGlBackend());
    // The render target pool has to exist before the Game makes its targets. The inner scope then
    // destroys the Game before the managers are released and the device deleted.
    device->CreateResourceManagers();
    {
        Game game(device, 320, 200);
        // Counted with the Game's first scene target already in the pool, so a target left behind
        // by a later creation would show as growth.
        const std::size_t entries = device->GetRenderTargetPool()->GetEntries().Count();
        ASSERT_NE(game.GetSceneRenderTarget(), nullptr);
        // What the device listener does on each reset.
        game.CreateRenderTargets();
        game.CreateRenderTargets();
        EXPECT_EQ(device->GetRenderTargetPool()->GetEntries().Count(), entries);
        EXPECT_NE(game.GetSceneRenderTarget(), nullptr);
    }
    device->ReleaseResourceManagers();
    delete device;
}

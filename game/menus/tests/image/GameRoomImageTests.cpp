// The game room drawn through the screen manager at a wide and a narrow back buffer, then compared
// with goldens: the host's room with each seat popup and the map grid of two, three and four
// players, a member's view, the room going online, an error notice, the leave question, and the
// invitation screen joining. The online system is the loopback twin's, never run: what waits for
// it keeps waiting.
#include "GoldenImage.h"

#include "Audio/SoundSystem.h"
#include "Core/Colour.h"
#include "Core/WideString.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "app/Game.h"
#include "lobby/tests/OnlineRoomRig.h"
#include "menus/AcceptInviteScreen.h"
#include "menus/GameRoomScreen.h"
#include "menus/MenuScreens.h"
#include "menus/tests/image/ShippedLevelNames.h"
#include "model/LevelRecords.h"
#include "online/GameSetup.h"
#include "progress/PlayerProgress.h"
#include "progress/tests/SaveManagerRig.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"
#include "ui/tests/StringTableTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
SharedPtr<GameSetupSlot> Seat(int32_t index, int32_t kind, int32_t character, const char16_t* name)
{
    SharedPtr<GameSetupSlot> seat = CreateOccupiedSlot(index, character, WideString(name), 26);
    seat->SetKind(kind);
    return seat;
}

struct RoomScene
{
    const char* name;
    std::function<GameSetup*()> setup;
    bool host;
    int32_t seat;
    std::vector<std::string> released;
    const char* rolledOver;
    // Then, on the room's online users (the twin) and screens.
    std::function<void(RoomTest::OnlineUsers&, ScreenManager&)> then;
};

GameSetup* HostAlone()
{
    auto* setup = new GameSetup();
    setup->SetSlot(0, Seat(0, kSlotLocalHuman, 2, u"Ada"));
    return setup;
}

GameSetup* HostWith(int32_t others)
{
    GameSetup* setup = HostAlone();
    if (others >= 1)
    {
        setup->SetSlot(1, Seat(1, kSlotComputerSkilled, 4, u"Computer"));
    }
    if (others >= 2)
    {
        setup->SetSlot(2, Seat(2, kSlotLocalHuman, 1, u"Ada"));
    }
    if (others >= 3)
    {
        setup->SetSlot(3, Seat(3, kSlotComputerExpert, 3, u"Computer"));
    }
    setup->SetTimeLimit(kTimeLimit90);
    setup->SetMap(12 * (others - 1));
    return setup;
}

GameSetup* MemberRoom()
{
    auto* setup = new GameSetup();
    setup->SetMap(13);
    setup->SetTimeLimit(kTimeLimitUnlimited);
    SharedPtr<GameSetupSlot> host = Seat(0, kSlotLocalHuman, 1, u"Ada");
    host->GetPlayer()->GetDetails().SetReady(true);
    setup->SetSlot(0, host);
    setup->SetSlot(1, Seat(1, kSlotPublicOnline, 3, u"Bea"));
    setup->SetSlot(2, Seat(2, kSlotComputerBeginner, 4, u"Computer"));
    return setup;
}

const RoomScene kScenes[] = {
    {"game_room_character", [] { return HostWith(1); }, true, 0,
     {"playerSlot2", "btnClearSlot", "playerSlot1"}, "character3", {}},
    {"game_room_player_type", [] { return HostWith(1); }, true, 0, {"playerSlot3"}, "btnCPUPlayer", {}},
    {"game_room_computer_level", [] { return HostWith(2); }, true, 0, {"playerSlot4", "btnCPUPlayer"}, "btnExpert", {}},
    {"game_room_four_players", [] { return HostWith(3); }, true, 0, {"map02"}, "map02", {}},
    {"game_room_member", MemberRoom, false, 1, {}, "playerSlot2", {}},
    {"game_room_creating", [] { return HostWith(1); }, true, 0, {"playerSlot3", "btnOnlinePlayer"}, "", {}},
    {"game_room_connection_lost", [] { return HostWith(1); }, true, 0, {"playerSlot3", "btnOnlinePlayer"}, "",
     [](RoomTest::OnlineUsers& users, ScreenManager&) {
         users.System(0).GetEventHub().Event<OnlineEvent::Error>().Emit(static_cast<int32_t>(OnlineError::NetworkFailure));
     }},
    // The room online: its invitation code and the button that copies it, top right.
    {"game_room_invitation", [] { return HostWith(1); }, true, 0, {"playerSlot3", "btnOnlinePlayer"}, "",
     [](RoomTest::OnlineUsers& users, ScreenManager& screens) {
         EXPECT_TRUE(users.RunUntil([&] {
             screens.Update(0.0f);
             return users.System(0).GetInvitationSecret() != 0 && !users.Pending(0);
         }));
         for (int frame = 0; frame < 4; ++frame)
         {
             users.Frame();
             screens.Update(0.0f);
         }
     }},
    {"game_room_leave_question", MemberRoom, false, 1, {"btnCircle"}, "", {}},
};

void CompareFrame(RenderDevice& device, ScreenManager& screens, const std::string& golden, int width, int height)
{
    BackBufferTarget& back = device.GetBackBufferTarget();
    back.SetViewportRect({0, 0, width, height});
    back.Bind(device);
    device.Clear(Colour(0.30f, 0.52f, 0.62f, 1.0f), 3);
    screens.Display();
    EXPECT_TRUE(MatchesGolden(golden.c_str(), ReadBackFrame(device, width, height), width, height)) << golden;
}

// One device, interface and menu movie for every scene at a size: the movie loads once, and each
// scene enters a fresh room over what the one before left, as a player's next room does.
void DrawRooms(int width, int height, const char* suffix)
{
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    ASSERT_EQ(chdir(data.c_str()), 0);
    RenderDevice* device = CreateImageTestDevice(width, height);
    ASSERT_NE(device, nullptr);
    CreateSoundSystem(SoundOutput::Silent);
    {
        MenuImage::ShippedLevelNames levels;
        save_rig::ScopedSaveManager saves;
        for (uint32_t level : {0u, 1u, 4u, 12u, 13u, 14u, 24u, 25u, 26u, 30u})
        {
            saves.Progress().UnlockLevel(level);
        }
        UiSystemGl ui(*device);
        ASSERT_TRUE(ui.Initialise(device));
        ui.SetLocalisedText(MenuEnglishTexts(VELLMOOR_GOLDEN_DIR));
        ScreenManager screens(&ui, nullptr, device);
        ASSERT_TRUE(screens.LoadMenuMovie());
        RoomTest::OnlineUsers users(1);
        Game game;
        game.SetOnlineSystem(&users.System(0));
        game.UseDisplay(device, {width, height});
        game.SetScreenManager(&screens);
        game.SetUiSystem(&ui);
        screens.SetScreen(kScreenEmpty, SharedPtr<Screen>(new EmptyScreen(game)));
        screens.Activate();
        for (const RoomScene& scene : kScenes)
        {
            auto* room = new GameRoomScreen(game);
            screens.SetScreen(kScreenGameRoom, SharedPtr<Screen>(room));
            room->Init(game, scene.setup(), scene.host, scene.seat, false, true);
            screens.SwitchScreen(kScreenGameRoom);
            for (const std::string& clip : scene.released)
            {
                screens.OnButtonReleased(String(clip.c_str()));
            }
            screens.OnButtonCommand("ButtonRolledOver", String(scene.rolledOver));
            screens.Update(0.0f);
            screens.Update(0.0f);
            if (scene.then)
            {
                scene.then(users, screens);
            }
            CompareFrame(*device, screens, std::string(scene.name) + suffix, width, height);
            screens.SwitchScreen(kScreenEmpty);
        }
        // An invitation being taken up: the join asked, no answer yet.
        game.SetLobbyToJoin(12345);
        screens.SetScreen(kScreenAcceptInvite, SharedPtr<Screen>(new AcceptInviteScreen(game)));
        screens.SwitchScreen(kScreenAcceptInvite);
        screens.Update(0.0f);
        screens.Update(0.0f);
        CompareFrame(*device, screens, std::string("invitation_joining") + suffix, width, height);
        screens.SwitchScreen(kScreenEmpty);
        screens.Deactivate();
        game.SetScreenManager(nullptr);
        game.SetUiSystem(nullptr);
        game.SetOnlineSystem(nullptr);
        game.UseDisplay(nullptr, {0, 0});
    }
    DestroySoundSystem();
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}

TEST(GameRoomImage, HostPopupsMapGridsMemberViewAndOnlineDialogs)
{
    SKIP_WITHOUT_DISPLAY();
    DrawRooms(1280, 720, "_16x9");
    DrawRooms(960, 720, "_4x3");
}

} // namespace

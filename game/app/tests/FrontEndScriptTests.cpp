// The front end booted from the root package over the real menu movie and driven by input scripts
// as a player drives it: the splash's notice answers a pointed click, and the script's menu
// commands find the menu's clips and wait for its screens.
#include "Audio/SoundSystem.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Platform/Linux/LocalPlatformServices.h"
#include "Platform/PlatformServices.h"
#include "Render/Window.h"
#include "app/Game.h"
#include "app/MatchScriptHost.h"
#include "match/MatchController.h"
#include "menus/FrontEndScreens.h"
#include "model/Board.h"
#include "model/LevelRecords.h"
#include "model/MatchSession.h"
#include "online/GameSetup.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"

#include "RootPackageGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class FrontEndSound
{
public:
    FrontEndSound() { CreateSoundSystem(SoundOutput::Silent); }
    ~FrontEndSound() { DestroySoundSystem(); }
    FrontEndSound(const FrontEndSound&) = delete;
    FrontEndSound& operator=(const FrontEndSound&) = delete;
};

class FrontEndInput
{
public:
    FrontEndInput(Window* window, ScriptedInput* source) { CreateInputManager(window, source); }
    ~FrontEndInput() { DestroyInputManager(); }
    FrontEndInput(const FrontEndInput&) = delete;
    FrontEndInput& operator=(const FrontEndInput&) = delete;
};

// The menu movie loads from the data folder, as in the installed game.
class FrontEndFolder
{
public:
    FrontEndFolder()
    {
        entered = getcwd(m_before, sizeof(m_before)) != nullptr &&
                  chdir((std::string(VELLMOOR_BINARY_DIR) + "/data").c_str()) == 0;
    }
    ~FrontEndFolder()
    {
        if (entered)
        {
            EXPECT_EQ(chdir(m_before), 0);
        }
    }
    FrontEndFolder(const FrontEndFolder&) = delete;
    FrontEndFolder& operator=(const FrontEndFolder&) = delete;

    bool entered = false;

private:
    char m_before[4096] = {};
};

InputScript ReadScript(const std::string& text)
{
    InputScript script;
    std::string error;
    EXPECT_TRUE(ParseInputScript(text.data(), text.size(), "front-end", script, error)) << error;
    script.width = kWidth;
    script.height = kHeight;
    return script;
}

// The whole Game on the root package (null back end) without a match: boot, logo, intro, menus.
// The platform refuses the profile's identity, as a lobby service holding another key for it does:
// the statistics answer "not logged on" and the splash shows its notice.
class RefusedIdentity
{
public:
    RefusedIdentity() { Set(true); }
    ~RefusedIdentity() { Set(false); }
    RefusedIdentity(const RefusedIdentity&) = delete;
    RefusedIdentity& operator=(const RefusedIdentity&) = delete;

private:
    static void Set(bool refused)
    {
        if (auto* local = dynamic_cast<LocalPlatformServices*>(&GetPlatformServices()))
        {
            local->SetRefused(refused);
        }
    }
};

class FrontEndRig
{
public:
    FrontEndRig()
        : services(nullptr, kWidth, kHeight), source(ReadScript(""), &window), input(&window, &source),
          game(services.device, nullptr, String(RootPackageServices::PackagePath().c_str()), &ui, nullptr, nullptr,
               BackBufferSize{kWidth, kHeight}),
          host(game, kWidth, kHeight)
    {
        source.SetHost(&host);
    }
    ~FrontEndRig() { source.SetHost(nullptr); }
    FrontEndRig(const FrontEndRig&) = delete;
    FrontEndRig& operator=(const FrontEndRig&) = delete;

    // One main-loop pass, one script frame.
    void Pass()
    {
        GetPlatformServices().RunCallbacks();
        source.BeginFrame();
        game.Update();
        if (game.GetBootStep() == 1)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Passes until the condition holds. No count of passes: how many the boot and the statistics'
    // wait take hangs on how fast the build runs; only a safety net bounds them.
    template <typename Condition> bool PassUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!condition() && !game.IsQuitRequested() && std::chrono::steady_clock::now() < deadline)
        {
            Pass();
        }
        return condition();
    }

    ScreenManager& Screens() const { return *game.GetScreenManager(); }
    bool OnScreen(ScreenId id) const
    {
        return game.GetState() == kGameStateFrontEnd && game.GetScreenManager() != nullptr &&
               Screens().IsActive() && Screens().GetCurrentScreen() == id;
    }
    template <typename Kind> Kind* Get(ScreenId id) const { return dynamic_cast<Kind*>(Screens().GetScreen(id)); }
    void Play(const std::string& text) { source.Append(ReadScript(text)); }

    FrontEndFolder folder;
    RootPackageServices services;
    RefusedIdentity refused;
    FrontEndSound sound;
    Window window{String("test"), kWidth, kHeight, 0};
    ScriptedInput source;
    FrontEndInput input;
    UiSystem ui;
    Game game;
    MatchScriptHost host;
};

// The splash's notice of a missing sign-in, played as a person plays it: the script waits for the
// splash, points at the notice's Continue button (waiting until it shows) and clicks; a further
// click opens the main menu, whose Escape ends the game.
TEST(FrontEndScript, TheSplashNoticeAnswersAPointedClick)
{
    FrontEndRig rig;
    ASSERT_TRUE(rig.folder.entered);
    ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(rig.game));
    rig.Play("frame 1 wait screen 0\nframe 2 pointer clip btnRight\nframe 3 button down left\n"
             "frame 4 button up left\nframe 6 button down left\nframe 7 button up left\nframe 8 wait screen 1\n"
             "frame 9 key down Escape\n");
    EXPECT_TRUE(rig.PassUntil([&] { return rig.game.IsQuitRequested(); }));
    EXPECT_FALSE(rig.source.HasFailed()) << rig.source.GetError();
    EXPECT_TRUE(rig.source.IsFinished());
    EXPECT_EQ(rig.source.GetMissedTargets(), 0u);
    EXPECT_EQ(rig.Screens().GetCurrentScreen(), kScreenMainMenu);
    const SplashScreen* splash = rig.Get<SplashScreen>(kScreenSplash);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->GetState(), SplashScreen::kWaitingForKey);
    EXPECT_EQ(rig.game.GetStatsResult(), 1) << "not logged on";
}

} // namespace

namespace
{
// Pointer to the clip, then a click; three script frames from `frame`.
std::string Click(uint32_t& frame, const std::string& clip)
{
    std::string lines = "frame " + std::to_string(frame) + " pointer clip " + clip + "\n";
    lines += "frame " + std::to_string(frame + 1) + " button down left\n";
    lines += "frame " + std::to_string(frame + 2) + " button up left\n";
    frame += 4;
    return lines;
}

std::string SeatPopupClip(int seat, const char* popup, const char* button)
{
    return "frmPlayerSlots.playerSlot" + std::to_string(seat) + "." + popup + "." + button;
}

// A local room played as a person plays it: "Create game", a computer and a second player at this
// computer, a map and a time limit, Start; the match has the room's seats, and its way back (the
// results' "Play again") finds the same room with nobody ready.
TEST(FrontEndScript, ALocalRoomStartsItsMatchAndIsFoundAgainAfterIt)
{
    FrontEndRig rig;
    ASSERT_TRUE(rig.folder.entered);
    ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(rig.game));
    uint32_t frame = 1;
    std::string seats = "frame 1 wait screen 0\n";
    frame = 2;
    seats += Click(frame, "btnRight");
    seats += "frame " + std::to_string(frame) + " button down left\nframe " + std::to_string(frame + 1) +
             " button up left\nframe " + std::to_string(frame + 2) + " wait screen 1\n";
    frame += 3;
    seats += Click(frame, "btnCreateGame");
    seats += "frame " + std::to_string(frame++) + " wait screen 2\n";
    seats += Click(frame, "playerSlot1");
    seats += Click(frame, SeatPopupClip(1, "selectCharacter", "character1"));
    seats += Click(frame, "playerSlot2");
    seats += Click(frame, SeatPopupClip(2, "setPlayerType", "btnCPUPlayer"));
    seats += Click(frame, SeatPopupClip(2, "setCPUPlayer", "btnSkilled"));
    seats += Click(frame, SeatPopupClip(2, "selectCharacter", "character4"));
    seats += Click(frame, "playerSlot3");
    seats += Click(frame, SeatPopupClip(3, "setPlayerType", "btnLocalPlayer"));
    seats += Click(frame, SeatPopupClip(3, "selectCharacter", "character2"));
    rig.Play(seats);
    ASSERT_TRUE(rig.PassUntil([&] { return rig.source.IsFinished() || rig.source.HasFailed(); }));
    ASSERT_FALSE(rig.source.HasFailed()) << rig.source.GetError();
    GameRoomScreen* room = rig.Get<GameRoomScreen>(kScreenGameRoom);
    ASSERT_NE(room, nullptr);
    const GameSetup& setup = *room->GetSetup();
    ASSERT_EQ(setup.GetSlot(1).GetKind(), kSlotComputerSkilled);
    ASSERT_EQ(setup.GetSlot(2).GetKind(), kSlotLocalHuman);

    // The last map the profile has for three players, and 90 s.
    const Vector<int32_t>& maps = room->GetUnlockedMaps();
    ASSERT_FALSE(maps.IsEmpty());
    const int32_t map = maps[maps.Size() - 1];
    static const char* const kCells[] = {"01", "02", "03", "11", "12", "13", "21", "22", "23", "31", "32", "33"};
    frame = 1;
    std::string start = Click(frame, std::string("frmMapInfo.map") + kCells[map % 12]);
    start += Click(frame, "btnTime90");
    start += Click(frame, "frmInfoBar.btnStart");
    rig.Play(start);
    ASSERT_TRUE(rig.PassUntil([&] { return rig.game.GetState() == kGameStateInMatch || rig.source.HasFailed(); }));
    ASSERT_FALSE(rig.source.HasFailed()) << rig.source.GetError();

    MatchController* match = rig.game.GetMatchController();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->GetGameMode(), kGameModeLocal);
    EXPECT_EQ(match->GetTimeLimit(), kTimeLimit90);
    const MatchSession& session = *match->GetMatchSession();
    ASSERT_EQ(session.GetNumPlayers(), 3u);
    EXPECT_EQ(session.GetBoard()->GetLevelMap()->GetIndex(), map);
    int computers = 0;
    int locals = 0;
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        const Player& player = *session.GetPlayer(i);
        computers += player.IsComputer() ? 1 : 0;
        locals += player.IsLocalHuman() ? 1 : 0;
        const int32_t character = FactionToCharacter(static_cast<int32_t>(player.GetFaction()));
        EXPECT_TRUE(character == 1 || character == 2 || character == 4) << character;
    }
    EXPECT_EQ(computers, 1);
    EXPECT_EQ(locals, 2);

    // What the results' "Play again" does in a local match.
    match->ExitToPostGame();
    ASSERT_TRUE(rig.PassUntil([&] { return rig.OnScreen(kScreenGameRoom); }));
    GameRoomScreen* again = rig.Get<GameRoomScreen>(kScreenGameRoom);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, room) << "a fresh room";
    ASSERT_NE(again->GetSetup(), nullptr);
    const GameSetup& back = *again->GetSetup();
    EXPECT_TRUE(again->IsHost());
    EXPECT_EQ(back.GetMap(), map);
    EXPECT_EQ(back.GetTimeLimit(), kTimeLimit90);
    const int32_t kinds[] = {kSlotLocalHuman, kSlotComputerSkilled, kSlotLocalHuman, kSlotClosed};
    const int32_t characters[] = {1, 4, 2, 0};
    for (uint32_t seat = 0; seat < 4; ++seat)
    {
        EXPECT_EQ(back.GetSlot(seat).GetKind(), kinds[seat]) << seat;
        if (back.GetSlot(seat).HasPlayer())
        {
            EXPECT_EQ(back.GetSlot(seat).GetPlayer()->GetDetails().GetCharacter(), characters[seat]) << seat;
            EXPECT_FALSE(back.GetSlot(seat).GetPlayer()->GetDetails().IsReady()) << seat;
        }
    }
    EXPECT_EQ(rig.game.GetMatchController(), nullptr);
}
} // namespace

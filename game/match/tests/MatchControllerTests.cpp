/*
 * Drives a match controller from set-up through its turns, pauses, exits and online events. A test
 * typically builds a rig, starts a scripted controller on it with a game mode and a list of seats,
 * then advances it with Update or emits events on the rig's online hub. Results are read back from
 * the session, the per-slot event queues, the screens and the game state. Order matters: settings,
 * level records and saved progress are put in place before the start, because set-up reads them,
 * and a match has to leave its intro before it counts as playing.
 */
#include "Audio/MusicPlayer.h"
#include "Audio/SoundSystem.h"
#include "ControllerTestSupport.h"
#include "Core/ByteBuffer.h"
#include "Core/ResourceScope.h"
#include "Render/CollisionWorld.h"
#include "Render/tests/CollisionTileShapes.h"
#include "ai/ObserverLink.h"
#include "events/BuildCommands.h"
#include "events/DebugEvents.h"
#include "events/EventPacket.h"
#include "events/EventTypes.h"
#include "events/TurnEvents.h"
#include "progress/GameEventListener.h"
#include "progress/GameSettings.h"
#include "progress/TutorialTasks.h"
#include "world/LevelScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Types = std::vector<uint32_t>;

// Short names for the seat kinds, so the braced lists given to Start read as a seating order. The
// position in the list is the player's slot.
constexpr int32_t kHuman = kSlotLocalHuman;
constexpr int32_t kComputer = kSlotComputerSkilled;
constexpr int32_t kRemote = kSlotPublicOnline;

// Lists the types of the events queued for one slot, first to last, by following the entries' next
// links. Nothing is taken off the queue, so it can be called between steps. The slot must have a
// scheduler, since the pointer is used unchecked.
Types Posted(MatchController& controller, uint32_t slot)
{
    Types types;
    for (ActionEntry* entry = controller.GetEventQueue()->GetScheduler(slot)->GetFirstEntry();
         entry != nullptr; entry = entry->next)
    {
        types.push_back(entry->event->GetEventType());
    }
    return types;
}

TEST(MatchController, SetUpBuildsTheMatchAndPostsItsFirstTurn)
{
    ControllerRig rig(3);
    ScriptedController& controller = rig.Start(kGameModeOnline, {kHuman, kComputer, kRemote}, kTimeLimit75);

    EXPECT_TRUE(controller.IsConstructed());
    EXPECT_EQ(controller.GetState(), kMatchStateIntro);
    // Naming the class calls its own version directly, even if the scripted controller overrides
    // the method.
    EXPECT_EQ(controller.MatchController::GetTimeLimit(), kTimeLimit75);
    EXPECT_TRUE(controller.IsQueuedMatch());
    EXPECT_TRUE(controller.WasLocalHost());
    EXPECT_EQ(rig.Session().GetTurnTimeLeft(), 75.0f);
    // An entry of the setup may be a null pointer or a seat without a player, so both are checked
    // before the player is read.
    for (const SharedPtr<GameSetupSlot>* slot = controller.GetGameSetup()->SlotsBegin();
         slot != controller.GetGameSetup()->SlotsEnd(); ++slot)
    {
        if (slot->Get() != nullptr && (*slot)->HasPlayer())
        {
            EXPECT_FALSE((*slot)->GetPlayer()->GetDetails().IsReady());
        }
    }
    // The slots differ by who plays them: the local human, first in turn, gets the camera move and
    // the turn event, the computer nothing yet, and the remote seat an event that waits for its
    // turn.
    EXPECT_EQ(Posted(controller, 0), (Types{kCameraMoveEvent, kEndTurnEvent}));
    EXPECT_EQ(Posted(controller, 1), Types{});
    EXPECT_EQ(Posted(controller, 2), Types{kWaitForTurnEvent});
    EXPECT_EQ(controller.GetInteractionStateMachine()->GetCurrentIndex(), 9);
    // 0x3FF has exactly the ten lowest bits set, so one bit missing or one too many would fail.
    EXPECT_EQ(rig.Session().GetBuildMenu().GetAllowedActions(), 0x3FFu);
    // Three listeners is the number without a tutorial task; a lesson that has a task adds a
    // fourth.
    EXPECT_EQ(controller.GetListenerGroup()->GetNumChildren(), 3u);
    EXPECT_EQ(rig.online.GetEventHub().GetNumListeners(), 5u);
    EXPECT_TRUE(HasSoundListenerOverride());
    // With no intro clip the flight ends at the first frame, which already plays the queue: the
    // half-second camera move, then the turn start once its automatic harvest is over; the local
    // player's first turn then asks for the idle interaction state.
    controller.frameSeconds = 0.5f;
    controller.Update();
    EXPECT_EQ(controller.GetState(), kMatchStatePlaying);
    EXPECT_TRUE(controller.GetMusicPlayer()->IsPlaying());
    EXPECT_TRUE(controller.GetLevelScene()->IsReady());
    // The second half-second frame is the one that leaves slot 0's queue empty.
    controller.Update();
    EXPECT_EQ(Posted(controller, 0), Types{});
    // So far the state is just requested. It becomes the current one in the following update,
    // which is why the current index is checked after one more frame.
    EXPECT_EQ(controller.GetInteractionStateMachine()->GetRequestedIndex(), 0);
    EXPECT_TRUE(controller.GetInteractionStateMachine()->IsEnabled());
    EXPECT_FALSE(IsSoundGroupMuted(kSoundGroupInterface));
    controller.Update();
    EXPECT_EQ(controller.GetInteractionStateMachine()->GetCurrentIndex(), 0);

    // Ending the local turn leaves for the waiting state at once.
    EndCurrentTurn(controller, true);
    // No update lies between the end of the turn and this check, so the switch cannot have waited
    // for a frame.
    EXPECT_EQ(controller.GetInteractionStateMachine()->GetCurrentIndex(), 9);
    // What is queued is the request to end the turn, a different event type from the kEndTurnEvent
    // that set-up posted.
    EXPECT_EQ(Posted(controller, 0), Types{kEndTurnRequestEvent});
}

// Whatever the level records say, every player, not only the first to play, begins with its
// structures, shells, soldiers and carriers ready.
TEST(MatchController, TheSceneTakesTheGraphicsLevelsOfTheSettingsTheGameWasGiven)
{
    // Each level differs from the save manager's defaults.
    GameSettings settings(1280, 720);
    settings.SetShadow(0);
    settings.SetParticle(0);
    settings.SetLighting(1);
    settings.SetPostEffect(0);
    settings.SetAntialiasing(1);
    ControllerRig rig(2);
    // Has to come before Start, which builds the scene. The settings are declared before the rig
    // and so outlive it, as the rig's game is handed a plain pointer to them.
    rig.game.SetGameSettings(&settings);
    const LevelScene& scene = *rig.Start(kGameModeLocal, {kHuman, kComputer}).GetLevelScene();
    EXPECT_EQ(scene.GetShadowSetting(), 0);
    EXPECT_EQ(scene.GetParticleSetting(), 0);
    EXPECT_EQ(scene.GetLightingSetting(), 1);
    // The two switches are stored as numbers but read as flags here: the 0 given for post effects
    // reads as false and the 1 for antialiasing as true.
    EXPECT_FALSE(scene.IsPostEffectsEnabled());
    EXPECT_TRUE(scene.GetAntialiasing());
}

// Prepares level records with structures but no active soldiers, starts a match of three players
// and then walks the whole board, so that a tile left unready fails whichever player owns it.
TEST(MatchController, SetUpReadiesEveryPlayersTiles)
{
    ControllerRig rig(3, 3, 2);
    // Records lie column by column, four to a column: (1, 0) is index 4, (1, 1) is 5 and (2, 0) is
    // 8. The reference returned is into the level itself, so the setters below change what Start
    // will read.
    auto record = [&rig](int32_t column, int32_t row) -> LevelTileProperties& {
        return *rig.level.m_tilePropertiesContainer.At(static_cast<uint32_t>(column * 4 + row));
    };
    record(1, 0).SetHasBarrack(1);
    record(1, 1).SetHasCannon(1);
    // Just the total is set. The two active shells expected later therefore have to come from the
    // set-up loading the cannon.
    record(1, 1).SetNumTotalShells(2);
    record(2, 0).SetHasHarvester(1);
    for (uint32_t i = 0; i < rig.level.m_tilePropertiesContainer.Size(); ++i)
    {
        // With every record at zero, the three soldiers found on each owned tile can only be the
        // work of the set-up.
        rig.level.m_tilePropertiesContainer.At(i)->SetNumActiveSoldiers(0);
    }
    rig.Start(kGameModeLocal, {kHuman, kComputer, kComputer});

    const Board& board = *rig.Session().GetBoard();
    uint32_t owned = 0;
    uint32_t structures = 0;
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        // Tiles without an owner are left out, as the start has nobody to ready them for.
        if (!tile.HasOwner())
        {
            continue;
        }
        ++owned;
        // Adds the tile's index to the message of a failure below, which would otherwise not tell
        // which tile it was.
        SCOPED_TRACE(i);
        EXPECT_EQ(tile.GetNumActiveSoldiers(), 3u);
        if (tile.HasBarrack())
        {
            ++structures;
            EXPECT_TRUE(tile.IsBarrackActive());
        }
        if (tile.HasCannon())
        {
            ++structures;
            EXPECT_TRUE(tile.IsCannonActive());
            EXPECT_EQ(tile.GetNumActiveShells(), 2u);
        }
        if (tile.HasHarvester())
        {
            ++structures;
            EXPECT_TRUE(tile.IsHarvesterActive());
        }
    }
    // The two totals keep the loop honest. Without them a board with no owned tiles, or one that
    // lost its barrack, cannon or harvester, would pass without a single check being made.
    EXPECT_EQ(owned, 6u);
    EXPECT_EQ(structures, 3u);
}

TEST(MatchController, ACampaignMatchKeepsThePointsAlreadyStoredForItsMap)
{
    ControllerRig rig(2);
    // Different points are stored for two maps, 3 for map 0 and 7 for map 2. The match is started
    // on map 2, so reading 7 shows that the value was looked up by the map's own index.
    SaveManager::Instance()->GetPlayerProgress()->SetEmoPointsRewardedForLevel(0, 3);
    SaveManager::Instance()->GetPlayerProgress()->SetEmoPointsRewardedForLevel(2, 7);
    rig.Start(kGameModeCampaign, {kHuman, kComputer}, kTimeLimit60, 0, 0, 2);
    EXPECT_TRUE(rig.Session().IsCampaign());
    EXPECT_EQ(rig.Session().GetCampaignMapIndex(), 2);
    EXPECT_EQ(rig.Session().GetSavedCampaignResult(), 7);
}

TEST(MatchController, ATutorialAddsItsTaskAndKeepsTheMenuMask)
{
    ControllerRig rig(2);
    // The value 4 is the lesson. Its task is added after the three usual listeners and so sits at
    // index 3.
    ScriptedController& controller = rig.Start(kGameModeTutorial, {kHuman, kComputer}, kTimeLimit60, 0, 4);
    EXPECT_EQ(controller.GetListenerGroup()->GetNumChildren(), 4u);
    EXPECT_NE(dynamic_cast<UndermineTheEnemyTask*>(controller.GetListenerGroup()->GetChild(3)), nullptr);

    ControllerRig other(2);
    // Lesson 12 has no task, which leaves the three usual listeners.
    ScriptedController& noTask = other.Start(kGameModeTutorial, {kHuman, kComputer}, kTimeLimit60, 0, 12);
    EXPECT_EQ(noTask.GetListenerGroup()->GetNumChildren(), 3u);
}

// A tutorial's listeners hear the end of its opening presentation, once; other matches say nothing.
TEST(MatchController, TheEndOfATutorialsOpeningTellsTheListeners)
{
    class Opening final : public GameEventListener
    {
    public:
        void OnMatchStarted() override { ++started; }
        int started = 0;
    };
    for (const GameMode mode : {kGameModeTutorial, kGameModeLocal})
    {
        SCOPED_TRACE(mode);
        ControllerRig rig(2);
        // The tutorial run uses lesson 12, which brings no task of its own, so both modes start
        // with the same number of listeners.
        ScriptedController& controller =
            rig.Start(mode, {kHuman, kComputer}, kTimeLimit60, 0, mode == kGameModeTutorial ? 12 : 0);
        // The shared pointer made in the next line takes ownership. This raw pointer is for
        // reading the counter and is good while the group keeps the listener.
        auto* opening = new Opening();
        controller.GetListenerGroup()->Add(SharedPtr<GameEventListener>(opening));
        // The limit of 600 frames turns a match that never starts playing into a failed assertion
        // below instead of an endless loop.
        for (int frame = 0; frame < 600 && controller.GetState() != kMatchStatePlaying; ++frame)
        {
            // Checked before every frame of the opening, so a notice given too early fails at the
            // frame where it happened.
            EXPECT_EQ(opening->started, 0);
            rig.Frame();
        }
        ASSERT_EQ(controller.GetState(), kMatchStatePlaying);
        // Two more frames leave time for the notice to arrive and would also show it being
        // repeated.
        rig.Frame();
        rig.Frame();
        EXPECT_EQ(opening->started, mode == kGameModeTutorial ? 1 : 0);
    }
}

TEST(MatchController, ABadSetupStartsNoMatch)
{
    ControllerRig rig(2);
    ScriptedController controller(kGameModeLocal);
    auto* setup = new GameSetup();
    // Map 5 is one that set-up refuses. The result is false and there is no session, which the
    // calls at the end of the test rely on.
    setup->SetMap(5);
    Vector<int32_t> order;
    EXPECT_FALSE(controller.SetUpFromGameSetup(&rig.game, setup, order, 0, true, 0, 0, 0));
    EXPECT_EQ(controller.GetMatchSession(), nullptr);
    EXPECT_FALSE(controller.IsConstructed());

    // A setup of a known map with no seat taken makes no match either.
    ScriptedController empty(kGameModeLocal);
    auto* seatless = new GameSetup();
    seatless->SetMap(0);
    EXPECT_FALSE(empty.SetUpFromGameSetup(&rig.game, seatless, order, 0, true, 0, 0, 0));
    EXPECT_EQ(empty.GetMatchSession(), nullptr);
    EXPECT_FALSE(empty.IsConstructed());

    // Its state still reads as the intro, but the per-frame calls find no match to pause or rank.
    ScriptedEscape escape;
    // Escape is held pressed for the check below, so the pause is refused because there is no
    // match and not because nobody asked for it.
    escape.Press(rig.input);
    controller.CheckPauseRequest();
    controller.Update();
    // Game type 1 is the type with which an online match writes its ranking file. Setting it here
    // shows that without a match no file is made even then.
    controller.SetGameType(1);
    controller.RewriteRankingFile();
    EXPECT_FALSE(controller.IsPausedByScreen());
    // Zero switches means that no screen was opened at any point, not merely that none is showing
    // now.
    EXPECT_EQ(rig.screens.GetScreenSwitches(), 0u);
    EXPECT_EQ(controller.GetPendingRankingFile(), nullptr);
}

TEST(MatchController, ALevelAloneStartsAMatchOfDefaultPlayers)
{
    ControllerRig rig(2);
    ScriptedController controller(kGameModeLocal);
    // There is no game setup on this path, so the players come from the level and the time limit
    // falls back to 60.
    ASSERT_TRUE(controller.SetUpFromLevel(&rig.game, rig.level));
    EXPECT_EQ(controller.GetMatchSession()->GetNumPlayers(), 2u);
    EXPECT_EQ(controller.MatchController::GetTimeLimit(), kTimeLimit60);
    controller.Update();
    EXPECT_EQ(controller.GetState(), kMatchStatePlaying);

    LevelMapProperties empty;
    ScriptedController none(kGameModeLocal);
    // A default-made level has nothing to build a match from, so the set-up reports failure. The
    // update after it has to be harmless on a controller without a match.
    EXPECT_FALSE(none.SetUpFromLevel(&rig.game, empty));
    none.Update();
    EXPECT_FALSE(none.IsConstructed());
}

TEST(MatchController, OnlyAnOnlineMatchTakesTheSetupsGameType)
{
    for (const GameMode mode : {kGameModeOnline, kGameModeLocal})
    {
        ControllerRig rig(2);
        auto* setup = new GameSetup();
        // The same setup with type 1 goes to both modes. The online match reports 1, while the
        // local one ignores it and reports 0.
        setup->SetGameType(1);
        setup->SetSlot(0, CreateOccupiedSlot(0, 1, WideString(u"me"), 26));
        setup->SetSlot(1, CreateOccupiedSlot(1, 1, WideString(u"you"), 26));
        Vector<int32_t> order;
        // The order lists the slots in their playing sequence, here slot 0 and then slot 1.
        order.PushBack(0);
        order.PushBack(1);
        ScriptedController controller(mode);
        ASSERT_TRUE(controller.SetUpFromGameSetup(&rig.game, setup, order, 0, true, 9, 0, 0));
        EXPECT_EQ(controller.GetGameType(), mode == kGameModeOnline ? 1 : 0) << mode;
    }
}

TEST(MatchController, ARankedMatchWritesItsRankingFileAtTheStart)
{
    ControllerRig rig(2);
    auto* setup = new GameSetup();
    setup->SetGameType(1);
    SharedPtr<GameSetupSlot> local = CreateOccupiedSlot(0, 1, WideString(u"me"), 26);
    SharedPtr<GameSetupSlot> remote = CreateOccupiedSlot(1, 2, WideString(u"you"), 26);
    // The seat is made remote before the set-up reads it. With the id 101 and the online kind it
    // stands for another machine's player, which the ranked match needs as an opponent.
    remote->SetKind(kSlotPublicOnline);
    remote->GetPlayer()->SetSteamId(101);
    setup->SetSlot(0, local);
    setup->SetSlot(1, remote);
    Vector<int32_t> order;
    order.PushBack(0);
    order.PushBack(1);
    ScriptedController controller(kGameModeOnline);
    ASSERT_TRUE(controller.SetUpFromGameSetup(&rig.game, setup, order, 0, false, 9, 0, 0));
    EXPECT_EQ(controller.GetGameType(), 1);
    // An assertion, since the check after the update would pass without meaning if no file had
    // been pending in the first place.
    ASSERT_NE(controller.GetPendingRankingFile(), nullptr);
    // The service's acknowledgement frees it.
    controller.Update();
    EXPECT_EQ(controller.GetPendingRankingFile(), nullptr);
}

TEST(MatchController, WithoutAGameSetupTheTimeLimitStays60)
{
    ScriptedController controller(kGameModeLocal);
    // The controller is just constructed here and no set-up is run, so this is the answer with no
    // setup to ask.
    EXPECT_EQ(controller.MatchController::GetTimeLimit(), kTimeLimit60);
}

TEST(MatchController, ACampaignOpensItsStoryOnceThenTheIntroFollows)
{
    ControllerRig rig(2);
    // The 1 after the time limit is what asks for the story; the matches started with 0 there go
    // straight to the intro.
    ScriptedController& controller = rig.Start(kGameModeCampaign, {kHuman, kComputer}, kTimeLimit60, 1, 0);
    EXPECT_EQ(controller.GetState(), kMatchStateStory);
    controller.Update();
    // The second update would open the screen again if the controller did not remember having done
    // so. The switch count of 1 below depends on it.
    controller.Update();
    EXPECT_EQ(rig.screens.GetCurrentScreen(), kScreenCampaignStory);
    EXPECT_EQ(rig.screens.GetScreenSwitches(), 1u);
    EXPECT_TRUE(controller.IsPausedByScreen());
    EXPECT_TRUE(PausableTimer::IsPaused());

    // Goes on to the intro and lifts everything the story held: the controller's pause, the shared
    // timers and the screen.
    controller.ResumeIntoIntro();
    EXPECT_EQ(controller.GetState(), kMatchStateIntro);
    EXPECT_FALSE(controller.IsPausedByScreen());
    EXPECT_FALSE(PausableTimer::IsPaused());
    EXPECT_FALSE(rig.screens.IsActive());
}

TEST(MatchController, ThePauseScreenStopsTheMatchAndClosingItResumes)
{
    ControllerRig rig(2);
    ScriptedController& controller = rig.Start(kGameModeLocal, {kHuman, kComputer});
    controller.Update();
    // Both are switched on by hand, so that finding them off during the pause and on again
    // afterwards is a real change in each direction.
    controller.GetInteractionStateMachine()->SetEnabled(true);
    rig.Session().GetBuildMenu().SetInteractive(true);
    ScriptedEscape escape;
    escape.Press(rig.input);
    controller.CheckPauseRequest();

    // A pause reaches several separate systems: screens, timers, world sounds, the match
    // interface, the build menu and the interaction machine. Each has its own check because one
    // could be missed while the others stop.
    EXPECT_EQ(rig.screens.GetCurrentScreen(), kScreenPause);
    EXPECT_TRUE(rig.screens.IsActive());
    EXPECT_TRUE(PausableTimer::IsPaused());
    EXPECT_TRUE(IsSoundGroupPaused(kSoundGroupGameWorld));
    EXPECT_TRUE(rig.ui.IsPaused());
    EXPECT_FALSE(rig.Session().GetBuildMenu().IsInteractive());
    EXPECT_FALSE(controller.GetInteractionStateMachine()->IsEnabled());

    // Undoes the pause as a whole. The menu and the machine come back on because they were on
    // before it.
    controller.CloseScreenOverMatch();
    EXPECT_FALSE(PausableTimer::IsPaused());
    EXPECT_FALSE(IsSoundGroupPaused(kSoundGroupGameWorld));
    EXPECT_FALSE(rig.ui.IsPaused());
    EXPECT_TRUE(rig.Session().GetBuildMenu().IsInteractive());
    EXPECT_TRUE(controller.GetInteractionStateMachine()->IsEnabled());
}

// Leaves a running tutorial match by each route in the table and compares the state asked of the
// game, the number of saves and what has been shut down. The two routes that stay in the lessons
// save nothing; the other five save once.
TEST(MatchController, EachExitRouteMakesItsGameRequest)
{
    struct Case
    {
        ExitRoute route;
        GameState state;
        uint32_t saves;
    };
    const Case cases[] = {
        {kExitToMainMenu, kGameStateLeaveToMainMenu, 1},
        {kExitToPostGame, kGameStateLeaveToPostGame, 1},
        {kExitToCampaign, kGameStateLeaveToCampaign, 1},
        {kExitToCredits, kGameStateLeaveToCredits, 1},
        {kExitReplayMap, kGameStateLeaveToTutorialLesson, 0},
        {kExitPlayNextMap, kGameStateLeaveToTutorialLesson, 0},
        {kExitToTutorial, kGameStateLeaveToTutorialMenu, 1},
    };
    // Every route gets a rig of its own, because leaving takes the match apart and the save count
    // has to start from zero.
    for (const Case& c : cases)
    {
        ControllerRig rig(2);
        ScriptedController& controller =
            rig.Start(kGameModeTutorial, {kHuman, kComputer}, kTimeLimit60, 0, 3);
        controller.Update();
        // Left from the pause menu: the timers it paused run again once the match is left.
        controller.OpenPauseScreen();
        ASSERT_TRUE(PausableTimer::IsPaused());
        // Kept from before the exit, since the post-game route moves the setup to the game and
        // leaves the controller with none.
        const GameSetup* setup = controller.GetGameSetup();
        // A value other than zero, so that the 0 expected after the exit shows a reset.
        rig.game.SetAiTimeLimit(15.0f);
        // The main menu is reached through the general Exit call. The other routes go through
        // their own methods, so the table covers those as well.
        switch (c.route)
        {
        case kExitToMainMenu:
            controller.Exit(kExitToMainMenu);
            break;
        case kExitToPostGame:
            controller.ExitToPostGame();
            break;
        case kExitToCampaign:
            controller.ExitToCampaign();
            break;
        case kExitToCredits:
            controller.ExitToCredits();
            break;
        case kExitReplayMap:
            controller.ReplayMap();
            break;
        case kExitPlayNextMap:
            controller.PlayNextMap();
            break;
        case kExitToTutorial:
            controller.ExitToTutorial();
            break;
        }
        EXPECT_EQ(rig.game.GetState(), c.state) << c.route;
        EXPECT_EQ(rig.SavedProgress(), c.saves) << c.route;
        EXPECT_TRUE(rig.game.IsPendingRequestBlocked());
        EXPECT_EQ(rig.game.GetAiTimeLimit(), 0.0f);
        EXPECT_FALSE(PausableTimer::IsPaused()) << c.route;
        EXPECT_FALSE(IsSoundGroupPaused(kSoundGroupGameWorld)) << c.route;
        EXPECT_FALSE(controller.GetMusicPlayer()->IsPlaying());
        EXPECT_FALSE(rig.ui.HasIndicatorTiles());
        EXPECT_EQ(rig.online.GetEventHub().GetNumListeners(), 0u) << c.route;
        if (c.route == kExitToPostGame)
        {
            // The same object is passed on, not a copy: the pointer saved before the exit has to
            // turn up in the game.
            EXPECT_EQ(rig.game.GetPostGameSetup(), setup);
            EXPECT_EQ(controller.GetGameSetup(), nullptr);
        }
        if (c.route == kExitReplayMap || c.route == kExitPlayNextMap)
        {
            // Replay and next map ask for the same game state and differ by the lesson alone.
            // Started at lesson 3, a replay keeps 3 and the next map gives 4.
            EXPECT_EQ(rig.game.GetTutorialLesson(), c.route == kExitReplayMap ? 3 : 4);
        }
    }
}

TEST(MatchController, ALostConnectionShowsTheSignedOutNoticeOnceAndItsButtonLeaves)
{
    ControllerRig rig(2);
    ScriptedController& controller = rig.Start(kGameModeOnline, {kHuman, kRemote});
    controller.Update();
    // Starts a save that is still under way when the connection is lost. The notice has to wait
    // for it, which the zero screen switches below confirm.
    ASSERT_TRUE(SaveManager::Instance()->SavePlayerProgress());
    rig.online.GetEventHub().Event<OnlineEvent::Error>().Emit(5);
    EXPECT_EQ(controller.GetState(), kMatchStateSignedOut);
    EXPECT_TRUE(controller.IsRoomClosed());
    EXPECT_TRUE(PausableTimer::IsPaused());
    controller.Update();
    EXPECT_EQ(rig.screens.GetScreenSwitches(), 0u);

    // Once the save is through, the notice may open. Two updates follow so that a second opening
    // would be counted.
    rig.saves.UpdateUntilIdle();
    controller.Update();
    controller.Update();
    EXPECT_EQ(rig.screens.GetCurrentScreen(), kScreenEmpty);
    EXPECT_EQ(rig.screens.GetScreenSwitches(), 1u);

    // The left button does nothing on this notice, and the match goes on as the current game
    // state. The right one leaves for the main menu.
    rig.screens.OnButtonReleased(String("btnLeft"));
    EXPECT_EQ(rig.game.GetState(), kGameStateInMatch);
    rig.screens.OnButtonReleased(String("btnRight"));
    EXPECT_EQ(rig.game.GetState(), kGameStateLeaveToMainMenu);
    // The lost connection has already closed the room, so leaving sends no request for it.
    EXPECT_EQ(rig.online.GetLeaveRequests(), 0u);
}

TEST(MatchController, AClosedRoomIsNotLeftAgain)
{
    {
        ControllerRig rig(2);
        ScriptedController& controller = rig.Start(kGameModeOnline, {kHuman, kRemote});
        rig.online.GetEventHub().Event<OnlineEvent::Error>().Emit(6);
        EXPECT_TRUE(controller.IsRoomClosed());
        // Error 6 closes the room but leaves the match in its intro, unlike error 5, which brings
        // up the signed-out state.
        EXPECT_EQ(controller.GetState(), kMatchStateIntro);
        controller.QuitForPendingRequest();
        EXPECT_EQ(rig.online.GetLeaveRequests(), 0u);
        EXPECT_EQ(rig.game.GetState(), kGameStateLeaveToMainMenu);
    }
    {
        ControllerRig rig(2);
        ScriptedController& controller = rig.Start(kGameModeOnline, {kHuman, kRemote});
        // The counterpart without an error: the room is still open, so quitting sends exactly one
        // request to leave it.
        controller.QuitForPendingRequest();
        EXPECT_EQ(rig.online.GetLeaveRequests(), 1u);
    }
}

TEST(MatchController, AMemberLeavingDuringAnotherTurnIsAnnounced)
{
    for (uint32_t current : {1u, 0u})
    {
        ControllerRig rig(3);
        ScriptedController& controller = rig.Start(kGameModeOnline, {kHuman, kRemote, kRemote});
        // Set before the event, because whose turn it is decides whether the departure is
        // announced.
        rig.Session().SetCurrentPlayer(current);
        rig.online.GetEventHub().Event<OnlineEvent::MemberLeft>().Emit(101);
        // Id 101 belongs to the player in slot 1. The other remote player in slot 2 is checked
        // too, so that marking everyone as gone would fail.
        EXPECT_TRUE(rig.Session().GetPlayer(1)->HasLeft());
        EXPECT_FALSE(rig.Session().GetPlayer(2)->HasLeft());
        EXPECT_FALSE(controller.GetGameSetup()->GetSlot(1).HasPlayer());
        EXPECT_TRUE(controller.GetGameSetup()->GetSlot(2).HasPlayer());
        EXPECT_EQ(rig.ui.GetNameRefreshes(), 1u);
        // When player 1 leaves in its own turn there is no notice; when it leaves in player 0's
        // turn there is one. The names are refreshed once in both cases.
        EXPECT_EQ(controller.GetLevelScene()->GetPlayerLeftNotices(), current == 1 ? 0u : 1u) << current;
    }
}

// A rematch mark names its own sender: a forged, short or long mark, or one from a sender who plays
// no human seat, marks nobody.
TEST(MatchController, ARematchMarkIsTakenOnlyFromTheMemberItNames)
{
    const struct
    {
        const char* name;
        uint64_t sender;
        uint64_t named;
        size_t size;
        // The player expected to carry the mark, or -1 for nobody. As -1 equals no player's index,
        // the comparison below then expects false for all three.
        int32_t marked;
    } cases[] = {
        {"own mark", 101, 101, 8, 1},     {"forged for another", 102, 101, 8, -1}, {"seven bytes", 101, 101, 7, -1},
        {"nine bytes", 101, 101, 9, -1}, {"not a member", 555, 555, 8, -1},     {"the computer's id", 103, 103, 8, -1},
    };
    for (const auto& c : cases)
    {
        ControllerRig rig(3);
        rig.Start(kGameModeOnline, {kHuman, kRemote, kComputer});
        // The ids tie senders to seats: 101 is the remote human and 103 the computer. The computer
        // is given one so that its case fails for the kind of seat and not for an unknown sender.
        rig.Session().GetPlayer(1)->SetNetworkId(101);
        rig.Session().GetPlayer(2)->SetNetworkId(103);
        ByteBuffer bytes;
        bytes.AppendUInt64(c.named);
        // The ninth byte gives the longest case something real to read. The reader is then cut to
        // 7, 8 or 9 bytes, and 8, the size of the id alone, is the one accepted.
        bytes.AppendByte(0);
        ByteReader reader(bytes.GetData(), c.size);
        // The second value is 1 for a mark, where the test of received commands passes 0.
        rig.online.GetEventHub().Event<OnlineEvent::SequencedMessageReceived>().Emit(c.sender, 1, reader);
        for (uint32_t player = 0; player < 3; ++player)
        {
            EXPECT_EQ(rig.Session().GetPlayer(player)->WantsRematch(), static_cast<int32_t>(player) == c.marked)
                << c.name << ", player " << player;
        }
    }
}

TEST(MatchController, AReceivedCommandIsPostedOnlyFromTheMemberWhoPlaysItsSlot)
{
    struct Case
    {
        const char* name;
        uint32_t slot;
        uint64_t sender;
        bool debug;
        bool posted;
    };
    // The first case is the one that has to get through. Each of the others changes one thing
    // about it, the sender, the slot or the kind of event, so a wrong result points to one check.
    const Case cases[] = {
        {"the slot's own member", 1, 101, false, true},
        {"another member", 1, 102, false, false},
        {"a slot the sender does not play", 0, 101, false, false},
        {"a computer's slot", 2, 101, false, false},
        {"a slot beyond the players", 3, 101, false, false},
        {"a debug event", 1, 101, true, false},
    };
    for (const Case& c : cases)
    {
        ControllerRig rig(3);
        ScriptedController& controller = rig.Start(kGameModeOnline, {kHuman, kRemote, kComputer});
        // Refused packets may be reported, so the sink is taken out for the length of the case.
        // The earlier one is returned here and put back at the end; the checks in between do not
        // stop the test, so that line is reached.
        const EventDiagnosticSink sink = SetEventDiagnosticSink(nullptr);
        ByteBuffer packet;
        // The debug packet uses the slot and sender of the accepted case, so the kind of event is
        // the sole ground for refusing it.
        if (c.debug)
        {
            DebugKillPlayerEvent event(1);
            WriteEventPacket(c.slot, event, packet);
        }
        else
        {
            BuildBarrackCommand command(static_cast<int32_t>(c.slot), 5);
            WriteEventPacket(c.slot, command, packet);
        }
        ByteReader reader(packet.GetData(), packet.GetSize());
        // In the remote member's turn, so that only the packet checks decide.
        GiveTurnTo(controller, 1);
        // Slot 3 has no queue to read, so it counts as 0 before and after. For that case the test
        // comes down to the packet being received without harm.
        const size_t before = c.slot < 3 ? Posted(controller, c.slot).size() : 0;
        rig.online.GetEventHub().Event<OnlineEvent::SequencedMessageReceived>().Emit(c.sender, 0, reader);
        const size_t after = c.slot < 3 ? Posted(controller, c.slot).size() : 0;
        // The difference is compared and not the size, as starting the match has already queued
        // events.
        EXPECT_EQ(after - before, c.posted ? 1u : 0u) << c.name;
        SetEventDiagnosticSink(sink);
    }
}

TEST(MatchController, OnlyListedCommandsAreReportedToTheObserverAndOnlyWhenAskedFor)
{
    ControllerRig rig(2);
    ScriptedController& controller = rig.Start(kGameModeLocal, {kHuman, kComputer});
    // Reports need this map, so its absence would make the first check below pass for the wrong
    // reason.
    ASSERT_TRUE(controller.GetConnectivityMap());
    BuildBarrackCommand build(0, 1);
    EndTurnRequestEvent request;
    EndTurnEvent endTurn;
    // The count is shared beyond this controller, so the test compares with its value at this
    // point.
    const uint32_t before = GetObserverReportCount();
    controller.MatchController::ReportCommandToObserver(build);
    EXPECT_EQ(GetObserverReportCount(), before);

    rig.game.SetDebugFlag(true);
    controller.MatchController::ReportCommandToObserver(build);
    controller.MatchController::ReportCommandToObserver(request);
    controller.MatchController::ReportCommandToObserver(endTurn);
    // Three commands are sent and two are counted: the build command and the request to end the
    // turn. The turn event itself is not on the list.
    EXPECT_EQ(GetObserverReportCount(), before + 2);

    // The map went with the set-up's session: a session handed over without it has none to report on.
    controller.SetMatchSession(new MatchSession(kGameModeLocal, 2));
    EXPECT_FALSE(controller.GetConnectivityMap());
    // The debug flag is still set and this command was reported a moment ago, so the missing map
    // is what stops it now.
    controller.MatchController::ReportCommandToObserver(build);
    EXPECT_EQ(GetObserverReportCount(), before + 2);
}

TEST(MatchController, ANewRoomOwnerTakesTheHostFlags)
{
    ControllerRig rig(3);
    ScriptedController& controller = rig.Start(kGameModeOnline, {kHuman, kRemote, kRemote});
    // The flag is set by hand, so that its removal by the first event can be seen.
    rig.Session().GetPlayer(0)->SetHost(true);
    rig.online.GetEventHub().Event<OnlineEvent::HostChanged>().Emit(102);
    EXPECT_FALSE(rig.Session().GetPlayer(0)->IsHost());
    // Id 102 is the player in slot 2. The flag moves, so the old owner loses it when the new one
    // gains it.
    EXPECT_TRUE(rig.Session().GetPlayer(2)->IsHost());

    // Id 100 is the local player in slot 0, which brings the flag back to the seat it started
    // from.
    rig.online.GetEventHub().Event<OnlineEvent::HostChanged>().Emit(100);
    EXPECT_TRUE(rig.Session().GetPlayer(0)->IsHost());
    EXPECT_TRUE(controller.WasLocalHost());
}
// The frame brings the match's collision world up to date before anything casts a ray into it: a
// pick shape that moved is found where it now stands.
TEST(MatchController, TheFrameUpdatesTheCollisionWorldForPicking)
{
    ControllerRig rig(2);
    ScriptedController& controller = rig.Start(kGameModeLocal, {kHuman, kComputer}, kTimeLimit75);
    CollisionWorld* world = controller.GetLevelScene()->GetCollisionWorld();
    ASSERT_NE(world, nullptr);
    // The manager has to exist before any shape is made and is destroyed last, after the object
    // and the scope that holds the shapes.
    CreateCollisionShapeManager();
    ResourceScope* scope = ResourceScope::Create(HashText("Shapes"));
    collision_test::CreateTileShapes(*scope);
    CollisionObject* topping = CreateCollisionObject(scope, HashText("TileToppingCollisionShape"),
                                                     HashText("ToppingCollisionGroup"), {}, true);
    ASSERT_NE(topping, nullptr);
    world->AddObject(topping);
    // Moved after it was added, so the world still holds the place it had before. That is what the
    // first ray runs into.
    topping->SetPosition(500.0f, 20.0f, 300.0f);
    // Casts straight down at x 500 and z 300 from height 100 to -100, which crosses the topping at
    // height 20. A hit needs both a result of 0 and the topping itself as the object found.
    const auto hits = [&]
    {
        CollisionHit hit;
        return world->RayTest(Vector3(500.0f, 100.0f, 300.0f), Vector3(500.0f, -100.0f, 300.0f), hit, nullptr, 0,
                              Vector<CollisionObject*>()) == 0 &&
               hit.object == topping;
    };
    // The miss before the update matters as much as the hit after it: without it the test would
    // pass even if the world followed every move by itself.
    EXPECT_FALSE(hits());
    controller.Update();
    EXPECT_TRUE(hits());
    // Taken down in the reverse order of creation: the object, the scope with its shapes and then
    // the manager.
    delete topping;
    delete scope;
    DestroyCollisionShapeManager();
}
} // namespace


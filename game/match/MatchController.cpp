/*
 * Owns one match from set-up to exit and drives it frame by frame. Either set-up function builds a
 * session, hands it to SetMatchSession and calls Construct, which creates the scene, event queue,
 * interaction machine and progress listeners in that order. Update then advances these parts
 * according to m_state, which goes from story or intro to playing. Screens opened over the match
 * disable input and, outside online play, pause the timers and world sounds until
 * CloseScreenOverMatch. Exit undoes the global pauses, stops the audio and hands control back to
 * the host.
 */
#include "match/MatchController.h"

#include "Audio/MusicPlayer.h"
#include "Audio/SoundContainer.h"
#include "Audio/SoundCues.h"
#include "Audio/SoundSystem.h"
#include "Core/DelayedCallQueue.h"
#include "Core/PausableTimer.h"
#include "Core/Timer.h"
#include "Render/CollisionWorld.h"
#include "Input/GameInput.h"
#include "ai/AiWorldState.h"
#include "ai/ObserverLink.h"
#include "ai/TileConnectivityMap.h"
#include "events/CameraFocus.h"
#include "events/CommandDescription.h"
#include "events/EventQueue.h"
#include "events/EventTypes.h"
#include "events/GameEvent.h"
#include "events/TurnEvents.h"
#include "lobby/OnlineSystem.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/Player.h"
#include "online/GameSetup.h"
#include "progress/GameEventListener.h"
#include "progress/MatchListeners.h"
#include "progress/SaveManager.h"
#include "progress/TutorialTasks.h"
#include "match/BuildMenuFocus.h"
#include "match/InteractionStateMachine.h"
#include "match/MatchHost.h"
#include "match/MatchTutorialHost.h"
#include "match/MatchTurns.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenWidgets.h"
#include "ui/UiSystem.h"
#include "world/LevelScene.h"

#include <cstdio>

namespace
{
// Input actions: Escape asks for the pause screen, the left mouse button skips the intro flight.
constexpr uint32_t kInputLeftMouse = 37;
constexpr int32_t kPauseMenuSound = 7;
// The large dialog with the Continue button alone.
constexpr int32_t kDialogRightButton = 0;

// The lesson number is the match's map index. Numbers outside 0 to 11 give an empty pointer, which
// the caller must check before adding it to the listener group.
SharedPtr<GameEventListener> MakeTutorialTask(int32_t lesson, MatchController* controller, TutorialHost& host)
{
    GameEventListener* task = nullptr;
    switch (lesson)
    {
    case 0:
        task = new WalkInTheParkTask(controller, host);
        break;
    case 1:
        task = new TimeForActionTask(controller, host);
        break;
    case 2:
        task = new ALeapOfFaithTask(controller, host);
        break;
    case 3:
        task = new MoneyVersusLandTask(controller, host);
        break;
    case 4:
        task = new UndermineTheEnemyTask(controller, host);
        break;
    case 5:
        task = new TacticalSacrificeTask(controller, host);
        break;
    case 6:
        task = new MoreIsMoreTask(controller, host);
        break;
    case 7:
        task = new ReinforcementsTask(controller, host);
        break;
    case 8:
        task = new FireCannonTask(controller, host);
        break;
    case 9:
        task = new BuildCannonTask(controller, host);
        break;
    case 10:
        task = new BuildAmmoTask(controller, host);
        break;
    case 11:
        task = new BuildCarrierTask(controller, host);
        break;
    default:
        break;
    }
    return SharedPtr<GameEventListener>(task);
}
} // namespace

MatchController::MatchController(const MatchSetupRecord& record, int32_t storyPhase, int32_t mapIndex)
    : m_setupRecord(record), m_storyPhase(storyPhase), m_mapIndex(mapIndex)
{
    m_frameTimer = new PausableTimer(new HighResolutionTimer());
    m_musicPlayer = new MusicPlayer();
    m_delayedCalls = new DelayedCallQueue();
    // Timer and sound group pauses are global rather than per match, so a new match releases
    // whatever an earlier one may have left paused.
    PausableTimer::PauseAll(false);
    SetSoundGroupPaused(kSoundGroupGameWorld, false);
}

MatchController::~MatchController()
{
    DisconnectBindings();
    delete m_delayedCalls;
    delete m_pendingRankingFile;
    delete m_gameSetup;
    delete m_musicPlayer;
    m_achievementListeners = SharedPtr<GameEventListener>();
    m_titleListeners = SharedPtr<GameEventListener>();
    delete m_listenerGroup;
    m_newMapsListener = SharedPtr<GameEventListener>();
    // After the group: the lesson lets go of the HUD through it.
    delete m_tutorialHost;
    delete m_frameTimer;
    // The queue's actions may still look at the session while they are destroyed.
    delete m_eventQueue;
    // The UI must drop the listeners before the menu focus that supplies them is deleted. This
    // reaches the UI through the host, so a host that was set must still exist when the controller
    // is destroyed.
    ConnectBuildMenu(false);
    delete m_menuFocus;
    // The turns were built on a reference to the session, so they go first.
    delete m_turns;
    delete m_session;
    m_levelScene = SharedPtr<LevelScene>();
    delete m_interaction;
}

// Takes ownership of the session and deletes the previous one; passing the current session again
// does nothing, which keeps it from being deleted and then stored. Null is allowed and leaves the
// match without turns or menu focus.
void MatchController::SetMatchSession(MatchSession* session)
{
    if (session == m_session)
    {
        return;
    }
    ConnectBuildMenu(false);
    delete m_menuFocus;
    m_menuFocus = nullptr;
    delete m_turns;
    m_turns = nullptr;
    // The old board's map goes with its session.
    m_connectivityMap = SharedPtr<TileConnectivityMap>();
    delete m_session;
    m_session = session;
    if (session != nullptr)
    {
        m_turns = new MatchTurns(*this, *session);
        m_menuFocus = new BuildMenuFocus(*session);
        session->SetMatchTimer(m_frameTimer);
    }
    // With a null session m_menuFocus is null as well, so this call returns without connecting
    // anything.
    ConnectBuildMenu(true);
}

void MatchController::ConnectBuildMenu(bool connect)
{
    UiSystem* ui = GetUiSystem();
    if (m_menuFocus == nullptr || ui == nullptr)
    {
        return;
    }
    if (connect)
    {
        ui->ConnectRolledOver(m_menuFocus->GetFocusListener());
        ui->ConnectRolledOut(m_menuFocus->GetUnfocusListener());
    }
    else
    {
        ui->DisconnectRolledOver(m_menuFocus->GetFocusListener());
        ui->DisconnectRolledOut(m_menuFocus->GetUnfocusListener());
    }
}

// The queue is sized by the session's player count at this moment, so the session has to be set
// first; without one the queue is made for 0 players.
void MatchController::CreateEventQueue()
{
    delete m_eventQueue;
    m_eventQueue = new EventQueue(*this, m_session != nullptr ? m_session->GetNumPlayers() : 0);
}

// Takes ownership of the setup: on success it is kept in m_gameSetup, on failure it is deleted, so
// the caller must not use it after a false result. A failure leaves the current session in place,
// though m_game and possibly the game type have already changed.
bool MatchController::SetUpFromGameSetup(MatchHost* game, GameSetup* setup, const Vector<int32_t>& slotOrder,
                                         int32_t localSlot, bool localHost, uint64_t matchIdentifier,
                                         int32_t hostSlot, int32_t campaignMapIndex)
{
    m_game = game;
    if (setup != nullptr && GetGameMode() == kGameModeOnline)
    {
        SetGameType(setup->GetGameType());
    }
    MatchSession* session = setup != nullptr
                                ? BuildMatchFromGameSetup(GetGameMode(), *setup, slotOrder, localSlot, localHost,
                                                          matchIdentifier, hostSlot, campaignMapIndex)
                                : nullptr;
    // A board whose tile names give no AI tile numbers gets no map: the computer opponent cannot play it.
    const SharedPtr<TileConnectivityMap> map =
        session != nullptr ? BuildSessionConnectivity(*session) : SharedPtr<TileConnectivityMap>();
    if (session != nullptr && GetGameMode() == kGameModeCampaign)
    {
        // The points already stored for the map, kept for the post-game comparison.
        SaveManager* saves = SaveManager::Instance();
        const PlayerProgress* progress = saves != nullptr ? saves->GetPlayerProgress() : nullptr;
        // Missing progress counts as 0 stored points.
        const uint32_t stored = progress != nullptr ? progress->GetEmoPointsRewardedForLevel(campaignMapIndex) : 0;
        session->SetSavedCampaignResult(static_cast<int32_t>(stored));
    }
    // A setup with no seat taken has no player whose turn could start.
    if (session != nullptr && session->GetNumPlayers() == 0)
    {
        delete session;
        session = nullptr;
    }
    // A null setup also ends here, because it produces no session; the code below can therefore
    // dereference setup without a check.
    if (session == nullptr)
    {
        std::fprintf(stderr, "Match not started: the game setup does not describe a playable match\n");
        delete setup;
        return false;
    }
    SetMatchSession(session);
    // Stored only after SetMatchSession, which clears the map belonging to the previous session;
    // the other way round the new map would be lost.
    m_connectivityMap = map;
    m_localSlot = localSlot;
    m_localHost = localHost ? 1 : 0;
    // The same setup may be passed in again, and deleting it then would leave m_gameSetup pointing
    // at freed memory.
    if (setup != m_gameSetup)
    {
        delete m_gameSetup;
        m_gameSetup = setup;
    }
    m_queuedMatch = setup->IsQueuedMatch() ? 1 : 0;
    m_timeLimit = static_cast<TimeLimit>(setup->GetTimeLimit());
    for (const SharedPtr<GameSetupSlot>* slot = setup->SlotsBegin(); slot != setup->SlotsEnd(); ++slot)
    {
        if (slot->Get() != nullptr && (*slot)->HasPlayer())
        {
            (*slot)->GetPlayer()->GetDetails().SetReady(false);
        }
    }
    Construct();
    WriteRankingFile();
    return true;
}

// Builds from a level description instead of a lobby setup, so no GameSetup is stored and the
// local slot, host flag and time limit keep the values they had. On failure the current session is
// untouched.
bool MatchController::SetUpFromLevel(MatchHost* game, const LevelMapDescription& level)
{
    m_game = game;
    MatchSession* session = BuildMatchFromLevel(GetGameMode(), level);
    const SharedPtr<TileConnectivityMap> map =
        session != nullptr ? BuildSessionConnectivity(*session) : SharedPtr<TileConnectivityMap>();
    if (session != nullptr && session->GetNumPlayers() == 0)
    {
        delete session;
        session = nullptr;
    }
    if (session == nullptr)
    {
        std::fprintf(stderr, "Match not started: the level does not describe a playable match\n");
        return false;
    }
    SetMatchSession(session);
    m_connectivityMap = map;
    Construct();
    return true;
}

// Needs m_session to be set. The order matters: tile heights are read from the finished scene,
// events need the queue, and the first state is entered only once the scene, queue and listeners
// exist. m_constructed is set near the end because Update and CheckPauseRequest do nothing until
// then.
void MatchController::Construct()
{
    m_session->ControlTurnTimer(kTurnTimerRefill, GetTimeLimit());
    ConnectBindings();
    m_sceneRenderTarget = m_game != nullptr ? m_game->GetSceneRenderTarget() : nullptr;

    UiSystem* ui = m_game != nullptr ? m_game->GetUiSystem() : nullptr;
    m_levelScene = SharedPtr<LevelScene>(new LevelScene(this, ui));
    // The set-up already reads the game's display (the device of its debug lines, the theme override).
    m_levelScene->SetDisplay(m_game != nullptr ? m_game->GetLevelSceneDisplay() : nullptr);
    if (m_game != nullptr)
    {
        m_game->AttachMatchHud(*this, *m_levelScene);
    }
    // The settings read at start-up; a match without them (the headless runner's) takes the save
    // manager's.
    const GameSettings* settings = m_game != nullptr ? m_game->GetGameSettings() : nullptr;
    SaveManager* saves = SaveManager::Instance();
    if (settings == nullptr && saves != nullptr)
    {
        settings = saves->GetSettings();
    }
    m_levelScene->SetUpScene(m_setupRecord.visualTheme, m_setupRecord.dayNightCycleOffset, settings);
    if (settings != nullptr)
    {
        // The world may not read the saved settings itself.
        m_levelScene->SetGraphicsSettings(settings->GetPostEffect() == 1, settings->GetAntialiasing(),
                                          settings->GetShadow(), settings->GetLighting(),
                                          settings->GetParticle());
    }

    const Board* board = m_session->GetBoard();
    if (board != nullptr && board->GetNumTiles() > 0)
    {
        // Starts from the first tile rather than from 0, so a board lying entirely below zero
        // still gives its true highest point. Heights of 0.5, 2.0 and 1.25 take highest from 0.5
        // to 2.0, where it stays. A board without tiles leaves the sound listener as it was.
        float highest = m_levelScene->GetTileWorldPosition(*board->GetTile(0)).y;
        for (uint32_t i = 1; i < board->GetNumTiles(); ++i)
        {
            const float y = m_levelScene->GetTileWorldPosition(*board->GetTile(i)).y;
            highest = y > highest ? y : highest;
        }
        SetSoundListenerOverride(highest);
    }

    CreateEventQueue();
    // Each remote human gets a waiting event in their own queue, posted without the local flag.
    for (uint32_t i = 0; i < m_session->GetNumPlayers(); ++i)
    {
        if (m_session->GetPlayer(i)->IsRemoteHuman())
        {
            m_eventQueue->PostEvent(i, SharedPtr<GameEvent>(new WaitForTurnEvent(static_cast<int32_t>(i))),
                                    false);
        }
    }

    delete m_interaction;
    m_interaction = new InteractionStateMachine(this);
    if (m_game != nullptr)
    {
        // The host is called between creating the machine and entering its first state, so what it
        // sets on the machine is already in place when the idle state's OnEnter runs.
        m_game->AttachMatchInteraction();
    }
    delete m_listenerGroup;
    m_listenerGroup = new GameEventListenerGroup();
    const ProgressServices services = m_progressServices.Services();
    // The three listeners are kept in members as well as in the group, so that the Notify
    // functions can report a win to one of them without the others.
    m_newMapsListener = SharedPtr<GameEventListener>(new NewMapsUnlockedListener(this, services));
    m_listenerGroup->Add(m_newMapsListener);
    m_achievementListeners = SharedPtr<GameEventListener>(new AchievementListenerSet(this, services));
    m_listenerGroup->Add(m_achievementListeners);
    m_titleListeners = SharedPtr<GameEventListener>(new TitleListenerSet(this, services));
    m_listenerGroup->Add(m_titleListeners);

    // Only lessons leave the build menu's allowed actions as they are; every other mode opens all
    // of them below. The tutorial host is created once and reused if it already exists.
    if (GetGameMode() == kGameModeTutorial)
    {
        if (m_tutorialHost == nullptr)
        {
            m_tutorialHost = new MatchTutorialHost(*this);
        }
        SharedPtr<GameEventListener> task = MakeTutorialTask(m_mapIndex, this, *m_tutorialHost);
        if (task.Get() != nullptr)
        {
            m_listenerGroup->Add(task);
        }
    }
    else
    {
        m_session->GetBuildMenu().SetAllowedActions(BuildMenu::kAllActions);
    }

    m_interaction->EnterState(kInteractionIdle);

    const uint32_t current = m_session->GetCurrentPlayer();
    // The camera focus is queued ahead of the end-turn event for the same player. Neither is
    // processed yet, because Update leaves the queue alone during the intro and the story.
    m_eventQueue->PostEvent(
        current, CreateCameraFocusOnTile(m_levelScene.Get(), static_cast<int32_t>(current)), false);
    m_eventQueue->PostEvent(current, SharedPtr<GameEvent>(new EndTurnEvent()), false);

    m_session->SetStartTurnVibration(m_session->GetPlayer(current)->IsLocalHuman() &&
                                     m_session->GetStartTurnVibrationEnabled());
    // Story phase 1 opens with the story screen and reaches the intro through ResumeIntoIntro; any
    // other phase begins with the intro flight.
    m_state = m_storyPhase == 1 ? kMatchStateStory : kMatchStateIntro;
    m_constructed = 1;
    m_storyShown = 0;
}

void MatchController::Update()
{
    // A set-up that built no match leaves nothing to run.
    if (m_constructed == 0)
    {
        return;
    }
    // The timer ticks before anything else, so everything that asks for the frame time or match
    // time later in this Update gets values from the same tick.
    TickFrameTimer();
    m_delayedCalls->Update();
    // The tile nodes move their pick shapes; rays find them where the world last saw them.
    if (CollisionWorld* collision = m_levelScene->GetCollisionWorld())
    {
        collision->Update();
    }
    switch (m_state)
    {
    case kMatchStatePlaying:
        // Before input: a command that came earlier is decided before any the local player makes.
        ReleaseHeldCommands();
        m_interaction->Update();
        m_turns->Update();
        break;
    case kMatchStateWatching:
        // Watching still runs the interaction states, but neither releases held commands nor
        // advances the turns.
        m_interaction->Update();
        break;
    case kMatchStateSignedOut:
    {
        SaveManager* saves = SaveManager::Instance();
        // The notice waits until a running save has finished; without a save manager it appears at
        // once. Clearing m_noticePending afterwards makes it a single attempt, even if there is no
        // screen manager to show it.
        if ((saves == nullptr || !saves->IsSaving()) && m_noticePending != 0)
        {
            ScreenManager* screens = m_game != nullptr ? m_game->GetScreenManager() : nullptr;
            if (screens != nullptr)
            {
                screens->Activate();
                screens->SwitchScreen(kScreenEmpty);
                // The notice's right button is its only way out of the match, so it must show one.
                ShowDialog(screens->GetMovie(), kDialogRightButton, Utf8ToWide(String("Label_YouAreSignedOut")));
            }
            m_noticePending = 0;
        }
        break;
    }
    case kMatchStateIntro:
    {
        GameInput* input = m_game != nullptr ? m_game->GetGameInput() : nullptr;
        // A click skips the flight only while no screen covers the match, so a click meant for the
        // pause screen does not count. Online matches cannot skip it.
        const bool skipped = input != nullptr && input->IsActionPressed(kInputLeftMouse) &&
                             m_pausedByScreen == 0 && GetGameMode() != kGameModeOnline;
        if (m_levelScene->IsIntroCameraFinished() || skipped)
        {
            m_musicPlayer->Start();
            m_levelScene->FinishIntroCamera();
            m_state = kMatchStatePlaying;
            // The lesson hears about the start when play begins, not during Construct, so it does
            // not react while the camera is still flying.
            if (GetGameMode() == kGameModeTutorial)
            {
                m_listenerGroup->OnMatchStarted();
            }
        }
        break;
    }
    case kMatchStateStory:
        // The story state persists over many frames, so m_storyShown keeps the screen from being
        // opened again on each of them. ResumeIntoIntro is what leaves this state.
        if (m_storyShown == 0)
        {
            OpenCampaignStoryScreen();
            m_storyShown = 1;
        }
        break;
    default:
        break;
    }
    // Runs after the state switch, so a command posted by this frame's input is already queued
    // when the queue updates. In the frame that ends the intro m_state is already playing, and the
    // events queued by Construct start to run.
    if (m_state != kMatchStateIntro && m_state != kMatchStateStory && m_state != kMatchStateUnused7)
    {
        m_eventQueue->Update();
    }
    m_levelScene->Update();
    m_musicPlayer->Update();
    // The ranking file is acknowledged every frame until it reports idle, and only then deleted,
    // so an operation still in progress keeps its object.
    if (m_pendingRankingFile != nullptr)
    {
        m_pendingRankingFile->Acknowledge();
        if (m_pendingRankingFile->IsIdle())
        {
            delete m_pendingRankingFile;
            m_pendingRankingFile = nullptr;
        }
    }
}

// Does nothing outside playing and intro, or while a screen is already active, so a second press
// cannot stack another pause screen on top of the first.
void MatchController::CheckPauseRequest()
{
    // A set-up that built no match stays in the intro state with nothing to pause.
    if (m_constructed == 0 || (m_state != kMatchStatePlaying && m_state != kMatchStateIntro))
    {
        return;
    }
    ScreenManager* screens = m_game != nullptr ? m_game->GetScreenManager() : nullptr;
    GameInput* input = m_game != nullptr ? m_game->GetGameInput() : nullptr;
    if ((screens == nullptr || !screens->IsActive()) && input != nullptr && QueryAction30Pressed(*input))
    {
        OpenPauseScreen();
    }
}

float MatchController::GetMatchTime() const
{
    return m_frameTimer->GetTime();
}

InteractionStateControl* MatchController::GetInteractionStates() const
{
    return m_interaction;
}

void MatchController::StartTurn()
{
    m_turns->StartTurn();
}

void MatchController::EndTurn()
{
    m_turns->EndTurn();
}

MatchServices& MatchController::GetServices() const
{
    MatchHost* game = GetGame();
    if (game == nullptr)
    {
        return NullMatchServices::Instance();
    }
    return *game;
}

UiSystem* MatchController::GetUiSystem() const
{
    const MatchHost* game = GetGame();
    return game != nullptr ? game->GetUiSystem() : nullptr;
}

void MatchController::UpdateActionFrame()
{
    if (UiSystem* ui = GetUiSystem())
    {
        ui->InvokeActionFrameUpdate();
    }
}

float MatchController::GetFrameSeconds() const
{
    return m_frameTimer->GetClampedDelta();
}

// Called once per Update; GetFrameSeconds and GetMatchTime both read the timer advanced here.
void MatchController::TickFrameTimer()
{
    if (!m_frameTimer->IsRunning())
    {
        m_frameTimer->SetRunning(true);
    }
    m_frameTimer->Tick();
}

// Works only with the host's debug flag on, a session present and a player action event; other
// events are dropped before the world state is built.
void MatchController::ReportCommandToObserver(const GameEvent& command)
{
    if (m_game == nullptr || !m_game->GetDebugFlag() || m_session == nullptr)
    {
        return;
    }
    const bool reported = IsPlayerActionEvent(command.GetEventType());
    // A board the computer opponent cannot map has no world state to show.
    const SharedPtr<TileConnectivityMap>& map = m_connectivityMap;
    if (!reported || !map)
    {
        return;
    }
    AiWorldState state(map);
    const CommandDescription description = DescribeCommand(command, *m_session);
    state.FillFromGame(*m_session);
    SendWorldStateToObserver(state, description, m_game->GetDebugAddress());
}

// The room is left only if this is an online match, leaving was asked for and the room is not
// closed already. The exit to the main menu follows in every case.
void MatchController::QuitForPendingRequest()
{
    if (GetGameMode() == kGameModeOnline && m_leaveRoomOnExit != 0 && m_roomClosed == 0 && m_game != nullptr)
    {
        if (OnlineSystem* online = m_game->GetOnlineSystem())
        {
            online->LeaveRoom();
        }
    }
    Exit(kExitToMainMenu);
}

void MatchController::OpenScreenOverMatch(int32_t screen)
{
    m_pausedByScreen = 1;
    // An online match keeps running behind the screen, since the other players do not stop; only
    // local input is blocked.
    if (GetGameMode() != kGameModeOnline)
    {
        PausableTimer::PauseAll(true);
        SetSoundGroupPaused(kSoundGroupGameWorld, true);
    }
    // m_interactionWasEnabled notes that input was on, which CloseScreenOverMatch checks before
    // switching it back on. A machine that was already disabled is left alone.
    if (m_interaction != nullptr && m_interaction->IsEnabled())
    {
        m_interaction->SetEnabled(false);
        m_interactionWasEnabled = 1;
    }
    if (ScreenManager* screens = m_game != nullptr ? m_game->GetScreenManager() : nullptr)
    {
        screens->Activate();
        screens->SwitchScreen(static_cast<ScreenId>(screen));
    }
    BuildMenu& menu = m_session->GetBuildMenu();
    if (UiSystem* ui = m_game != nullptr ? m_game->GetUiSystem() : nullptr)
    {
        // IsInteractive has to be read before the menu is switched off below; otherwise the UI
        // would always be told that the menu was inactive.
        ui->SetPaused(true, menu.IsInteractive(), GetGameMode() == kGameModeTutorial);
    }
    menu.SetInteractive(false);
}

void MatchController::OpenPauseScreen()
{
    OpenScreenOverMatch(kScreenPause);
    PlayMenuSound(kPauseMenuSound);
}

void MatchController::OpenTutorialInfoScreen()
{
    OpenScreenOverMatch(kScreenTutorialInfo);
}

void MatchController::OpenTutorialFailScreen()
{
    OpenScreenOverMatch(kScreenTutorialFail);
}

void MatchController::OpenCampaignStoryScreen()
{
    OpenScreenOverMatch(kScreenCampaignStory);
}

void MatchController::OpenCheckingTrophiesScreen()
{
    OpenScreenOverMatch(kScreenCheckingTrophies);
}

void MatchController::SetEndTurnEnabled(bool enabled)
{
    // The flag is stored even without a UI, which merely skips the button refresh.
    m_endTurnEnabled = enabled ? 1 : 0;
    if (UiSystem* ui = m_game != nullptr ? m_game->GetUiSystem() : nullptr)
    {
        ui->RefreshEndTurnButton(enabled);
    }
}

void MatchController::CloseScreenOverMatch()
{
    m_pausedByScreen = 0;
    if (GetGameMode() != kGameModeOnline)
    {
        PausableTimer::PauseAll(false);
        SetSoundGroupPaused(kSoundGroupGameWorld, false);
    }
    if (m_interactionWasEnabled != 0 && m_interaction != nullptr)
    {
        m_interaction->SetEnabled(true);
    }
    if (ScreenManager* screens = m_game != nullptr ? m_game->GetScreenManager() : nullptr)
    {
        screens->Deactivate();
    }
    BuildMenu& menu = m_session->GetBuildMenu();
    if (UiSystem* ui = m_game != nullptr ? m_game->GetUiSystem() : nullptr)
    {
        ui->SetPaused(false, menu.IsInteractive(), GetGameMode() == kGameModeTutorial);
    }
    // Worked out afresh from the current player instead of restored, because the turn can move on
    // behind the screen in an online match. Opened during the local player's turn and closed
    // during a remote one's, the menu stays non-interactive.
    menu.SetInteractive(m_session->GetPlayer(m_session->GetCurrentPlayer())->IsLocalHuman());
}

// Only the state is changed after closing; the intro branch of Update then waits for the camera
// flight as in a match without a story.
void MatchController::ResumeIntoIntro()
{
    CloseScreenOverMatch();
    m_state = kMatchStateIntro;
}

void MatchController::ResetPair()
{
    m_unreadPair[0] = 0;
    m_unreadPair[1] = 0;
}

// Ownership passes to the caller. Clearing the member keeps the destructor from deleting the
// setup, and a second call returns null.
GameSetup* MatchController::TakeGameSetup()
{
    GameSetup* setup = m_gameSetup;
    m_gameSetup = nullptr;
    return setup;
}

// Reports to this one listener rather than the whole group, as do the two functions below. Before
// Construct the pointer is empty and the call does nothing.
void MatchController::NotifyNewMapsMatchWon(int32_t winner)
{
    if (m_newMapsListener.Get() != nullptr)
    {
        m_newMapsListener->OnMatchWon(winner);
    }
}

void MatchController::NotifyTitlesMatchWon(int32_t winner)
{
    if (m_titleListeners.Get() != nullptr)
    {
        m_titleListeners->OnMatchWon(winner);
    }
}

void MatchController::NotifyAchievementsMatchWon(int32_t winner)
{
    if (m_achievementListeners.Get() != nullptr)
    {
        m_achievementListeners->OnMatchWon(winner);
    }
}

// The global pauses, sounds and bindings are cleaned up first, whichever route is taken; the host
// is told where to go only at the end. Without a host the function stops after that clean-up and
// saves no progress.
void MatchController::Exit(ExitRoute route)
{
    if (m_game != nullptr)
    {
        m_game->SetAiTimeLimit(0.0f);
    }
    SetSoundGroupPaused(kSoundGroupGameWorld, false);
    // A screen over the match paused every timer; the front end's timers must not wait for the next match.
    PausableTimer::PauseAll(false);
    if (UiSystem* ui = m_game != nullptr ? m_game->GetUiSystem() : nullptr)
    {
        ui->ClearMoveIndicatorTile();
        ui->ClearBuildWalkerIndicatorTile();
        ui->ClearBuildAmmoIndicatorTile();
    }
    StopAllSounds();
    m_musicPlayer->Stop();
    DisconnectBindings();
    if (m_game == nullptr)
    {
        return;
    }
    m_game->SetPendingRequestBlocked(true);
    // The two routes that lead straight into another tutorial map skip the save; all others write
    // the player's progress before the host leaves the match.
    if (route != kExitReplayMap && route != kExitPlayNextMap)
    {
        if (SaveManager* saves = SaveManager::Instance())
        {
            saves->SavePlayerProgress();
        }
    }
    switch (route)
    {
    case kExitToMainMenu:
        m_game->LeaveToMainMenu();
        break;
    case kExitToPostGame:
        // Only this route gives the game setup away; on the others it stays with the controller
        // and is deleted in its destructor.
        m_game->LeaveToPostGame(TakeGameSetup());
        break;
    case kExitToCampaign:
        m_game->LeaveToCampaign();
        break;
    case kExitToCredits:
        m_game->LeaveToCredits();
        break;
    // From map 3, replaying starts map 3 again and the next-map route starts map 4.
    case kExitReplayMap:
        m_game->StartTutorial(m_mapIndex);
        break;
    case kExitPlayNextMap:
        m_game->StartTutorial(m_mapIndex + 1);
        break;
    case kExitToTutorial:
        m_game->LeaveToTutorial();
        break;
    }
}

// The top-level states: the boot steps behind the loading screen, the logo, the intro movie, the
// front end, the match and the one-frame routes out of it.
#include "app/Game.h"

#include "Audio/AudioProperties.h"
#include "lobby/OnlineSystem.h"
#include "ui/MoviePlayer.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SoundSystem.h"
#include "Core/Linux/FreedMemory.h"
#include "Core/Random.h"
#include "Input/GameInput.h"
#include "Movie/GFxMovieView.h"
#include "Platform/PlatformHelpers.h"
#include "match/InteractionStateMachine.h"
#include "menus/GameRoomScreen.h"
#include "menus/QueueHudController.h"
#include "model/GeneralProperties.h"
#include "model/LevelRecords.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/MatchTypes.h"
#include "online/GameSetup.h"
#include "progress/SaveManager.h"
#include "app/MatchTranscript.h"
#include "app/MenuSaveDialogs.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenWidgets.h"
#include "ui/UiSystem.h"
#include "world/LevelScene.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// The shell's input actions: 37 the left mouse button; 0 and 33 the confirm and skip actions.
constexpr uint32_t kActionLeftMouse = 37;
constexpr uint32_t kActionConfirm = 0;
constexpr uint32_t kActionSkip = 33;

bool SkipInput(const GameInput* input)
{
    return input != nullptr && (input->IsActionPressed(kActionLeftMouse) || input->IsActionDown(kActionSkip) ||
                                input->IsActionDown(kActionConfirm));
}

} // namespace

void Game::UpdateBoot()
{
    const float dt = GetFrameTime();
    // 1. The platform never asks for the disclaimer.
    if (m_loadingMovie.Get() != nullptr)
    {
        m_loadingMovie->SetVariable("_root.disclaimer._visible", GFxValue(false));
        // 2.
        m_loadingMovie->Advance(dt, 0);
    }
    // 3.
    switch (m_bootStep)
    {
    case 0:
        if (m_sceneReady && !AudioProperties::IsPending())
        {
            AudioProperties::Apply();
            StartAudio();
        }
        break;
    case 1:
        // A bank that fails to open leaves the wait with a log line, so the boot never hangs on it.
        if (AreSoundBanksLoading())
        {
            PollSoundBanks();
        }
        else
        {
            LoadMenuAndHudMovies();
        }
        break;
    case 2:
        if (m_statsReceived)
        {
            m_bootStep = 3;
        }
        break;
    case 3:
    {
        const bool hud = m_uiSystem == nullptr || m_uiSystem->IsHudMovieLoaded();
        const bool menus = m_screenManager == nullptr || m_screenManager->IsMovieLoaded();
        if (hud && menus)
        {
            ShowLogo();
        }
        break;
    }
    case 4:
        UpdateLogo();
        break;
    default:
        break;
    }
}

void Game::StartAudio()
{
    m_bootStep = 1;
    const float ratio = GetGeneralInitialVolumeSettingRatio();
    InitialiseSoundVolumes(AudioProperties::GetMasterVolume(), AudioProperties::GetSoundVolume() * ratio,
                           AudioProperties::GetMusicVolume() * ratio,
                           AudioProperties::GetAmbienceVolume() * ratio);
    // Without a record there are no banks to name; the game runs silent.
    if (AudioProperties::Get() != nullptr)
    {
        LoadWaveBank1D(AudioProperties::GetWaveBank1DName());
        LoadWaveBank3D(AudioProperties::GetWaveBank3DName());
        LoadMusicBank(AudioProperties::GetMusicBankName());
    }
}

void Game::LoadMenuAndHudMovies()
{
    if (m_screenManager != nullptr)
    {
        m_screenManager->LoadMenuMovie();
    }
    if (m_uiSystem != nullptr)
    {
        m_uiSystem->LoadHudMovie();
    }
    m_bootStep = 2;
}

void Game::ShowLogo()
{
    m_logoTime = 0.0f;
    m_logoFrame = 1;
    if (m_loadingMovie.Get() != nullptr)
    {
        m_loadingMovie->Invoke("_root.gotoAndStop", nullptr, "%s", "logoScreen");
    }
    m_bootStep = 4;
}

void Game::UpdateLogo()
{
    // 1.
    m_logoTime += GetFrameTime();
    // 2. One frame a call at most, however long the call was.
    if (m_logoTime >= kLogoFrameInterval)
    {
        ++m_logoFrame;
        m_logoTime -= kLogoFrameInterval;
        if (m_loadingMovie.Get() != nullptr)
        {
            m_loadingMovie->Invoke("logoAnimation.gotoAndStop", nullptr, "%d", m_logoFrame);
        }
    }
    // 3.
    if (m_logoFrame >= kLogoLastFrame || SkipInput(m_gameInput))
    {
        // 4.
        CreateSaveManager();
        PlayIntroMovie();
    }
}

void Game::CreateSaveManager()
{
    if (SaveManager::Instance() != nullptr)
    {
        return;
    }
    if (m_screenManager != nullptr)
    {
        m_saveDialogs = OwnedPtr<MenuSaveDialogs>(new MenuSaveDialogs(*m_screenManager));
    }
    // A game made without the settings read at start-up (a test's) takes the defaults.
    const GameSettings defaults(1280, 720);
    SaveManager::CreateInstance(m_saveDialogs.Get(), m_settings != nullptr ? *m_settings : defaults);
}

void Game::PlayIntroMovie()
{
    ResetLoadingFramesDrawn();
    m_state = kGameStateIntroMovie;
    if (m_frontEndSkipped)
    {
        return;
    }
    m_moviePlayer->Open(String("kzr_intro_movie"), GetGameLanguage());
    m_moviePlayer->Play();
    m_moviePlayer->Update(0.0f);
}

void Game::UpdateState()
{
    const float dt = GetFrameTime();
    // 1.
    if (m_onlineSystem != nullptr && m_onlineSystem->IsEnabled())
    {
        m_onlineSystem->Update(dt);
    }
    if (OnlineQueue* queue = OnlineQueue::Instance())
    {
        queue->Update(dt);
    }
    if (QueueHudController* overlay = QueueHudController::Instance())
    {
        overlay->Update(dt);
    }
    if (SaveManager* saves = SaveManager::Instance())
    {
        saves->Update(dt);
    }
    // 2.
    if (m_matchStarted)
    {
        if (m_screenManager != nullptr)
        {
            m_screenManager->Deactivate();
        }
        m_state = kGameStateInMatch;
        m_matchStarted = false;
    }
    // 3.
    switch (m_state)
    {
    case kGameStateInMatch:
        if (m_matchController.Get() != nullptr)
        {
            const InteractionStateMachine* states = m_matchController->GetInteractionStateMachine();
            const uint64_t stateUpdates = states != nullptr ? states->GetStateUpdateCount() : 0;
            m_matchController->Update();
            if (m_onlineTranscript != nullptr)
            {
                m_onlineTranscript->AfterUpdate(*this, UINT32_MAX);
            }
            if (m_computerSeat != nullptr)
            {
                m_computerSeat->Update(*m_matchController);
            }
            // When the level has loaded and play begins: the tests time a room's start by it.
            if (m_onlineTranscript != nullptr && !m_toldOnlinePlaying && m_matchController->IsPlaying())
            {
                std::fprintf(stderr, "vellmoor: online match: playing\n");
                std::fflush(stderr);
                m_toldOnlinePlaying = true;
            }
            // A match lost to the service (signed out, connection lost) sits at its notice: the
            // tests stop waiting for its results on this line.
            if (m_onlineTranscript != nullptr && !m_toldOnlineSignedOut &&
                m_matchController->GetState() == kMatchStateSignedOut)
            {
                std::fprintf(stderr, "vellmoor: online match: signed out\n");
                std::fflush(stderr);
                m_toldOnlineSignedOut = true;
            }
            // Once the results are shown the match has ended alike everywhere: its last turn and its
            // result are told.
            if (m_onlineTranscript != nullptr && m_matchController->IsInPostGame() && m_screenManager != nullptr &&
                m_screenManager->IsActive() && m_screenManager->GetCurrentScreen() == kScreenPostGameFinished)
            {
                m_onlineTranscript->Finish();
                std::fputs("}\n", stdout);
                // How many of its turns this machine's computer seat ended itself: the drawn match
                // tells a played seat from one whose turns ran out of time. A line of its own, as
                // the result line must read alike on every machine.
                if (m_computerSeat != nullptr)
                {
                    const MatchSession& session = *m_matchController->GetMatchSession();
                    for (uint32_t p = 0; p < session.GetNumPlayers(); ++p)
                    {
                        if (session.GetPlayer(p)->IsLocalHuman())
                        {
                            std::fprintf(stdout, "{\"event\":\"SeatTurns\",\"player\":%u,\"ended\":%u}\n", p,
                                         m_computerSeat->GetTurnsEnded());
                            break;
                        }
                    }
                }
                std::fflush(stdout);
                m_onlineTranscript.reset();
            }
            // Escape opens the pause menu over a match being played, unless an interaction state
            // read the keys this frame: one that takes Escape for itself (closing the debug menu,
            // leaving a move's target choice) must not pause as well.
            const bool stateReadKeys = states != nullptr &&
                                       states == m_matchController->GetInteractionStateMachine() &&
                                       states->GetStateUpdateCount() != stateUpdates;
            if (!stateReadKeys)
            {
                m_matchController->CheckPauseRequest();
            }
        }
        if (HasUnblockedRequest() && m_matchController.Get() != nullptr)
        {
            m_matchController->QuitForPendingRequest();
        }
        break;
    case kGameStateFrontEnd:
        if (HasUnblockedRequest())
        {
            HandlePendingRequest();
        }
        break;
    case kGameStateIntroMovie:
        m_moviePlayer->Update(dt);
        if (!m_moviePlayer->IsPlaying() || m_skipIntro)
        {
            m_moviePlayer->Stop();
            if (m_screenManager != nullptr)
            {
                if (m_frontEndSkipped)
                {
                    m_screenManager->BuildScreens();
                }
                else
                {
                    m_screenManager->CreateScreens();
                }
            }
            m_state = kGameStateFrontEnd;
            if (m_screenManager != nullptr)
            {
                m_screenManager->Activate();
            }
            if (m_screenManager != nullptr && !m_frontEndSkipped)
            {
                m_screenManager->GetMenuMusic().Start();
            }
        }
        // The skip takes effect in the next frame.
        if (SkipInput(m_gameInput))
        {
            m_skipIntro = true;
        }
        break;
    case kGameStateLeaveToMainMenu:
    case kGameStateLeaveToTutorialLesson:
    case kGameStateLeaveToPostGame:
    case kGameStateLeaveToCampaign:
    case kGameStateLeaveToTutorialMenu:
    case kGameStateLeaveToCredits:
    {
        const GameState leaving = m_state;
        m_matchFrameTimes.PrintAndReset(stderr);
        bool wasLocalHost = false;
        int32_t localSlot = 0;
        if (m_matchController.Get() != nullptr)
        {
            wasLocalHost = m_matchController->WasLocalHost();
            localSlot = m_matchController->GetPostGameValue();
            if (LevelScene* scene = m_matchController->GetLevelScene())
            {
                scene->DeleteSceneNodes();
            }
        }
        DeleteMatchController();
        // The match's memory was freed just now, and the allocator keeps freed memory for reuse (the
        // renderer asks it to): without this the front end and the next match sit on the last
        // match's high-water mark.
        ReturnFreedHeap();
        ScreenId screen = kScreenNone;
        switch (leaving)
        {
        case kGameStateLeaveToMainMenu:
            screen = kScreenMainMenu;
            break;
        case kGameStateLeaveToPostGame:
            screen = InstallRoomAfterMatch(wasLocalHost, localSlot) ? kScreenGameRoom : kScreenMainMenu;
            break;
        case kGameStateLeaveToCampaign:
            screen = kScreenCampaign;
            break;
        case kGameStateLeaveToTutorialMenu:
            screen = kScreenTutorialMenu;
            break;
        case kGameStateLeaveToCredits:
            screen = kScreenCredits;
            break;
        default:
            break;
        }
        FinishLeavingMatch();
        if (leaving == kGameStateLeaveToTutorialLesson)
        {
            // The menus stay inactive; the next frame enters the match.
            StartTutorialLesson(m_tutorialLesson);
        }
        else
        {
            if (m_screenManager != nullptr)
            {
                m_screenManager->Activate();
            }
            // A run that passed the menus by ends here; it has no menu to go back to.
            if (m_screenManager != nullptr && !m_frontEndSkipped)
            {
                m_screenManager->SwitchScreen(screen);
                m_screenManager->GetMenuMusic().Start();
            }
        }
        break;
    }
    default:
        break;
    }
    // 4.
    if (m_screenManager != nullptr && m_screenManager->IsActive())
    {
        m_screenManager->Update(dt);
    }
    // 5.
    UpdateSound(dt);
}

void Game::DeleteMatchController()
{
    m_computerSeat.reset();
    m_onlineTranscript.reset();
    OwnedPtr<MatchController> match = std::move(m_matchController);
}

void Game::FinishLeavingMatch()
{
    if (HasUnblockedRequest())
    {
        HandlePendingRequest();
    }
    else
    {
        m_state = kGameStateFrontEnd;
    }
}

void Game::HandlePendingRequest()
{
    // 1.
    m_state = kGameStateFrontEnd;
    if (m_pendingRequest == 1)
    {
        // 2. That screen joins the stored room.
        if (m_screenManager != nullptr)
        {
            m_screenManager->SwitchScreen(kScreenAcceptInvite);
        }
    }
    else if (m_pendingRequest == 2 && m_pendingMatchStart.Get() != nullptr)
    {
        // 3.
        if (m_screenManager != nullptr && m_screenManager->IsActive())
        {
            HideLargeDialog(m_screenManager->GetMovie());
            m_screenManager->SwitchScreen(kScreenEmpty);
        }
        if (m_onlineSystem != nullptr)
        {
            m_onlineSystem->SetEnabled(true);
        }
        OwnedPtr<PendingMatchStart> start = std::move(m_pendingMatchStart);
        const MatchSetupRecord record = DrawOnlineMatchStart(start->GetMatchId());
        Vector<int32_t> order;
        for (uint32_t i = 0; i < start->GetSlotOrder().Size(); ++i)
        {
            order.PushBack(static_cast<int32_t>(start->GetSlotOrder()[i]));
        }
        OwnedPtr<MatchController> match;
        MakeMatchController(match, start->TakeGameSetup(), order, start->GetLocalSlot(), record, start->IsLocalHost(),
                            start->GetMatchId(), 0, 0, 0);
        StartMatch(match);
    }
    // 4. Any other request does nothing here. 5.
    m_pendingRequest = 0;
}

void Game::MakeMatchController(OwnedPtr<MatchController>& out, GameSetup* setup, const Vector<int32_t>& slotOrder,
                               uint32_t localSlot, const MatchSetupRecord& record, bool localHost,
                               uint64_t matchIdentifier, int32_t hostSlot, int32_t campaignMapIndex,
                               int32_t storyPhase)
{
    out = OwnedPtr<MatchController>(new MatchController(record, storyPhase, campaignMapIndex));
    // The level scene finds its models, clips and settings in the root package.
    out->SetResourceScope(m_rootScope);
    out->SetUpFromGameSetup(this, setup, slotOrder, static_cast<int32_t>(localSlot), localHost, matchIdentifier,
                            hostSlot, campaignMapIndex);
}

void Game::StartMatch(OwnedPtr<MatchController>& owner)
{
    DeleteMatchController();
    m_matchController = std::move(owner);
    if (m_tellsOnlineTurns && m_matchController.Get() != nullptr &&
        m_matchController->GetGameMode() == kGameModeOnline && m_matchController->GetMatchSession() != nullptr)
    {
        m_toldOnlinePlaying = false;
        m_toldOnlineSignedOut = false;
        m_onlineTranscript = std::make_unique<MatchTranscript>(
            *m_matchController, std::vector<int32_t>(m_matchController->GetMatchSession()->GetNumPlayers(), -1), 0,
            false, stdout, stderr);
        m_onlineTranscript->TellAsEvents();
    }
    if (m_computerSeatLevel >= 0 && m_matchController.Get() != nullptr &&
        m_matchController->GetGameMode() == kGameModeOnline)
    {
        m_computerSeat = std::make_unique<OnlineComputerSeat>(*this, m_computerSeatLevel);
        m_matchController->SetLocalTurnsPlayedByComputer(true);
    }
    if (m_screenManager != nullptr)
    {
        m_screenManager->GetMenuMusic().FadeOut();
    }
    if (m_matchController.Get() != nullptr && m_matchController->GetMusicPlayer() != nullptr)
    {
        m_matchController->GetMusicPlayer()->BuildPlaylists(m_matchController->GetStartData().visualTheme);
    }
    m_matchStarted = true;
}

void Game::StartTutorialLesson(int32_t lesson)
{
    CreateTutorialMatch(*this, lesson);
}

WideString Game::GetPlayerName() const
{
    return ::GetPlayerName();
}

WideString Game::GetLocalisedText(const char* label) const
{
    if (m_uiSystem == nullptr)
    {
        return ToWide(String(label));
    }
    return m_uiSystem->GetLocalisedText().GetText(String(label), NoReplacements(), LocalisedText::kCurrentLanguage);
}

int32_t Game::GetSelectedTitle() const
{
    // No progress until the first load ends.
    SaveManager* saves = SaveManager::Instance();
    const PlayerProgress* progress = saves != nullptr ? saves->GetPlayerProgress() : nullptr;
    if (progress == nullptr || !progress->HasTitleSelected())
    {
        return 26;
    }
    return progress->GetSelectedTitle();
}

void Game::CreateMatch(GameSetup* setup, const MatchCreation& creation)
{
    const MatchSetupRecord record{creation.gameMode, creation.visualTheme, creation.dayNightCycleOffset};
    if (creation.gameMode == kGameModeTutorial)
    {
        // The lesson's opponent draws from this: an input script replays a lesson alike.
        Core::srand(static_cast<uint32_t>(creation.mapIndex));
    }
    OwnedPtr<MatchController> match;
    MakeMatchController(match, setup, creation.turnOrder, static_cast<uint32_t>(creation.localSlot), record,
                        creation.localHost, creation.seed, creation.hostSlot, creation.mapIndex, creation.storyStage);
    StartMatch(match);
}

void Game::StartTutorial(int32_t lesson)
{
    if (m_state == kGameStateInMatch)
    {
        m_tutorialLesson = lesson;
        m_state = kGameStateLeaveToTutorialLesson;
    }
    else if (m_state == kGameStateFrontEnd)
    {
        StartTutorialLesson(lesson);
    }
}

void Game::Leave(GameState inMatch, int32_t frontEndScreen)
{
    if (m_state == kGameStateInMatch)
    {
        m_state = inMatch;
    }
    else if (m_state == kGameStateFrontEnd && m_screenManager != nullptr)
    {
        m_screenManager->SwitchScreen(static_cast<ScreenId>(frontEndScreen));
    }
}

void Game::LeaveToMainMenu()
{
    Leave(kGameStateLeaveToMainMenu, kScreenMainMenu);
}

void Game::LeaveToCredits()
{
    Leave(kGameStateLeaveToCredits, kScreenCredits);
}

void Game::LeaveToCampaign()
{
    Leave(kGameStateLeaveToCampaign, kScreenCampaign);
}

void Game::LeaveToTutorial()
{
    Leave(kGameStateLeaveToTutorialMenu, kScreenTutorialMenu);
}

bool Game::InstallRoomAfterMatch(bool host, int32_t localSlot)
{
    // Without the match's setup the room it came from has nothing to show: the main menu.
    if (m_postGameSetup == nullptr || m_screenManager == nullptr)
    {
        return false;
    }
    GameSetup* setup = m_postGameSetup;
    m_postGameSetup = nullptr;
    // The same seats come back, nobody ready yet.
    for (uint32_t seat = 0; seat < GameSetup::kNumSlots; ++seat)
    {
        if (GameSetupPlayer* player = setup->GetSlot(seat).GetPlayer())
        {
            player->GetDetails().SetReady(false);
        }
    }
    auto* room = new GameRoomScreen(*this);
    SharedPtr<Screen> held(room);
    room->Init(*this, setup, host, localSlot, false, true);
    m_screenManager->SetScreen(kScreenGameRoom, held);
    return true;
}

void Game::LeaveToPostGame(GameSetup* setup)
{
    if (setup != m_postGameSetup)
    {
        delete m_postGameSetup;
        m_postGameSetup = setup;
    }
    m_state = kGameStateLeaveToPostGame;
}

#include "app/Game.h"

#include "Audio/AudioProperties.h"
#include "Audio/SoundSystem.h"
#include "Core/ResourceScope.h"
#include "Core/Timer.h"
#include "Particles/ParticleRenderer.h"
#include "Render/PostFX.h"
#include "online/OnlineSystem.h"
#include "world/WorldRecords.h"
#include "Input/GameInput.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "menus/QueueHudController.h"
#include "ai/AiThreadJob.h"
#include <chrono>
#include <thread>

#include "model/GeneralProperties.h"
#include "online/GameSetup.h"
#include "ui/ScreenManager.h"

Game::Game()
{
    for (OwnedPtr<MotherBrain>& brain : m_brains)
    {
        brain = OwnedPtr<MotherBrain>(new MotherBrain());
        brain->SetListener(this);
    }
}

Game::Game(RenderDevice* device, uint32_t backBufferWidth, uint32_t backBufferHeight) : Game()
{
    m_device = device;
    m_backBufferWidth = backBufferWidth;
    m_backBufferHeight = backBufferHeight;
    m_frameTimer = CreateTimer(false);
    CreateRenderTargets();
}

void Game::CreateRenderTargets()
{
    RenderTargetPool* pool = m_device != nullptr ? m_device->GetRenderTargetPool() : nullptr;
    if (pool == nullptr)
    {
        return;
    }
    const RenderTarget& backBuffer = m_device->GetBackBufferTarget();
    m_renderTarget = pool->Acquire(NewRandomId(), backBuffer.GetWidth(), backBuffer.GetHeight(), kTargetFormatRgba8,
                                   static_cast<uint32_t>(m_multisampleType), 1);
}

void Game::ReleaseRenderTargets()
{
    RenderTargetPool* pool = m_device != nullptr ? m_device->GetRenderTargetPool() : nullptr;
    if (pool != nullptr && m_renderTarget.IsLoaded())
    {
        pool->Release(m_renderTarget);
    }
    m_renderTarget.Reset();
}

void Game::OnMatchStartReceived(PendingMatchStart*& start)
{
    m_pendingMatchStart = OwnedPtr<PendingMatchStart>(start);
    start = nullptr;
    m_pendingRequest = 2;
}

namespace
{
// Frame-timer time of the last frame the boot limiter let through.
float g_lastBootFrame = 0.0f;
} // namespace

void Game::Update()
{
    if (m_frameTimer != nullptr)
    {
        m_frameTimer->Tick();
    }
    if (m_gameInput != nullptr)
    {
        m_gameInput->Forward(m_frameTimer != nullptr ? m_frameTimer->GetDelta() : 0.0f);
        // The interface sets it again later in the frame while the pointer is over it.
        m_gameInput->SetMouseOverUi(false);
    }
    if (m_state == kGameStateBoot)
    {
        UpdateBoot();
    }
    else
    {
        // A long or broken frame counts as one second.
        const float delta = m_frameTimer != nullptr ? m_frameTimer->GetDelta() : 0.0f;
        UpdateSound(delta <= 1.0f ? delta : 1.0f);
    }
}


void Game::UpdateBoot()
{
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
    // The menu and HUD movies are not loaded yet; the boot stops here until they are.
    m_bootStep = 2;
}

void Game::Draw()
{
    m_frameRendered = true;
    if (m_state == kGameStateBoot && m_frameTimer != nullptr)
    {
        const float now = m_frameTimer->GetTime();
        m_frameRendered = now - g_lastBootFrame >= 0.033333335f;
        if (m_frameRendered)
        {
            g_lastBootFrame = now;
        }
    }
    if (!m_frameRendered || m_device == nullptr)
    {
        return;
    }
    m_device->BeginScene();
    if (m_state == kGameStateBoot)
    {
        m_frameTimer->Tick();
    }
    m_device->EndScene();
}

Game::~Game()
{
    // No planning thread may outlive the brains it writes.
    std::vector<AiThreadJob*> jobs;
    {
        std::lock_guard<std::mutex> hold(m_aiJobsLock);
        jobs.swap(m_aiJobs);
    }
    for (AiThreadJob* job : jobs)
    {
        job->DetachFromGame();
    }
    QueueHudController::Destroy();
    OnlineQueue::DestroyInstance();
    ReleaseRenderTargets();
    delete m_postGameSetup;
    m_postFX = OwnedPtr<PostFX>();
    m_particleRenderer = OwnedPtr<ParticleRenderer>();
    m_arrowGeometry.Reset();
    m_arrowMaterials.Reset();
    m_redArrowMaterials.Reset();
    // Drops everything the root package and the set-up filed under it.
    delete m_rootScope;
    m_rootScope = nullptr;
    m_scene.Reset();
    m_onlineSystem = nullptr;
    m_ownedOnlineSystem = OwnedPtr<OnlineSystem>();
    delete m_frameTimer;
}

void Game::OnThinkStarted(MotherBrain&)
{
}

int32_t Game::OnThinkTick(MotherBrain& brain)
{
    const int32_t budget = m_aiBudget.fetch_sub(1, std::memory_order_relaxed) - 1;
    const float t = brain.GetElapsedSeconds();
    if (GetAiTimeLimit() < t || (IsOnlineAi() && budget == 0))
    {
        brain.Cancel();
    }
    else if (t < 3.0f && m_aiYields.load(std::memory_order_relaxed))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 1;
}

void Game::OnThinkEnded(MotherBrain&)
{
}

void Game::AddAiJob(AiThreadJob* job)
{
    std::lock_guard<std::mutex> hold(m_aiJobsLock);
    m_aiJobs.push_back(job);
}

void Game::RemoveAiJob(AiThreadJob* job)
{
    std::lock_guard<std::mutex> hold(m_aiJobsLock);
    for (size_t i = 0; i < m_aiJobs.size(); ++i)
    {
        if (m_aiJobs[i] == job)
        {
            m_aiJobs.erase(m_aiJobs.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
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

void Game::StartTutorial(int32_t lesson)
{
    if (m_state == kGameStateInMatch)
    {
        m_tutorialLesson = lesson;
        m_state = kGameStateLeaveToTutorialLesson;
    }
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

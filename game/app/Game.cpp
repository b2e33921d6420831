#include "app/Game.h"

#include "online/GameSetup.h"
#include "ui/ScreenManager.h"

Game::~Game()
{
    delete m_postGameSetup;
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

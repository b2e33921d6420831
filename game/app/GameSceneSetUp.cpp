#include "app/Game.h"

void Game::LoadPackage(const String&)
{
}

void Game::OnPackageLoaded()
{
    SetUpScene();
    m_sceneReady = true;
}

void Game::SetUpScene()
{
}

void Game::SetUpParticleRenderer(ResourceScope*)
{
}

void Game::SetUpCollisionShapes()
{
}

void Game::SetMultisample(int32_t type)
{
    m_multisampleType = type;
}

// The root package's load and what follows it.
#include "app/Game.h"

#include "Audio/AudioProperties.h"
#include "Core/Delegate.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "model/GameProperties.h"
#include "ui/UiSystem.h"

#include <cstdio>

void Game::LoadPackage(const String& packageFileName)
{
    delete m_rootScope;
    m_rootScope = ResourceScope::Create(HashedName("Game").Value());
    // A missing package leaves the boot waiting on its loading screen.
    std::FILE* probe = std::fopen(packageFileName.Text(), "rb");
    if (probe == nullptr)
    {
        return;
    }
    std::fclose(probe);
    ::LoadPackage(m_rootScope, packageFileName.Text(), MakeDelegate(this, &Game::OnPackageLoaded), m_device);
}

void Game::OnPackageLoaded()
{
    // The bare form (tests) has no scope: its records are set by hand.
    if (m_rootScope != nullptr)
    {
        LoadGameProperties(m_rootScope);
        AudioProperties::Request(m_rootScope);
        if (m_uiSystem != nullptr)
        {
            m_uiSystem->LoadStringTables(m_rootScope);
        }
    }
    m_sceneReady = true;
}

/*
 * Sets up the managers and record types a package needs, then loads the package without a window.
 * The constructor must register the types before Load can read records of them. Load starts the
 * read, pumps the file system until a callback reports the end, and then reads the game's
 * properties from the filled scope.
 */
#include "MatchRunner/HeadlessContent.h"

#include "Audio/AudioProperties.h"
#include "Core/Delegate.h"
#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/Linux/DataFolder.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "Render/NullRenderServices.h"
#include "events/GameCommandFactory.h"
#include "model/GameProperties.h"
#include "progress/SaveManager.h"
#include "world/Vegetation.h"

#include <chrono>
#include <thread>

namespace
{
class PackageLoadWait
{
public:
    void OnLoaded() { loaded = true; }
    bool loaded = false;
};
} // namespace

std::string DefaultRootPackage(const char* programPath)
{
    std::string folder = FindDataFolder();
    if (folder.empty())
    {
        // Started as "build/bin/tool" this gives "build/bin/../data"; a bare name or a null path
        // gives "./../data".
        const std::string path = programPath != nullptr ? programPath : "";
        const size_t slash = path.rfind('/');
        folder = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/../data";
    }
    return folder + "/KZRGame.OstrinResourcePC_Linux";
}

HeadlessContent::HeadlessContent()
{
    FileSystem::Create();
    StringTableManager::Create();
    SerialisableManager::Create();
    RegisterGamePropertyTypes();
    // Every class in the package must be known to load it, the audio record's, the day's look and
    // the effects' too, in the game's order.
    RegisterAudioTypes();
    RegisterWorldRecordTypes();
    RegisterParticleTypes();
    RegisterCommandTypes();
    // No dialogs and no saving: a headless run leaves no progress files.
    SaveManager::CreateInstance(nullptr, GameSettings(1280, 720));
    SaveManager::Instance()->DisableSaving();
    // The package's models, materials and textures load as records; nothing is drawn.
    m_render = std::make_unique<NullRenderServices>();
}

HeadlessContent::~HeadlessContent()
{
    // The scope's records were loaded with the render device, so they go before m_render. The
    // managers follow in the reverse of their creation.
    SaveManager::DestroyInstance();
    delete m_scope;
    m_render.reset();
    SerialisableManager::Destroy();
    StringTableManager::Destroy();
    FileSystem::Destroy();
}

bool HeadlessContent::Load(const std::string& package, const char* tool, std::FILE* err)
{
    // Opened only to report a bad path at once, while a scope from an earlier Load is still
    // untouched.
    std::FILE* probe = std::fopen(package.c_str(), "rb");
    if (probe == nullptr)
    {
        std::fprintf(err, "%s: cannot open the root package '%s' (build the content target)\n", tool,
                     package.c_str());
        return false;
    }
    std::fclose(probe);
    // A second Load ends the earlier scope, so pointers taken from GetScope before it are no
    // longer valid. After a load that timed out GetScope is still not null: go by the return
    // value.
    delete m_scope;
    m_scope = ResourceScope::Create(HashedName("Game").Value());
    PackageLoadWait load;
    LoadPackage(m_scope, package.c_str(), MakeDelegate(&load, &PackageLoadWait::OnLoaded), m_render->GetDevice());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The flag is set by OnLoaded; without the Update calls here the wait could run its full 120
    // seconds.
    while (!load.loaded && std::chrono::steady_clock::now() < deadline)
    {
        FileSystem::Update();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (!load.loaded)
    {
        std::fprintf(err, "%s: the root package '%s' did not load\n", tool, package.c_str());
        return false;
    }
    LoadGameProperties(m_scope);
    return true;
}

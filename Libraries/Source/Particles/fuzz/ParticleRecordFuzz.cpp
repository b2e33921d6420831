// Fuzzer bytes as a resource package of particle records, loaded as the game loads it; every effect
// record that survives the load is then built and run for a second of frames.
#include "Core/fuzz/PackageFuzzHarness.h"

#include "Particles/ParticleModule.h"
#include "Particles/ParticleSystem.h"
#include "Particles/ParticleSystemConfiguration.h"

namespace
{
void RunEffects(const ResourceScope* scope)
{
    ScopeTable* tables = SerialisableManager::Get()->FindScopeTable(scope->GetId());
    if (tables == nullptr)
    {
        return;
    }
    for (auto group = tables->GetGroups().begin(); group != tables->GetGroups().end(); ++group)
    {
        HashMap<uint64_t, ResourceHandle>& entries = group.Value()->GetEntries();
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        {
            auto* configuration = ReflectedCast<ParticleSystemConfiguration>(GetSerialisableObject(entry.Value()));
            if (configuration == nullptr)
            {
                continue;
            }
            ParticleSystem system(configuration);
            for (int frame = 0; frame < 30 && system.IsAlive(); ++frame)
            {
                SetParticleQuality(frame % 3);
                system.Update(frame % 5 == 0 ? 0.25f : 1.0f / 30.0f);
                system.GetParticleCount();
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace PackageFuzz;
    FILE* out = std::fopen(FilePath().c_str(), "wb");
    if (out == nullptr)
    {
        std::abort();
    }
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    __lsan_disable();
    SetFatalErrorHandler(&Stop);
    FileSystem::Create();
    StringTableManager::Create();
    SerialisableManager::Create();
    RegisterParticleTypes();
    ResourceScope* scope = ResourceScope::Create(HashText("Game"));
    Completion completion;
    try
    {
        LoadPackage(scope, FilePath().c_str(), MakeDelegate(&completion, &Completion::OnLoaded), nullptr);
        auto start = std::chrono::steady_clock::now();
        while (!completion.done)
        {
            FileSystem::Update();
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
            {
                std::abort();
            }
        }
        RunEffects(scope);
    }
    catch (const FatalStop&)
    {
    }
    delete scope;
    SerialisableManager::Destroy();
    StringTableManager::Destroy();
    FileSystem::Destroy();
    __lsan_enable();
    return 0;
}

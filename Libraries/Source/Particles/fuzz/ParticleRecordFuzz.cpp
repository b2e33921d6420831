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

void RegisterKinds()
{
    RegisterParticleTypes();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PackageFuzz::LoadBytesWith(nullptr, 0, data, size, &RegisterKinds, &RunEffects);
    return 0;
}

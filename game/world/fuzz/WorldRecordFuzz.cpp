// Fuzzer bytes as a resource package of presentation records, loaded as the game loads it; every
// record that survives the load is then read as the level scene and the tile nodes read it.
#include "Core/fuzz/PackageFuzzHarness.h"

#include "Core/Random.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "world/Vegetation.h"
#include "world/WorldRecords.h"

namespace
{
// Walks the scope's table group by group and tries each object as the kinds read here. The results
// are thrown away; the point is that the reads run on whatever the bytes produced.
void ReadRecords(const ResourceScope* scope)
{
    ScopeTable* tables = SerialisableManager::Get()->FindScopeTable(scope->GetId());
    // A scope without a table has no records to read.
    if (tables == nullptr)
    {
        return;
    }
    // Seeding again on each call starts every input from the same random state, so the same bytes
    // can be replayed with the same choices.
    Core::srand(1);
    for (auto group = tables->GetGroups().begin(); group != tables->GetGroups().end(); ++group)
    {
        HashMap<uint64_t, ResourceHandle>& entries = group.Value()->GetEntries();
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        {
            ReflectedObject* object = GetSerialisableObject(entry.Value());
            // Takes both ends of the range 0 to 1, a point inside it and a point beyond either
            // end.
            for (float time : {-1.0f, 0.0f, 0.37f, 1.0f, 2.0f})
            {
                float value = 0.0f;
                Vector3 rgb;
                Colour colour;
                if (auto* settings = ReflectedCast<PostProcessSettings>(object))
                {
                    settings->GetBloomIntensity(time, value);
                    settings->GetBrightPassTreshold(time, value);
                    settings->GetNoiseIntensity(time, value);
                    settings->GetSoftLightBlendColour1(time, rgb);
                    settings->GetSoftLightBlendColour2(time, rgb);
                    settings->GetFogColour(time, rgb);
                    settings->GetCloudColour(time, colour);
                    for (const LightCurve* light :
                         {settings->GetSunLight(), settings->GetFillLight(), settings->GetAmbientLight()})
                    {
                        // Any of the three lights may be none, independently of the others.
                        if (light != nullptr)
                        {
                            light->Evaluate(time, rgb, value);
                        }
                    }
                }
                // Light curves in the table are also read by themselves, which covers those that
                // no settings record refers to. One that is referred to gets read both ways.
                if (auto* light = ReflectedCast<LightCurve>(object))
                {
                    light->Evaluate(time, rgb, value);
                }
            }
            // Vegetation does not depend on the time, so it stays outside the time loop.
            if (auto* vegetation = ReflectedCast<Vegetation>(object))
            {
                const VegetationMappingTable& table = vegetation->GetMappingTable();
                // The cast is there for iteration through the non-const begin and end; the loop
                // reads keys and writes nothing to the table.
                auto& keys = const_cast<VegetationMappingTable&>(table);
                for (auto key = keys.begin(); key != keys.end(); ++key)
                {
                    Vector<VegetationPlacement> placements;
                    vegetation->ChooseModels(placements, key.Key());
                }
            }
        }
    }
}

// LightCurve has no line of its own because PostProcessSettings registers it.
void RegisterKinds()
{
    Vegetation::RegisterProperties();
    PostProcessSettings::RegisterProperties();
    CameraSettings::RegisterProperties();
    RegisterParticleTypes();
}
} // namespace

// The harness receives registration and reading as callbacks. Zero is what libFuzzer expects after
// an input has been run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PackageFuzz::LoadBytesWith(nullptr, 0, data, size, &RegisterKinds, &ReadRecords);
    return 0;
}

// Test support: every record type of the root package (and of the models package, a part of it)
// registered in the game's start-up order, so a test loads the package as the game does. Call it
// after SerialisableManager::Create; the clips, scenes and materials need their managers as well
// (NullRenderServices, or the fixture's own, created before this as the game does).
#pragma once

#include "Audio/AudioProperties.h"
#include "Input/InputControllerConfiguration.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "model/GameProperties.h"
#include "world/Vegetation.h"

inline void RegisterRootPackageTypes()
{
    RegisterGamePropertyTypes();
    RegisterAudioTypes();
    RegisterInputControllerConfiguration();
    RegisterWorldRecordTypes();
    // The game registers the effects' types when it sets the particles up, after the records'.
    RegisterParticleTypes();
}

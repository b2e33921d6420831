#include "Registrations.h"

#include "Audio/AudioProperties.h"
#include "Core/Serialisable.h"
#include "Input/InputControllerConfiguration.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "model/GameProperties.h"
#include "world/Vegetation.h"

PackerTypes::PackerTypes()
{
    SerialisableManager::Create();
    // The game's registration functions are called here, in the game's own start-up order, as the
    // record types arrive (the configuration and level records first).
    RegisterGamePropertyTypes();
    RegisterAudioTypes();
    RegisterInputControllerConfiguration();
    Vegetation::RegisterProperties();
    PostProcessSettings::RegisterProperties();
    CameraSettings::RegisterProperties();
    RegisterParticleTypes();
}

PackerTypes::~PackerTypes()
{
    SerialisableManager::Destroy();
}

#include "Registrations.h"

#include "Core/Serialisable.h"
#include "model/GameProperties.h"

PackerTypes::PackerTypes()
{
    SerialisableManager::Create();
    // The game's registration functions are called here, in the game's own start-up order, as the
    // record types arrive (the configuration and level records first).
    RegisterGamePropertyTypes();
}

PackerTypes::~PackerTypes()
{
    SerialisableManager::Destroy();
}

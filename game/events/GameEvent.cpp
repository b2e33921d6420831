/*
 * Ties events into reflection through one descriptor, built on first use below the root's, and
 * drops each event from the object registry on destruction.
 */
#include "events/GameEvent.h"

#include "Core/ObjectRegistry.h"
#include "Core/PropertyRegistrar.h"

GameEvent::~GameEvent()
{
    ObjectRegistry::Remove(this);
}

TypeDescriptor& GameEvent::Descriptor()
{
    static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), nullptr);
    return descriptor;
}

void GameEvent::RegisterProperties()
{
    PropertyRegistrar<GameEvent>().Value("event_type", &GameEvent::GetEventTypeValue,
                                         &GameEvent::SetEventTypeValue);
}

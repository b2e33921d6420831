/*
 * Holds the default behaviour: cues go straight to the sound functions, and each Null() hands out
 * one shared object, built on first use, so callers get a reference and need no null test.
 */
#include "match/InteractionServices.h"

#include "Audio/SoundCues.h"
#include "events/ActionContext.h"
#include "match/DebugMenuServices.h"

void InteractionServices::PlayMenuCue(int32_t index)
{
    PlayMenuSound(index);
}

void InteractionServices::PlayInterfaceCue(const char* name)
{
    PlayInterfaceSound(name);
}

InteractionServices& InteractionServices::Null()
{
    static InteractionServices services;
    return services;
}

DebugMenuServices& InteractionServices::GetDebugMenuServices()
{
    return DebugMenuServices::Null();
}

DebugMenuServices& DebugMenuServices::Null()
{
    static DebugMenuServices services;
    return services;
}

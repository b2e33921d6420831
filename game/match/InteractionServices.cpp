#include "match/InteractionServices.h"

#include "Audio/SoundCues.h"
#include "events/ActionContext.h"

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

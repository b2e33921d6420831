/*
 * Owns the one animation manager and ties its lifetime to the track type registry and the section
 * loader that depend on it.
 */
#include "Render/AnimationManager.h"

#include "Render/Animation.h"
#include "Render/AnimationSectionLoader.h"

namespace
{
AnimationManager* s_animationManager = nullptr;
} // namespace

ResourceHandle AnimationGroup::CreateAnimation(uint64_t id)
{
    ResourceHandle handle(new ResourceEntryOf<Animation>(new Animation(id)));
    Store(id, handle);
    return handle;
}

void CreateAnimationManager()
{
    if (s_animationManager == nullptr)
    {
        s_animationManager = new AnimationManager();
    }
    CreateAnimationTrackTypeRegistry();
    RegisterAnimationSectionLoader();
}

void DestroyAnimationManager()
{
    // The loader goes first because its callbacks use the manager without a null check.
    UnregisterAnimationSectionLoader();
    DestroyAnimationTrackTypeRegistry();
    delete s_animationManager;
    s_animationManager = nullptr;
}

AnimationManager* GetAnimationManager()
{
    return s_animationManager;
}

ResourceHandle FindAnimation(const ResourceScope* scope, uint64_t nameHash)
{
    if (s_animationManager == nullptr || scope == nullptr)
    {
        return ResourceHandle();
    }
    // The name hash serves as both group id and resource id. An entry found but not loaded is
    // answered as an empty handle.
    ResourceHandle found = s_animationManager->Find(scope, nameHash, nameHash);
    return found.IsLoaded() ? found : ResourceHandle();
}

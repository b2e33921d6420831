#pragma once
// The resource table of animations: scope id -> group id -> AnimationGroup, and the look-up by
// animation name with the usual group and parent-package fallbacks.

#include "Core/ResourceEntry.h"
#include "Core/ResourceManager.h"

#include <cstdint>

class Animation;
class ResourceScope;

class AnimationGroup : public ResourceGroup
{
public:
    // A new empty animation under the id, replacing one held before; answers its entry.
    ResourceHandle CreateAnimation(uint64_t id);
};

class AnimationManager : public ResourceManager
{
protected:
    ResourceGroup* NewGroup() override { return new AnimationGroup(); }
};

void CreateAnimationManager();
void DestroyAnimationManager();
// Null before CreateAnimationManager and after DestroyAnimationManager.
AnimationManager* GetAnimationManager();

// The animation named nameHash in group nameHash of the scope, then group 0, then the same in the
// parent scopes; an empty handle when nothing loaded is found (or no manager exists).
ResourceHandle FindAnimation(const ResourceScope* scope, uint64_t nameHash);

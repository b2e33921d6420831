#pragma once
// One-shot particle effects started on a tile: take-over, cannon fire and impact, drops, builds,
// carrier pick-up and drop-off. Most exist once per faction; the configuration's name is a pattern
// filled with the faction's frame name ("Neutral" for any index outside 0 to 3).

#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Render/SceneNode.h"

#include <cstdint>

class EffectNode;
class ParticleScene;
class ResourceScope;

// Where the effect hangs below the tile's node.
enum WorldEffectParent : uint32_t
{
    kEffectAtTileRoot = 0,
    kEffectAtCannonBarrack = 1,
    kEffectAtHarvester = 2,
    kEffectAtWalker = 3,
};

struct WorldEffectSpawn
{
    const char* configurationPattern;
    const char* nodeName;
    WorldEffectParent parent;
};

// The configuration name of the pattern for the faction, as the particle resources know it.
String MakeWorldEffectName(const char* pattern, int32_t faction);

// Starts the effect below the parent; nothing (null) without a parent.
EffectNode* SpawnWorldEffect(SceneNode* parent, const ResourceScope* scope, const WorldEffectSpawn& spawn,
                             int32_t faction, const SharedPtr<ParticleScene>& particles);

// The child if it still hangs below the parent, else null. The scene deletes an effect node once its
// particles are gone, a stopped trail of an earlier shot or carrier may still carry the same name,
// and a later node may be made at a deleted one's address, so a held effect node is only used
// after this check.
SceneNode* FindLiveChild(const SceneNode* parent, const SceneNodeRef& child);

/*
 * Starts faction-dependent particle effects below a scene node and checks later whether a held
 * node is still there. SpawnWorldEffect turns the pattern and faction into a two-part
 * configuration name for the new effect node.
 */
#include "world/WorldEffects.h"

#include "Core/HashedName.h"
#include "Particles/EffectNode.h"
#include "Render/SceneNode.h"
#include "world/SceneNames.h"

String MakeWorldEffectName(const char* pattern, int32_t faction)
{
    return FormatFactionName(String(pattern), faction);
}

EffectNode* SpawnWorldEffect(SceneNode* parent, const ResourceScope* scope, const WorldEffectSpawn& spawn,
                             int32_t faction, const SharedPtr<ParticleScene>& particles)
{
    if (parent == nullptr)
    {
        return nullptr;
    }
    const FactionEffectName name = MakeFactionName(String(spawn.configurationPattern), faction);
    return AddEffectNode(parent, HashedName(spawn.nodeName), scope,
                         ParticleConfigurationName{name.first.Value(), name.second.Value()}, particles);
}

SceneNode* FindLiveChild(const SceneNode* parent, const SceneNodeRef& child)
{
    if (parent == nullptr || child.node == nullptr)
    {
        return nullptr;
    }
    for (SceneNode* node : parent->GetChildren())
    {
        // The held pointer is compared, not followed: the serial is read from a node in the
        // parent's current list, so a deleted child is not touched.
        if (node == child.node && node->GetSerial() == child.serial)
        {
            return node;
        }
    }
    return nullptr;
}

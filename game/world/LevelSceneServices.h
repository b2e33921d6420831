#pragma once
// What a tile node needs of the level scene it lives in. The scene builds its tile nodes and the
// nodes call back into it; this narrow side lets each be built and tested without the other.

#include "Core/SharedPtr.h"

#include <cstdint>

class CollisionWorld;
class MatchSession;
class ParticleScene;
class ResourceScope;
class Scene;
class Vegetation;

class LevelSceneServices
{
public:
    virtual ~LevelSceneServices() = default;

    // The level's scene: tile nodes create their nodes through it and hand it the nodes to detach
    // at its next transform update.
    virtual Scene* GetScene() const = 0;
    // Where collapse effects run; null when the level has none (the effects are then skipped).
    virtual ParticleScene* GetParticleScene() const = 0;
    // The same scene shared with the effect nodes that run in it; empty where effects are skipped.
    virtual SharedPtr<ParticleScene> GetSharedParticleScene() const { return SharedPtr<ParticleScene>(); }
    // The match's scope: model scenes, clips, materials and collision shapes are found here.
    virtual const ResourceScope* GetResourceScope() const = 0;
    // The match's collision world, which the pick shapes of the tiles join.
    virtual CollisionWorld* GetCollisionWorld() const = 0;
    // The level's vegetation record; null when the level has none (tiles then stay bare).
    virtual Vegetation* GetVegetation() const = 0;
    // 0, 1 or 2: the material suffix empty, "_snow" or "_rock".
    virtual int32_t GetVisualTheme() const = 0;
    // Owners, factions, the current player and the build menu of the running match.
    virtual MatchSession* GetMatchSession() const = 0;
    // The match's frame time: every clip of a tile advances by it (0 while paused).
    virtual float GetFrameSeconds() const = 0;

    // The light lists of the day and night cycle: a tile joins them as it builds a structure or a
    // walker model and leaves them when its model is rebuilt or its walker removed.
    virtual void AddHarvesterLight(uint32_t tileIndex) = 0;
    virtual void RemoveHarvesterLight(uint32_t tileIndex) = 0;
    virtual void AddCannonBarrackLight(uint32_t tileIndex) = 0;
    virtual void RemoveCannonBarrackLight(uint32_t tileIndex) = 0;
    virtual void AddWalkerLight(uint32_t tileIndex) = 0;
    virtual void RemoveWalkerLight(uint32_t tileIndex) = 0;
};

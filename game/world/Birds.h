#pragma once
// Birds crossing the level along the routes of the model scene "bird_locators", and the burst a
// bird part makes when it is clicked or touched by a shell or a carrier while the two modifier
// actions are held.

#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>
#include <random>

class ClipPlayer;
class ParticleScene;
class ResourceScope;
class SceneNode;

struct BirdRoute
{
    SceneNode* begin = nullptr;
    SceneNode* end = nullptr;
};

// Routes 0, 1, 2, ... of "bird_begin_{n}" and "bird_end_{n}" below the root: a number with one of
// the two nodes is skipped, the first number with neither ends the search.
Vector<BirdRoute> FindBirdRoutes(SceneNode* root);

struct Bird
{
    SceneNode* node = nullptr;
    Vector3 velocity;
    float timeLeft = 0.0f;
    ClipPlayer* clip = nullptr;

    Bird() = default;
    ~Bird();
    Bird(const Bird&) = delete;
    Bird& operator=(const Bird&) = delete;
};

struct BirdSettings
{
    float intervalMin = 0.0f;
    float intervalMax = 0.0f;
    float speedMin = 0.0f;
    float speedMax = 0.0f;
};
// From the general properties.
BirdSettings GetBirdSettings();

class BirdFlock
{
public:
    BirdFlock() = default;
    BirdFlock(const BirdFlock&) = delete;
    BirdFlock& operator=(const BirdFlock&) = delete;

    // The routes of "bird_locators", instantiated under the root; the birds are clones of "bird_model".
    void SetUp(const ResourceScope* scope, SceneNode* root);
    // Routes made by the caller (the locators already in the scene).
    void SetRoutes(const ResourceScope* scope, SceneNode* root, const Vector<BirdRoute>& routes);
    // One frame: at most one new bird, then every bird moves or leaves at its route's end.
    void Update(float dt, const BirdSettings& settings, std::minstd_rand& random);
    // Every visible part of a bird whose box overlaps the node's bursts.
    void Hit(const SceneNode& node, const SharedPtr<ParticleScene>& particles);
    // Every part whose screen box holds the point, with the box wholly on screen.
    template <typename Test> void Pick(Test&& contains, const SharedPtr<ParticleScene>& particles);

    const Vector<BirdRoute>& GetRoutes() const { return m_routes; }
    const Vector<SharedPtr<Bird>>& GetBirds() const { return m_birds; }
    float GetSpawnTime() const { return m_spawnTime; }
    float GetSpawnInterval() const { return m_spawnInterval; }
    uint32_t GetExplosions() const { return m_explosions; }

    // The parts of a bird: the transform children of its "bird_TRANSFORM".
    static Vector<SceneNode*> GetParts(SceneNode* bird);
    // Hides the part's visible meshes and starts the burst and its sounds; false when nothing of the
    // part was visible any more (a part bursts once).
    bool Explode(SceneNode* part, const SharedPtr<ParticleScene>& particles, bool fromCollision);

private:
    void Spawn(const BirdSettings& settings, std::minstd_rand& random);

    const ResourceScope* m_scope = nullptr;
    SceneNode* m_root = nullptr;
    Vector<BirdRoute> m_routes;
    Vector<SharedPtr<Bird>> m_birds;
    float m_spawnTime = 0.0f;
    float m_spawnInterval = -1.0f;
    uint32_t m_explosions = 0;
};

template <typename Test> void BirdFlock::Pick(Test&& contains, const SharedPtr<ParticleScene>& particles)
{
    for (uint32_t i = 0; i < m_birds.Size(); ++i)
    {
        for (SceneNode* part : GetParts(m_birds.At(i)->node))
        {
            if (contains(*part))
            {
                Explode(part, particles, false);
            }
        }
    }
}

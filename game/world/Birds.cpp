/*
 * Sends birds along straight routes between pairs of locator nodes and lets their parts burst when
 * hit or picked. Routes are set first, then each Update may spawn one bird, moves those in flight
 * and drops those whose time is up. A bird's velocity and flight time are fixed when it spawns, so
 * the route is not consulted again. Hit, and Pick in the header, both end in Explode, which hides
 * meshes but leaves the bird in the flock until its flight ends.
 */
#include "world/Birds.h"

#include "Audio/AudioProperties.h"
#include "Audio/SoundContainer.h"
#include "Core/Format.h"
#include "Core/HashedName.h"
#include "Particles/EffectNode.h"
#include "Render/MeshInstanceNode.h"
#include "Render/SceneNode.h"
#include "model/GeneralProperties.h"
#include "world/ClipPlayer.h"
#include "world/SceneInstancing.h"

namespace
{
// Puts the number into the pattern and looks the result up by hash: "bird_end_{0}" with 2 searches
// for "bird_end_2".
SceneNode* FindNumbered(SceneNode* root, const char* pattern, uint32_t number)
{
    Format name(pattern);
    return FindSceneNodeByName(root, HashedName(name.Arg(number).Text()));
}

// An empty or reversed range gives a and leaves the generator untouched; the distribution itself
// requires a not to exceed b.
float Between(std::minstd_rand& random, float a, float b)
{
    return b > a ? std::uniform_real_distribution<float>(a, b)(random) : a;
}

void PlayBirdSound3D(const char* name, const Vector3& position)
{
    SharedPtr<SoundContainer3D> sound(new SoundContainer3D(FindSound3D(HashedName(name))));
    PlaySoundAt(sound, position, false, false, 1.0f, 0.0f);
}

void PlayBirdSound1D(const char* name)
{
    SharedPtr<SoundContainer1D> sound(new SoundContainer1D(FindSound1D(HashedName(name)), false, 0));
    PlaySound(sound, false, 1.0f, 0.0f);
}
} // namespace

Vector<BirdRoute> FindBirdRoutes(SceneNode* root)
{
    Vector<BirdRoute> routes;
    if (root == nullptr)
    {
        return routes;
    }
    // With both nodes for 0 and 2 but only a begin node for 1, the result is two routes and the
    // search stops at 3.
    for (uint32_t i = 0;; ++i)
    {
        SceneNode* begin = FindNumbered(root, "bird_begin_{0}", i);
        SceneNode* end = FindNumbered(root, "bird_end_{0}", i);
        if (begin == nullptr && end == nullptr)
        {
            break;
        }
        if (begin != nullptr && end != nullptr)
        {
            routes.PushBack(BirdRoute{begin, end});
        }
    }
    return routes;
}

// The bird owns its clip but not its node, which Update takes out of the scene. The destructor is
// defined here because the header only declares ClipPlayer, and delete needs the full type.
Bird::~Bird()
{
    delete clip;
}

BirdSettings GetBirdSettings()
{
    // Without general properties everything stays 0, and a speed of 0 makes Spawn return before it
    // creates a bird.
    BirdSettings settings;
    if (g_generalProperties != nullptr)
    {
        settings.intervalMin = GetGeneralBirdsSpawnIntervalMin();
        settings.intervalMax = GetGeneralBirdsSpawnIntervalMax();
        settings.speedMin = GetGeneralBirdsSpeedMin();
        settings.speedMax = GetGeneralBirdsSpeedMax();
    }
    return settings;
}

void BirdFlock::SetUp(const ResourceScope* scope, SceneNode* root)
{
    // The locators must be in the scene before FindBirdRoutes searches below the root for them.
    InstantiateVisualScene(scope, root, "bird_locators");
    SetRoutes(scope, root, FindBirdRoutes(root));
}

void BirdFlock::SetRoutes(const ResourceScope* scope, SceneNode* root, const Vector<BirdRoute>& routes)
{
    // The route list is copied, but scope, root and the route nodes are kept as plain pointers and
    // must stay valid while the flock spawns birds.
    m_scope = scope;
    m_root = root;
    m_routes = routes;
}

void BirdFlock::Spawn(const BirdSettings& settings, std::minstd_rand& random)
{
    // Needs at least one route, which Update checks: with none, count - 1 would wrap round to the
    // largest uint32_t.
    const uint32_t count = static_cast<uint32_t>(m_routes.Size());
    const BirdRoute& route =
        m_routes.At(std::uniform_int_distribution<uint32_t>(0, count - 1)(random));
    const float speed = Between(random, settings.speedMin, settings.speedMax);
    const Vector3 from = route.begin->GetTranslation();
    const Vector3 d = route.end->GetTranslation() - from;
    const float distance = d.Length();
    // A route without length, or a bird without speed, has nowhere to fly.
    if (!(distance > 0.0f) || !(speed > 0.0f))
    {
        // The negated comparisons also bring a NaN distance or speed here, which a plain "<= 0"
        // test would let through.
        return;
    }
    SharedPtr<Bird> bird(new Bird());
    bird->node = InstantiateVisualScene(m_scope, m_root, "bird_model");
    if (bird->node != nullptr)
    {
        bird->node->SetTranslation(from);
        bird->node->Invalidate();
        // The heading comes from the begin locator, not from the direction of flight, so the
        // locator has to be turned towards its end node.
        bird->node->SetRotation(route.begin->GetRotation());
        bird->node->Invalidate();
    }
    // For an offset of (30, 0, 40) the distance is 50; at speed 10 the velocity is (6, 0, 8) and
    // the flight lasts 5 seconds.
    bird->velocity = d * (speed / distance);
    bird->timeLeft = distance / speed;
    bird->clip = new ClipPlayer(m_scope, bird->node, HashedName("bird_fly_anim"), 1.0f, 1.0f, true, false);
    bird->clip->Start();
    m_birds.PushBack(bird);
}

void BirdFlock::Update(float dt, const BirdSettings& settings, std::minstd_rand& random)
{
    // -1 marks an interval not drawn yet. It is drawn once, on the first update, and then kept for
    // the flock's life.
    if (m_spawnInterval == -1.0f)
    {
        m_spawnInterval = Between(random, settings.intervalMin, settings.intervalMax);
    }
    m_spawnTime += dt;
    if (m_spawnTime > m_spawnInterval && !m_routes.IsEmpty())
    {
        Spawn(settings, random);
        // Subtracting keeps the remainder: with an interval of 4, a time of 4.1 leaves 0.1. After
        // a long frame the surplus is worked off one bird per update, as is time gathered while
        // there were no routes.
        m_spawnTime -= m_spawnInterval;
    }
    for (uint32_t i = 0; i < m_birds.Size();)
    {
        Bird& bird = *m_birds.At(i);
        bird.timeLeft -= dt;
        if (bird.timeLeft > 0.0f)
        {
            if (bird.node != nullptr)
            {
                bird.node->SetTranslation(bird.node->GetTranslation() + bird.velocity * dt);
                bird.node->Invalidate();
            }
            bird.clip->Update(dt);
            ++i;
            continue;
        }
        if (bird.node != nullptr)
        {
            bird.node->Remove();
            bird.node = nullptr;
        }
        // The next bird moves into place i, so i is not advanced. The reference above must not be
        // used after this.
        m_birds.Erase(m_birds.Begin() + i);
    }
}

// A null bird, or one without the transform node, gives an empty list, so Hit and Pick pass over
// birds whose model could not be made.
Vector<SceneNode*> BirdFlock::GetParts(SceneNode* bird)
{
    Vector<SceneNode*> parts;
    SceneNode* transform = bird != nullptr ? FindSceneNodeByName(bird, HashedName("bird_TRANSFORM")) : nullptr;
    if (transform != nullptr)
    {
        for (SceneNode* part : transform->GetTransformNodes())
        {
            parts.PushBack(part);
        }
    }
    return parts;
}

void BirdFlock::Hit(const SceneNode& node, const SharedPtr<ParticleScene>& particles)
{
    for (uint32_t i = 0; i < m_birds.Size(); ++i)
    {
        for (SceneNode* part : GetParts(m_birds.At(i)->node))
        {
            if (BoxesOverlap(part->GetBounds(), node.GetBounds()))
            {
                Explode(part, particles, true);
            }
        }
    }
}

bool BirdFlock::Explode(SceneNode* part, const SharedPtr<ParticleScene>& particles, bool fromCollision)
{
    bool hidden = false;
    for (SceneNode* child : part->GetMeshInstanceNodes())
    {
        auto* mesh = static_cast<MeshInstanceNode*>(child);
        // Only meshes still visible count, so a part that keeps overlapping the same node on later
        // frames does not burst again.
        if (mesh->GetVisibility())
        {
            mesh->SetVisibility(false);
            HideMeshInstancesBelow(mesh);
            hidden = true;
        }
    }
    if (!hidden)
    {
        return false;
    }
    ++m_explosions;
    const uint64_t configuration = HashText("EasterEgg_BirdExplosion");
    AddEffectNode(part, HashedName("easter_egg_bird_explosion"), m_scope,
                  ParticleConfigurationName{configuration, configuration}, particles);
    // The sounds need the place in the world, so it is read from the world matrix rather than the
    // part's own translation.
    const Vector3 position = part->GetWorldMatrix().GetTranslation();
    PlayBirdSound3D("easter_egg_bird_dying", position);
    PlayBirdSound3D("easter_egg_bird_explosion", position);
    // Pick passes false, so a picked part adds two sounds that have no position in the world.
    if (!fromCollision)
    {
        PlayBirdSound1D("easter_egg_bird_bonus");
        PlayBirdSound1D("easter_egg_bird_laser");
    }
    return true;
}

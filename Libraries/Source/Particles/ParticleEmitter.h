#pragma once
// The running instance of one emitter configuration: its particles as parallel arrays, the spawners
// that make them, and the anchors its particles offer to child emitters.

#include "Core/Colour.h"
#include "Core/Matrix4x4.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>
#include <climits>

class CameraData;
class ParticleEmitterConfiguration;
class ParticleRendererInterface;

// A spawn frame: a system's root anchor, or one that follows a parent emitter's particle.
struct ParticleAnchor
{
    Matrix4x4 transform;
    uint32_t referenceCount = 0;
    uint32_t particleIndex = 0;
    uint32_t particleId = 0;
    // Set once the followed particle has died: spawners on this anchor then run out instead of
    // restarting.
    bool particleGone = false;

    void FollowParticle(const Vector3& position, const Vector3& velocity);
};

struct ParticleSpawner
{
    float time = 0.0f;
    float accumulator = 0.0f;
    ParticleAnchor* anchor = nullptr;
};

// What the renderer reads of an emitter's particles.
struct ParticleRenderView
{
    const float* positionX;
    const float* positionY;
    const float* positionZ;
    const uint32_t* colours;
    const float* sizes;
    const float* rotations;
    uint32_t count;
};

// One particle as spawned.
struct ParticleRecord
{
    Vector3 position;
    Vector3 velocity;
    float baseSize;
    float size;
    float age;
    float inverseLifeTime;
    float rotationRate;
    float rotation;
    Colour colour;
};

class ParticleData
{
public:
    // Storage for at least 50 particles.
    ParticleData();

    // Needs capacity for one more particle.
    void Add(const ParticleRecord& record);
    // Swaps particle i with the last in every array, then drops the last.
    void Remove(uint32_t i);
    // Arrays of (2n + 4) rounded down to a multiple of 4, four spare elements after the usable ones;
    // the shared per-particle scratch arrays grow with them.
    void Reserve(uint32_t n);
    void Clear() { m_count = 0; }
    ParticleRenderView GetRenderView() const;

    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }

    Vector<float> positionX, positionY, positionZ;
    Vector<float> velocityX, velocityY, velocityZ;
    Vector<float> baseSize, size, age, inverseLifeTime, rotationRate, rotation;
    Vector<float> red, green, blue, alpha;
    Vector<uint32_t> id;
    Vector<uint32_t> packedColour;

private:
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

// The id the next added particle takes; shared by every emitter.
uint32_t GetNextParticleId();
void SetNextParticleId(uint32_t id);

class ParticleEmitter
{
public:
    explicit ParticleEmitter(ParticleEmitterConfiguration* configuration);
    virtual ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    void Update(float dt);
    // Hands the particles to the renderer's plain or soft draw by the render mode; nothing while
    // unbound, not alive or without a texture.
    void Render(const CameraData& camera, ParticleRendererInterface& renderer);
    // Appends this emitter when its blend mode and low-resolution path match.
    void Gather(Vector<ParticleEmitter*>& list, int32_t blendMode, bool lowResolution);
    bool IsAlive() const;
    // False without a resolved texture or for a render mode other than plain (0) or soft (1).
    bool IsDrawable() const;

    uint32_t GetParticleCount() const { return m_particles.GetCount(); }
    // The most particles the next update may leave it holding (its system's share); spawning stops there.
    void SetParticleLimit(uint32_t limit) { m_particleLimit = limit; }
    int32_t GetSortingPriority() const;
    ParticleEmitterConfiguration* GetConfiguration() const { return m_configuration; }

    void SetColour(const Colour& colour);
    void Stop() { m_stopped = true; }
    void Reset();
    void AddSpawner(ParticleAnchor* anchor);
    void SetChildren(const Vector<ParticleEmitter*>& children) { m_children = children; }
    void SetChildFlag() { m_isChild = true; }

    bool IsChild() const { return m_isChild; }
    bool IsStopped() const { return m_stopped; }
    bool IsFirstUpdate() const { return m_firstUpdate; }
    const Vector<ParticleSpawner>& GetSpawners() const { return m_spawners; }
    const Vector<ParticleAnchor*>& GetAnchors() const { return m_anchors; }
    const Vector<ParticleEmitter*>& GetChildren() const { return m_children; }
    ParticleData& GetParticles() { return m_particles; }
    const ParticleData& GetParticles() const { return m_particles; }
    const float* GetTint() const { return m_tint; }
    float GetSampleRate() const { return m_sampleRate; }
    // The update-table entry for the configuration's constant flags now.
    uint32_t GetUpdateVariant() const;

    // Picks a direction in the cone of half angle spread around direction; three draws.
    static Vector3 RandomDirectionInCone(const Vector3& direction, float spread);

private:
    bool IsRunnable() const;
    void Spawn(float dt);
    void SpawnParticle(float age, float time, const ParticleAnchor& anchor);
    void UpdateAnchors();
    void RunUpdateVariant(float dt);

    bool m_isChild = false;
    bool m_firstUpdate = true;
    bool m_stopped = false;
    ParticleData m_particles;
    Vector<ParticleSpawner> m_spawners;
    Vector<ParticleAnchor*> m_anchors;
    Vector<ParticleEmitter*> m_children;
    ParticleEmitterConfiguration* m_configuration;
    float m_tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_sampleRate = 0.0f;
    uint32_t m_particleLimit = UINT32_MAX;
};

/*
 * Runs an emitter's particles from spawning to removal and hands the living ones to the renderer.
 * Update ages them and drops the dead, expires spawners, spawns, runs the variant that moves and
 * colours, and last moves the anchors. Particles fill parallel arrays without gaps, so removal
 * reorders them, and an anchor recognises its particle by slot and id together. Children follow a
 * parent's particles through anchors: the parent owns them, the children's spawners count their
 * use, and the parent deletes an anchor once its count is zero.
 */
#include "Particles/ParticleEmitter.h"

#include "Core/MathsFunctions.h"
#include "Core/Random.h"
#include "Core/Vector4.h"
#include "Particles/EmitterUpdate.h"
#include "Particles/ParticleEmitterConfiguration.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleRendererInterface.h"
#include "Render/Texture.h"

#include <algorithm>
#include <cmath>

namespace
{
// One counter serves all emitters. Anchors rely on ids to notice that a slot has changed hands, so
// living particles must not share one.
uint32_t g_nextParticleId = 0;

constexpr float kRateThreshold = 1.1920929e-05f;
constexpr float kLongestSpawnStep = 0.033333335f;
constexpr float kShortestLife = 0.01f;
// However fast a record asks one emitter to spawn, it never holds more particles than this.
constexpr uint32_t kMaxParticles = 1u << 18;

Vector3 Normalised(const Vector3& v)
{
    return v * (1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
}

void SetRow(Matrix4x4& m, int row, const Vector3& v)
{
    m[4 * row] = v.x;
    m[4 * row + 1] = v.y;
    m[4 * row + 2] = v.z;
    m[4 * row + 3] = 0.0f;
}

template <class T>
void Swap(Vector<T>& array, uint32_t a, uint32_t b)
{
    std::swap(array[a], array[b]);
}
} // namespace

uint32_t GetNextParticleId()
{
    return g_nextParticleId;
}

void SetNextParticleId(uint32_t id)
{
    g_nextParticleId = id;
}

// Rows 0 to 2 become perpendicular axes, row 2 along the travel. The helper axis is X, or Z when
// the travel is nearly along X and that cross product would shrink to nothing. Below a speed of
// about 0.032 (squared 0.001) the last orientation stays, as so small a velocity gives no steady
// direction.
void ParticleAnchor::FollowParticle(const Vector3& position, const Vector3& velocity)
{
    transform.SetTranslation(position);
    if (velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z > 0.001f)
    {
        const Vector3 d = Normalised(velocity);
        const Vector3 u = (d.x > 0.999f || d.x < -0.999f) ? Vector3::Cross(Vector3(0.0f, 0.0f, 1.0f), d)
                                                          : Vector3::Cross(d, Vector3(1.0f, 0.0f, 0.0f));
        const Vector3 w = Vector3::Cross(u, d);
        SetRow(transform, 0, w);
        SetRow(transform, 1, u);
        SetRow(transform, 2, d);
    }
}

ParticleData::ParticleData()
{
    Reserve(50);
}

// Remove and Reserve go through this list, so a float array missing here would neither move with
// its particle nor grow. id and packedColour hold integers and are handled beside it.
#define PARTICLE_FLOAT_ARRAYS(X)                                                                             \
    X(positionX) X(positionY) X(positionZ) X(velocityX) X(velocityY) X(velocityZ) X(baseSize) X(size) X(age) \
        X(inverseLifeTime) X(rotationRate) X(rotation) X(red) X(green) X(blue) X(alpha)

// Room is not checked: the caller reserves first. packedColour stays unset until the update
// variant runs, which Update does after spawning.
void ParticleData::Add(const ParticleRecord& r)
{
    const uint32_t i = m_count;
    positionX[i] = r.position.x;
    positionY[i] = r.position.y;
    positionZ[i] = r.position.z;
    velocityX[i] = r.velocity.x;
    velocityY[i] = r.velocity.y;
    velocityZ[i] = r.velocity.z;
    baseSize[i] = r.baseSize;
    size[i] = r.size;
    age[i] = r.age;
    inverseLifeTime[i] = r.inverseLifeTime;
    rotationRate[i] = r.rotationRate;
    rotation[i] = r.rotation;
    red[i] = r.colour.r;
    green[i] = r.colour.g;
    blue[i] = r.colour.b;
    alpha[i] = r.colour.a;
    id[i] = g_nextParticleId++;
    m_count = i + 1;
}

// The last particle takes the freed slot, so a caller walking the arrays must look at slot i
// again. i must be below the count.
void ParticleData::Remove(uint32_t i)
{
    const uint32_t last = m_count - 1;
#define PARTICLE_SWAP(array) Swap(array, i, last);
    PARTICLE_FLOAT_ARRAYS(PARTICLE_SWAP)
#undef PARTICLE_SWAP
    Swap(id, i, last);
    Swap(packedColour, i, last);
    m_count = last;
}

void ParticleData::Reserve(uint32_t n)
{
    // Doubles the request, rounds to a multiple of four and keeps four entries beyond the
    // capacity: n = 51 gives (102 + 4) & ~3 = 104 entries and a capacity of 100.
    const uint32_t length = (2 * n + 4) & ~3u;
    if (m_capacity < length)
    {
#define PARTICLE_RESIZE(array) array.Resize(length);
        PARTICLE_FLOAT_ARRAYS(PARTICLE_RESIZE)
#undef PARTICLE_RESIZE
        id.Resize(length);
        packedColour.Resize(length);
        m_capacity = length - 4;
    }
    // The scratch is shared, so it only grows here; an update indexes it by particle and needs it
    // as long as the arrays above.
    for (uint32_t curve = 0; curve < kCurveScratchCount; ++curve)
    {
        Vector<float>& scratch = GetCurveScratch(curve);
        if (scratch.Size() < length)
        {
            scratch.Resize(length);
        }
    }
}

// Borrows the arrays: the pointers hold only until the next growth, the count until the next Add
// or Remove.
ParticleRenderView ParticleData::GetRenderView() const
{
    return {positionX.Begin(), positionY.Begin(), positionZ.Begin(), packedColour.Begin(),
            size.Begin(),      rotation.Begin(),  m_count};
}

ParticleEmitter::ParticleEmitter(ParticleEmitterConfiguration* configuration) : m_configuration(configuration)
{
    if (!IsEmitterUpdateTableBuilt())
    {
        BuildEmitterUpdateTable();
    }
}

ParticleEmitter::~ParticleEmitter()
{
    for (ParticleAnchor* anchor : m_anchors)
    {
        delete anchor;
    }
}

// Precondition of the update variant, which reads the seven tables unchecked. HasAllCurves comes
// first because the lines after it dereference the curves.
bool ParticleEmitter::IsRunnable() const
{
    if (!m_configuration->HasAllCurves())
    {
        return false;
    }
    const ColourCurve& colour = *m_configuration->GetColourOverLife();
    const BezierCurve* overLife[7] = {m_configuration->GetSpeedOverLife(), m_configuration->GetRotationOverLife(),
                                      m_configuration->GetSizeOverLife(),  colour.GetRed(),
                                      colour.GetGreen(),                   colour.GetBlue(),
                                      colour.GetAlpha()};
    for (const BezierCurve* curve : overLife)
    {
        if (curve->GetSamples().Size() < 2)
        {
            return false;
        }
    }
    return true;
}

bool ParticleEmitter::IsAlive() const
{
    if (m_configuration == nullptr)
    {
        return false;
    }
    if (m_configuration->IsUnbound())
    {
        return true;
    }
    // A configuration missing a curve never runs, so it must not keep its effect alive.
    if (!IsRunnable())
    {
        return false;
    }
    // A child lives on its parent's particles: only its spawners and particles keep it alive.
    const bool looping = !m_isChild && m_configuration->GetShouldLoop() && !m_stopped;
    return looping || !m_spawners.IsEmpty() || m_particles.GetCount() > 0;
}

bool ParticleEmitter::IsDrawable() const
{
    if (m_configuration == nullptr || m_configuration->IsUnbound())
    {
        return false;
    }
    // Render relies on this test: with only modes 0 and 1 let through, its else branch means mode
    // 1.
    const int32_t mode = m_configuration->GetRenderMode();
    return (mode == 0 || mode == 1) && m_configuration->GetTexture().IsLoaded();
}

void ParticleEmitter::Render(const CameraData& camera, ParticleRendererInterface& renderer)
{
    if (!IsDrawable() || !IsAlive())
    {
        return;
    }
    const ResourceHandle texture = m_configuration->GetTexture();
    Texture* object = texture.Get<Texture>();
    const ParticleRenderView view = m_particles.GetRenderView();
    const int32_t blendMode = m_configuration->GetBlendMode();
    if (m_configuration->GetRenderMode() == 0)
    {
        renderer.DrawPlain(view, object, blendMode, camera);
    }
    else
    {
        renderer.DrawSoft(view, object, blendMode, camera, m_configuration->GetContrastPower(),
                          m_configuration->GetFallOffDistance());
    }
}

int32_t ParticleEmitter::GetSortingPriority() const
{
    return m_configuration != nullptr ? m_configuration->GetSortingPriority() : 0;
}

void ParticleEmitter::Gather(Vector<ParticleEmitter*>& list, int32_t blendMode, bool lowResolution)
{
    if (m_configuration != nullptr && m_configuration->GetBlendMode() == blendMode &&
        m_configuration->GetUseLowResolutionRenderer() == lowResolution)
    {
        list.PushBack(this);
    }
}

void ParticleEmitter::SetColour(const Colour& colour)
{
    m_tint[0] = colour.r;
    m_tint[1] = colour.g;
    m_tint[2] = colour.b;
    m_tint[3] = colour.a;
}

// Children need a reset along with their parent, because their spawners point to the anchors
// deleted here.
void ParticleEmitter::Reset()
{
    for (ParticleAnchor* anchor : m_anchors)
    {
        delete anchor;
    }
    m_anchors.Resize(0);
    m_particles.Clear();
    m_spawners.Resize(0);
    m_firstUpdate = true;
    m_stopped = false;
}

void ParticleEmitter::AddSpawner(ParticleAnchor* anchor)
{
    ++anchor->referenceCount;
    ParticleSpawner spawner;
    spawner.anchor = anchor;
    m_spawners.PushBack(spawner);
}

void ParticleEmitter::Update(float dt)
{
    if (m_configuration == nullptr || m_configuration->IsUnbound() || !IsAlive())
    {
        return;
    }
    const ParticleEmitterConfiguration& c = *m_configuration;
    // One rate for all curves, taken from the speed curve: an interval of 0.05 gives 20.
    // SpawnParticle and the update variant read it, so it is set first.
    m_sampleRate = 1.0f / c.GetSpeedOverLife()->GetSampleInterval();

    // Ageing comes before spawning, so new particles keep the age Spawn gives them. Age is a share
    // of the life: with a life of 2 s, a step of 0.1 s adds 0.05.
    const uint32_t n = m_particles.GetCount();
    float* age = m_particles.age.Begin();
    const float* inverseLife = m_particles.inverseLifeTime.Begin();
    for (uint32_t p = 0; p < n; ++p)
    {
        age[p] += inverseLife[p] * dt;
    }
    for (uint32_t p = 0; p < m_particles.GetCount();)
    {
        if (m_particles.age[p] >= 1.0f)
        {
            m_particles.Remove(p);
        }
        else
        {
            ++p;
        }
    }

    const float lifeTime = c.GetEmitterLifeTime();
    const bool loop = c.GetShouldLoop();
    for (uint32_t s = 0; s < m_spawners.Size();)
    {
        ParticleSpawner& spawner = m_spawners[s];
        spawner.time += dt;
        if (lifeTime < spawner.time)
        {
            // A stopped emitter, or a spawner whose parent particle has died, runs out.
            if (loop && !m_stopped && !spawner.anchor->particleGone)
            {
                spawner.time = 0.0f;
                spawner.accumulator = 0.0f;
            }
            else
            {
                // Released before the erase, which ends the reference's validity. The anchor's
                // owner deletes it later in UpdateAnchors.
                --spawner.anchor->referenceCount;
                m_spawners.Erase(m_spawners.Begin() + s);
                continue;
            }
        }
        ++s;
    }

    // Stopping ends only the spawning; particles already out live on. New ones must exist before
    // the variant runs, as it gives them size and packed colour, and the anchors come last to pick
    // up the final positions.
    if (!m_stopped)
    {
        Spawn(dt);
    }
    RunUpdateVariant(dt);
    UpdateAnchors();
    m_firstUpdate = false;
}

void ParticleEmitter::Spawn(float dt)
{
    const ParticleEmitterConfiguration& c = *m_configuration;
    const uint32_t first = m_particles.GetCount();
    for (uint32_t s = 0; s < m_spawners.Size(); ++s)
    {
        ParticleSpawner& spawner = m_spawners[s];
        float rate = c.GetSpawnRate()->Sample(spawner.time - dt);
        // Only child emitters thin out with quality: a rate of 100 becomes 85 at level 0, 90 at
        // level 1 and stays 100 otherwise.
        if (m_isChild)
        {
            const int quality = GetParticleQuality();
            if (quality == 0)
            {
                rate = rate * 0.85f;
            }
            else if (quality == 1)
            {
                rate = rate * 0.9f;
            }
        }
        // Negated so that NaN is skipped too. The accumulator is left alone, so time without a
        // rate does not build up a burst.
        if (!(rate > kRateThreshold))
        {
            continue;
        }
        // The accumulator is time not yet spent on particles. With 0.02 s left over, dt 0.03 and
        // rate 50 it becomes 0.05, so p = 2.5 and two particles are due; they get ages 0.03 and
        // 0.01, and 0.01 carries over. The cap limits what a single long frame can add.
        spawner.accumulator += std::min(dt, kLongestSpawnStep);
        const float p = spawner.accumulator * rate;
        float whole = Floor(p);
        // A fraction rounds up on the first update, so a slow rate starts at once. Then 2.5
        // becomes 3: the third particle gets age -0.01, and the accumulator is raised back to 0
        // after the loop.
        if (m_firstUpdate && p - whole > 0.0f)
        {
            whole += 1.0f;
        }
        const uint32_t limit = std::min(kMaxParticles, m_particleLimit);
        // Tested before subtracting, since the limit may lie below the count and the difference
        // would wrap. The next line compares as floats before the cast, because casting a value
        // beyond the uint32_t range is undefined.
        const uint32_t room = limit > m_particles.GetCount() ? limit - m_particles.GetCount() : 0;
        const uint32_t count = whole > 0.0f ? (whole < static_cast<float>(room) ? static_cast<uint32_t>(whole) : room) : 0;
        const uint32_t needed = m_particles.GetCount() + count;
        if (needed > m_particles.GetCapacity())
        {
            // Reserve doubles what it is asked for already.
            m_particles.Reserve(needed);
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            spawner.accumulator -= 1.0f / rate;
            SpawnParticle(spawner.accumulator, spawner.time, *spawner.anchor);
        }
        spawner.accumulator = std::max(spawner.accumulator, 0.0f);
    }

    if (m_children.IsEmpty())
    {
        return;
    }
    // Slots from first on hold this call's new particles. The children share one anchor per
    // particle, and each raises its count.
    for (uint32_t p = first; p < m_particles.GetCount(); ++p)
    {
        auto* anchor = new ParticleAnchor;
        anchor->particleIndex = p;
        anchor->particleId = m_particles.id[p];
        m_anchors.PushBack(anchor);
        for (ParticleEmitter* child : m_children)
        {
            child->AddSpawner(anchor);
        }
    }
}

// age is in seconds, time is the spawner's clock. Birth values are sampled at time, so they vary
// over the emitter's life, not the particle's.
void ParticleEmitter::SpawnParticle(float age, float time, const ParticleAnchor& anchor)
{
    const ParticleEmitterConfiguration& c = *m_configuration;
    const float u = m_sampleRate * time;
    const int32_t i = SampleIndexOf(u);
    const float f = u - Floor(u);

    const float life = c.GetParticleLifeTime()->SampleAt(i, f);
    const float spread = c.GetInitialDirectionSpreadAngle()->SampleAt(i, f);
    const Vector3 direction = c.GetInitialDirection()->SampleAt(i, f);
    const float size = c.GetInitialSize()->SampleAt(i, f);
    const float rotation = c.GetInitialRotation()->SampleAt(i, f);
    const float rotationRate = c.GetInitialRotationRate()->SampleAt(i, f);
    const Colour colour = c.GetInitialColour()->SampleAt(i, f);
    const Vector3 offset = c.GetInitialPosition()->SampleAt(i, f);
    const float speed = c.GetInitialSpeed()->SampleAt(i, f);
    const Vector3 d = RandomDirectionInCone(direction, spread);

    // w = 0 keeps the anchor's translation out of the direction. The offset below is added without
    // being turned.
    const Vector4 turned = TransformVector4(Vector4(d, 0.0f), anchor.transform);
    ParticleRecord record;
    record.velocity = Vector3(turned.x * speed, turned.y * speed, turned.z * speed);
    record.position = anchor.transform.GetTranslation() + offset;
    // The floor avoids a division by zero and limits the inverse to 100. An age of 0.03 s in a
    // life of 2 s is stored as 0.015.
    const float lifeSeconds = life > kShortestLife ? life : kShortestLife;
    record.baseSize = size * 0.8f;
    record.size = 0.0f;
    record.age = age / lifeSeconds;
    record.inverseLifeTime = 1.0f / lifeSeconds;
    record.rotationRate = rotationRate;
    record.rotation = rotation;
    record.colour = colour;
    m_particles.Add(record);
}

// Builds axes u and w perpendicular to v and mixes the three so that the squares of the weights
// add up to 1: c = 0.8 gives s = 0.6, and a = 0.36 then gives b = 0.48. v must have unit length.
// Near the X axis the helper switches to Z, as crossing with X would leave Normalised almost no
// length to divide by.
Vector3 ParticleEmitter::RandomDirectionInCone(const Vector3& v, float spread)
{
    Vector3 u = (1.0f - std::fabs(v.x) < 0.001f) ? Vector3::Cross(Vector3(0.0f, 0.0f, 1.0f), v)
                                                : Vector3::Cross(v, Vector3(1.0f, 0.0f, 0.0f));
    u = Normalised(u);
    const Vector3 w = Vector3::Cross(u, v);
    const float c = RandomFloat(ParticleCos(spread), 1.0f);
    // Rounding can put c a hair above 1 or a a hair beyond s; a root of a negative would be NaN.
    const float s = std::sqrt(std::max(1.0f - c * c, 0.0f));
    const float a = RandomFloat(-s, s);
    float b = std::sqrt(std::max(s * s - a * a, 0.0f));
    // The root gives only one half of the circle; a random sign reaches the other.
    if (RandomFloat(0.0f, 1.0f) > 0.5f)
    {
        b = -b;
    }
    return w * b + u * a + v * c;
}

void ParticleEmitter::UpdateAnchors()
{
    for (uint32_t i = 0; i < m_anchors.Size();)
    {
        ParticleAnchor* anchor = m_anchors[i];
        if (anchor->referenceCount == 0)
        {
            delete anchor;
            m_anchors.Erase(m_anchors.Begin() + i);
            continue;
        }
        const uint32_t p = anchor->particleIndex;
        // The slot may lie beyond the count or hold another particle after a removal, so both
        // tests are needed. An anchor that fails keeps its last transform, and its spawners run
        // out their lifetime without restarting.
        if (p < m_particles.GetCount() && m_particles.id[p] == anchor->particleId)
        {
            anchor->FollowParticle(Vector3(m_particles.positionX[p], m_particles.positionY[p], m_particles.positionZ[p]),
                                   Vector3(m_particles.velocityX[p], m_particles.velocityY[p], m_particles.velocityZ[p]));
        }
        else
        {
            anchor->particleGone = true;
        }
        ++i;
    }
}

uint32_t ParticleEmitter::GetUpdateVariant() const
{
    const ParticleEmitterConfiguration& c = *m_configuration;
    const ColourCurve& colour = *c.GetColourOverLife();
    // With only size and alpha varying the index is 4 + 64 = 68; with all curves constant it is 0.
    uint32_t index = 0;
    index |= c.GetSpeedOverLife()->IsConstant() ? 0u : kSampleSpeed;
    index |= c.GetRotationOverLife()->IsConstant() ? 0u : kSampleRotation;
    index |= c.GetSizeOverLife()->IsConstant() ? 0u : kSampleSize;
    index |= colour.GetRed()->IsConstant() ? 0u : kSampleRed;
    index |= colour.GetGreen()->IsConstant() ? 0u : kSampleGreen;
    index |= colour.GetBlue()->IsConstant() ? 0u : kSampleBlue;
    index |= colour.GetAlpha()->IsConstant() ? 0u : kSampleAlpha;
    return index;
}

void ParticleEmitter::RunUpdateVariant(float dt)
{
    // Chosen anew at each update, because an edited curve is baked again and may turn from
    // constant to varying.
    GetEmitterUpdateFunction(GetUpdateVariant())(*this, dt);
}

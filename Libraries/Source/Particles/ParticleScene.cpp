/*
 * Holds the running particle systems, steps them, and for each Render collects their emitters into
 * lists which the renderer draws through callbacks. Gather and the sorting come first, then the
 * camera is set, and only then is RenderFrame called. The callbacks take no list and no camera, so
 * they read both from members, and they all end in DrawList. SortEmittersByPriority is a free
 * function that works on one list at a time.
 */
#include "Particles/ParticleScene.h"

#include "Particles/ParticleModule.h"
#include "Particles/ParticleSystem.h"

#include <cstring>

namespace
{
// Blend modes of the list drawn at full resolution, in gathering order.
constexpr int32_t kBlendModeCount = 5;
constexpr int32_t kAdditiveBlendMode = 1;
constexpr int32_t kAlphaBlendMode = 3;
} // namespace

ParticleScene::~ParticleScene()
{
    for (ParticleSystem* system : m_systems)
    {
        delete system;
    }
}

void ParticleScene::Update(float dt)
{
    for (ParticleSystem* system : m_systems)
    {
        system->Update(dt);
    }
}

void ParticleScene::Add(ParticleSystem* system)
{
    // Nothing checks for null or for a system already held. Each pointer must be valid and added
    // once, as Update calls through every entry and the destructor deletes every entry.
    m_systems.PushBack(system);
}

void ParticleScene::Remove(ParticleSystem* system)
{
    for (ParticleSystem** it = m_systems.Begin(); it != m_systems.End(); ++it)
    {
        // The search ends at the first match, so the iterator is not stepped on after the erasure
        // has changed the list.
        if (*it == system)
        {
            m_systems.Erase(it);
            delete system;
            return;
        }
    }
}

uint32_t ParticleScene::GetParticleCount()
{
    uint32_t count = 0;
    for (ParticleSystem* system : m_systems)
    {
        count += system->GetParticleCount();
    }
    return count;
}

void ParticleScene::Gather()
{
    // Rebuilt from nothing for each frame, so an emitter deleted since the last one leaves no
    // stale pointer here.
    m_mainList.Resize(0);
    m_lowResolutionBlendedList.Resize(0);
    m_lowResolutionAdditiveList.Resize(0);
    for (ParticleSystem* system : m_systems)
    {
        // The main list starts out with the first system's emitters in blend modes 0 to 4, then
        // the second system's, and so on. The stable sort keeps that order among equal priorities.
        for (int32_t blendMode = 0; blendMode < kBlendModeCount; ++blendMode)
        {
            system->Gather(m_mainList, blendMode, false);
        }
        // Low-resolution emitters of other blend modes belong to no list.
        system->Gather(m_lowResolutionBlendedList, kAlphaBlendMode, true);
        system->Gather(m_lowResolutionAdditiveList, kAdditiveBlendMode, true);
    }
}

void ParticleScene::Render(ParticleRendererInterface& renderer, RenderTarget& target, const CameraData& camera,
                           const ResourceHandle& depthTexture)
{
    Gather();
    // The additive list stays unsorted: adding light gives the same sum in whatever order it is
    // drawn.
    SortEmittersByPriority(m_mainList);
    SortEmittersByPriority(m_lowResolutionBlendedList);

    ParticleDrawCallback additive;
    ParticleDrawCallback lowResolution;
    ParticleDrawCallback main;
    // Any quality other than 0 or 1 leaves the first two callbacks as they were constructed, and
    // DrawAll brings the low-resolution lists in through the main one.
    const int quality = GetParticleQuality();
    if (quality == 0 || quality == 1)
    {
        additive = MakeDelegate(this, &ParticleScene::DrawLowResolutionAdditive);
        lowResolution = MakeDelegate(this, &ParticleScene::DrawLowResolutionBlended);
        main = MakeDelegate(this, &ParticleScene::DrawMain);
    }
    else
    {
        main = MakeDelegate(this, &ParticleScene::DrawAll);
    }
    // Points at the caller's camera, so it is cleared again once the frame is done and a callback
    // run later draws nothing.
    m_camera = &camera;
    renderer.RenderFrame(target, additive, lowResolution, main, depthTexture);
    m_camera = nullptr;
}

void ParticleScene::DrawList(const Vector<ParticleEmitter*>& list, ParticleRendererInterface& renderer)
{
    // Only inside Render.
    if (m_camera == nullptr)
    {
        return;
    }
    for (ParticleEmitter* emitter : list)
    {
        emitter->Render(*m_camera, renderer);
    }
}

void ParticleScene::DrawLowResolutionAdditive(ParticleRendererInterface& renderer)
{
    DrawList(m_lowResolutionAdditiveList, renderer);
}

void ParticleScene::DrawLowResolutionBlended(ParticleRendererInterface& renderer)
{
    DrawList(m_lowResolutionBlendedList, renderer);
}

void ParticleScene::DrawMain(ParticleRendererInterface& renderer)
{
    DrawList(m_mainList, renderer);
}

void ParticleScene::DrawAll(ParticleRendererInterface& renderer)
{
    DrawList(m_lowResolutionBlendedList, renderer);
    DrawList(m_lowResolutionAdditiveList, renderer);
    DrawList(m_mainList, renderer);
}

// A radix sort in four passes, one for each byte of the key from the lowest up. Each pass is
// stable, so the order made by the lower bytes survives the sorting by higher ones. The scratch
// buffer is shared by all callers, so two threads must not sort at once.
void SortEmittersByPriority(Vector<ParticleEmitter*>& list)
{
    // One scratch buffer for every scene, kept so that a steady frame allocates nothing.
    static Vector<ParticleEmitter*> scratch;
    const size_t n = list.Size();
    scratch.Reserve(n);
    for (uint32_t shift = 0; shift < 32; shift += 8)
    {
        uint32_t offsets[256];
        std::memset(offsets, 0, sizeof offsets);
        for (ParticleEmitter* emitter : list)
        {
            // The cast puts negative numbers last: priorities 5, -1, 0 have the keys 5,
            // 0xFFFFFFFF, 0 and come out as 0, 5, -1.
            ++offsets[(uint32_t(emitter->GetSortingPriority()) >> shift) & 0xFF];
        }
        // Turns the counts into the first position of each bucket: counts 2, 0, 3 become 0, 2, 2.
        uint32_t offset = 0;
        for (uint32_t& slot : offsets)
        {
            const uint32_t count = slot;
            slot = offset;
            offset += count;
        }
        scratch.Resize(n);
        for (ParticleEmitter* emitter : list)
        {
            // Stepping the offset after use puts the next emitter with the same byte right behind
            // this one, which keeps the pass stable.
            scratch[offsets[(uint32_t(emitter->GetSortingPriority()) >> shift) & 0xFF]++] = emitter;
        }
        list.Swap(scratch);
    }
}

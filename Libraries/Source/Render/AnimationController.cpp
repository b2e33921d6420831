/*
 * Moves a set of animation instances through time and lets track bindings write the sampled values
 * into object properties. Instances come first: CanBind and Bind look for the track in the
 * animations of instances already added, so binding before AddInstance finds nothing. Update then
 * drives both lists, times first and properties second. The controller owns the instances and
 * bindings it holds and frees them in Destroy, but not the target objects.
 */
#include "Render/AnimationController.h"

#include "Core/HashedName.h"
#include "Render/Animation.h"

AnimationInstance::AnimationInstance(const ResourceHandle& animation, float startTime, float rate, float weight,
                                     bool loop)
    : m_animation(animation), m_rate(rate), m_time(startTime), m_weight(weight), m_loop(loop)
{
    // The end time is taken once, here. 31 keys at 30 keys per second give (31 - 1) / 30 = 1
    // second; an animation that is already gone gives 0.
    const Animation* record = GetAnimation();
    m_endTime = record != nullptr ? record->GetDuration() : 0.0f;
}

void AnimationController::AddInstance(const ResourceHandle& animation, float startTime, float rate, float weight,
                                      bool loop)
{
    m_instances.PushBack(new AnimationInstance(animation, startTime, rate, weight, loop));
}

AnimationInstance* AnimationController::FindInstance(uint64_t animationId) const
{
    for (uint32_t i = 0; i < m_instances.Size(); ++i)
    {
        const Animation* animation = m_instances.At(i)->GetAnimation();
        if (animation != nullptr && animation->GetId() == animationId)
        {
            return m_instances.At(i);
        }
    }
    return nullptr;
}

bool AnimationController::IsBound(uint64_t nodeName, uint64_t propertyName) const
{
    const uint64_t trackId = HashCombine(nodeName, propertyName);
    for (uint32_t i = 0; i < m_bindings.Size(); ++i)
    {
        if (m_bindings.At(i)->GetTrackId() == trackId)
        {
            return true;
        }
    }
    return false;
}

bool AnimationController::CanBind(uint64_t nodeName, uint64_t propertyName, PropertyType type) const
{
    // One binding per track id is enough, since its Apply visits the instances itself. Bind does
    // not repeat this check, so ask here first.
    if (IsBound(nodeName, propertyName))
    {
        return false;
    }
    const uint64_t trackId = HashCombine(nodeName, propertyName);
    for (uint32_t i = 0; i < m_instances.Size(); ++i)
    {
        const Animation* animation = m_instances.At(i)->GetAnimation();
        if (animation != nullptr && animation->HasTrack(trackId) &&
            animation->GetTrack(trackId)->GetValueType() == type)
        {
            return true;
        }
    }
    return false;
}

void AnimationController::Bind(uint64_t nodeName, uint64_t propertyName, ReflectedObject* target,
                               const ValueProperty* property)
{
    const uint64_t trackId = HashCombine(nodeName, propertyName);
    for (uint32_t i = 0; i < m_instances.Size(); ++i)
    {
        const Animation* animation = m_instances.At(i)->GetAnimation();
        if (animation != nullptr && animation->HasTrack(trackId))
        {
            m_bindings.PushBack(animation->GetTrack(trackId)->CreateBinding(target, property));
            // Stops at the first instance with the track; going on would add a second binding that
            // writes the same property.
            return;
        }
    }
}

void AnimationController::Update(float seconds)
{
    for (uint32_t i = 0; i < m_instances.Size(); ++i)
    {
        m_instances.At(i)->Advance(seconds);
    }
    for (uint32_t i = 0; i < m_bindings.Size(); ++i)
    {
        // Apply moves the iterator forward and it cannot be rewound, so a shared one would leave
        // the next binding nothing to visit.
        AnimationInstanceIterator instances(m_instances);
        m_bindings.At(i)->Apply(instances);
    }
}

void AnimationController::Rewind()
{
    SetTimeOfAll(0.0f);
    // Zero seconds leave the times at 0 but still run the bindings, so the objects take the
    // starting pose at once.
    Update(0.0f);
}

void AnimationController::SetTimeOfAll(float time)
{
    for (uint32_t i = 0; i < m_instances.Size(); ++i)
    {
        m_instances.At(i)->SetTime(time);
    }
}

void AnimationController::Destroy()
{
    for (uint32_t i = 0; i < m_instances.Size(); ++i)
    {
        delete m_instances.At(i);
    }
    for (uint32_t i = 0; i < m_bindings.Size(); ++i)
    {
        delete m_bindings.At(i);
    }
    // Emptying both lists makes a second call harmless, such as the destructor's after an explicit
    // Destroy.
    m_instances.Resize(0);
    m_bindings.Resize(0);
}

Vector<uint64_t> AnimationController::ListUnboundTrackIds() const
{
    Vector<uint64_t> ids;
    for (uint32_t i = 0; i < m_instances.Size(); ++i)
    {
        const Animation* animation = m_instances.At(i)->GetAnimation();
        if (animation == nullptr)
        {
            continue;
        }
        const Vector<uint64_t> tracks = animation->GetTrackIds();
        for (std::size_t t = 0; t < tracks.Size(); ++t)
        {
            bool bound = false;
            for (uint32_t b = 0; b < m_bindings.Size() && !bound; ++b)
            {
                bound = m_bindings.At(b)->GetTrackId() == tracks[t];
            }
            if (!bound)
            {
                ids.PushBack(tracks[t]);
            }
        }
    }
    return ids;
}

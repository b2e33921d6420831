#pragma once
// Plays Animation resources on reflected objects: instances with their own time, rate, weight and
// loop flag, and track bindings from (node name, property name) tracks to object properties.

#include "Core/PropertyType.h"
#include "Core/ResourceEntry.h"
#include "Core/Vector.h"

#include <cstdint>

class Animation;
class ReflectedObject;
class TrackBinding;
class ValueProperty;

class AnimationInstance
{
public:
    AnimationInstance(const ResourceHandle& animation, float startTime, float rate, float weight, bool loop);
    virtual ~AnimationInstance() = default;

    virtual void Advance(float seconds) { m_time += m_rate * seconds; }

    float GetRate() const { return m_rate; }
    void SetRate(float rate) { m_rate = rate; }
    float GetTime() const { return m_time; }
    void SetTime(float time) { m_time = time; }
    float GetEndTime() const { return m_endTime; }
    float GetWeight() const { return m_weight; }
    void SetWeight(float weight) { m_weight = weight; }
    bool IsLooping() const { return m_loop; }
    // Null once the animation's package is gone.
    Animation* GetAnimation() const { return m_animation.Get<Animation>(); }

private:
    ResourceHandle m_animation;
    float m_rate;
    float m_time;
    float m_endTime;
    float m_weight;
    bool m_loop;
};

// Walks a controller's instances from the first to the last.
class AnimationInstanceIterator
{
public:
    explicit AnimationInstanceIterator(const Vector<AnimationInstance*>& instances) : m_instances(instances) {}

    bool AtEnd() const { return m_index >= m_instances.Size(); }
    void Advance() { ++m_index; }
    const AnimationInstance& Current() const { return *m_instances[m_index]; }

private:
    const Vector<AnimationInstance*>& m_instances;
    std::size_t m_index = 0;
};

class AnimationController
{
public:
    AnimationController() = default;
    ~AnimationController() { Destroy(); }
    AnimationController(const AnimationController&) = delete;
    AnimationController& operator=(const AnimationController&) = delete;

    void AddInstance(const ResourceHandle& animation, float startTime, float rate, float weight, bool loop);
    // The first instance of the animation id; null when none plays.
    AnimationInstance* FindInstance(uint64_t animationId) const;
    bool IsPlaying(uint64_t animationId) const { return FindInstance(animationId) != nullptr; }

    bool CanBind(uint64_t nodeName, uint64_t propertyName, PropertyType type) const;
    // Binds the track of the first instance, in order, that has it; nothing when none has.
    void Bind(uint64_t nodeName, uint64_t propertyName, ReflectedObject* target, const ValueProperty* property);
    bool IsBound(uint64_t nodeName, uint64_t propertyName) const;
    uint32_t GetNumBindings() const { return static_cast<uint32_t>(m_bindings.Size()); }

    // Advances every instance, then every binding writes its property.
    void Update(float seconds);
    void Rewind();
    void SetTimeOfAll(float time);
    void Destroy();
    // Track ids of the instances' animations that no binding carries, once per instance having one.
    Vector<uint64_t> ListUnboundTrackIds() const;
    uint32_t GetNumInstances() const { return static_cast<uint32_t>(m_instances.Size()); }

private:
    Vector<AnimationInstance*> m_instances;
    Vector<TrackBinding*> m_bindings;
};

#pragma once
// An animation record: one key count and key rate shared by tracks, each animating one property of
// one named scene node (track id HashCombine(node name, property name)). Track values stay in the
// record's packed bytes and are read in place when a binding samples them.

#include "Core/HashMap.h"
#include "Core/PropertyType.h"
#include "Core/Vector.h"

#include <cstddef>
#include <cstdint>

class AnimationInstance;
class AnimationInstanceIterator;
class ByteReader;
class ReflectedObject;
class ValueProperty;

// Value kinds and interpolations of a track record.
enum AnimationValueKind : uint32_t
{
    kAnimationBool = 0,
    kAnimationFloat = 1,
    kAnimationVector3 = 2,
    kAnimationQuaternion = 3,
};

enum AnimationInterpolation : uint32_t
{
    kInterpolationStep = 0,
    kInterpolationLinear = 1,
    kInterpolationSpherical = 2,
};

// Writes one track's value at the time of every playing instance into one property of one object.
class TrackBinding
{
public:
    TrackBinding(uint64_t trackId, ReflectedObject* target, const ValueProperty* property)
        : m_property(property), m_target(target), m_trackId(trackId)
    {
    }
    virtual ~TrackBinding() = default;
    TrackBinding(const TrackBinding&) = delete;
    TrackBinding& operator=(const TrackBinding&) = delete;

    // Once per instance with weight > 0 whose animation has the track, in the iterator's order:
    // the last such instance's value remains.
    virtual void Apply(AnimationInstanceIterator& instances) = 0;
    uint64_t GetTrackId() const { return m_trackId; }
    ReflectedObject* GetTarget() const { return m_target; }
    const ValueProperty* GetProperty() const { return m_property; }

private:
    const ValueProperty* m_property;
    ReflectedObject* m_target;
    uint64_t m_trackId;
};

class AnimationTrack
{
public:
    // values: the record's value bytes, the 4 leading ones included.
    AnimationTrack(uint64_t id, const uint8_t* values, size_t size);
    virtual ~AnimationTrack() = default;
    AnimationTrack(const AnimationTrack&) = delete;
    AnimationTrack& operator=(const AnimationTrack&) = delete;

    uint64_t GetName() const { return m_id; }
    virtual PropertyType GetValueType() const = 0;
    // Bytes per key.
    virtual uint32_t GetValueSize() const = 0;
    // A new binding owned by the caller.
    virtual TrackBinding* CreateBinding(ReflectedObject* target, const ValueProperty* property) const = 0;

    // Key k's bytes: 4 + k × value size into the values.
    const uint8_t* GetKey(uint32_t key) const { return m_values.Begin() + 4 + size_t(key) * GetValueSize(); }
    size_t GetValueByteCount() const { return m_values.Size(); }

private:
    uint64_t m_id;
    Vector<uint8_t> m_values;
};

using AnimationTrackFactory = AnimationTrack* (*)(uint64_t id, const uint8_t* values, size_t size);

struct AnimationTrackType
{
    uint32_t valueKind;
    uint32_t interpolation;
    uint32_t reservedKind;
    AnimationTrackFactory factory;
    uint32_t valueSize;
};

class AnimationTrackTypeRegistry
{
public:
    void Register(uint32_t valueKind, uint32_t interpolation, uint32_t reservedKind, AnimationTrackFactory factory);
    // The first registration of the three kinds; null when none matches.
    const AnimationTrackType* Find(uint32_t valueKind, uint32_t reservedKind, uint32_t interpolation) const;
    // A new track, or null when no registration matches.
    AnimationTrack* CreateTrack(uint32_t valueKind, uint32_t reservedKind, uint32_t interpolation, uint64_t id,
                                const uint8_t* values, size_t size) const;

private:
    Vector<AnimationTrackType> m_types;
};

// Made by CreateAnimationManager with the five track kinds; null outside it.
AnimationTrackTypeRegistry* GetAnimationTrackTypeRegistry();
void CreateAnimationTrackTypeRegistry();
void DestroyAnimationTrackTypeRegistry();

class Animation
{
public:
    explicit Animation(uint64_t id) : m_id(id), m_tracks(0) {}
    virtual ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    uint64_t GetId() const { return m_id; }
    // Reads one record from the reader's cursor to the end of its data. Null when the record is sound;
    // otherwise what is wrong with it, and the animation keeps nothing of it.
    const char* Read(ByteReader& reader);

    // The time of the last key: (keyCount − 1) / keysPerSecond.
    float GetDuration() const;
    bool HasTrack(uint64_t trackId) const { return m_tracks.Contains(trackId); }
    // Only after HasTrack answered true.
    const AnimationTrack* GetTrack(uint64_t trackId) const { return m_tracks.Get(trackId); }
    uint32_t GetNumTracks() const { return m_tracks.Count(); }
    // The ids of the stored tracks, in table order (diagnostics).
    Vector<uint64_t> GetTrackIds() const;
    uint32_t GetKeysPerSecond() const { return m_keysPerSecond; }
    uint32_t GetKeyCount() const { return m_keyCount; }

private:
    void DeleteTracks();

    uint64_t m_id;
    uint32_t m_keysPerSecond = 0;
    uint32_t m_keyCount = 0;
    HashMap<uint64_t, AnimationTrack*> m_tracks;
};

struct TrackPosition
{
    uint32_t index;
    uint32_t next;
    float t;
};

// The key pair and fraction of the instance at its time. A negative (or not-a-number) time samples
// as 0, and an animation of one key always samples key 0.
TrackPosition SampleTrackPosition(const AnimationInstance& instance);

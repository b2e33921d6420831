#pragma once
// An animation record: its id, its duration and the tracks it animates, each named by the track id
// HashCombine(node name, property name) with the value type it writes. Key sampling arrives with
// the track readers; until then a binding to a track writes nothing.

#include "Core/PropertyType.h"
#include "Core/Vector.h"

#include <cstdint>

struct AnimationTrack
{
    uint64_t trackId;
    PropertyType valueType;
};

class Animation
{
public:
    explicit Animation(uint64_t id) : m_id(id) {}

    uint64_t GetId() const { return m_id; }
    float GetDuration() const { return m_duration; }
    void SetDuration(float seconds) { m_duration = seconds; }

    void AddTrack(uint64_t trackId, PropertyType valueType) { m_tracks.PushBack(AnimationTrack{trackId, valueType}); }
    // Null when the animation has no track with the id.
    const AnimationTrack* FindTrack(uint64_t trackId) const;
    uint32_t GetNumTracks() const { return static_cast<uint32_t>(m_tracks.Size()); }
    const AnimationTrack& GetTrack(uint32_t index) const { return m_tracks.At(index); }

private:
    uint64_t m_id;
    float m_duration = 0.0f;
    Vector<AnimationTrack> m_tracks;
};

/*
 * Loads animation clips and samples their tracks into the properties of objects. A registry maps
 * value kind, reserved kind and interpolation to a track factory; Animation::Read uses it to build
 * its tracks, stored under a hash of node and property. A track creates the binding that matches
 * its kind, and the binding's Apply asks SampleTrackPosition for two neighbouring keys and a
 * fraction, blends them and sets the property. The registry has to exist before a clip is read,
 * because tracks without a registered type are skipped.
 */
#include "Render/Animation.h"

#include "Core/ByteReader.h"
#include "Core/HashedName.h"
#include "Core/MathsFunctions.h"
#include "Core/PropertyDescriptor.h"
#include "Core/Quaternion.h"
#include "Core/Vector3.h"
#include "Render/AnimationController.h"

#include <cmath>
#include <cstring>

namespace
{
// Null before CreateAnimationTrackTypeRegistry and again after DestroyAnimationTrackTypeRegistry.
AnimationTrackTypeRegistry* s_registry = nullptr;

// Two 64-bit ids and four 32-bit fields: 2 * 8 + 4 * 4 = 32 bytes, as Read takes them. Change both
// together.
constexpr uint32_t kTrackRecordHeaderSize = 32;
// Keeps the time of a clip that does not loop just below its end time.
constexpr float kEndTimeMargin = 1.1920928955078125e-05f;

// Copied byte by byte because a key may lie at an address that is not aligned for a float.
float ReadFloatAt(const uint8_t* bytes)
{
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The key types of the five track kinds: their property type, size and how two keys blend.
struct BoolStep
{
    using Value = bool;
    static constexpr PropertyType kType = PropertyType::Bool;
    static constexpr uint32_t kSize = 1;
    // Any byte other than 0 counts as true. Step kinds hold the key at index and ignore next and
    // the fraction.
    static Value Sample(const AnimationTrack& track, const TrackPosition& p) { return *track.GetKey(p.index) != 0; }
};

struct FloatStep
{
    using Value = float;
    static constexpr PropertyType kType = PropertyType::Float;
    static constexpr uint32_t kSize = 4;
    static Value Sample(const AnimationTrack& track, const TrackPosition& p) { return ReadFloatAt(track.GetKey(p.index)); }
};

struct FloatLinear
{
    using Value = float;
    static constexpr PropertyType kType = PropertyType::Float;
    static constexpr uint32_t kSize = 4;
    static Value Sample(const AnimationTrack& track, const TrackPosition& p)
    {
        const float a = ReadFloatAt(track.GetKey(p.index));
        const float b = ReadFloatAt(track.GetKey(p.next));
        // With keys 2 and 6 and t 0.25 this gives 2 + 4 * 0.25 = 3.
        return a + (b - a) * p.t;
    }
};

struct Vector3Linear
{
    using Value = Vector3;
    static constexpr PropertyType kType = PropertyType::Vector3;
    static constexpr uint32_t kSize = 12;
    static Value Sample(const AnimationTrack& track, const TrackPosition& p)
    {
        const uint8_t* a = track.GetKey(p.index);
        const uint8_t* b = track.GetKey(p.next);
        Vector3 value;
        // Goes through pointers to the members, so the loop does not depend on how Vector3 is laid
        // out. Key components lie 4 bytes apart.
        float* out[3] = {&value.x, &value.y, &value.z};
        for (int i = 0; i < 3; ++i)
        {
            const float from = ReadFloatAt(a + 4 * i);
            const float to = ReadFloatAt(b + 4 * i);
            *out[i] = from + (to - from) * p.t;
        }
        return value;
    }
};

struct QuaternionSlerp
{
    using Value = Quaternion;
    static constexpr PropertyType kType = PropertyType::Quaternion;
    static constexpr uint32_t kSize = 16;
    static Quaternion KeyAt(const uint8_t* bytes)
    {
        return Quaternion(ReadFloatAt(bytes), ReadFloatAt(bytes + 4), ReadFloatAt(bytes + 8), ReadFloatAt(bytes + 12));
    }
    static Value Sample(const AnimationTrack& track, const TrackPosition& p)
    {
        return Quaternion::Slerp(KeyAt(track.GetKey(p.index)), KeyAt(track.GetKey(p.next)), p.t);
    }
};

// Kind supplies the value type, the property type, the key size and Sample. KindTrack below uses
// the same Kind, so a track and its binding agree on them.
template <typename Kind> class KindBinding : public TrackBinding
{
public:
    using TrackBinding::TrackBinding;

    void Apply(AnimationInstanceIterator& instances) override
    {
        // Bind takes the first instance's track without a type test, and another clip may carry the
        // same id with another type: values of another size are neither read as ours nor written.
        if (GetProperty()->GetType() != Kind::kType)
        {
            return;
        }
        for (; !instances.AtEnd(); instances.Advance())
        {
            const AnimationInstance& instance = instances.Current();
            const Animation* animation = instance.GetAnimation();
            // Written as a negated comparison so that a weight that is not a number is skipped
            // too. The weight only decides whether an instance takes part: values are not scaled
            // by it, and where several qualify, Set is called for each in turn.
            if (!(instance.GetWeight() > 0.0f) || animation == nullptr || !animation->HasTrack(GetTrackId()))
            {
                continue;
            }
            const AnimationTrack& track = *animation->GetTrack(GetTrackId());
            if (track.GetValueType() != Kind::kType)
            {
                continue;
            }
            const TrackPosition position = SampleTrackPosition(instance);
            const typename Kind::Value value = Kind::Sample(track, position);
            // Set receives only an address. The type test at the top is what makes sure that the
            // property expects a Kind::Value there.
            GetProperty()->Set(GetTarget(), &value);
        }
    }
};

template <typename Kind> class KindTrack : public AnimationTrack
{
public:
    using AnimationTrack::AnimationTrack;

    PropertyType GetValueType() const override { return Kind::kType; }
    uint32_t GetValueSize() const override { return Kind::kSize; }
    TrackBinding* CreateBinding(ReflectedObject* target, const ValueProperty* property) const override
    {
        return new KindBinding<Kind>(GetName(), target, property);
    }

    static AnimationTrack* Create(uint64_t id, const uint8_t* values, size_t size)
    {
        return new KindTrack(id, values, size);
    }
};
} // namespace

// Copies the bytes, so a track does not depend on the buffer it was read from. A null pointer with
// size 0 is allowed, and Register relies on that.
AnimationTrack::AnimationTrack(uint64_t id, const uint8_t* values, size_t size) : m_id(id)
{
    m_values.Resize(size);
    if (size > 0)
    {
        std::memcpy(m_values.Begin(), values, size);
    }
}

void AnimationTrackTypeRegistry::Register(uint32_t valueKind, uint32_t interpolation, uint32_t reservedKind,
                                          AnimationTrackFactory factory)
{
    // The key size travels with the factory: a throwaway track of the kind answers it.
    AnimationTrack* probe = factory(0, nullptr, 0);
    const uint32_t size = probe->GetValueSize();
    delete probe;
    m_types.PushBack(AnimationTrackType{valueKind, interpolation, reservedKind, factory, size});
}

// Takes reservedKind before interpolation, the other way round from Register. All three are
// uint32_t, so swapped arguments would compile. If a combination was registered twice, the earlier
// entry is found.
const AnimationTrackType* AnimationTrackTypeRegistry::Find(uint32_t valueKind, uint32_t reservedKind,
                                                           uint32_t interpolation) const
{
    for (const AnimationTrackType* type = m_types.Begin(); type != m_types.End(); ++type)
    {
        if (type->valueKind == valueKind && type->interpolation == interpolation &&
            type->reservedKind == reservedKind)
        {
            return type;
        }
    }
    return nullptr;
}

// Gives null for an unregistered combination. It does not compare size with a key count; Read
// makes that check itself before it calls the factory.
AnimationTrack* AnimationTrackTypeRegistry::CreateTrack(uint32_t valueKind, uint32_t reservedKind,
                                                        uint32_t interpolation, uint64_t id, const uint8_t* values,
                                                        size_t size) const
{
    const AnimationTrackType* type = Find(valueKind, reservedKind, interpolation);
    return type != nullptr ? type->factory(id, values, size) : nullptr;
}

AnimationTrackTypeRegistry* GetAnimationTrackTypeRegistry()
{
    return s_registry;
}

void CreateAnimationTrackTypeRegistry()
{
    // A second call keeps the existing registry and its entries.
    if (s_registry != nullptr)
    {
        return;
    }
    s_registry = new AnimationTrackTypeRegistry();
    // These five combinations are all a clip can use. A linear bool track, for example, finds no
    // entry and is left out on reading.
    s_registry->Register(kAnimationQuaternion, kInterpolationSpherical, 0, &KindTrack<QuaternionSlerp>::Create);
    s_registry->Register(kAnimationVector3, kInterpolationLinear, 0, &KindTrack<Vector3Linear>::Create);
    s_registry->Register(kAnimationBool, kInterpolationStep, 0, &KindTrack<BoolStep>::Create);
    s_registry->Register(kAnimationFloat, kInterpolationStep, 0, &KindTrack<FloatStep>::Create);
    s_registry->Register(kAnimationFloat, kInterpolationLinear, 0, &KindTrack<FloatLinear>::Create);
}

void DestroyAnimationTrackTypeRegistry()
{
    delete s_registry;
    // Cleared so that the registry can be created again. Entries returned by Find belong to the
    // registry and end with it.
    s_registry = nullptr;
}

Animation::~Animation()
{
    DeleteTracks();
}

void Animation::DeleteTracks()
{
    for (auto entry : m_tracks)
    {
        delete entry.value;
    }
    // The map holds plain pointers and does not delete the tracks itself, so it is emptied to keep
    // no deleted ones.
    m_tracks = HashMap<uint64_t, AnimationTrack*>(0);
}

Vector<uint64_t> Animation::GetTrackIds() const
{
    Vector<uint64_t> ids;
    // The cast is only there to iterate in a const method; the loop reads keys and changes
    // nothing.
    for (auto entry : const_cast<HashMap<uint64_t, AnimationTrack*>&>(m_tracks))
    {
        ids.PushBack(entry.key);
    }
    return ids;
}

float Animation::GetDuration() const
{
    // Counts the gaps between keys: 31 keys at 30 per second last 30 / 30 = 1 second. It needs a
    // clip that Read has accepted, since a key count of 0 would wrap round and a rate of 0 would
    // divide by zero.
    return static_cast<float>(m_keyCount - 1) * (1.0f / static_cast<float>(m_keysPerSecond));
}

// Returns null on success, otherwise a text that names the problem. Everything is built in locals
// and taken over at the end, so a failed read leaves the clip as it was.
const char* Animation::Read(ByteReader& reader)
{
    uint32_t keyCount = 0;
    uint32_t keysPerSecond = 0;
    uint32_t trackCount = 0;
    reader.Skip(4);
    reader.ReadU32(keyCount);
    reader.ReadU32(keysPerSecond);
    reader.ReadU32(trackCount);
    if (reader.HasFailed())
    {
        return "Its header runs past its directory entry.";
    }
    if (keyCount == 0)
    {
        return "It has no keys.";
    }
    if (keysPerSecond == 0)
    {
        return "Its key rate is 0.";
    }
    // Checked before the map is sized by trackCount. The product is 64-bit because 0x08000000
    // tracks of 32 bytes would wrap to 0 in 32 bits and pass.
    if (uint64_t(trackCount) * kTrackRecordHeaderSize > reader.Remaining())
    {
        return "Its tracks run past its directory entry.";
    }
    const AnimationTrackTypeRegistry* registry = GetAnimationTrackTypeRegistry();
    HashMap<uint64_t, AnimationTrack*> tracks(trackCount);
    const char* problem = nullptr;
    for (uint32_t i = 0; i < trackCount && problem == nullptr; ++i)
    {
        uint64_t node = 0;
        uint64_t property = 0;
        uint32_t valueKind = 0;
        uint32_t reservedKind = 0;
        uint32_t interpolation = 0;
        uint32_t byteCount = 0;
        reader.ReadUInt64(node);
        reader.ReadUInt64(property);
        reader.ReadU32(valueKind);
        reader.ReadU32(reservedKind);
        reader.ReadU32(interpolation);
        reader.ReadU32(byteCount);
        if (reader.HasFailed() || byteCount > reader.Remaining())
        {
            problem = "Its tracks run past its directory entry.";
            break;
        }
        const uint8_t* values = reader.GetData() + reader.GetCursor();
        // Moves past the values before the type is looked at, so a skipped track still leaves the
        // reader at the next record.
        reader.Skip(byteCount);
        const AnimationTrackType* type =
            registry != nullptr ? registry->Find(valueKind, reservedKind, interpolation) : nullptr;
        // An unknown combination is no error: the rest of the clip still loads. Without a registry
        // this holds for every track.
        if (type == nullptr)
        {
            continue;
        }
        // A record needs 4 bytes besides its keys: 10 Vector3 keys take 4 + 10 * 12 = 124 bytes.
        // The sum is 64-bit so that a huge key count cannot wrap and pass.
        if (byteCount < 4 + uint64_t(keyCount) * type->valueSize)
        {
            problem = "A track holds fewer values than its keys.";
            break;
        }
        const uint64_t id = HashCombine(node, property);
        AnimationTrack* track = type->factory(id, values, byteCount);
        const uint32_t slot = tracks.Find(id);
        // Find returns the capacity when the id is absent. If an id occurs twice, the later track
        // wins and the earlier one is deleted before its pointer is overwritten.
        if (slot != tracks.Capacity())
        {
            delete tracks.Get(id);
            tracks.Get(id) = track;
        }
        else
        {
            tracks.Insert(id, track);
        }
    }
    if (problem != nullptr)
    {
        // The tracks made so far belong to this call alone, so they are deleted here before it
        // gives up.
        for (auto entry : tracks)
        {
            delete entry.value;
        }
        return problem;
    }
    // The old tracks go only now, when nothing can fail any more. Copying the map then passes the
    // new pointers, and the duty to delete them, to m_tracks.
    DeleteTracks();
    m_tracks = tracks;
    m_keyCount = keyCount;
    m_keysPerSecond = keysPerSecond;
    return nullptr;
}

// Turns an instance's time into two key indices and the fraction between them. The instance must
// have an animation; Apply checks that before it calls.
TrackPosition SampleTrackPosition(const AnimationInstance& instance)
{
    const Animation* animation = instance.GetAnimation();
    const float rate = static_cast<float>(animation->GetKeysPerSecond());
    const float seconds = 1.0f / rate;
    const uint32_t keys = animation->GetKeyCount();
    // Not-a-number takes neither side of the end-time test: it samples as 0, like a negative time.
    const float time = instance.GetTime() >= 0.0f ? instance.GetTime() : 0.0f;
    const float end = instance.GetEndTime();
    // With a single key there is nothing to blend.
    if (keys < 2)
    {
        return TrackPosition{0, 0, 0.0f};
    }

    float f;
    if (instance.IsLooping())
    {
        // Takes off the whole cycles: with an end of 2, time 5 gives 5 - 2 * 2 = 1. An end of 0
        // gives not-a-number, which the test below turns into 0.
        f = time - end * std::trunc(time / end);
    }
    else
    {
        f = time < end - kEndTimeMargin ? time : end - kEndTimeMargin;
    }
    // Also catches the negative time that arises when a clip does not loop and its end time is
    // smaller than the margin.
    if (!(f >= 0.0f))
    {
        f = 0.0f;
    }
    // Rounding at the end of a cycle (or a time far beyond float precision) must not reach past
    // the last key.
    const float position = rate * f;
    const float last = static_cast<float>(keys - 1);
    // Converted only when below the last index, because turning a float too large for uint32_t
    // into one is undefined.
    const uint32_t index = position < last ? static_cast<uint32_t>(position) : keys - 1;
    // A looping clip blends its last key towards key 0; otherwise next stops at the last key. With
    // 31 keys, index 30 gives 0 when looping and 30 when not.
    const uint32_t next = instance.IsLooping() ? (index + 1) % keys : (index + 1 < keys - 1 ? index + 1 : keys - 1);
    // At 30 keys per second, 0.05 seconds is position 1.5: index 1, next 2 and t about 0.5. The
    // clamp takes up rounding, and times beyond the last key.
    const float t = Clamp((f - static_cast<float>(index) * seconds) / seconds, 0.0f, 1.0f);
    return TrackPosition{index, next, t};
}

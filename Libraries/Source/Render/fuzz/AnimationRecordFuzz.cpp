// Fuzzer bytes as one animation record. A record the reader takes is played: every track is sampled
// at times taken from the input, looping and not, and the keys of each sampled pair are read.
#include "Core/ByteReader.h"
#include "Core/ResourceEntry.h"
#include "Render/Animation.h"
#include "Render/AnimationController.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CreateAnimationTrackTypeRegistry();
    auto* animation = new Animation(1);
    ByteReader reader(data, size);
    if (animation->Read(reader) != nullptr)
    {
        if (animation->GetNumTracks() != 0 || animation->GetKeyCount() != 0)
        {
            std::abort(); // a refused record must leave nothing behind
        }
        delete animation;
        return 0;
    }
    const ResourceHandle entry(new ResourceEntryOf<Animation>(animation));
    const Vector<uint64_t> ids = animation->GetTrackIds();
    float times[4] = {0.0f, 0.5f, -1.0f, 1e30f};
    if (size >= 16)
    {
        std::memcpy(times, data + size - 16, 16);
    }
    uint32_t sum = 0;
    for (float time : times)
    {
        for (bool loop : {false, true})
        {
            const AnimationInstance instance(entry, time, 1.0f, 1.0f, loop);
            const TrackPosition p = SampleTrackPosition(instance);
            if (p.index >= animation->GetKeyCount() || p.next >= animation->GetKeyCount() || !(p.t >= 0.0f) ||
                p.t > 1.0f)
            {
                std::abort();
            }
            for (std::size_t i = 0; i < ids.Size(); ++i)
            {
                const AnimationTrack* track = animation->GetTrack(ids[i]);
                sum += *track->GetKey(p.index) + track->GetKey(p.next)[track->GetValueSize() - 1];
            }
        }
    }
    return static_cast<int>(sum & 0);
}

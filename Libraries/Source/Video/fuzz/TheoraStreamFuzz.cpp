// Video files come from the game's folder, which anyone may change: the reader must refuse damaged
// bytes with a reason, and decode or jump through what it accepts without harm.
#include "Video/Linux/TheoraStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TheoraStream stream;
    if (!stream.Open(data, size))
    {
        return stream.GetError().empty() ? 1 : 0;
    }
    VideoPlane planes[3];
    for (int frame = 0; frame < 16 && stream.DecodeNextFrame(); ++frame)
    {
        stream.GetPlanes(planes);
    }
    stream.DecodeFrame(stream.GetFrameCount() / 2);
    stream.DecodeFrame(stream.GetFrameCount() - 1);
    stream.GetPlanes(planes);
    // A picture that was given out lies inside the limits the headers were checked against.
    for (const VideoPlane& plane : planes)
    {
        if (plane.width > TheoraStream::kMaxSize || plane.height > TheoraStream::kMaxSize)
        {
            __builtin_trap();
        }
    }
    return 0;
}

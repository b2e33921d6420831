// Video files come from the game's folder, which anyone may change: the reader must refuse damaged
// bytes with a reason, and decode or jump through what it accepts without harm.
#include "Video/Linux/TheoraStream.h"

#include <cstddef>
#include <cstdint>

// Where the bytes read go, so the reads stay.
volatile unsigned g_planeSum = 0;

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
    // A picture that was given out lies inside the limits the headers were checked against, and
    // each of its rows can be read from end to end, as the upload reads them.
    unsigned sum = 0;
    for (const VideoPlane& plane : planes)
    {
        if (plane.width > TheoraStream::kMaxSize || plane.height > TheoraStream::kMaxSize)
        {
            __builtin_trap();
        }
        for (uint32_t row = 0; plane.data != nullptr && plane.width > 0 && row < plane.height; ++row)
        {
            const uint8_t* line = plane.data + static_cast<size_t>(row) * plane.pitch;
            sum += line[0] + line[plane.width - 1];
        }
    }
    g_planeSum = sum;
    return 0;
}

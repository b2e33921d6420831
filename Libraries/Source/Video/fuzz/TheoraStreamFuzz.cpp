// Video files come from the game's folder, which anyone may change: the reader must refuse damaged
// bytes with a reason, and decode or jump through what it accepts, picture and sound, without harm.
#include "Video/Linux/TheoraStream.h"

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Where the bytes read go, so the reads stay.
volatile unsigned g_planeSum = 0;

// Pages whose checksum does not match are dropped before any track sees them, so nearly every
// change the fuzzer makes would end there: each whole page gets its checksum set again first.
std::vector<uint8_t> WithPageChecksums(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    size_t at = 0;
    while (at + 27 <= bytes.size())
    {
        if (bytes[at] != 'O' || bytes[at + 1] != 'g' || bytes[at + 2] != 'g' || bytes[at + 3] != 'S')
        {
            ++at;
            continue;
        }
        const size_t headerSize = 27 + size_t(bytes[at + 26]);
        size_t bodySize = 0;
        for (size_t i = 27; i < headerSize && at + i < bytes.size(); ++i)
        {
            bodySize += bytes[at + i];
        }
        if (at + headerSize + bodySize > bytes.size())
        {
            ++at;
            continue;
        }
        ogg_page page;
        page.header = bytes.data() + at;
        page.header_len = static_cast<long>(headerSize);
        page.body = bytes.data() + at + headerSize;
        page.body_len = static_cast<long>(bodySize);
        ogg_page_checksum_set(&page);
        at += headerSize + bodySize;
    }
    return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes = WithPageChecksums(data, size);
    TheoraStream stream;
    if (!stream.Open(bytes.data(), bytes.size()))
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

    // The sound: a read never gives more than asked nor runs past the length, from the start or
    // from any place a seek can land.
    VorbisTrack& sound = stream.GetSoundTrack();
    if (sound.IsOpen())
    {
        if (sound.GetChannels() < 1 || sound.GetChannels() > VorbisTrack::kMaxChannels)
        {
            __builtin_trap();
        }
        std::vector<int16_t> pcm;
        const uint64_t length = sound.GetLength();
        const uint64_t starts[] = {0, length / 3, length > 0 ? length - 1 : 0, length + 5};
        for (uint64_t start : starts)
        {
            if (start != 0)
            {
                sound.Seek(start);
            }
            pcm.clear();
            const uint32_t read = sound.Read(pcm, 4096);
            if (read > 4096 || pcm.size() != size_t(read) * sound.GetChannels() || sound.GetPosition() > length)
            {
                __builtin_trap();
            }
            for (int16_t sample : pcm)
            {
                sum += static_cast<uint16_t>(sample);
            }
        }
    }
    g_planeSum = sum;
    return 0;
}

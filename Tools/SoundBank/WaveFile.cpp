/*
 * Turns the bytes of a RIFF WAVE file into 16-bit samples with their channel count and rate. The
 * reader walks the chunks from byte 12, passes over those it has no use for, takes the format from
 * "fmt " and stops at the first "data" chunk. The format must come before the data, as the number
 * of frames depends on the channels. On failure the reason is set, and pcm may already hold the
 * channels and rate.
 */
#include "SoundBank/WaveFile.h"

#include <cstring>

namespace
{
uint32_t U32(const uint8_t* p)
{
    // Little-endian. Each byte is widened before its shift, as p[3] << 24 in a signed int would
    // overflow from 0x80 on. The caller makes sure that four bytes are there.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
} // namespace

bool ReadWaveFile(const uint8_t* bytes, size_t size, AudioPcm& pcm, std::string& error)
{
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
        std::memcmp(bytes + 8, "WAVE", 4) != 0)
    {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    size_t at = 12;
    // Holds at <= size on each pass, so the unsigned subtraction cannot wrap.
    while (size - at >= 8)
    {
        const uint8_t* chunk = bytes + at;
        const uint64_t chunkSize = U32(chunk + 4);
        // The loop has made sure of 8 bytes, so the right side cannot wrap either. Comparing with
        // what is left avoids adding a size taken from the file to the offset.
        if (chunkSize > size - at - 8)
        {
            error = "a chunk runs past the end";
            return false;
        }
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (chunkSize < 16)
            {
                error = "format chunk too short";
                return false;
            }
            const uint16_t format = U16(body);
            const uint16_t channels = U16(body + 2);
            const uint32_t rate = U32(body + 4);
            const uint16_t bits = U16(body + 14);
            if (format != 1 || bits != 16 || channels < 1 || channels > 2 || rate < 8000 || rate > 192000)
            {
                error = "not 16-bit PCM of one or two channels at 8 to 192 kHz";
                return false;
            }
            pcm.channels = channels;
            pcm.sampleRate = rate;
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
            {
                error = "data before the format chunk";
                return false;
            }
            // Whole frames only: 7 bytes of mono give 3 frames, and the odd byte is dropped.
            const size_t frames = static_cast<size_t>(chunkSize) / (2u * pcm.channels);
            if (frames == 0 || frames > kMaxDecodedFrames)
            {
                error = "no samples, or more than 15 minutes";
                return false;
            }
            pcm.samples.resize(frames * pcm.channels);
            for (size_t i = 0; i < pcm.samples.size(); ++i)
            {
                pcm.samples[i] = static_cast<int16_t>(U16(body + 2 * i));
            }
            return true;
        }
        // Chunks are padded to an even size.
        at += 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1);
        // A last chunk of odd size may lack its padding byte, which puts the offset one past the
        // end. Without this stop, size - at would wrap and the loop would read on.
        if (at > size)
        {
            break;
        }
    }
    error = "no data chunk";
    return false;
}

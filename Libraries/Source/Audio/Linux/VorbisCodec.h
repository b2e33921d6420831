#pragma once
// Ogg Vorbis to and from 16-bit PCM, in memory (libvorbisfile, libvorbisenc).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Interleaved 16-bit samples of one decoded wave.
struct AudioPcm
{
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    std::vector<int16_t> samples;

    uint32_t GetFrames() const
    {
        return channels == 0 ? 0 : static_cast<uint32_t>(samples.size() / channels);
    }
};

// Longest wave decoded: 15 minutes at 48 kHz. A stream claiming more is treated as damaged.
constexpr uint64_t kMaxDecodedFrames = 48000ull * 60 * 15;

// The whole stream, or null when the bytes are not Ogg Vorbis of one or two channels and a rate
// from 8 to 192 kHz, or decode past kMaxDecodedFrames.
std::shared_ptr<AudioPcm> DecodeVorbis(const uint8_t* bytes, size_t size);

// Encodes one wave at the given quality (-0.1 to 1.0). The same input gives the same bytes: the
// stream serial number is the caller's. Empty on failure (no samples, or channels other than 1 or 2).
std::vector<uint8_t> EncodeVorbis(const AudioPcm& pcm, float quality, int32_t serial);

/*
 * Checks the WAVE reader on bytes made in memory and the bank builder on files written to /tmp.
 * Wave makes a minimal file, which the reader's test spoils one byte at a time, while Ramp and
 * WriteTemp supply the bank test's inputs. The finished bank is read through its index and its
 * sub-sounds decoded, so encoding, bank layout and decoding are tried together.
 */
#include "Audio/Linux/VorbisCodec.h"
#include "Audio/WaveBankFormat.h"
#include "SoundBank/BankBuild.h"
#include "SoundBank/WaveFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace
{
// A 44-byte header and the samples: RIFF, fmt (PCM, channels, 48 kHz, 16-bit), data.
std::vector<uint8_t> Wave(uint16_t channels, const std::vector<int16_t>& samples)
{
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    const uint32_t rate = 48000;
    const uint32_t byteRate = rate * channels * 2;
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    auto u32 = [&](uint32_t v)
    {
        for (int s = 0; s < 32; s += 8)
            out.push_back(static_cast<uint8_t>(v >> s));
    };
    auto u16 = [&](uint16_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    // The RIFF size leaves out its own 8 bytes: 44 - 8 = 36, and the samples.
    u32(36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(byteRate);
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (int16_t s : samples)
        u16(static_cast<uint16_t>(s));
    return out;
}

std::string WriteTemp(const std::string& stem, const std::vector<uint8_t>& bytes)
{
    // The process number keeps test runs at the same time from writing over each other's files.
    const std::string path = "/tmp/vellmoor_bank_" + std::to_string(getpid()) + "_" + stem;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the path is handed on.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<int16_t> Ramp(size_t n)
{
    std::vector<int16_t> s(n);
    // Steps of 37 that fall back at 2000, moved to -1000 to 999: sample 0 is -1000, sample 54 is
    // 998 and sample 55 is -965. The subtraction wraps in size_t, and the cast to 16 bits brings
    // the negative value back.
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
    return s;
}
} // namespace

TEST(WaveFile, ReadsSixteenBitPcmAndRefusesEverythingElse)
{
    const std::vector<uint8_t> good = Wave(2, {1, -2, 300, -400});
    AudioPcm pcm;
    std::string error;
    ASSERT_TRUE(ReadWaveFile(good.data(), good.size(), pcm, error)) << error;
    EXPECT_EQ(pcm.channels, 2u);
    EXPECT_EQ(pcm.sampleRate, 48000u);
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{1, -2, 300, -400}));

    struct Case
    {
        const char* name;
        size_t at;
        uint8_t value;
        // The length to cut the file to; 0 keeps it whole.
        size_t size;
        const char* error;
    };
    // The offsets are into the 44-byte header: 16 is the format chunk's size, 20 the format, 22
    // the channels, 34 the bits, 36 the data chunk's name and 40 its size. The good file has 8
    // bytes of samples, so a data size of 9 is the smallest that runs past the end. At 36, an 'x'
    // makes an unknown chunk, which is skipped until nothing is left.
    const Case cases[] = {
        {"not RIFF", 0, 'X', 0, "not a RIFF WAVE file"},
        {"too short", 0, 'R', 11, "not a RIFF WAVE file"},
        {"chunk past the end", 16, 200, 0, "a chunk runs past the end"},
        {"float samples", 20, 3, 0, "not 16-bit PCM of one or two channels at 8 to 192 kHz"},
        {"three channels", 22, 3, 0, "not 16-bit PCM of one or two channels at 8 to 192 kHz"},
        {"8-bit", 34, 8, 0, "not 16-bit PCM of one or two channels at 8 to 192 kHz"},
        {"data size past the end", 40, 9, 0, "a chunk runs past the end"},
        {"empty data", 40, 0, 0, "no samples, or more than 15 minutes"},
        {"no data chunk", 36, 'x', 0, "no data chunk"},
        {"format cut", 16, 8, 0, "format chunk too short"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        if (c.size != 0)
            bytes.resize(c.size);
        AudioPcm out;
        std::string reason;
        EXPECT_FALSE(ReadWaveFile(bytes.data(), bytes.size(), out, reason)) << c.name;
        EXPECT_EQ(reason, c.error) << c.name;
    }
}

TEST(BankBuild, TheSameInputsGiveTheSameBankWhichDecodesBack)
{
    // Both inputs last 4800 frames, as the 9600 stereo samples are shared by two channels. That is
    // why one frame count is expected of both below.
    const std::string mono = WriteTemp("mono.wav", Wave(1, Ramp(4800)));
    const std::string stereo = WriteTemp("stereo.wav", Wave(2, Ramp(9600)));
    std::vector<uint8_t> first, second;
    std::string error;
    ASSERT_TRUE(BuildWaveBank({mono, stereo}, BankBuildOptions(), first, error)) << error;
    ASSERT_TRUE(BuildWaveBank({mono, stereo}, BankBuildOptions(), second, error)) << error;
    EXPECT_EQ(first, second);

    WaveBankIndex index;
    ASSERT_TRUE(index.Read(first.data(), first.size())) << index.GetError();
    ASSERT_EQ(index.GetCount(), 2u);
    const uint32_t channels[] = {1, 2};
    for (uint32_t i = 0; i < 2; ++i)
    {
        // An entry's offset counts from the start of the bank, so a sub-sound can be decoded where
        // it lies.
        std::shared_ptr<AudioPcm> pcm =
            DecodeVorbis(first.data() + index.GetEntry(i).offset, index.GetEntry(i).size);
        ASSERT_NE(pcm, nullptr);
        EXPECT_EQ(pcm->channels, channels[i]);
        EXPECT_EQ(pcm->GetFrames(), 4800u);
    }

    BankBuildOptions threeD;
    threeD.threeD = true;
    EXPECT_TRUE(BuildWaveBank({mono}, threeD, first, error));
    // The mono input comes first and passes, so the message has to name the second file.
    EXPECT_FALSE(BuildWaveBank({mono, stereo}, threeD, first, error));
    EXPECT_EQ(error, stereo + ": a 3-D wave must be mono");
    EXPECT_FALSE(BuildWaveBank({"/nonexistent.wav"}, BankBuildOptions(), first, error));
    std::remove(mono.c_str());
    std::remove(stereo.c_str());
}

// Decoding into memory: a decoded wave holds its samples and no more, whatever its length, so a
// long track neither keeps twice its size nor leaves freed growth blocks behind.
#include "AudioTestKit.h"

#include <gtest/gtest.h>

using namespace AudioTestKit;

TEST(VorbisCodec, ADecodedWaveHoldsExactlyItsSamples)
{
    struct Case
    {
        uint32_t seconds100ths;
        uint32_t channels;
    };
    for (const Case& c : {Case{1, 1}, Case{37, 1}, Case{250, 2}, Case{613, 2}})
    {
        const AudioPcm tone = Tone(c.seconds100ths, c.channels, 330.0f, 0.5f);
        const std::vector<uint8_t> encoded = EncodeVorbis(tone, 0.5f, 7);
        const std::shared_ptr<AudioPcm> decoded = DecodeVorbis(encoded.data(), encoded.size());
        ASSERT_NE(decoded, nullptr) << c.seconds100ths;
        EXPECT_EQ(decoded->channels, c.channels);
        EXPECT_EQ(decoded->GetFrames(), tone.GetFrames()) << c.seconds100ths;
        EXPECT_EQ(decoded->samples.capacity(), decoded->samples.size()) << c.seconds100ths;
    }
}

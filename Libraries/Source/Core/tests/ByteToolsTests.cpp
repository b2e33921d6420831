/*
 * Checks a checksum trailer, a bit-level reader and writer, and a keyed byte scrambler, both
 * against exact bytes and by undoing what was done. Small helpers turn text into blocks, and
 * blocks or streams into vectors, so that whole results can be compared at once. The bit tests
 * hand the writer's buffer and bit length straight to a reader. The last test joins two of the
 * tools: the checksum goes on first, then the framed block is scrambled.
 */
#include "Core/BitStream.h"
#include "Core/ByteScrambler.h"
#include "Core/Crc32Trailer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// An empty block may hold a null pointer; null plus 0 is still a valid range, so the result is an
// empty vector.
std::vector<uint8_t> Bytes(const DataBlock& block)
{
    return std::vector<uint8_t>(block.GetData(), block.GetData() + block.GetSize());
}

// ByteSize counts a partly filled last byte, so its unused high bits take part in the comparison
// too.
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.ByteSize());
}

// The size comes from the string, so no terminating zero gets into the block.
DataBlock Block(const std::string& text)
{
    return DataBlock(text.data(), static_cast<uint32_t>(text.size()));
}
} // namespace

TEST(Crc32Trailer, CheckValuesAndTrailerBytes)
{
    // 0xCBF43926 is the well-known check value of the standard CRC-32 over these nine digits.
    EXPECT_EQ(0xCBF43926u, Crc32("123456789", 9));
    EXPECT_EQ(0u, Crc32(nullptr, 0));
    EXPECT_EQ(0x352441C2u, Crc32("abc", 3));

    const DataBlock withTrailer = AppendCrc32(Block("abc"));
    // The trailer is stored low byte first: 0x352441C2 becomes C2 41 24 35.
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c', 0xC2, 0x41, 0x24, 0x35}), Bytes(withTrailer));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), Bytes(AppendCrc32(DataBlock())));
}

TEST(Crc32Trailer, VerifyStripsGoodTrailerAndRejectsDamage)
{
    DataBlock good = AppendCrc32(Block("abc"));
    // Success shortens the block itself, so the caller goes on with the payload alone.
    ASSERT_TRUE(VerifyCrc32(good));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), Bytes(good));

    // Every single-bit change anywhere, trailer included, is refused and leaves the block intact.
    const std::vector<uint8_t> original = Bytes(AppendCrc32(Block("abc")));
    for (size_t byte = 0; byte < original.size(); ++byte)
    {
        // Three payload and four trailer bytes make 7 * 8 = 56 damaged copies. A CRC detects any
        // single flipped bit, so none may pass.
        for (int bit = 0; bit < 8; ++bit)
        {
            std::vector<uint8_t> damaged = original;
            damaged[byte] ^= static_cast<uint8_t>(1u << bit);
            DataBlock block(damaged.data(), static_cast<uint32_t>(damaged.size()));
            EXPECT_FALSE(VerifyCrc32(block));
            EXPECT_EQ(damaged, Bytes(block));
        }
    }

    // Three bytes cannot hold a four-byte trailer. The block is refused before any stripping and
    // keeps its size.
    DataBlock tooShort = Block("abc");
    EXPECT_FALSE(VerifyCrc32(tooShort));
    EXPECT_EQ(3u, tooShort.GetSize());
    DataBlock empty;
    EXPECT_FALSE(VerifyCrc32(empty));

    // Four zero bytes are the trailer of nothing.
    const uint8_t zeros[4] = {};
    DataBlock trailerOnly(zeros, 4);
    EXPECT_TRUE(VerifyCrc32(trailerOnly));
    EXPECT_EQ(0u, trailerOnly.GetSize());
    EXPECT_EQ(nullptr, trailerOnly.GetData());
}

TEST(BitStream, WriterPacksFieldsWithoutPadding)
{
    BitWriter writer;
    EXPECT_EQ(0u, writer.ByteSize());
    writer.Write(5, 3);
    writer.Write(0xAB, 8);
    writer.Write(0x1F, 5);
    EXPECT_EQ(16u, writer.GetLength());
    // Fields fill each byte from its low bit. The 5 takes bits 0 to 2 and the low five bits of
    // 0xAB (01011) go above it: 0x58 + 0x05 = 0x5D. The remaining 101 of 0xAB starts the second
    // byte, and 0x1F << 3 = 0xF8 completes it to 0xFD.
    EXPECT_EQ((std::vector<uint8_t>{0x5D, 0xFD}), Bytes(writer));

    // The length is passed in bits, not bytes. No widths are stored in the stream, so the reader
    // has to ask for the same widths in the same order.
    BitReader reader(writer.GetData(), writer.GetLength());
    EXPECT_EQ(5u, reader.Read(3));
    EXPECT_EQ(0xABu, reader.Read(8));
    EXPECT_EQ(0x1Fu, reader.Read(5));
    EXPECT_FALSE(reader.HasFailed());

    struct Case
    {
        uint32_t value, bits;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0x12345678u, 32, {0x78, 0x56, 0x34, 0x12}},
        {0xFFFFFFFFu, 1, {0x01}},
        // Only the low n bits of the value are written.
        {0xFFFFFFF2u, 4, {0x02}},
        {0x1FFu, 9, {0xFF, 0x01}},
    };
    for (const Case& c : cases)
    {
        BitWriter w;
        w.Write(c.value, c.bits);
        EXPECT_EQ(c.bits, w.GetLength());
        EXPECT_EQ(c.bytes, Bytes(w));
    }
}

TEST(BitStream, RoundTripOfMixedWidthsAndOverwriteInPlace)
{
    // The fixed seed gives the same 500 fields on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::pair<uint32_t, uint32_t>> fields;
    BitWriter writer;
    for (int i = 0; i < 500; ++i)
    {
        const uint32_t bits = random() % 33;
        // Shifting a 32-bit value by 32 is undefined, so the full width skips the mask. A width of
        // 0 gives the mask 0 and so the value 0.
        const uint32_t value = bits == 32 ? random() : random() & ((1u << bits) - 1u);
        fields.emplace_back(value, bits);
        writer.Write(value, bits);
    }
    BitReader reader(writer.GetData(), writer.GetLength());
    for (const auto& [value, bits] : fields)
    {
        ASSERT_EQ(value, reader.Read(bits));
    }
    EXPECT_FALSE(reader.HasFailed());
    // Nothing is left over because the writer's length is the exact sum of the widths, not rounded
    // up to a byte.
    EXPECT_EQ(0u, reader.BitsLeft());

    // Moving back and writing again changes only those bits.
    BitWriter patched;
    patched.Write(0xFFFF, 16);
    patched.Write(0x3, 2);
    patched.SetPosition(5);
    patched.Write(0, 6);
    EXPECT_EQ(18u, patched.GetLength());
    EXPECT_EQ(11u, patched.GetPosition());
    // Eighteen one bits are FF FF 03. Clearing bits 5 to 10 leaves the low five bits of the first
    // byte (0x1F) and the high five of the second (0xF8). The length stays 18 while the position
    // stops at 5 + 6 = 11.
    EXPECT_EQ((std::vector<uint8_t>{0x1F, 0xF8, 0x03}), Bytes(patched));
}

TEST(BitStream, ReadingPastTheEndFailsCleanly)
{
    const uint8_t bytes[2] = {0xFF, 0xFF};
    BitReader reader(bytes, 12);
    EXPECT_EQ(0xFFu, reader.Read(8));
    // Only 4 of the 12 bits are left, so a 5-bit read yields 0 rather than the four ones that
    // remain.
    EXPECT_EQ(0u, reader.Read(5));
    EXPECT_TRUE(reader.HasFailed());
    // The flag stays: later reads yield 0 even where bits remain.
    EXPECT_EQ(0u, reader.Read(1));

    BitReader empty(nullptr, 0);
    // Reading no bits needs none, so it succeeds even on an empty stream.
    EXPECT_EQ(0u, empty.Read(0));
    EXPECT_FALSE(empty.HasFailed());
    EXPECT_EQ(0u, empty.Read(1));
    EXPECT_TRUE(empty.HasFailed());

    BitReader tooWide(bytes, 16);
    EXPECT_EQ(0u, tooWide.Read(33));
    EXPECT_TRUE(tooWide.HasFailed());
}

TEST(ByteScrambler, RoundTripOverEveryLengthUpTo300)
{
    std::mt19937 random(11);
    const uint64_t keys[] = {kStoredFileKey, kNetworkKey, 0, 0xFFFFFFFFFFFFFFFFull};
    for (uint64_t key : keys)
    {
        for (uint32_t length = 0; length <= 300; ++length)
        {
            std::vector<uint8_t> plain(length);
            for (uint8_t& byte : plain)
            {
                byte = static_cast<uint8_t>(random());
            }
            ByteScrambler scrambler = ByteScrambler::FromKey(key);
            const DataBlock scrambled = scrambler.Scramble(plain.data(), length);
            ASSERT_EQ(length, scrambled.GetSize());
            if (length == 0)
            {
                EXPECT_EQ(nullptr, scrambled.GetData());
            }
            // A fresh scrambler and the same one again both restore the input.
            EXPECT_EQ(plain, Bytes(ByteScrambler::FromKey(key).Descramble(scrambled)));
            // Descrambling with the object that did the scrambling shows that Scramble leaves
            // nothing behind that changes a later call.
            EXPECT_EQ(plain, Bytes(scrambler.Descramble(scrambled)));
            // A very short block can come out unchanged by chance, and an empty one always equals
            // itself, so a difference is demanded only from 16 bytes up.
            if (length >= 16)
            {
                EXPECT_NE(plain, Bytes(scrambled));
            }
        }
    }
}

TEST(ByteScrambler, OneByteChangeSpreadsOverTheBlock)
{
    std::vector<uint8_t> plain(64);
    for (size_t i = 0; i < plain.size(); ++i)
    {
        plain[i] = static_cast<uint8_t>(i * 7);
    }
    ByteScrambler scrambler = ByteScrambler::FromKey(kStoredFileKey);
    const std::vector<uint8_t> reference = Bytes(scrambler.Scramble(plain.data(), 64));
    for (size_t changed : {size_t{0}, size_t{31}, size_t{63}})
    {
        std::vector<uint8_t> other = plain;
        other[changed] ^= 0x01;
        const std::vector<uint8_t> result = Bytes(scrambler.Scramble(other.data(), 64));
        // Counts positions that differ from the reference; more than 48 of 64 means over three
        // quarters of the block.
        size_t differing = 0;
        for (size_t i = 0; i < result.size(); ++i)
        {
            differing += result[i] != reference[i] ? 1 : 0;
        }
        // Pass 2 starts at the first byte, so nearly every byte changes wherever the change was.
        EXPECT_GT(differing, 48u) << "changed byte " << changed;
    }

    // Another key gives other bytes; seed A keeps only its low 16 bits.
    EXPECT_NE(reference, Bytes(ByteScrambler::FromKey(kNetworkKey).Scramble(plain.data(), 64)));
    ByteScrambler low(0x1234, 99);
    ByteScrambler high(0xABCD1234, 99);
    // 0xABCD1234 and 0x1234 share the low 16 bits 0x1234, and the second seed is equal, so the
    // outputs must match.
    EXPECT_EQ(Bytes(low.Scramble(plain.data(), 64)), Bytes(high.Scramble(plain.data(), 64)));
}

TEST(ByteScrambler, OutputIsFixedForStoredFiles)
{
    // Stored files and peers depend on these exact bytes: a change here breaks compatibility.
    ByteScrambler scrambler = ByteScrambler::FromKey(kStoredFileKey);
    // Eight text bytes and the four-byte trailer give the twelve bytes expected below.
    const DataBlock framed = AppendCrc32(Block("Vellmoor"));
    const std::vector<uint8_t> expected = {0x2B, 0x8E, 0x8C, 0x73, 0x9D, 0xB6,
                                           0x23, 0xF6, 0x23, 0x51, 0xF6, 0xE8};
    EXPECT_EQ(expected, Bytes(scrambler.Scramble(framed)));
}

/*
 * Checks the wave bank format at byte level: the writer against a bank laid out by hand, and the
 * reader against copies of a good bank, each spoilt in one way. The copies start from the writer's
 * own output, so a change of layout also moves the byte positions used to spoil them.
 */
#include "Audio/WaveBankFormat.h"

#include <gtest/gtest.h>

TEST(WaveBankFormat, TheWriterLaysOutHeaderIndexAndDataByteForByte)
{
    const std::vector<uint8_t> bank = WriteWaveBank({{0xAA, 0xBB, 0xCC}, {0xDD}});
    // "VWBK", version 1, 2 sub-sounds; offsets 28 and 31 (12 + 2 x 8 = 28), sizes 3 and 1.
    const std::vector<uint8_t> expected = {'V', 'W', 'B', 'K', 1, 0, 0,    0,    2,    0,   0,
                                           0,   28,  0,   0,   0, 3, 0,    0,    0,    31,  0,
                                           0,   0,   1,   0,   0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
    EXPECT_EQ(bank, expected);
    WaveBankIndex index;
    ASSERT_TRUE(index.Read(bank.data(), bank.size()));
    ASSERT_EQ(index.GetCount(), 2u);
    EXPECT_EQ(index.GetEntry(1).offset, 31u);
    EXPECT_EQ(index.GetEntry(1).size, 1u);
}

TEST(WaveBankFormat, TheReaderRefusesEveryInconsistentBank)
{
    // 32 bytes: a 12-byte header, entries at 12 (offset 28, size 3) and 20 (offset 31, size 1),
    // then 4 bytes of data.
    const std::vector<uint8_t> good = WriteWaveBank({{1, 2, 3}, {4}});
    struct Case
    {
        const char* name;
        size_t at;
        uint8_t value;
        size_t size;
        const char* error;
    };
    // Each case overwrites the byte at "at", then resizes unless size is 0. Cases that only resize
    // write the 'V' that is already there. For overlap, a first size of 4 ends at 28 + 4 = 32,
    // past the second offset of 31.
    const Case cases[] = {
        {"short header", 0, 'V', 11, "shorter than the bank header"},
        {"magic", 3, 'X', 0, "not a wave bank"},
        {"version", 4, 2, 0, "unknown wave bank version"},
        {"count past the limit", 10, 1, 0, "too many sub-sounds"},
        {"count past the bytes", 8, 4, 0, "index runs past the end"},
        {"index cut short", 0, 'V', 20, "index runs past the end"},
        {"offset into the index", 12, 27, 0, "sub-sound outside the bank's data"},
        {"size past the end", 24, 2, 0, "sub-sound outside the bank's data"},
        {"overlapping sub-sounds", 16, 4, 0, "sub-sounds out of order"},
        {"bytes after the last", 0, 'V', 33, "bytes after the last sub-sound"},
        {"offset near 4 GB", 23, 0xFF, 0, "sub-sound outside the bank's data"},
        {"empty sub-sound", 24, 0, 0, "empty sub-sound"},
        {"data cut short", 0, 'V', 31, "sub-sound outside the bank's data"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        if (c.size != 0)
        {
            bytes.resize(c.size);
        }
        WaveBankIndex index;
        EXPECT_FALSE(index.Read(bytes.data(), bytes.size())) << c.name;
        EXPECT_STREQ(index.GetError(), c.error) << c.name;
        // A refused bank leaves no entries behind.
        EXPECT_EQ(index.GetCount(), 0u) << c.name;
    }
    // A bank without sub-sounds is valid, not an error.
    WaveBankIndex empty;
    const std::vector<uint8_t> none = WriteWaveBank({});
    EXPECT_TRUE(empty.Read(none.data(), none.size()));
    EXPECT_EQ(empty.GetCount(), 0u);
}

/*
 * Checks the byte-level helpers for 64-bit values and the ownership of a room's data once a
 * RoomListEntry holds it.
 */
#include "online/OnlineUtilities.h"

#include <gtest/gtest.h>

#include <vector>

TEST(OnlineUtilities, SixtyFourBitValuesAreEightLittleEndianBytes)
{
    // The ninth byte is there to show that a read stops after eight.
    const uint8_t one[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
    ByteReader reader(one, sizeof one);
    EXPECT_EQ(ReadU64(reader), 1u);
    EXPECT_EQ(reader.GetCursor(), 8u);
    EXPECT_FALSE(reader.HasFailed());

    // Low word first.
    const uint8_t both[] = {0x05, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
    ByteReader halves(both, sizeof both);
    EXPECT_EQ(ReadU64(halves), 0x0000000300000005ull);

    // One byte short, the read fails as a whole: the result is 0, not the 1 that the bytes present
    // would give.
    ByteReader shortReader(one, 7);
    EXPECT_EQ(ReadU64(shortReader), 0u);
    EXPECT_TRUE(shortReader.HasFailed());

    Vector<uint8_t> bytes;
    bytes.PushBack(0xAA);
    WriteU64(bytes, 1);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              (std::vector<uint8_t>{0xAA, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // Appending eight bytes to one reserves exactly nine, with no spare room.
    EXPECT_EQ(bytes.Capacity(), 9u);
}

TEST(OnlineUtilities, RoomListEntryTakesItsDataOver)
{
    Vector<uint8_t> data;
    data.PushBack(4);
    data.PushBack(2);
    // The entry empties the caller's vector, so data must not be relied on for those bytes
    // afterwards.
    const RoomListEntry entry(77, data);
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_EQ(entry.GetLobbyId(), 77u);
    ByteReader range = entry.GetDataRange();
    EXPECT_EQ(range.GetSize(), 2u);
    EXPECT_EQ(range.GetCursor(), 0u);

    Vector<uint8_t> none;
    const RoomListEntry empty(78, none);
    const ByteReader emptyRange = empty.GetDataRange();
    EXPECT_EQ(emptyRange.GetSize(), 0u);
    EXPECT_TRUE(emptyRange.AtEnd());

    DeleteOwnedByteVector(nullptr);
    // The function takes ownership and frees the vector; null is accepted as well.
    DeleteOwnedByteVector(new Vector<uint8_t>(data));
}

#include "Core/HashedName.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Expected values worked out independently from the algorithm's definition (table built bit by bit,
// arithmetic right shift of the signed register, complement at the end).
TEST(HashText, KnownValues)
{
    struct Case
    {
        const char* text;
        uint64_t hash;
    };
    const Case cases[] = {
        {"", 0x0000000000000000ull},
        {"a", 0xCE73F427ACC0A965ull},
        {"abc", 0xD1B5A6B1CD1528BCull},
        {"Scale", 0x1DE31E548FA42574ull},
        {"scale", 0x168030A3A1F9F54Cull},
        {"ShadowCamera", 0xC4F76648421189BEull},
        {"GeneralProperties", 0x91FA8A9DA4B9E8D9ull},
        {"textures/ui/frame_button_highlight.png", 0x6D3B179B72C2B045ull},
        // Bytes at and above 0x80 index the table by their unsigned value.
        {"\x80\xff", 0x3B14EE8B3EBC56BBull},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HashText(c.text), c.hash) << '"' << c.text << '"';
        EXPECT_EQ(HashBytes(c.text, std::strlen(c.text)), c.hash) << '"' << c.text << '"';
        EXPECT_EQ(HashedName(c.text).Value(), c.hash);
        EXPECT_EQ(HashedName(String(c.text)).Value(), c.hash);
    }
}

TEST(HashText, BytesIncludeZeros)
{
    EXPECT_EQ(HashBytes("a\0", 2), 0x788EE196852E8513ull);
    EXPECT_NE(HashBytes("a\0", 2), HashText("a"));
    EXPECT_EQ(HashBytes(nullptr, 0), 0u);
}

TEST(HashCombine, WrapsModulo64Bits)
{
    EXPECT_EQ(HashCombine(1, 2), 131199u);
    EXPECT_EQ(HashCombine(0, 0), 0u);
    EXPECT_EQ(HashCombine(5, 0xFFFFFFFFFFFFFFFFull), 5ull - 65599ull);
    EXPECT_EQ(HashCombine(HashText("model"), HashText("idle")),
              HashText("idle") * 65599u + HashText("model"));
}

TEST(HashedName, ValueAndWords)
{
    HashedName name(0x1122334455667788ull);
    EXPECT_EQ(name.LowWord(), 0x55667788u);
    EXPECT_EQ(name.HighWord(), 0x11223344u);
    EXPECT_EQ(HashedName(), HashedName(""));
    EXPECT_NE(HashedName("Scale"), HashedName("scale"));
}
} // namespace

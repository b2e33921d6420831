/*
 * Checks WideString and the free functions around it: allocation, comparison, searching, replacing
 * and conversion to and from Latin-1 and UTF-8. Lengths and capacities are counted in 16-bit
 * units, with the terminating zero included in the capacity. The search and conversion tests give
 * most weight to the edges: empty patterns, ranges that stop inside a match, units that do not fit
 * a byte and malformed sequences.
 */
#include "Core/WideString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Uses the string's own end, so a zero counted into the length by mistake would make the
// comparison fail.
std::u16string Units(const WideString& text)
{
    return std::u16string(text.Begin(), text.End());
}

TEST(WideString, AllocationRulesMatchNarrowOnesInUnits)
{
    WideString empty;
    EXPECT_TRUE(empty.IsSharedEmpty());
    EXPECT_EQ(empty.Capacity(), 1u);

    WideString text(u"hello");
    EXPECT_EQ(text.Capacity(), 6u);
    WideString copy(text);
    EXPECT_EQ(copy.Capacity(), 6u);
    copy = WideString(u"");
    // Text that is empty but was given explicitly gets storage of its own, unlike a
    // default-constructed string. The copy's capacity drops from 6 to 1 with it.
    EXPECT_FALSE(copy.IsSharedEmpty());
    EXPECT_EQ(copy.Capacity(), 1u);

    WideString grown;
    // Capacity after each append, starting from 1. It changes only when the units and the zero no
    // longer fit: 3 holds two units, so the third append moves to 6, the sixth to 11 and the
    // eleventh to 18.
    const std::size_t expected[] = {3, 3, 6, 6, 6, 11, 11, 11, 11, 11, 18};
    for (std::size_t i = 0; i != sizeof(expected) / sizeof(expected[0]); ++i)
    {
        grown.AppendChar(static_cast<char16_t>(0x4E00 + i));
        EXPECT_EQ(grown.Capacity(), expected[i]) << i;
    }

    WideString ab(u"a");
    ab.AppendChar(u'b');
    ab.Append(u"xyz");
    EXPECT_EQ(Units(ab), u"abxyz");
    EXPECT_EQ(ab.Capacity(), 7u);
    // The source lies in the storage that has to grow, since ten units and a zero exceed 7. It
    // must be read before that storage is released.
    ab.Append(ab);
    EXPECT_EQ(Units(ab), u"abxyzabxyz");
    ab.Reserve(20);
    // Reserve counts text units, and the zero comes on top: 20 gives 21.
    EXPECT_EQ(ab.Capacity(), 21u);
    // The end position is not included, so units 1 and 2 are taken.
    EXPECT_EQ(Units(WideString::Substring(ab.At(1), ab.At(3))), u"bx");
}

TEST(WideString, CompareWideTextIsUnsignedAndPrefixesOrderFirst)
{
    // As a signed 16-bit number 0x8000 would be negative and sort before 'a'.
    const char16_t high[] = {0x8000, 0};
    EXPECT_EQ(CompareWideText(high, u"a"), 1);
    EXPECT_EQ(CompareWideText(u"a", high), -1);
    EXPECT_EQ(CompareWideText(u"ab", u"abc"), -1);
    // Here the shorter text's ending zero meets 0x8000; a signed comparison would put the longer
    // text first.
    const char16_t abHigh[] = {u'a', u'b', 0x8000, 0};
    EXPECT_EQ(CompareWideText(u"ab", abHigh), -1);
    EXPECT_EQ(CompareWideText(u"ab", u"ab"), 0);
}

TEST(WideString, FindAndReplace)
{
    const char16_t* text = u"abcabc";
    const char16_t* end = text + 6;
    const char16_t* pattern = u"ca";
    EXPECT_EQ(FindWideText(text, end, pattern, pattern + 2) - text, 2);
    // An empty pattern matches at the start, even in an empty range.
    EXPECT_EQ(FindWideText(text, end, pattern, pattern) - text, 0);
    EXPECT_EQ(FindWideText(text, text, pattern, pattern + 2), text);
    EXPECT_EQ(FindWideText(text, text, pattern, pattern), text);
    const char16_t* tail = u"bc";
    EXPECT_EQ(FindWideText(text, text + 5, tail, tail + 2) - text, 1);
    // From index 2 the next "bc" starts at 4 but needs the unit at 5, which is outside the range.
    // The result is the range's end.
    EXPECT_EQ(FindWideText(text + 2, text + 5, tail, tail + 2) - text, 5);

    struct Case
    {
        const char16_t* text;
        const char16_t* find;
        const char16_t* replacement;
        const char16_t* expected;
    };
    // Matches are taken from the left and do not overlap: "aaa" has one "aa", and the last 'a'
    // stays. An empty search text changes nothing.
    const Case cases[] = {
        {u"aaa", u"aa", u"b", u"ba"},   {u"{0} of {0}", u"{0}", u"7", u"7 of 7"},
        {u"none", u"x", u"y", u"none"}, {u"", u"x", u"y", u""},
        {u"abc", u"", u"y", u"abc"},    {u"abab", u"ab", u"", u""},
    };
    for (const Case& c : cases)
    {
        WideString result = ReplaceAllText(WideString(c.text), WideString(c.find), WideString(c.replacement));
        EXPECT_EQ(Units(result), std::u16string(c.expected));
    }

    EXPECT_EQ(Units(PrependWideText(u"ab", WideString(u"cd"))), u"abcd");
    EXPECT_EQ(Units(AppendWideText(WideString(u"ab"), u"cd")), u"abcd");
    EXPECT_EQ(Units(ConcatenateWideStrings(WideString(u"ab"), WideString(u"cd"))), u"abcd");
}

TEST(WideString, Latin1RoundTripOfEveryByte)
{
    char bytes[256];
    // Zero is left out because it would end the text, so byte i sits at index i - 1.
    for (int i = 1; i != 256; ++i)
    {
        bytes[i - 1] = static_cast<char>(i);
    }
    bytes[255] = '\0';
    WideString wide = ToWide(String(bytes));
    ASSERT_EQ(wide.Length(), 255u);
    EXPECT_EQ(wide.Capacity(), 256u);
    for (int i = 1; i != 256; ++i)
    {
        // Bytes above 127 must widen without their sign: 0xE9 becomes 0x00E9, not 0xFFE9.
        EXPECT_EQ(*wide.At(i - 1), static_cast<char16_t>(i));
    }
    String narrow = ToNarrow(wide);
    EXPECT_EQ(narrow.Length(), 255u);
    EXPECT_EQ(CompareText(narrow.Text(), bytes), 0);

    EXPECT_EQ(*ToWide(String("\xe9")).At(0), 0x00E9);
    const char16_t e9[] = {0x00E9, 0};
    EXPECT_STREQ(ToNarrow(WideString(e9)).Text(), "\xe9");
    // No byte holds a unit above 255.
    const char16_t wider[] = {u'a', 0x0100, 0x20AC, u'b', 0};
    // Cutting 0x0100 down to its low byte would give a zero and end the text early; it becomes '?'
    // instead.
    EXPECT_STREQ(ToNarrow(WideString(wider)).Text(), "a??b");
    // A zero ends the conversion, as for any zero-terminated text.
    EXPECT_TRUE(ToWide(String("a\0b", 3, 3)).Length() == 1);
}

TEST(WideString, Utf8Conversion)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::u16string wide;
    };
    // A bad byte gives one U+FFFD each, so the three bytes of an encoded surrogate give three. A
    // sequence that began well but was cut short, such as e2 82, gives a single one. The four-byte
    // case becomes a surrogate pair, two units.
    const Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"two bytes", "\xc3\xa9", u"\u00e9"},
        {"three bytes", "\xe2\x82\xac", u"\u20ac"},
        {"four bytes", "\xf0\x9f\x98\x80", u"\U0001F600"},
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"overlong", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"truncated at end", "a\xe2\x82", u"a\uFFFD"},
        {"truncated before ascii", "\xe2\x82z", u"\uFFFDz"},
        {"invalid lead", "\xff\xfe", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WideString wide = Utf8ToWide(c.utf8.data(), c.utf8.data() + c.utf8.size());
        EXPECT_EQ(Units(wide), c.wide);
    }
    const std::string valid = "h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80";
    EXPECT_STREQ(WideToUtf8(Utf8ToWide(String(valid.c_str()))).Text(), valid.c_str());
    // 0xD800 has no low half after it and 0xDC00 no high half before it; each is written as the
    // three bytes of U+FFFD.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    // The literal is split because a hex escape takes in every hex digit that follows, and 'b' is
    // one.
    EXPECT_STREQ(WideToUtf8(WideString(lone)).Text(), "a\xef\xbf\xbd"
                                                      "b\xef\xbf\xbd");
}

TEST(WideString, CopyWideText)
{
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    // Three units and the zero need room for 4. With 3 the result is empty text, not a shortened
    // one.
    CopyWideText(buffer, 3, u"abc");
    EXPECT_EQ(buffer[0], 0);
    CopyWideText(buffer, 4, u"abc");
    EXPECT_EQ(std::u16string(buffer), u"abc");
}
} // namespace

/*
 * Checks the string class and its free text functions, with much of the weight on exact
 * capacities. Capacity counts the terminator, so a string of n characters needs at least n + 1
 * bytes. Default-constructed strings share one static-like empty text, while constructed or
 * assigned ones own a buffer even when they are empty. Construction, assignment and Reserve
 * allocate exactly, whereas the append functions leave room to grow, each by its own rule. The
 * remaining tests cover splitting, trimming, comparing, searching, case mapping and bounded
 * copying.
 */
#include "Core/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
TEST(String, DefaultSharesTheEmptyTerminator)
{
    String a;
    String b;
    EXPECT_TRUE(a.IsSharedEmpty());
    EXPECT_EQ(a.Text(), b.Text());
    EXPECT_EQ(a.Length(), 0u);
    EXPECT_EQ(a.Capacity(), 1u);
    EXPECT_TRUE(a.IsEmpty());
}

TEST(String, ConstructorsAllocateExactly)
{
    struct Case
    {
        const char* name;
        String value;
        const char* text;
        std::size_t capacity;
    };
    const char source[] = "abcdef";
    String hello("hello");
    // Each capacity is the reserved or copied length plus one: reserving 10 gives 11. ReserveCopy
    // does not truncate, so asking for 2 still keeps the 6 bytes of "hello". Substring takes a
    // half-open range: offsets 1 to 4 give characters 1, 2 and 3, "ell".
    const Case cases[] = {
        {"empty text", String(""), "", 1},
        {"text", String("hello"), "hello", 6},
        {"counted", String(source, 100, 3), "abc", 4},
        {"character", String('x'), "x", 2},
        {"reserve", String(String::kReserve, 10), "", 11},
        {"reserve none", String(String::kReserve, String::kNoReserve), "", 1},
        {"copy", String(hello), "hello", 6},
        {"reserve copy larger", String::ReserveCopy(hello, 9), "hello", 10},
        {"reserve copy smaller", String::ReserveCopy(hello, 2), "hello", 6},
        {"substring", String::Substring(hello.At(1), hello.At(4)), "ell", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.value.IsSharedEmpty());
        EXPECT_STREQ(c.value.Text(), c.text);
        EXPECT_EQ(c.value.Capacity(), c.capacity);
        EXPECT_EQ(c.value.Length(), std::strlen(c.text));
    }
}

TEST(String, AssignmentAllocatesExactlyAndSurvivesSelf)
{
    String target(String::kReserve, 50);
    // Assignment does not keep the reserved 51 bytes; the target ends with exactly what the new
    // text needs.
    target = String("");
    EXPECT_FALSE(target.IsSharedEmpty());
    EXPECT_EQ(target.Capacity(), 1u);

    String empty;
    String other("abc");
    // Copying a shared empty string gives the target its own one-byte buffer instead of the shared
    // text.
    other = empty;
    EXPECT_FALSE(other.IsSharedEmpty());
    EXPECT_EQ(other.Capacity(), 1u);

    String self("self");
    const String& alias = self;
    self = alias;
    EXPECT_STREQ(self.Text(), "self");
    EXPECT_EQ(self.Capacity(), 5u);
}

TEST(String, AppendCharGrowthSequence)
{
    String text;
    // The buffer grows only when the new character and the terminator no longer fit, to capacity +
    // capacity / 2 + 2. From the shared 1 that gives 3, 6, 11, 18 and 29; the third character
    // needs 4 bytes, so it is the one that moves 3 to 6.
    const std::size_t expected[] = {3, 3, 6, 6, 6, 11, 11, 11, 11, 11, 18, 18, 18, 18, 18, 18, 18, 29};
    std::string appended;
    for (std::size_t i = 0; i != sizeof(expected) / sizeof(expected[0]); ++i)
    {
        char c = static_cast<char>('a' + i);
        text.AppendChar(c);
        appended += c;
        EXPECT_EQ(text.Capacity(), expected[i]) << "after " << i + 1 << " characters";
    }
    EXPECT_STREQ(text.Text(), appended.c_str());
    // capacity + capacity / 2 + 2 from 29.
    while (text.Length() != 28)
    {
        text.AppendChar('z');
    }
    // 28 characters and the terminator fill all 29 bytes, so this one forces growth to 29 + 14 + 2
    // = 45.
    text.AppendChar('z');
    EXPECT_EQ(text.Capacity(), 45u);
}

TEST(String, AppendTextGrowsToTheNeededSizePlusOne)
{
    String text(String::kReserve, 2);
    text.AppendChar('a');
    text.AppendChar('b');
    ASSERT_EQ(text.Capacity(), 3u);
    // Five characters, the terminator and one spare byte make 7. The growth formula of AppendChar
    // would give 6 from 3, so the two rules must stay apart.
    text.Append("xyz");
    EXPECT_STREQ(text.Text(), "abxyz");
    EXPECT_EQ(text.Capacity(), 7u);
    // One spare byte: the next character fits without growing.
    text.AppendChar('!');
    EXPECT_EQ(text.Capacity(), 7u);

    const char* before = text.Text();
    // Appending nothing must not reallocate, so pointers into the text stay valid; an empty
    // default string likewise stays on the shared text.
    text.Append("");
    EXPECT_EQ(text.Text(), before);

    String empty;
    empty.Append("");
    EXPECT_TRUE(empty.IsSharedEmpty());

    String fits(String::kReserve, 10);
    fits.Append("abc");
    fits.Append(String("def"));
    EXPECT_STREQ(fits.Text(), "abcdef");
    EXPECT_EQ(fits.Capacity(), 11u);
}

TEST(String, AppendingItsOwnTextDoublesIt)
{
    String text("abc");
    // The source lies in the buffer being grown: "abcabc" needs 7 bytes and only 4 are held. The
    // old text must stay readable until it has been copied.
    text.Append(text);
    EXPECT_STREQ(text.Text(), "abcabc");
    text.Append(text.At(3));
    EXPECT_STREQ(text.Text(), "abcabcabc");
}

TEST(String, ReserveIsExact)
{
    String text("abc");
    text.Reserve(3);
    EXPECT_EQ(text.Capacity(), 4u);
    text.Reserve(10);
    EXPECT_EQ(text.Capacity(), 11u);
    EXPECT_STREQ(text.Text(), "abc");
    // A smaller request leaves the buffer alone; Reserve does not shrink.
    text.Reserve(5);
    EXPECT_EQ(text.Capacity(), 11u);
}

// Copies the pieces into standard strings so that a whole result can be compared with a literal
// list.
std::vector<std::string> Split(const char* text, const char* separators)
{
    Vector<String> pieces;
    SplitText(String(text), pieces, separators);
    std::vector<std::string> result;
    for (const String& piece : pieces)
    {
        result.emplace_back(piece.Text());
    }
    return result;
}

TEST(String, SplitText)
{
    using Pieces = std::vector<std::string>;
    // A separator closes the piece before it, even an empty one, but an empty remainder after the
    // last separator is dropped. So "a,,b," gives three pieces, "," gives one empty piece and ""
    // gives none.
    EXPECT_EQ(Split("a,,b,", ","), (Pieces{"a", "", "b"}));
    EXPECT_EQ(Split(",a", ","), (Pieces{"", "a"}));
    EXPECT_EQ(Split("", ","), Pieces{});
    EXPECT_EQ(Split("abc", ","), Pieces{"abc"});
    // The separators form a set: a space or a tab splits on its own.
    EXPECT_EQ(Split("a b\tc", " \t"), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(Split(",", ","), Pieces{""});

    // Appends to what the vector holds.
    Vector<String> pieces;
    StringVector::PushBack(pieces, String("first"));
    SplitText(String("x;y"), pieces, ";");
    ASSERT_EQ(pieces.Size(), 3u);
    EXPECT_STREQ(pieces[2].Text(), "y");
    StringVector::Destroy(pieces);
    EXPECT_EQ(pieces.Capacity(), 0u);
}

TEST(String, TrimText)
{
    struct Case
    {
        const char* text;
        const char* set;
        const char* expected;
    };
    // The set is stripped from both ends only, so the space inside "a b" stays. A text made wholly
    // of set characters becomes empty, and an empty set removes nothing.
    const Case cases[] = {
        {"  ab  ", " ", "ab"},       {"   ", " ", ""}, {"ab", "", "ab"},   {"", " ", ""},
        {"\t a b \t", " \t", "a b"}, {"x", "x", ""},   {"xay", "xy", "a"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(TrimText(String(c.text), c.set).Text(), c.expected) << '"' << c.text << '"';
    }
}

TEST(String, CompareTextOrdersSignedBytes)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    // Bytes compare as signed, unlike strcmp: 0x80 is -128 and sorts below 'a'. It even sorts
    // below the terminator, so "ab" is greater than "ab\x80" although it is shorter. Results are
    // exactly -1, 0 or 1.
    const Case cases[] = {
        {"\x80", "a", -1}, {"a", "\x80", 1}, {"ab", "abc", -1}, {"abc", "ab", 1},     {"ab", "ab\x80", 1},
        {"ab", "ab", 0},   {"", "", 0},      {"B", "a", -1},    {"\xff", "\x01", -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CompareText(c.a, c.b), c.expected) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(String("abc") == "abc");
    EXPECT_TRUE(String("abc").EqualsText("abc"));
    EXPECT_FALSE(String("abc").EqualsText("abd"));
}

TEST(String, RangeSearches)
{
    // Positions are offsets into "--ab--"; 6 is the range end.
    const char text[] = "--ab--";
    const char* begin = text;
    const char* end = text + 6;
    struct Case
    {
        const char* set;
        std::ptrdiff_t firstOf, firstNotOf, lastOf, lastNotOf;
    };
    // A failed search returns the range end, also when searching backwards: "x" is absent, so both
    // its first and last positions are 6. With an empty set no character matches, so the "not of"
    // searches stop at 0 and 5.
    const Case cases[] = {
        {"-", 0, 2, 5, 3}, {"ab", 2, 0, 3, 5}, {"x", 6, 0, 6, 5}, {"-ab", 0, 6, 5, 6}, {"", 6, 0, 6, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        const char* setEnd = c.set + std::strlen(c.set);
        EXPECT_EQ(FindFirstOf(begin, end, c.set, setEnd) - begin, c.firstOf);
        EXPECT_EQ(FindFirstNotOf(begin, end, c.set, setEnd) - begin, c.firstNotOf);
        EXPECT_EQ(FindLastOf(begin, end, c.set, setEnd) - begin, c.lastOf);
        EXPECT_EQ(FindLastNotOf(begin, end, c.set, setEnd) - begin, c.lastNotOf);
    }
    const char dash[] = "-";
    EXPECT_EQ(FindFirstNotOf(begin, begin, dash, dash + 1), begin);
    EXPECT_EQ(String::FindLastOf(begin, end, String("a")) - begin, 2);
}

TEST(String, CaseMappingChangesOnlyAsciiLetters)
{
    // The byte 0xe9 lies outside ASCII and must pass through unchanged. In the lower-case check,
    // '@' and '[' are the neighbours of 'A' and 'Z' and catch a range that is one too wide.
    String upper = ToUpperText(String("abz AZ 09 \xe9"));
    EXPECT_STREQ(upper.Text(), "ABZ AZ 09 \xe9");
    EXPECT_EQ(upper.Capacity(), upper.Length() + 1);
    EXPECT_STREQ(ToLowerText(String("ABZ az @[ \xc9")).Text(), "abz az @[ \xc9");
}

TEST(String, CopyTextLeavesEmptyTextWhenItDoesNotFit)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // "abc" needs 4 bytes with its terminator. With 3 the result is empty, not the truncated "ab".
    CopyText(buffer, 3, "abc");
    EXPECT_STREQ(buffer, "");
    CopyText(buffer, 4, "abc");
    EXPECT_STREQ(buffer, "abc");
}
} // namespace

/*
 * Checks the conversions between values and text, for both narrow and wide strings. ToText is run
 * over a table of values, one per overload, and must replace whatever the output held. FromText is
 * run through CheckReads, which feeds each row to the narrow and the wide overload and compares
 * both the result code and the value left behind. The rows fix what happens to the output on
 * failure, which differs by type: int and the larger integers, bool and the floating types are set
 * to zero, while small integers and char can keep their old value.
 */
#include "Core/ValueText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Copies up to End rather than to the first zero, so a wrong length shows up in the comparison.
std::u16string UnitsOf(const WideString& text)
{
    return std::u16string(text.Begin(), text.End());
}

TEST(ToText, ReplacesTheOutput)
{
    // The old text is longer than the new one, so appending or a leftover tail would be seen.
    String out("previous text");
    EXPECT_EQ(ToText(12, out), 0);
    EXPECT_STREQ(out.Text(), "12");
    // Capacity counts the terminating zero: two digits and the zero make 3, not the room the old
    // text had.
    EXPECT_EQ(out.Capacity(), 3u);

    // A lambda without captures converts to a plain function pointer, so each row can pick its
    // ToText overload by the type of its literal.
    struct Case
    {
        const char* name;
        int (*convert)(String&);
        const char* expected;
    };
    const Case cases[] = {
        {"true", [](String& s) { return ToText(true, s); }, "1"},
        {"false", [](String& s) { return ToText(false, s); }, "0"},
        {"int", [](String& s) { return ToText(-7, s); }, "-7"},
        {"unsigned", [](String& s) { return ToText(4000000000u, s); }, "4000000000"},
        {"int64", [](String& s) { return ToText(int64_t{-1} << 40, s); }, "-1099511627776"},
        {"uint64", [](String& s) { return ToText(UINT64_MAX, s); }, "18446744073709551615"},
        {"float", [](String& s) { return ToText(1.5f, s); }, "1.500000"},
        {"small float", [](String& s) { return ToText(0.0000004f, s); }, "0.000000"},
        {"large float", [](String& s) { return ToText(3.0e38f, s); },
         "300000000549775575777803994281145270272.000000"},
        {"double", [](String& s) { return ToText(16777217.0, s); }, "16777216.000000"},
    };
    for (const Case& c : cases)
    {
        String text;
        EXPECT_EQ(c.convert(text), 0);
        EXPECT_STREQ(text.Text(), c.expected) << c.name;
    }

    // One object takes all three results in turn. Going from twenty digits to the single "1" shows
    // that the wide overloads replace the text too.
    WideString wide(u"old");
    ToText(-2.5f, wide);
    EXPECT_EQ(UnitsOf(wide), u"-2.500000");
    ToText(UINT64_MAX, wide);
    EXPECT_EQ(UnitsOf(wide), u"18446744073709551615");
    ToText(true, wide);
    EXPECT_EQ(UnitsOf(wide), u"1");
}

// A result of 0 is success and 1 is failure. The value is what the output must hold after the
// call, on failure as well.
template <typename T> struct ReadCase
{
    const char* text;
    int result;
    T value;
};

// The start value should differ from what a failing row expects to be written. Only then can an
// output set to zero be told from one left alone.
template <typename T> void CheckReads(const ReadCase<T>* cases, std::size_t count, T start)
{
    for (std::size_t i = 0; i != count; ++i)
    {
        const ReadCase<T>& c = cases[i];
        T narrowValue = start;
        EXPECT_EQ(FromText(String(c.text), narrowValue), c.result) << '"' << c.text << '"';
        EXPECT_EQ(narrowValue, c.value) << '"' << c.text << '"';
        T wideValue = start;
        EXPECT_EQ(FromText(ToWide(String(c.text)), wideValue), c.result) << "wide \"" << c.text << '"';
        EXPECT_EQ(wideValue, c.value) << "wide \"" << c.text << '"';
    }
}

TEST(FromText, Int)
{
    // Reading skips leading spaces and stops at the first character that is no decimal digit, so
    // "0x10" gives 0. Failure, overflow included, turns the 55 into 0. The lowest int is written
    // as a subtraction because 2147483648 does not fit an int literal.
    const ReadCase<int> cases[] = {
        {"12abc", 0, 12},
        {"abc", 1, 0},
        {"", 1, 0},
        {"  -42", 0, -42},
        {"+7", 0, 7},
        {"-", 1, 0},
        {"3.9", 0, 3},
        {"0x10", 0, 0},
        {"2147483647", 0, 2147483647},
        {"-2147483648", 0, -2147483647 - 1},
        {"2147483648", 1, 0},
        {"99999999999999999999999", 1, 0},
    };
    CheckReads(cases, std::size(cases), 55);
}

TEST(FromText, UnsignedAndSixtyFourBit)
{
    // A minus sign is accepted and wraps: "-1" succeeds with 4294967295, while one above the
    // maximum fails with 0.
    const ReadCase<unsigned> unsignedCases[] = {
        {"4294967295", 0, 4294967295u},
        {"4294967296", 1, 0u},
        {"-1", 0, 4294967295u},
        {"x", 1, 0u},
    };
    CheckReads(unsignedCases, std::size(unsignedCases), 5u);
    const ReadCase<int64_t> signedCases[] = {
        {"1099511627776", 0, int64_t{1} << 40},
        {"-9223372036854775808", 0, INT64_MIN},
        {"9223372036854775808", 1, 0},
        {"z", 1, 0},
    };
    CheckReads(signedCases, std::size(signedCases), int64_t{5});
    const ReadCase<uint64_t> unsigned64Cases[] = {
        {"18446744073709551615", 0, UINT64_MAX},
        {"18446744073709551616", 1, 0},
        {" 12 ", 0, 12},
    };
    CheckReads(unsigned64Cases, std::size(unsigned64Cases), uint64_t{5});
    // int64_t may be long or long long depending on the platform, so long long gets a check of its
    // own.
    long long longLong = 0;
    EXPECT_EQ(FromText(String("-3"), longLong), 0);
    EXPECT_EQ(longLong, -3);
}

TEST(FromText, SmallIntegersAcceptHexAndOctal)
{
    // Here the prefix picks the base: "010" is octal 8, and "08" stops at the 8, which is no octal
    // digit, giving 0. For 70000 the stored low 16 bits are 4464.
    const ReadCase<short> shortCases[] = {
        {"0x10", 0, 16},
        {"010", 0, 8},
        {"-0x10", 0, -16},
        {"08", 0, 0},
        {"0x", 0, 0},
        {"0X1f", 0, 31},
        {"32767", 0, 32767},
        {"-32768", 0, -32768},
        // Does not fit: the low 16 bits are stored and the result is failure.
        {"70000", 1, static_cast<short>(70000 & 0xFFFF)},
        {"0x8000", 1, static_cast<short>(-32768)},
        // No number: the output is left alone.
        {"abc", 1, 99},
        {"", 1, 99},
        {"99999999999", 1, 99},
    };
    CheckReads(shortCases, std::size(shortCases), short{99});
    // Out of range still stores the low byte: 256 leaves 0 and -1 leaves 255, both with failure.
    // Only "q", which has no number, keeps the 7.
    const ReadCase<unsigned char> byteCases[] = {
        {"255", 0, 255}, {"0xff", 0, 255}, {"0377", 0, 255}, {"256", 1, 0}, {"-1", 1, 255}, {"q", 1, 7},
    };
    CheckReads(byteCases, std::size(byteCases), static_cast<unsigned char>(7));
    const ReadCase<unsigned short> wordCases[] = {
        {"0xFFFF", 0, 65535},
        {"65536", 1, 0},
        {"-2", 1, 65534},
        {"", 1, 3},
    };
    CheckReads(wordCases, std::size(wordCases), static_cast<unsigned short>(3));
}

TEST(FromText, BoolFloatAndChar)
{
    // Any number other than zero reads as true. Starting from true shows that a failed read writes
    // false.
    const ReadCase<bool> boolCases[] = {
        {"1", 0, true}, {"0", 0, false}, {"17", 0, true}, {"-1", 0, true}, {"yes", 1, false}, {"", 1, false},
    };
    CheckReads(boolCases, std::size(boolCases), true);
    // 1e39 is beyond the largest float, about 3.4e38, so it fails and stores 0 rather than
    // infinity.
    const ReadCase<float> floatCases[] = {
        {"1.5", 0, 1.5f}, {" -2.25x", 0, -2.25f}, {"1e3", 0, 1000.0f}, {".5", 0, 0.5f},
        {"abc", 1, 0.0f}, {"", 1, 0.0f},          {"1e39", 1, 0.0f},   {"7", 0, 7.0f},
    };
    CheckReads(floatCases, std::size(floatCases), 9.0f);
    // Doubles are read with float precision: 16777217 is 2^24 + 1, which a float cannot hold, and
    // comes back as 16777216.
    const ReadCase<double> doubleCases[] = {
        {"0.1", 0, static_cast<double>(0.1f)},
        {"16777217", 0, 16777216.0},
        {"-", 1, 0.0},
    };
    CheckReads(doubleCases, std::size(doubleCases), 9.0);

    char c = 'z';
    EXPECT_EQ(FromText(String("q"), c), 0);
    EXPECT_EQ(c, 'q');
    // A char needs text of exactly one character. Both failures leave the 'q' from the first read
    // in place.
    EXPECT_EQ(FromText(String("qq"), c), 1);
    EXPECT_EQ(FromText(String(""), c), 1);
    EXPECT_EQ(c, 'q');
}

TEST(FromText, WideUnitsAboveLatin1EndANumber)
{
    // 0x0660 is a digit in Unicode but not an ASCII one, so the number ends there and the '1'
    // after it is not read.
    const char16_t text[] = {u'4', u'2', 0x0660, u'1', 0};
    int value = 0;
    EXPECT_EQ(FromText(WideString(text), value), 0);
    EXPECT_EQ(value, 42);
}
} // namespace

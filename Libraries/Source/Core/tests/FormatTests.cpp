/*
 * Checks two ways of building text: Format, which fills numbered placeholders in a pattern with
 * arguments added one by one, and the printf-style PrintInto with its va_list form PrintIntoV.
 * Pattern cases go through one helper, while argument conversion is checked with a single
 * placeholder per value. The PrintInto tests pin the returned length, truncation, the 64-bit
 * length forms and a decimal point that does not follow the process locale.
 */
#include "Core/Format.h"
#include "Core/PrintInto.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Arguments are added in list order, so the first one answers to {0}. The result becomes a
// std::string before the local Format is destroyed.
std::string Render(const char* pattern, const std::vector<const char*>& arguments)
{
    Format format(pattern);
    for (const char* argument : arguments)
    {
        format.Arg(argument);
    }
    return format.Text();
}

TEST(Format, Substitution)
{
    struct Case
    {
        const char* pattern;
        std::vector<const char*> arguments;
        const char* expected;
    };
    // Doubled braces stand for one literal brace, so "{{{0}" is a literal brace followed by a
    // placeholder. A placeholder without digits, such as {} or {x}, takes argument 0, and an
    // unclosed one adds nothing: "abc{0" gives "abc".
    const Case cases[] = {
        {"Unable to get file size of file {0}.", {"a.bin"}, "Unable to get file size of file a.bin."},
        {"{1}{0}", {"a", "b"}, "ba"},
        {"{0}-{0}-{1}{0}", {"x", "y"}, "x-x-yx"},
        {"{{0}}", {"x"}, "{0}"},
        {"a{{b", {}, "a{b"},
        {"a}}b", {}, "a}b"},
        {"{{{0}", {"x"}, "{x"},
        {"{{{{", {}, "{{"},
        {"}}}", {}, "}}"},
        {"{}", {"first", "second"}, "first"},
        {"{x}", {"first", "second"}, "first"},
        {"{ 1}", {"a", "b"}, "b"},
        {"{1x}", {"a", "b"}, "b"},
        {"abc{0", {"x"}, "abc"},
        {"a}b{0}", {"x"}, "a}bx"},
        {"{0}}", {"x"}, ""},
        {"SearchableKey{0}", {"12"}, "SearchableKey12"},
        {"", {"x"}, ""},
        {"plain", {}, "plain"},
        // Numbers that name no argument produce nothing.
        {"[{1}]", {"a"}, "[]"},
        {"[{-1}]", {"a"}, "[]"},
        {"[{0}]", {}, "[]"},
        {"[{99999999999}]", {"a"}, "[a]"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Render(c.pattern, c.arguments), c.expected) << '"' << c.pattern << '"';
    }
}

TEST(Format, TextAppendsOnEveryCall)
{
    Format format(String("{0}"));
    format.Arg("7");
    EXPECT_STREQ(format.Text(), "7");
    // The first call left "7" behind and this one adds another, so code that wants the text once
    // must call Text() once.
    EXPECT_STREQ(format.Text(), "77");
}

TEST(Format, ArgumentText)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* expected;
    };
    // The auto parameter keeps each value's exact type, so the casts in the table decide which
    // conversion is tested.
    auto one = [](auto value) { return std::string(Format("{0}").Arg(value).Text()); };
    // bool and char print as numbers: true is 1 and 'A' is 65. 16777217.0 is 2^24 + 1, which a
    // float cannot hold, so it prints as 16777216.
    const Case cases[] = {
        {"true", one(true), "1"},
        {"false", one(false), "0"},
        {"signed char", one(static_cast<signed char>(-5)), "-5"},
        {"unsigned char", one(static_cast<unsigned char>(200)), "200"},
        {"short", one(static_cast<short>(-300)), "-300"},
        {"unsigned short", one(static_cast<unsigned short>(65535)), "65535"},
        {"int", one(-2147483647 - 1), "-2147483648"},
        {"unsigned", one(4294967295u), "4294967295"},
        {"2^40", one(int64_t{1} << 40), "1099511627776"},
        {"int64 min", one(INT64_MIN), "-9223372036854775808"},
        {"uint64 max", one(UINT64_MAX), "18446744073709551615"},
        {"long long", one(-5ll), "-5"},
        {"float", one(1.5f), "1.500000"},
        {"negative float", one(-0.25f), "-0.250000"},
        {"double through float", one(16777217.0), "16777216.000000"},
        {"string", one(String("text")), "text"},
        {"char", one('A'), "65"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.text, c.expected) << c.name;
    }
}

TEST(PrintInto, TruncatesAndMeasures)
{
    char buffer[8];
    EXPECT_EQ(PrintInto(buffer, sizeof buffer, "%d-%s", 42, "abc"), 6);
    EXPECT_STREQ(buffer, "42-abc");
    // The result is the length of the full text, not of what fits: 20 characters are measured,
    // while the 8-byte buffer keeps seven and the terminator.
    EXPECT_EQ(PrintInto(buffer, sizeof buffer, "%s", "a long piece of text"), 20);
    EXPECT_STREQ(buffer, "a long ");
    std::string wide(100, 'x');
    EXPECT_EQ(PrintInto(buffer, 1, "%s", wide.c_str()), 100);
    EXPECT_STREQ(buffer, "");
}

int PrintRuntime(char* buffer, std::size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = PrintIntoV(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

TEST(PrintInto, WindowsSixtyFourBitFormsGiveTheStandardText)
{
    char buffer[64];
    // 47 is 14 + 20 + 5 + 5 characters for the four fields plus 3 bars. The doubled percent sign
    // takes no argument.
    EXPECT_EQ(PrintRuntime(buffer, sizeof buffer, "%I64d|%I64u|%5I64d|%%I64d", -(1ll << 40), ~0ull, 7ll), 47);
    EXPECT_STREQ(buffer, "-1099511627776|18446744073709551615|    7|%I64d");
}

TEST(PrintInto, IgnoresTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the returned string, so it is copied first.
    std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
    {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    char buffer[32];
    PrintInto(buffer, sizeof buffer, "%.2f", 1.5);
    // Restored before the check, so later tests in this process run under the locale they expect.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_STREQ(buffer, "1.50");
}
} // namespace

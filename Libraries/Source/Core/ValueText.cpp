/*
 * Converts numbers to text and back for narrow and wide strings. Writing formats into a stack
 * buffer, and Finish then assigns that to the target and answers 0. Number reading goes through
 * ScanInteger or strtof, which skip leading blanks and stop at the first character that does not
 * fit, so "12px" reads as 12. FromText answers 0 on success and 1 on failure, but what it leaves
 * in the output after a failure differs between the overloads.
 */
#include "Core/ValueText.h"

#include "Core/CLocale.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    // Larger than any base used here, so a character that is no digit ends the number by the same
    // test as a digit too big for the base.
    return 99;
}

// Sign and magnitude stay apart so that the callers can apply their own limits, and so that the
// magnitude of the lowest 64-bit value, 2^63, still fits.
struct ScannedInteger
{
    bool negative = false;
    uint64_t magnitude = 0;
    bool overflow = false;
};

// Reads an optionally signed integer as scanf does; base 0 picks the base as "%i" does. Answers false
// when there is no digit. A magnitude beyond 64 bits is reported as overflow.
bool ScanInteger(const char* p, const char* last, int base, ScannedInteger& out)
{
    while (p != last && IsBlank(*p))
    {
        ++p;
    }
    if (p != last && (*p == '+' || *p == '-'))
    {
        out.negative = *p == '-';
        ++p;
    }
    if (base == 0)
    {
        // The prefix counts only when a hex digit follows: "0x1F" gives 31, while "0xg" falls to
        // base 8, reads the 0 and stops at the x. In the octal case the leading zero is not
        // skipped, so that a lone "0" still has a digit.
        if (last - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16)
        {
            base = 16;
            p += 2;
        }
        else
        {
            base = p != last && *p == '0' ? 8 : 10;
        }
    }
    bool any = false;
    for (; p != last; ++p)
    {
        int digit = DigitValue(*p);
        if (digit >= base)
        {
            break;
        }
        any = true;
        uint64_t d = static_cast<uint64_t>(digit);
        // Tested before multiplying, since the product itself could wrap. In base 10 with
        // magnitude 1844674407370955161, a next digit 5 just fits UINT64_MAX, while 6 sets
        // overflow. The flag stays set for the rest of the digits.
        if (out.magnitude > (UINT64_MAX - d) / static_cast<uint64_t>(base))
        {
            out.overflow = true;
        }
        else
        {
            out.magnitude = out.magnitude * static_cast<uint64_t>(base) + d;
        }
    }
    return any;
}

// A signed value within [-(limit + 1), limit].
bool ReadSigned(const char* first, const char* last, int base, uint64_t limit, int64_t& out)
{
    ScannedInteger scanned;
    if (!ScanInteger(first, last, base, scanned) || scanned.overflow)
    {
        return false;
    }
    if (scanned.negative)
    {
        // The negative side reaches one further: with INT32_MAX as limit, -2147483648 is accepted
        // and -2147483649 refused.
        if (scanned.magnitude > limit + 1)
        {
            return false;
        }
        // The lowest value is built from the limit, because with INT64_MAX the magnitude 2^63 has
        // no positive int64_t to negate.
        out = scanned.magnitude == limit + 1 ? -static_cast<int64_t>(limit) - 1
                                             : -static_cast<int64_t>(scanned.magnitude);
        return true;
    }
    if (scanned.magnitude > limit)
    {
        return false;
    }
    out = static_cast<int64_t>(scanned.magnitude);
    return true;
}

// An unsigned value up to limit; a minus sign negates in unsigned arithmetic, as scanf's "%u" does.
bool ReadUnsigned(const char* first, const char* last, uint64_t limit, uint64_t& out)
{
    ScannedInteger scanned;
    if (!ScanInteger(first, last, 10, scanned) || scanned.overflow || scanned.magnitude > limit)
    {
        return false;
    }
    // The mask cuts the negated value to the target's width, so "-1" with UINT32_MAX gives
    // 4294967295. This needs a limit whose bits are all ones.
    out = scanned.negative ? (0 - scanned.magnitude) & limit : scanned.magnitude;
    return true;
}

const char* TextEnd(const String& text)
{
    return text.Text() + std::strlen(text.Text());
}

// Answers -1 when no int could be read, 1 when one was read but lies outside [low, high], and 0
// otherwise; value is set in the last two cases. Base 0 means that "0x10" reads as 16 and "010" as
// 8, unlike the int overload, which reads them as 0 and 10.
int ReadSmall(const String& text, int64_t low, int64_t high, int64_t& value)
{
    if (!ReadSigned(text.Text(), TextEnd(text), 0, INT32_MAX, value))
    {
        return -1;
    }
    return value >= low && value <= high ? 0 : 1;
}

bool ReadFloat(const String& text, float& out)
{
    const char* start = text.Text();
    while (IsBlank(*start))
    {
        ++start;
    }
    // strtof would skip more than scanf's blanks; leave it none to skip.
    if (*start == '\0')
    {
        return false;
    }
    char* end = nullptr;
    // strtof_l does not clear errno on success, so an old ERANGE would otherwise be taken for this
    // call's. Only overflow to infinity is refused: a result too small for a normal float is kept,
    // and the written word "inf" passes because it sets no error.
    errno = 0;
    float value = strtof_l(start, &end, GetCLocale());
    if (end == start || (errno == ERANGE && std::isinf(value)))
    {
        return false;
    }
    out = value;
    return true;
}

int Finish(String& out, const char* text)
{
    out.Assign(String(text));
    return 0;
}

int Finish(WideString& out, const char* text)
{
    char16_t wide[256];
    std::size_t i = 0;
    for (; text[i] != '\0' && i != 255; ++i)
    {
        // The unsigned cast keeps bytes above 127 from being sign-extended into large units. The
        // loop stops at 255 units to leave room for the zero.
        wide[i] = static_cast<unsigned char>(text[i]);
    }
    wide[i] = 0;
    out.Assign(WideString(wide));
    return 0;
}

template <typename Integer> const char* IntegerText(Integer value, char (&buffer)[64])
{
    // to_chars writes no terminator, so one byte is held back for it. The longest 64-bit integer
    // takes 20 characters, so the conversion cannot run out of room.
    std::to_chars_result result = std::to_chars(buffer, buffer + 63, value);
    *result.ptr = '\0';
    return buffer;
}

// "%f" of the value widened to double: fixed notation, six decimals.
const char* FloatText(float value, char (&buffer)[256])
{
    // The longest finite float has a sign, 39 digits, the point and six decimals, 47 characters in
    // all, so it also fits Finish's wide buffer uncut.
    std::to_chars_result result =
        std::to_chars(buffer, buffer + 255, static_cast<double>(value), std::chars_format::fixed, 6);
    *result.ptr = '\0';
    return buffer;
}

template <typename Out> int BoolToText(bool value, Out& out)
{
    return Finish(out, value ? "1" : "0");
}

template <typename Integer, typename Out> int IntegerToText(Integer value, Out& out)
{
    char buffer[64];
    return Finish(out, IntegerText(value, buffer));
}

template <typename Out> int FloatToText(float value, Out& out)
{
    char buffer[256];
    return Finish(out, FloatText(value, buffer));
}
} // namespace

// The range needs no terminating zero. Unreadable or out-of-range text gives 0, which the caller
// cannot tell from a written "0".
int ReadIntFromRange(const char* first, const char* last)
{
    int64_t value = 0;
    return ReadSigned(first, last, 10, INT32_MAX, value) ? static_cast<int>(value) : 0;
}

int ToText(bool value, String& out)
{
    return BoolToText(value, out);
}
int ToText(int value, String& out)
{
    return IntegerToText(value, out);
}
int ToText(unsigned value, String& out)
{
    return IntegerToText(value, out);
}
int ToText(long value, String& out)
{
    return IntegerToText(value, out);
}
int ToText(unsigned long value, String& out)
{
    return IntegerToText(value, out);
}
int ToText(long long value, String& out)
{
    return IntegerToText(value, out);
}
int ToText(unsigned long long value, String& out)
{
    return IntegerToText(value, out);
}
int ToText(float value, String& out)
{
    return FloatToText(value, out);
}
int ToText(double value, String& out)
{
    // Narrowed first, so a double prints with float precision: 123456789.0 becomes
    // "123456792.000000".
    return FloatToText(static_cast<float>(value), out);
}

int ToText(bool value, WideString& out)
{
    return BoolToText(value, out);
}
int ToText(int value, WideString& out)
{
    return IntegerToText(value, out);
}
int ToText(unsigned value, WideString& out)
{
    return IntegerToText(value, out);
}
int ToText(long value, WideString& out)
{
    return IntegerToText(value, out);
}
int ToText(unsigned long value, WideString& out)
{
    return IntegerToText(value, out);
}
int ToText(long long value, WideString& out)
{
    return IntegerToText(value, out);
}
int ToText(unsigned long long value, WideString& out)
{
    return IntegerToText(value, out);
}
int ToText(float value, WideString& out)
{
    return FloatToText(value, out);
}
int ToText(double value, WideString& out)
{
    return FloatToText(static_cast<float>(value), out);
}

// The text is read as a decimal number and any non-zero value is true, so "2" gives true. The word
// "true" has no digit and gives false with answer 1.
int FromText(const String& text, bool& out)
{
    int64_t value = 0;
    bool read = ReadSigned(text.Text(), TextEnd(text), 10, INT32_MAX, value);
    out = read && value != 0;
    return read ? 0 : 1;
}

int FromText(const String& text, int& out)
{
    // Set first so that a failed read leaves 0 and not the caller's old value.
    out = 0;
    int64_t value = 0;
    if (!ReadSigned(text.Text(), TextEnd(text), 10, INT32_MAX, value))
    {
        return 1;
    }
    out = static_cast<int>(value);
    return 0;
}

int FromText(const String& text, unsigned& out)
{
    out = 0;
    uint64_t value = 0;
    if (!ReadUnsigned(text.Text(), TextEnd(text), UINT32_MAX, value))
    {
        return 1;
    }
    out = static_cast<unsigned>(value);
    return 0;
}

int FromText(const String& text, long long& out)
{
    out = 0;
    int64_t value = 0;
    if (!ReadSigned(text.Text(), TextEnd(text), 10, INT64_MAX, value))
    {
        return 1;
    }
    out = value;
    return 0;
}

int FromText(const String& text, unsigned long long& out)
{
    out = 0;
    uint64_t value = 0;
    if (!ReadUnsigned(text.Text(), TextEnd(text), UINT64_MAX, value))
    {
        return 1;
    }
    out = value;
    return 0;
}

// The range check is the one for long long; a failed read passes on its 0 together with the answer
// 1.
int FromText(const String& text, long& out)
{
    long long value = 0;
    int result = FromText(text, value);
    out = static_cast<long>(value);
    return result;
}

int FromText(const String& text, unsigned long& out)
{
    unsigned long long value = 0;
    int result = FromText(text, value);
    out = static_cast<unsigned long>(value);
    return result;
}

int FromText(const String& text, float& out)
{
    out = 0.0f;
    return ReadFloat(text, out) ? 0 : 1;
}

int FromText(const String& text, double& out)
{
    // Read at float precision and then widened, so "0.1" gives about 0.1000000015.
    float value = 0.0f;
    bool read = ReadFloat(text, value);
    out = read ? static_cast<double>(value) : 0.0;
    return read ? 0 : 1;
}

// Takes the character itself, not a number: "7" stores the character '7'. Any other length, empty
// included, answers 1 and leaves out untouched.
int FromText(const String& text, char& out)
{
    if (std::strlen(text.Text()) != 1)
    {
        return 1;
    }
    out = text.Text()[0];
    return 0;
}

int FromText(const String& text, unsigned char& out)
{
    int64_t value = 0;
    int result = ReadSmall(text, 0, 255, value);
    if (result < 0)
    {
        return 1;
    }
    // An out-of-range number is still stored, cut to eight bits: "300" stores 44 and answers 1.
    // Text with no readable int leaves out as it was.
    out = static_cast<unsigned char>(value);
    return result;
}

int FromText(const String& text, short& out)
{
    int64_t value = 0;
    int result = ReadSmall(text, -32768, 32767, value);
    if (result < 0)
    {
        return 1;
    }
    // "40000" stores -25536 and answers 1.
    out = static_cast<short>(value);
    return result;
}

int FromText(const String& text, unsigned short& out)
{
    int64_t value = 0;
    // A minus sign is out of range here: "-1" stores 65535 but answers 1, where the unsigned int
    // overload answers 0.
    int result = ReadSmall(text, 0, 65535, value);
    if (result < 0)
    {
        return 1;
    }
    out = static_cast<unsigned short>(value);
    return result;
}

// Number text is ASCII, so wide text is read through its narrow form; units above 255 become '?',
// which ends a number like any other foreign character.
int FromText(const WideString& text, bool& out)
{
    return FromText(ToNarrow(text), out);
}
int FromText(const WideString& text, int& out)
{
    return FromText(ToNarrow(text), out);
}
int FromText(const WideString& text, unsigned& out)
{
    return FromText(ToNarrow(text), out);
}
int FromText(const WideString& text, long& out)
{
    return FromText(ToNarrow(text), out);
}
int FromText(const WideString& text, unsigned long& out)
{
    return FromText(ToNarrow(text), out);
}
int FromText(const WideString& text, long long& out)
{
    return FromText(ToNarrow(text), out);
}
int FromText(const WideString& text, unsigned long long& out)
{
    return FromText(ToNarrow(text), out);
}
int FromText(const WideString& text, float& out)
{
    return FromText(ToNarrow(text), out);
}
int FromText(const WideString& text, double& out)
{
    return FromText(ToNarrow(text), out);
}
// The three small types keep the hex and octal prefixes of their narrow overloads.
int FromText(const WideString& text, unsigned char& out)
{
    return FromText(ToNarrow(text), out);
}
int FromText(const WideString& text, short& out)
{
    return FromText(ToNarrow(text), out);
}
int FromText(const WideString& text, unsigned short& out)
{
    return FromText(ToNarrow(text), out);
}

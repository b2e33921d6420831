/*
 * Formats printf-style text into a caller's buffer and still answers the full length when the
 * buffer is too small. PrintInto packs its arguments for PrintIntoV, which translates the format,
 * formats once and turns to FormatLength if the text was cut off. Both format through
 * FormatWithLimit, which uses up only a copy of the argument list, so the same arguments can be
 * formatted again.
 */
#include "Core/PrintInto.h"

#include "Core/CLocale.h"
#include "Core/Memory.h"
#include "Core/String.h"

#include <cstdio>
#include <cstring>

namespace
{
// glibc reads "I" as a flag of its own, so the Windows 64-bit length "I64" becomes "ll".
String TranslateFormat(const char* format)
{
    String result(String::kReserve, std::strlen(format));
    for (const char* p = format; *p != '\0';)
    {
        if (*p != '%')
        {
            result.AppendChar(*p++);
            continue;
        }
        result.AppendChar(*p++);
        // A "%%" is copied as a pair, so the text after it, as in "%%I64d", is not taken for a
        // conversion.
        if (*p == '%')
        {
            result.AppendChar(*p++);
            continue;
        }
        // The end test must come first: strchr also finds the terminating zero, so a format ending
        // in "%" would run past its end.
        while (*p != '\0' && std::strchr("-+ #0123456789.*", *p) != nullptr)
        {
            result.AppendChar(*p++);
        }
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
        {
            result.Append("ll");
            p += 3;
        }
    }
    return result;
}

int FormatWithLimit(char* buffer, std::size_t size, const char* format, va_list arguments)
{
    CLocaleScope locale;
    va_list copy;
    va_copy(copy, arguments);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int length = std::vsnprintf(buffer, size, format, copy);
#pragma GCC diagnostic pop
    va_end(copy);
    return length;
}
} // namespace

int FormatLength(std::size_t size, const char* format, va_list arguments)
{
    String translated = TranslateFormat(format);
    std::size_t trySize = size == 0 ? 1 : size;
    for (;;)
    {
        trySize *= 2;
        char* buffer = static_cast<char*>(HeapAllocate(trySize));
        int length = FormatWithLimit(buffer, trySize, translated.Text(), arguments);
        HeapFree(buffer);
        // For a size of 8 and a text of 20 characters, the try with 16 is still cut off and the
        // one with 32 returns 20.
        if (length < 0 || static_cast<std::size_t>(length) < trySize)
        {
            return length;
        }
    }
}

int PrintIntoV(char* buffer, std::size_t size, const char* format, va_list arguments)
{
    String translated = TranslateFormat(format);
    int length = FormatWithLimit(buffer, size, translated.Text(), arguments);
    if (length >= 0 && static_cast<std::size_t>(length) >= size)
    {
        return FormatLength(size, format, arguments);
    }
    return length;
}

int PrintInto(char* buffer, std::size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = PrintIntoV(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

#include "Platform/UserProfile.h"

#include "Core/WideString.h"

#include <cstring>

namespace
{
bool ParseUserId(const char* first, const char* last, uint64_t& out)
{
    if (last - first != 16)
    {
        return false;
    }
    uint64_t value = 0;
    for (const char* c = first; c != last; ++c)
    {
        int digit;
        if (*c >= '0' && *c <= '9')
            digit = *c - '0';
        else if (*c >= 'a' && *c <= 'f')
            digit = *c - 'a' + 10;
        else if (*c >= 'A' && *c <= 'F')
            digit = *c - 'A' + 10;
        else
            return false;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    out = value;
    return value != 0;
}

bool IsValidName(const char* first, const char* last)
{
    if (last - first > static_cast<std::ptrdiff_t>(kMaxProfileNameSize))
    {
        return false;
    }
    for (const char* c = first; c != last; ++c)
    {
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
        {
            return false;
        }
    }
    // Round trip through UTF-16: anything that is not UTF-8 comes back changed.
    const String text = String::Substring(first, last);
    return WideToUtf8(Utf8ToWide(text)) == text;
}

bool Is(const char* first, const char* last, const char* key)
{
    return static_cast<std::size_t>(last - first) == std::strlen(key) && std::memcmp(first, key, last - first) == 0;
}
} // namespace

bool ParseUserProfile(const uint8_t* data, std::size_t size, UserProfile& out)
{
    if (size > kMaxProfileSize || (size > 0 && data == nullptr))
    {
        return false;
    }
    UserProfile profile;
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    for (const char* line = text; line < end;)
    {
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        if (lineEnd == nullptr)
        {
            lineEnd = end;
        }
        const char* next = lineEnd + (lineEnd < end ? 1 : 0);
        if (lineEnd > line && lineEnd[-1] == '\r')
        {
            --lineEnd;
        }
        if (lineEnd == line || *line == '#')
        {
            line = next;
            continue;
        }
        const char* equals = static_cast<const char*>(std::memchr(line, '=', static_cast<std::size_t>(lineEnd - line)));
        if (equals == nullptr)
        {
            return false;
        }
        const char* value = equals + 1;
        if (Is(line, equals, "user_id"))
        {
            if (!ParseUserId(value, lineEnd, profile.userId))
                return false;
        }
        else if (Is(line, equals, "name"))
        {
            if (!IsValidName(value, lineEnd))
                return false;
            profile.name = String::Substring(value, lineEnd);
        }
        else if (Is(line, equals, "language"))
        {
            profile.language = lineEnd - value == 2 ? LanguageFromCode(String::Substring(value, lineEnd).Text()) : 0;
            if (profile.language == 0)
                return false;
        }
        line = next;
    }
    if (profile.userId == 0)
    {
        return false;
    }
    out = profile;
    return true;
}

String FormatUserProfile(const UserProfile& profile)
{
    static const char* const kCodes[] = {"", "en", "fr", "de", "es"};
    String text("user_id=");
    text.Append(UserIdText(profile.userId));
    text.AppendChar('\n');
    if (!profile.name.IsEmpty())
    {
        text.Append("name=");
        text.Append(profile.name);
        text.AppendChar('\n');
    }
    if (profile.language >= 1 && profile.language <= 4)
    {
        text.Append("language=");
        text.Append(kCodes[profile.language]);
        text.AppendChar('\n');
    }
    return text;
}

int32_t LanguageFromCode(const char* text)
{
    if (text == nullptr || std::strlen(text) < 2)
    {
        return 0;
    }
    const char after = text[2];
    if (after != '\0' && after != '_' && after != '.' && after != '@')
    {
        return 0;
    }
    static const char* const kCodes[] = {"en", "fr", "de", "es"};
    for (int32_t i = 0; i < 4; ++i)
    {
        if (std::strncmp(text, kCodes[i], 2) == 0)
        {
            return i + 1;
        }
    }
    return 0;
}

String UserIdText(uint64_t userId)
{
    static const char kDigits[] = "0123456789abcdef";
    char text[17];
    for (int i = 0; i < 16; ++i)
    {
        text[i] = kDigits[(userId >> (60 - 4 * i)) & 0xF];
    }
    text[16] = '\0';
    return String(text);
}

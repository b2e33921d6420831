/*
 * Turns the profile's text into a UserProfile and back, and maps language codes and user ids to
 * and from their text forms. ParseUserProfile and SalvageUserProfile share one line reader and
 * differ in its strict flag: the first stops at a malformed line, the second skips it. Either way
 * the result needs exactly one distinct non-zero user id. FormatUserProfile writes an id form that
 * ParseUserId reads back.
 */
#include "Platform/UserProfile.h"

#include "Core/WideString.h"

#include <cstring>

namespace
{
// Needs exactly 16 digits, in either letter case. An id of 0 is refused because 0 stands for "none
// read yet" in UserProfile; out is written even then, so callers must go by the result.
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
        // Sixteen digits of four bits fill the 64-bit value exactly, so no digit is shifted out. A
        // closing "2a" adds 2, then 2 * 16 + 10 = 42.
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    out = value;
    return value != 0;
}

bool IsValidName(const char* first, const char* last)
{
    // The limit counts bytes, not characters: 64 bytes hold 32 two-byte letters. An empty name
    // passes.
    if (last - first > static_cast<std::ptrdiff_t>(kMaxProfileNameSize))
    {
        return false;
    }
    for (const char* c = first; c != last; ++c)
    {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // accented names would be refused as control characters.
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

namespace
{
// The printable ASCII of a refused language value, at most 16 characters: it is shown to the player.
String ShownValue(const char* first, const char* last)
{
    String shown;
    // The limit counts the characters kept, so skipped bytes do not use up any of the 16.
    for (const char* c = first; c != last && shown.Length() < 16; ++c)
    {
        if (*c >= 0x20 && *c < 0x7F)
        {
            shown.AppendChar(*c);
        }
    }
    return shown;
}

// Reads the profile's lines into profile. A strict reading refuses the profile at the first
// malformed line; a salvage passes over such lines and keeps the rest. Both pass over a language
// that names none of the four, and note it. False when a strict reading refuses, or when the
// lines name no user id or two different ones.
bool ReadProfileLines(const uint8_t* data, std::size_t size, bool strict, UserProfile& profile,
                      ProfileFindings& findings)
{
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    bool idsDiffer = false;
    for (const char* line = text; line < end;)
    {
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        if (lineEnd == nullptr)
        {
            lineEnd = end;
        }
        const char* next = lineEnd + (lineEnd < end ? 1 : 0);
        // Accepts files saved with CR LF line ends; a CR left in place would make the user id 17
        // characters long and the name invalid.
        if (lineEnd > line && lineEnd[-1] == '\r')
        {
            --lineEnd;
        }
        const char* equals =
            lineEnd == line || *line == '#'
                ? nullptr
                : static_cast<const char*>(std::memchr(line, '=', static_cast<std::size_t>(lineEnd - line)));
        bool malformed = lineEnd != line && *line != '#' && equals == nullptr;
        if (equals != nullptr)
        {
            const char* value = equals + 1;
            if (Is(line, equals, "user_id"))
            {
                uint64_t id = 0;
                malformed = !ParseUserId(value, lineEnd, id);
                if (!malformed)
                {
                    // Once set, this stays set: the ids A, B, A are refused though the last equals
                    // the first, while a repeated identical id does no harm.
                    idsDiffer = idsDiffer || (profile.userId != 0 && profile.userId != id);
                    profile.userId = id;
                }
            }
            else if (Is(line, equals, "name"))
            {
                malformed = !IsValidName(value, lineEnd);
                if (!malformed)
                    profile.name = String::Substring(value, lineEnd);
            }
            else if (Is(line, equals, "language"))
            {
                // Only the bare two letters count here, although LanguageFromCode itself takes
                // longer text: "fr_FR" is five characters and reads as 0.
                const int32_t language =
                    lineEnd - value == 2 ? LanguageFromCode(String::Substring(value, lineEnd).Text()) : 0;
                if (language != 0)
                {
                    profile.language = language;
                }
                else
                {
                    // A hand-made slip, not damage: the environment's language stands in.
                    profile.language = 0;
                    findings.ignoredLanguage = ShownValue(value, lineEnd);
                    findings.languageIgnored = true;
                }
            }
        }
        if (malformed && strict)
        {
            return false;
        }
        line = next;
    }
    return profile.userId != 0 && !idsDiffer;
}
} // namespace

namespace
{
bool ReadProfile(const uint8_t* data, std::size_t size, bool strict, UserProfile& out, ProfileFindings* findings)
{
    if (size > kMaxProfileSize || (size > 0 && data == nullptr))
    {
        return false;
    }
    // Reading fills local values first, so a refusal part-way through leaves the caller's profile
    // and findings as they were.
    UserProfile profile;
    ProfileFindings found;
    if (!ReadProfileLines(data, size, strict, profile, found))
    {
        return false;
    }
    out = profile;
    if (findings != nullptr)
    {
        *findings = found;
    }
    return true;
}
} // namespace

bool ParseUserProfile(const uint8_t* data, std::size_t size, UserProfile& out, ProfileFindings* findings)
{
    return ReadProfile(data, size, true, out, findings);
}

bool SalvageUserProfile(const uint8_t* data, std::size_t size, UserProfile& out)
{
    return ReadProfile(data, size, false, out, nullptr);
}

// Writes the known keys only, so comments and unknown keys of an earlier file are not carried
// over. The name is written unchecked; one with a line break would split into two lines.
String FormatUserProfile(const UserProfile& profile)
{
    // The empty first entry makes the language number the index itself, so 3 gives "de".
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
    // Reading the third character is within bounds because the length is at least 2; at exactly 2
    // it is the terminator. "fr_FR.UTF-8" passes with "_" and gives 2, while "french" stops at "e"
    // and gives 0.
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
        // The highest four bits come first: the shift runs from 60 down to 0, so small ids keep
        // their leading zeros and 42 becomes "000000000000002a". Lower-case digits give each id a
        // single spelling, which its use as a folder name depends on.
        text[i] = kDigits[(userId >> (60 - 4 * i)) & 0xF];
    }
    text[16] = '\0';
    return String(text);
}

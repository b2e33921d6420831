#pragma once
// The local user's profile: a text file of "key=value" lines.
//   user_id=<16 hexadecimal digits>   made once at random, never changed; names the user's data folder
//   name=<UTF-8 display name>         optional; the login name stands in for it
//   language=en|fr|de|es              optional; LANG stands in for it, and for any other value
// Empty lines, lines beginning with "#" and unknown keys are passed over.

#include "Core/String.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kMaxProfileSize = 4096;
constexpr uint32_t kMaxProfileNameSize = 64;

struct UserProfile
{
    uint64_t userId = 0;
    String name;          // empty when the profile names nobody
    int32_t language = 0; // 0 when the profile names no language; else 1 English, 2 French, 3 German, 4 Spanish
};

// What a reading passed over without refusing the profile.
struct ProfileFindings
{
    // A language line that names none of the four is ignored (LANG stands in), not damage.
    bool languageIgnored = false;
    String ignoredLanguage; // its value's printable ASCII, at most 16 characters, for the player
};

// False (out untouched) for a file larger than kMaxProfileSize, without a valid user id, with two
// different ones, or with a malformed line: a user id that is not 16 hexadecimal digits or is 0, a
// name that is too long, holds control characters or is not UTF-8, a line without "=". A language
// that is not one of the four is no fault: it reads as none, and findings say so.
bool ParseUserProfile(const uint8_t* data, std::size_t size, UserProfile& out, ProfileFindings* findings = nullptr);
// What a refused profile still holds: every line that reads, the malformed ones passed over. False
// (out untouched) when no line names a valid user id, two name different ones, or the file is too large.
bool SalvageUserProfile(const uint8_t* data, std::size_t size, UserProfile& out);
String FormatUserProfile(const UserProfile& profile);

// The language of a two-letter code at the start of text ("fr", "fr_FR.UTF-8", "de@euro"); 0 when
// it names none of the four.
int32_t LanguageFromCode(const char* text);
// The 16-digit form of a user id: the name of the user's data folder.
String UserIdText(uint64_t userId);

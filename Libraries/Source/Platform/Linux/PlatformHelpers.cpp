#include "Platform/PlatformHelpers.h"

#include "Platform/PlatformServices.h"

#include <cstdio>

int32_t GetGameLanguage()
{
    return GetPlatformLanguage();
}

WideString GetPlayerName()
{
    // Only an empty name falls back; a name of blanks is a name.
    const String& name = GetProfileName();
    return Utf8ToWide(name.IsEmpty() ? GetLoginName() : name);
}

void DebugPrint(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

#include "Platform/PlatformHelpers.h"

#include "Platform/PlatformServices.h"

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
